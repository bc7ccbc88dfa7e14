// Otsu's method over a 256-bin histogram: for every candidate level t the
// between-class variance w0 w1 (m0 - m1)^2 is computed from running sums,
// and the level with the largest one wins. Empty levels between two classes
// give equal variances; the middle of such a run is taken, so the threshold
// lies half-way between the classes, not hard against the dark one. Cost:
// 256 steps, whatever the image.
#include "runtime/support/Otsu.h"

namespace vyrrt {

OtsuSplit OtsuThreshold(const uint64_t histogram[256]) {
  double total = 0;
  double weighted = 0;
  for (uint32_t level = 0; level < 256; ++level) {
    total += static_cast<double>(histogram[level]);
    weighted += static_cast<double>(level) * static_cast<double>(histogram[level]);
  }
  OtsuSplit best;
  if (total == 0) return best;
  double darkCount = 0;
  double darkSum = 0;
  double bestVariance = -1;
  uint32_t plateauStart = 0;
  bool onPlateau = false;
  for (uint32_t level = 0; level < 255; ++level) {
    darkCount += static_cast<double>(histogram[level]);
    darkSum += static_cast<double>(level) * static_cast<double>(histogram[level]);
    const double lightCount = total - darkCount;
    if (darkCount == 0 || lightCount == 0) {
      onPlateau = false;
      continue;
    }
    const double darkMean = darkSum / darkCount;
    const double lightMean = (weighted - darkSum) / lightCount;
    const double variance = darkCount * lightCount * (lightMean - darkMean) * (lightMean - darkMean);
    if (variance > bestVariance) {
      bestVariance = variance;
      plateauStart = level;
      best.threshold = level;
      best.darkMean = darkMean;
      best.lightMean = lightMean;
      best.split = true;
      onPlateau = true;
    } else if (variance == bestVariance && onPlateau) {
      best.threshold = (plateauStart + level) / 2;
    } else {
      onPlateau = false;
    }
  }
  return best;
}

}  // namespace vyrrt
