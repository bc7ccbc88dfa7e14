// Work on 1-bit lines without spreading them: bit ranges copied at any bit
// offset, bit order reversed, and a raw line of six interleaved sensor
// streams split into one bit row per stream, each read from its end. Bits run most significant
// first: bit 7 of byte 0 is bit 0 of a line.
#pragma once

#include <cstdint>

namespace bitlines {

constexpr uint32_t kStreams = 6;

// dst bits [dstBit, dstBit + count) = src bits [srcBit, srcBit + count);
// every other bit of dst keeps its value. Reads only the bytes holding
// the source range.
void CopyBits(const uint8_t* src, uint64_t srcBit, uint8_t* dst, uint64_t dstBit, uint64_t count);

// dst bits [0, count) = src bits count - 1 down to 0; the rest of dst's
// last byte keeps its bits. src and dst do not overlap.
void ReverseBitsInto(const uint8_t* src, uint32_t count, uint8_t* dst);

// Each stream of the raw line read from its end, as the decoders read it:
// with pad = TurnedRowPad(groups), rows[s] bit pad + r = raw bit
// kStreams * (groups - 1 - r) + s for r < groups; the first pad bits are
// 0. The raw line of `rawBytes` bytes holds at least kStreams * groups
// bits; each row needs TurnedRowBytes(groups) bytes.
void SplitStreamsTurned(const uint8_t* raw, uint32_t rawBytes, uint32_t groups, uint8_t* const* rows);
constexpr uint32_t TurnedRowBytes(uint32_t groups) { return (groups + 7) / 8; }
constexpr uint32_t TurnedRowPad(uint32_t groups) { return 8 * TurnedRowBytes(groups) - groups; }

}  // namespace bitlines
