// Show-through removal on one band.
//
// Method: white is the brightest peak of the band's brightness histogram
// (a level at least as full as its neighbours, after a five-level smoothing,
// holding a sixteenth of the pixels or more). A near-neutral pixel (its
// channels within 24 of each other) lighter than white - 16 x level and
// darker than white becomes white; everything else is copied as it is.
// A band without such a peak is copied unchanged.
// Cost: two passes over the band (histogram, then the pixels).
#include <algorithm>
#include <cstring>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint32_t kLastLevel = 15;
constexpr uint32_t kStepPerLevel = 16;
constexpr uint32_t kNeutralSpread = 24;
constexpr int kSmoothing = 2;  // levels on either side
constexpr uint64_t kPeakShareDivisor = 16;

// The brightest peak, or -1 when the histogram has none.
int BrightestPeak(const uint64_t histogram[256], uint64_t pixels) {
  uint64_t smooth[256] = {};
  for (int level = 0; level < 256; ++level) {
    for (int d = -kSmoothing; d <= kSmoothing; ++d) {
      const int at = level + d;
      if (at >= 0 && at < 256) smooth[level] += histogram[at];
    }
  }
  const uint64_t least = std::max<uint64_t>(1, pixels / kPeakShareDivisor);
  for (int level = 255; level >= 0; --level) {
    const bool aboveLeft = level == 0 || smooth[level] >= smooth[level - 1];
    const bool aboveRight = level == 255 || smooth[level] >= smooth[level + 1];
    if (aboveLeft && aboveRight && smooth[level] >= least && histogram[level] != 0) return level;
  }
  return -1;
}

bool Neutral(const uint8_t* pixel, uint32_t channels) {
  if (channels == 1) return true;
  const uint8_t high = std::max(pixel[0], std::max(pixel[1], pixel[2]));
  const uint8_t low = std::min(pixel[0], std::min(pixel[1], pixel[2]));
  return static_cast<uint32_t>(high - low) <= kNeutralSpread;
}

}  // namespace

uint32_t EraseBackPageOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                VYRPIXERASEBACKPAGE* record) {
  vyrrt::RasterView from, to;
  if (const uint32_t code = CheckCopyCall(record, source, destination, from, to); code != VYRPIX_OK) return code;
  if (record->dwLevel > kLastLevel) return VYRPIX_E_PARAMETER;

  uint64_t histogram[256] = {};
  for (uint32_t y = 0; y < from.height; ++y) {
    const uint8_t* line = from.Line(y);
    for (uint32_t x = 0; x < from.width; ++x) ++histogram[LevelOf(line + x * from.channels, from.channels)];
  }
  const int white = BrightestPeak(histogram, uint64_t{from.width} * from.height);
  const int limit = white - static_cast<int>(kStepPerLevel * record->dwLevel);
  const size_t lineBytes = size_t{from.width} * from.channels;
  for (uint32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.Line(y);
    uint8_t* out = to.Line(y);
    if (out != in) std::memmove(out, in, lineBytes);
    if (white < 0) continue;
    for (uint32_t x = 0; x < from.width; ++x) {
      uint8_t* pixel = out + x * from.channels;
      const int level = static_cast<int>(LevelOf(pixel, from.channels));
      if (level > limit && level < white && Neutral(pixel, from.channels)) {
        std::memset(pixel, white, from.channels);
      }
    }
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
