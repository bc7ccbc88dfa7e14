// The SCAN command: the turning point from the host's stored settings to a
// running batch.
//
// OnScan runs on the host's thread under the command lock, in a fixed
// order: the panel; the first half (OnScanEx: the host's SCAN data, where
// the paper lies, the feeding setup, in which the family sends its
// settings); the service data; the family's preparation and its output
// stage; SCAN to the scanner, or with manual feed the feed's first try;
// then the threads of the new batch. The threads of an ended batch are
// waited for only after the scanner has accepted the SCAN, so the scanner
// starts while they finish. Nothing is rolled back on a failure: settings
// already sent and window lists already reshaped stay.
//
// A batch that still delivers pages is another matter: its threads read
// the window lists the feeding setup rebuilds, and its scanner thread
// would take the new batch's sheets. Such a batch is ended first.
#include "foundation/log/LogFile.h"
#include "scanner/VyrHostCdb.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrScanCommandGuard.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kScanCdbLength = 6;
constexpr uint32_t kFrontSide = 0;
constexpr uint32_t kBackSide = 1;

}  // namespace

// ---------------------------------------------------------------- SCAN

int32_t CVyrVSLumo::OnScan(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnScan, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  EndDeliveringBatch();
  // No thread of a batch runs that could still record a failure.
  m_dwErrorThreadId.store(0);

  if (const int32_t code = ClearScanPanelBeforeScan(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, ClearScanPanelBeforeScan failed (iErr=%d)", code);
    return code;
  }
  CVyrScanCDB scanCdb;
  CVyrScanData scanData;
  if (const int32_t code = OnScanEx(cdb, data, length, scanCdb, scanData); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, OnScanEx failed (iErr=%d)", code);
    return code;
  }
  if (const int32_t code = GetServiceData(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, GetSensorVersion failed (iErr=%d)", code);
    return code;
  }
  if (const int32_t code = PrepareScanSettings(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, PrepareScanSettings failed (iErr=%d)", code);
    return code;
  }
  if (const int32_t code = PrepareFilterSettings(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, PrepareFilterSettings failed (iErr=%d)", code);
    return code;
  }
  // The stage belongs to the filter preparation, hence its text.
  if (const int32_t code = ReplaceDriverProcess(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, PrepareFilterSettings failed (iErr=%d)", code);
    return code;
  }
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnScan, !m_DriverProcess");
    return kVyrErrorFailed;
  }

  if (GetManualFeed() != 0) {
    // The feed sends SCAN itself once a sheet is there.
    if (const int32_t code = HandleManualFeed(false); code != kVyrSuccess) {
      LogError("CVyrVSLumo::OnScan, HandleManualFeed failed (iErr=%d)", code);
      return code;
    }
  } else if (const int32_t code = SendScanCommand(scanCdb, scanData); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScan, CVyrVSBase::ExecWrite failed (iErr=%d)", code);
    return code;
  }

  // What an earlier batch left for the host goes, then its threads.
  m_DriverProcess->AbortProcess();
  WaitVSThreads();
  m_DriverProcess->Reset();
  m_nCurrentSide = IsScanSideBackOnly(DRIVER) ? kBackSide : kFrontSide;
  if (!StartThread()) {
    LogError("CVyrVSLumo::OnScan CVyrVS::StartThread() failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

bool CVyrVSLumo::IsBatchDelivering() const {
  return !m_DriverProcess.IsNull() && !m_DriverProcess->IsBatchEnded() && IsAnyThreadRunning();
}

void CVyrVSLumo::EndDeliveringBatch() {
  if (!IsBatchDelivering()) return;
  CLogFile::Printf("CVyrVSLumo::OnScan, the previous batch still delivers pages: it is ended first");
  m_bAbortScan.store(true);
  m_DriverProcess->AbortProcess();
  m_bAbortScan.store(false);
  WaitVSThreads();
}

void CVyrVSLumo::EndRunningBatch() {
  // Without a batch there is nothing to end, and the destroy must not wait
  // for a command another host thread still runs on the object (the object
  // lives on until it returns).
  if (!IsAnyThreadRunning()) return;
  m_bAbortScan.store(true);
  CVyrCommandLockGuard hold(m_CommandLock);
  EndDeliveringBatch();
  m_bAbortScan.store(false);
}

int32_t CVyrVSLumo::SendScanCommand(CVyrScanCDB& scanCdb, CVyrScanData& scanData) {
  return DriverExecWrite(scanCdb.GetPtr(), scanData.GetPtr(), scanData.GetSize());
}

// ---------------------------------------------------------------- the first half

int32_t CVyrVSLumo::OnScanEx(const uint8_t* cdb, uint8_t* data, uint32_t length, CVyrScanCDB& scanCdb,
                             CVyrScanData& scanData) {
  CLogFile::Printf("CVyrVSLumo::OnScanEx start");
  CVyrScanCommandGuard inScanCommand(m_bInScanCommand);
  // All the host's window identifiers: they say whether it asks one side
  // or two.
  if (!m_ScanData[DRIVER].Copy(data, length)) {
    LogError("CVyrVSLumo::OnScanEx, m_ScanData[DRIVER].Copy(lpData, dwDataLen) failed");
    return kVyrErrorScanData;
  }
  VyrCopyCdb(scanCdb, cdb, kScanCdbLength);
  if (scanCdb.GetSize() != kScanCdbLength) {
    LogError("CVyrVSLumo::OnScanEx, SendCDB.Copy( lpCDB, sizeof(CVyrScanCDB) ) failed");
    return kVyrErrorException;
  }
  if (!scanData.Copy(data, length)) {
    LogError("CVyrVSLumo::OnScanEx, SendData.Copy( lpData, sizeof(dwDataLen) ) failed");
    return kVyrErrorException;
  }
  uint32_t feeder = 0;
  bool detected = false;
  if (const int32_t code = SendReadDetectDocument(feeder, detected); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScanEx, SendReadDetectDocument failed (iErr=%d)", code);
    return code;
  }
  if (const int32_t code = MakeFeedingScanSetting(feeder, scanCdb, scanData); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnScanEx, MakeFeedingScanSetting failed (iErr=%d)", code);
    return code;
  }
  if (!m_ScanData[SCANNER].Copy(scanData.GetPtr(), scanData.GetSize())) {
    LogError("CVyrVSLumo::OnScanEx, m_ScanData[SCANNER].Copy(SendData.GetPtr(), SendData.GetSize()) failed");
    return kVyrErrorScanData;
  }
  CLogFile::Printf("CVyrVSLumo::OnScanEx end");
  return kVyrSuccess;
}

// ---------------------------------------------------------------- manual feed

int32_t CVyrVSLumo::HandleManualFeed(bool betweenSheets) {
  if (betweenSheets) return NotBuiltYet("CVyrVSLumo::HandleManualFeed(between sheets)");
  // The first try: a sheet already in the feeder is scanned at once. The
  // wait for one that is not there yet comes with the feed's wait.
  const bool duplex = m_ScanData[SCANNER].GetSize() > 1;
  const bool backFirst = IsScanSideBackFirst(SCANNER);
  CLogFile::Printf("CVyrVSLumo::HandleManualFeed, SCAN for the sheet in the feeder (duplex=%d, back first=%d)",
                   duplex ? 1 : 0, backFirst ? 1 : 0);
  const int32_t code = SendScan(duplex, backFirst);
  if (code != kVyrSuccess) LogError("CVyrVSLumo::HandleManualFeed, SendScan failed (iErr=%d)", code);
  return code;
}
