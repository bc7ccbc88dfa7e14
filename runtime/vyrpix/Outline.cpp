// The outline of a sheet on its backing, and the mask that whitens what
// lies outside it.
//
// Method: detection takes the first and last paper pixel (see VyrPixApi.h)
// of every eighth line, and of the first and last line with paper, as
// points of the left and the right edge. The mask
// finds, for each line, where each edge crosses it (straight between the
// two points around the line, held for the step past an end point) and
// whitens the pixels left of the left edge and right of the right edge;
// a line no edge reaches is whitened whole. Arrays handed out are
// remembered until their release, so a release of arrays the library did
// not make frees nothing. Cost: detection reads every eighth line, the
// mask writes the pixels outside; memory: the points.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "runtime/vyrpix/BlackPixels.h"

namespace vyrpix {

namespace {

constexpr vyrrt::RasterFormats kServed{true, true, true};
constexpr uint32_t kLastLevel = 255;
constexpr uint32_t kMostPoints = 1u << 24;

std::mutex& ArraysLock() {
  static std::mutex lock;
  return lock;
}
std::set<const VYRPIXPOINT*>& LiveArrays() {
  static std::set<const VYRPIXPOINT*> arrays;
  return arrays;
}

VYRPIXPOINT* HandOut(const std::vector<VYRPIXPOINT>& points) {
  auto* array = new VYRPIXPOINT[std::max<size_t>(1, points.size())];
  std::copy(points.begin(), points.end(), array);
  std::lock_guard<std::mutex> lock(ArraysLock());
  LiveArrays().insert(array);
  return array;
}

// Frees an array the library handed out; false for any other.
bool TakeBack(VYRPIXPOINT* array) {
  if (array == nullptr) return true;
  {
    std::lock_guard<std::mutex> lock(ArraysLock());
    if (LiveArrays().erase(array) == 0) return false;
  }
  delete[] array;
  return true;
}

bool IsPaper(const vyrrt::RasterView& view, uint32_t x, uint32_t y, uint32_t level, bool setBitWhite) {
  if (view.bits == 1) return !IsBlack(view, x, y, BlackRule{0, !setBitWhite});
  return LevelOf(view.Line(y) + uint64_t{x} * view.channels, view.channels) > level + kVyrPixOutlineMargin;
}

// Where one edge crosses line y, or false when no point of it reaches the
// line.
bool EdgeAt(const VYRPIXPOINT* points, uint32_t count, int64_t y, int64_t& x) {
  const VYRPIXPOINT* end = points + count;
  const VYRPIXPOINT* after =
      std::lower_bound(points, end, y, [](const VYRPIXPOINT& p, int64_t line) { return p.y < line; });
  if (after != end && after->y == y) {
    x = after->x;
    return true;
  }
  const VYRPIXPOINT* before = after == points ? nullptr : after - 1;
  if (before != nullptr && after != end && after->y - before->y <= static_cast<int64_t>(kVyrPixOutlineStep)) {
    x = before->x + (static_cast<int64_t>(after->x) - before->x) * (y - before->y) / (after->y - before->y);
    return true;
  }
  if (before != nullptr && y - before->y < static_cast<int64_t>(kVyrPixOutlineStep)) {
    x = before->x;
    return true;
  }
  return false;
}

bool InLineOrder(const VYRPIXPOINT* points, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    if (points[i].y <= points[i - 1].y) return false;
  }
  return true;
}

void Whiten(const vyrrt::RasterView& view, uint32_t y, uint32_t from, uint32_t to, bool setBitWhite) {
  uint8_t* line = view.Line(y);
  if (view.bits != 1) {
    std::memset(line + uint64_t{from} * view.channels, 255, uint64_t{to - from} * view.channels);
    return;
  }
  for (uint32_t x = from; x < to; ++x) {
    const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
    line[x / 8] = setBitWhite ? static_cast<uint8_t>(line[x / 8] | bit) : static_cast<uint8_t>(line[x / 8] & ~bit);
  }
}

uint32_t ClipEdge(int64_t x, uint32_t width) { return static_cast<uint32_t>(std::clamp<int64_t>(x, 0, width)); }

}  // namespace

uint32_t DetectOutlineOperation(const VYRPIXIMAGEINFO* image, VYRPIXOUTLINE* outline) {
  vyrrt::RasterView view;
  if (const uint32_t code = CheckCall(outline, image, kServed, view); code != VYRPIX_OK) return code;
  if (outline->dwLevel > kLastLevel) return VYRPIX_E_PARAMETER;
  const bool setBitWhite = image->lPixelFlavor == 1;
  const auto paperSpan = [&](uint32_t y, uint32_t& first, uint32_t& last) {
    first = 0;
    while (first < view.width && !IsPaper(view, first, y, outline->dwLevel, setBitWhite)) ++first;
    if (first == view.width) return false;
    last = view.width - 1;
    while (!IsPaper(view, last, y, outline->dwLevel, setBitWhite)) --last;
    return true;
  };
  // The sampled lines: every eighth, and the first and last line with
  // paper, so the mask keeps the sheet's top and bottom to the line.
  uint32_t first = 0, last = 0, top = 0, bottom = view.height;
  while (top < view.height && !paperSpan(top, first, last)) ++top;
  while (bottom > top && !paperSpan(bottom - 1, first, last)) --bottom;
  std::vector<VYRPIXPOINT> left, right;
  const auto add = [&](uint32_t y) {
    if (!paperSpan(y, first, last)) return;
    left.push_back(VYRPIXPOINT{static_cast<int32_t>(first), static_cast<int32_t>(y)});
    right.push_back(VYRPIXPOINT{static_cast<int32_t>(last), static_cast<int32_t>(y)});
  };
  if (top < bottom) {
    add(top);
    for (uint32_t y = (top / kVyrPixOutlineStep + 1) * kVyrPixOutlineStep; y < bottom - 1; y += kVyrPixOutlineStep)
      add(y);
    if (bottom - 1 > top) add(bottom - 1);
  }
  if (outline->dwHeld != 0) {
    TakeBack(outline->lpFirst);
    TakeBack(outline->lpSecond);
  }
  outline->dwHeld = 0;
  outline->lpFirst = outline->lpSecond = nullptr;
  outline->dwFirstCount = outline->dwSecondCount = 0;
  if (left.empty()) return VYRPIX_E_NOT_FOUND;
  outline->lpFirst = HandOut(left);
  outline->lpSecond = HandOut(right);
  outline->dwFirstCount = static_cast<uint32_t>(left.size());
  outline->dwSecondCount = static_cast<uint32_t>(right.size());
  outline->dwHeld = 1;
  return VYRPIX_OK;
}

uint32_t ImageMaskOperation(VYRPIXIMAGEINFO* image, const VYRPIXOUTLINE* outline) {
  vyrrt::RasterView view;
  if (const uint32_t code = CheckCall(outline, image, kServed, view); code != VYRPIX_OK) return code;
  const auto arrayOk = [](const VYRPIXPOINT* points, uint32_t count) {
    return count <= kMostPoints && (count == 0 || points != nullptr) && (count == 0 || InLineOrder(points, count));
  };
  if (!arrayOk(outline->lpFirst, outline->dwFirstCount) || !arrayOk(outline->lpSecond, outline->dwSecondCount)) {
    return VYRPIX_E_PARAMETER;
  }
  const bool setBitWhite = image->lPixelFlavor == 1;
  for (uint32_t y = 0; y < view.height; ++y) {
    int64_t leftEdge = 0, rightEdge = 0;
    const bool inside = EdgeAt(outline->lpFirst, outline->dwFirstCount, y, leftEdge) &&
                        EdgeAt(outline->lpSecond, outline->dwSecondCount, y, rightEdge) && leftEdge <= rightEdge;
    if (!inside) {
      Whiten(view, y, 0, view.width, setBitWhite);
      continue;
    }
    Whiten(view, y, 0, ClipEdge(leftEdge, view.width), setBitWhite);
    Whiten(view, y, ClipEdge(rightEdge + 1, view.width), view.width, setBitWhite);
  }
  return VYRPIX_OK;
}

uint32_t ReleaseOutlineOperation(VYRPIXOUTLINE* outline) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(outline)); code != VYRPIX_OK) return code;
  if (outline->dwHeld == 0) return VYRPIX_OK;
  {
    std::lock_guard<std::mutex> lock(ArraysLock());
    const auto& live = LiveArrays();
    const auto ours = [&](const VYRPIXPOINT* array) { return array == nullptr || live.count(array) != 0; };
    if (!ours(outline->lpFirst) || !ours(outline->lpSecond)) return VYRPIX_E_PARAMETER;
  }
  TakeBack(outline->lpFirst);
  TakeBack(outline->lpSecond);
  outline->dwHeld = 0;
  outline->lpFirst = outline->lpSecond = nullptr;
  outline->dwFirstCount = outline->dwSecondCount = 0;
  return VYRPIX_OK;
}

}  // namespace vyrpix
