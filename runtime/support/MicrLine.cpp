// Reading the MICR band (method and cost in MicrLine.h).
#include "runtime/support/MicrLine.h"

#include <algorithm>

#include "runtime/support/Otsu.h"

namespace vyrrt {

namespace {

// One-bit samples come back as 0 or 255, so the histogram and the threshold test serve every
// layout alike. The colour weights sum to 1000 and the 500 rounds, so white stays 255.
uint8_t Brightness(const RasterView& view, uint32_t x, uint32_t y) {
  const uint8_t* line = view.Line(y);
  if (view.bits == 1) return ((line[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
  if (view.channels == 1) return line[x];
  const uint8_t* p = line + static_cast<size_t>(x) * 3;
  return static_cast<uint8_t>((uint32_t{p[0]} * 299 + uint32_t{p[1]} * 587 + uint32_t{p[2]} * 114 + 500) / 1000);
}

InkMask MaskBand(const RasterView& view, const PixelArea& band) {
  InkMask mask;
  mask.width = band.right - band.left;
  mask.height = band.bottom - band.top;
  mask.ink.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  uint64_t histogram[256] = {};
  for (uint32_t y = band.top; y < band.bottom; ++y) {
    for (uint32_t x = band.left; x < band.right; ++x) ++histogram[Brightness(view, x, y)];
  }
  // For 1-bit bands 127 merely parts 0 from 255; Otsu's level replaces it otherwise.
  uint32_t threshold = 127;
  bool darkInk = true;
  if (view.bits == 1) {
    // Either bit value may be the ink: the rarer one is.
    darkInk = histogram[0] <= histogram[255];
  } else {
    const OtsuSplit split = OtsuThreshold(histogram);
    // A band of one brightness has no ink to tell apart, so the mask goes back all zero.
    if (!split.split) return mask;
    threshold = split.threshold;
  }
  for (uint32_t y = band.top; y < band.bottom; ++y) {
    for (uint32_t x = band.left; x < band.right; ++x) {
      const bool dark = Brightness(view, x, y) <= threshold;
      // When darkInk is false the test turns round and the pixels above the threshold are marked.
      mask.ink[static_cast<size_t>(y - band.top) * mask.width + (x - band.left)] = dark == darkInk;
    }
  }
  return mask;
}

}  // namespace

MicrReading ReadMicrBand(const RasterView& view, const PixelArea& area, uint32_t bandHeight) {
  MicrReading reading;
  if (area.left >= area.right || area.top >= area.bottom) return reading;
  PixelArea band = area;
  band.top = area.bottom - std::min(bandHeight, area.bottom - area.top);
  InkMask mask = MaskBand(view, band);
  CleanSpeckle(mask);
  const std::vector<InkLine> lines = FindInkLines(mask);
  if (lines.empty()) return reading;
  // Among equally tall lines max_element takes the first; the check above ensures there is one to
  // dereference.
  const InkLine codeLine = *std::max_element(lines.begin(), lines.end(), [](const InkLine& a, const InkLine& b) {
    return a.bottom - a.top < b.bottom - b.top;
  });
  for (const ReadChar& c : ReadMicrLine(mask, codeLine)) {
    reading.best += c.code;
    reading.second += c.second;
    reading.bestScores.push_back(c.score);
    reading.secondScores.push_back(c.secondScore);
  }
  return reading;
}

}  // namespace vyrrt
