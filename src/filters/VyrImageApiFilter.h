// The band filter the exported image API runs on a host's image: the sRGB
// step of a Korrix filter over a settings model without a scanner.
#pragma once

#include "foundation/results/VyrImageRasterAndInformation.h"

// The step on the image as a whole front page; its answer (false also when
// the filter cannot be made).
bool RunImageApiSrgbStep(CVyrImageRasterAndInformation& image);
