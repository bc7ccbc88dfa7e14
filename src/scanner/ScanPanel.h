// The scan panel of the scanner object.
//
// The panel stands for a small floating window with start and stop buttons.
// This system never opens that window; what runs of the panel is that it
// holds the control library the window would draw its buttons with,
// vyrwidgets.dll, from the scanner object's construction to its
// destruction. A machine without that library has a panel without it, and
// nothing depends on it.
#pragma once

#include <cstdint>

#include "foundation/system/VyrLibrary.h"

class CScanPanel {
 public:
  static constexpr const char* kControlLibraryName = "vyrwidgets.dll";

  // Loads the control library through the library search, on behalf of
  // this library's own module; null when it is not found.
  CScanPanel();
  // Frees the control library when it was loaded.
  ~CScanPanel();
  CScanPanel(const CScanPanel&) = delete;
  CScanPanel& operator=(const CScanPanel&) = delete;

  bool IsControlLibraryLoaded() const { return m_ControlLibrary.GetModule() != nullptr; }

  // The panel's batch-separation state: three bytes the window would show
  // (its "&Batch Separation" check box among them). A sheet that starts a
  // new file clears them; without a window nothing else changes.
  static constexpr uint32_t kStateBytes = 3;
  void ClearBatchSeparationState();
  const uint8_t* GetState() const { return m_byState; }
  void SetState(uint32_t index, uint8_t value) {
    if (index < kStateBytes) m_byState[index] = value;
  }

 private:
  CVyrLibrary m_ControlLibrary;
  uint8_t m_byState[kStateBytes] = {};
};
