/*
 * Computes the cubic weights and applies them along one line, reading and writing through small
 * helpers that hide the byte step between samples. The kernels share a shape: the first interval
 * is linear because it has no left neighbour, the inner ones use four samples, and the end of the
 * line is built from the last two samples. CubicWeights also serves callers that blend whole
 * lines.
 */
#include "imageops/algorithms/BicubicKernels.h"

#include <algorithm>

#include "imageops/codecs/JpegResult.h"

namespace bicubic {

namespace {

// Needed because negative outer weights overshoot: 0, 255, 255, 0 at f = 32 comes to 318 before
// clamping.
uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The output samples of one line, `step` bytes apart; a count past the
// destination is never written.
class LineWriter {
 public:
  LineWriter(uint8_t* out, uint32_t width, uint32_t step) : m_out(out), m_width(width), m_step(step) {}
  // The position advances even when nothing is stored, so surplus calls at the end of a line do no
  // harm.
  void Put(int32_t value) {
    if (m_next < m_width) m_out[size_t{m_next} * m_step] = Clamp(value);
    ++m_next;
  }

 private:
  uint8_t* m_out;
  uint32_t m_width;
  uint32_t m_step;
  uint32_t m_next = 0;
};

// The samples of one line, `step` bytes apart.
struct LineReader {
  const uint8_t* in;
  uint32_t step;
  int32_t operator[](uint32_t i) const { return in[size_t{i} * step]; }
};

}  // namespace

// For distances 0 to 64: whatever a is, the weight is 262144 at 0 and 0 at 64, so a sample is
// reproduced exactly at its own place.
int32_t NearWeight(int32_t d, int32_t a) { return (((a + 16) * d - 64 * (a + 24)) * d * d + 2097152) / 8; }

// For distances 64 to 128; the weight is 0 at both ends, so the cubic joins its neighbours without
// a jump.
int32_t FarWeight(int32_t d, int32_t a) { return ((((d - 320) * d + 32768) * d - 1048576) * a) / 8; }

CubicWeights::CubicWeights(int32_t a) {
  for (int32_t f = 0; f < 64; ++f) {
    // The four distances at f = 16 are 80, 16, 48 and 112, with weights -36864, 233472, 77824 and
    // -12288 for a = -8. They add up to 262144, so a flat area keeps its value.
    w[f][0] = FarWeight(64 + f, a);
    w[f][1] = NearWeight(f, a);
    w[f][2] = NearWeight(64 - f, a);
    w[f][3] = FarWeight(128 - f, a);
  }
}

uint8_t CubicWeights::At(int32_t f, int32_t s0, int32_t s1, int32_t s2, int32_t s3) const {
  const int32_t* k = w[f];
  return Clamp((s0 * k[0] + s1 * k[1] + s2 * k[2] + s3 * k[3]) / kWeightScale);
}

int32_t GeneralLine(uint8_t* out, uint32_t destination, const uint8_t* in, uint32_t source, uint32_t step,
                    const CubicWeights& weights) {
  if (source >= destination || source < static_cast<uint32_t>(kLeastSamples)) return VYR_E_FAIL;
  const LineReader s{in, step};
  LineWriter put(out, destination, step);
  const uint32_t d = destination;
  // Positions step by `source` in units of 1/d of a source sample.
  uint32_t p = 0;
  // Linear between the first two samples. From 4 to 6 samples p takes 0 and 4, and the 8 that ends
  // the loop becomes q = 2 in the next interval.
  for (; p < d; p += source) put.Put(static_cast<int32_t>((s[1] * p + s[0] * (d - p)) / d));
  // A fixed-point reciprocal replaces a division per sample. It rounds down, so d = 6 and q = 3
  // give 31 rather than 32; with q below d the result stays under 64, inside the table.
  const uint32_t k = 1048576 / d;
  const auto fraction = [k](uint32_t q) { return static_cast<int32_t>((k * q * 64) >> 20); };
  uint32_t q = p - d;
  // The bound keeps s[j + 2] inside the source; the last interval has no right neighbour and is
  // mixed linearly after the loop.
  for (uint32_t j = 1; j + 3 <= source; ++j) {
    for (; q < d; q += source) put.Put(weights.At(fraction(q), s[j - 1], s[j], s[j + 1], s[j + 2]));
    q -= d;
  }
  const int32_t last = s[source - 1];
  const int32_t before = s[source - 2];
  for (; q < d; q += source) {
    const int32_t f = fraction(q);
    put.Put(((64 - f) * before + f * last) / 64);
  }
  q -= d;
  for (; q < d; q += source) put.Put(static_cast<int32_t>((last * q + before * (d - q)) / d));
  return VYR_S_OK;
}

bool DoubleLine(uint8_t* out, const uint8_t* in, uint32_t source, uint32_t step, int32_t a) {
  if (source < static_cast<uint32_t>(kLeastSamples)) return false;
  const LineReader s{in, step};
  LineWriter put(out, 2 * source, step);
  put.Put(s[0]);
  put.Put((s[0] + s[1]) >> 1);
  for (uint32_t i = 0; i + 4 <= source; ++i) {
    put.Put(s[i + 1]);
    // The midpoint weights in 1/64: with a = -8 the outer samples count -8 and the inner ones 40,
    // so 10, 20, 40, 50 give (-480 + 2400) / 64 = 30.
    put.Put(((s[i] + s[i + 3]) * a + (s[i + 1] + s[i + 2]) * (32 - a)) / 64);
  }
  const int32_t last = s[source - 1];
  const int32_t before = s[source - 2];
  put.Put(before);
  put.Put((before + last) >> 1);
  put.Put(last);
  // Half a sample past the end the slope is continued: 100 then 120 gives 130. This last value
  // completes 2 + 2 * (source - 3) + 4 outputs.
  put.Put((3 * last - before) / 2);
  return true;
}

bool QuadrupleLine(uint8_t* out, const uint8_t* in, uint32_t source, uint32_t step, int32_t a) {
  if (source < static_cast<uint32_t>(kLeastSamples)) return false;
  const LineReader s{in, step};
  LineWriter put(out, 4 * source, step);
  put.Put(s[0]);
  put.Put((3 * s[0] + s[1]) >> 2);
  put.Put((s[0] + s[1]) >> 1);
  put.Put((3 * s[1] + s[0]) >> 2);
  for (uint32_t i = 0; i + 4 <= source; ++i) {
    const int32_t s0 = s[i], s1 = s[i + 1], s2 = s[i + 2], s3 = s[i + 3];
    put.Put(s1);
    // The quarter position in 1/512: for a = -8 the factors are -72, 456, 152 and -24, which add
    // up to 512. The three-quarter position below mirrors them.
    put.Put((s0 * 9 * a + s1 * 3 * (144 - a) + s2 * (80 - 9 * a) + s3 * 3 * a) / 8 / 64);
    put.Put(((s1 + s2) * 8 * (32 - a) + (s0 + s3) * 8 * a) / 8 / 64);
    put.Put((s0 * 3 * a + s1 * (80 - 9 * a) + s2 * 3 * (144 - a) + s3 * 9 * a) / 8 / 64);
  }
  const int32_t last = s[source - 1];
  const int32_t before = s[source - 2];
  put.Put(before);
  put.Put((3 * before + last) >> 2);
  put.Put((before + last) >> 1);
  put.Put((3 * last + before) >> 2);
  put.Put(last);
  // Three values lie past the last sample, at a quarter, a half and three quarters of the final
  // step, so 100 then 120 continues as 125, 130, 135.
  put.Put((5 * last - before) / 4);
  put.Put((3 * last - before) / 2);
  put.Put((7 * last - 3 * before) / 4);
  return true;
}

bool OneAndHalfLine(uint8_t* out, const uint8_t* in, uint32_t source, uint32_t step, int32_t a) {
  // Two source samples make three outputs, so an odd count has no whole destination width.
  if (source < static_cast<uint32_t>(kLeastSamples) || source % 2 != 0) return false;
  const int32_t w1 = a * 16384 / 27;
  const int32_t w2 = (10 - a) * 16384 / 27;
  const int32_t w3 = (57344 - 32768 * a) / 27;
  const int32_t w4 = 32768 * a / 27;
  const LineReader s{in, step};
  LineWriter put(out, source / 2 * 3, step);
  put.Put(s[0]);
  // Outputs lie 2/3 of a sample apart; 341 and 683 stand for one and two thirds of 1024, here for
  // positions 2/3 and 4/3.
  put.Put((341 * s[0] + 683 * s[1]) >> 10);
  put.Put((341 * s[2] + 683 * s[1]) >> 10);
  for (uint32_t j = 1; j + 2 <= source / 2; ++j) {
    const int32_t s0 = s[2 * j - 1], s1 = s[2 * j], s2 = s[2 * j + 1], s3 = s[2 * j + 2], s4 = s[2 * j + 3];
    put.Put(s1);
    put.Put((s0 * w1 + s1 * w3 + s2 * w2 + s3 * w4) / 8192);
    put.Put((s1 * w4 + s2 * w2 + s3 * w3 + s4 * w1) / 8192);
  }
  const int32_t last = s[source - 1];
  const int32_t before = s[source - 2];
  put.Put(before);
  put.Put((341 * before + 683 * last) >> 10);
  put.Put((1365 * last - 341 * before) / 1024);
  return true;
}

}  // namespace bicubic
