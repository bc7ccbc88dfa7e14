// The contour of a bowed page: where its paper begins and ends in every
// column.
//
// Method: going down a column from the top, the paper's top is the first
// line from which the brightness stays off the column's backing level (the
// warp gamma) by more than the threshold for a run of lines, so a speck of
// noise on the backing is no edge; the bottom is found the same way going
// up. A column is a paper column when most columns within the median's
// width around it found paper, and its top and bottom are the running
// medians of theirs, which keeps a torn corner or a mark on the backing
// from bending the contour. Paper columns between the first and the last
// that lack paper of their own take the contour between their neighbours.
// Cost: two passes over the image; a median over the window per column.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/vyrpix/CorrectionOperations.h"
#include "runtime/vyrpix/PixOperations.h"
#include "runtime/vyrpix/WarpHandles.h"
#include "runtime/vyrpix/WarpRaster.h"

namespace vyrpix {

namespace {

constexpr uint64_t kContourHandleBase = 0x5743;  // "WC"
constexpr uint32_t kDefaultThreshold = 32;       // an eighth of the levels
constexpr uint32_t kDefaultMedianWidth = 100;    // 1/1000 inch
constexpr uint32_t kDefaultRunLines = 3;
constexpr uint32_t kMaxRunLines = 64;
constexpr uint32_t kMaxMedianWidth = 10000;
constexpr uint32_t kMilsPerInch = 1000;
constexpr int64_t kNone = -1;

struct EdgeRule {
  std::vector<uint8_t> backing;  // per image column
  uint32_t threshold = 0;
  uint32_t run = 0;
};

// The first line of each column (from the top, or from the bottom when
// `upward`) that begins a run of lines off the backing; kNone for none.
std::vector<int64_t> FindEdges(const WarpRaster& image, const EdgeRule& rule, bool upward) {
  std::vector<int64_t> edge(image.width, kNone);
  std::vector<uint32_t> run(image.width, 0);
  for (uint32_t step = 0; step < image.height; ++step) {
    const uint32_t y = upward ? image.height - 1 - step : step;
    for (uint32_t x = 0; x < image.width; ++x) {
      if (edge[x] != kNone) continue;
      const int difference = static_cast<int>(image.Level(x, y)) - rule.backing[x];
      run[x] = static_cast<uint32_t>(std::abs(difference)) > rule.threshold ? run[x] + 1 : 0;
      if (run[x] == rule.run) edge[x] = upward ? y + rule.run - 1 : static_cast<int64_t>(y) - rule.run + 1;
    }
  }
  return edge;
}

float MedianOf(std::vector<float>& values) {
  const auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The smoothed contour; false when no column holds paper.
bool Smooth(const std::vector<int64_t>& tops, const std::vector<int64_t>& bottoms, uint32_t window,
            WarpContour& contour) {
  const auto width = static_cast<uint32_t>(tops.size());
  const uint32_t half = window / 2;
  std::vector<bool> paper(width, false);
  contour.top.assign(width, 0.0f);
  contour.bottom.assign(width, 0.0f);
  std::vector<float> topWindow;
  std::vector<float> bottomWindow;
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t from = x >= half ? x - half : 0;
    const uint32_t to = std::min(width - 1, x + half);
    topWindow.clear();
    bottomWindow.clear();
    for (uint32_t i = from; i <= to; ++i) {
      if (tops[i] == kNone) continue;
      topWindow.push_back(static_cast<float>(tops[i]));
      bottomWindow.push_back(static_cast<float>(bottoms[i]));
    }
    if (2 * topWindow.size() <= to - from + 1) continue;
    paper[x] = true;
    contour.top[x] = MedianOf(topWindow);
    contour.bottom[x] = MedianOf(bottomWindow);
  }
  const auto first = std::find(paper.begin(), paper.end(), true);
  if (first == paper.end()) return false;
  contour.first = static_cast<uint32_t>(first - paper.begin());
  contour.last = static_cast<uint32_t>(paper.rend() - std::find(paper.rbegin(), paper.rend(), true)) - 1;
  // Columns without paper of their own between two that have it.
  uint32_t previous = contour.first;
  for (uint32_t x = contour.first + 1; x <= contour.last; ++x) {
    if (!paper[x]) continue;
    for (uint32_t gap = previous + 1; gap < x; ++gap) {
      const float t = static_cast<float>(gap - previous) / static_cast<float>(x - previous);
      contour.top[gap] = contour.top[previous] + t * (contour.top[x] - contour.top[previous]);
      contour.bottom[gap] = contour.bottom[previous] + t * (contour.bottom[x] - contour.bottom[previous]);
    }
    previous = x;
  }
  return true;
}

void Summarise(WarpContour& contour) {
  std::vector<float> lengths;
  float highest = contour.top[contour.first];
  for (uint32_t x = contour.first; x <= contour.last; ++x) {
    highest = std::min(highest, contour.top[x]);
    lengths.push_back(contour.bottom[x] - contour.top[x] + 1.0f);
  }
  contour.highestTop = static_cast<uint32_t>(std::floor(highest));
  contour.medianLength = static_cast<uint32_t>(std::lround(MedianOf(lengths)));
}

uint32_t CheckSettings(const VYRPIXWARPCONTOUR& record) {
  if (record.dwThreshold == 0 || record.dwThreshold > 255) return VYRPIX_E_PARAMETER;
  if (record.dwRunLines == 0 || record.dwRunLines > kMaxRunLines) return VYRPIX_E_PARAMETER;
  if (record.dwMedianWidth == 0 || record.dwMedianWidth > kMaxMedianWidth) return VYRPIX_E_PARAMETER;
  return VYRPIX_OK;
}

}  // namespace

vyrrt::HandleTable<WarpContour>& WarpContours() {
  static vyrrt::HandleTable<WarpContour> contours(kContourHandleBase);
  return contours;
}

size_t LiveContours() { return WarpContours().Count(); }

uint32_t InitializeWarpContourOperation(VYRPIXWARPCONTOUR* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  const uint64_t gamma = record->ullGamma;  // the caller's, set before
  *record = VYRPIXWARPCONTOUR{};
  record->ullGamma = gamma;
  record->dwThreshold = kDefaultThreshold;
  record->dwMedianWidth = kDefaultMedianWidth;
  record->dwRunLines = kDefaultRunLines;
  return VYRPIX_OK;
}

uint32_t DetectContourOperation(const VYRPIXIMAGEINFO* image, VYRPIXWARPCONTOUR* record, uint64_t& handle) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (const uint32_t code = CheckSettings(*record); code != VYRPIX_OK) return code;
  const std::shared_ptr<WarpGamma> gamma = WarpGammas().Find(record->ullGamma);
  if (gamma == nullptr) return VYRPIX_E_HANDLE;
  WarpRaster raster;
  if (const uint32_t code = ReadWarpRaster(image, raster); code != VYRPIX_OK) return code;
  if (raster.xResolution <= 0) return VYRPIX_E_PARAMETER;

  EdgeRule rule;
  rule.threshold = record->dwThreshold;
  rule.run = std::min(record->dwRunLines, raster.height);
  rule.backing.resize(raster.width);
  const size_t columns = gamma->levels.size();
  for (uint32_t x = 0; x < raster.width; ++x) rule.backing[x] = gamma->levels[uint64_t{x} * columns / raster.width];
  const std::vector<int64_t> tops = FindEdges(raster, rule, false);
  const std::vector<int64_t> bottoms = FindEdges(raster, rule, true);

  auto contour = std::make_shared<WarpContour>();
  contour->width = raster.width;
  contour->height = raster.height;
  const uint64_t window = uint64_t{record->dwMedianWidth} * static_cast<uint64_t>(raster.xResolution) / kMilsPerInch;
  if (!Smooth(tops, bottoms, static_cast<uint32_t>(std::clamp<uint64_t>(window, 1, raster.width)), *contour))
    return VYRPIX_E_NO_CONTOUR;
  Summarise(*contour);
  const WarpContour& found = *contour;
  handle = WarpContours().Add(contour);
  record->dwFirstColumn = found.first;
  record->dwLastColumn = found.last;
  record->dwHighestTop = found.highestTop;
  record->dwMedianLength = found.medianLength;
  return VYRPIX_OK;
}

uint32_t ReleaseContourOperation(uint64_t contour) {
  return WarpContours().Remove(contour) ? VYRPIX_OK : VYRPIX_E_HANDLE;
}

}  // namespace vyrpix
