// The host's commands around the pages of a batch: the image READ and
// OBJECT POSITION with position types 0 (unload) and 1 (load).
//
// Each runs the output stage on the host's thread under the command lock;
// a stage pump waits without a limit for the page thread. The host's
// notification hears of each event once: the stage tells it of the end of
// the batch and of an error, the load handler of a page start.
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

int32_t CVyrVSLumo::OnReadImage(const uint8_t*, uint8_t* data, uint32_t length) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnReadImage, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  return m_DriverProcess->ReadImage(data, length);
}

int32_t CVyrVSLumo::OnObjectPositionUnload(const uint8_t* cdb, uint32_t cdbLength) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnObjectPositionUnload, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  // The scanner thread ends the page it reads once it sees the flag.
  m_bAbortScan.store(true);
  m_DriverProcess->AbortProcess();
  const int32_t code = DriverExecNone(cdb, cdbLength);
  m_bAbortScan.store(false);
  WaitVSThreads();
  return code;
}

int32_t CVyrVSLumo::OnObjectPositionLoad(const uint8_t* cdb, uint32_t cdbLength) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnObjectPositionLoad, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  // A page kept for a rescan is already there.
  if (m_DriverProcess->IsKeptPageStored(GetCurrentSide())) return kVyrSuccess;
  if (!m_DriverProcess->IsErrorSeen() && !m_DriverProcess->IsBatchEnded()) {
    const int32_t code = m_DriverProcess->WaitForImageStart();
    // The stage has told the host of an error itself; a page start is
    // this handler's to tell.
    if (code == kVyrSuccess) NotifyError(kVyrSuccess);
    if (code != kVyrErrorNoMoreImages) return code;
  }
  // The batch is over: the scanner loads the sheet itself.
  return DriverExecNone(cdb, cdbLength);
}
