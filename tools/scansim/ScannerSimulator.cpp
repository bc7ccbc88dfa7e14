/*
 * Plays a scanner behind three command callbacks and records what the host sent. Each callback
 * ends in Run, which copies the command, may wait on a latch, may apply a scripted failure, and
 * otherwise lets Serve answer from the simulator's state; a failure passes its sense bytes to the
 * sink before the code is returned. Tests script answers, failures, holds, panel presses and
 * sheets from outside, then read the state and the log back. One non-recursive mutex guards this
 * shared state, so the helpers Serve calls expect it held and must not call the public methods
 * that lock it.
 */
#include "tools/scansim/ScannerSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/Platform.h"

namespace scansim {

namespace {

constexpr uint8_t kOpRequestSense = 0x03;
// The DEFINE SCAN MODE page that carries the drop-out colours.
constexpr uint8_t kFilterControlPage = 0x36;
constexpr uint8_t kOpModeSelect = 0x15;
constexpr uint8_t kOpScan = 0x1B;
constexpr uint8_t kOpGetScannerStatus = 0xC5;
constexpr uint8_t kOpStopBatch = 0xD8;
constexpr uint8_t kOpSetImprinter = 0xE5;
constexpr uint8_t kOpRead = 0x28;
constexpr uint8_t kOpSend = 0x2A;
constexpr uint8_t kOpErrorClear = 0xC7;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpObjectPosition = 0x31;
constexpr uint8_t kPositionUnload = 0;
constexpr uint8_t kPositionLoad = 1;
constexpr uint8_t kDetectionResult = 0x80;
constexpr uint8_t kColorOrGray = 0x9A;
constexpr uint8_t kPaperInFeeder = 0xA1;
constexpr uint8_t kQualifierAutoSize = 0x00;
constexpr uint8_t kQualifierMargin = 0x01;
constexpr uint8_t kQualifierPaperSize = 0x04;
constexpr size_t kSizeResultLength = 16;
constexpr size_t kColorOrGrayLength = 8;
constexpr uint8_t kOpGetScanMode = 0xD5;
constexpr uint8_t kOpSetWindow = 0x24;
constexpr uint8_t kOpDefineScanMode = 0xD6;
// The window data opens with an 8-byte header, so the first descriptor's identifier is the byte
// right after it.
constexpr size_t kWindowIdentifierByte = 8;
constexpr size_t kPageCodeByte = 4;
constexpr uint8_t kPageCodeMask = 0x3F;
constexpr uint8_t kPositionTypeMask = 0x1F;
constexpr uint8_t kFirstFeederBit = 0x01;
constexpr uint8_t kSecondFeederBit = 0x08;
constexpr uint8_t kImageData = 0x00;
constexpr uint8_t kPanelData = 0x84;
constexpr uint8_t kDetectDocument = 0x8B;
constexpr uint8_t kServiceData = 0x8C;
constexpr uint8_t kVitalProductData = 0x01;
constexpr uint8_t kExtendedInquiryPage = 0xF0;
constexpr uint8_t kScannerDevice = 0x06;

// The field is filled with spaces first and the text has no terminator: "QUORVEL" in 8 bytes gets
// one trailing space, and a longer text is cut at the width. The caller must have sized the buffer
// to hold offset plus width.
void PutText(Bytes& bytes, size_t offset, size_t width, const char* text) {
  std::memset(bytes.data() + offset, ' ', width);
  std::memcpy(bytes.data() + offset, text, std::min(width, std::strlen(text)));
}

// Most significant byte first, as SCSI fields are; bits above the low 16 are dropped, which
// PutBE32 relies on when it splits its value in two halves.
void PutBE16(Bytes& bytes, size_t offset, uint32_t value) {
  bytes[offset] = static_cast<uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<uint8_t>(value);
}

void PutBE32(Bytes& bytes, size_t offset, uint32_t value) {
  PutBE16(bytes, offset, value >> 16);
  PutBE16(bytes, offset + 2, value & 0xFFFF);
}

// Panel presses are 8 bytes; a shorter or longer description is cut or padded.
Bytes EightBytes(Bytes bytes) {
  bytes.resize(ScannerSimulator::kPanelLength, 0);
  return bytes;
}

// Merges only the length both have in common and never grows the target, so an empty target stays
// empty.
void OrInto(Bytes& into, const Bytes& bits) {
  for (size_t i = 0; i < into.size() && i < bits.size(); ++i) into[i] = static_cast<uint8_t>(into[i] | bits[i]);
}

// An empty prefix matches every command, and a prefix longer than the command matches none. The
// scripted answers, failures and holds are all selected through this test.
bool StartsWith(const Bytes& cdb, const Bytes& prefix) {
  return prefix.size() <= cdb.size() && std::equal(prefix.begin(), prefix.end(), cdb.begin());
}

// READ and SEND carry their data type in byte 2.
bool IsTransferOf(const Bytes& cdb, uint8_t opcode, uint8_t dataType) {
  return cdb.size() >= 3 && cdb[0] == opcode && cdb[2] == dataType;
}

}  // namespace

// ---------------------------------------------------------------- latch

bool Latch::WaitEntered(uint32_t timeoutMs) {
  // Returns false when the time runs out before a command arrives. The entered flag is never
  // reset, so once a command has reached the latch later calls return at once, even after the
  // release.
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return m_entered; });
}

void Latch::Release() {
  std::lock_guard<std::mutex> hold(m_mutex);
  // The flag stays set, so a release that comes before the command arrives is not lost:
  // EnterAndWait then passes straight through.
  m_released = true;
  m_changed.notify_all();
}

bool Latch::IsReleased() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_released;
}

void Latch::EnterAndWait() {
  // Runs on the host's command thread. It announces the arrival first, so that WaitEntered can
  // return, then blocks without a time limit until Release; a latch that is never released keeps
  // that command waiting.
  std::unique_lock<std::mutex> hold(m_mutex);
  m_entered = true;
  m_changed.notify_all();
  m_changed.wait(hold, [this] { return m_released; });
}

// ---------------------------------------------------------------- answers of the scanner

Bytes ScannerSimulator::InquiryAnswer() {
  Bytes answer(36, 0);
  answer[0] = kScannerDevice;
  answer[2] = 0x02;  // SCSI-2
  answer[3] = 0x02;  // response format
  // The additional length counts the bytes after byte 4: 36 - 5 = 31.
  answer[4] = static_cast<uint8_t>(answer.size() - 5);
  PutText(answer, 8, 8, "QUORVEL");
  PutText(answer, 16, 16, "TK-R370");
  PutText(answer, 32, 4, "1.00");
  return answer;
}

Bytes ScannerSimulator::ExtendedInquiryAnswer() {
  Bytes answer(64, 0);
  answer[0] = kScannerDevice;
  answer[1] = kExtendedInquiryPage;
  // Here the length byte is byte 3, so it counts what follows the first four bytes: 64 - 4 = 60.
  answer[3] = static_cast<uint8_t>(answer.size() - 4);
  PutBE16(answer, 5, kBaseResolution);
  PutBE16(answer, 7, kBaseResolution);
  PutBE32(answer, 20, kMaxWidth);
  PutBE32(answer, 24, kMaxLength);
  PutBE32(answer, 40, kPlatenWidth);
  PutBE32(answer, 44, kPlatenLength);
  PutBE32(answer, 48, kImageWidth);
  PutBE32(answer, 52, kExtendedMaxLength);
  return answer;
}

Bytes ScannerSimulator::ShortExtendedInquiryAnswer(uint32_t length) {
  Bytes answer = ExtendedInquiryAnswer();
  // At least four bytes are kept, because the length byte at index 3 is rewritten next. A length
  // of 32 gives 28 there, so the answer stays consistent with its own size; a length above 64 adds
  // zeros.
  answer.resize(std::max<uint32_t>(length, 4));
  answer[3] = static_cast<uint8_t>(answer.size() - 4);
  return answer;
}

Bytes ScannerSimulator::SenseOf(uint8_t key, uint8_t asc, uint8_t ascq) {
  // Fixed-format sense: the key is in byte 2, the additional code and its qualifier in bytes 12
  // and 13. Byte 7 counts the six bytes from 8 to 13, so it must change if the size does.
  Bytes sense(14, 0);
  sense[0] = 0xF0;
  sense[2] = key;
  sense[7] = 6;
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

Bytes ScannerSimulator::UnitAttentionSense() { return SenseOf(0x06, 0x29, 0x00); }

Bytes ScannerSimulator::ScanModeAnswer(uint8_t page) {
  Bytes answer(20, 0);
  // Both lengths leave out the bytes up to and including their own: 20 - 1 = 19 for the whole
  // answer and 20 - 6 = 14 for the page's parameters.
  answer[0] = static_cast<uint8_t>(answer.size() - 1);  // mode data length
  answer[4] = page;
  answer[5] = static_cast<uint8_t>(answer.size() - 6);  // parameter length
  return answer;
}

uint32_t ScannerSimulator::CdbLength(uint8_t opcode) {
  // By the group code; the vendor groups are those of the family's commands.
  if (opcode < 0x20) return 6;
  // The read and write callbacks get no command length, so Run copies as many bytes as this
  // returns: READ 0x28 gives 10, 0xD5 gives 6, 0xE5 gives 10. A wrong value here would copy too
  // few bytes or read past the host's buffer.
  if (opcode < 0x80) return 10;
  if (opcode < 0xA0) return 16;
  if (opcode < 0xC0) return 12;
  if (opcode < 0xE0) return 6;
  return 10;
}

Bytes ScannerSimulator::AnswerOf(const Bytes& cdb) const {
  // Searched from the newest rule back, so a later Answer overrides an earlier one with a matching
  // prefix, even if the earlier prefix is longer. Only when no rule matches does the built-in
  // answer apply.
  for (auto rule = m_answers.rbegin(); rule != m_answers.rend(); ++rule) {
    if (StartsWith(cdb, rule->prefix)) return rule->answer;
  }
  return BuiltInAnswer(cdb);
}

bool ScannerSimulator::IsScripted(const Bytes& cdb) const {
  // Lets Serve prefer a scripted answer over one computed from state, such as the panel, readiness
  // or sheet results. Those computed answers have counters, which stay untouched when the script
  // answers.
  return std::any_of(m_answers.begin(), m_answers.end(),
                     [&cdb](const AnswerRule& rule) { return StartsWith(cdb, rule.prefix); });
}

Bytes ScannerSimulator::BuiltInAnswer(const Bytes& cdb) const {
  if (cdb.size() >= 3 && cdb[0] == kOpInquiry) {
    if ((cdb[1] & kVitalProductData) == 0) {
      Bytes answer = InquiryAnswer();
      PutText(answer, 32, 4, m_revision.c_str());
      return answer;
    }
    if (cdb[2] == kExtendedInquiryPage) {
      Bytes answer = ExtendedInquiryAnswer();
      // Until the host has polled document detection often enough, the platen is reported with no
      // width and no length. With SetPlatenAfterPolls(3), an inquiry after two polls shows zeros
      // and one after the third shows the real size.
      if (m_detectDocumentReads < m_platenAfterPolls) {
        PutBE32(answer, 40, 0);
        PutBE32(answer, 44, 0);
      }
      return answer;
    }
  }
  if (cdb.size() >= 3 && cdb[0] == kOpGetScanMode) {
    const uint8_t page = cdb[2] & 0x3F;
    // Other pages fall through to the empty answer, which Serve delivers as a buffer of zeros.
    if (page == 0x30 || page == 0x32 || page == 0x36) return ScanModeAnswer(page);
  }
  if (IsTransferOf(cdb, kOpRead, kServiceData)) {
    Bytes answer(kServiceDataLength, 0);
    answer[kFrontVersionByte] = m_frontVersion;
    answer[kBackVersionByte] = m_backVersion;
    return answer;
  }
  if (!cdb.empty() && cdb[0] == kOpGetScannerStatus) return m_status;
  return {};
}

Bytes ScannerSimulator::PanelAnswer() {
  // Counted before the scheduled presses are compared, so the first read is number 1. An answer
  // merges three sources: latched presses, reported once; held buttons, reported at each read
  // until let go; and scheduled presses, reported at exactly their read number and then erased.
  ++m_panelReads;
  Bytes answer = m_latchedPresses;
  OrInto(answer, m_heldButtons);
  for (auto press = m_scheduledPresses.begin(); press != m_scheduledPresses.end();) {
    if (press->read == m_panelReads) {
      OrInto(answer, press->presses);
      press = m_scheduledPresses.erase(press);
    } else {
      ++press;
    }
  }
  m_latchedPresses.assign(kPanelLength, 0);
  return answer;
}

// ---------------------------------------------------------------- callbacks

int32_t ScannerSimulator::ExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length, void* context) {
  return static_cast<ScannerSimulator*>(context)->Run(Direction::Write, cdb, 0, data, length);
}

int32_t ScannerSimulator::ExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length, void* context) {
  return static_cast<ScannerSimulator*>(context)->Run(Direction::Read, cdb, 0, data, length);
}

int32_t ScannerSimulator::ExecNone(const uint8_t* cdb, uint32_t cdbLength, void* context) {
  return static_cast<ScannerSimulator*>(context)->Run(Direction::None, cdb, cdbLength, nullptr, 0);
}

int32_t ScannerSimulator::Run(Direction direction, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
                              uint32_t length) {
  // The thread and the tick are taken on arrival, before any hold. The entry is appended to the
  // log only when the command finishes, so a held command can appear after ones that started
  // later.
  Command command{direction,
                  {},
                  {},
                  {},
                  direction == Direction::None ? cdbLength : length,
                  vyr::platform::CurrentThreadId(),
                  0,
                  vyr::platform::TickCount()};
  if (cdb != nullptr) {
    const uint32_t cdbBytes = direction == Direction::None ? cdbLength : CdbLength(cdb[0]);
    command.cdb.assign(cdb, cdb + cdbBytes);
  }
  // The host's buffer is copied before the hold, so the log and Serve see the data as it was when
  // the command was sent.
  if (direction == Direction::Write && data != nullptr) command.dataOut.assign(data, data + length);

  // TakeHold gives the mutex back before the wait starts. Waiting with it held would block other
  // commands and the test's own calls.
  if (std::shared_ptr<Latch> latch = TakeHold(command.cdb)) latch->EnterAndWait();

  int32_t code = 0;
  Bytes sense;
  // A scripted failure replaces Serve altogether: no sheet moves, no setting is kept, no counter
  // of Serve advances and the read buffer is left as the host passed it.
  bool failed = TakeFailure(command.cdb, code, sense);
  if (!failed) {
    // The lock covers the whole of Serve, so a command changes the state as one step even when
    // several threads send commands.
    std::lock_guard<std::mutex> hold(m_mutex);
    code = Serve(command, data, length, sense);
    failed = code != 0;
  }
  if (failed) {
    SenseSink sink;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      // The sink is copied under the lock but called outside it, so it may call the simulator's
      // locking methods without a deadlock.
      sink = m_senseSink;
    }
    if (sink) sink(sense.data(), static_cast<uint32_t>(sense.size()));
  }
  command.result = code;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back(std::move(command));
  return code;
}

// ---------------------------------------------------------------- the scanner's answers

int32_t ScannerSimulator::Serve(Command& command, uint8_t* data, uint32_t length, Bytes& sense) {
  const Bytes& cdb = command.cdb;
  const uint8_t opcode = cdb.empty() ? 0 : cdb[0];
  ApplyTimedChanges();
  // A latched error fails each command with the same sense until the host sends the error clear.
  // Request sense is let through so the host can read the error, and reading it does not clear it.
  if (!m_latchedSense.empty() && opcode != kOpErrorClear && opcode != kOpRequestSense) {
    sense = m_latchedSense;
    return kCheckCondition;
  }
  if (opcode == kOpErrorClear) m_latchedSense.clear();
  if (opcode == kOpObjectPosition) EndAdjustmentScan();
  if (command.direction == Direction::Write) {
    int32_t calibrationCode = 0;
    // A write claimed by the calibration ends here with the calibration's code and reaches none of
    // the branches below.
    if (ServeCalibrationWrite(command, sense, calibrationCode)) return calibrationCode;
    if (opcode == kOpScan) {
      m_scanWindows = command.dataOut;
      ++m_scanCount;
      NoteAdjustmentScan(command.dataOut);
    } else if (opcode == kOpModeSelect) {
      m_modeSelect = command.dataOut;
    } else if (opcode == kOpSetImprinter && cdb.size() >= 3) {
      m_imprinter.emplace_back(cdb[2], command.dataOut);
    } else if (IsTransferOf(cdb, kOpSend, kPanelData) && command.dataOut.size() >= kPanelLength) {
      m_panel.assign(command.dataOut.begin(), command.dataOut.begin() + kPanelLength);
    } else if ((opcode == kOpSetWindow || opcode == kOpDefineScanMode) && !KeepScanSetting(command, sense)) {
      return kCheckCondition;
    }
    NoteRescanOrDiscard(command);
    return 0;
  }
  // Once sheets have been scripted, positioning moves those sheets, and the plain stack counters
  // below are not used for it.
  if (m_feederMode && opcode == kOpObjectPosition && command.direction == Direction::None)
    return PositionSheet(cdb, sense);
  if (opcode == kOpObjectPosition && cdb.size() >= 2 && (cdb[1] & kPositionTypeMask) == kPositionLoad && m_feedersSet) {
    // The first stack is emptied before the second is touched. With stacks of 1 and 2, three loads
    // succeed and the fourth reports 03/3A/00, medium not present.
    uint32_t& stack = m_feeders.first != 0 ? m_feeders.first : m_feeders.second;
    if (stack == 0) {
      sense = SenseOf(0x03, 0x3A, 0x00);
      return kCheckCondition;
    }
    --stack;
  }
  if (opcode == kOpStopBatch) {
    ++m_stopBatchCount;
    m_status[0] = static_cast<uint8_t>(m_status[0] & ~kStatusBatch);
  }
  // Commands that move no data to the host succeed here; what follows fills a read buffer.
  if (command.direction != Direction::Read || data == nullptr) return 0;

  int32_t code = 0;
  // The image bytes are written once, as a scanner's transfer writes them;
  // ReadImage zeroes only what it does not deliver. An adjustment scan's
  // image is the calibration's own and is served below.
  if (!m_adjustmentScan && IsTransferOf(cdb, kOpRead, kImageData) &&
      (m_feederMode || m_imageStreamSet || !m_shortReads.empty())) {
    code = ReadImage(data, length, sense);
    if (m_keepImageDataInLog) command.dataIn.assign(data, data + length);
    return code;
  }
  // Clears the buffer before the answer is copied in, so a host that asks for more than the answer
  // holds gets zeros after it rather than its old bytes. The copies below are cut to the requested
  // length.
  std::memset(data, 0, length);
  if (ServePeripheryRead(command, data, length, sense, code)) return code;
  if (ServeCalibrationRead(command, data, length, sense, code)) return code;
  if (m_feederMode && IsSheetResultRead(cdb) && !IsScripted(cdb)) {
    const Bytes answer = SheetResultAnswer(cdb);
    std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));
  } else if (IsTransferOf(cdb, kOpRead, kPaperInFeeder) && !IsScripted(cdb)) {
    const Bytes answer = ReadinessAnswer();
    std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));
  } else if (opcode == kOpRequestSense && !m_latchedSense.empty()) {
    std::memcpy(data, m_latchedSense.data(), std::min<size_t>(length, m_latchedSense.size()));
  } else if (IsTransferOf(cdb, kOpRead, kDetectDocument)) {
    ++m_detectDocumentReads;
    if (length > 0) data[0] = DetectedFeeders();
  } else if (IsTransferOf(cdb, kOpRead, kPanelData) && !IsScripted(cdb)) {
    const Bytes answer = PanelAnswer();
    std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));
  } else {
    const Bytes answer = AnswerOf(cdb);
    if (!answer.empty()) std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));
  }
  command.dataIn.assign(data, data + length);
  return code;
}

namespace {

// The last entry of a key, kept in the order received.
void KeepLast(std::vector<std::pair<uint8_t, Bytes>>& kept, uint8_t key, const Bytes& data) {
  // A repeated key replaces the data in its old place, so resending a window neither adds an entry
  // nor moves it in the order.
  for (auto& entry : kept) {
    if (entry.first == key) {
      entry.second = data;
      return;
    }
  }
  kept.emplace_back(key, data);
}

Bytes LastOf(const std::vector<std::pair<uint8_t, Bytes>>& kept, uint8_t key) {
  for (const auto& entry : kept) {
    if (entry.first == key) return entry.second;
  }
  return {};
}

}  // namespace

bool ScannerSimulator::KeepScanSetting(const Command& command, Bytes& sense) {
  const Bytes& cdb = command.cdb;
  const Bytes& data = command.dataOut;
  const bool window = cdb[0] == kOpSetWindow;
  // The length the command states must equal the data that came with it. For a window it is 24
  // bits, high byte first, in bytes 6 to 8: 00 01 02 means 258. For a scan mode page it is byte 4
  // alone. A command too short to state a length counts as 0 and is refused below.
  const size_t stated = window ? (cdb.size() >= 9 ? (size_t{cdb[6]} << 16) | (size_t{cdb[7]} << 8) | cdb[8] : 0)
                               : (cdb.size() >= 5 ? cdb[4] : 0);
  const size_t keyByte = window ? kWindowIdentifierByte : kPageCodeByte;
  // The second test also guards the read of the key byte. A refused setting reports 05/1A/00,
  // parameter list length error, and leaves the earlier window or page in force.
  if (data.size() != stated || data.size() <= keyByte) {
    sense = SenseOf(0x05, 0x1A, 0x00);
    return false;
  }
  if (window) {
    KeepLast(m_windows, data[keyByte], data);
  } else {
    KeepLast(m_scanModePages, static_cast<uint8_t>(data[keyByte] & kPageCodeMask), data);
  }
  return true;
}

Bytes ScannerSimulator::WindowOf(uint8_t identifier) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return LastOf(m_windows, identifier);
}

Bytes ScannerSimulator::ScanModePageOf(uint8_t code) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return LastOf(m_scanModePages, code);
}

int32_t ScannerSimulator::ReadImage(uint8_t* data, uint32_t length, Bytes& sense) {
  // A read can bring in the next sheet by itself, without a load command, when none is loaded or
  // the last one has ended. An empty feeder gives medium not present and a zeroed buffer.
  if (m_feederMode && (m_sheet == nullptr || m_sheet->ended) && !TakeNextSheet()) {
    std::memset(data, 0, length);
    sense = SenseOf(0x03, 0x3A, 0x00);
    return kCheckCondition;
  }
  // A sheet with its own bytes is copied from them; without any, the ImageByte pattern stands in.
  const Bytes* sheetBytes = m_feederMode && !m_sheet->sheet.data.empty() ? &m_sheet->sheet.data : nullptr;
  const uint64_t read = ++m_imageReads;
  // The image is treated as one stream across reads. With 1000 bytes and reads of 400, two reads
  // are full, and the third delivers 200 with a residue of 200. With 800 bytes the third read
  // delivers nothing and reports 400, so an end on a read boundary is still announced.
  const uint64_t left = m_imageLength - m_imagePosition;
  uint64_t wanted = length;
  std::optional<uint32_t> residue;
  const auto scripted = std::find_if(m_shortReads.begin(), m_shortReads.end(),
                                     [read](const ShortRead& shortRead) { return shortRead.read == read; });
  // A scripted short read is used once. Its residue is kept even if it is 0, so the read then
  // delivers its full length and still returns a check condition.
  if (scripted != m_shortReads.end()) {
    residue = scripted->residue;
    wanted = length - std::min<uint64_t>(length, scripted->residue);
    m_shortReads.erase(scripted);
  }
  const uint64_t delivered = std::min(wanted, left);
  if (sheetBytes != nullptr) {
    std::memcpy(data, sheetBytes->data() + m_imagePosition, static_cast<size_t>(delivered));
  } else {
    for (uint64_t i = 0; i < delivered; ++i) data[i] = ImageByte(m_imagePosition + i);
  }
  std::memset(data + delivered, 0, static_cast<size_t>(length - delivered));
  m_imagePosition += delivered;
  if (m_feederMode) m_sheet->started = true;
  if (!residue && delivered < length) residue = static_cast<uint32_t>(length - delivered);
  if (!residue) return 0;
  // A short read is what ends a sheet: the next image read or load goes on to the following sheet,
  // and readiness may turn to ready.
  if (m_feederMode) m_sheet->ended = true;
  sense = ShortReadSense(*residue);
  return kCheckCondition;
}

uint8_t ScannerSimulator::ImageByte(uint64_t position) {
  // Not periodic in any step size a test uses, so a byte out of place shows.
  return static_cast<uint8_t>((position * 131 + (position >> 8) * 7 + 29) & 0xFF);
}

Bytes ShortReadSense(uint32_t residue) {
  Bytes sense(14, 0);
  sense[0] = 0xF0;  // valid information, current error, fixed format
  sense[2] = 0x20;  // ILI, sense key 0
  // The residue goes into the information field, high byte first: 300 becomes 00 00 01 2C. The
  // host subtracts it from the requested length to learn how much arrived.
  sense[3] = static_cast<uint8_t>(residue >> 24);
  sense[4] = static_cast<uint8_t>(residue >> 16);
  sense[5] = static_cast<uint8_t>(residue >> 8);
  sense[6] = static_cast<uint8_t>(residue);
  sense[7] = 6;  // additional sense length: bytes 8 to 13
  return sense;
}

// ---------------------------------------------------------------- the feeder

ScannerSimulator::Sheet ScannerSimulator::GeneratedSheet(uint64_t bytes) {
  Sheet sheet;
  // Only a byte count is kept, so a very long page takes no memory; ReadImage computes its bytes
  // as they are asked for.
  sheet.generatedBytes = bytes;
  return sheet;
}

void ScannerSimulator::AddSheet(Sheet sheet) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // The first sheet switches the simulator to feeder mode, and no method here switches it back.
  m_feederMode = true;
  m_feeder.push_back(std::move(sheet));
}

size_t ScannerSimulator::SheetsInFeeder() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Taken sheets keep their slot in the list and only the index advances, so the difference is
  // what still lies in the feeder. A loaded sheet no longer counts.
  return m_feeder.size() - m_nextSheet;
}

int ScannerSimulator::SheetsTaken() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_sheetsTaken;
}

int ScannerSimulator::ReadinessReadCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_readinessReads;
}

ScannerSimulator::~ScannerSimulator() { DropSheet(); }

void ScannerSimulator::DropSheet() {
  if (m_sheet == nullptr) return;
  Sheet& sheet = m_sheet->sheet;
  // Hands the page buffer back to whoever supplied it, so it can be used again. While commands are
  // served this runs with the mutex held, so giveBack must not call the simulator's locking
  // methods; the same holds for the make and measure functions of a sheet.
  if (sheet.giveBack && !sheet.data.empty()) sheet.giveBack(std::move(sheet.data));
  m_sheet.reset();
}

bool ScannerSimulator::TakeNextSheet() {
  // The old sheet goes first, even when none follows, so a failed take leaves no sheet loaded.
  DropSheet();
  if (m_nextSheet >= m_feeder.size()) return false;
  m_sheet = std::make_unique<LoadedSheet>();
  m_sheet->sheet = std::move(m_feeder[m_nextSheet++]);
  // Pages are made only now, not when added, so they follow the windows and the filter page the
  // host has sent by this moment.
  if (m_sheet->sheet.make || m_sheet->sheet.makeThroughSensor || m_sheet->sheet.measure) {
    std::vector<Bytes> windows;
    for (const auto& [identifier, data] : m_windows) {
      // The list is indexed by window identifier, with gaps left empty: windows 0 and 3 give four
      // entries, of which 1 and 2 are empty.
      if (windows.size() <= identifier) windows.resize(size_t{identifier} + 1);
      windows[identifier] = data;
    }
    const Bytes filterControl = LastOf(m_scanModePages, kFilterControlPage);
    if (m_sheet->sheet.make || m_sheet->sheet.makeThroughSensor) {
      // When both makers are set, the one through the sensor wins and the plain one is not called.
      m_sheet->sheet.data = m_sheet->sheet.makeThroughSensor
                                ? m_sheet->sheet.makeThroughSensor(windows, filterControl, PageSensorInUse())
                                : m_sheet->sheet.make(windows, filterControl);
    }
    m_sheet->sheet.make = nullptr;
    m_sheet->sheet.makeThroughSensor = nullptr;
    if (m_sheet->sheet.measure) {
      // Moved out before the call because measure receives the very sheet that held it; it runs
      // after the page is made, so it can use the finished data.
      const auto measure = std::move(m_sheet->sheet.measure);
      m_sheet->sheet.measure = nullptr;
      measure(windows, m_sheet->sheet);
    }
  }
  ++m_sheetsTaken;
  m_imageStreamSet = true;
  // Taken after the page was made, then the position returns to 0. ReadImage copies by these two
  // values, so the length must not exceed the sheet's own data.
  m_imageLength = m_sheet->sheet.Length();
  m_imagePosition = 0;
  return true;
}

int32_t ScannerSimulator::PositionSheet(const Bytes& cdb, Bytes& sense) {
  // A command too short to carry a type is treated as an unload.
  const uint8_t type = cdb.size() > 1 ? static_cast<uint8_t>(cdb[1] & kPositionTypeMask) : kPositionUnload;
  if (type == kPositionLoad) {
    // A sheet at the reading position that nothing was read of stays.
    if (m_sheet != nullptr && !m_sheet->started) return 0;
    if (TakeNextSheet()) return 0;
  } else {
    // Unloading ejects the sheet, if there is one; other types only answer.
    if (type == kPositionUnload) DropSheet();
    return 0;
  }
  sense = SenseOf(0x03, 0x3A, 0x00);
  return kCheckCondition;
}

bool ScannerSimulator::IsSheetResultRead(const Bytes& cdb) const {
  if (IsTransferOf(cdb, kOpRead, kColorOrGray)) return true;
  if (!IsTransferOf(cdb, kOpRead, kDetectionResult) || cdb.size() < 6) return false;
  const uint8_t qualifier = cdb[5];
  // SheetResultAnswer reads byte 5 without a check of its own, so the size test above must come
  // first.
  return cdb[4] == 0 &&
         (qualifier == kQualifierAutoSize || qualifier == kQualifierMargin || qualifier == kQualifierPaperSize);
}

// Picks the result by data type and qualifier, and the pattern that means "not decided yet" for
// it: FF flags for colour or gray, 0x80 leading each four-byte margin, all FF for sizes. Without a
// loaded sheet that pattern is the answer.
Bytes ScannerSimulator::SheetResultAnswer(const Bytes& cdb) {
  SheetResult* result = nullptr;
  Bytes undecided;
  if (IsTransferOf(cdb, kOpRead, kColorOrGray)) {
    undecided = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    if (m_sheet != nullptr) result = &m_sheet->sheet.colorOrGray;
  } else if (cdb[5] == kQualifierMargin) {
    undecided = Bytes(kSizeResultLength, 0);
    for (size_t value = 0; value < kSizeResultLength; value += 4) undecided[value] = 0x80;
    if (m_sheet != nullptr) result = &m_sheet->sheet.margins;
  } else {
    undecided = Bytes(kSizeResultLength, 0xFF);
    if (m_sheet != nullptr)
      result = cdb[5] == kQualifierAutoSize ? &m_sheet->sheet.autoSize : &m_sheet->sheet.paperSize;
  }
  if (result == nullptr) return undecided;
  // Counts down to the decision: a value of 2 gives two undecided answers and the real one at the
  // third read. A negative value is never counted down, so the result stays undecided.
  if (result->undecidedReads != 0) {
    if (result->undecidedReads > 0) --result->undecidedReads;
    return undecided;
  }
  if (!result->answer.empty()) return result->answer;
  // A decided result with no scripted bytes is answered as zeros in the length the host expects
  // for that type.
  return Bytes(IsTransferOf(cdb, kOpRead, kColorOrGray) ? kColorOrGrayLength : kSizeResultLength, 0);
}

Bytes ScannerSimulator::ReadinessAnswer() {
  ++m_readinessReads;
  if (m_sheet == nullptr) return {0x01, 0x00};
  const int wanted = m_sheet->sheet.readyAfterPolls;
  // Ready needs both the end of the sheet and enough earlier "not ready" answers. Polls made while
  // the page is still being read count too: with readyAfterPolls at 2 and two such polls, the
  // first poll after the end says ready. A negative value never becomes ready.
  if (!m_sheet->ended || wanted < 0 || m_sheet->notReadyAnswers < wanted) {
    ++m_sheet->notReadyAnswers;
    return {0x00, 0x00};
  }
  return {0x01, 0x00};
}

// ---------------------------------------------------------------- script

void ScannerSimulator::SetSenseSink(SenseSink sink) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_senseSink = std::move(sink);
}

void ScannerSimulator::Answer(Bytes prefix, Bytes answer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_answers.push_back({std::move(prefix), std::move(answer)});
}

void ScannerSimulator::Fail(Bytes prefix, int32_t code, Bytes sense, int times) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_failures.push_back({std::move(prefix), code, std::move(sense), times});
}

void ScannerSimulator::FailAfter(Bytes prefix, int passing, int32_t code, Bytes sense) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_failures.push_back({std::move(prefix), code, std::move(sense), 1, passing});
}

std::shared_ptr<Latch> ScannerSimulator::Hold(Bytes prefix) {
  auto latch = std::make_shared<Latch>();
  std::lock_guard<std::mutex> hold(m_mutex);
  // The latch is shared, because TakeHold erases the rule while the test still needs the latch to
  // release the command.
  m_holds.push_back({std::move(prefix), latch});
  return latch;
}

bool ScannerSimulator::TakeFailure(const Bytes& cdb, int32_t& code, Bytes& sense) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Rules are tried in the order added, and a used-up rule stays in the list but is passed over.
  for (FailureRule& rule : m_failures) {
    if (rule.remaining > 0 && StartsWith(cdb, rule.prefix)) {
      if (rule.passing > 0) {
        --rule.passing;
        // A rule that lets this command pass does not protect it from the rules after it. With
        // passing at 2, the first two matching commands go by and the third fails.
        continue;
      }
      --rule.remaining;
      code = rule.code;
      sense = rule.sense;
      return true;
    }
  }
  return false;
}

std::shared_ptr<Latch> ScannerSimulator::TakeHold(const Bytes& cdb) {
  std::lock_guard<std::mutex> hold(m_mutex);
  for (auto rule = m_holds.begin(); rule != m_holds.end(); ++rule) {
    if (StartsWith(cdb, rule->prefix)) {
      std::shared_ptr<Latch> latch = rule->latch;
      // Each hold stops one command; a second matching command runs through unless Hold was called
      // again.
      m_holds.erase(rule);
      return latch;
    }
  }
  return nullptr;
}

void ScannerSimulator::SetImageStream(uint64_t length) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_imageStreamSet = true;
  m_imageLength = length;
  m_imagePosition = 0;
}

uint64_t ScannerSimulator::ImageBytesDelivered() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_imagePosition;
}

void ScannerSimulator::ShortenImageRead(int nth, uint32_t residue) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Counted from now, not from the start: after five image reads, nth 2 shortens read 7. Zero or a
  // negative number is ignored.
  if (nth > 0) m_shortReads.push_back({m_imageReads + static_cast<uint64_t>(nth), residue});
}

void ScannerSimulator::LatchError(Bytes sense) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // An empty sense means no error, so passing one here takes the latch off.
  m_latchedSense = std::move(sense);
}

bool ScannerSimulator::IsErrorLatched() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return !m_latchedSense.empty();
}

Bytes ScannerSimulator::ScanWindows() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_scanWindows;
}

int ScannerSimulator::ScanCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_scanCount;
}

void ScannerSimulator::SetFeederSheets(uint32_t first, uint32_t second) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_feedersSet = true;
  m_feeders = {first, second};
}

// A scripted batch lies in the first feeder while it has sheets that were
// not taken; the two stacks, once set, say it themselves.
uint8_t ScannerSimulator::DetectedFeeders() const {
  if (!m_feedersSet && m_feederMode) {
    // A loaded sheet that nothing was read of still counts as waiting, just as PositionSheet keeps
    // it in place.
    const bool waiting = m_nextSheet < m_feeder.size() || (m_sheet != nullptr && !m_sheet->started);
    return waiting ? kFirstFeederBit : 0;
  }
  // One bit per stack: sheets only in the second give 0x08, in both 0x09.
  return static_cast<uint8_t>((m_feeders.first != 0 ? kFirstFeederBit : 0) |
                              (m_feeders.second != 0 ? kSecondFeederBit : 0));
}

ScannerSimulator::FeederStacks ScannerSimulator::FeederSheets() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_feeders;
}

Bytes ScannerSimulator::PanelData() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_panel;
}

void ScannerSimulator::PressPanel(Bytes presses) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Presses made before the next panel read add up and are reported together.
  OrInto(m_latchedPresses, EightBytes(std::move(presses)));
}

void ScannerSimulator::PressPanelAt(int nth, Bytes presses) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Relative to the reads so far: after three panel reads, nth 2 reports the press at read 5.
  if (nth > 0) m_scheduledPresses.push_back({m_panelReads + nth, EightBytes(std::move(presses))});
}

void ScannerSimulator::HoldPanel(Bytes buttons) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Replaces the whole set of held buttons, so a button missing from the new set is let go.
  m_heldButtons = EightBytes(std::move(buttons));
}

void ScannerSimulator::LetGoPanel() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_heldButtons.assign(kPanelLength, 0);
}

int ScannerSimulator::PanelReadCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_panelReads;
}

void ScannerSimulator::SetRevision(const std::string& revision) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_revision = revision;
}

void ScannerSimulator::SetSensorVersions(uint8_t front, uint8_t back) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_frontVersion = front;
  m_backVersion = back;
}

void ScannerSimulator::SetStatus(Bytes status) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Brought to the fixed length because the batch stop changes byte 0 in place.
  status.resize(kStatusLength, 0);
  m_status = std::move(status);
}

Bytes ScannerSimulator::Status() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_status;
}

int ScannerSimulator::StopBatchCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_stopBatchCount;
}

void ScannerSimulator::SetPlatenAfterPolls(int polls) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_platenAfterPolls = polls;
  // The polls are counted from this call, so earlier detection reads do not bring the platen
  // forward.
  m_detectDocumentReads = 0;
}

int ScannerSimulator::DetectDocumentReadCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_detectDocumentReads;
}

Bytes ScannerSimulator::ModeSelectData() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_modeSelect;
}

Bytes ScannerSimulator::ImprinterData(uint8_t kind) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  // All imprinter data is kept in order; searching from the end finds the latest of this kind.
  for (auto entry = m_imprinter.rbegin(); entry != m_imprinter.rend(); ++entry) {
    if (entry->first == kind) return entry->second;
  }
  return {};
}

// ---------------------------------------------------------------- log

std::vector<Command> ScannerSimulator::Log() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Returns a copy, so the caller can walk it while further commands are being logged.
  return m_log;
}

size_t ScannerSimulator::CommandCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log.size();
}

void ScannerSimulator::KeepImageDataInLog(bool keep) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_keepImageDataInLog = keep;
}

void ScannerSimulator::ClearLog() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.clear();
}

std::string HexOf(const Bytes& bytes) {
  std::string text;
  // Room for two digits, the space and the terminator. The last space is removed at the end, so 12
  // and 00 give "12 00" and no bytes give an empty text.
  char digits[4];
  for (uint8_t byte : bytes) {
    std::snprintf(digits, sizeof(digits), "%02X ", byte);
    text += digits;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string Describe(const Command& command) {
  // The direction's enum value is itself used as the leading character; data sent by the host
  // follows after a bar, while data read is left out.
  std::string text(1, static_cast<char>(command.direction));
  text.append(" ").append(HexOf(command.cdb));
  if (!command.dataOut.empty()) text.append(" | ").append(HexOf(command.dataOut));
  return text;
}

}  // namespace scansim
