// The line kernel of the full-colour drop: 24-bit pixels to 8-bit gray, a
// pixel of a chosen hue, saturated and bright enough, taking its strongest
// channel (drop-out) or its weakest (emphasis), any other the weighted gray
// (307 R + 604 G + 113 B) >> 10.
//
// Method. The plain loop tests every pixel: value and saturation first by
// integer products (no division), the hue only for a pixel that passes,
// exactly in whole degrees, looked up in the rule's table of selected hues.
// The fast form takes sixteen pixels a step where the processor has byte
// shuffles: it splits them into their colours, computes their weighted
// grays and the value and saturation tests in vector code, stores the
// grays, and only for the pixels that pass (few on a form: paper and text
// are gray) runs the plain test. Cost: one pass; the plain loop a few
// comparisons a pixel and a division for saturated pixels, the fast one
// about a vector instruction a pixel (ColorDropBenchmark).
#pragma once

#include <bitset>
#include <cstdint>

namespace vyrpix {

// The whole-unit hue (0..359) of a pixel's bytes, 0 for a gray one.
uint32_t HueOf(uint32_t r, uint32_t g, uint32_t b);

struct FullColorDropRule {
  bool dropOut = true;
  uint32_t leastSaturation = 0;  // trunc(255 (max - min) / max) must reach it
  uint32_t leastValue = 0;       // max must reach it
  std::bitset<360> hues;         // the hues within range of a target
};

// One line: `width` pixels of `in` into `width` gray bytes of `out`.
void FullColorDropLinePlain(const uint8_t* in, uint8_t* out, uint32_t width, const FullColorDropRule& rule);
void FullColorDropLine(const uint8_t* in, uint8_t* out, uint32_t width, const FullColorDropRule& rule);

}  // namespace vyrpix
