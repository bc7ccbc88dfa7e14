/*
 * Loads the counter library and looks up its entry points while the record is built, then sends
 * every later call through the pointers found. The lookup runs once, so later calls do no name
 * search. Enter and Leave read the record's identifier at the moment of the call, while the
 * setters pass on their own argument.
 */
#include "scanner/VyrScanAheadCounter.h"

#include "foundation/base/InstanceHandle.h"

CVyrScanAheadCounter::CVyrScanAheadCounter() : CVyrScanAheadCounter(OwnModuleHandle()) {}

CVyrScanAheadCounter::CVyrScanAheadCounter(vyr::platform::ModuleHandle module) {
  // Attach comes before the binding, which searches the module it holds.
  Attach(module != nullptr ? LoadLibraryBesideModule(kLibraryName, module) : LoadSharedLibrary(kLibraryName));
  BindEntryPoints();
}

void CVyrScanAheadCounter::BindEntryPoints() {
  // GetProcAddress answers null for every name while no module is held.
  m_pfnSetMaxCount = reinterpret_cast<PFN_SetMaxCount>(GetProcAddress("SetMaxCount"));
  // Each name is bound alone: a library without this one loses only this call.
  m_pfnSetEntranceId = reinterpret_cast<PFN_SetEntranceId>(GetProcAddress("SetEntranceId"));
  m_pfnSetExitId = reinterpret_cast<PFN_SetExitId>(GetProcAddress("SetExitId"));
  m_pfnSetTimeOut = reinterpret_cast<PFN_SetTimeOut>(GetProcAddress("SetTimeOut"));
  m_pfnEnterThread = reinterpret_cast<PFN_EnterThread>(GetProcAddress("EnterThread"));
  m_pfnLeaveThread = reinterpret_cast<PFN_LeaveThread>(GetProcAddress("LeaveThread"));
}

// Changing the identifier between Enter and Leave makes them count under different identifiers.
std::optional<int32_t> CVyrScanAheadCounter::Enter() const { return CallIfLoaded(m_pfnEnterThread, GetIdentifier()); }
std::optional<int32_t> CVyrScanAheadCounter::Leave() const { return CallIfLoaded(m_pfnLeaveThread, GetIdentifier()); }

std::optional<uint32_t> CVyrScanAheadCounter::SetMaxCount(uint32_t count) const {
  return CallIfLoaded(m_pfnSetMaxCount, count);
}
std::optional<uint32_t> CVyrScanAheadCounter::SetEntranceId(PreflowId identifier) const {
  return CallIfLoaded(m_pfnSetEntranceId, identifier);
}
std::optional<uint32_t> CVyrScanAheadCounter::SetExitId(PreflowId identifier) const {
  return CallIfLoaded(m_pfnSetExitId, identifier);
}
std::optional<uint32_t> CVyrScanAheadCounter::SetTimeOut(uint32_t milliseconds) const {
  return CallIfLoaded(m_pfnSetTimeOut, milliseconds);
}
