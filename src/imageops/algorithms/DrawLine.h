// CDrawLine: a black vertical line drawn into an image's own buffer (the
// slant removal closes a page's right border with it).
//
// Method. Column x of the first `length` lines, stepping by the image's
// bytes per line: a set bit for 1-bit images, zero bytes for 8-bit gray
// and pixel-interleaved colour. Cost: `length` byte writes (three for
// colour).
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"

class CDrawLine {
 public:
  // False, nothing written, for a position or length outside the image
  // (logged), an unsupported format or a record that does not describe
  // its bytes.
  bool VertLine(CVyrImageRaster& image, int32_t x, int32_t length);
};
