#include "imageops/codecs/G4LineCoder.h"

#include <bit>
#include <cstring>

namespace g4 {

namespace {

// Adds the changes inside one byte whose first pixel is at `position`,
// walking its runs until `stop` (8 for a whole byte, fewer for the last one).
inline void AddByteChanges(uint8_t value, uint32_t position, uint32_t stop, uint32_t& color, uint32_t* elements,
                           size_t& count) {
  const uint8_t* runs = kByteRuns[value].data();
  uint32_t offset = 0;
  for (uint32_t run = 0; offset < stop; ++run) {
    const uint32_t length = runs[run];
    if (length == 0) {
      if (run == 0) continue;  // the byte starts with a 1 bit
      break;
    }
    const uint32_t runColor = run & 1u;  // the runs alternate 0 bits, 1 bits
    if (runColor != color) {
      elements[count++] = position + offset;
      color = runColor;
    }
    offset += length;
  }
}

}  // namespace

size_t FindChangingElementsByBytes(const uint8_t* line, uint32_t width, uint32_t* elements) {
  size_t count = 0;
  uint32_t color = 0;  // white
  const uint32_t wholeBytes = width / 8;
  for (uint32_t i = 0; i < wholeBytes; ++i) {
    const uint8_t value = line[i];
    if (value == (color != 0 ? 0xFF : 0x00)) continue;
    AddByteChanges(value, i * 8, 8, color, elements, count);
  }
  if (const uint32_t rest = width % 8; rest != 0) {
    AddByteChanges(line[wholeBytes], wholeBytes * 8, rest, color, elements, count);
  }
  for (int i = 0; i < 4; ++i) elements[count + i] = width;
  return count;
}

namespace {

// 64 pixels from `bytes` bytes (1..8) of the line: the first pixel in bit
// 63, pixels past the bytes white.
inline uint64_t LoadPixels(const uint8_t* line, size_t bytes) {
  uint8_t part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(part, line, bytes);
  uint64_t word = 0;
  for (size_t i = 0; i < 8; ++i) word = (word << 8) | part[i];
  return word;
}

inline uint64_t LoadWholePixels(const uint8_t* line) {
  uint64_t word = 0;
  std::memcpy(&word, line, sizeof(word));
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

size_t FindChangingElements(const uint8_t* line, uint32_t width, uint32_t* elements) {
  size_t count = 0;
  uint64_t before = 0;  // the pixel left of the word, in bit 63 (white before the line)
  const uint32_t wholeWords = width / 64;
  const size_t lineBytes = (size_t{width} + 7) / 8;
  for (uint32_t w = 0; w <= wholeWords; ++w) {
    const uint32_t first = w * 64;
    if (first >= width) break;
    const bool whole = w < wholeWords;
    const uint64_t pixels = whole ? LoadWholePixels(line + first / 8) : LoadPixels(line + first / 8, lineBytes - first / 8);
    // A bit is set where a pixel differs from its left neighbour.
    uint64_t changes = pixels ^ ((pixels >> 1) | before);
    if (!whole) changes &= ~uint64_t{0} << (64 - (width - first));  // only places inside the line
    before = pixels << 63;
    while (changes != 0) {
      const uint32_t place = static_cast<uint32_t>(std::countl_zero(changes));
      elements[count++] = first + place;
      changes &= ~(uint64_t{1} << 63 >> place);
    }
  }
  for (int i = 0; i < 4; ++i) elements[count + i] = width;
  return count;
}

void CodeLine(const uint32_t* coding, const uint32_t* reference, uint32_t width, BitWriter& writer) {
  if (width == 0) return;
  // a0 starts on the imaginary white pixel before the line.
  int64_t a0 = -1;
  uint32_t color = 0;
  size_t ia1 = 0;  // a1 = coding[ia1], the first coding element right of a0
  size_t ib = 0;   // where the search for b1 starts
  while (a0 < static_cast<int64_t>(width)) {
    // b1: the first reference element right of a0 that changes to the
    // opposite of a0's colour (even entries change to black, odd to white).
    while (static_cast<int64_t>(reference[ib]) <= a0 || (ib & 1u) != color) ++ib;
    const uint32_t a1 = coding[ia1];
    const uint32_t b1 = reference[ib];
    const uint32_t b2 = reference[ib + 1];
    if (b2 < a1) {
      writer.Put(kPassCode);
      a0 = b2;
      ib += 2;
    } else if (const int64_t delta = int64_t{a1} - int64_t{b1}; delta >= -3 && delta <= 3) {
      writer.Put(kVerticalCodes[static_cast<size_t>(delta + 3)]);
      a0 = a1;
      color ^= 1u;
      ++ia1;
      // The next b1 may lie just before this one when a1 was left of it.
      if (ib > 0) --ib;
    } else {
      const uint32_t a2 = coding[ia1 + 1];
      const uint32_t start = a0 < 0 ? 0 : static_cast<uint32_t>(a0);
      writer.Put(kHorizontalCode);
      writer.PutRun(static_cast<int>(color), a1 - start);
      writer.PutRun(static_cast<int>(color ^ 1u), a2 - a1);
      a0 = a2;
      ia1 += 2;
    }
  }
}

}  // namespace g4
