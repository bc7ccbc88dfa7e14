// The slant-removal library: a slanted page straightened into a work
// buffer (see SkewfixApi.h).
//
// Method: multi-valued pages by the paper's edges on the backing (the edge
// points and fit of runtime/support/PaperEdges.h) and the bilinear turn
// about the paper's left-top corner (runtime/support/Rotation.h), each
// colour plane on its own for line order; 1-bit pages by the text lines'
// slant (runtime/support/SkewProfile.h) and a nearest-pixel turn about the
// centre. Cost: one pass over the page for the points (a level copy first
// for line order), one over the work buffer for the turn; the 1-bit search
// costs black pixels x 121 angles.
#define VYR_SKEWFIX_IMPLEMENTATION
#include "runtime/skewfix/SkewfixApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

#include "runtime/support/PaperEdges.h"
#include "runtime/support/Rotation.h"
#include "runtime/support/SkewProfile.h"

namespace {

// Straightens one page per call from the caller's buffer into a separate work buffer and remembers
// what it measured for the query functions. A call is checked against the current mode, then goes
// to the paper-edge path or, for 1-bit pages, the text-line path; where no usable paper outline is
// found the page is copied unchanged. Mode and last result are one state for the whole process
// behind a single mutex, so callers set the mode first, straighten, then query.
constexpr double kTextSearchDegrees = 5;

// The mutex guards both other fields. The last result is replaced only by a call that ran to its
// end, so after a failed call the queries still answer for the one before.
struct State {
  std::mutex mutex;
  uint32_t mode = kSkewfixMultiValued;
  SKEWFIXINFO last;
};

State& TheState() {
  static State state;
  return state;
}

// One call's arguments under one name. It owns neither buffer, and the stride serves both, so the
// work buffer needs as many bytes as the page.
struct Page {
  const uint8_t* data;
  uint8_t* work;
  uint32_t stride;
  uint32_t width;
  uint32_t height;
  uint32_t depth;
};

uint64_t LineBytes(uint32_t width, uint32_t depth) {
  // Used after the depth check, so what is neither 1 nor 8 has three bytes per pixel, side by side
  // or in planes. Ten 1-bit pixels take 2 bytes.
  return depth == 1 ? (uint64_t{width} + 7) / 8 : uint64_t{width} * (depth == 8 ? 1 : 3);
}

int32_t Check(const Page& page, uint32_t mode) {
  // Identical buffers are refused under the same code as null ones: the turn reads source pixels
  // while it writes, so it cannot work in place.
  if (page.data == nullptr || page.work == nullptr || page.data == page.work) return SKEWFIX_E_NULL;
  if (page.depth != 1 && page.depth != 8 && page.depth != 24 && page.depth != kSkewfixDepthLineOrderColour) {
    return SKEWFIX_E_DEPTH;
  }
  if (page.width < 1 || page.height < 1 || page.width > kSkewfixMaxSide || page.height > kSkewfixMaxSide ||
      page.stride < LineBytes(page.width, page.depth) || uint64_t{page.stride} * page.height > vyrrt::kMaxRasterBytes) {
    return SKEWFIX_E_GEOMETRY;
  }
  // The multi-valued bit must be clear for 1-bit pages and set for all others. It is set at start,
  // so a 1-bit page is refused until rms_modeset clears it.
  if ((page.depth == 1) == ((mode & kSkewfixMultiValued) != 0)) return SKEWFIX_E_MODE;
  return SKEWFIX_OK;
}

// A view of the page, or of one plane of a line-ordered page.
vyrrt::RasterView View(uint8_t* data, const Page& page, uint32_t channels, uint32_t bits) {
  vyrrt::RasterView view;
  view.data = data;
  view.width = page.width;
  view.height = page.height;
  view.stride = page.stride;
  view.channels = channels;
  view.bits = bits;
  return view;
}

// The levels of a line-ordered page (the mean of its three planes).
std::vector<uint8_t> PlaneLevels(const Page& page) {
  std::vector<uint8_t> levels(uint64_t{page.width} * page.height);
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.data + uint64_t{y} * page.stride;
    for (uint32_t x = 0; x < page.width; ++x) {
      // The planes follow each other at exactly the page width, with any padding after the third.
      // The sum is taken as int and the mean rounds down: 10, 20 and 31 give 20.
      levels[uint64_t{y} * page.width + x] =
          static_cast<uint8_t>((line[x] + line[page.width + x] + line[2 * page.width + x]) / 3);
    }
  }
  return levels;
}

void CopyPage(const Page& page) { std::memcpy(page.work, page.data, uint64_t{page.stride} * page.height); }

void NoteCorners(const vyrrt::Quad& quad, SKEWFIXINFO& info) {
  const vyrrt::PointF points[] = {quad.leftTop, quad.rightTop, quad.leftBottom, quad.rightBottom};
  for (int i = 0; i < 4; ++i) {
    // Corners are stored as x, y pairs in the order of the array above, so the left bottom one
    // lands in entries 4 and 5.
    info.lCorners[2 * i] = static_cast<int32_t>(std::lround(points[i].x));
    info.lCorners[2 * i + 1] = static_cast<int32_t>(std::lround(points[i].y));
  }
}

// Fits the paper's outline on brightness levels, then turns the original pixels with the map
// derived from it. Answering SKEWFIX_PAGE_COPIED writes no pixel here; Straighten does the
// copying.
int32_t StraightenMultiValued(const Page& page, uint32_t level, uint32_t mode, SKEWFIXINFO& info) {
  const bool planes = page.depth == kSkewfixDepthLineOrderColour;
  std::vector<uint8_t> levels;
  vyrrt::RasterView levelView = View(const_cast<uint8_t*>(page.data), page, page.depth == 8 ? 1 : 3, 8);
  if (planes) {
    levels = PlaneLevels(page);
    levelView = View(levels.data(), page, 1, 8);
    // The level copy is packed without padding, so the page's stride set by View would step past
    // its lines.
    levelView.stride = page.width;
  }
  vyrrt::PaperExtents extents;
  extents.Reset(page.width);
  // A level outside 1 to 255, such as 0, asks for a threshold worked out from the page itself.
  const uint32_t threshold = level >= 1 && level <= 255 ? level : vyrrt::AutomaticPaperThreshold(levelView);
  extents.AddBand(levelView, 0, threshold);
  const std::optional<vyrrt::Quad> quad = vyrrt::FitPaperQuad(extents);
  if (!quad) return SKEWFIX_PAGE_COPIED;
  info.dSlantDegrees = vyrrt::TopEdgeAngle(*quad) * 180 / std::numbers::pi;
  // Slant and corners are noted before the limit is tested, so a page slanted too far is copied
  // but still reports what was measured.
  NoteCorners(*quad, info);
  if (std::abs(info.dSlantDegrees) > kSkewfixMaxDegrees) return SKEWFIX_PAGE_COPIED;
  const uint8_t backing = vyrrt::BackingLevel(levelView);
  // The backing's level is repeated in three bytes, 0xF0 becoming 0xF0F0F0, so the uncovered
  // corners come out grey in whatever order the channels are read.
  const uint32_t fill = backing | backing << 8 | backing << 16;
  const vyrrt::TurnMap map = vyrrt::UprightTurn(*quad, false, page.width);
  if (planes) {
    for (uint32_t p = 0; p < 3; ++p) {
      // All three planes are turned with the same map, which keeps the colours in register.
      vyrrt::TurnRaster(View(const_cast<uint8_t*>(page.data) + uint64_t{p} * page.width, page, 1, 8),
                        View(page.work + uint64_t{p} * page.width, page, 1, 8), map, vyrrt::Sampling::Bilinear, fill);
    }
  } else {
    const uint32_t channels = page.depth == 8 ? 1 : 3;
    vyrrt::TurnRaster(View(const_cast<uint8_t*>(page.data), page, channels, 8), View(page.work, page, channels, 8),
                      map, vyrrt::Sampling::Bilinear, fill);
  }
  if (mode & kSkewfixPaperSize) {
    uint32_t width = 0, length = 0;
    if (vyrrt::WholePaperSize(*quad, kSkewfixMaxSide, width, length)) {
      // The reported size is capped at the page's, since the work buffer holds no more: paper 2600
      // wide on a page of 2500 reports 2500. If no paper size is found, the page's own size stays.
      info.dwWidth = std::min(width, page.width);
      info.dwHeight = std::min(length, page.height);
    }
  }
  return SKEWFIX_OK;
}

// Neither the level nor the paper-size flag reaches this path, and it never asks for a copy, so
// the reported size is the page's.
int32_t StraightenBilevel(const Page& page, SKEWFIXINFO& info) {
  const vyrrt::RasterView from = View(const_cast<uint8_t*>(page.data), page, 1, 1);
  info.dSlantDegrees = vyrrt::TextLineAngle(from, true, kTextSearchDegrees);
  const double a = info.dSlantDegrees * std::numbers::pi / 180;
  vyrrt::TurnMap map;
  map.cosine = std::cos(a);
  map.sine = std::sin(a);
  // The centre stays where it is.
  const double cx = page.width / 2.0, cy = page.height / 2.0;
  // The origin is the centre minus the turned centre, which makes the centre map to itself. With
  // the centre at (100, 50), a quarter turn would give the origin (150, -50), and a slant of 0
  // gives (0, 0).
  map.originX = cx - (cx * map.cosine - cy * map.sine);
  map.originY = cy - (cx * map.sine + cy * map.cosine);
  vyrrt::TurnRaster(from, View(page.work, page, 1, 1), map, vyrrt::Sampling::Nearest, 0);
  return SKEWFIX_OK;
}

int32_t Straighten(const Page& page, uint32_t level, uint32_t mode, SKEWFIXINFO& info) {
  // Starting from a fresh record keeps an earlier page's slant or corners from showing through
  // when this one yields none.
  info = SKEWFIXINFO{};
  info.dwMode = mode;
  info.dwWidth = page.width;
  info.dwHeight = page.height;
  const int32_t result = page.depth == 1 ? StraightenBilevel(page, info) : StraightenMultiValued(page, level, mode, info);
  if (result == SKEWFIX_PAGE_COPIED) {
    CopyPage(page);
    info.dwWidth = page.width;
    info.dwHeight = page.height;
  }
  info.lResult = result;
  return result;
}

}  // namespace

VYR_SKEWFIX_API int32_t rm_slant(const uint8_t* page, uint8_t* work, uint32_t bytesPerLine, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t level) {
  State& state = TheState();
  // Held for the whole call, so the mode cannot change between check and use, and pages from
  // several threads are straightened one after another.
  std::lock_guard<std::mutex> lock(state.mutex);
  const Page call{page, work, bytesPerLine, width, height, depth};
  const int32_t code = Check(call, state.mode);
  if (code != SKEWFIX_OK) return code;
  try {
    SKEWFIXINFO info;
    const int32_t result = Straighten(call, level, state.mode, info);
    // Reached only when nothing threw; a copied page counts as a result too.
    state.last = info;
    return result;
  } catch (const std::bad_alloc&) {
    return SKEWFIX_E_MEMORY;
  } catch (...) {
    return SKEWFIX_E_INTERNAL;
  }
}

VYR_SKEWFIX_API double get_slant() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Each query locks on its own, so with several threads another page may finish between two
  // queries; rms_getinfo takes all values under one lock.
  return state.last.dSlantDegrees;
}

VYR_SKEWFIX_API int32_t rms_getwidth() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return static_cast<int32_t>(state.last.dwWidth);
}

VYR_SKEWFIX_API int32_t rms_getheight() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return static_cast<int32_t>(state.last.dwHeight);
}

VYR_SKEWFIX_API uint32_t rms_modeset(uint32_t mode) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // A value with unknown bits is ignored, not reported as an error; the caller can tell from the
  // answer, which is the mode in force. 0 is valid and is what 1-bit pages need.
  if (mode != kSkewfixQueryMode && (mode & ~(kSkewfixMultiValued | kSkewfixPaperSize)) == 0) state.mode = mode;
  return state.mode;
}

VYR_SKEWFIX_API void rms_getinfo(SKEWFIXINFO* info) {
  // The caller must fill in cbSize beforehand; on any other size nothing is written, and there is
  // no code to say so.
  if (info == nullptr || info->cbSize != sizeof(SKEWFIXINFO)) return;
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  *info = state.last;
}
