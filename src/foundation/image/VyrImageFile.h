// Image files: an image written to the temporary folder as a Windows bitmap
// (uncompressed 1-, 8- and 24-bit images) or as its raw stream (JPEG), for
// the debug image dumps and the exported image API's save call.
//
// The bitmap is stored bottom-up (positive height) with rows padded to whole
// 32-bit words; 1-bit images get a white/black palette, 8-bit images a gray
// ramp. Sizes are computed in 64 bits. An image is refused before any file
// is made when its buffer does not hold its stated lines, its width is 0 or
// does not fit its line size, its line-order colour is not three samples of
// 8 bits, or its bitmap would not fit the format's 32-bit sizes.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"

class CVyrImageFile {
 public:
  static constexpr uint32_t kFileHeaderSize = 14;
  static constexpr uint32_t kInfoHeaderSize = 40;

  // Writes the image under the file-name part of `fileName` (the text after
  // the last '\' or '/') in the temporary folder, replacing any such file.
  static bool SaveToFile(CVyrImageRaster& image, const char* fileName);

  // The bitmap's row stride and image size for a width, height and depth,
  // in 64 bits (0 for a zero height).
  static uint64_t RowStride(uint64_t width, uint32_t bitsPerPixel);
  // The file-name part of a name: after the last '\' or '/'.
  static const char* FileNamePart(const char* fileName);
};
