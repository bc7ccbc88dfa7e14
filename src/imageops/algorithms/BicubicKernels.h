// The line kernels of the bicubic enlargement (CBicubic): cubic
// convolution in fixed point across one line of 8-bit samples, `step`
// bytes apart (1 for gray, 3 for one channel of pixel-order colour).
//
// Weights. A position between two samples is a fraction f in 1/64; with
// a = eight times the convolution parameter, each sample beside it weighs
// near(d) and each outer one far(d), d its distance in 1/64, all scaled by
// 2^18 (a = -8: parameter -1; at f = 32 -32768, 163840, 163840, -32768).
// The x2, x4 and x1.5 kernels use the weights of their fixed positions,
// the general one computes the position of every output.
//
// Each kernel writes exactly its destination width and needs at least
// four source samples; the general kernel only enlarges (a source as wide
// as the destination or wider is refused, nothing written). Cost: four
// products per output sample.
#pragma once

#include <cstdint>

namespace bicubic {

constexpr int32_t kWeightScale = 262144;  // 2^18
constexpr int32_t kLeastSamples = 4;

int32_t NearWeight(int32_t d, int32_t a);
int32_t FarWeight(int32_t d, int32_t a);

// The cubic of four samples at f (0 to 63) between s1 and s2, clamped.
struct CubicWeights {
  int32_t w[64][4];
  explicit CubicWeights(int32_t a);
  uint8_t At(int32_t f, int32_t s0, int32_t s1, int32_t s2, int32_t s3) const;
};

// VYR_S_OK, or VYR_E_FAIL (nothing written) for a destination not wider
// than the source or a source under four samples.
int32_t GeneralLine(uint8_t* out, uint32_t destination, const uint8_t* in, uint32_t source, uint32_t step,
                    const CubicWeights& weights);
// Destination 2 x, 4 x and 1.5 x the source (an even source for 1.5);
// false, nothing written, for a source under four samples.
bool DoubleLine(uint8_t* out, const uint8_t* in, uint32_t source, uint32_t step, int32_t a);
bool QuadrupleLine(uint8_t* out, const uint8_t* in, uint32_t source, uint32_t step, int32_t a);
bool OneAndHalfLine(uint8_t* out, const uint8_t* in, uint32_t source, uint32_t step, int32_t a);

}  // namespace bicubic
