// Deleting punch holes: every disc of a handle, widened by 0.5 mm, takes
// the paper around it, read from a 1 mm ring just outside the widened disc
// (the bit most of the ring has on a 1-bit image, the ring's mean plane by
// plane otherwise). The widening covers the soft rim a scanner sees around
// a hole, which is lighter than the detection level and would otherwise
// stay as a grey circle. Pixels outside the discs are not written.
// Cost: two passes over each disc's bounding square.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/punchfix/HoleSet.h"
#include "runtime/punchfix/PunchImage.h"

namespace punchfix {

// Answers how many holes were filled (a hole whose ring lies wholly off
// the image is left alone).
int32_t FillHoles(const PunchImage& image, const std::vector<Hole>& holes);

}  // namespace punchfix
