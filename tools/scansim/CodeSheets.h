// Sheets for the code and text detectors: barcodes of the 1-D symbologies
// (test encoders: Code 39 with its full ASCII, Interleaved 2 of 5, Code
// 128, EAN-13, EAN-8, UPC-A, UPC-E), patch codes, and text in the system's
// bitmap font, with what is on the paper known to the pixel. Everything is
// seeded and the same on every platform.
//
// Geometry: pixel (x, y) covers [x, x + 1) x [y, y + 1); a shape inks the
// pixels whose centres it covers. Angles turn clockwise on the page (y
// down): a code at 0 reads left to right with its bars upright, at 90 top
// to bottom, at 180 upside down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/support/BitmapFont.h"
#include "tools/scansim/DetectionSheets.h"

namespace scansim {

enum class BarKind { Code39, Code39FullAscii, Interleaved2of5, Code128, Ean13, Ean8, UpcA, UpcE };

struct BarSymbol {
  std::vector<double> modules;  // bar, space, bar, ... in modules; no quiet zones
  std::string text;             // what the code carries, check digits included
};

// The symbol of `data`:
//   Code 39: upper-case letters, digits and - . space $ / + %; `withCheck`
//     appends the modulo-43 character; wide elements `wide` modules;
//   full ASCII: any printable character, spelled in pairs (text is the data);
//   ITF: digits (an even count once `withCheck` appends the modulo-10 one);
//   Code 128: printable ASCII (set B), or set C for an even count of digits;
//   EAN-13, EAN-8, UPC-A: 12, 7, 11 digits, the check appended; UPC-E: the
//     number system and six digits, the check taken from the UPC-A form.
// `corruptCheck` spells a wrong check (Code 39, ITF and EAN/UPC).
BarSymbol EncodeBars(BarKind kind, const std::string& data, bool withCheck = false, double wide = 3.0,
                     bool corruptCheck = false);
double SymbolLength(const BarSymbol& symbol);  // modules

struct BarPlacement {
  double centreX = 0;
  double centreY = 0;
  double module = 3;  // pixels
  double barHeight = 150;
  double angle = 0;  // degrees, clockwise
};
// Draws the bars; answers the box of the pixels inked.
SheetRect DrawBars(SheetImage& sheet, const BarSymbol& symbol, const BarPlacement& placement, uint8_t ink = 0);
// The placement of a code at 0, 90, 180 or 270 degrees whose box starts at
// (left, top), with whole-pixel edges.
BarPlacement PlaceBars(const BarSymbol& symbol, uint32_t left, uint32_t top, double module, double barHeight,
                       int angle);

// Patch codes 1 to 6: four bars of 0.08 in (narrow) or 0.20 in (wide),
// kPatchGapInches apart, kPatchLengthInches long. Orientation 0 lays the
// bars across the sheet from `offsetInches` below the top (first bar
// nearest it), 1 upright from the left, 2 from the bottom, 3 from the right.
constexpr double kPatchGapInches = 0.15;
constexpr double kPatchLengthInches = 3.0;
SheetRect DrawPatch(SheetImage& sheet, int patch, int orientation, double offsetInches = 0.4);

// Text in the font, `pixelHeight` the cell height, from (x, y) its top left.
SheetRect DrawText(SheetImage& sheet, vyrrt::FontFace face, const std::string& text, int32_t x, int32_t y,
                   uint32_t pixelHeight, Rgb ink = Gray(0));
// Lines of seeded sentences over the sheet inside `margin`, a line every
// 1.3 cells; answers the number of lines.
uint32_t DrawTextPage(SheetImage& sheet, uint32_t pixelHeight, uint32_t margin, uint32_t seed, Rgb ink = Gray(0));

// The sheet turned clockwise by quarter turns (exactly), or by any angle
// about its centre (nearest pixel, `fill` where nothing comes from).
SheetImage TurnSheet(const SheetImage& sheet, int quarterTurns);
SheetImage SkewSheet(const SheetImage& sheet, double degrees, uint8_t fill = 255);
// Sets `share` of the pixels to black, at seeded places.
void AddPepperNoise(SheetImage& sheet, double share, uint32_t seed);
// Seeded clutter beside the codes: short lines of text, boxes and rules
// in the free parts of the sheet (nothing within `keepClear` pixels of a
// rectangle of `keep`).
void AddClutter(SheetImage& sheet, const std::vector<SheetRect>& keep, uint32_t keepClear, uint32_t seed);

// A sheet's rectangle as a gray crop (for an independent reader).
SheetImage CropSheet(const SheetImage& sheet, const SheetRect& rect);

}  // namespace scansim
