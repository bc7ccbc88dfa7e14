// How one corrected line of the colour-gap correction is made from the
// sensor lines around it.
//
// A plane offset by o = whole + fraction / 64 lines takes line y + whole
// with weight 64 - fraction and line y + whole + 1 with weight fraction.
// Gathered by line, the three planes need a few source lines (two at the
// usual half-line offset), each with one weight per byte of a line, so a
// corrected line is a weighted sum of whole lines: a loop the compiler
// vectorises, where a pixel-by-pixel loop (one plane at a time) runs about
// ten times slower than a copy. The weights of each plane add up to 64 and
// the sum is rounded, so the result is exact integer arithmetic.
// Cost: one multiply-add per byte and source line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

constexpr int32_t kGapFractions = 64;  // the positions' unit: 1/64 line

struct GapShift {
  int32_t whole = 0;      // lines, rounded down
  int32_t fraction = 0;   // 0 to 63, in 1/64 line
};

// Where each plane's corrected lines come from.
struct GapGeometry {
  GapShift planes[3];
  uint32_t reach = 0;   // the largest offset in lines, rounded up
  uint32_t held = 1;    // lines every call holds back: the reach + 1
  uint32_t behind = 0;  // lines before a corrected line that it reads
  uint32_t ahead = 0;   // lines after it that it reads

  // VYRPIX_E_PARAMETER for an offset beyond kVyrPixColorGapMaxOffset lines.
  static uint32_t Make(const VYRPIXCOLORGAPPARAM& parameter, bool upsideDown, GapGeometry& geometry);
};

// A source line at `offset` lines from the corrected line, weighted per
// byte of a pixel-ordered line.
struct BlendTerm {
  int32_t offset = 0;
  std::vector<uint8_t> weights;
};

std::vector<BlendTerm> BlendTerms(const GapGeometry& geometry, uint32_t width);

// out = the rounded weighted sum of the terms' lines (sources[i] is term
// i's line), `bytes` long; `scratch` holds `bytes` sums.
void BlendLine(const std::vector<BlendTerm>& terms, const uint8_t* const* sources, uint8_t* out, size_t bytes,
               uint16_t* scratch);

}  // namespace vyrpix
