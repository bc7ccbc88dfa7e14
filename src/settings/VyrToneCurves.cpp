// Tone-curve generators.
//
// Method: three curve forms.
//   A (bi-level):  v = pow(i/255, 1/G) * M + O + 0.5
//   B (halftone):  v = pow(i/255, 1/2.2) * k + O + b + 0.5, k = S*370 and b a
//                  brightness term
//   C (gray, RGB): a straight toe up to input L (in brightness-shifted input),
//                  then pow(x, 1/2.2) * g + O + 0.5
// Each value is truncated toward zero and clamped to 0..255.
// Cost: one pow per entry outside the toe, O(length), nothing cached.
//
// The per-contrast constants are tables of eight doubles indexed by the
// contrast step; entry 0 (-1.0) belongs to no step a caller passes. The
// evaluation order of every sum and product is fixed on purpose: changing it
// can move a level by one.
#include "settings/VyrToneCurves.h"

#include <cmath>

namespace {

using StepTable = double[8];

constexpr double kInverse22 = 1.0 / 2.2;

int32_t ClampContrastStep(int32_t nCr) {
  if (nCr < 1) {
    return 1;
  }
  if (nCr > 7) {
    return 7;
  }
  return nCr;
}

// Truncate toward zero, then clamp to a level. Comparing as doubles first
// keeps the conversion defined for any input (and maps NaN to 0).
uint8_t StoreLevel(double v) {
  if (!(v >= 0.0)) {
    return 0;
  }
  if (v >= 256.0) {
    return 255;
  }
  const int32_t truncated = static_cast<int32_t>(v);
  return static_cast<uint8_t>(truncated > 255 ? 255 : truncated);
}

struct FormAConstants {
  StepTable gamma;
  StepTable offset;
  double scale;
};

struct FormBConstants {
  StepTable slope;
  StepTable offset;
  double brightnessConstant;
};

struct FormCConstants {
  double multiplier;   // P
  StepTable offset;    // O
  StepTable toeEnd;    // L
  StepTable toeValue;  // E
  StepTable toeSlope;  // T
};

// The gain table A of form C is shared by all four members.
constexpr StepTable kFormCGain = {-1.0, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6};

constexpr FormAConstants kBinary = {
    {-1.0, 0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0},
    {-1.0, -8, -8, -8, -8, -18, -27, -32},
    255.0,
};

constexpr FormAConstants kBinarySensorVer3 = {
    {-1.0, 0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0},
    {-1.0, 0, 0, 0, 0, -10, -19, -23},
    249.9,
};

constexpr FormBConstants kHalftone = {
    {-1.0, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
    {-1.0, 81, 54, 13, 0, -55, -109, -163},
    24511.0,
};

constexpr FormBConstants kHalftoneSensorVer3 = {
    {-1.0, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6},
    {-1.0, 81, 54, 13, 0, -55, -109, -163},
    23876.0,
};

constexpr FormCConstants kGray = {
    422.0,
    {-1.0, -24, -55, -86, -116, -178, -240, -302},
    {-1.0, 17, 23, 28, 33, 42, 49, 56},
    {-1.0, 62, 58, 53, 50, 45, 39, 37},
    {-1.0, 1.060606, 1.212121, 1.363636, 1.515152, 1.818182, 2.121212, 2.424242},
};

constexpr FormCConstants kGraySensorVer3 = {
    419.0,
    {-1.0, -16, -47, -78, -108, -170, -231, -292},
    {-1.0, 12, 18, 23, 30, 37, 45, 52},
    {-1.0, 63, 59, 55, 50, 45, 42, 39},
    {-1.0, 1.166667, 1.333333, 1.5, 1.666667, 2.0, 2.333333, 2.666667},
};

constexpr FormCConstants kColor = {
    391.0,
    {-1.0, -15, -44, -72, -101, -158, -215, -272},
    {-1.0, 9, 14, 19, 24, 33, 41, 48},
    {-1.0, 45, 40, 36, 32, 27, 23, 20},
    {-1.0, 0.933, 1.067, 1.2, 1.333, 1.6, 1.867, 2.133},
};

// The first offset is plus one: this curve's toe starts above zero.
constexpr FormCConstants kColorSensorVer3 = {
    371.0,
    {-1.0, +1, -26, -53, -80, -134, -189, -243},
    {-1.0, 5, 10, 15, 20, 28, 36, 43},
    {-1.0, 45, 42, 39, 36, 29, 25, 21},
    {-1.0, 1.26, 1.44, 1.62, 1.8, 2.16, 2.52, 2.88},
};

void MakeFormA(const FormAConstants& c, uint8_t* table, int32_t length, int32_t nCr) {
  const int32_t step = ClampContrastStep(nCr);
  const double exponent = 1.0 / c.gamma[step];
  for (int32_t i = 0; i < length; ++i) {
    const double v = ((std::pow(static_cast<double>(i) / 255.0, exponent) * c.scale) + c.offset[step]) + 0.5;
    table[i] = StoreLevel(v);
  }
}

void MakeFormB(const FormBConstants& c, uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  const int32_t step = ClampContrastStep(nCr);
  const double brightness = (((static_cast<double>(nBr) * 128.0) - 128.0) - c.brightnessConstant) / 127.0;
  const double gain = c.slope[step] * 370.0;
  for (int32_t i = 0; i < length; ++i) {
    const double v =
        (((std::pow(static_cast<double>(i) / 255.0, kInverse22) * gain) + c.offset[step]) + brightness) + 0.5;
    table[i] = StoreLevel(v);
  }
}

void MakeFormC(const FormCConstants& c, uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  const int32_t step = ClampContrastStep(nCr);
  const double shift = ((static_cast<double>(nBr) - 128.0) * 128.0) / 127.0;
  const double limit = c.toeEnd[step] - shift;
  const double intercept = c.toeValue[step] - (c.toeEnd[step] * c.toeSlope[step]);
  const double gain = kFormCGain[step] * c.multiplier;

  int32_t i = 0;
  if (limit >= 0.0) {
    // The toe is the line through (L, E) in shifted input; no rounding
    // term is added there.
    for (; i < length && static_cast<double>(i) <= limit; ++i) {
      const double v = ((static_cast<double>(i) + shift) * c.toeSlope[step]) + intercept;
      table[i] = StoreLevel(v);
    }
  }
  for (; i < length; ++i) {
    double x = (static_cast<double>(i) + shift) / 255.0;
    if (x < 0.0) {
      x = 0.0;
    }
    const double v = ((std::pow(x, kInverse22) * gain) + c.offset[step]) + 0.5;
    table[i] = StoreLevel(v);
  }
}

}  // namespace

void MakeGammaCurve_Binary(uint8_t* table, int32_t length, int32_t /*nBr*/, int32_t nCr) {
  MakeFormA(kBinary, table, length, nCr);
}

void MakeGammaCurve_Binary_SensorVer3(uint8_t* table, int32_t length, int32_t /*nBr*/, int32_t nCr) {
  MakeFormA(kBinarySensorVer3, table, length, nCr);
}

void MakeGammaCurve_Halftone(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  MakeFormB(kHalftone, table, length, nBr, nCr);
}

void MakeGammaCurve_Halftone_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  MakeFormB(kHalftoneSensorVer3, table, length, nBr, nCr);
}

void MakeGammaCurve_Gray(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  MakeFormC(kGray, table, length, nBr, nCr);
}

void MakeGammaCurve_Gray_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  MakeFormC(kGraySensorVer3, table, length, nBr, nCr);
}

void MakeGammaCurve_Color(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  MakeFormC(kColor, table, length, nBr, nCr);
}

void MakeGammaCurve_Color_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr) {
  MakeFormC(kColorSensorVer3, table, length, nBr, nCr);
}
