// The bin filter of 1-bit images (BinFilterStart, BinFilterCont,
// BinFilterEnd, BinFilter) and its handle.
//
// Method: every output pixel is decided from the source's 3 x 3
// neighbourhood (pixels beyond the image repeat its edge) by the rules the
// flags select (VyrPixApi.h): notch filling, single-dot removal and gap
// bridging read the pixel's four or eight neighbours; majority smoothing
// counts the neighbours that differ. The bands stream through a
// band::Stream that holds back one line. Cost: nine bit reads a pixel.
#include <memory>

#include "runtime/vyrpix/BandStream.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

using band::BitAt;
using band::SetBit;

constexpr uint32_t kKnownFlags = kVyrPixBinNotch0 | kVyrPixBinNotch1 | kVyrPixBinDot0 | kVyrPixBinDot1 |
                                 kVyrPixBinBridge0 | kVyrPixBinBridge1 | kVyrPixBinMajority | 0x2000 |
                                 kVyrPixBinMajorityLevelMask | kVyrPixBinCarried;

struct Neighbourhood {
  uint32_t centre = 0;
  uint32_t north = 0, south = 0, west = 0, east = 0;
  uint32_t ones = 0;  // of the eight neighbours
};

Neighbourhood Read(const uint8_t* above, const uint8_t* line, const uint8_t* below, uint32_t x, uint32_t width) {
  const uint32_t left = x == 0 ? 0 : x - 1;
  const uint32_t right = x + 1 == width ? x : x + 1;
  Neighbourhood n;
  n.centre = BitAt(line, x);
  n.north = BitAt(above, x);
  n.south = BitAt(below, x);
  n.west = BitAt(line, left);
  n.east = BitAt(line, right);
  n.ones = n.north + n.south + n.west + n.east + BitAt(above, left) + BitAt(above, right) + BitAt(below, left) +
           BitAt(below, right);
  return n;
}

// The value of a pixel under the cleaning rules.
uint32_t Cleaned(const Neighbourhood& n, uint32_t flags) {
  const uint32_t fourOnes = n.north + n.south + n.west + n.east;
  // A stroke of value v claims the pixel of the other value.
  const auto claims = [&](uint32_t v) {
    const uint32_t fourOfV = v == 1 ? fourOnes : 4 - fourOnes;
    const uint32_t eightOfV = v == 1 ? n.ones : 8 - n.ones;
    const bool notch = (flags & (v == 0 ? kVyrPixBinNotch0 : kVyrPixBinNotch1)) != 0 && fourOfV >= 3;
    // A dot of the centre's value (the other one) vanishes into v.
    const bool dot = (flags & (v == 0 ? kVyrPixBinDot1 : kVyrPixBinDot0)) != 0 && eightOfV == 8;
    const bool gapAcross = n.west == v && n.east == v;
    const bool gapDown = n.north == v && n.south == v;
    const bool bridge = (flags & (v == 0 ? kVyrPixBinBridge0 : kVyrPixBinBridge1)) != 0 && (gapAcross || gapDown);
    return notch || dot || bridge;
  };
  const uint32_t other = 1 - n.centre;
  return claims(other) ? other : n.centre;
}

uint32_t Smoothed(const Neighbourhood& n, uint32_t level) {
  const uint32_t differing = n.centre == 1 ? 8 - n.ones : n.ones;
  return differing >= 8 - level ? 1 - n.centre : n.centre;
}

void FilterLine(const band::Stream& stream, uint64_t y, uint8_t* out, uint32_t flags) {
  const int64_t g = static_cast<int64_t>(y);
  const uint8_t* above = stream.Line(g - 1);
  const uint8_t* line = stream.Line(g);
  const uint8_t* below = stream.Line(g + 1);
  const uint32_t width = stream.Width();
  const bool majority = (flags & kVyrPixBinMajority) != 0;
  const uint32_t level = flags & kVyrPixBinMajorityLevelMask;
  std::fill(out, out + (size_t{width} + 7) / 8, 0);
  for (uint32_t x = 0; x < width; ++x) {
    const Neighbourhood n = Read(above, line, below, x, width);
    SetBit(out, x, majority ? Smoothed(n, level) : Cleaned(n, flags));
  }
}

uint32_t CheckFlags(uint32_t flags) {
  if ((flags & ~kKnownFlags) != 0) return VYRPIX_E_MODE;
  if ((flags & kVyrPixBinMajority) != 0) {
    const uint32_t level = flags & kVyrPixBinMajorityLevelMask;
    if (level < 1 || level > 3) return VYRPIX_E_PARAMETER;
  }
  return VYRPIX_OK;
}

}  // namespace

uint32_t BinFilterOperation(band::Pass pass, VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                            VYRPIXBINFILTER* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (const uint32_t code = CheckFlags(record->dwFlags); code != VYRPIX_OK) return code;
  band::BandCall call;
  call.pass = pass;
  call.destination = destination;
  call.source = source;
  call.served = vyrrt::RasterFormats{false, false, true};
  call.reach = 1;
  call.handle = &record->ullHandle;
  call.owner = record;
  const uint32_t flags = record->dwFlags;
  return band::RunBanded(
      call, [flags](const band::Stream& stream, uint64_t y, uint8_t* out) { FilterLine(stream, y, out, flags); });
}

uint32_t ReleaseBinFilterHandleOperation(VYRPIXBINFILTER* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  return band::Release<band::Stream>(record->ullHandle, record);
}

}  // namespace vyrpix
