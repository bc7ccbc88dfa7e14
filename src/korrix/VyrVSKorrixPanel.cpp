// Readiness, reservation and the panel's button events.
//
// The scanner reports the presses of its panel buttons (start or continue,
// stop, save) as bits of 8 bytes of panel data, and reading them takes them
// from the scanner. Several parties want a press: the scanner thread looks
// for the stop button, the continue-scan question and the prescan dialog
// wait for an answer, and the host may read the panel itself. So the
// presses read but not yet taken are kept in m_PanelEvents under a lock of
// their own: a press one reader saw is taken exactly once, by whoever asks
// next.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

// The button bits of the panel data: byte 0 start/continue (80h) and stop
// (40h), byte 1 save (10h).
constexpr uint8_t kStartButton = 0x80;
constexpr uint8_t kStopButton = 0x40;
constexpr uint8_t kSaveButton = 0x10;

bool AnyButton(const uint8_t* panel) {
  return (panel[0] & (kStartButton | kStopButton)) != 0 || (panel[1] & kSaveButton) != 0;
}

constexpr uint8_t kTestUnitReady[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kReserveUnit[6] = {0x16, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kReleaseUnit[6] = {0x17, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint32_t kPositionUnload = 0;
constexpr uint32_t kStopMessage = 1;

}  // namespace

// ---------------------------------------------------------------- panel events

int32_t CVyrVSKorrix::ReadScannerEventStatus() {
  CVyrReadCDB cdb(CVyrReadCDB::kPanelData, 0);
  uint8_t panel[kPanelEventBytes] = {};
  const int32_t code = DriverExecRead(cdb.GetData(), panel, sizeof(panel));
  if (code != kVyrSuccess) return code;
  std::lock_guard<std::recursive_mutex> hold(m_PanelEventsLock);
  for (uint32_t i = 0; i < kPanelEventBytes; ++i) m_PanelEvents[i] = static_cast<uint8_t>(m_PanelEvents[i] | panel[i]);
  return kVyrSuccess;
}

bool CVyrVSKorrix::AnyPanelEventPending() {
  std::lock_guard<std::recursive_mutex> hold(m_PanelEventsLock);
  return std::any_of(std::begin(m_PanelEvents), std::end(m_PanelEvents), [](uint8_t byte) { return byte != 0; });
}

bool CVyrVSKorrix::IsPanelEventPending(uint32_t byte, uint8_t mask) {
  if (byte >= kPanelEventBytes) return false;
  std::lock_guard<std::recursive_mutex> hold(m_PanelEventsLock);
  return (m_PanelEvents[byte] & mask) != 0;
}

int32_t CVyrVSKorrix::GetScannerEventStatus(uint8_t* buffer, uint32_t length) {
  std::lock_guard<std::recursive_mutex> hold(m_PanelEventsLock);
  if (!AnyPanelEventPending()) return kVyrSuccess;
  const uint32_t copied = std::min(length, kPanelEventBytes);
  if (buffer != nullptr && copied != 0) std::memcpy(buffer, m_PanelEvents, copied);
  std::memset(m_PanelEvents, 0, sizeof(m_PanelEvents));
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ClearScannerPanelData() {
  uint8_t taken[kPanelEventBytes] = {};
  for (uint32_t reads = 1;; ++reads) {
    if (const int32_t code = ReadScannerEventStatus(); code != kVyrSuccess) return code;
    std::memset(taken, 0, sizeof(taken));
    GetScannerEventStatus(taken, sizeof(taken));
    if (!AnyButton(taken)) return kVyrSuccess;
    if (reads == kMaxPanelClearReads) break;
  }
  // A button held down reports itself on every read: the rest of the
  // library must go on, and the presses are discarded like the others.
  LogError(
      "CVyrVSKorrix::ClearScannerPanelData, buttons still pressed after %u reads, discarded: start=%d stop=%d "
      "save=%d",
      kMaxPanelClearReads, (taken[0] & kStartButton) != 0 ? 1 : 0, (taken[0] & kStopButton) != 0 ? 1 : 0,
      (taken[1] & kSaveButton) != 0 ? 1 : 0);
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::OnReadPanelData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  if (!m_bScanThreadRunning.load() && !AnyPanelEventPending()) return DriverExecRead(cdb, data, length);
  return GetScannerEventStatus(data, length);
}

// ---------------------------------------------------------------- readiness and reservation

bool CVyrVSKorrix::SetScannerReady() {
  ClearScannerPanelData();
  DriverExecNone(kTestUnitReady, sizeof(kTestUnitReady));
  SendObjectPosition(kPositionUnload);
  CLogFile::Printf("CVyrVSKorrix::SetScannerReady() successfully end");
  return true;
}

bool CVyrVSKorrix::ReserveScanner() {
  if (DriverExecNone(kReserveUnit, sizeof(kReserveUnit)) == kVyrSuccess)
    CLogFile::Printf("CVyrVSKorrix::ReserveScanner() successfully end");
  return true;
}

bool CVyrVSKorrix::ReleaseScanner() {
  if (DriverExecNone(kReleaseUnit, sizeof(kReleaseUnit)) == kVyrSuccess)
    CLogFile::Printf("CVyrVSKorrix::ReleaseScanner() successfully end");
  return true;
}

int32_t CVyrVSKorrix::OnReserveUnit(const uint8_t* /*cdb*/, uint32_t /*cdbLength*/) { return kVyrSuccess; }

// ---------------------------------------------------------------- the host's reports

bool CVyrVSKorrix::SetSenseData(const uint8_t* data, uint32_t length) {
  if (!CVyrVSLumo::SetSenseData(data, length)) return false;
  try {
    // No sense, no paper (3/3Ah and 5/3Ah) and a reset (6/29h) are no
    // errors; anything else makes the next scan adjust the sensor anew.
    if (GetScannerSense().IsError()) m_bErrorInPreviousBatch.store(true);
  } catch (const std::out_of_range&) {
    // Sense data too short to tell: the flag stays as it was.
  }
  return true;
}

bool CVyrVSKorrix::NotifyMessage(uint32_t message, uint32_t /*parameter*/) {
  if (message == kStopMessage) SetLastPageTime();
  return true;
}
