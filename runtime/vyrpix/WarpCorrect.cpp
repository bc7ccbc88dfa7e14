// Warp correction: a bowed page made straight with its contour.
//
// Method: every paper column is stretched or squeezed linearly so that its
// top lands on the contour's highest top and its bottom on the median
// length below it; a corrected line of a column samples the source column
// between two lines, linearly. Columns outside the paper and lines above
// or below it take the background colour (or, asked so, keep the source's
// pixels). The caller's top fill lines are left as they are. Cost: one
// pass over the destination, two source samples per destination sample.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/vyrpix/CorrectionOperations.h"
#include "runtime/vyrpix/PixOperations.h"
#include "runtime/vyrpix/WarpHandles.h"
#include "runtime/vyrpix/WarpRaster.h"

namespace vyrpix {

namespace {

// Where corrected line y of column x comes from: start + (y - top) x step.
struct ColumnMap {
  float start = 0;
  float step = 0;
};

std::vector<ColumnMap> MapColumns(const WarpContour& contour) {
  std::vector<ColumnMap> maps(contour.width);
  const float target = static_cast<float>(contour.medianLength);
  for (uint32_t x = contour.first; x <= contour.last; ++x) {
    const float length = contour.bottom[x] - contour.top[x] + 1.0f;
    maps[x].start = contour.top[x];
    maps[x].step = target > 1.0f ? (length - 1.0f) / (target - 1.0f) : 0.0f;
  }
  return maps;
}

void Resample(const WarpRaster& in, uint32_t x, float sourceY, uint8_t* const* out) {
  const float y = std::clamp(sourceY, 0.0f, static_cast<float>(in.height - 1));
  const auto below = static_cast<uint32_t>(y);
  const uint32_t above = std::min(below + 1, in.height - 1);
  const float t = y - static_cast<float>(below);
  for (uint32_t c = 0; c < in.channels; ++c) {
    const float a = *in.Sample(x, below, c);
    const float b = *in.Sample(x, above, c);
    *out[c] = static_cast<uint8_t>(std::lround(a + t * (b - a)));
  }
}

}  // namespace

uint32_t CorrectWarpOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              VYRPIXWARPCORRECT* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->dwFillOutside > 1 || record->dwReportBox > 1) return VYRPIX_E_PARAMETER;
  const std::shared_ptr<WarpContour> contour = WarpContours().Find(record->ullContour);
  if (contour == nullptr) return VYRPIX_E_HANDLE;
  WarpRaster in;
  WarpRaster out;
  if (const uint32_t code = ReadWarpRaster(source, in); code != VYRPIX_OK) return code;
  if (const uint32_t code = ReadWarpRaster(destination, out); code != VYRPIX_OK) return code;
  if (!out.SameLayout(in) || contour->width != in.width || contour->height > in.height) return VYRPIX_E_GEOMETRY;
  if (out.Overlaps(in)) return VYRPIX_E_PARAMETER;

  const std::vector<ColumnMap> maps = MapColumns(*contour);
  const uint8_t background[3] = {static_cast<uint8_t>(record->dwBackground),
                                 static_cast<uint8_t>(record->dwBackground >> 8),
                                 static_cast<uint8_t>(record->dwBackground >> 16)};
  const uint32_t top = contour->highestTop;
  const uint64_t bottom = std::min<uint64_t>(uint64_t{top} + contour->medianLength, in.height);
  const bool fill = record->dwFillOutside == 1;
  for (uint32_t y = std::min(record->dwTopFillLines, in.height); y < in.height; ++y) {
    const bool paperLine = y >= top && y < bottom;
    for (uint32_t x = 0; x < in.width; ++x) {
      uint8_t* samples[3];
      for (uint32_t c = 0; c < in.channels; ++c) samples[c] = out.Sample(x, y, c);
      if (paperLine && x >= contour->first && x <= contour->last) {
        Resample(in, x, maps[x].start + static_cast<float>(y - top) * maps[x].step, samples);
        continue;
      }
      for (uint32_t c = 0; c < in.channels; ++c) *samples[c] = fill ? background[c] : *in.Sample(x, y, c);
    }
  }
  if (record->dwReportBox == 1) {
    record->dwLeft = contour->first;
    record->dwRight = contour->last + 1;
    record->dwTop = top;
    record->dwBottom = static_cast<uint32_t>(bottom);
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
