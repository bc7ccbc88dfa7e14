// Lines of three-sample pixels: three plane lines interleaved into pixels,
// and pixels with their first and third samples exchanged (RGB to BGR).
//
// Method: a plain loop, and where the processor has byte shuffles, sixteen
// pixels (48 bytes) a step (the interleave 32 with AVX2), each output
// register the or of the shuffled registers its bytes come from. Cost
// O(pixels); the bitmap writer's rows then cost about what writing them
// costs (ImageFileBenchmark).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixeltriples {

// out[3i], out[3i + 1], out[3i + 2] = first[i], second[i], third[i].
void InterleavePlanes(const uint8_t* first, const uint8_t* second, const uint8_t* third, uint8_t* out, size_t pixels);
// out[3i], out[3i + 1], out[3i + 2] = in[3i + 2], in[3i + 1], in[3i]; `in`
// and `out` must not overlap.
void SwapOuterSamples(const uint8_t* in, uint8_t* out, size_t pixels);

// The byte shuffles of the interleave (16-byte aligned): byte j of output
// register k (bytes 16k to 16k + 15 of sixteen interleaved pixels) is byte
// mask[k][r][j] of plane register r, or 0 where that byte is 0x80. For
// kernels that interleave three registers of samples of their own.
using InterleaveShuffle = uint8_t[3][3][16];
const InterleaveShuffle& InterleaveShuffleMasks();

// The loops alone, for tests that hold the shuffles to them.
void InterleavePlanesPlain(const uint8_t* first, const uint8_t* second, const uint8_t* third, uint8_t* out,
                           size_t pixels);
void SwapOuterSamplesPlain(const uint8_t* in, uint8_t* out, size_t pixels);

}  // namespace pixeltriples
