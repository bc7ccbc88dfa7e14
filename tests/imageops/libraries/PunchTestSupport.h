// Pages of the punch-hole tests: a text page whose text runs into the edge
// bands, so that holes are looked for among glyphs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/scansim/CorrectionSheets.h"

namespace punchtest {

constexpr double kMmPerInch = 25.4;
constexpr uint8_t kPaper = 240;

inline uint32_t Pixels(double mm, uint32_t resolution) {
  return static_cast<uint32_t>(std::lround(mm * resolution / kMmPerInch));
}

// A text page of `heightMm` whose text runs into the edge bands (from 17 mm
// of the left and right edges, 10 mm of the top and bottom), so the holes
// are looked for among glyphs; 12 mm from an edge, the paper around a hole
// is plain.
inline scansim::SheetImage TextPage(uint32_t resolution = 300, bool colour = false, double heightMm = 200) {
  const auto pixels = [resolution](double mm) { return Pixels(mm, resolution); };
  scansim::SheetImage page =
      scansim::MakePlainSheet(pixels(210), pixels(heightMm), colour, resolution, scansim::Gray(kPaper));
  scansim::SheetImage text =
      scansim::MakePlainSheet(pixels(210 - 34), pixels(heightMm - 20), colour, resolution, scansim::Gray(kPaper));
  scansim::GlyphText glyphs;
  glyphs.glyphHeight = pixels(2.5);
  glyphs.margin = 1;
  scansim::DrawGlyphText(text, glyphs, 3);
  const uint32_t left = pixels(17);
  const uint32_t top = pixels(10);
  for (uint32_t y = 0; y < text.height; ++y) {
    std::memcpy(page.pixels.data() + (uint64_t{top + y} * page.width + left) * page.samplesPerPixel, text.Line(y),
                text.BytesPerLine());
  }
  return page;
}

}  // namespace punchtest
