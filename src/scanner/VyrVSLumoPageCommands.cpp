// The host's commands around a kept or a next page: the next-page request
// (OBJECT POSITION 17 and 18), RESCAN, DISCARD and CHECK SCAN SIZE.
//
// Each runs on the host's thread under the command lock. The next-page
// request without manual feed is a load (position type 1); with manual
// feed it waits, under the lock, for the user's next sheet once the batch
// has delivered its pages. RESCAN and DISCARD choose the side that the
// output stage rebuilds or drops; in a duplex scan DISCARD alternates the
// sides, so a RESCAN that follows rebuilds the other one.
#include <cstring>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kPositionLoad = 1;
constexpr uint32_t kPositionTypeByte = 1;
// The largest CDB the host's callbacks carry.
constexpr uint32_t kMaxCdbLength = 16;
constexpr uint32_t kFront = 0;
constexpr uint32_t kBack = 1;
constexpr uint32_t kScanSideBack = 1;

bool IsNoPaperSense(const CVyrRequestSenseData& sense) { return sense.IsMediumNotPresent() || sense.IsNoMorePaper(); }

}  // namespace

// ---------------------------------------------------------------- the next page

int32_t CVyrVSLumo::OnObjectPositionNextPage(const uint8_t* cdb, uint32_t cdbLength) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnObjectPositionNextPage, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  if (m_bScanStop.exchange(false) && !IsBatch() && CurrentTickCount() - m_dwScanStopTick.load() < m_dwScanStopTimeout) {
    CLogFile::Printf("NoPage returned because of ScanStop flag");
    m_RequestSense[DRIVER].SetErrorMediumNotPresent();
    return kVyrErrorCheckCondition;
  }
  if (GetManualFeed() == 0) {
    // The scanner gets a load; the host's own bytes stay as they came.
    uint8_t load[kMaxCdbLength] = {};
    const uint32_t length = cdbLength == 0 ? 10 : std::min(cdbLength, kMaxCdbLength);
    if (cdb != nullptr) std::memcpy(load, cdb, length);
    load[kPositionTypeByte] = kPositionLoad;
    return OnObjectPositionLoad(load, length);
  }
  if (!m_DriverProcess->IsErrorSeen() && !m_DriverProcess->IsBatchEnded()) {
    const int32_t code = m_DriverProcess->WaitForImageStart();
    if (code == kVyrSuccess) NotifyError(kVyrSuccess);
    if (code != kVyrErrorNoMoreImages) return code;
  }
  if (const int32_t code = HandleNoPageTimer(); code == kVyrErrorManualFeedStopped) {
    m_RequestSense[DRIVER].SetErrorMediumNotPresent();
    return kVyrErrorCheckCondition;
  } else if (code != kVyrSuccess) {
    return code;
  }
  int32_t code = SendObjectPosition(kPositionLoad);
  if (code == kVyrSuccess) return kVyrSuccess;
  m_dwErrorThreadId.store(0);
  for (;;) {
    if (!IsNoPaperSense(GetScannerSense())) return code;
    CLogFile::Printf("CVyrVSKorrix::_HandleManualFeed() start");
    uint32_t feeder = 0;
    const int32_t waited = WaitForManualFeed(feeder);
    CLogFile::Printf("CVyrVSKorrix::_HandleManualFeed() end (%d)", waited);
    RecordManualFeedResult(waited);
    if (waited == kVyrErrorManualFeedStopped) {
      m_RequestSense[DRIVER].SetErrorMediumNotPresent();
      return kVyrErrorCheckCondition;
    }
    if (waited != kVyrSuccess) return waited;
    code = SendObjectPosition(kPositionLoad);
    if (code == kVyrSuccess) {
      HandleAutoNewFile();
      return kVyrSuccess;
    }
  }
}

int32_t CVyrVSLumo::OnObjectPositionNextPage2(const uint8_t* cdb, uint32_t cdbLength) {
  return OnObjectPositionNextPage(cdb, cdbLength);
}

// ---------------------------------------------------------------- RESCAN and DISCARD

int32_t CVyrVSLumo::OnRescan(const uint8_t*, uint8_t* data, uint32_t length) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnRescan, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  CVyrRescanData block(data, length);
  // No data bytes name the front.
  if (block.GetValueOr(CVyrRescanData::Value, 0) == 0) {
    SetCurrentSide(kFront);
  } else {
    SetCurrentSide(kBack);
    const bool simplex = m_ScanData[DRIVER].GetSize() == 1;
    if (simplex && GetScanSide(DRIVER, GetFirstPresentSide(DRIVER), 0) != kScanSideBack) {
      // The back of a scan that reads only the front was never read.
      m_RequestSense[DRIVER].SetErrorCommandSequence();
      return kVyrErrorCheckCondition;
    }
  }
  return m_DriverProcess->Rescan();
}

int32_t CVyrVSLumo::OnDiscard(const uint8_t*, uint8_t* data, uint32_t length) {
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnDiscard, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  if (m_ScanData[DRIVER].GetSize() == 1) {
    SetCurrentSide(kFront);
  } else {
    SetCurrentSide(GetCurrentSide() == kFront ? kBack : kFront);
  }
  return m_DriverProcess->Discard(data, length);
}

// ---------------------------------------------------------------- CHECK SCAN SIZE

int32_t CVyrVSLumo::OnCheckScanSize(const uint8_t*, uint8_t*, uint32_t) {
  CLogFile::Printf("CVyrVSLumo::OnCheckScanSize start");
  if (m_DriverProcess.IsNull()) {
    LogError("CVyrVSLumo::OnCheckScanSize, !m_DriverProcess");
    return kVyrErrorFailed;
  }
  if (IsBatchDelivering()) {
    // A host that checks a size between the pages keeps its batch.
    CLogFile::Printf(
        "CVyrVSLumo::OnCheckScanSize, a batch is running: judged from the settings it scans with, nothing sent");
    const int32_t code = CheckScanSizeOfRunningBatch();
    CLogFile::Printf("CVyrVSLumo::OnCheckScanSize end(iErr=%d)", code);
    return code;
  }
  // The SCAN the host would send for its windows: both sides, or the one
  // it has windows on.
  CVyrScanData windows;
  const bool front = GetHostWindowCount(FRONT) != 0;
  const bool back = GetHostWindowCount(BACK) != 0;
  if (!(front && back ? windows.SetDuplex(0) : windows.SetSimplex(front || !back ? 0 : 1))) return kVyrErrorException;
  CVyrScanCDB hostCdb;
  if (!hostCdb.SetValue(CVyrScanCDB::TransferLength, windows.GetSize())) return kVyrErrorException;
  CVyrScanCDB scanCdb;
  CVyrScanData scanData;
  if (const int32_t code = OnScanEx(hostCdb.GetData(), windows.GetPtr(), windows.GetSize(), scanCdb, scanData);
      code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnCheckScanSize, OnScanEx failed (iErr=%d)", code);
    return code;
  }
  if (const int32_t code = ChangeSettingForCheckScanSize(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OnCheckScanSize, ChangeSettingForCheckScanSize failed (iErr=%d)", code);
    return code;
  }
  const int32_t code = CheckScanSizeInDriver();
  CLogFile::Printf("CVyrVSLumo::OnCheckScanSize end(iErr=%d)", code);
  return code;
}
