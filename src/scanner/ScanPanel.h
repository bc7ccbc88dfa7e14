// The scan panel of the scanner object.
//
// The panel stands for a small floating window with start and stop buttons.
// This system never opens that window; what runs of the panel is that it
// holds the control library the window would draw its buttons with,
// vyrwidgets.dll, from the scanner object's construction to its
// destruction. A machine without that library has a panel without it, and
// nothing depends on it.
#pragma once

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

 private:
  CVyrLibrary m_ControlLibrary;
};
