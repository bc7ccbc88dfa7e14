#include "tools/scansim/ScannerSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

namespace scansim {

namespace {

constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpGetScanMode = 0xD5;
constexpr uint8_t kVitalProductData = 0x01;
constexpr uint8_t kExtendedInquiryPage = 0xF0;
constexpr uint8_t kScannerDevice = 0x06;

void PutText(Bytes& bytes, size_t offset, size_t width, const char* text) {
  std::memset(bytes.data() + offset, ' ', width);
  std::memcpy(bytes.data() + offset, text, std::min(width, std::strlen(text)));
}

bool StartsWith(const Bytes& cdb, const Bytes& prefix) {
  return prefix.size() <= cdb.size() && std::equal(prefix.begin(), prefix.end(), cdb.begin());
}

}  // namespace

// ---------------------------------------------------------------- latch

bool Latch::WaitEntered(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return m_entered; });
}

void Latch::Release() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_released = true;
  m_changed.notify_all();
}

bool Latch::IsReleased() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_released;
}

void Latch::EnterAndWait() {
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
  answer[3] = static_cast<uint8_t>(answer.size() - 4);
  return answer;
}

Bytes ScannerSimulator::ScanModeAnswer(uint8_t page) {
  Bytes answer(20, 0);
  answer[0] = static_cast<uint8_t>(answer.size() - 1);  // mode data length
  answer[4] = page;
  answer[5] = static_cast<uint8_t>(answer.size() - 6);  // parameter length
  return answer;
}

uint32_t ScannerSimulator::CdbLength(uint8_t opcode) {
  // By the group code; the vendor groups are those of the family's commands.
  if (opcode < 0x20) return 6;
  if (opcode < 0x80) return 10;
  if (opcode < 0xA0) return 16;
  if (opcode < 0xC0) return 12;
  if (opcode < 0xE0) return 6;
  return 10;
}

Bytes ScannerSimulator::AnswerOf(const Bytes& cdb) const {
  for (auto rule = m_answers.rbegin(); rule != m_answers.rend(); ++rule) {
    if (StartsWith(cdb, rule->prefix)) return rule->answer;
  }
  if (cdb.size() >= 3 && cdb[0] == kOpInquiry) {
    if ((cdb[1] & kVitalProductData) == 0) return InquiryAnswer();
    if (cdb[2] == kExtendedInquiryPage) return ExtendedInquiryAnswer();
  }
  if (cdb.size() >= 3 && cdb[0] == kOpGetScanMode) {
    const uint8_t page = cdb[2] & 0x3F;
    if (page == 0x30 || page == 0x32 || page == 0x36) return ScanModeAnswer(page);
  }
  return {};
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
  Command command{
      direction, {}, {}, {}, direction == Direction::None ? cdbLength : length, vyr::platform::CurrentThreadId(), 0};
  if (cdb != nullptr) {
    const uint32_t cdbBytes = direction == Direction::None ? cdbLength : CdbLength(cdb[0]);
    command.cdb.assign(cdb, cdb + cdbBytes);
  }
  if (direction == Direction::Write && data != nullptr) command.dataOut.assign(data, data + length);

  if (std::shared_ptr<Latch> latch = TakeHold(command.cdb)) latch->EnterAndWait();

  int32_t code = 0;
  Bytes sense;
  if (TakeFailure(command.cdb, code, sense)) {
    SenseSink sink;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      sink = m_senseSink;
    }
    if (sink) sink(sense.data(), static_cast<uint32_t>(sense.size()));
  } else if (direction == Direction::Read && data != nullptr) {
    Bytes answer;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      answer = AnswerOf(command.cdb);
    }
    std::memset(data, 0, length);
    if (!answer.empty()) std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));
    command.dataIn.assign(data, data + length);
  }
  command.result = code;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back(std::move(command));
  return code;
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

std::shared_ptr<Latch> ScannerSimulator::Hold(Bytes prefix) {
  auto latch = std::make_shared<Latch>();
  std::lock_guard<std::mutex> hold(m_mutex);
  m_holds.push_back({std::move(prefix), latch});
  return latch;
}

bool ScannerSimulator::TakeFailure(const Bytes& cdb, int32_t& code, Bytes& sense) {
  std::lock_guard<std::mutex> hold(m_mutex);
  for (FailureRule& rule : m_failures) {
    if (rule.remaining > 0 && StartsWith(cdb, rule.prefix)) {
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
      m_holds.erase(rule);
      return latch;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- log

std::vector<Command> ScannerSimulator::Log() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log;
}

size_t ScannerSimulator::CommandCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log.size();
}

void ScannerSimulator::ClearLog() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.clear();
}

std::string HexOf(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (uint8_t byte : bytes) {
    std::snprintf(digits, sizeof(digits), "%02X ", byte);
    text += digits;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string Describe(const Command& command) {
  std::string text(1, static_cast<char>(command.direction));
  text.append(" ").append(HexOf(command.cdb));
  if (!command.dataOut.empty()) text.append(" | ").append(HexOf(command.dataOut));
  return text;
}

}  // namespace scansim
