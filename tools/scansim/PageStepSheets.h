// Sheets for the page steps a host asks of whole pages: text in the
// system's bitmap font (lines of sentences, whose ascenders and descenders
// tell which way the text runs), paper fibres, the short faint strands a
// blank sheet of real paper shows, and a barcode label at a known place. Everything is seeded and the same on
// every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scansim/CodeSheets.h"
#include "tools/scansim/DetectionSheets.h"

namespace scansim {

// Lines of seeded sentences in the bitmap font on paper 250, glyph cells
// of about 3 mm (36 pixels at 300 dpi), inside a margin of a third of an
// inch; gray or colour (the ink black).
SheetImage MakeFontTextSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed);

// `count` fibres at seeded places: strands of `lengthPixels` wandering a
// pixel at a time, one pixel wide, `depth` levels darker than the paper
// they lie on.
void AddFibres(SheetImage& sheet, uint32_t count, uint32_t lengthPixels, uint8_t depth, uint32_t seed);

// A Code 39 label carrying kLabelCodeText, upright, an inch from the
// sheet's left and top edges, modules of a hundredth of an inch and bars
// half an inch high; answers the box of the pixels inked.
constexpr const char* kLabelCodeText = "VYR-45";
SheetRect DrawCodeLabel(SheetImage& sheet);

// The codes a reader finds at any angle, each at a known place, modules of
// 1/75 inch and bars half an inch high, drawn in this order: a Code 128
// upright and a Code 39 turned by 90 degrees in the top inch, an EAN-13
// turned by 270 to their right, and a second Code 128 turned by 30 degrees
// below them (the sheet at least 7 x 4.5 inches). Answers what each code
// carries and the box of its pixels.
struct PlacedCode {
  BarKind kind;
  std::string text;  // as a reader reports it (EAN-13 with its check)
  int angle;         // degrees, clockwise
  SheetRect box;
};
std::vector<PlacedCode> DrawAnyAngleCodes(SheetImage& sheet);

// Fine specks over `area`, as a worn print shows them: in a seeded fifth
// of the 2 x 2 blocks of pixels (counted from the sheet's corner) one
// paper pixel darkened to `level`. A reading at the sheet's resolution
// meets them; averaged to half of it, no block holds two, and a block of
// paper with one stays paper to a reader's threshold of 128 (above it for
// a level of 0 or more: (level + 3 x 255) / 4 > 191), while a block
// with ink keeps its side of the threshold.
void AddSpecks(SheetImage& sheet, const SheetRect& area, uint8_t level, uint32_t seed);

}  // namespace scansim
