// Binarisation against the local mean (method and cost in TableBinarize.h).
//
// The fast loop keeps the column sums in 32 bits (a window's sum is at most
// 15 x 15 x 255) and their running sums along the line; each pixel of a
// whole window is one subtraction, product and comparison, in vector lanes.
#include "runtime/lutbin/TableBinarize.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/support/RunningSums.h"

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

// An offset beyond a level either way decides as that level does (no mean
// exceeds 255 nor falls below 0), and keeps the products in 32 bits.
int32_t BoundedOffset(int32_t offset) { return std::clamp(offset, -256, 256); }

// Clears the bits of the black pixels among `count` from bit `first` on.
void ClearBlack(const uint8_t* black, uint32_t first, uint32_t count, uint8_t* bits) {
  const uint32_t end = first + count;
  for (uint32_t x = first; x < end;) {
    const uint32_t byteEnd = std::min(end, (x / 8 + 1) * 8);
    uint32_t clear = 0;
    for (uint32_t at = x; at < byteEnd; ++at) clear |= uint32_t{black[at - first]} << (7 - at % 8);
    bits[x / 8] &= static_cast<uint8_t>(~clear);
    x = byteEnd;
  }
}

// Pixel i's window sum the difference of running[i + kWindow] and
// running[i], `count` pixels each (the pointers share no bytes).
void CompareWhole(const uint8_t* __restrict grays, const uint32_t* __restrict running, uint32_t pixels,
                  int32_t offset, int32_t count, uint8_t* __restrict black) {
  for (uint32_t i = 0; i < pixels; ++i) {
    const auto sum = static_cast<int32_t>(running[i + kWindow] - running[i]);
    black[i] = (grays[i] + offset) * count < sum ? 1 : 0;
  }
}

}  // namespace

void BinarizeByLocalMean(const GrayArea& area, int32_t offset, const BitLines& out) {
  for (uint32_t y = 0; y < out.height; ++y) std::memset(out.data + uint64_t{y} * out.stride, 0xFF, out.stride);
  const uint32_t width = area.right - area.left;
  const int32_t bounded = BoundedOffset(offset);
  std::vector<uint32_t> columns(width, 0);
  std::vector<uint32_t> running(size_t{width} + 1, 0);
  std::vector<uint8_t> black(width, 0);
  const auto areaLine = [&](uint32_t y) { return area.data + uint64_t{y} * area.stride + area.left; };
  // Whole windows: pixels half to width - half - 1 of the area.
  const uint32_t wholePixels = width >= kWindow ? width - kWindow + 1 : 0;
  uint32_t windowTop = area.top, windowBottom = area.top;
  for (uint32_t y = area.top; y < area.bottom; ++y) {
    const uint32_t wantTop = y >= area.top + kHalf ? y - kHalf : area.top;
    const uint32_t wantBottom = std::min(area.bottom, y + kHalf + 1);
    for (; windowBottom < wantBottom; ++windowBottom) {
      vyrrt::AddLineToColumns(areaLine(windowBottom), width, columns.data());
    }
    for (; windowTop < wantTop; ++windowTop) vyrrt::TakeLineFromColumns(areaLine(windowTop), width, columns.data());
    const auto lines = static_cast<int32_t>(windowBottom - windowTop);
    vyrrt::RunningSums(columns.data(), width, running.data());
    const uint8_t* line = areaLine(y);
    const int32_t count = lines * static_cast<int32_t>(kWindow);
    CompareWhole(line + kHalf, running.data(), wholePixels, bounded, count, black.data() + kHalf);
    const auto clipped = [&](uint32_t i) {
      const uint32_t from = i >= kHalf ? i - kHalf : 0;
      const uint32_t to = std::min(width, i + kHalf + 1);
      const auto sum = static_cast<int32_t>(running[to] - running[from]);
      black[i] = (line[i] + bounded) * lines * static_cast<int32_t>(to - from) < sum ? 1 : 0;
    };
    const uint32_t firstWhole = wholePixels > 0 ? kHalf : width;
    for (uint32_t i = 0; i < firstWhole; ++i) clipped(i);
    for (uint32_t i = firstWhole + wholePixels; i < width; ++i) clipped(i);
    ClearBlack(black.data(), area.left, width, out.data + uint64_t{y} * out.stride);
  }
}

void BinarizeByLocalMeanReference(const GrayArea& area, int32_t offset, const BitLines& out) {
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
