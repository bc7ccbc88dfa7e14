// One-bit lines as one byte per bit and back, for decoders that work on
// byte samples. Bits run most significant first: bit 7 of byte 0 is sample 0.
#pragma once

#include <cstdint>

namespace bitsamples {

// samples[8 i + j] = bit 7 - j of packed[i] (0 or 1), for `bytes` bytes.
void Spread(const uint8_t* packed, uint32_t bytes, uint8_t* samples);
// packed[i] gets samples 8 i .. 8 i + 7, the first in bit 7; only the
// lowest bit of each sample counts.
void Pack(const uint8_t* samples, uint32_t bytes, uint8_t* packed);

// The plain loops, kept for processors without byte shuffles and as the
// reference the vector forms are tested against.
void SpreadPlain(const uint8_t* packed, uint32_t bytes, uint8_t* samples);
void PackPlain(const uint8_t* samples, uint32_t bytes, uint8_t* packed);

}  // namespace bitsamples
