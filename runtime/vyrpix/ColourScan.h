// What the two colour decisions count on a line of pixels: colour (pixels
// whose channels spread wider than the colour threshold) and mid-tones
// (brightness between two levels and below the tone curve's white point),
// each only in solid patches at least three pixels wide and three lines
// high: the one- and two-pixel colour fringes and the soft edges around
// black text are neither colour nor gray.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/support/RasterView.h"

namespace vyrpix {

// The colour threshold of a pixel: fixed (from the sensitivity), or the
// caller's table at the pixel's brightest channel.
struct ColourRule {
  const uint8_t* table = nullptr;  // null: `fixed` for every pixel
  uint8_t fixed = 0;

  // Sensitivity 1 to 7 (0 counts as 4, above 7 as 7): a higher value asks
  // for a wider spread, as the threshold tables of the sensor models do.
  static uint8_t ThresholdOfSensitivity(uint32_t sensitivity);
};

struct ToneRule {
  uint32_t lower = 0;        // mid-tones lie above this level ...
  uint32_t upper = 0;        // ... below this one
  uint32_t whiteFrom = 256;  // ... and below this one
};

struct ColourCounts {
  uint64_t areaPixels = 0;
  uint64_t colourPixels = 0;
  uint64_t midTones = 0;
  uint32_t colourLines = 0;
};

// A scan over lines, carrying the vertical runs of colour from line to line
// in the caller's counters (one per column of the lines, saturating at 3),
// so a band-by-band caller can keep them between bands; the runs of
// mid-tones live in the scan.
class ColourScan {
 public:
  ColourScan(const ColourRule& colour, const ToneRule& tone, std::vector<uint8_t>& vertical)
      : m_colour(colour), m_tone(tone), m_vertical(vertical), m_toneVertical(vertical.size(), 0) {}

  // Adds pixels [left, right) of one line of `channels` samples; the
  // counters must cover `right` columns.
  void AddLine(const uint8_t* line, uint32_t channels, uint32_t left, uint32_t right, ColourCounts& counts);
  // The same, pixel by pixel in one plain loop: the reference the faster
  // AddLine is checked against.
  void AddLineReference(const uint8_t* line, uint32_t channels, uint32_t left, uint32_t right, ColourCounts& counts);

 private:
  // The members of the line's pixels [left, right): colour and mid-tone
  // flags, one byte each.
  void MarkColourLine(const uint8_t* pixels, uint32_t count);
  void MarkGrayLine(const uint8_t* samples, uint32_t count);

  ColourRule m_colour;
  ToneRule m_tone;
  std::vector<uint8_t>& m_vertical;
  std::vector<uint8_t> m_toneVertical;
  std::vector<uint8_t> m_colourFlags;
  std::vector<uint8_t> m_toneFlags;
};

// Whether the counted colour exceeds `perMille` of the area.
bool ColourExceeds(const ColourCounts& counts, uint32_t perMille);
// Whether the mid-tones stay under `perMille` of the area.
bool MidTonesBelow(const ColourCounts& counts, uint32_t perMille);

}  // namespace vyrpix
