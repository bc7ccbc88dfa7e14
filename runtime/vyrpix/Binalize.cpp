// Binarisation (BinalizeRectEx) and its handle.
//
// Method: every source line is first made a line of gray (colour through
// the weights 307 : 604 : 113 / 1024; for the doubled methods, a line of
// the enlarged image: pixels repeated, or bilinear at the quarter
// positions), then turned to bits. The fixed threshold compares each gray
// with the first threshold. Error diffusion (Floyd-Steinberg, 7 / 3 / 5 / 1
// sixteenths to the right and the three pixels below) carries the error
// of the last line in the handle, so a page given band by band comes out
// as the whole page would. The local methods compare each gray with a
// threshold from the mean and standard deviation of a square window about
// the pixel (LocalThreshold.h). Cost: one pass per line; the local methods
// add the window's sums, a few lines of memory.
#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/support/WeightedGray.h"
#include "runtime/vyrpix/BandStream.h"
#include "runtime/vyrpix/LocalThreshold.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

using band::BitAt;
using band::SetBit;

constexpr uint32_t kMaxLevel = 255;
constexpr int32_t kWhite = 255;

struct Diffusion {
  static constexpr uint32_t kMark = 0x46464944;  // "DIFF"
  band::StateMark head;
  uint32_t width = 0;
  std::vector<int32_t> carry;  // error in 1/16 for the next line, index x + 1
  std::vector<int32_t> next;   // the line's own, reused

  void Fit(uint32_t lineWidth) {
    if (width == lineWidth && !carry.empty()) return;
    width = lineWidth;
    carry.assign(size_t{lineWidth} + 2, 0);
  }
};

bool IsKnownMethod(uint32_t method) {
  switch (method) {
    case kVyrPixBinalizeThreshold:
    case kVyrPixBinalizeDiffusion:
    case kVyrPixBinalizeColorThreshold:
    case kVyrPixBinalizeLocalContrast:
    case kVyrPixBinalizeLocalMean:
    case kVyrPixBinalizeDoubledDiffusion:
    case kVyrPixBinalizeDoubledThreshold:
    case kVyrPixBinalizeSmoothDoubled:
      return true;
    default:
      return false;
  }
}

bool Doubles(uint32_t method) { return method >= kVyrPixBinalizeDoubledDiffusion; }

uint8_t GrayOf(const uint8_t* pixel, uint32_t channels) {
  return channels == 1 ? pixel[0] : vyrrt::WeightedGray(pixel);
}

void GrayLine(const vyrrt::RasterView& source, uint32_t y, std::vector<uint8_t>& out) {
  out.resize(source.width);
  const uint8_t* line = source.Line(y);
  for (uint32_t x = 0; x < source.width; ++x) out[x] = GrayOf(line + size_t{x} * source.channels, source.channels);
}

// Line Y of the source enlarged twice: by repetition, or bilinear with
// each new pixel a quarter of the way from its source pixel to the next.
class DoubledLines {
 public:
  DoubledLines(const vyrrt::RasterView& source, bool smooth) : m_source(source), m_smooth(smooth) {}

  void Line(uint32_t Y, std::vector<uint8_t>& out) {
    const uint32_t y = Y / 2;
    GrayLine(m_source, y, m_near);
    out.resize(size_t{m_source.width} * 2);
    if (!m_smooth) {
      for (uint32_t x = 0; x < m_source.width; ++x) out[2 * x] = out[2 * x + 1] = m_near[x];
      return;
    }
    const int64_t other = (Y % 2 == 0) ? int64_t{y} - 1 : int64_t{y} + 1;
    const uint32_t far = static_cast<uint32_t>(std::clamp<int64_t>(other, 0, m_source.height - 1));
    GrayLine(m_source, far, m_far);
    const uint32_t last = m_source.width - 1;
    for (uint32_t x = 0; x < m_source.width; ++x) {
      const uint32_t left = x == 0 ? 0 : x - 1;
      const uint32_t right = x == last ? last : x + 1;
      // Vertical mix first (3 : 1), then the horizontal one.
      const auto column = [&](uint32_t c) { return 3u * m_near[c] + m_far[c]; };
      out[2 * x] = static_cast<uint8_t>((3u * column(x) + column(left) + 8) / 16);
      out[2 * x + 1] = static_cast<uint8_t>((3u * column(x) + column(right) + 8) / 16);
    }
  }

 private:
  const vyrrt::RasterView& m_source;
  bool m_smooth;
  std::vector<uint8_t> m_near;
  std::vector<uint8_t> m_far;
};

// Eight pixels make a byte, stored once (the line's bytes start clear).
void ThresholdLine(const uint8_t* in, size_t width, uint32_t threshold, uint8_t* out) {
  size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    uint32_t byte = 0;
    for (size_t k = 0; k < 8; ++k) byte = byte << 1 | (in[x + k] < threshold ? 1u : 0u);
    out[x / 8] = static_cast<uint8_t>(byte);
  }
  for (; x < width; ++x) SetBit(out, static_cast<uint32_t>(x), in[x] < threshold ? 1 : 0);
}

void DiffuseLine(const std::vector<uint8_t>& gray, int32_t threshold, Diffusion& state, uint8_t* out) {
  std::vector<int32_t>& next = state.next;
  next.assign(state.carry.size(), 0);
  int32_t right = 0;  // error for the next pixel of this line, 1/16
  uint32_t byte = 0;
  for (uint32_t x = 0; x < gray.size(); ++x) {
    const int32_t value = gray[x] + (state.carry[x + 1] + right) / 16;
    const int32_t shown = value < threshold ? 0 : kWhite;
    byte = byte << 1 | (shown == 0 ? 1u : 0u);
    if ((x & 7) == 7) {
      out[x >> 3] = static_cast<uint8_t>(byte);
      byte = 0;
    }
    const int32_t error = value - shown;
    right = 7 * error;
    next[x] += 3 * error;
    next[x + 1] += 5 * error;
    next[x + 2] += error;
  }
  if (const uint32_t rest = static_cast<uint32_t>(gray.size() & 7); rest != 0) {
    out[gray.size() >> 3] = static_cast<uint8_t>(byte << (8 - rest));
  }
  state.carry.swap(next);
}

uint32_t CheckBinalize(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, const VYRPIXBINALIZE* record,
                       vyrrt::RasterView& from, vyrrt::RasterView& to) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (!IsKnownMethod(record->dwMethod)) return VYRPIX_E_MODE;
  if (record->dwThreshold1 > kMaxLevel + 1 || record->dwThreshold2 > kMaxLevel) return VYRPIX_E_PARAMETER;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(source, vyrrt::RasterFormats{}, from)); code != VYRPIX_OK) {
    return code;
  }
  const vyrrt::RasterFormats bilevel{false, false, true};
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(destination, bilevel, to)); code != VYRPIX_OK) return code;
  const uint64_t factor = Doubles(record->dwMethod) ? 2 : 1;
  if (to.width != from.width * factor || to.height != from.height * factor) return VYRPIX_E_GEOMETRY;
  return VYRPIX_OK;
}

Diffusion* DiffusionOf(VYRPIXBINALIZE& record) {
  if (record.ullHandle == 0) record.ullHandle = band::Hand(std::make_unique<Diffusion>(), &record);
  return band::Held<Diffusion>(record.ullHandle, &record);
}

}  // namespace

uint32_t BinalizeOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXBINALIZE* record) {
  vyrrt::RasterView from;
  vyrrt::RasterView to;
  if (const uint32_t code = CheckBinalize(destination, source, record, from, to); code != VYRPIX_OK) return code;
  const uint32_t method = record->dwMethod;
  const bool diffuses = method == kVyrPixBinalizeDiffusion || method == kVyrPixBinalizeDoubledDiffusion;
  if (diffuses && record->ullHandle != 0 && band::Held<Diffusion>(record->ullHandle, record) == nullptr) {
    return VYRPIX_E_HANDLE;
  }
  const size_t lineBytes = (size_t{to.width} + 7) / 8;
  if (method == kVyrPixBinalizeLocalContrast || method == kVyrPixBinalizeLocalMean) {
    const LocalRule rule{method == kVyrPixBinalizeLocalContrast, record->dwThreshold1, record->dwThreshold2};
    const LocalThreshold local(from.width, from.height, from.xResolution, rule);
    std::vector<uint8_t> gray;
    local.Run(
        [&](uint32_t y) -> const uint8_t* {
          if (from.channels == 1) return from.Line(y);
          GrayLine(from, y, gray);
          return gray.data();
        },
        [&](uint32_t y) { return to.Line(y); });
    return VYRPIX_OK;
  }
  Diffusion* diffusion = diffuses ? DiffusionOf(*record) : nullptr;
  if (diffusion != nullptr) diffusion->Fit(to.width);
  DoubledLines doubled(from, method == kVyrPixBinalizeSmoothDoubled);
  std::vector<uint8_t> gray;
  // A gray page is thresholded straight from its lines.
  if (diffusion == nullptr && !Doubles(method) && from.channels == 1) {
    for (uint32_t y = 0; y < to.height; ++y) {
      uint8_t* out = to.Line(y);
      std::fill(out, out + lineBytes, 0);
      ThresholdLine(from.Line(y), from.width, record->dwThreshold1, out);
    }
    return VYRPIX_OK;
  }
  for (uint32_t y = 0; y < to.height; ++y) {
    if (Doubles(method)) {
      doubled.Line(y, gray);
    } else {
      GrayLine(from, y, gray);
    }
    uint8_t* out = to.Line(y);
    std::fill(out, out + lineBytes, 0);
    if (diffusion != nullptr) {
      DiffuseLine(gray, static_cast<int32_t>(record->dwThreshold1), *diffusion, out);
    } else {
      ThresholdLine(gray.data(), gray.size(), record->dwThreshold1, out);
    }
  }
  return VYRPIX_OK;
}

uint32_t CreateBinalizeHandleOperation(VYRPIXBINALIZE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  record->ullHandle = band::Hand(std::make_unique<Diffusion>(), record);
  return VYRPIX_OK;
}

uint32_t ReleaseBinalizeHandleOperation(VYRPIXBINALIZE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  return band::Release<Diffusion>(record->ullHandle, record);
}

}  // namespace vyrpix
