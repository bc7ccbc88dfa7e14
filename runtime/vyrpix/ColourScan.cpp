// The colour and mid-tone counts of a line (see ColourScan.h).
//
// Method: one pass over the pixels. A pixel is chromatic when its largest
// channel exceeds its smallest by more than the threshold; it counts as
// colour when the two pixels before it on the line and the two above it in
// its column are chromatic too (a horizontal run and a vertical run of at
// least three). Its brightness (77 : 150 : 29) is a mid-tone when it lies
// strictly between the two levels and below the white point.
// Cost: a few compares per pixel; one byte per column of memory.
#include "runtime/vyrpix/ColourScan.h"

#include <algorithm>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint8_t kRunToCount = 3;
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
  right = std::min(right, static_cast<uint32_t>(m_vertical.size()));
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
  uint8_t horizontal = 0;
  const uint8_t* pixel = line + 3 * left;
  uint8_t* vertical = m_vertical.data();
  for (uint32_t x = left; x < right; ++x, pixel += 3) {
    const uint8_t r = pixel[0];
    const uint8_t g = pixel[1];
    const uint8_t b = pixel[2];
    const uint8_t high = std::max(r, std::max(g, b));
    const uint8_t low = std::min(r, std::min(g, b));
    const uint8_t threshold = m_colour.table != nullptr ? m_colour.table[high] : m_colour.fixed;
    const bool chromatic = high - low > threshold;
    horizontal = chromatic ? static_cast<uint8_t>(std::min<int>(horizontal + 1, kRunToCount)) : 0;
    vertical[x] = chromatic ? static_cast<uint8_t>(std::min<int>(vertical[x] + 1, kRunToCount)) : 0;
    colour += (horizontal == kRunToCount) & (vertical[x] == kRunToCount);
    const uint32_t level = (77u * r + 150u * g + 29u * b) >> 8;
    midTones += (level > lower) & (level < upper);
  }
  counts.colourPixels += colour;
  counts.midTones += midTones;
  if (colour != 0) ++counts.colourLines;
}

void ColourScan::AddGrayLine(const uint8_t* line, uint32_t left, uint32_t right, ColourCounts& counts) const {
  const uint32_t lower = m_tone.lower;
  const uint32_t upper = std::min(m_tone.upper, m_tone.whiteFrom);
  uint64_t midTones = 0;
  for (uint32_t x = left; x < right; ++x) midTones += (line[x] > lower) & (line[x] < upper);
  counts.midTones += midTones;
}

bool ColourExceeds(const ColourCounts& counts, uint32_t perMille) {
  return counts.areaPixels != 0 && counts.colourPixels * 1000 > uint64_t{perMille} * counts.areaPixels;
}

bool MidTonesBelow(const ColourCounts& counts, uint32_t perMille) {
  return counts.midTones * 1000 < uint64_t{perMille} * counts.areaPixels || counts.areaPixels == 0;
}

}  // namespace vyrpix
