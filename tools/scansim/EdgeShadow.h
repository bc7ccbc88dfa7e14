// The shadow a sheet's edge casts on the backing: the lamp lights the
// paper path at a slant, so right past the edge the paper stands in the
// light and the backing lies in its shadow, a band of lines darker than
// the paper. It falls beyond the edge the light comes from: the leading
// edge of a sheet fed as it lies (the band above the paper's first line),
// the trailing edge of one fed turned by 180 degrees (below its last).
//
// Cost: one write per sample of the band.
#pragma once

#include <cstdint>

#include "tools/scansim/SampleSheets.h"

namespace scansim {

struct EdgeShadow {
  uint32_t lines = 0;  // the band's height
  uint8_t level = 0;   // what the backing reads in it
};
// The band of a resolution: a millimetre (resolution / 25 lines, at least
// one) at level 120, as the shadow sample sheet has it.
EdgeShadow EdgeShadowAt(uint32_t resolution);

// Darkens the band beyond the paper's edge: `edge` is the paper's first
// line when the band lies above it (`above`), the first line past the
// paper when it lies below. Lines outside the sheet are left out.
void CastEdgeShadow(SheetImage& sheet, uint32_t edge, bool above, const EdgeShadow& shadow);

// A sheet of `paperLines` of paper (`paper`) from line `paperTop` on, the
// backing (`backing`) around it, and the edge's shadow above the paper or
// below it.
SheetImage MakeShadowedSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t paperTop,
                             uint32_t paperLines, bool above, uint8_t paper, uint8_t backing);

}  // namespace scansim
