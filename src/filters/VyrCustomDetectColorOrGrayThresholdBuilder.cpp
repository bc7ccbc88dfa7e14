// The Korrix colour-or-gray thresholds. Method: for each brightness x the
// sensor's response y (linear at the dark end, a 1/2.2 power above it) is
// lowered by the level's share plus a term that grows towards the dark
// end; the threshold is how far x lies above the inverse response of that
// lowered y. Entries whose response stays in the dark end keep their index.
// Cost: 256 entries, a few powers each.
#include "filters/VyrCustomDetectColorOrGrayThresholdBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLevelFactors[CVyrCustomDetectColorOrGrayThresholdBuilder::kLevelCount] = {0.0,   0.001, 0.035, 0.075,
                                                                                            0.126, 0.17,  0.23,  0.3};
constexpr double kGamma = 2.2;
constexpr double kDarkEnd = 45.0;
constexpr double kDarkTerm = 5.0;

// One sensor's response: a linear slope up to `knee`, then
// (x / 255)^(1 / 2.2) x scale - offset + 0.5.
struct Response {
  double slope;
  double knee;         // input level where the power curve starts
  double inverseKnee;  // response level where the inverse power curve starts
  double scale;
  double offset;
};

constexpr Response kResponses[2] = {{1.333, 24, 32, 391, 103}, {1.8, 20, 36, 371, 80}};

}  // namespace

double CVyrCustomDetectColorOrGrayThresholdBuilder::GetCoefficient(uint32_t level) {
  return level >= 1 && level < kLevelCount ? kLevelFactors[level] : 0.0;
}

double CVyrCustomDetectColorOrGrayThresholdBuilder::Forward(double x) const {
  const Response& r = kResponses[m_nSensorVersion == 1 ? 1 : 0];
  return x <= r.knee ? r.slope * x : std::pow(x / 255.0, 1.0 / kGamma) * r.scale - r.offset + 0.5;
}

double CVyrCustomDetectColorOrGrayThresholdBuilder::Inverse(double y) const {
  const Response& r = kResponses[m_nSensorVersion == 1 ? 1 : 0];
  return y <= r.inverseKnee ? y / r.slope : std::pow((y + r.offset - 0.5) / r.scale, kGamma) * 255.0;
}

uint32_t CVyrCustomDetectColorOrGrayThresholdBuilder::EffectiveLevel() const {
  if (m_nSensorVersion > 0 && uint64_t{m_nSensorVersion} * 7 + m_nLevel < kLevelCount) {
    return m_nSensorVersion * 7 + m_nLevel;
  }
  return m_nLevel;
}

bool CVyrCustomDetectColorOrGrayThresholdBuilder::BuildThresholdTable(uint8_t* table, uint32_t size) {
  if (table == nullptr || size != kTableLength) return false;
  const uint32_t level = EffectiveLevel();
  if (level < 1 || level >= kLevelCount) return false;
  const double factor = GetCoefficient(level);
  for (uint32_t i = 0; i < kTableLength; ++i) {
    const double x = i;
    table[i] = static_cast<uint8_t>(i);
    double y = Forward(x);
    if (y >= 255.0) {
      y = 255.0;
    } else if (y <= kDarkEnd) {
      continue;
    }
    y -= (kDarkTerm / (y - kDarkEnd) + factor) * y;
    if (y < 0.0 || i == 0) continue;
    const double z = Inverse(y);
    const double spread = (x - z) / x * x + 0.5;
    table[i] = static_cast<uint8_t>(std::clamp<double>(std::floor(spread), 0.0, x));
  }
  return true;
}
