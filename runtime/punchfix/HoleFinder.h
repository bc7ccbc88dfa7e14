// Finding punch holes on one image (the rules are those of PunchfixApi.h)
// and keeping those a second image confirms at their mirror place.
//
// Method: only the four 25 mm edge bands are looked at, each as a strip of
// its own (the top and bottom bands the whole width, the left and right
// ones the whole height), labelled into 8-connected dark components
// (runtime/support/Components.h); a component touching a strip's inner
// side may go on beyond the band and is no hole, and a hole in a corner,
// found by two strips, is kept once. Each component is then measured
// against the hole rules from its bounding box and area. Cost: one pass
// over the bands (about two fifths of an A4 page) plus the labelling's
// union-find; the middle of the page is never read.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/punchfix/HoleSet.h"
#include "runtime/punchfix/PunchImage.h"

namespace punchfix {

std::vector<Hole> FindHoles(const PunchImage& image, uint32_t level);

// The holes of `first` that `second` has a hole within 2 mm of the mirror
// place of: x mirrored across `mirror`'s width, or y across its height
// when the sides are aligned.
std::vector<Hole> MirroredHoles(const std::vector<Hole>& first, const std::vector<Hole>& second,
                                const PunchImage& mirror, bool sidesAligned);

}  // namespace punchfix
