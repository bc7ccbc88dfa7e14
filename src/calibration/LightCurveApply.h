// The light curve applied to a white shading line: the first curve made for
// the line's side, colour mode and resolution corrects every white sample
// above the black one by its value along the sensor. Cost: one pass over
// the line per colour; the search reads each curve's record once.
#pragma once

#include <cstdint>

#include "calibration/LightCurveAdjustData.h"
#include "foundation/image/VyrImageInfo.h"

namespace vyrcal {

// Whether a curve is the one for a line: its side, its colour mode (a
// drop-out line of one sample takes a colour curve, an emphasis line a
// curve made for emphasis, a plain line one made for neither) and its X
// resolution, and usable.
bool LightCurveFits(const tagLCAINFOHEADER& curve, const VYRIMAGEINFO& white, uint32_t side, uint32_t dropOut,
                    uint32_t emphasis);
// Corrects the white line in place with the first fitting curve of
// `curves`; false, the line unchanged, when none fits. Only the samples
// that both lines' data and the curve's values hold are touched: a line
// wider than the curve keeps its last pixels, a curve that ends early
// leaves the rest.
bool ApplyLightCurve(CLightCurveAdjustData& curves, const VYRIMAGEINFO& black, VYRIMAGEINFO& white, uint32_t side,
                     uint32_t dropOut, uint32_t emphasis);

}  // namespace vyrcal
