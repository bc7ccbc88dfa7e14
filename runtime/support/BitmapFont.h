// The system's bitmap font: letters, digits and punctuation in a text
// face, and the digits with the four MICR symbols (E-13B style: 'T'
// transit, 'U' on-us, 'A' amount, '-' dash) in a MICR face.
//
// Every glyph lies on one grid of kGlyphColumns x kGlyphRows cells:
// capitals and digits stand on the baseline from the top row, lower-case
// letters fill the x-height band and reach above it (ascenders) or below
// the baseline (descenders). A reader (OCR, MICR) can take the grids as
// its templates; a renderer lays text out at any height as spans of ink,
// each grid cell becoming a block of pixels (nearest-neighbour scaling,
// so strokes keep their proportions). Cost: a span per ink run of a grid
// row per pixel row drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>  // the spans

namespace vyrrt {

enum class FontFace { Text, Micr };

constexpr uint32_t kGlyphColumns = 5;
constexpr uint32_t kGlyphRows = 12;
constexpr uint32_t kCellColumns = 6;     // a glyph and the gap after it
constexpr uint32_t kXHeightTopRow = 3;   // the first row of the x-height band
constexpr uint32_t kBaselineRow = 9;     // the first row below the baseline
constexpr uint32_t kDescenderRows = 3;   // rows below the baseline

struct Glyph {
  char code = 0;
  // One mask per grid row, the leftmost column in bit kGlyphColumns - 1.
  uint8_t rows[kGlyphRows] = {};
  bool Ink(uint32_t column, uint32_t row) const { return (rows[row] >> (kGlyphColumns - 1 - column)) & 1; }
};

// The glyphs of a face, in no particular order.
struct GlyphSet {
  const Glyph* glyphs = nullptr;
  size_t count = 0;
  const Glyph* begin() const { return glyphs; }
  const Glyph* end() const { return glyphs + count; }
};
GlyphSet GlyphsOf(FontFace face);
// The glyph of a character, null when the face has none (a space has a
// glyph without ink).
const Glyph* FindGlyph(FontFace face, char code);

// A horizontal run of ink: pixels [left, right) of row `y`, from the top
// left of the text's first cell.
struct InkSpan {
  int32_t left = 0;
  int32_t right = 0;
  int32_t y = 0;
};

// A cell `pixelHeight` pixels high is CellWidth(pixelHeight) wide.
uint32_t CellWidth(uint32_t pixelHeight);
// The width of a line of text: one cell per character.
uint32_t TextWidth(std::string_view text, uint32_t pixelHeight);
// The spans of a line of text whose cells are `pixelHeight` high (at
// least kGlyphRows would keep every grid row; fewer drop rows evenly).
// Characters the face lacks are left blank.
std::vector<InkSpan> LayOutText(FontFace face, std::string_view text, uint32_t pixelHeight);

}  // namespace vyrrt
