// The counts a blank-page decision rests on: change points (neighbours of
// opposite colour) along the lines and down the columns of a rectangle,
// and the black pixels of a page.
//
// Method: each line of the rectangle becomes a row of black flags (gray
// and colour black below the slice, colour by its brightness; a 1-bit page
// by its bits), compared with its right neighbour and with the row above.
// Cost: one pass over the rectangle's pixels; memory: two rows of flags.
#include <algorithm>
#include <vector>

#include "runtime/vyrpix/BlackPixels.h"

namespace vyrpix {

namespace {

constexpr vyrrt::RasterFormats kServed{true, true, true};
constexpr uint32_t kLastSlice = 255;

// 1 for a black pixel, 0 for a white one, for pixels [left, right) of line y.
void BlackFlags(const vyrrt::RasterView& view, uint32_t y, const Span& span, const BlackRule& rule,
                std::vector<uint8_t>& flags) {
  for (uint32_t x = span.left; x < span.right; ++x) flags[x - span.left] = IsBlack(view, x, y, rule) ? 1 : 0;
}

struct Counts {
  uint64_t black = 0;
  uint64_t alongLines = 0;
  uint64_t downColumns = 0;
};

Counts CountOver(const vyrrt::RasterView& view, const Span& span, const BlackRule& rule) {
  Counts counts;
  if (span.Empty()) return counts;
  const uint32_t width = span.right - span.left;
  std::vector<uint8_t> above(width), row(width);
  for (uint32_t y = span.top; y < span.bottom; ++y) {
    BlackFlags(view, y, span, rule, row);
    for (uint32_t i = 0; i < width; ++i) {
      counts.black += row[i];
      if (i + 1 < width) counts.alongLines += row[i] != row[i + 1];
      if (y > span.top) counts.downColumns += row[i] != above[i];
    }
    above.swap(row);
  }
  return counts;
}

uint32_t Saturated(uint64_t count) { return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX)); }

}  // namespace

uint32_t CountEdgeOperation(const VYRPIXIMAGEINFO* image, COUNT_EDGE_INFO* record) {
  if (record == nullptr) return VYRPIX_E_NULL;
  if (record->dwSize != sizeof(COUNT_EDGE_INFO)) return VYRPIX_E_RECORD_SIZE;
  vyrrt::RasterView view;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(image, kServed, view)); code != VYRPIX_OK) return code;
  if (record->dwBinarizeMethod != kVyrPixCountEdgeSliceMethod) return VYRPIX_E_MODE;
  if (record->dwBinarizeBrightness_Slice > kLastSlice) return VYRPIX_E_PARAMETER;
  // The polarity of a 1-bit page does not change a change point.
  const BlackRule rule{record->dwBinarizeBrightness_Slice, true};
  const Counts counts = CountOver(view, ClipToPage(record->rEct, view), rule);
  record->dwEdgeX = Saturated(counts.alongLines);
  record->dwEdgeY = Saturated(counts.downColumns);
  return VYRPIX_OK;
}

uint32_t IsBlankPageOperation(const VYRPIXIMAGEINFO* image, VYRPIXBLANKPAGE* record) {
  vyrrt::RasterView view;
  if (const uint32_t code = CheckCall(record, image, kServed, view); code != VYRPIX_OK) return code;
  if (record->dwSlice > kLastSlice || record->dwSetBitWhite > 1) return VYRPIX_E_PARAMETER;
  const Span whole{0, 0, view.width, view.height};
  const Counts counts = CountOver(view, whole, BlackRule{record->dwSlice, record->dwSetBitWhite == 0});
  record->dwBlackPixels = Saturated(counts.black);
  record->dwEdgeX = Saturated(counts.alongLines);
  record->dwEdgeY = Saturated(counts.downColumns);
  return VYRPIX_OK;
}

}  // namespace vyrpix
