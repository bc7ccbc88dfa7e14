// CVyrEnlarge: an image copied into a larger canvas whose new area is
// painted with one background value; the image's detection results and
// location move with it, so that they still describe the page.
//
// Method. The canvas is made from the image's record at the new size and
// written line by line: fill pixels, the copied part of a source line,
// fill pixels (1-bit canvases are filled whole, then each source line's
// bits are copied to their bit position). Plane-sequential colour is
// copied plane by plane. Cost: one write of the canvas.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"

class CVyrEnlarge {
 public:
  // `EnlargeEx` with the copied part centred across the new width.
  bool Enlarge(CVyrImageRasterAndInformation& image, int32_t width, int32_t length, int32_t xOffset, int32_t yOffset,
               int32_t newWidth, int32_t newLength, int32_t top);
  // The image becomes a canvas of newWidth x newLength holding its part
  // from (xOffset, yOffset) at (left, top). False, image and results
  // untouched, for negative offsets, a zero MUD or resolution, a part that
  // does not fit the canvas or the image, or a canvas that cannot be made.
  bool EnlargeEx(CVyrImageRasterAndInformation& image, int32_t width, int32_t length, int32_t xOffset, int32_t yOffset,
                 int32_t newWidth, int32_t newLength, int32_t left, int32_t top);
  // The pixel work on packed canvases of 1, 8 or 24 bits per pixel.
  bool EnlargeCore(uint8_t* destination, uint32_t newWidth, uint32_t newLength, uint32_t newBytesPerLine,
                   const uint8_t* source, uint32_t copyWidth, uint32_t copyLength, uint32_t sourceBytesPerLine,
                   uint32_t left, uint32_t right, uint32_t top, uint32_t bottom, uint32_t bitsPerPixel);
  static void CopyBinaryBits(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count);

  uint32_t m_MUD = 0;
  // Byte 0: the fill byte of 1-bit and 8-bit images; bytes 0 to 2: a
  // 24-bit pixel in storage order.
  uint32_t m_FillValue = 0;
};
