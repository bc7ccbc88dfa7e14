// The tone curve's inverse and the matrix's (see ColorGapTone.h).
#include "runtime/vyrpix/ColorGapTone.h"

#include <algorithm>
#include <cmath>

namespace vyrpix {

namespace {

constexpr double kMatrixOne = 1024.0;
// A determinant nearer zero than this counts as no inverse, which keeps Invert from dividing by
// almost nothing.
constexpr double kSmallestDeterminant = 1e-6;

// The middle of the inputs that a non-decreasing curve takes to `level`.
float InverseOfRising(const uint8_t* curve, uint32_t level) {
  // Besides answering levels outside the curve, these two returns guarantee that the searches
  // below stop inside the table.
  if (level < curve[0]) return 0.0f;
  if (level > curve[255]) return 255.0f;
  uint32_t first = 0;  // the first entry at or above the level
  while (curve[first] < level) ++first;
  // For a level the curve reaches, first to last is its flat stretch: entries 4 to 6 give 5. For a
  // level it jumps over, last is first - 1 and both ends interpolate in the same step: from 10 at
  // entry 4 to 14 at entry 5, level 11 gives 4.25.
  uint32_t last = 255;  // the last entry at or below it
  while (curve[last] > level) --last;
  // Called only across a step that jumps over the level, so the two entries differ and the divisor
  // is not zero.
  const auto between = [curve, level](uint32_t low) {
    return static_cast<float>(low) +
           static_cast<float>(level - curve[low]) / static_cast<float>(curve[low + 1] - curve[low]);
  };
  const float from = first == 0 || curve[first] == level ? static_cast<float>(first) : between(first - 1);
  const float to = last == 255 || curve[last] == level ? static_cast<float>(last) : between(last);
  return (from + to) / 2.0f;
}

// Equal neighbours are allowed, so a constant curve passes both this test and Falling; Make asks
// this one first.
bool Rising(const uint8_t* curve) {
  for (int i = 1; i < 256; ++i)
    if (curve[i] < curve[i - 1]) return false;
  return true;
}

bool Falling(const uint8_t* curve) {
  for (int i = 1; i < 256; ++i)
    if (curve[i] > curve[i - 1]) return false;
  return true;
}

// The transposed cofactors over the determinant. `inverse` must be a different array from `m`,
// whose elements are still read while it is being written, and it stays unwritten on false.
bool Invert(const double* m, double* inverse) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (std::fabs(det) < kSmallestDeterminant) return false;
  inverse[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  inverse[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  inverse[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  inverse[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  inverse[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  inverse[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  inverse[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  inverse[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  inverse[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return true;
}

// `out` must not be `in`: the first row is stored before the later rows read the input.
void Apply(const double* m, const float* in, float* out) {
  for (int row = 0; row < 3; ++row) {
    out[row] = static_cast<float>(m[3 * row] * in[0] + m[3 * row + 1] * in[1] + m[3 * row + 2] * in[2]);
  }
}

}  // namespace

// On false the flags and some of the tables may already be set, so the object is to be discarded,
// as MakeStream does.
bool GapTone::Make(const uint8_t* curve, const int32_t* matrix) {
  m_hasCurve = curve != nullptr;
  m_hasMatrix = matrix != nullptr;
  if (m_hasCurve) {
    std::copy(curve, curve + 256, m_curve);
    if (Rising(curve)) {
      for (uint32_t level = 0; level < 256; ++level) m_inverse[level] = InverseOfRising(curve, level);
    } else if (Falling(curve)) {
      // The mirrored curve rises: inverse(v) = 255 - its inverse.
      uint8_t mirrored[256];
      // For the curve 255 - i the mirror is the identity: level 10 inverts to 10 there, and 255 -
      // 10 = 245 is the input that the real curve takes to 10.
      for (int i = 0; i < 256; ++i) mirrored[i] = curve[255 - i];
      for (uint32_t level = 0; level < 256; ++level) m_inverse[level] = 255.0f - InverseOfRising(mirrored, level);
    } else {
      return false;
    }
  }
  if (m_hasMatrix) {
    for (int i = 0; i < 9; ++i) m_matrix[i] = matrix[i] / kMatrixOne;
    if (!Invert(m_matrix, m_inverseMatrix)) return false;
  }
  return true;
}

float GapTone::Forward(float value) const {
  const float x = std::clamp(value, 0.0f, 255.0f);
  // Capped at 254 so that the entry above exists. An input of 255 then has t = 1 and yields the
  // last entry exactly.
  const int below = std::min(static_cast<int>(x), 254);
  const float t = x - static_cast<float>(below);
  return static_cast<float>(m_curve[below]) + t * static_cast<float>(m_curve[below + 1] - m_curve[below]);
}

void GapTone::ToSensor(const uint8_t* pixel, float* sensor) const {
  float linear[3];
  for (int c = 0; c < 3; ++c) linear[c] = m_hasCurve ? m_inverse[pixel[c]] : static_cast<float>(pixel[c]);
  if (m_hasMatrix) {
    // The result is left unclamped: sensor values below 0 or above 255 survive the interpolation,
    // and clipping waits until FromSensor has mapped them forward.
    Apply(m_inverseMatrix, linear, sensor);
  } else {
    std::copy(linear, linear + 3, sensor);
  }
}

void GapTone::FromSensor(const float* sensor, uint8_t* pixel) const {
  float linear[3];
  if (m_hasMatrix) {
    Apply(m_matrix, sensor, linear);
  } else {
    std::copy(sensor, sensor + 3, linear);
  }
  for (int c = 0; c < 3; ++c) {
    const float value = m_hasCurve ? Forward(linear[c]) : linear[c];
    // Clamping comes before rounding because the matrix can leave the byte range, and a cast of
    // such a value would wrap.
    pixel[c] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
  }
}

}  // namespace vyrpix
