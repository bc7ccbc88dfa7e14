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

// The size is tested first, so an empty or short CDB fails to match instead of being read past its
// end.
bool IsReadOf(const Bytes& cdb, uint8_t dataType) { return cdb.size() >= 3 && cdb[0] == kOpRead && cdb[2] == dataType; }

}  // namespace

// Reading starts over with each new waveform. The flag is separate from the bytes, so an empty
// waveform still counts as set and its reads come back short.
void ScannerSimulator::SetMicrWaveform(Bytes waveform) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_micrWaveform = std::move(waveform);
  m_micrWaveformSet = true;
  m_micrPosition = 0;
}

void ScannerSimulator::SetReadResultError(Bytes answer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // ServePeripheryRead copies from these two bytes: a longer answer is cut, a shorter one padded
  // with zeros.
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

void ScannerSimulator::SetFeederSheetsAt(uint32_t tick, uint32_t first, uint32_t second) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_timedFeeders.push_back({tick, first, second});
  // The stable sort keeps entries of one tick in the order they were set, so the later one is
  // applied last and stands.
  std::stable_sort(m_timedFeeders.begin(), m_timedFeeders.end(),
                   [](const TimedFeeders& a, const TimedFeeders& b) { return a.tick < b.tick; });
}

void ScannerSimulator::PressPanelAtTick(uint32_t tick, Bytes presses) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // ApplyTimedChanges indexes kPanelLength bytes of each entry, so the length is fixed here.
  presses.resize(kPanelLength, 0);
  m_timedPresses.push_back({tick, std::move(presses)});
}

void ScannerSimulator::ApplyTimedChanges() {
  const uint32_t now = vyr::platform::TickCount();
  // The signed difference survives the wrap of the tick count: at now 5, a tick of 0xFFFFFFFB lies
  // 10 back and is due, while a tick of 10 gives -5 and is not.
  const auto due = [now](uint32_t tick) { return static_cast<int32_t>(now - tick) >= 0; };
  while (!m_timedFeeders.empty() && due(m_timedFeeders.front().tick)) {
    m_feedersSet = true;
    m_feeders = {m_timedFeeders.front().first, m_timedFeeders.front().second};
    m_timedFeeders.erase(m_timedFeeders.begin());
  }
  for (auto press = m_timedPresses.begin(); press != m_timedPresses.end();) {
    if (due(press->tick)) {
      // Bits are added to the latch, so presses that fall due together, or on top of earlier ones,
      // merge.
      for (size_t b = 0; b < kPanelLength; ++b) m_latchedPresses[b] |= press->presses[b];
      press = m_timedPresses.erase(press);
    } else {
      ++press;
    }
  }
}

void ScannerSimulator::NoteRescanOrDiscard(const Command& command) {
  if (command.cdb.empty() || command.dataOut.empty()) return;
  if (command.cdb[0] == kOpRescan) m_rescannedSides.push_back(command.dataOut[0]);
  if (command.cdb[0] == kOpDiscard) m_discardedSides.push_back(command.dataOut[0]);
}

// Returns false for commands it does not answer, scripted ones included. On true, `code` and
// `dataIn` are set, and `sense` too when the waveform ran short; `data` must hold `length` bytes.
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
    // The position never passes the end, so this cannot wrap. With 100 bytes set, reads of 64
    // deliver 64, then 36 with 28 reported missing, then none with 64 missing.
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
