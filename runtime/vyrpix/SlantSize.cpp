// Slant and size of a sheet, band by band, and the cover-open lamp
// correction: the kind-13 and kind-12 records of DetectSlantAndSizeEx.
//
// Method: each band adds its edge points (per line the first and last
// pixel at or above the side's threshold, per column the first and last
// such line) to the side's extents in the handle (runtime/support/
// PaperEdges.h); the last band, a whole page and a result call fit the four
// edges and write the corners, their bounding rectangle and the slant
// (right-top less left-top). Carrier-sheet mode keeps the band's levels as
// well, finds the carrier and then the document inside it, a pixel being
// the document's where it lies more than 32 levels from the carrier's own.
// Cost: one pass over each band's pixels; the fit is O(lines + columns).
// The cover-open correction subtracts the lamp-off image, sampled
// bilinearly at each pixel's place, in one pass.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/support/HandleTable.h"
#include "runtime/support/PaperEdges.h"
#include "runtime/support/RasterView.h"
#include "runtime/vyrpix/PixOperations.h"
#include "runtime/vyrpix/SlantOperations.h"

namespace vyrpix {

namespace {

constexpr uint64_t kSlantHandleBase = 0x534C;  // "SL"
constexpr uint32_t kCarrierDocumentDifference = 32;
constexpr int64_t kCarrierInset = 16;  // pixels inside the carrier's box where the document is sought

enum Side : size_t { kFront = 0, kBack = 1 };

struct SideState {
  vyrrt::PaperExtents extents;
  uint32_t threshold = 0;  // the automatic threshold so far (0: none yet)
  int64_t lines = 0;       // lines given, from the first band on
  uint32_t width = 0;
  std::vector<uint8_t> levels;  // carrier-sheet mode: every line's levels

  void Start(uint32_t pageWidth) {
    width = pageWidth;
    extents.Reset(pageWidth);
    threshold = 0;
    lines = 0;
    levels.clear();
  }
};

struct SlantState {
  std::mutex mutex;
  uint32_t width = 0;
  SideState sides[2];
};

vyrrt::HandleTable<SlantState>& SlantHandles() {
  static vyrrt::HandleTable<SlantState> handles(kSlantHandleBase);
  return handles;
}

// ------------------------------------------------------------ the records

// What one call may read, checked before anything is.
struct SlantCall {
  VYRPIXSLANTSIZE* main = nullptr;
  const VYRPIXSLANTSENSOR* sensor = nullptr;
  VYRPIXSLANTPAPER* paper = nullptr;
  const VYRPIXSLANTDETECT* detect = nullptr;  // may be null
  bool duplex = false;
  bool carrier = false;
};

uint32_t ReadSlantCall(void* record, SlantCall& call) {
  call.main = static_cast<VYRPIXSLANTSIZE*>(record);
  if (call.main->lpSensor == nullptr || call.main->lpPaper == nullptr) return VYRPIX_E_NULL;
  if (call.main->lpSensor->cbSize != sizeof(VYRPIXSLANTSENSOR) ||
      call.main->lpPaper->cbSize != sizeof(VYRPIXSLANTPAPER)) {
    return VYRPIX_E_RECORD_SIZE;
  }
  if (call.main->lpDetect != nullptr && call.main->lpDetect->cbSize != sizeof(VYRPIXSLANTDETECT)) {
    return VYRPIX_E_RECORD_SIZE;
  }
  call.sensor = call.main->lpSensor;
  call.paper = call.main->lpPaper;
  call.detect = call.main->lpDetect;
  call.duplex = call.paper->dwDuplex == 1;
  call.carrier = call.paper->dwCarrierSheet == 1 && call.detect != nullptr && call.detect->lpCarrierSheets != nullptr &&
                 call.detect->dwCarrierSheets > 0;
  if (call.detect != nullptr) {
    for (const int32_t* pair : {call.detect->lBackgroundThreshold, call.detect->lEdgeThreshold}) {
      for (int i = 0; i < 2; ++i) {
        if (pair[i] != kVyrPixNotGiven && (pair[i] < 0 || pair[i] > 255)) return VYRPIX_E_PARAMETER;
      }
    }
  }
  return VYRPIX_OK;
}

// The side a one-sided call's image belongs to.
Side SimplexSide(const SlantCall& call) { return call.paper->dwFront == 1 || call.duplex ? kFront : kBack; }

// The threshold of the side: its background, then edge threshold; 0 when
// neither is given (the automatic one).
uint32_t GivenThreshold(const SlantCall& call, Side side) {
  if (call.detect == nullptr) return 0;
  if (call.detect->lBackgroundThreshold[side] != kVyrPixNotGiven) {
    return static_cast<uint32_t>(call.detect->lBackgroundThreshold[side]);
  }
  if (call.detect->lEdgeThreshold[side] != kVyrPixNotGiven) return static_cast<uint32_t>(call.detect->lEdgeThreshold[side]);
  return 0;
}

vyrrt::EdgeMoves MovesOf(const SlantCall& call, Side side) {
  vyrrt::EdgeMoves moves;
  if (call.detect == nullptr) return moves;
  const int32_t* revise = side == kFront ? call.detect->lFrontRevise : call.detect->lBackRevise;
  auto amount = [](int32_t value) { return value == kVyrPixNotGiven ? 0.0 : static_cast<double>(value); };
  moves.top = amount(revise[0]);
  moves.left = amount(revise[1]);
  moves.right = amount(revise[2]);
  moves.bottom = amount(revise[3]);
  return moves;
}

// ------------------------------------------------------------ bands

void KeepLevels(SideState& state, const vyrrt::RasterView& band) {
  const size_t start = state.levels.size();
  state.levels.resize(start + uint64_t{state.width} * band.height, 0);
  for (uint32_t y = 0; y < band.height; ++y) {
    uint8_t* out = state.levels.data() + start + uint64_t{y} * state.width;
    const uint8_t* line = band.Line(y);
    for (uint32_t x = 0; x < band.width; ++x) out[x] = vyrrt::LevelAt(line, x, band.channels);
  }
}

uint32_t AddBand(const SlantCall& call, SideState& state, Side side, const VYRPIXIMAGEINFO* image) {
  vyrrt::RasterView band;
  const uint32_t code = CodeOf(vyrrt::ReadRaster(image, {}, band));
  if (code != VYRPIX_OK) return code;
  if (band.width > state.width) return VYRPIX_E_GEOMETRY;
  uint32_t threshold = GivenThreshold(call, side);
  if (threshold == 0) {
    // Raised as the paper comes into the bands, never lowered: a band of
    // backing alone would set it just above the backing's noise.
    state.threshold = std::max(state.threshold, vyrrt::AutomaticPaperThreshold(band));
    threshold = state.threshold;
  }
  const int64_t firstLine = state.lines - int64_t{call.sensor->dwCutOffsetLines};
  state.extents.AddBand(band, firstLine, threshold);
  if (call.carrier) KeepLevels(state, band);
  state.lines += band.height;
  return VYRPIX_OK;
}

// ------------------------------------------------------------ results

struct SideResult {
  int32_t rect[4] = {};
  VYRPIXFOURPOINTS corners;
  VYRPIXPOINT slant;
};

std::optional<vyrrt::Quad> CarrierDocument(const SlantCall& call, const SideState& state, Side side) {
  if (state.lines <= 0 || state.levels.empty()) return std::nullopt;
  vyrrt::RasterView page;
  page.data = const_cast<uint8_t*>(state.levels.data());
  page.width = state.width;
  page.height = static_cast<uint32_t>(state.lines);
  page.stride = state.width;
  page.channels = 1;
  page.bits = 8;
  const int64_t firstLine = -int64_t{call.sensor->dwCutOffsetLines};
  // The carrier against the backing.
  vyrrt::PaperExtents carrierExtents;
  carrierExtents.Reset(state.width);
  const int32_t given = call.detect->lCarrierEdgeThreshold[side];
  const uint32_t threshold =
      given > 0 && given <= 255 ? static_cast<uint32_t>(given) : vyrrt::AutomaticPaperThreshold(page);
  carrierExtents.AddBand(page, 0, threshold);
  const auto shifted = [firstLine](vyrrt::Quad quad) {
    for (vyrrt::PointF* p : {&quad.leftTop, &quad.rightTop, &quad.leftBottom, &quad.rightBottom}) {
      p->y += static_cast<double>(firstLine);
    }
    return quad;
  };
  const std::optional<vyrrt::Quad> carrier = vyrrt::FitPaperQuad(carrierExtents);
  if (!carrier) return std::nullopt;
  const double left = std::max(carrier->leftTop.x, carrier->leftBottom.x) + kCarrierInset;
  const double right = std::min(carrier->rightTop.x, carrier->rightBottom.x) - kCarrierInset;
  const double top = std::max(carrier->leftTop.y, carrier->rightTop.y) + kCarrierInset;
  const double bottom = std::min(carrier->leftBottom.y, carrier->rightBottom.y) - kCarrierInset;
  if (right - left < 2 * kCarrierInset || bottom - top < 2 * kCarrierInset) return shifted(*carrier);
  // The carrier's own level: the median of a strip just inside its box.
  std::vector<uint8_t> strip;
  for (int64_t y = static_cast<int64_t>(top); y < static_cast<int64_t>(bottom); ++y) {
    for (int64_t x = static_cast<int64_t>(left) - kCarrierInset / 2; x < static_cast<int64_t>(left); ++x) {
      strip.push_back(page.Line(static_cast<uint32_t>(y))[x]);
    }
  }
  if (strip.empty()) return shifted(*carrier);
  std::nth_element(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(strip.size() / 2), strip.end());
  const uint8_t level = strip[strip.size() / 2];
  vyrrt::PaperExtents document;
  document.Reset(state.width);
  document.AddInside(page, static_cast<int64_t>(left), static_cast<int64_t>(right), static_cast<int64_t>(top),
                     static_cast<int64_t>(bottom), level, kCarrierDocumentDifference);
  const std::optional<vyrrt::Quad> found = vyrrt::FitPaperQuad(document, MovesOf(call, side));
  return shifted(found ? *found : *carrier);
}

VYRPIXPOINT Rounded(const vyrrt::PointF& p) {
  return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}

// The side's result; a page without paper is the whole image.
uint32_t ResultOf(const SlantCall& call, const SideState& state, Side side, SideResult& result) {
  std::optional<vyrrt::Quad> quad =
      call.carrier ? CarrierDocument(call, state, side) : vyrrt::FitPaperQuad(state.extents, MovesOf(call, side));
  if (!quad) {
    const double width = state.width, height = static_cast<double>(std::max<int64_t>(state.lines, 0));
    quad = vyrrt::Quad{{0, 0}, {width, 0}, {0, height}, {width, height}};
  }
  const double xs[] = {quad->leftTop.x, quad->rightTop.x, quad->leftBottom.x, quad->rightBottom.x};
  const double ys[] = {quad->leftTop.y, quad->rightTop.y, quad->leftBottom.y, quad->rightBottom.y};
  const double left = std::floor(*std::min_element(xs, xs + 4)), right = std::ceil(*std::max_element(xs, xs + 4));
  const double top = std::floor(*std::min_element(ys, ys + 4)), bottom = std::ceil(*std::max_element(ys, ys + 4));
  if (right - left > kVyrPixMaxPaperSide || bottom - top > kVyrPixMaxPaperSide || std::abs(left) > INT32_MAX / 2 ||
      std::abs(top) > INT32_MAX / 2) {
    return VYRPIX_E_GEOMETRY;
  }
  result.rect[0] = static_cast<int32_t>(left);
  result.rect[1] = static_cast<int32_t>(top);
  result.rect[2] = static_cast<int32_t>(right - left);
  result.rect[3] = static_cast<int32_t>(bottom - top);
  result.corners = {Rounded(quad->leftTop), Rounded(quad->rightTop), Rounded(quad->leftBottom),
                    Rounded(quad->rightBottom)};
  result.slant = {static_cast<int32_t>(std::lround(quad->rightTop.x - quad->leftTop.x)),
                  static_cast<int32_t>(std::lround(quad->rightTop.y - quad->leftTop.y))};
  return VYRPIX_OK;
}

// Both sides' results are made before either is written, so a failure
// writes nothing.
uint32_t WriteResults(const SlantCall& call, SlantState& state) {
  SideResult front, back;
  const Side one = SimplexSide(call);
  uint32_t code = ResultOf(call, state.sides[one], one, front);
  if (code == VYRPIX_OK && call.duplex) code = ResultOf(call, state.sides[kBack], kBack, back);
  if (code != VYRPIX_OK) return code;
  std::memcpy(call.main->lRect, front.rect, sizeof(front.rect));
  call.main->corners = front.corners;
  call.main->slant = front.slant;
  if (call.duplex) {
    std::memcpy(call.paper->lBackRect, back.rect, sizeof(back.rect));
    call.paper->backCorners = back.corners;
    call.paper->backSlant = back.slant;
  }
  return VYRPIX_OK;
}

// ------------------------------------------------------------ modes

uint32_t SetImage(const VYRPIXIMAGEINFO* image, const SlantCall& call) {
  if (image == nullptr) return VYRPIX_E_NULL;
  if (image->cbSize != sizeof(VYRPIXIMAGEINFO)) return VYRPIX_E_RECORD_SIZE;
  if (image->lWidth <= 0 || image->lWidth > kVyrPixMaxPaperSide || image->lHeight < 0) return VYRPIX_E_GEOMETRY;
  auto state = std::make_shared<SlantState>();
  state->width = static_cast<uint32_t>(image->lWidth);
  for (SideState& side : state->sides) side.Start(state->width);
  if (call.main->ullHandle != 0) SlantHandles().Remove(call.main->ullHandle);
  call.main->ullHandle = SlantHandles().Add(std::move(state));
  return VYRPIX_OK;
}

uint32_t Bands(const VYRPIXIMAGEINFO* image, const SlantCall& call, SlantState& state, uint32_t mode) {
  const Side one = SimplexSide(call);
  // Check every image before any band is added: a refused call keeps the
  // handle as it was.
  vyrrt::RasterView check;
  uint32_t code = CodeOf(vyrrt::ReadRaster(image, {}, check));
  if (code == VYRPIX_OK && check.width > state.width) code = VYRPIX_E_GEOMETRY;
  if (code == VYRPIX_OK && call.duplex) {
    if (call.paper->lpBackImage == nullptr) return VYRPIX_E_NULL;
    code = CodeOf(vyrrt::ReadRaster(call.paper->lpBackImage, {}, check));
    if (code == VYRPIX_OK && check.width > state.width) code = VYRPIX_E_GEOMETRY;
  }
  if (code != VYRPIX_OK) return code;
  if (mode == kVyrPixSlantFirstBand || mode == kVyrPixSlantPage) {
    for (SideState& side : state.sides) side.Start(state.width);
  }
  code = AddBand(call, state.sides[one], one, image);
  if (code == VYRPIX_OK && call.duplex) code = AddBand(call, state.sides[kBack], kBack, call.paper->lpBackImage);
  if (code != VYRPIX_OK) return code;
  if (mode == kVyrPixSlantLastBand || mode == kVyrPixSlantPage) return WriteResults(call, state);
  return VYRPIX_OK;
}

uint32_t SlantOperation(const VYRPIXIMAGEINFO* image, void* record) {
  SlantCall call;
  uint32_t code = ReadSlantCall(record, call);
  if (code != VYRPIX_OK) return code;
  const uint32_t mode = call.main->dwMode;
  if (mode == kVyrPixSlantSetImage) return SetImage(image, call);
  if (mode > kVyrPixSlantResult) return VYRPIX_E_MODE;
  if (mode == kVyrPixSlantRelease) {
    if (call.main->ullHandle == 0) return VYRPIX_OK;
    if (!SlantHandles().Remove(call.main->ullHandle)) return VYRPIX_E_HANDLE;
    call.main->ullHandle = 0;
    return VYRPIX_OK;
  }
  std::shared_ptr<SlantState> state;
  if (call.main->ullHandle != 0) {
    state = SlantHandles().Find(call.main->ullHandle);
    if (!state) return VYRPIX_E_HANDLE;
  } else if (mode == kVyrPixSlantPage && image != nullptr && image->lWidth > 0 &&
             image->lWidth <= kVyrPixMaxPaperSide) {
    // A whole page needs no handle: a state of its own for the one call.
    state = std::make_shared<SlantState>();
    state->width = static_cast<uint32_t>(image->lWidth);
  } else {
    return mode == kVyrPixSlantPage ? VYRPIX_E_NULL : VYRPIX_E_HANDLE;
  }
  std::lock_guard<std::mutex> lock(state->mutex);
  if (mode == kVyrPixSlantResult) return WriteResults(call, *state);
  return Bands(image, call, *state, mode);
}

// ------------------------------------------------------------ cover open

uint8_t LampOffAt(const vyrrt::RasterView& lamp, double x, double y, uint32_t channel) {
  x = std::clamp(x, 0.0, lamp.width - 1.0);
  y = std::clamp(y, 0.0, lamp.height - 1.0);
  const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
  const uint32_t x1 = std::min(x0 + 1, lamp.width - 1), y1 = std::min(y0 + 1, lamp.height - 1);
  const double fx = x - x0, fy = y - y0;
  const uint32_t c = std::min(channel, lamp.channels - 1);
  auto at = [&](uint32_t px, uint32_t py) { return static_cast<double>(lamp.Line(py)[uint64_t{px} * lamp.channels + c]); };
  const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  return static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
}

uint32_t CoverOpenOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOVEROPEN* record) {
  if (record->dwMode == kVyrPixSlantRelease) {
    record->ullHandle = 0;
    return VYRPIX_OK;
  }
  if (record->dwMode != kVyrPixSlantPage) return VYRPIX_E_MODE;
  vyrrt::RasterView page, lamp;
  uint32_t code = CodeOf(vyrrt::ReadRaster(image, {}, page));
  if (code == VYRPIX_OK) code = CodeOf(vyrrt::ReadRaster(record->lpLampOff, {}, lamp));
  if (code != VYRPIX_OK) return code;
  if (record->dwLampOffWidth != lamp.width || record->dwLampOffHeight != lamp.height) return VYRPIX_E_PARAMETER;
  const double scaleX = static_cast<double>(lamp.width) / page.width, scaleY = static_cast<double>(lamp.height) / page.height;
  for (uint32_t y = 0; y < page.height; ++y) {
    uint8_t* line = page.Line(y);
    const double ly = (y + 0.5) * scaleY - 0.5;
    for (uint32_t x = 0; x < page.width; ++x) {
      const double lx = (x + 0.5) * scaleX - 0.5;
      for (uint32_t c = 0; c < page.channels; ++c) {
        uint8_t& sample = line[uint64_t{x} * page.channels + c];
        const uint8_t light = LampOffAt(lamp, lx, ly, c);
        sample = static_cast<uint8_t>(sample > light ? sample - light : 0);
      }
    }
  }
  return VYRPIX_OK;
}

}  // namespace

size_t SlantRecordSize(const void* record) {
  if (record == nullptr) return 0;
  uint32_t head[2];
  std::memcpy(head, record, sizeof(uint32_t));
  if (head[0] != sizeof(VYRPIXSLANTSIZE) && head[0] != sizeof(VYRPIXCOVEROPEN)) return sizeof(uint32_t);
  std::memcpy(head, record, sizeof(head));
  if (head[0] == sizeof(VYRPIXSLANTSIZE) && head[1] == kVyrPixSlantKind) return sizeof(VYRPIXSLANTSIZE);
  if (head[0] == sizeof(VYRPIXCOVEROPEN) && head[1] == kVyrPixCoverOpenKind) return sizeof(VYRPIXCOVEROPEN);
  return sizeof(uint32_t);
}

uint32_t DetectSlantAndSizeOperation(const VYRPIXIMAGEINFO* image, void* record) {
  switch (SlantRecordSize(record)) {
    case 0:
      return VYRPIX_E_NULL;
    case sizeof(VYRPIXSLANTSIZE):
      return SlantOperation(image, record);
    case sizeof(VYRPIXCOVEROPEN):
      return CoverOpenOperation(image, static_cast<VYRPIXCOVEROPEN*>(record));
    default:
      return VYRPIX_E_RECORD_SIZE;
  }
}

size_t LiveSlantHandles() { return SlantHandles().Count(); }

}  // namespace vyrpix
