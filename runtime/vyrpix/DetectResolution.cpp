// The resolution that suits a page's text.
//
// Method: inside the insets the page's brightness is split at its Otsu
// threshold (a split between classes less than 32 levels apart is no text);
// the dark pixels form 8-connected components, and those 0.5 to 20 mm high
// are taken for glyphs. The main value is their median height, the sub
// value their median stroke width (2 x area / boundary edges). The result
// is the least of 150, 200, 300, 400 and 600 dpi at which the median height
// reaches 20 pixels, never above the page's own resolution; a page without
// glyphs keeps its own resolution.
// Cost: two passes over the area (histogram, labelling), one line of mask
// and one label per run of dark pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/support/Components.h"
#include "runtime/support/Otsu.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kSmallestGlyphMm = 0.5;
constexpr double kLargestGlyphMm = 20.0;
constexpr double kLeastContrast = 32.0;
constexpr uint32_t kGlyphPixelsWanted = 20;
constexpr uint32_t kResolutions[] = {150, 200, 300, 400, 600};

struct Area {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

Area InsideInsets(const VYRPIXRESOLUTION& record, const vyrrt::RasterView& page) {
  Area area;
  area.left = std::min(record.dwLeft, page.width);
  area.right = page.width - std::min(record.dwRight, page.width);
  area.top = std::min(record.dwTop, page.height);
  area.bottom = page.height - std::min(record.dwBottom, page.height);
  return area;
}

template <class T>
T Median(std::vector<T> values) {
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(middle), values.end());
  return values[middle];
}

struct Glyphs {
  std::vector<uint32_t> heights;
  std::vector<double> strokes;
};

Glyphs FindGlyphs(const vyrrt::RasterView& page, const Area& area, uint32_t dpi) {
  uint64_t histogram[256] = {};
  for (uint32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* line = page.Line(y);
    for (uint32_t x = area.left; x < area.right; ++x) ++histogram[LevelOf(line + x * page.channels, page.channels)];
  }
  Glyphs glyphs;
  const vyrrt::OtsuSplit otsu = vyrrt::OtsuThreshold(histogram);
  if (!otsu.split || otsu.lightMean - otsu.darkMean < kLeastContrast) return glyphs;

  const uint32_t width = area.right - area.left;
  std::vector<uint8_t> dark(width);
  vyrrt::ComponentBuilder builder(width);
  for (uint32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* line = page.Line(y);
    for (uint32_t x = 0; x < width; ++x) {
      dark[x] = LevelOf(line + (area.left + x) * page.channels, page.channels) <= otsu.threshold;
    }
    builder.AddLine(dark.data());
  }
  const double smallest = std::ceil(dpi * kSmallestGlyphMm / kMmPerInch);
  const double largest = std::floor(dpi * kLargestGlyphMm / kMmPerInch);
  for (const vyrrt::Component& component : builder.Finish()) {
    const double height = component.Height();
    if (height < smallest || height > largest) continue;
    glyphs.heights.push_back(component.Height());
    glyphs.strokes.push_back(component.StrokeWidth());
  }
  return glyphs;
}

uint32_t SuitedResolution(uint32_t medianHeight, uint32_t source) {
  for (uint32_t resolution : kResolutions) {
    if (uint64_t{medianHeight} * resolution >= uint64_t{kGlyphPixelsWanted} * source) {
      return std::min(resolution, source);
    }
  }
  return source;
}

}  // namespace

uint32_t DetectResolutionOperation(const VYRPIXIMAGEINFO* image, VYRPIXRESOLUTION* record) {
  vyrrt::RasterView page;
  if (const uint32_t code = CheckCall(record, image, vyrrt::RasterFormats{}, page); code != VYRPIX_OK) return code;
  if (record->dwMode != kVyrPixResolutionDetect) return VYRPIX_E_MODE;
  const int32_t dpi = page.yResolution > 0 ? page.yResolution : static_cast<int32_t>(record->dwYResolution);
  if (dpi <= 0) return VYRPIX_E_PARAMETER;
  const uint32_t source = static_cast<uint32_t>(dpi);

  const Area area = InsideInsets(*record, page);
  const Glyphs glyphs = area.Empty() ? Glyphs{} : FindGlyphs(page, area, source);
  if (glyphs.heights.empty()) {
    record->dwResult = source;
    record->dwMain = 0;
    record->dwSub = 0;
    return VYRPIX_OK;
  }
  const uint32_t main = Median(glyphs.heights);
  record->dwResult = SuitedResolution(main, source);
  record->dwMain = main;
  record->dwSub = static_cast<uint32_t>(std::lround(Median(glyphs.strokes)));
  return VYRPIX_OK;
}

}  // namespace vyrpix
