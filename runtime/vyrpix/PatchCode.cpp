// Patch codes: four bars of two widths across the leading edge of a
// separator sheet.
//
// Method: lines across the bars, every 1/20 inch along them, are cut into
// runs of black and white in reading order. Four black runs in a row make
// a code when each is narrow or wide (within 35%), the white runs between
// them are bar gaps and there is paper (or the area's edge) before and
// after; the widths spell the code, first bar first. The code that reads
// on lines spanning 2 inches of the bars (one line in a row may miss)
// is the answer; when several do, the longest. Cost: one pass over the
// pixels of every twentieth-of-an-inch line of the area; memory: the runs
// of one line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/vyrpix/BlackPixels.h"

namespace vyrpix {

namespace {

constexpr vyrrt::RasterFormats kServed{true, true, true};
constexpr uint32_t kLastSlice = 255;
constexpr double kNarrowInches = 0.08;
constexpr double kWideInches = 0.20;
constexpr double kWidthTolerance = 0.35;
constexpr double kLeastGapInches = 0.03;
constexpr double kMostGapInches = 0.5;
constexpr double kQuietInches = 0.1;
constexpr double kLeastLengthInches = 2.0;
constexpr double kLinesPerInch = 20;
constexpr size_t kMissesTolerated = 1;

// The bars of patches 1 to 6 in reading order, wide as 1, the first bar
// the highest of four bits.
constexpr uint8_t kPatterns[6] = {0b1100, 0b1001, 0b1010, 0b0110, 0b0101, 0b0011};

struct Run {
  bool black = false;
  uint32_t length = 0;
};

// How the lines of a kind cross the bars.
struct Reading {
  bool downColumns = false;  // kinds 0 and 2: each line a column
  bool reversed = false;     // kinds 2 and 3: from the far edge
  double acrossDpi = 0;      // along a line: the bars' widths
  double alongDpi = 0;       // between lines: the bars' length
};

Reading ReadingOf(uint32_t kind, const vyrrt::RasterView& view) {
  Reading reading;
  reading.downColumns = kind == kVyrPixPatchDown || kind == kVyrPixPatchUp;
  reading.reversed = kind == kVyrPixPatchUp || kind == kVyrPixPatchLeft;
  reading.acrossDpi = reading.downColumns ? view.yResolution : view.xResolution;
  reading.alongDpi = reading.downColumns ? view.xResolution : view.yResolution;
  return reading;
}

// The runs of the line at `position` (a column or a row of the area), in
// reading order.
void RunsOf(const vyrrt::RasterView& view, const Span& area, const Reading& reading, uint32_t position,
            const BlackRule& rule, std::vector<Run>& runs) {
  runs.clear();
  const uint32_t first = reading.downColumns ? area.top : area.left;
  const uint32_t end = reading.downColumns ? area.bottom : area.right;
  for (uint32_t i = 0; i < end - first; ++i) {
    const uint32_t at = reading.reversed ? end - 1 - i : first + i;
    const bool black = reading.downColumns ? IsBlack(view, position, at, rule) : IsBlack(view, at, position, rule);
    if (runs.empty() || runs.back().black != black) runs.push_back(Run{black, 0});
    ++runs.back().length;
  }
}

// 1 for a wide bar, 0 for a narrow one, -1 for neither.
int BarClass(uint32_t length, double dpi) {
  const auto within = [&](double inches) { return std::abs(length - inches * dpi) <= kWidthTolerance * inches * dpi; };
  return within(kWideInches) ? 1 : within(kNarrowInches) ? 0 : -1;
}

// The first code asked for on a line of runs, 0 for none.
uint32_t CodeOnLine(const std::vector<Run>& runs, double dpi, uint32_t wanted) {
  const auto gap = [&](const Run& run) {
    return run.length >= kLeastGapInches * dpi && run.length <= kMostGapInches * dpi;
  };
  const auto quiet = [&](size_t at) { return at >= runs.size() || runs[at].length >= kQuietInches * dpi; };
  for (size_t i = 0; i + 6 < runs.size(); ++i) {
    if (!runs[i].black || (i > 0 && !quiet(i - 1)) || !quiet(i + 7)) continue;
    uint32_t pattern = 0;
    bool bars = true;
    for (size_t bar = 0; bar < 4 && bars; ++bar) {
      const int kind = BarClass(runs[i + 2 * bar].length, dpi);
      bars = kind >= 0 && (bar == 3 || gap(runs[i + 2 * bar + 1]));
      pattern = pattern << 1 | static_cast<uint32_t>(kind > 0);
    }
    if (!bars) continue;
    for (uint32_t code = 1; code <= 6; ++code) {
      if (kPatterns[code - 1] == pattern && (wanted & (1u << (code - 1))) != 0) return code;
    }
  }
  return 0;
}

// The code read over the longest stretch of lines, when that stretch
// spans at least `leastLines` lines; 0 otherwise.
uint32_t LongestCode(const std::vector<uint32_t>& codes, size_t leastLines) {
  uint32_t best = 0;
  size_t bestSpan = 0;
  for (uint32_t code = 1; code <= 6; ++code) {
    size_t start = 0, lastHit = 0;
    bool open = false;
    for (size_t k = 0; k < codes.size(); ++k) {
      if (codes[k] != code) continue;
      if (!open || k - lastHit > kMissesTolerated + 1) start = k;
      open = true;
      lastHit = k;
      const size_t span = lastHit - start + 1;
      if (span > bestSpan) best = code, bestSpan = span;
    }
  }
  return bestSpan >= leastLines ? best : 0;
}

uint32_t CheckPatchCall(const VYRPIXIMAGEINFO* image, const VYRPIXPATCHCODE* record, vyrrt::RasterView& view) {
  if (const uint32_t code = CheckCall(record, image, kServed, view); code != VYRPIX_OK) return code;
  if (record->dwKind > kVyrPixPatchLeft || record->dwSlice > kLastSlice) return VYRPIX_E_PARAMETER;
  if (view.xResolution < 1 || view.yResolution < 1) return VYRPIX_E_PARAMETER;
  return VYRPIX_OK;
}

}  // namespace

uint32_t DetectPatchCodeOperation(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record) {
  vyrrt::RasterView view;
  if (const uint32_t code = CheckPatchCall(image, record, view); code != VYRPIX_OK) return code;
  const Span area = ClipToPage(record->rArea, view);
  const Reading reading = ReadingOf(record->dwKind, view);
  const uint32_t wanted = (record->dwTypes & kVyrPixPatchTypes) != 0 ? record->dwTypes : kVyrPixPatchTypes;
  const BlackRule rule{record->dwSlice, view.bits != 1 || image->lPixelFlavor != 1};
  std::vector<uint32_t> codes;
  if (!area.Empty()) {
    const double step = std::max(1.0, reading.alongDpi / kLinesPerInch);
    const uint32_t first = reading.downColumns ? area.left : area.top;
    const uint32_t end = reading.downColumns ? area.right : area.bottom;
    std::vector<Run> runs;
    for (double at = first + step / 2; at < end; at += step) {
      RunsOf(view, area, reading, static_cast<uint32_t>(at), rule, runs);
      codes.push_back(CodeOnLine(runs, reading.acrossDpi, wanted));
    }
  }
  const auto leastLines = static_cast<size_t>(std::ceil(kLeastLengthInches * kLinesPerInch));
  record->dwResult = LongestCode(codes, leastLines);
  return VYRPIX_OK;
}

uint32_t PatchSearchAreaOperation(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record) {
  vyrrt::RasterView view;
  if (const uint32_t code = CheckPatchCall(image, record, view); code != VYRPIX_OK) return code;
  const Reading reading = ReadingOf(record->dwKind, view);
  const uint32_t extent = reading.downColumns ? view.height : view.width;
  const auto leading =
      static_cast<int32_t>(std::min<double>(extent, std::round(kVyrPixPatchSearchInches * reading.acrossDpi)));
  const auto width = static_cast<int32_t>(view.width), height = static_cast<int32_t>(view.height);
  switch (record->dwKind) {
    case kVyrPixPatchDown:
      record->rArea = VYRPIXRECT{0, 0, width, leading};
      break;
    case kVyrPixPatchRight:
      record->rArea = VYRPIXRECT{0, 0, leading, height};
      break;
    case kVyrPixPatchUp:
      record->rArea = VYRPIXRECT{0, height - leading, width, height};
      break;
    default:
      record->rArea = VYRPIXRECT{width - leading, 0, width, height};
      break;
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
