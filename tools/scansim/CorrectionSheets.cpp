// The correction sheets (see CorrectionSheets.h). Shifted planes sample a
// piecewise-linear scene.
#include "tools/scansim/CorrectionSheets.h"

#include <algorithm>
#include <cmath>

namespace scansim {

namespace {

constexpr uint8_t kLightBar = 220;
constexpr uint8_t kDarkBarLeft = 30;
constexpr uint8_t kDarkBarRight = 90;

// The bars' scene at a position y along the path (continuous, in lines).
double BarScene(double y, uint32_t period, double dark) {
  // 0 at the half line before a bar's first line.
  const double phase = y + 0.5 - period * std::floor((y + 0.5) / period);
  const double barLines = period / 2.0;
  double share = 0;  // of dark
  if (phase < 1) {
    share = phase;
  } else if (phase <= barLines) {
    share = 1;
  } else if (phase < barLines + 1) {
    share = barLines + 1 - phase;
  }
  return kLightBar + share * (dark - kLightBar);
}

}  // namespace

SheetImage MakeShiftedPlanesSheet(uint32_t width, uint32_t height, uint32_t resolution, const int32_t lead64[3],
                                  uint32_t period) {
  SheetImage sheet = MakePlainSheet(width, height, true, resolution, Gray(kLightBar));
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine();
    for (uint32_t x = 0; x < width; ++x) {
      const double dark = kDarkBarLeft + (kDarkBarRight - kDarkBarLeft) * x / std::max(1.0, width - 1.0);
      for (int c = 0; c < 3; ++c) {
        // The bars begin a quarter period down, so the page's first and last
        // lines are flat paper, where repeating an edge line is exact.
        const double level = BarScene(y + lead64[c] / 64.0 - period / 4.0, period, dark);
        line[3 * x + c] = static_cast<uint8_t>(std::lround(level));
      }
    }
  }
  return sheet;
}

}  // namespace scansim
