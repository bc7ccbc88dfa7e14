// Colour pages in plane order (each line the red, green and blue plane
// lines one after the other) brought into pixel order (R, G, B per pixel),
// in the image's own buffer.
//
// Method: line by line, the red and green plane lines are copied aside and
// interleaved with the blue plane line, read where it lies, straight into
// the pixel-order line's place. A pixel-order line (3 x width bytes) never
// starts past its plane-order line (3 x bytes per line), and up to pixel i
// the pixel line's 3 (i + 1) bytes end before the blue plane's sample
// i + 1 (it starts 2 x bytes per line in), so no byte is overwritten
// before it is read, whatever steps the interleave reads and writes in.
// Cost: one pass over the page, two thirds of a line copied, two thirds of
// a line of extra memory; no second page is made.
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
