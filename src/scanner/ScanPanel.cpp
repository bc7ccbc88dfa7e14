#include "scanner/ScanPanel.h"

#include "foundation/log/LogFile.h"

CScanPanel::CScanPanel() {
  // A missing library is no fault: the panel's window is never opened.
  m_ControlLibrary.Attach(SafeLoadLibrary(kControlLibraryName));
  if (!IsControlLibraryLoaded()) CLogFile::Printf("CScanPanel::CScanPanel, %s not found", kControlLibraryName);
}

CScanPanel::~CScanPanel() { m_ControlLibrary.FreeLibrary(); }

void CScanPanel::ClearBatchSeparationState() {
  for (uint8_t& state : m_byState) state = 0;
}
