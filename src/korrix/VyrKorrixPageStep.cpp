#include "korrix/VyrKorrixPageStep.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace {

// Long enough for every field line of the steps.
constexpr size_t kLineLength = 256;

}  // namespace

CVyrKorrixPageStep::CVyrKorrixPageStep(const char* step, const char* copyName, CVyrCdbData& scannerBlock)
    : m_step(step), m_copyName(copyName), m_block(scannerBlock) {}

const char* CVyrKorrixPageStep::SideName(uint32_t side) { return side == 0 ? "Front" : "Back"; }

CVyrKorrixPageStep::EStart CVyrKorrixPageStep::Begin(uint32_t scannerSide, uint32_t driverSide,
                                                     uint32_t scannerWindowCount, const CVyrCdbData* hostBlock) {
  CLogFile::Printf("CVyrVSKorrix::%s(%s, %s) start", m_step, SideName(scannerSide), SideName(driverSide));
  if (scannerWindowCount == 0) {
    CLogFile::Printf("CVyrVSKorrix::%s exit since WindowCount=0", m_step);
    return EStart::kSkip;
  }
  const uint32_t hostSize = hostBlock != nullptr ? hostBlock->GetSize() : 0;
  // Blocks of the same size keep the SCANNER block's own bytes (the
  // scanner's answers at the open, then the last translation) wherever the
  // step writes nothing.
  if (hostSize != m_block.GetSize() && (hostBlock == nullptr || !m_block.Copy(hostBlock->GetData(), hostSize))) {
    LogError("CVyrVSKorrix::%s, %s.Copy is failed", m_step, m_copyName);
    return EStart::kFailed;
  }
  return EStart::kWrite;
}

bool CVyrKorrixPageStep::Write(uint32_t field, int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) return false;
  // A field that starts inside the block but ends past it is refused here:
  // the block would raise rather than answer.
  if (!m_block.HasField(field)) return false;
  return m_block.SetValue(field, static_cast<uint32_t>(value));
}

bool CVyrKorrixPageStep::Number(uint32_t field, const char* name, const char* setter, int64_t value) {
  const long long printed = value;
  CLogFile::Printf("CVyrVSKorrix::%s, %s=%lld", m_step, name, printed);
  if (Write(field, value)) return true;
  LogError("CVyrVSKorrix::%s, %s%lld) is failed", m_step, setter, printed);
  return false;
}

bool CVyrKorrixPageStep::Flag(uint32_t field, const char* name, const char* setter, bool on) {
  CLogFile::Printf("CVyrVSKorrix::%s, %s=%s", m_step, name, BoolName(on));
  if (Write(field, on ? 1 : 0)) return true;
  LogError("CVyrVSKorrix::%s, %s%s) is failed", m_step, setter, BoolName(on));
  return false;
}

void CVyrKorrixPageStep::Trace(const char* format, ...) {
  char text[kLineLength];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  CLogFile::Printf("CVyrVSKorrix::%s, %s", m_step, text);
}

bool CVyrKorrixPageStep::Fail(const char* format, ...) {
  char text[kLineLength];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  LogError("CVyrVSKorrix::%s, %s", m_step, text);
  return false;
}

bool CVyrKorrixPageStep::End() {
  CLogFile::Printf("CVyrVSKorrix::%s end", m_step);
  return true;
}
