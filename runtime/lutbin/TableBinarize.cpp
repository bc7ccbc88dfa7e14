// Binarisation against the local mean (method and cost in TableBinarize.h).
#include "runtime/lutbin/TableBinarize.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lutbin {

namespace {

constexpr uint32_t kHalf = kWindow / 2;

// Column sums of lines [first, last) of the area.
void AddLines(const GrayArea& area, uint32_t first, uint32_t last, int64_t sign, std::vector<int64_t>& sums) {
  for (uint32_t y = first; y < last; ++y) {
    const uint8_t* line = area.data + uint64_t{y} * area.stride;
    for (uint32_t x = area.left; x < area.right; ++x) sums[x - area.left] += sign * line[x];
  }
}

void SetBlack(uint8_t* line, uint32_t x) { line[x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8))); }

}  // namespace

void BinarizeByLocalMean(const GrayArea& area, int32_t offset, const BitLines& out) {
  for (uint32_t y = 0; y < out.height; ++y) std::memset(out.data + uint64_t{y} * out.stride, 0xFF, out.stride);
  const uint32_t width = area.right - area.left;
  std::vector<int64_t> columns(width, 0);
  // The window's lines for line y are [y - half, y + half] within the area.
  uint32_t windowTop = area.top, windowBottom = area.top;
  for (uint32_t y = area.top; y < area.bottom; ++y) {
    const uint32_t wantTop = y >= area.top + kHalf ? y - kHalf : area.top;
    const uint32_t wantBottom = std::min(area.bottom, y + kHalf + 1);
    AddLines(area, windowBottom, wantBottom, +1, columns);
    AddLines(area, windowTop, wantTop, -1, columns);
    windowTop = wantTop;
    windowBottom = wantBottom;
    const int64_t lines = windowBottom - windowTop;
    const uint8_t* line = area.data + uint64_t{y} * area.stride;
    uint8_t* bits = out.data + uint64_t{y} * out.stride;
    // Running sum of the column sums over [x - half, x + half].
    int64_t sum = 0;
    uint32_t from = 0, to = 0;
    for (uint32_t i = 0; i < width; ++i) {
      const uint32_t wantFrom = i >= kHalf ? i - kHalf : 0;
      const uint32_t wantTo = std::min(width, i + kHalf + 1);
      for (; to < wantTo; ++to) sum += columns[to];
      for (; from < wantFrom; ++from) sum -= columns[from];
      const int64_t count = lines * (to - from);
      // pixel < sum / count - offset, without a division.
      if ((int64_t{line[area.left + i]} + offset) * count < sum) SetBlack(bits, area.left + i);
    }
  }
}

}  // namespace lutbin
