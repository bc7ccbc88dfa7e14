// The text-line slant of a 1-bit page (see SkewProfile.h).
#include "runtime/support/SkewProfile.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace vyrrt {

namespace {

// The page is scanned once into a list of black points, and each trial angle then runs over that
// list instead of the page. TextLineAngle calls BestIn twice, the second time in a narrow range
// around the first winner, and BestIn keeps the angle that Energy scores highest.
struct Black {
  float x;
  float y;
};

std::vector<Black> BlackPixels(const RasterView& page, bool setBitBlack) {
  std::vector<Black> black;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.Line(y);
    for (uint32_t x = 0; x < page.width; ++x) {
      const bool set = (line[x / 8] >> (7 - x % 8)) & 1;
      if (set == setBitBlack) black.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
  }
  return black;
}

double Energy(const std::vector<Black>& black, double degrees, uint32_t width, uint32_t height) {
  const double slope = std::tan(degrees * std::numbers::pi / 180);
  // Keeps every row index at or above zero: at 5 degrees and width 1000, x * slope reaches about
  // 87.4 and the shift is about 88.5. The profile adds the shift twice because a negative slope
  // pushes rows the other way.
  const double shift = std::abs(slope) * width + 1;
  std::vector<uint32_t> profile(static_cast<size_t>(height + 2 * shift + 2), 0);
  for (const Black& b : black) {
    const double row = b.y - b.x * slope + shift;
    ++profile[static_cast<size_t>(row)];
  }
  double energy = 0;
  for (uint32_t count : profile) energy += static_cast<double>(count) * count;
  return energy;
}

double BestIn(const std::vector<Black>& black, double from, double to, double step, uint32_t width,
              uint32_t height) {
  double best = from, bestEnergy = -1;
  // Half a step of slack keeps the end angle in despite rounding in the repeated additions.
  for (double a = from; a <= to + step / 2; a += step) {
    const double energy = Energy(black, a, width, height);
    // Strictly greater, so the lowest of equally good angles wins.
    if (energy > bestEnergy) {
      bestEnergy = energy;
      best = a;
    }
  }
  return best;
}

}  // namespace

double TextLineAngle(const RasterView& bilevel, bool setBitBlack, double maxDegrees) {
  const std::vector<Black> black = BlackPixels(bilevel, setBitBlack);
  // An all-black page has no gaps to tell lines by, so it also gets 0.
  if (black.empty() || black.size() == uint64_t{bilevel.width} * bilevel.height) return 0;
  const double coarse = BestIn(black, -maxDegrees, maxDegrees, 0.1, bilevel.width, bilevel.height);
  return BestIn(black, coarse - 0.1, coarse + 0.1, 0.01, bilevel.width, bilevel.height);
}

}  // namespace vyrrt
