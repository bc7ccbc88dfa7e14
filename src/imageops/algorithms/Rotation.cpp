/*
 * Turns and mirrors uncompressed rasters held in memory. Rotate first has LayoutOf describe both
 * images and TurnFits compare them, and only then hands Plane views to the byte or bit routines,
 * which do no checks of their own. The half turn of 1-bit lines and the left-to-right flip share
 * MirrorBinaryLine and its bit-reversal table. The operations that work in an image's own buffer
 * check the geometry themselves and exchange pixels or lines in pairs, so each pair must be
 * visited exactly once. Failure is a false return, in some paths with a log line, and nothing is
 * kept between calls.
 */
#include "imageops/algorithms/Rotation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

// Runs at compile time. Bit n counted from the bottom goes to bit 7 - n, so 0x01 becomes 0x80 and
// 0x16 (00010110) becomes 0x68 (01101000).
constexpr std::array<uint8_t, 256> MakeBitReversal() {
  std::array<uint8_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t reversed = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if ((v >> bit) & 1U) reversed |= 0x80U >> bit;
    }
    table[v] = static_cast<uint8_t>(reversed);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kBitReversal = MakeBitReversal();

// Records come from outside: no field above this is taken as a size.
constexpr uint64_t kMaxField = 0x7FFFFFFF;

// One image (or one colour plane of a plane-sequential image) as the turns
// see it: `lineStep` bytes from a line to the next.
struct Plane {
  uint8_t* base = nullptr;
  uint64_t lineStep = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // No bounds check: y must be below `height`, and `base` is null for an image without bytes, so
  // callers return before asking for a line of an empty image.
  uint8_t* Line(uint64_t y) const { return base + y * lineStep; }
};

// The layout of a 1-, 8- or 24-bit image, checked against its bytes.
struct Layout {
  Plane plane;
  uint32_t bitsPerPixel = 0;  // within one plane: 1, 8 or 24
  uint32_t planes = 1;        // 3 for plane-sequential colour
  uint64_t sync = 0;          // bytes of one (plane) line
  uint32_t flavour = 0;
};

// Rounds up to whole bytes: 9 pixels of 1 bit need 2 bytes. The 64-bit arguments keep width * 24
// from wrapping for the widths kMaxField admits.
uint64_t NaturalBytes(uint64_t width, uint64_t bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

// True when the record's `lines` lines of `sync` bytes (x planes) lie in the
// image's buffer, which must hold bytes in memory.
bool LinesInBuffer(CVyrImageRaster& image, uint64_t lines, uint64_t lineStep, uint8_t*& data) {
  // Only raw pixels in memory can be addressed by line and column; a compressed or file-based
  // image is refused before its pointer is asked for.
  if (image.GetCompType() != static_cast<uint32_t>(COMPTYPE_NONE) ||
      image.GetFileType() != static_cast<uint32_t>(VYR_FILETYPE_MEMORY)) {
    return false;
  }
  // With the limits LayoutOf sets, the product is at most about 2^31 lines x 3 x 2^31 bytes, which
  // still fits 64 bits, so the comparison with the buffer size cannot be fooled by a wrap.
  const uint64_t needed = lines * lineStep;
  if (needed > image.GetSize()) return false;
  // An image that needs no bytes passes with a null pointer; one that needs some must have a
  // buffer.
  data = needed == 0 ? nullptr : image.GetPtr();
  return needed == 0 || data != nullptr;
}

bool LayoutOf(CVyrImageRaster& image, Layout& layout) {
  const uint32_t bps = image.GetBps();
  const uint32_t spp = image.GetSpp();
  // The colour order counts only for three samples; gray and 1-bit images pass whatever order
  // their record carries.
  const bool planeOrder = spp == 3 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER);
  if (bps == 1 && spp == 1) {
    layout.bitsPerPixel = 1;
  } else if (bps == 8 && spp == 1) {
    layout.bitsPerPixel = 8;
  } else if (bps == 8 && spp == 3) {
    // Each plane of a plane-sequential image is handled like an 8-bit gray image, so only
    // interleaved colour needs 3-byte pixels.
    layout.bitsPerPixel = planeOrder ? 8 : 24;
    layout.planes = planeOrder ? 3 : 1;
  } else {
    return false;
  }
  const uint64_t width = image.GetWidth();
  const uint64_t height = image.GetHeight();
  layout.sync = image.GetSync();
  // Checked while the values are still 64 bits wide, before the casts below narrow width and
  // height to 32 bits.
  if (width > kMaxField || height > kMaxField || layout.sync > kMaxField) return false;
  if (width > 0 && layout.sync < NaturalBytes(width, layout.bitsPerPixel)) return false;
  layout.plane.width = static_cast<uint32_t>(width);
  layout.plane.height = static_cast<uint32_t>(height);
  // From a plane's line to its next one lie the lines of all planes: with 100 bytes per plane
  // line, the red line y + 1 starts 300 bytes after the red line y.
  layout.plane.lineStep = layout.sync * layout.planes;
  layout.flavour = image.GetPixelFlavor();
  return LinesInBuffer(image, height, layout.plane.lineStep, layout.plane.base);
}

// Plane p of a plane-sequential image (p = 0 for the others).
Plane PlaneOf(const Layout& layout, uint32_t p) {
  Plane plane = layout.plane;
  // Plane p starts p plane lines into the first image line. A null base stays null, as no offset
  // may be added to it.
  if (plane.base != nullptr) plane.base += p * layout.sync;
  return plane;
}

// ---- byte images ----

constexpr uint32_t kTile = 32;

// P is a compile-time constant, so the copy has a fixed size and compilers can turn it into a
// plain load and store within the inner loops.
template <uint32_t P>
void CopyPixel(uint8_t* out, const uint8_t* in) {
  std::memcpy(out, in, P);
}

// Destination pixel (x, y) = source pixel (y, H - 1 - x) for 90, source
// pixel (W - 1 - y, x) for 270: each destination line is a source column,
// read upwards or downwards.
template <uint32_t P>
void TurnQuarterBytes(const Plane& dst, const Plane& src, bool clockwise) {
  // Signed on purpose: for 90 the source column is read from the bottom up, so `in` moves back by
  // one line for each destination pixel.
  const int64_t step = clockwise ? -static_cast<int64_t>(src.lineStep) : static_cast<int64_t>(src.lineStep);
  for (uint32_t ty = 0; ty < dst.height; ty += kTile) {
    const uint32_t yEnd = std::min(dst.height, ty + kTile);
    for (uint32_t tx = 0; tx < dst.width; tx += kTile) {
      const uint32_t xEnd = std::min(dst.width, tx + kTile);
      for (uint32_t y = ty; y < yEnd; ++y) {
        // The tile's starting point in the source. With a source 4 wide and 3 high, destination
        // pixel (0, 0) comes from column 0, row 2 for 90 and from column 3, row 0 for 270.
        const uint64_t column = clockwise ? y : src.width - 1 - y;
        const uint64_t firstRow = clockwise ? src.height - 1 - tx : tx;
        const uint8_t* in = src.Line(firstRow) + column * P;
        uint8_t* out = dst.Line(y) + uint64_t{tx} * P;
        for (uint32_t x = tx; x < xEnd; ++x, in += step, out += P) CopyPixel<P>(out, in);
      }
    }
  }
}

template <uint32_t P>
void TurnHalfBytes(const Plane& dst, const Plane& src) {
  for (uint32_t y = 0; y < src.height; ++y) {
    // Starts one pixel past the end of the line, because the loop steps back before it copies; the
    // first pixel taken is thus the last of the line.
    const uint8_t* in = src.Line(y) + uint64_t{src.width} * P;
    uint8_t* out = dst.Line(dst.height - 1 - y);
    for (uint32_t x = 0; x < src.width; ++x, out += P) {
      in -= P;
      CopyPixel<P>(out, in);
    }
  }
}

template <uint32_t P>
void TurnBytes(const Plane& dst, const Plane& src, int32_t angle) {
  if (angle == 180) {
    TurnHalfBytes<P>(dst, src);
  } else {
    // Whatever is neither 180 nor 90 is turned as 270; Rotate has let no other angle through.
    TurnQuarterBytes<P>(dst, src, angle == 90);
  }
}

// ---- 1-bit images ----

// The 8 x 8 bit matrix of a word (row i in byte 7 - i, column j in bit
// 7 - j of its byte) transposed.
uint64_t Transpose8x8(uint64_t x) {
  // Each step exchanges bit pairs across the diagonal: single bits, then 2 x 2 blocks, then 4 x 4
  // blocks. `t` marks the pairs that differ, and the two exclusive-ors flip both ends of them. Row
  // 0, column 1 is bit 62; the first step moves it by 7 to bit 55, which is row 1, column 0.
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
  x = x ^ t ^ (t << 28);
  return x;
}

// A quarter turn as a transposition: destination byte column g / 8 takes
// source lines g..g+7 (counted from the bottom for 90), and source pixel
// column c lands in destination line c (90) or W - 1 - c (270).
void TurnQuarterBits(const Plane& dst, const Plane& src, bool clockwise) {
  const uint32_t sourceBytes = (src.width + 7) / 8;
  for (uint32_t group = 0; group < src.height; group += 8) {
    // The last group may be short: a height of 10 gives groups of 8 and 2 lines. The missing lines
    // enter the word as zero bytes below, so no line outside the source is read and the padding
    // bits of the destination become 0.
    const uint32_t lines = std::min<uint32_t>(8, src.height - group);
    const uint8_t* rows[8] = {};
    for (uint32_t j = 0; j < lines; ++j) {
      rows[j] = src.Line(clockwise ? src.height - 1 - (group + j) : group + j);
    }
    const uint64_t outByte = group / 8;
    for (uint32_t bx = 0; bx < sourceBytes; ++bx) {
      uint64_t word = 0;
      // The first line read ends up in the top byte, and after the transposition in the top bit of
      // every byte, that is, as the leftmost of the eight destination pixels.
      for (uint32_t j = 0; j < 8; ++j) word = (word << 8) | (j < lines ? rows[j][bx] : 0U);
      word = Transpose8x8(word);
      // Source padding must not produce destination lines: for a width of 13 the second byte
      // yields 5 columns, not 8, and line numbers stay below the source width.
      const uint32_t columns = std::min<uint32_t>(8, src.width - bx * 8);
      for (uint32_t k = 0; k < columns; ++k) {
        const uint64_t column = uint64_t{bx} * 8 + k;
        const uint64_t line = clockwise ? column : src.width - 1 - column;
        // Byte 7 - k of the transposed word holds source column k across the eight lines, hence
        // the shift by 56 for k = 0 and by 0 for k = 7.
        dst.Line(line)[outByte] = static_cast<uint8_t>(word >> (56 - 8 * k));
      }
    }
  }
}

void TurnHalfBits(const Plane& dst, const Plane& src) {
  const uint32_t bytes = (src.width + 7) / 8;
  for (uint32_t y = 0; y < src.height; ++y) {
    uint8_t* out = dst.Line(dst.height - 1 - y);
    // The line is copied first and mirrored in the destination, which leaves the source unwritten
    // and needs no line buffer.
    std::memcpy(out, src.Line(y), bytes);
    CRotation::MirrorBinaryLine(out, src.width);
  }
}

// With flavour 1 a zero bit is white; any other flavour takes a one bit as white.
uint8_t WhiteByte(uint32_t flavour) { return flavour == 1 ? 0x00 : 0xFF; }

// Keeps the turn routines inside the destination, since they derive every write position from the
// source's size. Depth and plane count must match as well, because one Plane routine serves both
// sides.
bool TurnFits(const Layout& dst, const Layout& src, int32_t angle) {
  if (dst.bitsPerPixel != src.bitsPerPixel || dst.planes != src.planes) return false;
  const Plane& d = dst.plane;
  const Plane& s = src.plane;
  if (angle == 180) return d.width == s.width && d.height == s.height;
  if (d.width != s.height) return false;
  // 1-bit pages turned by a quarter may have their length rounded up to
  // whole bytes.
  const uint32_t longest = src.bitsPerPixel == 1 ? (s.width + 7) / 8 * 8 : s.width;
  // A 1-bit source 13 pixels wide accepts a destination of 13 to 16 lines; for bytes the length
  // must be exact.
  return d.height >= s.width && d.height <= longest;
}

int32_t NormalisedAngle(int32_t angle) {
  // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270 below, while 450
  // gives 90. The result lies in 0 to 359.
  int32_t a = angle % 360;
  return a < 0 ? a + 360 : a;
}

}  // namespace

uint8_t CRotation::ReverseBits(uint8_t v) { return kBitReversal[v]; }

void CRotation::MirrorBinaryLine(uint8_t* line, uint32_t width) {
  const uint32_t bytes = (width + 7) / 8;
  // Without this return, bytes - 1 would wrap to a huge index for an empty line.
  if (bytes == 0) return;
  // Bytes change places from both ends inwards, each reversed on the way; `left` keeps the one
  // that is overwritten first.
  for (uint32_t i = 0, j = bytes - 1; i < j; ++i, --j) {
    const uint8_t left = line[i];
    line[i] = kBitReversal[line[j]];
    line[j] = kBitReversal[left];
  }
  // The loop stops before the middle byte of an odd count, which stays in place but still needs
  // its bits reversed.
  if (bytes % 2 == 1) line[bytes / 2] = kBitReversal[line[bytes / 2]];
  // The padding of the last byte now stands at the start of the line.
  const uint32_t shift = bytes * 8 - width;
  if (shift == 0) return;
  // A width of 13 fills 2 bytes with 3 padding bits, so everything moves left by 3. Going left to
  // right, line[i + 1] is read before it is itself changed.
  for (uint32_t i = 0; i + 1 < bytes; ++i) {
    line[i] = static_cast<uint8_t>((line[i] << shift) | (line[i + 1] >> (8 - shift)));
  }
  line[bytes - 1] = static_cast<uint8_t>(line[bytes - 1] << shift);
}

bool CRotation::Rotate(CVyrImageRaster& destination, CVyrImageRaster& source, int32_t angle) {
  const int32_t a = NormalisedAngle(angle);
  if (a != 90 && a != 180 && a != 270) return false;
  // A turn reads source pixels after it has written destination pixels, so an image cannot be its
  // own destination here.
  if (&destination == &source) return false;
  Layout src;
  Layout dst;
  // All checks stand before the first write, and TurnFits runs last because it compares the
  // layouts the two calls fill in.
  if (!LayoutOf(source, src) || !LayoutOf(destination, dst) || !TurnFits(dst, src, a)) return false;
  if (src.plane.width == 0 || src.plane.height == 0) return true;

  if (src.bitsPerPixel == 1) {
    if (a == 180) {
      TurnHalfBits(dst.plane, src.plane);
      return true;
    }
    TurnQuarterBits(dst.plane, src.plane, a == 90);
    for (uint32_t y = src.plane.width; y < dst.plane.height; ++y) {
      std::memset(dst.plane.Line(y), WhiteByte(dst.flavour), dst.sync);
    }
    return true;
  }
  for (uint32_t p = 0; p < src.planes; ++p) {
    if (src.bitsPerPixel == 24) {
      TurnBytes<3>(PlaneOf(dst, p), PlaneOf(src, p), a);
    } else {
      TurnBytes<1>(PlaneOf(dst, p), PlaneOf(src, p), a);
    }
  }
  return true;
}

bool CRotation::RotateImage(CVyrImageRaster& destination, CVyrImageRaster& source, int32_t, int32_t lines) {
  // The order is tested for gray sources too, so unlike Rotate this refuses a gray image whose
  // record carries another order.
  if (source.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER) || source.GetBps() != 8) return false;
  const uint32_t spp = source.GetSpp();
  if ((spp != 1 && spp != 3) || destination.GetBps() != 8 || destination.GetSpp() != spp) return false;
  const uint64_t pixel = spp;
  const uint64_t sourceHeight = source.GetHeight();
  // A negative line count is taken as 0, and the call then succeeds without touching the
  // destination or checking its geometry.
  const uint64_t wanted = lines < 0 ? 0 : static_cast<uint64_t>(lines);
  const uint64_t first = std::min(wanted, sourceHeight);
  const uint64_t count = std::min<uint64_t>(first, destination.GetHeight());
  if (count < 1) return true;

  const uint64_t sourceWidth = source.GetWidth();
  const uint64_t destinationWidth = destination.GetWidth();
  const uint64_t sourceSync = source.GetSync();
  const uint64_t destinationSync = destination.GetSync();
  if (sourceWidth > kMaxField || destinationWidth > kMaxField || sourceHeight > kMaxField ||
      sourceSync < sourceWidth * pixel || destinationSync < destinationWidth * pixel) {
    return false;
  }
  uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  // The source must hold `first` lines, not just `count`, because reading begins at line first -
  // 1.
  if (!LinesInBuffer(source, first, sourceSync, in) || !LinesInBuffer(destination, count, destinationSync, out)) {
    return false;
  }
  // A narrower destination takes the pixels that land inside it.
  const uint64_t pixels = std::min(sourceWidth, destinationWidth);
  for (uint64_t y = 0; y < count; ++y) {
    const uint8_t* from = in + (first - 1 - y) * sourceSync;
    uint8_t* to = out + y * destinationSync;
    for (uint64_t x = 0; x < pixels; ++x) {
      // Placed from the destination's right edge: 3 source pixels in a line of 5 land at 4, 3 and
      // 2, and pixels 0 and 1 keep what they held.
      std::memcpy(to + (destinationWidth - 1 - x) * pixel, from + x * pixel, pixel);
    }
  }
  return true;
}

bool CRotation::FlipHorizontal(CVyrImageRaster* image) {
  CLogFile::Printf("CRotation::FlipHorizontal start");
  if (image == nullptr) {
    LogError("CRotation::FlipHorizontal, null pointer");
    return false;
  }
  // The sample depth alone picks the routine; each routine then checks sample count, colour order
  // and geometry for itself.
  switch (image->GetBps()) {
    case 1:
      if (!FlipHorizontal_Binary(image)) {
        LogError("CRotation::FlipHorizontal, FlipHorizontal_Binary failed");
        return false;
      }
      break;
    case 8:
      if (!FlipHorizontal_Multivalued(image)) {
        LogError("CRotation::FlipHorizontal, FlipHorizontalt_MultiValued failed");
        return false;
      }
      break;
    default:
      LogError("CRotation::FlipHorizontal, unsupported spp(%d)", static_cast<int32_t>(image->GetSpp()));
      return false;
  }
  CLogFile::Printf("CRotation::FlipHorizontal end");
  return true;
}

bool CRotation::FlipHorizontal_Multivalued(CVyrImageRaster* image) {
  CLogFile::Printf("CRotation::FlipHorizontal_Multivalued start");
  if (image == nullptr) {
    LogError("CRotation::FlipHorizontal_Multivalued, null pointer");
    return false;
  }
  const uint32_t spp = image->GetSpp();
  // In plane order the three samples of a pixel do not lie side by side, so the exchange of whole
  // pixels below would mix up colours.
  if (spp == 3 && image->GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER)) {
    LogError("CRotation::FlipHorizontal_Multivalued, unsupported RGBOrder(%d)",
             static_cast<int32_t>(image->GetRGBOrder()));
    return false;
  }
  if (image->GetBps() != 8) {
    LogError("CRotation::FlipHorizontal_Multivalued, not multivalued image(bps=%d)",
             static_cast<int32_t>(image->GetBps()));
    return false;
  }
  if (spp > 3 || spp == 0) return false;
  if (image->GetSize() == 0) {
    CLogFile::Printf("CRotation::FlipHorizontal_Multivalued, image.GetSize() == 0");
    return true;
  }
  const uint64_t width = image->GetWidth();
  const uint64_t height = image->GetHeight();
  const uint64_t sync = image->GetSync();
  uint8_t* data = nullptr;
  if (width > kMaxField || height > kMaxField || sync < width * spp || !LinesInBuffer(*image, height, sync, data)) {
    return false;
  }
  for (uint64_t y = 0; y < height; ++y) {
    uint8_t* line = data + y * sync;
    // Half the width is enough, as each step settles two pixels; the middle one of an odd width
    // stays. Whole pixels are exchanged, so the samples inside a pixel keep their order.
    for (uint64_t x = 0; x < width / 2; ++x) {
      std::swap_ranges(line + x * spp, line + (x + 1) * spp, line + (width - 1 - x) * spp);
    }
  }
  CLogFile::Printf("CRotation::FlipHorizontal_Multivalued end");
  return true;
}

bool CRotation::FlipHorizontal_Binary(CVyrImageRaster* image) {
  CLogFile::Printf("CRotation::FlipHorizontal_Binary start");
  if (image == nullptr) {
    LogError("CRotation::FlipHorizontal_Binary, null pointer");
    return false;
  }
  if (image->GetSpp() != 1 || image->GetBps() != 1) {
    LogError("CRotation::FlipHorizontal_Binary, not binary image(spp=%d, bps=%d)", static_cast<int32_t>(image->GetSpp()),
             static_cast<int32_t>(image->GetBps()));
    return false;
  }
  const uint64_t sync = image->GetSync();
  const uint32_t size = image->GetSize();
  if (size == 0 || sync == 0 || image->GetPtr() == nullptr) {
    CLogFile::Printf("CRotation::FlipHorizontal_Binary end");
    return true;
  }
  const uint64_t width = image->GetWidth();
  uint8_t* data = nullptr;
  // The line count comes from the buffer, not from the record's height: 100 bytes at 12 per line
  // give 8 lines, and the 4 bytes left over are not touched.
  const uint64_t lines = size / sync;
  if (width > kMaxField || sync < NaturalBytes(width, 1) || !LinesInBuffer(*image, lines, sync, data)) return false;
  for (uint64_t y = 0; y < lines; ++y) MirrorBinaryLine(data + y * sync, static_cast<uint32_t>(width));
  CLogFile::Printf("CRotation::FlipHorizontal_Binary end");
  return true;
}

bool CRotation::FlipVertical(CVyrImageRaster* image) {
  if (image == nullptr) {
    LogError("CRotation::FlipVertical, null image raster pointer");
    return false;
  }
  image->RefreshImageInfo();
  // The record is a copy, but its lpData still points at the image's pixels, so the mirror happens
  // in the image itself.
  const VYRIMAGEINFO record = image->m_vyrImageInfo;
  return FlipVertical(&record);
}

bool CRotation::FlipVertical(const VYRIMAGEINFO* record) {
  CLogFile::Printf("CRotation::FlipVertical start");
  if (record == nullptr) {
    LogError("CRotation::FlipVertical, null VYRIMAGEINFO pointer");
    return false;
  }
  const bool planes = record->lSpp == 3 && record->lRGBOrder != PIXEL_ORDER;
  // Whole lines change places, so the bit depth does not matter. In plane order the three plane
  // lines of an image line move together as one block.
  const int64_t lineBytes = int64_t{record->lSync} * (planes ? 3 : 1);
  const int64_t height = record->lHeight;
  if (lineBytes < 0 || height < 0 || record->lSync > static_cast<int64_t>(kMaxField)) return false;
  // Only two lines or more need pixel data; an image of one line or none is its own mirror and
  // succeeds even with a null pointer.
  if (height > 1 && (record->lpData == nullptr || record->ullDataSize < static_cast<uint64_t>(lineBytes * height))) {
    return false;
  }
  uint8_t* line = new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(lineBytes, 1))];
  if (line == nullptr) {
    LogError("CRotation::FlipVertical, allocation failed");
    return false;
  }
  // The middle line of an odd height is never visited and stays where it is.
  for (int64_t y = 0; y < height / 2; ++y) {
    uint8_t* top = record->lpData + y * lineBytes;
    uint8_t* bottom = record->lpData + (height - 1 - y) * lineBytes;
    std::memcpy(line, top, static_cast<size_t>(lineBytes));
    std::memcpy(top, bottom, static_cast<size_t>(lineBytes));
    std::memcpy(bottom, line, static_cast<size_t>(lineBytes));
  }
  delete[] line;
  CLogFile::Printf("CRotation::FlipVertical end");
  return true;
}

bool RotateImage180_InImage(CVyrImageRaster& image) {
  const uint32_t spp = image.GetSpp();
  if (spp == 3 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER)) {
    LogError("CVyrFilter::Rotate180, RGBOrder != PIXEL_ORDER");
    return false;
  }
  if (image.GetBps() != 8 || spp == 0) return false;
  const uint64_t pixel = spp;
  const uint64_t width = image.GetWidth();
  const uint64_t height = image.GetHeight();
  const uint64_t sync = image.GetSync();
  uint8_t* data = nullptr;
  if (width > kMaxField || height > kMaxField || sync < width * pixel || !LinesInBuffer(image, height, sync, data)) {
    return false;
  }
  // Pixels swap byte by byte, whatever their sample count.
  const auto swapPixels = [pixel](uint8_t* a, uint8_t* b) { std::swap_ranges(a, a + pixel, b); };
  // Each line of the upper half trades with its counterpart below, over the full width, so both
  // are reversed and moved in one pass.
  for (uint64_t y = 0; y < height / 2; ++y) {
    uint8_t* top = data + y * sync;
    uint8_t* bottom = data + (height - 1 - y) * sync;
    for (uint64_t x = 0; x < width; ++x) swapPixels(top + x * pixel, bottom + (width - 1 - x) * pixel);
  }
  // The middle line is its own counterpart, so it is reversed over half its width only; the full
  // width would exchange every pair twice and undo the turn.
  if (height % 2 == 1) {
    uint8_t* middle = data + height / 2 * sync;
    for (uint64_t x = 0; x < width / 2; ++x) swapPixels(middle + x * pixel, middle + (width - 1 - x) * pixel);
  }
  return true;
}
