/*
 * Codes a bitmap page as T.6 data, each line against the one above, and ends it with two EOLs
 * padded to a 16-bit word. Two element lists swap roles from line to line, so the list just coded
 * is the next reference without a copy. Codes are stored least significant bit first, and the
 * finished bytes are bit-reversed once at the end. PutEOL and PutEOFB append to a caller's partly
 * filled word and reverse nothing.
 */
#include "imageops/codecs/G4PageCoder.h"

#include <new>
#include <vector>

#include "imageops/codecs/G4BitWriter.h"
#include "imageops/codecs/G4LineCoder.h"

namespace g4 {

namespace {

int32_t Encode(const uint8_t* page, int32_t width, int32_t lines, uint8_t* output, size_t capacity, bool doubled) {
  if (width < 0 || lines < 0 || static_cast<uint32_t>(width) > kMaxWidth || output == nullptr ||
      (page == nullptr && lines != 0)) {
    return -1;
  }
  const uint32_t pixels = static_cast<uint32_t>(width);
  const size_t lineBytes = (size_t{pixels} + 7) / 8;
  std::vector<uint32_t> lists[2];
  try {
    lists[0].resize(ElementListSize(pixels));
    lists[1].resize(ElementListSize(pixels));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The line above the first is all white.
  for (int i = 0; i < 4; ++i) lists[1][i] = pixels;

  BitWriter writer(output, capacity);
  for (int32_t n = 0; n < lines; ++n) {
    uint32_t* coding = lists[n & 1].data();
    const uint32_t* reference = lists[(n & 1) ^ 1].data();
    FindChangingElements(page + size_t(n) * lineBytes, pixels, coding);
    CodeLine(coding, reference, pixels, writer);
    // Against itself a line has a1 equal to b1 at each step, so it takes only vertical codes of
    // offset 0.
    if (doubled) CodeLine(coding, coding, pixels, writer);
    if (writer.Overflowed()) return -1;
  }
  writer.Put(kEolCode);
  writer.Put(kEolCode);
  writer.PadToWord();
  if (writer.Overflowed()) return -1;
  ReverseBits(output, writer.Written());
  const size_t words = writer.Written() / 2;
  // Ten bytes written answer 5, or 10 when doubled.
  const size_t result = doubled ? words * 2 : words;
  return result > 0x7FFFFFFF ? -1 : static_cast<int32_t>(result);
}

}  // namespace

int32_t EncodePage(const uint8_t* page, int32_t width, int32_t lines, uint8_t* output, size_t capacity) {
  return Encode(page, width, lines, output, capacity, false);
}

int32_t EncodePageDoubled(const uint8_t* page, int32_t width, int32_t lines, uint8_t* output, size_t capacity) {
  return Encode(page, width, lines, output, capacity, true);
}

// Needs pending between 0 and 15. With 10 bits pending, the 12 of an EOL make 22: one word is
// stored and 6 bits stay pending. Up to four bytes are written from position.
void PutEOL(uint8_t*& position, int32_t& pending) {
  const uint32_t kept = (1u << pending) - 1u;
  uint32_t word = (position[0] | uint32_t{position[1]} << 8) & kept;
  word |= uint32_t{kEolCode.bits} << pending;
  pending += kEolCode.length;
  if (pending >= 16) {
    position[0] = static_cast<uint8_t>(word);
    position[1] = static_cast<uint8_t>(word >> 8);
    position += 2;
    word >>= 16;
    pending -= 16;
  }
  position[0] = static_cast<uint8_t>(word);
  position[1] = static_cast<uint8_t>(word >> 8);
}

void PutEOFB(uint8_t*& position, int32_t& pending) {
  PutEOL(position, pending);
  PutEOL(position, pending);
}

}  // namespace g4
