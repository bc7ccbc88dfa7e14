// The tone an image went through before its colour gap is corrected: a
// colour matrix, then a tone curve. Interpolating between lines is only
// true on the values the sensor gave, so the correction maps each pixel
// back (the curve's inverse, then the matrix's), interpolates, and maps the
// result forward again.
//
// Method: the curve is taken as the piecewise-linear function through its
// 256 entries; its inverse at a level is the middle of the stretch of
// inputs that reach the level (levels outside the curve's range go to its
// ends), so forward(inverse(v)) = v for every level the curve reaches. The
// matrix (1024 = 1.0) is inverted once in double precision. Cost: a table
// of 256 and nine products per pixel each way.
#pragma once

#include <cstdint>

namespace vyrpix {

class GapTone {
 public:
  // False for a curve that is not monotonic or a matrix without an inverse.
  // Either may be null (none).
  bool Make(const uint8_t* curve, const int32_t* matrix);

  bool IsIdentity() const { return !m_hasCurve && !m_hasMatrix; }
  // The sensor's values of one pixel (three samples).
  void ToSensor(const uint8_t* pixel, float* sensor) const;
  // The image's pixel of three sensor values, rounded and clamped.
  void FromSensor(const float* sensor, uint8_t* pixel) const;

 private:
  float Forward(float value) const;

  bool m_hasCurve = false;
  bool m_hasMatrix = false;
  uint8_t m_curve[256] = {};
  float m_inverse[256] = {};
  double m_matrix[9] = {};
  double m_inverseMatrix[9] = {};
};

}  // namespace vyrpix
