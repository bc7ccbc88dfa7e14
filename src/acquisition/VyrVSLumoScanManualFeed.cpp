// The manual feed around each sheet: the first SCAN of a batch and the
// step between the sheets, when the host feeds by hand (nManualFeed).
//
// SCAN tries its sheet at once; only when the feeder is empty does it wait.
// Between sheets the next sheet is loaded; an empty feeder waits (once
// everything pushed so far has left the pipeline). After a wait the scan
// settings are rebuilt for the feeder that holds the sheet, the family's
// calibration runs again, and SCAN goes to the scanner; a sheet that
// arrived this way may start a new file. A stopped wait ends the batch as
// "no more paper" (5/3Ah/00h for the host), and so does a request within
// 2000 ms of it, or one after the stop button in batch mode.
#include "acquisition/VyrVSLumoScan.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kPositionLoad = 1;

}  // namespace

int32_t CVyrVSLumoScan::FeedSheetBetweenPasses() { return HandleManualFeed(true); }

int32_t CVyrVSLumoScan::EndWithNoMorePaper() {
  m_RequestSense[CVyrVSBase::DRIVER].SetErrorNoMorePaper();
  return kVyrErrorCheckCondition;
}

int32_t CVyrVSLumoScan::HandleManualFeed(bool betweenSheets) {
  if (betweenSheets) {
    const int32_t code = SendObjectPosition(kPositionLoad);
    if (code == kVyrSuccess) return kVyrSuccess;
    if (!IsNoPaper(GetScannerSense())) {
      if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
      return code;
    }
    // The wait starts once the host has every page that came before it.
    if (!WaitForPreviousProcess()) return kVyrErrorFailed;
  }
  if (const int32_t code = HandleNoPageTimer(); code == kVyrErrorManualFeedStopped) {
    return EndWithNoMorePaper();
  } else if (code != kVyrSuccess) {
    return code;
  }
  if (m_bScanStop.load() && IsBatch()) {
    m_bScanStop = false;
    return EndWithNoMorePaper();
  }
  for (uint32_t attempt = 0;; ++attempt) {
    const bool wait = betweenSheets || attempt > 0;
    if (wait) {
      if (const int32_t code = WaitAndPrepareSheet(); code != kVyrSuccess) return code;
    }
    const bool duplex = m_ScanData[CVyrSetting::SCANNER].GetSize() > 1;
    const int32_t code = SendScan(duplex, IsScanSideBackFirst(CVyrSetting::SCANNER));
    if (code == kVyrSuccess) {
      if (wait) HandleAutoNewFile();
      return kVyrSuccess;
    }
    if (!IsNoPaper(GetScannerSense())) {
      if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
      return code;
    }
    // The sheet went again: wait for the next one.
  }
}

int32_t CVyrVSLumoScan::WaitAndPrepareSheet() {
  CLogFile::Printf("CVyrVSKorrix::_HandleManualFeed() start");
  uint32_t feeder = 0;
  int32_t code = WaitForManualFeed(feeder);
  CLogFile::Printf("CVyrVSKorrix::_HandleManualFeed() end (%d)", code);
  RecordManualFeedResult(code);
  if (code != kVyrSuccess) {
    if (code == kVyrErrorManualFeedStopped) code = EndWithNoMorePaper();
    if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
    return code;
  }
  CVyrScanCDB scanCdb;
  CVyrScanData scanData;
  const CVyrScanData& kept = m_ScanData[CVyrSetting::SCANNER];
  const bool duplex = kept.GetSize() > 1;
  if (!scanCdb.SetValue(CVyrScanCDB::TransferLength, duplex ? 2 : 1) ||
      !(duplex ? scanData.SetDuplex(0) : scanData.SetSimplex(0)) ||
      (kept.GetSize() != 0 && !scanData.Copy(kept.GetData(), kept.GetSize()))) {
    return kVyrErrorException;
  }
  struct Step {
    const char* failure;
    int32_t (CVyrVSLumoScan::*run)();
  };
  if (const int32_t made = MakeFeedingScanSetting(feeder, scanCdb, scanData); made != kVyrSuccess) {
    LogError("CVyrVSLumo::HandleManualFeed, MakeFeedingScanSetting failed (iErr=%d)", made);
    return made;
  }
  static constexpr Step kCalibration[] = {
      {"CVyrVSLumo::HandleManualFeed, AdjustImageSensor failed (iErr=%d)", &CVyrVSLumoScan::AdjustImageSensor},
      {"CVyrVSLumo::HandleManualFeed, PushAdjustData failed (iErr=%d)", &CVyrVSLumoScan::PushAdjustData},
      {"CVyrVSLumo::HandleManualFeed, GetBackgroundImage failed (iErr=%d)", &CVyrVSLumoScan::GetBackgroundImage},
      {"CVyrVSLumo::HandleManualFeed, PushBackgroundImageData failed (iErr=%d)",
       &CVyrVSLumoScan::PushBackgroundImageData},
  };
  for (const Step& step : kCalibration) {
    if (const int32_t failed = (this->*step.run)(); failed != kVyrSuccess) {
      LogError(step.failure, failed);
      return failed;
    }
  }
  return kVyrSuccess;
}

// The family's calibration after a manual sheet; this layer has none.
int32_t CVyrVSLumoScan::AdjustImageSensor() { return kVyrSuccess; }
int32_t CVyrVSLumoScan::PushAdjustData() { return kVyrSuccess; }
int32_t CVyrVSLumoScan::GetBackgroundImage() { return kVyrSuccess; }
int32_t CVyrVSLumoScan::PushBackgroundImageData() { return kVyrSuccess; }
