// The split of a one-line colour image into its three colour lines.
#pragma once

#include "foundation/image/VyrImageRaster.h"
#include "foundation/image/VyrRaster.h"

// Sizes red, green and blue to bits per sample x width / 8 bytes each and
// fills them from a colour image one line high: from the three plane lines
// of a line-order image, or sample by sample from a 16-bit pixel-order
// image. False, with an error line, for a raster that cannot be sized, an
// image of another height, order or depth, or one whose bytes end before
// its line does; the rasters are then sized but not filled.
bool ColorToRGB(CVyrImageRaster& src, rst::CVyrRaster& red, rst::CVyrRaster& green, rst::CVyrRaster& blue);
