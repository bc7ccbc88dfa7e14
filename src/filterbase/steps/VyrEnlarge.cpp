/*
 * Places a part of an image on a new canvas and fills the rest with one background value. Enlarge
 * only works out a centred left margin and hands over to EnlargeEx, which checks the request,
 * creates the canvas, has it painted, shifts results and location, and finally lets the image take
 * the canvas over. Packed pixels are painted through EnlargeCore, while plane-sequential colour
 * goes straight to PaintCanvas, once for each plane. m_MUD and m_FillValue must be set beforehand,
 * as a zero m_MUD is refused.
 */
#include "filterbase/steps/VyrEnlarge.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"
#include "imageops/algorithms/BinaryBits.h"

namespace {

// Lines of `newWidth` pixels of `pixel` bytes: the copied part of each of
// `copyLength` source lines placed at (left, top), every other pixel the
// fill pixel.
struct Canvas {
  uint8_t* data;
  // Bytes from one painted line to the next. It may exceed the bytes of a line: for a colour plane
  // it is three times the plane's line, so that the other two planes are stepped over.
  uint64_t lineStep;
  uint32_t width;
  uint32_t length;
};

// `count` is in pixels, not bytes. A one-byte pixel can be set in one go, but the three bytes of a
// 24-bit pixel may differ and have to be repeated as a group.
void FillPixels(uint8_t* out, const uint8_t* fill, uint32_t pixel, uint64_t count) {
  if (pixel == 1) {
    std::memset(out, fill[0], count);
    return;
  }
  for (uint64_t i = 0; i < count; ++i) std::memcpy(out + i * pixel, fill, pixel);
}

// `source` already points at the first pixel to copy. The caller must make sure that left +
// copyWidth does not exceed the canvas width, since the fill count on the right is an unsigned
// difference and would wrap to a huge number.
void PaintCanvas(const Canvas& canvas, const uint8_t* source, uint64_t sourceStep, uint32_t copyWidth,
                 uint32_t copyLength, uint32_t left, uint32_t top, const uint8_t* fill, uint32_t pixel) {
  for (uint32_t y = 0; y < canvas.length; ++y) {
    uint8_t* out = canvas.data + y * canvas.lineStep;
    if (y < top || y >= top + copyLength) {
      FillPixels(out, fill, pixel, canvas.width);
      continue;
    }
    // A line is written in three runs without overlap: on a canvas 10 wide with left 2 and
    // copyWidth 5, 2 fill pixels, 5 copied and 3 fill pixels.
    FillPixels(out, fill, pixel, left);
    std::memcpy(out + uint64_t{left} * pixel, source + (y - top) * sourceStep, uint64_t{copyWidth} * pixel);
    FillPixels(out + (uint64_t{left} + copyWidth) * pixel, fill, pixel, canvas.width - left - copyWidth);
  }
}

// The mud is widened to the signed 64-bit type of `pixels`, so a negative distance keeps its sign:
// -100 pixels at resolution 300 with a mud of 1200 give -400.
int32_t ToMud(int64_t pixels, uint32_t mud, uint32_t resolution) {
  return static_cast<int32_t>(pixels * mud / resolution);
}

}  // namespace

// `offset` is a bit position in the destination line; the source has no such offset and is read
// from its first bit. That is why EnlargeEx refuses a non-zero xOffset for 1-bit images.
void CVyrEnlarge::CopyBinaryBits(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count) {
  VyrBits::Copy(destination, offset, source, count);
}

// The margins are passed in full and checked against the canvas, so that neither painting branch
// can run past a line or past the last line. The destination must hold newLength lines.
bool CVyrEnlarge::EnlargeCore(uint8_t* destination, uint32_t newWidth, uint32_t newLength, uint32_t newBytesPerLine,
                              const uint8_t* source, uint32_t copyWidth, uint32_t copyLength,
                              uint32_t sourceBytesPerLine, uint32_t left, uint32_t right, uint32_t top,
                              uint32_t bottom, uint32_t bitsPerPixel) {
  CLogFile::Printf("CVyrEnlarge::EnlargeCore start");
  if (destination == nullptr || source == nullptr) {
    LogError("CVyrEnlarge:EnlargeCore, invalid arguments (new_ptr==%d || original_ptr==%d)", destination == nullptr,
             source == nullptr);
    return false;
  }
  // Every line written holds exactly newWidth pixels.
  if (uint64_t{left} + copyWidth + right != newWidth || uint64_t{top} + copyLength + bottom != newLength) {
    LogError("CVyrEnlarge:EnlargeCore, the margins do not fill the canvas");
    return false;
  }
  // The lowest byte comes first, whatever the byte order of the machine: a fill value of 0x112233
  // is stored as 33, 22, 11.
  const uint8_t fill[4] = {static_cast<uint8_t>(m_FillValue), static_cast<uint8_t>(m_FillValue >> 8),
                           static_cast<uint8_t>(m_FillValue >> 16), static_cast<uint8_t>(m_FillValue >> 24)};
  if (bitsPerPixel == 24 || bitsPerPixel == 8) {
    const uint32_t pixel = bitsPerPixel / 8;
    // Lines of 8-bit and 24-bit canvases are taken as packed, with a step of newWidth times the
    // pixel bytes; newBytesPerLine counts only in the 1-bit branch.
    const Canvas canvas{destination, uint64_t{newWidth} * pixel, newWidth, newLength};
    PaintCanvas(canvas, source, sourceBytesPerLine, copyWidth, copyLength, left, top, fill, pixel);
  } else {
    // Copied bits may begin or end inside a byte, so the whole canvas gets the fill byte first and
    // the source bits are then laid over it. The reverse order would wipe them out.
    std::memset(destination, fill[0], uint64_t{newLength} * newBytesPerLine);
    for (uint32_t i = 0; i < copyLength; ++i) {
      CopyBinaryBits(destination + (uint64_t{top} + i) * newBytesPerLine, left,
                     source + uint64_t{i} * sourceBytesPerLine, copyWidth);
    }
  }
  CLogFile::Printf("CVyrEnlarge::EnlargeCore end");
  return true;
}

bool CVyrEnlarge::Enlarge(CVyrImageRasterAndInformation& image, int32_t width, int32_t length, int32_t xOffset,
                          int32_t yOffset, int32_t newWidth, int32_t newLength, int32_t top) {
  const int64_t copied = std::min<int64_t>(int64_t{width} - xOffset, newWidth);
  // An odd remainder goes to the right: 1000 copied pixels on a width of 1201 get 100 on the left
  // and 101 on the right.
  const int64_t left = std::max<int64_t>((newWidth - copied) / 2, 0);
  return EnlargeEx(image, width, length, xOffset, yOffset, newWidth, newLength, static_cast<int32_t>(left), top);
}

// The work is done on a separate canvas, and the image is changed only after painting has
// succeeded, so each failure return leaves it as it was.
bool CVyrEnlarge::EnlargeEx(CVyrImageRasterAndInformation& image, int32_t width, int32_t length, int32_t xOffset,
                            int32_t yOffset, int32_t newWidth, int32_t newLength, int32_t left, int32_t top) {
  CLogFile::Printf("CVyrEnlarge::EnlargeEx, start");
  if (xOffset < 0 || yOffset < 0) {
    LogError("CVyrEnlarge::EnlargeEx, (xoffset < 0) || (yoffset < 0) is not implemented");
    return false;
  }
  const uint32_t xres = image.GetXResolution();
  const uint32_t yres = image.GetYResolution();
  if (m_MUD == 0 || xres == 0 || yres == 0) {
    LogError("CVyrEnlarge::EnlargeEx, (mud==0) || (xres==0) || (yres==0)");
    return false;
  }
  const uint32_t bpp = image.GetBpp();
  // Three samples in an order other than PIXEL_ORDER are read as planes: each image line is then
  // three consecutive rows of GetSync() bytes, one per colour.
  const bool planes = image.GetSpp() == 3 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER);
  if ((bpp != 1 && bpp != 8 && bpp != 24) || image.GetCompType() != static_cast<uint32_t>(COMPTYPE_NONE) ||
      image.GetFileType() != static_cast<uint32_t>(VYR_FILETYPE_MEMORY) || (bpp == 1 && xOffset != 0)) {
    LogError("CVyrEnlarge::EnlargeEx, image (bpp=%u, xoffset=%d) is not supported", bpp, xOffset);
    return false;
  }
  const int64_t copyWidth = std::min<int64_t>(int64_t{width} - xOffset, newWidth);
  const int64_t copyLength = std::min<int64_t>(int64_t{length} - yOffset, newLength);
  // The part must lie in the image's bytes and fit the canvas where it is
  // placed.
  const uint64_t lineStep = uint64_t{image.GetSync()} * (planes ? 3 : 1);
  // The order of the tests matters: with yOffset not negative, a copyLength of at least 1 proves
  // `length` positive before it is cast to unsigned for the size test.
  if (width > static_cast<int64_t>(image.GetWidth()) || length > static_cast<int64_t>(image.GetHeight()) ||
      copyWidth < 1 || copyLength < 1 || left < 0 || top < 0 || left > newWidth - copyWidth ||
      top > newLength - copyLength || uint64_t(length) * lineStep > image.GetSize()) {
    LogError("CVyrEnlarge::EnlargeEx, the image part (x=%d, y=%d, left=%d, top=%d) does not fit the canvas %d x %d",
             xOffset, yOffset, left, top, newWidth, newLength);
    return false;
  }
  VYRIMAGEINFO record = *image.CVyrImageRaster::GetImageInfo();
  // For planes this is the depth of a single plane, so that lSync below is the length of one
  // colour row and not of all three.
  const uint64_t bits = planes ? 8 : bpp;
  record.lWidth = newWidth;
  record.lHeight = newLength;
  record.lSync = static_cast<int32_t>(((uint64_t(newWidth) * bits + 7) & ~uint64_t{7}) / 8);
  // The copied record still points at the image's own pixels; pointer and size are cleared so that
  // it carries the format alone.
  record.lpData = nullptr;
  record.ullDataSize = 0;
  CVyrImageRasterAndInformation canvas;
  if (!canvas.CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten)) {
    LogError("CVyrEnlarge::Enlarge, CreateImageEx is failed");
    return false;
  }
  if (xOffset == 0 && yOffset == 0 && copyWidth == newWidth && copyLength == newLength) return true;

  // The fit test above keeps both differences at zero or more, so the casts to unsigned cannot
  // wrap.
  const uint32_t right = static_cast<uint32_t>(newWidth - copyWidth - left);
  const uint32_t bottom = static_cast<uint32_t>(newLength - copyLength - top);
  // At 24 bits, an xOffset of 5 moves the start by 15 bytes; in a plane it moves it by 5. At 1 bit
  // the factor is 0, which is harmless because xOffset is 0 there.
  const uint8_t* source = image.GetPtr() + uint64_t(yOffset) * lineStep + uint64_t(xOffset) * (bits / 8);
  bool painted = true;
  if (!planes) {
    painted = EnlargeCore(canvas.GetPtr(), static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newLength),
                          canvas.GetSync(), source, static_cast<uint32_t>(copyWidth),
                          static_cast<uint32_t>(copyLength), static_cast<uint32_t>(lineStep), static_cast<uint32_t>(left),
                          right, static_cast<uint32_t>(top), bottom, bpp);
  } else {
    // Each colour plane is an 8-bit image whose lines step over the other two.
    CLogFile::Printf("CVyrEnlarge::EnlargeCore start");
    const uint64_t sync = canvas.GetSync();
    for (uint32_t p = 0; p < 3; ++p) {
      // Plane p takes byte p of the fill value, the same byte that a packed 24-bit pixel would
      // hold at that place.
      const uint8_t fill = static_cast<uint8_t>(m_FillValue >> (8 * p));
      const Canvas plane{canvas.GetPtr() + p * sync, 3 * sync, static_cast<uint32_t>(newWidth),
                         static_cast<uint32_t>(newLength)};
      PaintCanvas(plane, source + p * image.GetSync(), lineStep, static_cast<uint32_t>(copyWidth),
                  static_cast<uint32_t>(copyLength), static_cast<uint32_t>(left), static_cast<uint32_t>(top), &fill, 1);
    }
    CLogFile::Printf("CVyrEnlarge::EnlargeCore end");
  }
  if (!painted) {
    LogError("CVyrEnlarge::EnlargeEx, EnlargeCore is failed");
    return false;
  }
  // The results move only once the pixels are in place.
  const int32_t dx = ToMud(int64_t{left} - xOffset, m_MUD, xres);
  const int32_t dy = ToMud(int64_t{top} - yOffset, m_MUD, yres);
  image.ChangeDetectedResults_Offset(dx, dy);
  // A negative amount means that the edge moved outwards: 1000 pixels placed at left 100 on a
  // width of 1200 give -100 pixels on the left and 1000 - 100 - 1000 = -100 on the right, before
  // conversion.
  image.ChangeImageLocation_CutOut(-dx, -dy, ToMud(int64_t{image.GetWidth()} - right - copyWidth - xOffset, m_MUD, xres),
                                   ToMud(int64_t{image.GetHeight()} - bottom - copyLength - yOffset, m_MUD, yres));
  // Results and location are already shifted here, so the canvas receives the values that fit its
  // own pixels before the image takes it over.
  canvas.TakeInformation(image);
  image.Attach(canvas);
  CLogFile::Printf("CVyrEnlarge::EnlargeEx, end");
  return true;
}
