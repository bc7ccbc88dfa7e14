// The colour of the sheet's saturated pixels.
//
// Method: a pixel counts when it lies inside the quadrilateral of the four
// corners (all corners 0: the whole image), when no channel differs from
// the same channel of a 4-neighbour by more than the edge threshold (edges
// mix colours), and when its HSV saturation is at least 64 of 255. Kind 0
// averages every such pixel; kind 1 sorts them into twelve 30-degree hue
// bins and averages the fullest; kind 2 averages those within 15 degrees of
// the hue of the given colour. The mean is rounded to whole levels.
// Cost: one pass over the image with four corner tests per pixel.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint32_t kLeastSaturation = 64;
constexpr int kHueBins = 12;
constexpr int kBinDegrees = 30;
constexpr int kGivenHueReach = 15;

struct Point {
  int64_t x;
  int64_t y;
};

// The corners in walking order: upper left, upper right, lower right,
// lower left.
struct Quad {
  std::array<Point, 4> corner{};
  bool whole = true;

  explicit Quad(const int32_t corners[8]) {
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
      corner[i] = {corners[2 * order[i]], corners[2 * order[i] + 1]};
      if (corner[i].x != 0 || corner[i].y != 0) whole = false;
    }
  }

  // Inside or on the border, whichever way round the corners go.
  bool Contains(int64_t x, int64_t y) const {
    if (whole) return true;
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 4; ++i) {
      const Point& a = corner[i];
      const Point& b = corner[(i + 1) % 4];
      const int64_t cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
      negative |= cross < 0;
      positive |= cross > 0;
    }
    return !(negative && positive);
  }
};

// Hue in degrees, 0 to 359; -1 for a neutral pixel.
int HueOf(int r, int g, int b) {
  const int high = std::max(r, std::max(g, b));
  const int low = std::min(r, std::min(g, b));
  const int spread = high - low;
  if (spread == 0) return -1;
  int hue;
  if (high == r) {
    hue = 60 * (g - b) / spread;
  } else if (high == g) {
    hue = 120 + 60 * (b - r) / spread;
  } else {
    hue = 240 + 60 * (r - g) / spread;
  }
  return (hue + 360) % 360;
}

bool Saturated(const uint8_t* pixel) {
  const uint32_t high = std::max(pixel[0], std::max(pixel[1], pixel[2]));
  const uint32_t low = std::min(pixel[0], std::min(pixel[1], pixel[2]));
  return high != 0 && (high - low) * 255 / high >= kLeastSaturation;
}

bool OnEdge(const vyrrt::RasterView& image, uint32_t x, uint32_t y, uint32_t threshold) {
  const uint8_t* pixel = image.Line(y) + 3 * size_t{x};
  const auto steep = [&](const uint8_t* other) {
    for (int c = 0; c < 3; ++c) {
      if (static_cast<uint32_t>(std::abs(pixel[c] - other[c])) > threshold) return true;
    }
    return false;
  };
  return (x > 0 && steep(pixel - 3)) || (x + 1 < image.width && steep(pixel + 3)) ||
         (y > 0 && steep(image.Line(y - 1) + 3 * size_t{x})) ||
         (y + 1 < image.height && steep(image.Line(y + 1) + 3 * size_t{x}));
}

struct Sum {
  uint64_t r = 0;
  uint64_t g = 0;
  uint64_t b = 0;
  uint64_t count = 0;

  void Add(const uint8_t* pixel) {
    r += pixel[0];
    g += pixel[1];
    b += pixel[2];
    ++count;
  }
  uint32_t Mean() const {
    if (count == 0) return 0;
    const auto mean = [&](uint64_t sum) { return static_cast<uint32_t>((sum + count / 2) / count); };
    return VyrPixColor(mean(r), mean(g), mean(b));
  }
};

int HueDistance(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return std::min(d, 360 - d);
}

}  // namespace

uint32_t ColorSaturationOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORSATURATION* record) {
  vyrrt::RasterView page;
  if (const uint32_t code = CheckCall(record, image, vyrrt::RasterFormats{}, page); code != VYRPIX_OK) return code;
  if (record->dwMode != kVyrPixSaturationMeasure) return VYRPIX_E_MODE;
  if (record->dwKind > kVyrPixSaturationGivenHue) return VYRPIX_E_PARAMETER;
  if (page.channels != 3) {  // a gray page has no saturated pixel
    record->dwResult = 0;
    return VYRPIX_OK;
  }
  const Quad quad(record->lCorners);
  const uint32_t given = record->dwLevel;
  const int givenHue = HueOf(given & 0xFF, (given >> 8) & 0xFF, (given >> 16) & 0xFF);
  if (record->dwKind == kVyrPixSaturationGivenHue && givenHue < 0) {  // a gray colour has no hue
    record->dwResult = 0;
    return VYRPIX_OK;
  }

  Sum all;
  std::array<Sum, kHueBins> bins{};
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.Line(y);
    for (uint32_t x = 0; x < page.width; ++x) {
      const uint8_t* pixel = line + 3 * size_t{x};
      if (!Saturated(pixel) || !quad.Contains(x, y) || OnEdge(page, x, y, record->dwEdgeThreshold)) continue;
      const int hue = HueOf(pixel[0], pixel[1], pixel[2]);
      if (record->dwKind == kVyrPixSaturationGivenHue && HueDistance(hue, givenHue) > kGivenHueReach) continue;
      all.Add(pixel);
      bins[hue / kBinDegrees].Add(pixel);
    }
  }
  if (record->dwKind == kVyrPixSaturationFullestHue) {
    const Sum* fullest = &bins[0];
    for (const Sum& bin : bins) {
      if (bin.count > fullest->count) fullest = &bin;
    }
    record->dwResult = fullest->Mean();
  } else {
    record->dwResult = all.Mean();
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
