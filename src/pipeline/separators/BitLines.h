// Work on 1-bit lines without spreading them: bit ranges copied at any bit
// offset, bit order reversed, and a raw line of six interleaved sensor
// streams split into one bit row per stream. Bits run most significant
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

// rows[s] bit g = raw bit kStreams * g + s for g < groups, from a raw line
// of `rawBytes` bytes that holds at least kStreams * groups bits. Each row
// needs (groups + 7) / 8 bytes; the bits of its last byte past `groups`
// are cleared.
void SplitStreams(const uint8_t* raw, uint32_t rawBytes, uint32_t groups, uint8_t* const* rows);

}  // namespace bitlines
