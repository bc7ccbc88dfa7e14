/*
 * Keeps the two bounded page outputs and splits uncompressed raw lines between them. Start must
 * come before SetLineLayout, because it clears the pitch, and Separate then cuts each block into
 * lines and appends both parts.
 */
#include "pipeline/separators/Separator.h"

#include <cstring>

void CSeparator::Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) {
  m_First = {first, first, first != nullptr ? firstCapacity : 0};
  m_Second = {second, second, second != nullptr ? secondCapacity : 0};
  m_bFirstCurrent = true;
  m_bFinished = false;
}

bool CSeparator::Output::Put(const uint8_t* bytes, uint64_t count) {
  if (count > Room()) return false;
  if (count != 0) std::memcpy(write, bytes, static_cast<size_t>(count));
  write += count;
  return true;
}

// Copies nothing: the bytes already written must be in the new memory at the same offsets.
bool CSeparator::Output::MoveTo(uint8_t* newStart, uint64_t newCapacity) {
  const uint64_t written = Written();
  if (newStart == nullptr || newCapacity < written) return false;
  start = newStart;
  write = newStart + written;
  capacity = newCapacity;
  return true;
}

void CSeparatorUncomp::Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) {
  CSeparator::Start(first, firstCapacity, second, secondCapacity);
  m_nLinePitch = 0;
}

bool CSeparatorUncomp::SetLineLayout(uint32_t firstLength, uint32_t secondLength, uint32_t pitch) {
  if (uint64_t{firstLength} + secondLength > pitch) return false;
  m_nFirstLineLength = firstLength;
  m_nSecondLineLength = secondLength;
  m_nLinePitch = pitch;
  return true;
}

// Works on whole lines only: 250 bytes at a pitch of 100 give two lines, and the last 50 are not
// carried into the next call.
int32_t CSeparatorUncomp::Separate(const uint8_t* data, uint64_t length) {
  if (data == nullptr || !m_First.IsSet() || !m_Second.IsSet()) return kSeparatorBadInput;
  if (m_nLinePitch == 0) return kSeparatorOk;
  const uint64_t lines = length / m_nLinePitch;
  // Room for the whole block is checked first, so a refused block leaves both outputs unchanged
  // and the Put calls below cannot fail.
  if (lines * m_nFirstLineLength > m_First.Room() || lines * m_nSecondLineLength > m_Second.Room())
    return kSeparatorOutputFull;
  for (uint64_t line = 0; line < lines; ++line) {
    const uint8_t* raw = data + line * m_nLinePitch;
    m_First.Put(raw, m_nFirstLineLength);
    m_Second.Put(raw + m_nFirstLineLength, m_nSecondLineLength);
  }
  return kSeparatorOk;
}
