/*
 * Shrinks a 1-bit image by a vote over square blocks. Convert checks the resolutions and the
 * source record, works out the reduced geometry and picks the ReduceLines instance for the factor,
 * which walks the output lines and has ReduceGroup build them byte by byte. The caller's record is
 * written last, so a failure leaves it as it was.
 */
#include "imageops/algorithms/VyrResConBin.h"

#include <bitset>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

// More than half of an r x r block.
constexpr uint32_t Majority(uint32_t r) { return r * r / 2 + 1; }

// The bits of output bit k's span inside the byte that holds it.
template <uint32_t R>
constexpr uint8_t SpanMask(uint32_t k) {
  if constexpr (R == 8) {
    return 0xFF;
  } else {
    // R divides 8, so a span never crosses a byte boundary. For R = 2 and k = 5 the span starts at
    // bit 10, which is bit 2 of byte 1, and the mask is 3 << (8 - 2 - 2) = 0x30.
    return static_cast<uint8_t>(((1u << R) - 1) << (8 - R - (k * R) % 8));
  }
}

// One output byte from the group of R bytes at `offset` in each of the R
// lines; only `available` bytes of the group lie inside the lines.
template <uint32_t R>
uint8_t ReduceGroup(const uint8_t* const* lines, size_t offset, uint32_t available) {
  uint8_t out = 0;
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t byte = k * R / 8;
    // Output bits whose source byte lies past the line stay 0: with R = 4 and one byte available,
    // only k = 0 and 1 are counted.
    if (byte >= available) break;
    uint32_t count = 0;
    for (uint32_t l = 0; l < R; ++l)
      count += static_cast<uint32_t>(std::bitset<8>(lines[l][offset + byte] & SpanMask<R>(k)).count());
    // A tie gives 0: two set pixels in a 2 x 2 block fall short of the 3 needed.
    if (count >= Majority(R)) out = static_cast<uint8_t>(out | (0x80 >> k));
  }
  return out;
}

template <uint32_t R>
void ReduceLines(uint8_t* out, const VYRIMAGEINFO& source, uint32_t lines, uint32_t bytesPerLine) {
  const size_t sync = static_cast<size_t>(source.lSync);
  // A 20-pixel line at R = 2 with 3 bytes has two output bytes: one whole group, then one
  // left-over byte for the second. The cap at bytesPerLine keeps long source padding from running
  // past the output line.
  const uint32_t wholeGroups = static_cast<uint32_t>(sync / R) < bytesPerLine ? static_cast<uint32_t>(sync / R)
                                                                               : bytesPerLine;
  const uint32_t rest = static_cast<uint32_t>(sync % R);
  for (uint32_t y = 0; y < lines; ++y) {
    const uint8_t* group[R];
    for (uint32_t l = 0; l < R; ++l) group[l] = source.lpData + sync * (size_t{y} * R + l);
    uint8_t* line = out + size_t{y} * bytesPerLine;
    for (uint32_t g = 0; g < wholeGroups; ++g) line[g] = ReduceGroup<R>(group, size_t{g} * R, R);
    // The bytes the line has past its whole groups, every one of them.
    if (wholeGroups < bytesPerLine && rest > 0) line[wholeGroups] = ReduceGroup<R>(group, size_t{wholeGroups} * R, rest);
  }
}

// Multiplies in 64 bits and rounds down, so pixels or lines that do not fill a block are dropped:
// 21 pixels from 300 to 150 give 10.
int32_t Scaled(int32_t value, int32_t to, int32_t from) {
  return static_cast<int32_t>(int64_t{value} * to / from);
}

}  // namespace

bool CVyrResConBin::Convert(VYRIMAGEINFO& destination, const VYRIMAGEINFO& source, int32_t xResolution,
                            int32_t yResolution) {
  const int32_t srcX = source.lXResolution;
  const int32_t srcY = source.lYResolution;
  // The sign test on xResolution has to precede the remainder, which would divide by zero.
  if (srcX != srcY || xResolution != yResolution || xResolution <= 0 || srcX <= 0 || srcX % xResolution != 0) {
    LogError("CVyrResConBin::Convert, unsupported resolution(srcX=%d, srcY=%d, dstX=%d, dstY=%d)", srcX, srcY,
             xResolution, yResolution);
    return false;
  }
  const int32_t rate = srcX / xResolution;
  if (source.lpData == nullptr || source.lWidth <= 0 || source.lHeight <= 0 ||
      int64_t{source.lSync} < (int64_t{source.lWidth} + 7) / 8 ||
      (source.ullDataSize != 0 && source.ullDataSize < uint64_t(source.lSync) * uint64_t(source.lHeight))) {
    LogError("CVyrResConBin::Convert, the source record does not describe its bytes");
    return false;
  }
  VYRIMAGEINFO reduced = source;
  reduced.lpData = nullptr;
  reduced.lWidth = Scaled(source.lWidth, xResolution, srcX);
  reduced.lHeight = Scaled(source.lHeight, xResolution, srcX);
  reduced.lExtra1 = Scaled(source.lExtra1, xResolution, srcX);
  reduced.lExtra2 = Scaled(source.lExtra2, xResolution, srcX);
  reduced.lSync = (reduced.lWidth + 7) / 8;
  reduced.lXResolution = xResolution;
  reduced.lYResolution = yResolution;
  reduced.ullDataSize = uint64_t(reduced.lHeight) * uint64_t(reduced.lSync);
  // Catches a side shorter than the factor: 7 pixels at factor 8 round down to width 0.
  if (reduced.ullDataSize == 0) {
    LogError("CVyrResConBin::Convert, tImageSize is 0");
    return false;
  }
  if (rate != 2 && rate != 4 && rate != 8) {
    LogError("CVyrResConBin::Convert, unsuppited rate(%d)", rate);
    return false;
  }
  auto* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(reduced.ullDataSize)];
  if (buffer == nullptr) {
    LogError("CVyrResConBin::Convert, allocate dst image buffer failed");
    return false;
  }
  const auto lines = static_cast<uint32_t>(reduced.lHeight);
  const auto bytesPerLine = static_cast<uint32_t>(reduced.lSync);
  if (rate == 2) {
    ReduceLines<2>(buffer, source, lines, bytesPerLine);
  } else if (rate == 4) {
    ReduceLines<4>(buffer, source, lines, bytesPerLine);
  } else {
    ReduceLines<8>(buffer, source, lines, bytesPerLine);
  }
  reduced.lpData = buffer;
  // A buffer that destination held before is not freed here; the caller must deal with it first.
  destination = reduced;
  return true;
}

void CVyrResConBin::FreeImage(VYRIMAGEINFO& image) {
  delete[] image.lpData;
  image.lpData = nullptr;
}
