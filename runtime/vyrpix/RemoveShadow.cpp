// Shadow removal below (or above) the sheet, in place.
//
// Method: from the start line on, line by line in the direction given, the
// mean brightness of a line is compared with the mean of the (up to) 8
// lines before it in that direction, as they stand after the lines already
// corrected. A line darker by more than the threshold takes, pixel by pixel
// and channel by channel, the mean of those lines.
// Cost: one pass over the lines from the start on, and 8 line reads for
// every line that is corrected.
#include <algorithm>
#include <vector>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

double MeanLevel(const vyrrt::RasterView& image, uint32_t y) {
  const uint8_t* line = image.Line(y);
  uint64_t sum = 0;
  for (uint32_t x = 0; x < image.width; ++x) sum += LevelOf(line + x * image.channels, image.channels);
  return static_cast<double>(sum) / image.width;
}

// The lines before `y` in the direction of the walk.
std::vector<uint32_t> LinesBefore(uint32_t y, bool upward, uint32_t height) {
  std::vector<uint32_t> lines;
  for (uint32_t i = 1; i <= kVyrPixShadowLinesBefore; ++i) {
    if (upward) {
      if (y + i >= height) break;
      lines.push_back(y + i);
    } else {
      if (i > y) break;
      lines.push_back(y - i);
    }
  }
  return lines;
}

void TakeMeanOf(const vyrrt::RasterView& image, uint32_t y, const std::vector<uint32_t>& lines) {
  uint8_t* target = image.Line(y);
  const size_t samples = size_t{image.width} * image.channels;
  for (size_t i = 0; i < samples; ++i) {
    uint32_t sum = 0;
    for (uint32_t line : lines) sum += image.Line(line)[i];
    target[i] = static_cast<uint8_t>((sum + lines.size() / 2) / lines.size());
  }
}

}  // namespace

uint32_t RemoveShadowOperation(VYRPIXIMAGEINFO* image, VYRPIXREMOVESHADOW* record) {
  vyrrt::RasterView view;
  if (const uint32_t code = CheckCall(record, image, vyrrt::RasterFormats{}, view); code != VYRPIX_OK) return code;
  if (record->dwStartLine >= view.height) return VYRPIX_OK;  // no line of the image lies past the sheet
  const double threshold = record->dwThreshold == 0 ? kVyrPixShadowDefaultThreshold : record->dwThreshold;
  const bool upward = record->dwUpward != 0;

  std::vector<double> means(view.height);
  for (uint32_t y = 0; y < view.height; ++y) means[y] = MeanLevel(view, y);
  const uint32_t steps = upward ? record->dwStartLine + 1 : view.height - record->dwStartLine;
  for (uint32_t step = 0; step < steps; ++step) {
    const uint32_t y = upward ? record->dwStartLine - step : record->dwStartLine + step;
    const std::vector<uint32_t> before = LinesBefore(y, upward, view.height);
    if (before.empty()) continue;
    double reference = 0;
    for (uint32_t line : before) reference += means[line];
    reference /= static_cast<double>(before.size());
    if (means[y] + threshold >= reference) continue;
    TakeMeanOf(view, y, before);
    means[y] = MeanLevel(view, y);
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
