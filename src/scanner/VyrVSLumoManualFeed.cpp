// The manual feed's bookkeeping on the scanner object: the answer of the
// last wait, which a request soon after it gets again at once, and the
// new-file mark of a manually fed sheet.
//
// A wait that the user or the host stopped (or that failed) ends every
// request within m_dwNoPageTimeout (2000 ms) of its end with the same
// answer, so a host that asks for the next page in a loop does not start a
// new wait at once. The wait itself and the feed around it are in
// VyrVSLumoManualFeedWait.cpp and in the scanner thread.
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kAutoNewFileEverySheet = 1;
constexpr uint32_t kAutoNewFileOnEvent = 2;
// Event byte 1, bit 0: the scanner's new-file event.
constexpr uint32_t kNewFileEventByte = 1;
constexpr uint8_t kNewFileEventBit = 0x01;

}  // namespace

void CVyrVSLumo::RecordManualFeedResult(int32_t code) {
  m_dwLastManualFeedTick = CurrentTickCount();
  m_bLastManualFeedFailed = code != kVyrSuccess;
  m_nLastManualFeedResult = code;
}

int32_t CVyrVSLumo::HandleNoPageTimer() {
  if (m_bLastManualFeedFailed) {
    if (CurrentTickCount() - m_dwLastManualFeedTick <= m_dwNoPageTimeout) {
      CLogFile::Printf("CVyrVSKorrix::HandleNoPageTimer() end (%d)", m_nLastManualFeedResult);
      return m_nLastManualFeedResult;
    }
    m_bLastManualFeedFailed = false;
    CLogFile::Printf("CVyrVSKorrix::HandleNoPageTimer() end (0); already timeout");
    return kVyrSuccess;
  }
  CLogFile::Printf("CVyrVSKorrix::HandleNoPageTimer() end (0)");
  return kVyrSuccess;
}

bool CVyrVSLumo::HandleAutoNewFile() {
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  if (feed.nAutoNewFile == kAutoNewFileEverySheet) {
    m_bNewFile = true;
  } else if (feed.nAutoNewFile == kAutoNewFileOnEvent && ReadScannerEventStatus() == kVyrSuccess) {
    uint8_t events[kPanelDataLength] = {};
    GetScannerEventStatus(events, sizeof(events));
    if ((events[kNewFileEventByte] & kNewFileEventBit) != 0) m_bNewFile = true;
  }
  m_ScanPanel.ClearBatchSeparationState();
  CLogFile::Printf("HandleAutoNewFile return %d", m_bNewFile ? 1 : 0);
  return m_bNewFile;
}
