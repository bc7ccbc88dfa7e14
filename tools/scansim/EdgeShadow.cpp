// The shadow beyond a sheet's edge (see EdgeShadow.h).
#include "tools/scansim/EdgeShadow.h"

#include <algorithm>

#include "tools/scansim/DetectionSheets.h"

namespace scansim {

namespace {

constexpr uint8_t kShadowLevel = 120;
constexpr uint32_t kLinesPerMm = 25;  // a millimetre, near enough, in lines per dpi

}  // namespace

EdgeShadow EdgeShadowAt(uint32_t resolution) {
  // Integer division would give no lines below 25 dpi, so the band is held to at least one; at 300
  // dpi it is 12 lines.
  return EdgeShadow{std::max(1u, resolution / kLinesPerMm), kShadowLevel};
}

void CastEdgeShadow(SheetImage& sheet, uint32_t edge, bool above, const EdgeShadow& shadow) {
  const uint32_t first = above ? edge - std::min(edge, shadow.lines) : edge;
  const uint32_t end = above ? edge : edge + shadow.lines;
  // A band starting past the last line has to stop here, or the height computed below, min(end,
  // height) - first, would wrap to a huge number.
  if (first >= sheet.height) return;
  FillRect(sheet, SheetRect{0, first, sheet.width, std::min(end, sheet.height) - first}, Gray(shadow.level));
}

SheetImage MakeShadowedSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t paperTop,
                             uint32_t paperLines, bool above, uint8_t paper, uint8_t backing) {
  SheetImage sheet = MakePlainSheet(width, height, colour, resolution, Gray(backing));
  FillRect(sheet, SheetRect{0, paperTop, width, paperLines}, Gray(paper));
  CastEdgeShadow(sheet, above ? paperTop : paperTop + paperLines, above, EdgeShadowAt(resolution));
  return sheet;
}

}  // namespace scansim
