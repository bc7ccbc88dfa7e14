// The two-way colour-or-gray decision, band by band.
//
// Method: the colour count of DetectColorMode (ColourScan.cpp) over every
// pixel of every band of a page; the last band (or a whole page) decides
// colour when the counted colour exceeds the intensity's share of the
// pixels seen. What the bands add up to lives in the caller's record (its
// spare bytes); the handle the record holds from init to release keeps the
// column runs, so a colour patch that crosses a band edge still counts.
// Cost: one pass over each band; one byte per column in the handle.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/vyrpix/ColourScan.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint32_t kDefaultIntensity = 5;     // per mille, as DetectColorMode
constexpr uint32_t kHandleMark = 0x56505843;  // "VPXC"

struct ColourHandle {
  uint32_t mark = kHandleMark;
  const VYRPIXCOLORORGRAY* owner = nullptr;
  std::vector<uint8_t> vertical;
};

// The page so far, kept in the record's spare bytes.
struct PageTotals {
  uint64_t areaPixels = 0;
  uint64_t colourPixels = 0;
  uint32_t colourLines = 0;
  uint32_t open = 0;  // a band was added since the last decision
};
static_assert(sizeof(PageTotals) == sizeof(VYRPIXCOLORORGRAY::byLibrary344));

PageTotals LoadTotals(const VYRPIXCOLORORGRAY& record) {
  PageTotals totals;
  std::memcpy(&totals, record.byLibrary344, sizeof totals);
  return totals;
}

void StoreTotals(VYRPIXCOLORORGRAY& record, const PageTotals& totals) {
  std::memcpy(record.byLibrary344, &totals, sizeof totals);
}

// The handle of the record, or null when it holds none of this library's.
ColourHandle* HandleOf(const VYRPIXCOLORORGRAY& record) {
  auto* handle = reinterpret_cast<ColourHandle*>(static_cast<uintptr_t>(record.ullHandle));
  if (handle == nullptr || handle->mark != kHandleMark || handle->owner != &record) return nullptr;
  return handle;
}

uint32_t Start(VYRPIXCOLORORGRAY& record) {
  if (record.ullHandle != 0) return VYRPIX_E_HANDLE;  // release the one it holds first
  auto* handle = new (std::nothrow) ColourHandle;
  if (handle == nullptr) return VYRPIX_E_MEMORY;
  handle->owner = &record;
  record.ullHandle = reinterpret_cast<uintptr_t>(handle);
  record.dwStarted = 1;
  record.dwResult = 0;
  record.dwColorLines = 0;
  StoreTotals(record, PageTotals{});
  return VYRPIX_OK;
}

uint32_t Release(VYRPIXCOLORORGRAY& record) {
  ColourHandle* handle = HandleOf(record);
  if (handle == nullptr) return VYRPIX_E_HANDLE;
  handle->mark = 0;
  delete handle;
  record.ullHandle = 0;
  record.dwStarted = 0;
  StoreTotals(record, PageTotals{});
  return VYRPIX_OK;
}

uint32_t AddBand(const VYRPIXIMAGEINFO* image, VYRPIXCOLORORGRAY& record, bool decide, bool wholePage) {
  ColourHandle* handle = HandleOf(record);
  if (handle == nullptr) return VYRPIX_E_HANDLE;
  if (record.dwThresholdKind != kVyrPixThresholdExplicit && record.dwThresholdKind != kVyrPixThresholdTable)
    return VYRPIX_E_PARAMETER;
  vyrrt::RasterView band;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(image, vyrrt::RasterFormats{}, band)); code != VYRPIX_OK)
    return code;

  ColourRule rule;
  if (record.dwThresholdKind == kVyrPixThresholdTable) {
    rule.table = record.byThreshold;
  } else {
    rule.fixed = ColourRule::ThresholdOfSensitivity(record.dwSensitivity);
  }
  PageTotals totals = LoadTotals(record);
  const bool newPage = wholePage || totals.open == 0 || handle->vertical.size() != band.width;
  if (newPage) {
    totals = PageTotals{};
    handle->vertical.assign(band.width, 0);
  }
  ColourCounts counts;
  counts.areaPixels = totals.areaPixels;
  counts.colourPixels = totals.colourPixels;
  counts.colourLines = totals.colourLines;
  ColourScan scan(rule, ToneRule{}, handle->vertical);
  for (uint32_t y = 0; y < band.height; ++y) scan.AddLine(band.Line(y), band.channels, 0, band.width, counts);

  totals.areaPixels = counts.areaPixels;
  totals.colourPixels = counts.colourPixels;
  totals.colourLines = counts.colourLines;
  totals.open = decide ? 0 : 1;
  if (decide) {
    const uint32_t perMille = record.dwIntensity == 0 ? kDefaultIntensity : std::min(record.dwIntensity, 1000u);
    record.dwResult = ColourExceeds(counts, perMille) ? 1 : 0;
    record.dwColorLines = counts.colourLines;
  }
  StoreTotals(record, totals);
  return VYRPIX_OK;
}

}  // namespace

uint32_t IsColorImageOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORORGRAY* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  switch (record->dwMode) {
    case kVyrPixColorOrGrayInit:
      return Start(*record);
    case kVyrPixColorOrGrayBand:
      return AddBand(image, *record, false, false);
    case kVyrPixColorOrGrayLastBand:
      return AddBand(image, *record, true, false);
    case kVyrPixColorOrGrayPage:
      return AddBand(image, *record, true, true);
    case kVyrPixColorOrGrayRelease:
      return Release(*record);
    default:
      return VYRPIX_E_MODE;
  }
}

}  // namespace vyrpix
