// Sample sheets for the detection steps: pages whose content is known to
// the pixel, so a detector's answer can be checked against what is "on the
// paper". Every sheet is seeded and the same on every platform.
//
//   paper on a backing  a lighter sheet on a dark backing, with salt noise;
//   glyph text          lines of block glyphs, every glyph exactly one
//                       height (its connected shape spans it), hard edges;
//   stamps              glyph text with a solid red stamp;
//   fringes             black glyph text with the one- and two-pixel colour
//                       fringes a colour-gap leaves around it;
//   show-through        paper with the other side's text showing through
//                       lighter, text and a red patch;
//   shadow              a sheet whose trailing edge casts a dark band on
//                       the backing.
//
// The drawing pieces are public, so a test can build the exact page it
// needs; MakeSheet (SampleSheets.h) makes each kind with its defaults.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scansim/SampleSheets.h"

namespace scansim {

struct SheetRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};
constexpr Rgb Gray(uint8_t level) { return Rgb{level, level, level}; }

// A sheet of one level everywhere.
SheetImage MakePlainSheet(uint32_t width, uint32_t height, bool colour, uint32_t resolution, Rgb fill);
// Fills the rectangle, clipped to the sheet. On a gray sheet a colour
// becomes its brightness (77 : 150 : 29).
void FillRect(SheetImage& sheet, const SheetRect& rect, Rgb colour);
// Sets `share` (0 to 1) of the pixels to white, at seeded places.
void AddSaltNoise(SheetImage& sheet, double share, uint32_t seed);

struct GlyphText {
  uint32_t glyphHeight = 30;  // pixels: the height of every glyph
  uint32_t margin = 0;        // pixels around the text; 0: 20 mm
  Rgb ink = Gray(20);
};
// Lines of seeded words of block glyphs over the whole sheet inside the
// margin, one line every two glyph heights.
void DrawGlyphText(SheetImage& sheet, const GlyphText& text, uint32_t seed);
// Colour fringes beside every pixel of `ink`: one reddish pixel before it
// and two bluish ones after it, across and down (a colour sheet only).
void AddColourFringes(SheetImage& sheet, Rgb ink);

// Glyph text `drop` levels below a ground that shades from `top` on the
// first line to `bottom` on the last (gray). `ink` of the result marks
// where the text is: 1 for a text pixel.
struct ShadedText {
  SheetImage sheet;
  std::vector<uint8_t> ink;  // one byte a pixel
};
ShadedText MakeShadedTextSheet(uint32_t width, uint32_t height, uint32_t resolution, uint8_t top, uint8_t bottom,
                               uint8_t drop, uint32_t seed);

// A 1-bit page (lines of whole bytes, a set bit black) of glyph text with
// seeded specks: `specks` black squares of `speckSize` pixels on the
// paper, each at least two of their sizes away from the text and from
// each other. The rectangles of the specks are listed.
struct NoisyBilevel {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t resolution = 0;
  std::vector<uint8_t> bits;  // (width + 7) / 8 bytes a line
  std::vector<uint8_t> clean;  // the same page without the specks
  std::vector<SheetRect> specks;
  uint32_t BytesPerLine() const { return (width + 7) / 8; }
};
NoisyBilevel MakeNoisyBilevelSheet(uint32_t width, uint32_t height, uint32_t resolution, uint32_t specks,
                                   uint32_t speckSize, uint32_t seed);

// The level of the paper, the show-through, the text and the red patch
// of the show-through sheet.
constexpr uint8_t kShowThroughPaper = 240;
constexpr uint8_t kShowThroughLevel = 200;
constexpr uint8_t kShowThroughInk = 20;
constexpr Rgb kStampRed = Rgb{200, 40, 40};

// A form: paper with a block of black text and ruled lines in two inks
// (red above, blue below), the places of each in FormLayout.
struct FormColours {
  Rgb red = kStampRed;
  Rgb blue = Rgb{40, 40, 200};
  uint8_t paper = 240;
  uint8_t text = 0;
};
struct FormLayout {
  SheetRect text;
  SheetRect redRule;
  SheetRect blueRule;
};
// The places on a form of `width` x `height` (rules at least 2 lines thick).
FormLayout FormLayoutOf(uint32_t width, uint32_t height);
SheetImage MakeFormSheet(uint32_t width, uint32_t height, uint32_t resolution, const FormColours& colours = {});

// Whether this file draws the kind.
inline bool IsDetectionSheet(SheetKind kind) { return kind >= SheetKind::PaperOnBacking; }
// The kinds of SampleSheets.h that this file draws, on a sheet of the
// given size: MakeSheet hands them here.
SheetImage MakeDetectionSheet(SheetKind kind, uint32_t width, uint32_t height, uint32_t resolution, bool colour,
                              uint32_t seed);
std::string DetectionSheetName(SheetKind kind);

}  // namespace scansim
