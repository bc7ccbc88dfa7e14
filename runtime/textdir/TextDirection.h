// Which way the text of a 1-bit page runs, by projection profiles.
//
// Method: isolated black pixels (speckle) are dropped first. The stroke
// width s is the most common length of the black runs along the rows.
// The page is cut into strips half an inch wide, upright ones and lying
// ones; each upright strip gives the profile of ink per row, each lying
// strip the profile of ink per column. Lines of text make the profile
// across them swing between full lines and empty gaps at the scale of the
// line pitch, while the profile along them only swings at the scale of a
// character: smoothed over six strokes (about a character's width) the
// first keeps its swing and the second loses it, so the axis whose
// smoothed profiles vary more (squared coefficient of variation between
// the first and last ink and a smoothing width of paper beyond, weighted
// by ink) is the axis across the lines. On that axis each strip's
// profile is cut into lines; a line's core is the band where the profile
// stands at a third of its peak or more (the x-height band, where every
// letter has ink); ascenders, capitals and digits put ink on the side of
// the core where the letters' tops are, descenders on the other, and
// ascenders win in any running text. Lines shorter than 1/25 inch or
// under three a strip, or too little ink beside the cores, tell nothing. Half-inch strips keep a skew of a
// degree or two below a stroke within a strip.
//
// Cost: one pass over the page's bytes to clean it and one to count runs
// and profiles (bits of nonzero bytes only), then linear work in the
// profiles' lengths. Memory: a cleaned copy of the page and the profiles
// (about 2 x (width + height) x strips counts).
#pragma once

#include <cstdint>

namespace textdir {

// Lines of `stride` bytes, most significant bit first, the set bit black.
struct Bilevel {
  const uint8_t* data = nullptr;
  uint32_t stride = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t resolution = 0;  // dots per inch
};

struct Direction {
  bool found = false;    // false: too little text, or no side that wins
  uint32_t degrees = 0;  // the content's clockwise turn from upright: 0, 90, 180, 270
  uint32_t lines = 0;    // the most lines of text any strip crossed
};

Direction RecognizeDirection(const Bilevel& page);

}  // namespace textdir
