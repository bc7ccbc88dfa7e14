// Colour pages in plane order (each line the red, green and blue plane
// lines one after the other) brought into pixel order (R, G, B per pixel),
// in the image's own buffer.
//
// Method: line by line, the three plane lines are interleaved into a line
// buffer and copied back at the pixel-order line's place; a pixel-order
// line (3 x width bytes) never starts past its plane-order line (3 x bytes
// per line), so no byte is overwritten before it is read. Cost: one pass
// over the page and one line of extra memory; no second page is made.
#pragma once

#include "foundation/results/VyrImageRasterAndInformation.h"

namespace planeorder {

// True for three 8-bit samples per pixel in plane order.
bool IsPlaneOrder8(const CVyrImageRaster& image);

// Interleaves an 8-bit plane-order image into pixel order (bytes per line
// 3 x width, RGB order 0). Other images are left as they are and answer
// true; an image whose buffer does not hold its lines, or that lives in a
// file, answers false unchanged.
bool InterleaveInPlace(CVyrImageRasterAndInformation& image);

}  // namespace planeorder
