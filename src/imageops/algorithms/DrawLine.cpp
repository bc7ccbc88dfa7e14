/*
 * Checks position, pixel format and buffer description first, then writes the column line by line,
 * so a refused call leaves the pixels untouched. The format reduces to two numbers, bytes per
 * pixel and planes per line, which drive both the bounds check and the drawing loop.
 */
#include "imageops/algorithms/DrawLine.h"

#include "foundation/log/LogFile.h"

bool CDrawLine::VertLine(CVyrImageRaster& image, int32_t x, int32_t length) {
  const int64_t width = image.GetWidth();
  const int64_t height = image.GetHeight();
  if (x < 0 || x >= width || height < 1 || length < 0 || length > height) {
    LogError(
        "CDrawLine::VertLine, invalid parameters(lXPos=%d, lStartY=%d, lLength=%d, imageWidth=%d, imageHeight=%d)", x,
        0, length, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return false;
  }
  const uint32_t bps = image.GetBps();
  const uint32_t spp = image.GetSpp();
  uint64_t pixelBytes = 0;  // 0: one bit
  uint64_t planes = 1;      // a plane-order colour line holds three plane lines of `sync` bytes
  if (bps == 1) {
    if (spp != 1) return false;
  } else if (bps == 8 && (spp == 1 || (spp == 3 && image.GetRGBOrder() == static_cast<uint32_t>(PIXEL_ORDER)))) {
    pixelBytes = spp;
  } else if (bps == 8 && spp == 3 && image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER)) {
    pixelBytes = 1;
    planes = 3;
  } else {
    return false;
  }
  // The record must describe the bytes the line crosses.
  const uint64_t sync = image.GetSync();
  // The last byte of a line that is written: x = 10 gives byte 1 for one-bit pixels and 11 * 3 - 1
  // = 32 for interleaved colour. It must lie below the stride, or the line would run into the next
  // one.
  const uint64_t lastByte = pixelBytes == 0 ? uint64_t(x) / 8 : (uint64_t(x) + 1) * pixelBytes - 1;
  if (image.GetCompType() != static_cast<uint32_t>(COMPTYPE_NONE) ||
      image.GetFileType() != static_cast<uint32_t>(VYR_FILETYPE_MEMORY) || lastByte >= sync ||
      uint64_t(length) * planes * sync > image.GetSize()) {
    return false;
  }
  if (length == 0) return true;
  uint8_t* data = image.GetPtr();
  if (data == nullptr) return false;
  // With three planes each image line is three consecutive strides, and the column is cleared in
  // all of them.
  for (int64_t y = 0; y < length * static_cast<int64_t>(planes); ++y) {
    uint8_t* line = data + uint64_t(y) * sync;
    if (pixelBytes == 0) {
      // Black is a set bit here but a zero byte in the 8-bit formats below.
      line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80U >> (x % 8)));
    } else {
      for (uint64_t b = 0; b < pixelBytes; ++b) line[uint64_t(x) * pixelBytes + b] = 0;
    }
  }
  return true;
}
