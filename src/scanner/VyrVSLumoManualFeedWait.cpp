// The manual-feed wait: polling the scanner until the user has put a sheet
// in, pressed a button, or the host or the pipeline stops it.
//
// Every 100 ms of the object's clock the wait takes the panel's button
// events and asks, by its mode, whether a sheet is ready:
//   1  loads a sheet (OBJECT POSITION 1) at every poll; a loaded sheet ends it;
//   2  only a sheet that stayed in the second feeder for
//      nAutoFeedWaitTimeFor2ndFeeder ends it;
//   3, 4  a sheet that stayed in the first feeder for nAutoFeedWaitTime, or
//      in the second for nAutoFeedWaitTimeFor2ndFeeder, ends it; taking it
//      out, or a change of feeder, starts the time again;
//   other modes wait for the buttons alone.
// The start button loads the sheet and ends the wait with the feeder the
// scanner reports; the stop button, the host's yield callback, the host's
// OBJECT POSITION 0 (the abort flag) and a failed stage stop it with -4526.
// The panel shows that the library waits while the wait runs.
#include "foundation/log/LogFile.h"
#include "scanner/PanelStateGuard.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kPositionLoad = 1;
constexpr uint32_t kPollIntervalMs = 100;
constexpr uint8_t kStartButton = 0x80;
constexpr uint8_t kStopButton = 0x40;
constexpr uint32_t kFirstFeeder = 0;
constexpr uint32_t kSecondFeeder = 2;
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

// No paper: ASC/ASCQ 3Ah/00h with sense key 3 or 5.
bool IsNoPaperSense(const CVyrRequestSenseData& sense) { return sense.IsMediumNotPresent() || sense.IsNoMorePaper(); }

}  // namespace

int32_t CVyrVSLumo::LoadAndDetect(uint32_t& feeder, bool& detected, bool& loaded) {
  loaded = false;
  const int32_t code = SendObjectPosition(kPositionLoad);
  if (code == kVyrSuccess) {
    loaded = true;
    return SendReadDetectDocument(feeder, detected);
  }
  // An empty feeder only means waiting on.
  return IsNoPaperSense(GetScannerSense()) ? kVyrSuccess : code;
}

int32_t CVyrVSLumo::WaitForManualFeed(uint32_t& feeder) {
  const uint32_t mode = GetManualFeed();
  const CPanelStateGuard waiting(this);
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  feeder = kFirstFeeder;
  bool detected = false;
  const uint32_t firstLimit = feed.nAutoFeedWaitTime;
  const uint32_t secondLimit = feed.nAutoFeedWaitTimeFor2ndFeeder;
  bool timing = false;
  uint32_t timedFeeder = 0;
  uint32_t timingStart = 0;
  // Starts or keeps the time of a detected sheet; true once it has stayed
  // long enough in its feeder.
  const auto stayedLongEnough = [&](uint32_t where) {
    if (!timing || where != timedFeeder) {
      timing = true;
      timedFeeder = where;
      timingStart = CurrentTickCount();
    }
    const uint32_t limit = where == kFirstFeeder ? firstLimit : where == kSecondFeeder ? secondLimit : kNoLimit;
    return CurrentTickCount() - timingStart >= limit;
  };

  if (const int32_t code = ReadScannerEventStatus(); code != kVyrSuccess) return code;
  for (;;) {
    uint8_t events[kPanelDataLength] = {};
    GetScannerEventStatus(events, sizeof(events));
    const bool start = (events[0] & kStartButton) != 0;
    const bool stop = (events[0] & kStopButton) != 0;

    if (mode == 1) {
      bool loaded = false;
      const int32_t code = LoadAndDetect(feeder, detected, loaded);
      if (code != kVyrSuccess || loaded) return code;
    } else if (mode == 3 || mode == 4) {
      uint32_t where = 0;
      if (const int32_t code = SendReadDetectDocument(where, detected); code != kVyrSuccess) return code;
      if (!detected) {
        timing = false;
      } else if (stayedLongEnough(where)) {
        feeder = where;
        return kVyrSuccess;
      }
    } else if (mode == 2) {
      uint32_t unused = 0;
      bool unusedDetected = false;
      if (const int32_t code = SendReadDetectDocument(unused, unusedDetected); code != kVyrSuccess) return code;
      uint32_t where = 0;
      if (SendReadDetectDocument(where, detected) == kVyrSuccess) {
        if (!detected) {
          timing = false;
        } else if (stayedLongEnough(where) && where == kSecondFeeder) {
          feeder = where;
          return kVyrSuccess;
        }
      }
    }

    if (feed.lpfnManualFeedYieldProc != nullptr && feed.lpfnManualFeedYieldProc(0, feed.lpManualFeedParam) != 0) {
      CLogFile::Printf("CVyrVSLumo::WaitForManualFeed, the host stops the wait");
      return kVyrErrorManualFeedStopped;
    }
    if (stop) {
      CLogFile::Printf("CVyrVSLumo::WaitForManualFeed, stop button");
      return kVyrErrorManualFeedStopped;
    }
    // The host's unload must not wait for a sheet nobody will put in.
    if (m_bAbortScan.load()) {
      CLogFile::Printf("CVyrVSLumo::WaitForManualFeed, the host aborts the scan");
      return kVyrErrorManualFeedStopped;
    }
    if (start) {
      bool loaded = false;
      const int32_t code = LoadAndDetect(feeder, detected, loaded);
      if (code != kVyrSuccess || loaded) return code;
    }
    if (m_dwErrorThreadId.load() != 0) return kVyrErrorManualFeedStopped;
    WaitMilliseconds(kPollIntervalMs);
    if (const int32_t code = ReadScannerEventStatus(); code != kVyrSuccess) return code;
  }
}
