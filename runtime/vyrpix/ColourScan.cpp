// The colour and mid-tone counts of a line (see ColourScan.h).
//
// Method: one pass over the pixels. A pixel is chromatic when its largest
// channel exceeds its smallest by more than the threshold, and a mid-tone
// when its brightness (77 : 150 : 29) lies strictly between the two levels
// and below the white point. For each of the two, every column counts its
// pixels in a row down to the current line (up to 3); a pixel counts when
// it and the two before it on the line have such runs of 3, that is when it
// closes a solid 3 x 3 block. A fringe or an edge one or two pixels wide
// never closes one, not even where two of them meet in a corner.
// Cost: a few compares per pixel; two bytes per column of memory.
#include "runtime/vyrpix/ColourScan.h"

#include <algorithm>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint8_t kRunToCount = 3;

// Advances a column's run and the line's run of full columns; true when
// the pixel closes a solid block.
inline bool ClosesBlock(bool member, uint8_t& column, uint8_t& line) {
  column = member ? static_cast<uint8_t>(std::min<int>(column + 1, kRunToCount)) : 0;
  line = column == kRunToCount ? static_cast<uint8_t>(std::min<int>(line + 1, kRunToCount)) : 0;
  return line == kRunToCount;
}
constexpr uint32_t kDefaultSensitivity = 4;
constexpr uint32_t kLastSensitivity = 7;

}  // namespace

uint8_t ColourRule::ThresholdOfSensitivity(uint32_t sensitivity) {
  if (sensitivity == 0) sensitivity = kDefaultSensitivity;
  sensitivity = std::min(sensitivity, kLastSensitivity);
  return static_cast<uint8_t>(8 + 12 * sensitivity);
}

void ColourScan::AddLine(const uint8_t* line, uint32_t channels, uint32_t left, uint32_t right,
                         ColourCounts& counts) {
  right = std::min(right, static_cast<uint32_t>(std::min(m_vertical.size(), m_toneVertical.size())));
  if (left >= right) return;
  counts.areaPixels += right - left;
  if (channels == 3) {
    AddColourLine(line, left, right, counts);
  } else {
    AddGrayLine(line, left, right, counts);
  }
}

void ColourScan::AddColourLine(const uint8_t* line, uint32_t left, uint32_t right, ColourCounts& counts) {
  const uint32_t lower = m_tone.lower;
  const uint32_t upper = std::min(m_tone.upper, m_tone.whiteFrom);
  uint64_t colour = 0;
  uint64_t midTones = 0;
  uint8_t colourRun = 0;
  uint8_t toneRun = 0;
  const uint8_t* pixel = line + 3 * left;
  uint8_t* vertical = m_vertical.data();
  uint8_t* toneVertical = m_toneVertical.data();
  for (uint32_t x = left; x < right; ++x, pixel += 3) {
    const uint8_t r = pixel[0];
    const uint8_t g = pixel[1];
    const uint8_t b = pixel[2];
    const uint8_t high = std::max(r, std::max(g, b));
    const uint8_t low = std::min(r, std::min(g, b));
    const uint8_t threshold = m_colour.table != nullptr ? m_colour.table[high] : m_colour.fixed;
    colour += ClosesBlock(high - low > threshold, vertical[x], colourRun);
    const uint32_t level = (77u * r + 150u * g + 29u * b) >> 8;
    midTones += ClosesBlock((level > lower) & (level < upper), toneVertical[x], toneRun);
  }
  counts.colourPixels += colour;
  counts.midTones += midTones;
  if (colour != 0) ++counts.colourLines;
}

void ColourScan::AddGrayLine(const uint8_t* line, uint32_t left, uint32_t right, ColourCounts& counts) {
  const uint32_t lower = m_tone.lower;
  const uint32_t upper = std::min(m_tone.upper, m_tone.whiteFrom);
  uint64_t midTones = 0;
  uint8_t toneRun = 0;
  uint8_t* toneVertical = m_toneVertical.data();
  for (uint32_t x = left; x < right; ++x) {
    midTones += ClosesBlock((line[x] > lower) & (line[x] < upper), toneVertical[x], toneRun);
  }
  counts.midTones += midTones;
}

bool ColourExceeds(const ColourCounts& counts, uint32_t perMille) {
  return counts.areaPixels != 0 && counts.colourPixels * 1000 > uint64_t{perMille} * counts.areaPixels;
}

bool MidTonesBelow(const ColourCounts& counts, uint32_t perMille) {
  return counts.midTones * 1000 < uint64_t{perMille} * counts.areaPixels || counts.areaPixels == 0;
}

}  // namespace vyrpix
