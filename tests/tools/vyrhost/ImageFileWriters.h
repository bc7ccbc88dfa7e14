// Image files made for the tests that read them: PNG files of any bit
// depth and colour type (with a resolution chunk when asked), JPEG files
// with a JFIF density, binary PNM files. Written with stb_image_write's
// coders and by hand around them, so a reader's refusals can be shown on
// files of every form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrtest {

using Bytes = std::vector<uint8_t>;

// Gray (1 sample a pixel) or RGB (3), lines without padding.
struct TestImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samplesPerPixel = 1;
  Bytes pixels;
};

// A PNG of 8-bit gray or RGB samples; `dpi` > 0 adds a pHYs chunk.
Bytes PngFile(const TestImage& image, uint32_t dpi = 0);
// A 1-bit gray PNG of the image's first samples: a pixel is 0 (black)
// below 128, else 1 (white).
Bytes BilevelPngFile(const TestImage& image, uint32_t dpi = 0);
// A PNG of that depth and colour type (0 gray, 2 RGB, 3 palette, 4 gray
// with alpha, 6 RGB with alpha) and all samples zero.
Bytes PngFileOfForm(uint32_t width, uint32_t height, uint32_t depth, uint32_t colourType);
// A baseline JPEG; `dpi` > 0 states it as the JFIF density in dots per inch.
Bytes JpegFile(const TestImage& image, int quality, uint32_t dpi = 0);
// A binary PNM: P5 for gray, P6 for RGB, maximum `maximum` (above 255:
// two bytes a sample).
Bytes PnmFile(const TestImage& image, uint32_t maximum = 255);

bool WriteFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace vyrtest
