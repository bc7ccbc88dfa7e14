// A line-order image holds its red, green and blue plane lines one after
// the other, so each colour is one block copy; a pixel-order image is
// walked once, pixel by pixel. Cost linear in the line.
#include "calibration/ColorToRGB.h"

#include <cstdint>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

constexpr uint32_t kSixteenBits = 16;
constexpr uint32_t kColourSamples = 3;

// The comparison is in 64 bits, so a large computed length cannot wrap and pass. An image without
// a buffer fails even when 0 bytes are asked.
bool HoldsBytes(CVyrImageRaster& image, uint64_t bytes) {
  return image.GetPtr() != nullptr && uint64_t{image.GetSize()} >= bytes;
}

// GetSync is the distance from one plane line to the next and may exceed the bytes copied.
bool SplitLineOrder(CVyrImageRaster& src, uint32_t size, uint8_t* planes[3]) {
  CLogFile::Printf("src.GetRGBOrder() == LINE_ORDER");
  if (src.GetHeight() != 1) {
    LogError("src.GetHeight() != 3 >> %d", static_cast<int>(src.GetHeight()));
    return false;
  }
  const uint64_t sync = src.GetSync();
  // The last plane needs only its own bytes, not a full sync. With size 200 and sync 208 the
  // planes start at 0, 208 and 416, and the image must hold 616 bytes.
  if (!HoldsBytes(src, 2 * sync + size)) {
    LogError("ColorToRGB, the line of %u bytes per plane ends after %u bytes", static_cast<uint32_t>(sync),
             src.GetSize());
    return false;
  }
  const uint8_t* line = src.GetPtr();
  for (uint32_t colour = 0; colour < kColourSamples; ++colour) {
    // With size 0 the pointers may be null, which memcpy does not allow even for a zero length.
    if (size != 0) std::memcpy(planes[colour], line + colour * sync, size);
  }
  return true;
}

// The depth test also protects the targets: ColorToRGB sized them to bits x width / 8, which
// equals the 2 bytes per pixel written here only at 16 bits.
bool SplitPixelOrder(CVyrImageRaster& src, uint8_t* planes[3]) {
  CLogFile::Printf("src.GetRGBOrder() == PIXEL_ORDER");
  if (src.GetHeight() != 1) {
    LogError("src.GetHeight() != 1");
    return false;
  }
  // Each pixel gives one 16-bit sample to each colour.
  if (src.GetBps() != kSixteenBits || src.GetSpp() != kColourSamples) {
    LogError("ColorToRGB, a pixel-order line of %u bits and %u samples is no 16-bit colour line", src.GetBps(),
             src.GetSpp());
    return false;
  }
  const uint64_t width = src.GetWidth();
  if (!HoldsBytes(src, width * kColourSamples * 2)) {
    LogError("ColorToRGB, the line of %u pixels ends after %u bytes", static_cast<uint32_t>(width), src.GetSize());
    return false;
  }
  const uint8_t* samples = src.GetPtr();
  for (uint64_t pixel = 0; pixel < width; ++pixel) {
    // Samples move as two raw bytes, so neither alignment nor byte order matters. Green of pixel 5
    // comes from byte (5 x 3 + 1) x 2 = 32 and goes to byte 10 of its plane.
    for (uint32_t colour = 0; colour < kColourSamples; ++colour)
      std::memcpy(planes[colour] + pixel * 2, samples + (pixel * kColourSamples + colour) * 2, 2);
  }
  return true;
}

}  // namespace

bool ColorToRGB(CVyrImageRaster& src, rst::CVyrRaster& red, rst::CVyrRaster& green, rst::CVyrRaster& blue) {
  CLogFile::Printf("ColorToRGB start");
  // The product is taken in 64 bits before the division; 16 bits x 100 pixels give 200 bytes per
  // colour.
  const uint64_t size64 = uint64_t{src.GetBps()} * src.GetWidth() / 8;
  const uint32_t size = size64 <= UINT32_MAX ? static_cast<uint32_t>(size64) : 0;
  CLogFile::Printf("allocsize : %d", static_cast<int>(size));
  // A size beyond 32 bits is refused before red is touched; the 0 put in its place serves only the
  // log line.
  if (size64 > UINT32_MAX || !red.SetSize(size)) {
    LogError("dstR.SetSize(allocbufsize) == false");
    return false;
  }
  if (!green.SetSize(size)) {
    LogError("dstG.SetSide(allocbufsize) == false");
    return false;
  }
  if (!blue.SetSize(size)) {
    LogError("dstB.SetSize(allocbufsize) == false");
    return false;
  }
  uint8_t* planes[3] = {red.GetPtr(), green.GetPtr(), blue.GetPtr()};
  bool split = false;
  switch (src.GetRGBOrder()) {
    case LINE_ORDER:
      split = SplitLineOrder(src, size, planes);
      break;
    case PIXEL_ORDER:
      split = SplitPixelOrder(src, planes);
      break;
    default:
      LogError("src.GetRGBOrder() unknown");
      return false;
  }
  if (split) CLogFile::Printf("ColorToRGB end");
  return split;
}
