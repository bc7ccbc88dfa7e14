// The colour, gray or binary decision of a whole page.
//
// Method: one ColourScan pass over the detection area (ColourScan.cpp)
// counts colour patches and mid-tones. The page is colour when its colour
// exceeds the intensity's share of the area; else binary when its mid-tones
// stay under the binary parameter's share, else gray. Only the candidates
// of the setting word are answered: a page that looks colour under a
// setting without colour goes on to the gray-or-binary question, and a
// mode the setting lacks falls back to the next one it has (dwBlock tells
// that it did). The lines holding colour are counted on the way.
// Cost: one pass over the area (ColourScan), one byte per column.
#include <algorithm>
#include <vector>

#include "runtime/vyrpix/ColourScan.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint32_t kDefaultIntensity = 5;   // per mille
constexpr uint32_t kDefaultParameter = 20;  // per mille
constexpr uint32_t kPerMille = 1000;
constexpr uint32_t kCandidates = kVyrPixModeBinary | kVyrPixModeGray | kVyrPixModeColor;

uint32_t PerMilleOr(uint32_t value, uint32_t fallback) { return value == 0 ? fallback : std::min(value, kPerMille); }

struct Area {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
};

// The detection area inside the page: the insets and the paper's lines,
// clipped to the image; the whole image where no area was set.
Area AreaOf(const VYRPIXBINARYPARAM& binary, const vyrrt::RasterView& page) {
  Area area;
  area.left = std::min(binary.dwAreaLeft, page.width);
  area.right = page.width - std::min(binary.dwAreaRight, page.width - area.left);
  area.top = std::min(binary.dwAreaTop, page.height);
  const uint32_t lines = binary.dwAreaLength == 0 ? page.height : binary.dwAreaLength;
  area.bottom = area.top + std::min(lines, page.height - area.top);
  return area;
}

uint32_t CheckRecords(const VYRPIXCOLORMODE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record->pColor)); code != VYRPIX_OK) return code;
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record->pBinary)); code != VYRPIX_OK) return code;
  if (record->pColor->dwMode != kVyrPixColorModePage) return VYRPIX_E_MODE;
  const uint32_t kind = record->pColor->dwThresholdKind;
  if (kind != kVyrPixThresholdExplicit && kind != kVyrPixThresholdTable) return VYRPIX_E_PARAMETER;
  if ((record->dwSetting & kCandidates) == 0) return VYRPIX_E_PARAMETER;
  return VYRPIX_OK;
}

struct Decision {
  uint32_t result = 0;
  bool fellBack = false;
};

// The mode the page looks like, then the first candidate from it on in
// the order colour, binary or gray as the page asks, gray, binary, colour.
Decision Decide(uint32_t candidates, bool colour, bool binary) {
  Decision decision;
  const uint32_t looks = colour ? kVyrPixModeColor : binary ? kVyrPixModeBinary : kVyrPixModeGray;
  const uint32_t order[] = {looks, colour ? (binary ? kVyrPixModeBinary : kVyrPixModeGray) : looks, kVyrPixModeGray,
                            kVyrPixModeBinary, kVyrPixModeColor};
  for (uint32_t mode : order) {
    if ((candidates & mode) != 0) {
      decision.result = mode;
      break;
    }
  }
  decision.fellBack = decision.result != looks;
  return decision;
}

}  // namespace

uint32_t DetectColorModeOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORMODE* record) {
  if (const uint32_t code = CheckRecords(record); code != VYRPIX_OK) return code;
  vyrrt::RasterView page;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(image, vyrrt::RasterFormats{}, page)); code != VYRPIX_OK)
    return code;
  const VYRPIXCOLORMODEPARAM& color = *record->pColor;
  const VYRPIXBINARYPARAM& binary = *record->pBinary;

  ColourRule colourRule;
  if (color.dwThresholdKind == kVyrPixThresholdTable) {
    colourRule.table = color.byThreshold;
  } else {
    colourRule.fixed = ColourRule::ThresholdOfSensitivity(color.dwSensitivity);
  }
  const ToneRule toneRule{binary.byLower, binary.byUpper, binary.byWhiteFrom};
  std::vector<uint8_t> vertical(page.width, 0);
  ColourScan scan(colourRule, toneRule, vertical);
  const Area area = AreaOf(binary, page);
  ColourCounts counts;
  for (uint32_t y = area.top; y < area.bottom; ++y)
    scan.AddLine(page.Line(y), page.channels, area.left, area.right, counts);

  const bool colour = ColourExceeds(counts, PerMilleOr(color.dwIntensity, kDefaultIntensity));
  const bool bilevel = MidTonesBelow(counts, PerMilleOr(binary.dwParameter, kDefaultParameter));
  const Decision decision = Decide(record->dwSetting, colour, bilevel);
  record->dwResult = decision.result;
  record->pColor->dwColorLines = counts.colourLines;
  record->pBinary->dwBlock = decision.fellBack ? 1 : 0;
  return VYRPIX_OK;
}

}  // namespace vyrpix
