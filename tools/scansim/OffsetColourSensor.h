// The colour sensor's three lines lie a little apart along the paper path,
// so the red, green and blue samples of one raw line are read from
// slightly different places of the sheet, and edges across the feed come
// out with colour fringes until the product realigns them.
//
// Where the lines lie depends on the resolution the sensor reads at (the
// scanner drives the sensor differently per resolution): in 1/64 line,
//
//   100, 150 dpi   red 104, green 144, blue 152
//   200 dpi        red  96, green 136, blue 144
//   240, 300 dpi   red  84, green 116, blue 116
//
// A line at position p reads the sheet (g - p) / 64 lines further along
// than the green one: at 300 dpi red reads half a line ahead, blue with
// green. From 400 dpi up the scanner realigns its lines itself before it
// sends them, so the raw stream is aligned there (and the product leaves
// its own realignment out).
//
// A raw line integrates the paper over one line's height, so a line read
// a fraction of a line off takes the two sheet lines it overlaps in
// proportion (in 1/64, rounded); past the sheet it reads the backing.
// Cost: one multiply-add pair per sample.
#pragma once

#include <cstdint>

#include "tools/scansim/SampleSheets.h"

namespace scansim {

constexpr int32_t kSensorLineFractions = 64;  // positions in 1/64 line

// How far along the sheet each colour line reads, from the green one, in
// 1/64 line (positive: further along the sheet). All 0 where the scanner
// sends aligned lines (400 dpi and up, and resolutions without an entry).
struct ColourLineLead {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  bool IsAligned() const { return red == 0 && green == 0 && blue == 0; }
};
ColourLineLead ColourLineLeadAt(uint32_t yResolution);

// The sheet as the offset lines read it at `yResolution`: each colour of
// line y taken from the sheet at y + lead / 64, lines past the sheet being
// `backing`. A gray sheet, or an aligned resolution, comes back as it is.
SheetImage ReadThroughOffsetLines(const SheetImage& sheet, uint32_t yResolution, uint8_t backing);

// What a linear realignment of those lines gives (each colour of line y
// taken back from line y - lead / 64 of the raw sheet, the first and last
// raw lines standing for the lines beyond them): the sheet with its red
// and blue edges where the green ones are, softened by the two
// interpolations (a sharp edge half a line off keeps a quarter step on
// either side).
SheetImage RealignOffsetLines(const SheetImage& raw, uint32_t yResolution);

}  // namespace scansim
