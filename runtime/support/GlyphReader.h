// Template reading of lines printed in the system's bitmap font (the text
// face for fields, the MICR face for cheque code lines).
//
// Method: the ink of an area (one byte a pixel, nonzero ink) is cleaned of
// speckle; lines are the runs of the row profile, runs closer than a
// third of the tallest one joined (the dot of an i, the two halves of a
// colon). Within a line the grid unit is the height from the line's top
// to its baseline (the most common foot of its pieces) over the glyphs'
// nine rows above the baseline. Each glyph of the face is laid over a
// piece at that unit and scored by normalised correlation of ink and
// template (0-100); the best and the second best are kept.
//  - Text lines cut characters at the gaps of the column profile; a gap
//    wider than the line's usual gap by over half a character's advance
//    is a space (two advances: two spaces).
//  - MICR lines step along the fixed pitch of the face (several of its
//    symbols are made of separate bars, so gaps cannot cut them); an
//    empty cell is a space.
// Cost: one pass over the area for the profiles and the speckle, then per
// character and per template one pass over the character's cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/support/BitmapFont.h"

namespace vyrrt {

struct InkMask {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> ink;  // width x height, nonzero ink

  bool At(uint32_t x, uint32_t y) const { return ink[static_cast<size_t>(y) * width + x] != 0; }
};

// Character classes a reader may be limited to (0: all).
enum : uint32_t {
  kGlyphDigits = 1,
  kGlyphCapitals = 2,
  kGlyphSmall = 4,
  kGlyphPunctuation = 8,
};
bool GlyphInClasses(char code, uint32_t classes);

// Clears ink pixels with fewer than three inked neighbours (specks) and
// fills paper pixels with more than six (pin holes in strokes).
void CleanSpeckle(InkMask& mask);

struct ReadChar {
  char code = ' ';
  uint8_t score = 0;  // 0-100
  char second = ' ';
  uint8_t secondScore = 0;
  // The character's ink (a space: the gap), inclusive, in mask pixels.
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

struct InkLine {
  uint32_t top = 0;
  uint32_t bottom = 0;  // inclusive
};
std::vector<InkLine> FindInkLines(const InkMask& mask);

// The characters of one line; `classes` as above (text face only).
std::vector<ReadChar> ReadTextLine(const InkMask& mask, const InkLine& line, uint32_t classes);
std::vector<ReadChar> ReadMicrLine(const InkMask& mask, const InkLine& line);

// The string of a reading: the best codes, or the second ones.
std::string CodesOf(const std::vector<ReadChar>& chars, bool second = false);

}  // namespace vyrrt
