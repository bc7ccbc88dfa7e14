// Bit-range work on 1-bit lines.
//
// Method. CopyBits moves up to 56 bits a step: the source bits are read as
// one big-endian word from the bytes that hold them and shifted into place;
// the destination's first and last bytes are merged under a mask, the
// bytes between are stored whole. ReverseBitsInto takes the source eight
// bits at a time from its end and reverses each byte through a table.
// SplitStreams reads the raw line six bytes (eight groups of six streams) at
// a time: a table per byte place gives that byte's bits already sorted into
// the six streams' bytes of the chunk, so a chunk costs six look-ups and ORs.
// Cost: linear in the bits, about one step per byte of a line.
#include "pipeline/separators/BitLines.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bitlines {

namespace {

// Up to eight bytes as a word, the first byte on top; missing bytes zero.
inline uint64_t LoadTop(const uint8_t* bytes, uint32_t count) {
  uint64_t word = 0;
  if (count == 8) {
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  for (uint32_t i = 0; i < count; ++i) word |= uint64_t{bytes[i]} << (56 - 8 * i);
  return word;
}

// `count` (1..56) bits from bit `at` of src, in the top bits of the word.
inline uint64_t ReadTop(const uint8_t* src, uint64_t at, uint32_t count) {
  const uint32_t skip = static_cast<uint32_t>(at % 8);
  const uint32_t bytes = (skip + count + 7) / 8;
  const uint64_t word = LoadTop(src + at / 8, bytes) << skip;
  return word & (~uint64_t{0} << (64 - count));
}

// Writes the top `count` (1..8 - offset) bits of `top` into byte `dst` from
// bit `offset` on, keeping its other bits.
inline void MergeByte(uint8_t& dst, uint32_t offset, uint64_t top, uint32_t count) {
  const uint8_t mask = static_cast<uint8_t>((0xFF00u >> count) & 0xFFu) >> offset;
  const uint8_t bits = static_cast<uint8_t>(top >> (56 + offset));
  dst = static_cast<uint8_t>((dst & ~mask) | (bits & mask));
}

struct ReverseTable {
  uint8_t value[256];
  ReverseTable() : value() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t reversed = 0;
      for (uint32_t bit = 0; bit < 8; ++bit) reversed |= ((byte >> bit) & 1u) << (7 - bit);
      value[byte] = static_cast<uint8_t>(reversed);
    }
  }
};

const ReverseTable& Reversed() {
  static const ReverseTable table;
  return table;
}

// For each of the six bytes of a chunk and each byte value: the value's
// bits placed in the chunk's byte of each stream (stream s in byte s of the
// word, group g of the chunk in bit 7 - g).
struct SplitTable {
  uint64_t word[kStreams][256];
  SplitTable() : word() {
    for (uint32_t place = 0; place < kStreams; ++place) {
      for (uint32_t byte = 0; byte < 256; ++byte) {
        uint64_t sorted = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
          if (((byte >> (7 - bit)) & 1u) == 0) continue;
          const uint32_t sample = 8 * place + bit;
          const uint32_t stream = sample % kStreams, group = sample / kStreams;
          sorted |= uint64_t{0x80u >> group} << (8 * stream);
        }
        word[place][byte] = sorted;
      }
    }
  }
};

const SplitTable& Split() {
  static const SplitTable table;
  return table;
}

}  // namespace

void CopyBits(const uint8_t* src, uint64_t srcBit, uint8_t* dst, uint64_t dstBit, uint64_t count) {
  if (count == 0) return;
  uint8_t* out = dst + dstBit / 8;
  // The destination's first byte, up to its end.
  if (const uint32_t offset = static_cast<uint32_t>(dstBit % 8); offset != 0) {
    const uint32_t head = static_cast<uint32_t>(std::min<uint64_t>(8 - offset, count));
    MergeByte(*out, offset, ReadTop(src, srcBit, head), head);
    srcBit += head;
    count -= head;
    ++out;
  }
  // Whole destination bytes, seven a step.
  while (count >= 56) {
    const uint64_t top = ReadTop(src, srcBit, 56);
    for (uint32_t i = 0; i < 7; ++i) out[i] = static_cast<uint8_t>(top >> (56 - 8 * i));
    srcBit += 56;
    count -= 56;
    out += 7;
  }
  if (count == 0) return;
  const uint64_t top = ReadTop(src, srcBit, static_cast<uint32_t>(count));
  const uint32_t whole = static_cast<uint32_t>(count / 8);
  for (uint32_t i = 0; i < whole; ++i) out[i] = static_cast<uint8_t>(top >> (56 - 8 * i));
  if (const uint32_t rest = static_cast<uint32_t>(count % 8); rest != 0) MergeByte(out[whole], 0, top << (8 * whole), rest);
}

void ReverseBitsInto(const uint8_t* src, uint32_t count, uint8_t* dst) {
  const ReverseTable& table = Reversed();
  const uint32_t whole = count / 8;
  // Output byte j holds source bits count - 1 - 8j down to count - 8 - 8j.
  for (uint32_t j = 0; j < whole; ++j) {
    const uint64_t top = ReadTop(src, count - 8 * (j + 1), 8);
    dst[j] = table.value[static_cast<uint8_t>(top >> 56)];
  }
  if (const uint32_t rest = count % 8; rest != 0) {
    // The first `rest` source bits, reversed, in the top of the last byte.
    const uint8_t first = static_cast<uint8_t>(ReadTop(src, 0, rest) >> 56);
    const uint8_t reversed = static_cast<uint8_t>(table.value[first] << (8 - rest));
    MergeByte(dst[whole], 0, uint64_t{reversed} << 56, rest);
  }
}

void SplitStreams(const uint8_t* raw, uint32_t rawBytes, uint32_t groups, uint8_t* const* rows) {
  const SplitTable& table = Split();
  const uint32_t chunks = (groups + 7) / 8;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    const uint8_t* from = raw + size_t{chunk} * kStreams;
    uint8_t part[kStreams] = {0, 0, 0, 0, 0, 0};
    const size_t start = size_t{chunk} * kStreams;
    if (start + kStreams > rawBytes) {
      std::memcpy(part, from, rawBytes - start);  // the line's last bytes
      from = part;
    }
    uint64_t sorted = 0;
    for (uint32_t place = 0; place < kStreams; ++place) sorted |= table.word[place][from[place]];
    for (uint32_t stream = 0; stream < kStreams; ++stream) rows[stream][chunk] = static_cast<uint8_t>(sorted >> (8 * stream));
  }
  if (const uint32_t rest = groups % 8; rest != 0) {
    const uint8_t keep = static_cast<uint8_t>(0xFF00u >> rest);
    for (uint32_t stream = 0; stream < kStreams; ++stream) rows[stream][chunks - 1] &= keep;
  }
}

}  // namespace bitlines
