// In-place edits of an image raster: line padding, 1-bit polarity,
// inversion, cut-outs and line fills.
//
// Method: each edit is one pass over the lines. Where the result is never
// longer than the source (SetPack1, CutOutVertical, CutOutHorizontal) the
// lines move forward in place with memmove; where it may be longer or laid
// out differently (SetPack4, CutOut) a second image is built and taken over.
// Inversion and fills work a machine word at a time, and the bit-level
// cut-out of 1-bit images builds each output byte from two source bytes,
// sixteen (with the wide registers 32) bytes a step, so the cost is
// O(bytes) with a small constant.
//
// Every edit first checks that its rectangle or line range lies inside the
// image and that the buffer holds every line it will touch; a refused edit
// logs why and changes nothing.
#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"
#include "foundation/image/VyrImageRaster.h"
#include "platform/ProcessorFeatures.h"

namespace {

constexpr uint32_t kThreeSamples = 3;

// Bits beyond the width of a 1-bit line are cleared with these, indexed by
// the number of bits used in the last byte.
constexpr uint8_t kTailMask[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

void InvertBytes(uint8_t* data, size_t count) {
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof(word));
    word = ~word;
    std::memcpy(data + i, &word, sizeof(word));
  }
  for (; i < count; ++i) {
    data[i] = static_cast<uint8_t>(~data[i]);
  }
}

// Fills `count` bytes with the `unit` bytes at the start of `line`, which
// already holds one copy, by doubling the filled part.
void RepeatPattern(uint8_t* line, size_t unit, size_t count) {
  size_t filled = std::min(unit, count);
  while (filled < count) {
    const size_t chunk = std::min(filled, count - filled);
    std::memcpy(line + filled, line, chunk);
    filled += chunk;
  }
}

// The bits of a line past its whole bytes: the top `restBits` bits of
// dst[wholeBytes], the rest cleared.
inline void CopyLastBits(const uint8_t* src, uint8_t* dst, uint32_t wholeBytes, uint32_t restBits, uint32_t shift) {
  uint32_t last = static_cast<uint32_t>(src[wholeBytes]) << shift;
  if (shift + restBits > 8) {
    last |= src[wholeBytes + 1] >> (8 - shift);  // only then do the last bits reach the next byte
  }
  dst[wholeBytes] = static_cast<uint8_t>(last & kTailMask[restBits]);
}

void CopyBits(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t shift);

#if defined(__GNUC__)
// One step of a 1-bit cut-out at a bit offset: sizeof(Lanes) output bytes,
// each from two neighbouring source bytes. The registers shift in 16-bit
// lanes (what SSE2 has); the masks drop the bits a lane's shift carries
// from one byte into the next. Inlined into its callers, so each runs it
// with its own registers.
template <typename Lanes>
inline __attribute__((always_inline)) void ShiftedStep(const uint8_t* src, uint8_t* dst, uint32_t shift,
                                                       const Lanes& highMask, const Lanes& lowMask) {
  Lanes high, low;
  std::memcpy(&high, src, sizeof(Lanes));
  std::memcpy(&low, src + 1, sizeof(Lanes));
  const Lanes out = ((high << shift) & highMask) | ((low >> (8 - shift)) & lowMask);
  std::memcpy(dst, &out, sizeof(Lanes));
}
#endif


#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The lines of a 1-bit cut-out at a bit offset (1..7), thirty-two output
// bytes a step where the processor has the wide registers (the step of
// CopyBits below, twice as wide). The whole page is one call, so the
// processor check and the call are paid once a page, not once a line: a
// binary A4 line is only some 300 bytes, and per line they cost as much as
// the copy. Each line's last whole bytes are one step that overlaps the
// one before it (writing the same values there again); lines shorter than
// a step go through CopyBits. Keeps a binary page's odd-offset cut-out
// near a memcpy (ImageRasterEditBenchmark).
__attribute__((target("avx2"))) void CopyBitLinesWide(const uint8_t* src, size_t srcSync, uint8_t* dst,
                                                      size_t dstSync, uint32_t width, uint32_t height,
                                                      uint32_t shift) {
  using Lanes = uint16_t __attribute__((vector_size(32)));
  const uint32_t wholeBytes = width / 8;
  const uint32_t restBits = width % 8;
  if (wholeBytes < sizeof(Lanes)) {
    for (uint32_t line = 0; line < height; ++line) CopyBits(src + line * srcSync, dst + line * dstSync, width, shift);
    return;
  }
  const uint32_t back = 8 - shift;
  const uint16_t keepHigh = static_cast<uint16_t>(((0xFFu << shift) & 0xFFu) * 0x0101u);
  const uint16_t keepLow = static_cast<uint16_t>((0xFFu >> back) * 0x0101u);
  Lanes highMask, lowMask;
  for (size_t lane = 0; lane < sizeof(Lanes) / sizeof(uint16_t); ++lane) {
    highMask[lane] = keepHigh;
    lowMask[lane] = keepLow;
  }
  const uint32_t lastStep = wholeBytes - static_cast<uint32_t>(sizeof(Lanes));
  for (uint32_t line = 0; line < height; ++line, src += srcSync, dst += dstSync) {
    for (uint32_t i = 0; i < lastStep; i += sizeof(Lanes)) ShiftedStep(src + i, dst + i, shift, highMask, lowMask);
    ShiftedStep(src + lastStep, dst + lastStep, shift, highMask, lowMask);
    if (restBits != 0) CopyLastBits(src, dst, wholeBytes, restBits, shift);
  }
}

#endif

// One output line of a 1-bit cut-out: `width` bits from bit `shift` (0..7)
// of `src` on, packed from the top bit of dst[0].
void CopyBits(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t shift) {
  const uint32_t wholeBytes = width / 8;
  const uint32_t restBits = width % 8;
  if (shift == 0) {
    std::memcpy(dst, src, wholeBytes + (restBits != 0 ? 1 : 0));
    if (restBits != 0) {
      dst[wholeBytes] &= kTailMask[restBits];
    }
    return;
  }
  const uint32_t back = 8 - shift;
  uint32_t i = 0;
#if defined(__GNUC__)
  // Sixteen output bytes per step.
  using Lanes = uint16_t __attribute__((vector_size(16)));
  const uint16_t keepHigh = static_cast<uint16_t>(((0xFFu << shift) & 0xFFu) * 0x0101u);
  const uint16_t keepLow = static_cast<uint16_t>((0xFFu >> back) * 0x0101u);
  const Lanes highMask = {keepHigh, keepHigh, keepHigh, keepHigh, keepHigh, keepHigh, keepHigh, keepHigh};
  const Lanes lowMask = {keepLow, keepLow, keepLow, keepLow, keepLow, keepLow, keepLow, keepLow};
  const auto step = [&](uint32_t at) { ShiftedStep(src + at, dst + at, shift, highMask, lowMask); };
  if (wholeBytes >= sizeof(Lanes)) {
    for (; i + sizeof(Lanes) <= wholeBytes; i += sizeof(Lanes)) step(i);
    // The last whole bytes in one step that overlaps the one before (it
    // writes the same values there again).
    if (i != wholeBytes) step(wholeBytes - static_cast<uint32_t>(sizeof(Lanes)));
    i = wholeBytes;
  }
#endif
  for (; i < wholeBytes; ++i) {
    dst[i] = static_cast<uint8_t>((src[i] << shift) | (src[i + 1] >> back));
  }
  if (restBits != 0) CopyLastBits(src, dst, wholeBytes, restBits, shift);
}

// The lines of a 1-bit cut-out: `height` lines of `width` bits from bit
// `shift` (0..7) of `src` on.
void CopyBitLines(const uint8_t* src, size_t srcSync, uint8_t* dst, size_t dstSync, uint32_t width, uint32_t height,
                  uint32_t shift) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (shift != 0 && vyr::platform::ProcessorHasAvx2()) {
    CopyBitLinesWide(src, srcSync, dst, dstSync, width, height, shift);
    return;
  }
#endif
  for (uint32_t line = 0; line < height; ++line) CopyBits(src + line * srcSync, dst + line * dstSync, width, shift);
}

}  // namespace

bool CVyrImageRaster::HasWholeLines() const {
  if (GetNaturalLineSize64() > GetSync()) {
    return false;  // lines overlap: a line's pixels would reach into the next one
  }
  return uint64_t{GetHeight()} * GetLineSize64() <= GetSize();
}

// ------------------------------------------------------------------ padding

bool CVyrImageRaster::SetPack1() {
  if (GetCompType() != 0) {
    return true;
  }
  const uint64_t packed = GetNaturalLineSize64();
  const uint32_t sync = GetSync();
  if (packed == sync) {
    return true;
  }
  if (!HasWholeLines()) {
    LogError("CVyrImageRaster::SetPack1, the buffer does not hold the lines of the image");
    return false;
  }
  const bool planes = GetSpp() == kThreeSamples && GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const uint64_t lines = uint64_t{GetHeight()} * (planes ? 3 : 1);
  uint8_t* data = lines != 0 ? GetPtr() : nullptr;
  for (uint64_t i = 1; i < lines; ++i) {
    std::memmove(data + i * packed, data + i * sync, static_cast<size_t>(packed));
  }
  m_vyrImageInfo.lSync = static_cast<int32_t>(packed);
  return ResizeBuffer();
}

bool CVyrImageRaster::SetPack4() {
  const bool planes = GetSpp() == kThreeSamples && GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const uint64_t samples = planes ? 1 : GetSpp();
  const uint64_t padded = (uint64_t{GetWidth()} * samples * GetBps() + 31) / 32 * 4;
  const uint32_t sync = GetSync();
  if (padded == sync) {
    return true;
  }
  if (padded > kMaxImageBytes || uint64_t{GetHeight()} * GetLineSize64() > GetSize()) {
    LogError("CVyrImageRaster::SetPack4 failed %d", -1);
    return false;
  }
  VYRIMAGEINFO info = *GetImageInfo();
  info.lSync = static_cast<int32_t>(padded);
  CVyrImageRaster padded4;
  if (!padded4.CreateImageEx(&info)) {
    LogError("CVyrImageRaster::SetPack4 failed %d", 0);
    return false;
  }
  const uint64_t lines = uint64_t{GetHeight()} * (planes ? 3 : 1);
  const size_t kept = static_cast<size_t>(std::min<uint64_t>(sync, padded));
  const uint8_t* src = GetPtr();
  uint8_t* dst = padded4.GetPtr();
  for (uint64_t i = 0; i < lines; ++i) {
    std::memcpy(dst + i * padded, src + i * sync, kept);
  }
  // Taking the new image whole keeps record and bytes in step: the line
  // length never changes without the bytes that go with it.
  TakeImage(padded4);
  return true;
}

// ------------------------------------------------------------------ polarity

void CVyrImageRaster::InvertImage() {
  const uint32_t size = GetSize();
  if (size == 0) {
    return;
  }
  if (uint8_t* data = GetPtr()) {
    InvertBytes(data, size);
  }
}

void CVyrImageRaster::SetFlavorAndImage(int32_t flavour) {
  if (flavour != 0 && flavour != 1) {
    return;
  }
  if (GetCompType() != 0 || GetBpp() != 1 || GetPixelFlavor() == static_cast<uint32_t>(flavour)) {
    return;
  }
  m_vyrImageInfo.lPixelFlavor = flavour;
  InvertImage();
}

bool CVyrImageRaster::MakeProperImage(int32_t flavour) {
  CLogFile::Printf("CVyrImageRaster::MakeProperImage start");
  CLogFile::Printf("CVyrImageRaster::MakeProperImage do SetFlavorAndImage(FLAVOR_SORVENDA)");
  SetFlavorAndImage(flavour);
  CLogFile::Printf("CVyrImageRaster::MakeProperImage, Do SetPack1");
  if (!SetPack1()) {
    LogError("CVyrImageRaster::MakeProperImage, SetPack1() is failed");
    return false;
  }
  const VYRIMAGEINFO& info = m_vyrImageInfo;
  CLogFile::Printf(
      "size=%d,w=%d,h=%d,s=%d,xdpi=%d,ydpi=%d,spp=%d,bps=%d,compType=%d,compArgument=%d,RGBOrder=%d,"
      "pixelFlavor=%d,RealImageHeight=%d",
      static_cast<int32_t>(info.ullDataSize), info.lWidth, info.lHeight, info.lSync, info.lXResolution,
      info.lYResolution, info.lSpp, info.lBps, info.lCompType, info.lCompArgument, info.lRGBOrder, info.lPixelFlavor,
      info.lRealImageHeight);
  CLogFile::Printf("CVyrImageRaster::MakeProperImage end");
  return true;
}

// ------------------------------------------------------------------ cut-outs

bool CVyrImageRaster::CutOutBits(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  VYRIMAGEINFO info = *GetImageInfo();
  info.lWidth = static_cast<int32_t>(width);
  info.lHeight = static_cast<int32_t>(height);
  info.lSync = static_cast<int32_t>((width + 7) / 8);
  CVyrImageRaster kept;
  // Every byte of every kept line is written below.
  if (!kept.CreateImageEx(&info, NewBytes::Overwritten)) {
    return false;
  }
  const uint32_t sync = GetSync();
  const uint32_t keptSync = kept.GetSync();
  const uint8_t* src = GetPtr() + uint64_t{y} * sync + x / 8;
  CopyBitLines(src, sync, kept.GetPtr(), keptSync, width, height, x % 8);
  TakeImage(kept);
  return true;
}

bool CVyrImageRaster::CutOut(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (x < 0 || y < 0 || width < 1 || height < 1 || int64_t{x} + width > int64_t{GetWidth()} ||
      int64_t{y} + height > int64_t{GetHeight()}) {
    LogError("CVyrImageRaster::CutOut, rectangle outside the image (x=%d, y=%d, w=%d, h=%d)", x, y, width, height);
    return false;
  }
  if (!HasWholeLines()) {
    LogError("CVyrImageRaster::CutOut, the buffer does not hold the lines of the image");
    return false;
  }
  const uint32_t bpp = GetBpp();
  if (bpp == 1) {
    return CutOutBits(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height));
  }
  // Whole-byte pixels: 8 and 24 bits, and the 16 and 48 bits of deep images.
  const bool planes = GetSpp() == kThreeSamples && GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const uint32_t pixelBits = planes ? GetBps() : bpp;
  if (pixelBits == 0 || pixelBits % 8 != 0) {
    LogError("CVyrImageRaster::CutOut, %u bits per pixel not supported", bpp);
    return false;
  }
  const uint64_t pixelBytes = pixelBits / 8;
  const uint64_t keptLine = pixelBytes * static_cast<uint32_t>(width);
  const uint64_t firstByte = pixelBytes * static_cast<uint32_t>(x);

  VYRIMAGEINFO info = *GetImageInfo();
  info.lWidth = width;
  info.lHeight = height;
  info.lSync = static_cast<int32_t>(keptLine);
  CVyrImageRaster kept;
  // The kept lines have no padding: the copy below writes every byte.
  if (!kept.CreateImageEx(&info, NewBytes::Overwritten)) {
    return false;
  }
  const uint32_t sync = GetSync();
  const uint64_t lines = uint64_t{static_cast<uint32_t>(height)} * (planes ? 3 : 1);
  const uint8_t* src = GetPtr() + uint64_t{static_cast<uint32_t>(y)} * GetLineSize64() + firstByte;
  uint8_t* dst = kept.GetPtr();
  for (uint64_t i = 0; i < lines; ++i) {
    std::memcpy(dst, src, static_cast<size_t>(keptLine));
    src += sync;
    dst += keptLine;
  }
  TakeImage(kept);
  return true;
}

bool CVyrImageRaster::CutOutVertical(int32_t x, int32_t width) {
  if (x < 0 || width < 1 || int64_t{x} + width > int64_t{GetWidth()}) {
    LogError("CVyrImageRaster::CutOutVertical, columns outside the image (x=%d, w=%d)", x, width);
    return false;
  }
  const uint32_t bpp = GetBpp();
  const bool planes = GetSpp() == kThreeSamples && GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const bool handled = bpp == 1 || bpp == 8 || (bpp == 24 && GetBps() == 8);
  if (!handled) {
    return true;  // other depths are not cut here
  }
  if (!HasWholeLines()) {
    LogError("CVyrImageRaster::CutOutVertical, the buffer does not hold the lines of the image");
    return false;
  }
  if (bpp == 1) {
    return CutOutBits(static_cast<uint32_t>(x), 0, static_cast<uint32_t>(width), GetHeight());
  }
  const uint64_t sync = GetSync();
  const uint64_t height = GetHeight();
  uint8_t* data = height != 0 ? GetPtr() : nullptr;
  const auto column = static_cast<uint64_t>(x);
  const auto keptWidth = static_cast<uint64_t>(width);
  if (bpp == 8) {
    for (uint64_t i = 0; i < height; ++i) {
      std::memmove(data + i * keptWidth, data + i * sync + column, static_cast<size_t>(keptWidth));
    }
    m_vyrImageInfo.lSync = width;
    m_vyrImageInfo.lWidth = width;
    return ResizeBuffer();
  }
  if (!planes) {
    for (uint64_t i = 0; i < height; ++i) {
      std::memmove(data + i * sync, data + i * sync + 3 * column, static_cast<size_t>(3 * keptWidth));
    }
    m_vyrImageInfo.lWidth = width;
    return SetPack1();
  }
  const uint64_t keptPlane = (keptWidth * GetBps() + 7) / 8;
  const uint64_t firstByte = column * GetBps() / 8;
  for (uint64_t i = 0; i < 3 * height; ++i) {
    std::memmove(data + i * keptPlane, data + i * sync + firstByte, static_cast<size_t>(keptPlane));
  }
  m_vyrImageInfo.lSync = static_cast<int32_t>(keptPlane);
  m_vyrImageInfo.lWidth = width;
  return ResizeBuffer();
}

bool CVyrImageRaster::CutOutHorizontal(int32_t y, int32_t height) {
  if (y < 0 || height < 0 || int64_t{y} + height > int64_t{GetHeight()}) {
    LogError("CVyrImageRaster::CutOutHorizontal, lines outside the image (y=%d, h=%d)", y, height);
    return false;
  }
  const uint64_t line = GetLineSize64();
  if (uint64_t{GetHeight()} * line > GetSize()) {
    LogError("CVyrImageRaster::CutOutHorizontal, the buffer does not hold the lines of the image");
    return false;
  }
  if (y != 0 && height != 0) {
    uint8_t* data = GetPtr();
    std::memmove(data, data + static_cast<uint64_t>(y) * line,
                 static_cast<size_t>(static_cast<uint64_t>(height) * line));
  }
  m_vyrImageInfo.lHeight = height;
  return ResizeBuffer();
}

// ------------------------------------------------------------------ fills

bool CVyrImageRaster::FillLines(uint32_t colour, int32_t first, int32_t end) {
  if (GetCompType() == static_cast<uint32_t>(COMPTYPE_JPEG)) {
    return true;
  }
  if (GetSize() == 0 || GetPtr() == nullptr) {
    return false;
  }
  if (first < 0 || end < first || int64_t{end} > int64_t{GetHeight()}) {
    LogError("CVyrImageRaster::FillLines, lines outside the image (first=%d, end=%d, h=%u)", first, end, GetHeight());
    return false;
  }
  const uint32_t bpp = GetBpp();
  if (bpp != 1 && bpp != 8 && !(bpp == 24 && GetBps() == 8)) {
    return false;
  }
  if (!HasWholeLines()) {
    LogError("CVyrImageRaster::FillLines, the buffer does not hold the lines of the image");
    return false;
  }
  if (first == end) {
    return true;
  }
  const uint64_t line = GetLineSize64();
  const uint64_t count = static_cast<uint64_t>(end - first);
  uint8_t* start = GetPtr() + static_cast<uint64_t>(first) * line;
  if (bpp == 1 || bpp == 8) {
    const uint8_t value = bpp == 1 ? (colour != 0 ? 0xFF : 0x00) : static_cast<uint8_t>(colour & 0xFF);
    std::memset(start, value, static_cast<size_t>(count * line));
    return true;
  }
  const uint8_t rgb[3] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                          static_cast<uint8_t>((colour >> 16) & 0xFF)};
  const uint64_t sync = GetSync();
  if (GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER)) {
    for (int plane = 0; plane < 3; ++plane) {
      std::memset(start + plane * sync, rgb[plane], static_cast<size_t>(sync));
    }
  } else {
    std::memcpy(start, rgb, sizeof(rgb));
    RepeatPattern(start, sizeof(rgb), static_cast<size_t>(uint64_t{GetWidth()} * 3));
  }
  for (uint64_t i = 1; i < count; ++i) {
    std::memcpy(start + i * line, start, static_cast<size_t>(line));
  }
  return true;
}
