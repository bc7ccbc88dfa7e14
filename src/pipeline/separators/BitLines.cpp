// Bit-range work on 1-bit lines.
//
// Method. CopyBits moves up to 56 bits a step: the source bits are read as
// one big-endian word from the bytes that hold them and shifted into place;
// the destination's first and last bytes are merged under a mask, the
// bytes between are stored whole. ReverseBitsInto takes the source eight
// bytes from its end, each reversed through a table and the pair shifted
// by the bits the count leaves in its last byte. SplitStreamsTurned reads
// the raw line six bytes (eight groups of six streams) at a time: a table
// per byte place gives that byte's bits already sorted into the six streams'
// bytes of the chunk, in reverse group order, so a chunk costs six look-ups
// and ORs, and its bytes go to the rows from their end.
// Cost: linear in the bits, about one step per byte of a line.
#include "pipeline/separators/BitLines.h"

#include <algorithm>
#include <bit>
#include <cstddef>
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

// At least 57 bits from bit `at` of src on, in the top bits of the word;
// the eight bytes from at / 8 on must be readable.
inline uint64_t ReadWide(const uint8_t* src, uint64_t at) {
  return LoadTop(src + at / 8, 8) << (at % 8);
}

// The word's 64 bits in the opposite order.
inline uint64_t ReverseWord(uint64_t word) {
  word = __builtin_bswap64(word);
  word = ((word >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((word & 0x0F0F0F0F0F0F0F0Full) << 4);
  word = ((word >> 2) & 0x3333333333333333ull) | ((word & 0x3333333333333333ull) << 2);
  return ((word >> 1) & 0x5555555555555555ull) | ((word & 0x5555555555555555ull) << 1);
}

inline void StoreTop(uint8_t* dst, uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(dst, &word, sizeof(word));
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
// word), group g of the chunk in bit g, so that the byte read from its top
// bit runs from the chunk's last group to its first.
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
          sorted |= uint64_t{1u << group} << (8 * stream);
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
  // Whole destination bytes, seven a step; while a byte more is to be
  // written after them, the step stores eight at once (the eighth is
  // written again by the next step).
  while (count >= 64) {
    StoreTop(out, ReadWide(src, srcBit));
    srcBit += 56;
    count -= 56;
    out += 7;
  }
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
  if (count == 0) return;
  const ReverseTable& table = Reversed();
  const uint32_t bytes = (count + 7) / 8;
  const uint32_t pad = 8 * bytes - count;  // bits of src's last byte past the count
  // The source bytes from the end, each reversed, give the count's bits
  // turned round behind `pad` bits; each output byte is shifted out of two.
  // Eight bytes a step while a whole word and the next byte lie inside the
  // source: the word turned round at once.
  const uint32_t whole = count / 8;
  uint32_t j = 0;
  for (; j + 9 <= bytes && j + 8 <= whole; j += 8) {
    const uint64_t turned = ReverseWord(LoadTop(src + bytes - 8 - j, 8));
    const uint64_t next = table.value[src[bytes - 9 - j]];
    StoreTop(dst + j, pad == 0 ? turned : (turned << pad) | (next >> (8 - pad)));
  }
  const auto turned = [&](uint32_t at) -> uint32_t { return at < bytes ? table.value[src[bytes - 1 - at]] : 0u; };
  for (; j < whole; ++j) {
    dst[j] = static_cast<uint8_t>(pad == 0 ? turned(j) : (turned(j) << pad) | (turned(j + 1) >> (8 - pad)));
  }
  if (const uint32_t rest = count % 8; rest != 0) {
    const uint8_t last = static_cast<uint8_t>((turned(whole) << pad) | (turned(whole + 1) >> (8 - pad)));
    MergeByte(dst[whole], 0, uint64_t{last} << 56, rest);
  }
}

void SplitStreamsTurned(const uint8_t* raw, uint32_t rawBytes, uint32_t groups, uint8_t* const* rows) {
  const SplitTable& table = Split();
  const uint32_t chunks = TurnedRowBytes(groups);
  // The rows' ends, held in registers: the byte stores could otherwise
  // alias them and force a reload after each.
  uint8_t* ends[kStreams];
  for (uint32_t stream = 0; stream < kStreams; ++stream) ends[stream] = rows[stream] + chunks - 1;
  const auto sortChunk = [&table](const uint8_t* from, uint8_t* const* at, size_t back) {
    uint64_t sorted = 0;
    for (uint32_t place = 0; place < kStreams; ++place) sorted |= table.word[place][from[place]];
    for (uint32_t stream = 0; stream < kStreams; ++stream)
      at[stream][-static_cast<ptrdiff_t>(back)] = static_cast<uint8_t>(sorted >> (8 * stream));
  };
  const uint32_t inLine = std::min<uint32_t>(chunks, rawBytes / kStreams);
  for (uint32_t chunk = 0; chunk < inLine; ++chunk) sortChunk(raw + size_t{chunk} * kStreams, ends, chunk);
  if (inLine < chunks) {
    // The line ends inside the last chunk: its last bytes, the rest zero.
    uint8_t part[kStreams] = {0, 0, 0, 0, 0, 0};
    std::memcpy(part, raw + size_t{inLine} * kStreams, rawBytes - size_t{inLine} * kStreams);
    sortChunk(part, ends, inLine);
  }
  // The groups of the last chunk past the count come first: cleared.
  if (const uint32_t pad = TurnedRowPad(groups); pad != 0) {
    const uint8_t keep = static_cast<uint8_t>(0xFFu >> pad);
    for (uint32_t stream = 0; stream < kStreams; ++stream) rows[stream][0] &= keep;
  }
}

}  // namespace bitlines
