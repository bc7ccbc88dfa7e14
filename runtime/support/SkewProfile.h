// The slant of a 1-bit page's text lines.
//
// Method: the black pixels are projected onto lines sheared by each
// candidate angle (y - x tan a); text lines fall into few rows of the
// profile when the angle is theirs, so the profile's energy (the sum of its
// squared counts) is greatest there. A coarse search in 0.1-degree steps is
// refined in 0.01-degree steps about the best. Cost: black pixels x
// (2 x maxDegrees / 0.1 + 21) additions.
#pragma once

#include "runtime/support/RasterView.h"

namespace vyrrt {

// Degrees, positive when the lines fall to the right (y down); the page's
// set bits are black when `setBitBlack`. 0 for a page without black.
double TextLineAngle(const RasterView& bilevel, bool setBitBlack, double maxDegrees = 5);

}  // namespace vyrrt
