// Where the paper lies in one band.
//
// Method: the band's brightness (gray, or the weighted mean of a colour
// pixel) is split at the slice, or at the band's Otsu threshold when the
// slice is 0. The outer columns show the backing, so the paper is whatever
// lies across the split from them. A paper pixel counts only beside another
// one on its line, which drops isolated specks of noise. Lines holding more
// counted pixels than 1/50 of the width are paper lines (first to last
// give y and the length); over those lines, columns holding more than 1/8
// of them are paper columns (first to last give x and the width).
// Cost: two passes over the band (three with Otsu), one line of scratch
// memory and one counter per column.
#include <algorithm>
#include <vector>

#include "runtime/support/Otsu.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint32_t kOuterColumns = 2;
constexpr uint32_t kLineFloorDivisor = 50;
constexpr uint32_t kColumnFloorDivisor = 8;

struct PaperRule {
  uint32_t threshold = 0;
  bool backingDark = true;  // the paper lies above the threshold
  bool Paper(uint32_t level) const { return backingDark ? level > threshold : level <= threshold; }
};

uint32_t OtsuOfBand(const vyrrt::RasterView& band, bool& split) {
  uint64_t histogram[256] = {};
  for (uint32_t y = 0; y < band.height; ++y) {
    const uint8_t* line = band.Line(y);
    for (uint32_t x = 0; x < band.width; ++x) ++histogram[LevelOf(line + x * band.channels, band.channels)];
  }
  const vyrrt::OtsuSplit otsu = vyrrt::OtsuThreshold(histogram);
  split = otsu.split;
  return otsu.threshold;
}

// The mean brightness of the outer columns, where the backing shows.
uint32_t BackingLevel(const vyrrt::RasterView& band) {
  const uint32_t outer = std::min(kOuterColumns, (band.width + 1) / 2);
  uint64_t sum = 0;
  uint64_t count = 0;
  for (uint32_t y = 0; y < band.height; ++y) {
    const uint8_t* line = band.Line(y);
    for (uint32_t i = 0; i < outer; ++i) {
      sum += LevelOf(line + i * band.channels, band.channels);
      sum += LevelOf(line + (band.width - 1 - i) * band.channels, band.channels);
      count += 2;
    }
  }
  return static_cast<uint32_t>(sum / count);
}

// Marks the counted paper pixels of one line: paper, beside paper.
void MarkLine(const vyrrt::RasterView& band, uint32_t y, const PaperRule& rule, std::vector<uint8_t>& paper,
              std::vector<uint8_t>& counted) {
  const uint8_t* line = band.Line(y);
  for (uint32_t x = 0; x < band.width; ++x) paper[x] = rule.Paper(LevelOf(line + x * band.channels, band.channels));
  for (uint32_t x = 0; x < band.width; ++x) {
    const bool left = x > 0 && paper[x - 1] != 0;
    const bool right = x + 1 < band.width && paper[x + 1] != 0;
    counted[x] = paper[x] != 0 && (left || right);
  }
}

struct Span {
  uint32_t first = 0;
  uint32_t count = 0;  // 0: nothing
};

template <class Counts>
Span SpanOver(const Counts& counts, uint64_t floor) {
  Span span;
  uint32_t last = 0;
  for (uint32_t i = 0; i < counts.size(); ++i) {
    if (counts[i] <= floor) continue;
    if (span.count == 0) span.first = i;
    last = i;
    span.count = 1;
  }
  if (span.count != 0) span.count = last - span.first + 1;
  return span;
}

}  // namespace

uint32_t DetectWidthOperation(const VYRPIXIMAGEINFO* image, VYRPIXDETECTWIDTH* record) {
  vyrrt::RasterView band;
  if (const uint32_t code = CheckCall(record, image, vyrrt::RasterFormats{}, band); code != VYRPIX_OK) return code;
  if (record->dwSlice > 255) return VYRPIX_E_PARAMETER;

  PaperRule rule;
  rule.threshold = record->dwSlice;
  bool found = true;
  if (rule.threshold == 0) rule.threshold = OtsuOfBand(band, found);
  rule.backingDark = BackingLevel(band) <= rule.threshold;

  Span lines;
  Span columns;
  if (found) {
    std::vector<uint8_t> paper(band.width);
    std::vector<uint8_t> counted(band.width);
    std::vector<uint32_t> lineCounts(band.height);
    for (uint32_t y = 0; y < band.height; ++y) {
      MarkLine(band, y, rule, paper, counted);
      lineCounts[y] = static_cast<uint32_t>(std::count(counted.begin(), counted.end(), 1));
    }
    lines = SpanOver(lineCounts, band.width / kLineFloorDivisor);
    std::vector<uint32_t> columnCounts(band.width);
    for (uint32_t y = lines.first; y < lines.first + lines.count; ++y) {
      MarkLine(band, y, rule, paper, counted);
      for (uint32_t x = 0; x < band.width; ++x) columnCounts[x] += counted[x];
    }
    if (lines.count != 0) columns = SpanOver(columnCounts, lines.count / kColumnFloorDivisor);
  }
  const bool paperFound = lines.count != 0 && columns.count != 0;
  record->dwX = paperFound ? columns.first : 0;
  record->dwY = paperFound ? lines.first : 0;
  record->dwWidth = paperFound ? columns.count : 0;
  record->dwLength = paperFound ? lines.count : 0;
  return VYRPIX_OK;
}

}  // namespace vyrpix
