/*
 * Moves and changes runs of bits inside packed lines. Copy has three paths: whole bytes when the
 * offset is aligned, a single merge when the run stays inside one byte, and otherwise a partial
 * first byte, full bytes and a partial last one. Source and destination must not overlap, as the
 * aligned path uses memcpy and the others read source bytes after writing.
 */
#include "imageops/algorithms/BinaryBits.h"

#include <cstring>

namespace VyrBits {

namespace {

uint8_t Mask(uint32_t bit) { return static_cast<uint8_t>(0x80U >> (bit % 8)); }

// Bits first..first+n-1 of one byte (0 the top bit) as a mask; n >= 1.
uint8_t RunMask(uint32_t first, uint32_t n) {
  // First 2 and n 3 give 0x3F & 0xF8 = 0x38. The run must end within the byte, so first + n is at
  // most 8.
  return static_cast<uint8_t>((0xFFU >> first) & (0xFFU << (8 - first - n)));
}

void Merge(uint8_t& target, uint8_t value, uint8_t mask) {
  target = static_cast<uint8_t>((target & ~mask) | (value & mask));
}

}  // namespace

void CopyByBit(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t to = offset + i;
    if (source[i / 8] & Mask(i)) {
      destination[to / 8] = static_cast<uint8_t>(destination[to / 8] | Mask(to));
    } else {
      destination[to / 8] = static_cast<uint8_t>(destination[to / 8] & ~Mask(to));
    }
  }
}

void Copy(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count) {
  if (count == 0) return;
  uint8_t* out = destination + offset / 8;
  const uint32_t shift = offset % 8;
  if (shift == 0) {
    std::memcpy(out, source, count / 8);
    // The tail byte is touched only when bits remain, so nothing past the run's last byte is read
    // or written.
    if (count % 8 != 0) Merge(out[count / 8], source[count / 8], RunMask(0, count % 8));
    return;
  }
  if (count <= 8 - shift) {
    Merge(out[0], static_cast<uint8_t>(source[0] >> shift), RunMask(shift, count));
    return;
  }
  Merge(out[0], static_cast<uint8_t>(source[0] >> shift), RunMask(shift, 8 - shift));
  uint32_t left = count - (8 - shift);
  uint32_t k = 0;
  for (; left >= 8; left -= 8, ++k) {
    // With a shift of 3 the low three bits of one source byte are followed by the top five of the
    // next.
    out[k + 1] = static_cast<uint8_t>((source[k] << (8 - shift)) | (source[k + 1] >> shift));
  }
  if (left == 0) return;
  // The last partial byte reads the next source byte only when its bits
  // reach into it.
  const uint8_t next = left > shift ? static_cast<uint8_t>(source[k + 1] >> shift) : 0;
  Merge(out[k + 1], static_cast<uint8_t>((source[k] << (8 - shift)) | next), RunMask(0, left));
}

void Set(uint8_t* line, uint32_t offset, uint32_t count) {
  for (uint32_t i = offset; i < offset + count; ++i) line[i / 8] = static_cast<uint8_t>(line[i / 8] | Mask(i));
}

void Clear(uint8_t* line, uint32_t offset, uint32_t count) {
  for (uint32_t i = offset; i < offset + count; ++i) line[i / 8] = static_cast<uint8_t>(line[i / 8] & ~Mask(i));
}

}  // namespace VyrBits
