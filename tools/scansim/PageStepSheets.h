// Sheets for the page steps a host asks of whole pages: text in the
// system's bitmap font (lines of sentences, whose ascenders and descenders
// tell which way the text runs), paper fibres, the short faint strands a
// blank sheet of real paper shows, and a barcode label at a known place. Everything is seeded and the same on
// every platform.
#pragma once

#include <cstdint>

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

}  // namespace scansim
