// The simulator's periphery: the MICR waveform READ, the scanner-error READ
// of the read results, RESCAN and DISCARD, and a feeder and a panel that
// change on the platform's clock while the library waits.
#include <algorithm>
#include <cstring>

#include "platform/Platform.h"
#include "tools/scansim/ScannerSimulator.h"

namespace scansim {

namespace {

constexpr uint8_t kOpRead = 0x28;
constexpr uint8_t kOpRescan = 0xC3;
constexpr uint8_t kOpDiscard = 0xC4;
constexpr uint8_t kMicrWaveform = 0x86;
constexpr uint8_t kMicrQualifier = 0x80;
constexpr uint8_t kReadResultError = 0xA3;

bool IsReadOf(const Bytes& cdb, uint8_t dataType) { return cdb.size() >= 3 && cdb[0] == kOpRead && cdb[2] == dataType; }

}  // namespace

void ScannerSimulator::SetMicrWaveform(Bytes waveform) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_micrWaveform = std::move(waveform);
  m_micrWaveformSet = true;
  m_micrPosition = 0;
}

void ScannerSimulator::SetReadResultError(Bytes answer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  answer.resize(2, 0);
  m_readResultError = std::move(answer);
}

Bytes ScannerSimulator::RescannedSides() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_rescannedSides;
}

Bytes ScannerSimulator::DiscardedSides() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_discardedSides;
}

void ScannerSimulator::SetDocumentStateAt(uint32_t tick, uint8_t state) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_timedDocumentStates.push_back({tick, state});
  std::stable_sort(m_timedDocumentStates.begin(), m_timedDocumentStates.end(),
                   [](const TimedState& a, const TimedState& b) { return a.tick < b.tick; });
}

void ScannerSimulator::PressPanelAtTick(uint32_t tick, Bytes presses) {
  std::lock_guard<std::mutex> hold(m_mutex);
  presses.resize(kPanelLength, 0);
  m_timedPressesTicks.push_back({tick, 0});
  m_timedPresses.push_back(std::move(presses));
}

uint8_t ScannerSimulator::DocumentStateNow() {
  const uint32_t now = vyr::platform::TickCount();
  uint8_t state = m_documentState;
  for (const TimedState& timed : m_timedDocumentStates) {
    if (static_cast<int32_t>(now - timed.tick) >= 0) state = timed.value;
  }
  return state;
}

void ScannerSimulator::LatchTimedPresses() {
  const uint32_t now = vyr::platform::TickCount();
  for (size_t i = 0; i < m_timedPresses.size();) {
    if (static_cast<int32_t>(now - m_timedPressesTicks[i].tick) >= 0) {
      for (size_t b = 0; b < kPanelLength; ++b) m_latchedPresses[b] |= m_timedPresses[i][b];
      m_timedPresses.erase(m_timedPresses.begin() + static_cast<std::ptrdiff_t>(i));
      m_timedPressesTicks.erase(m_timedPressesTicks.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void ScannerSimulator::NoteRescanOrDiscard(const Command& command) {
  if (command.cdb.empty() || command.dataOut.empty()) return;
  if (command.cdb[0] == kOpRescan) m_rescannedSides.push_back(command.dataOut[0]);
  if (command.cdb[0] == kOpDiscard) m_discardedSides.push_back(command.dataOut[0]);
}

bool ScannerSimulator::ServePeripheryRead(Command& command, uint8_t* data, uint32_t length, Bytes& sense,
                                          int32_t& code) {
  const Bytes& cdb = command.cdb;
  if (IsScripted(cdb)) return false;
  if (IsReadOf(cdb, kReadResultError)) {
    std::memcpy(data, m_readResultError.data(), std::min<size_t>(length, m_readResultError.size()));
    command.dataIn.assign(data, data + length);
    code = 0;
    return true;
  }
  if (m_micrWaveformSet && IsReadOf(cdb, kMicrWaveform) && cdb.size() >= 6 && cdb[5] == kMicrQualifier) {
    const size_t left = m_micrWaveform.size() - m_micrPosition;
    const size_t delivered = std::min<size_t>(left, length);
    if (delivered != 0) std::memcpy(data, m_micrWaveform.data() + m_micrPosition, delivered);
    m_micrPosition += delivered;
    command.dataIn.assign(data, data + length);
    if (delivered == length) {
      code = 0;
    } else {
      sense = ShortReadSense(static_cast<uint32_t>(length - delivered));
      code = kCheckCondition;
    }
    return true;
  }
  return false;
}

}  // namespace scansim
