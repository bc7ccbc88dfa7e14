// Colour drop-out and emphasis: a colour page to gray, a chosen ink
// vanishing into the paper or standing out dark.
//
// Method: every pixel is tested once. The full-colour drop runs the line
// kernel of ColorDropKernel.h (value and saturation by integer products,
// the hue only for a pixel that passes, looked up in the table of hues
// within range of a target, made when the targets are set). The
// custom-colour lattice tests one bit of a 512-cell table.
// A selected pixel takes its strongest channel (drop-out) or its weakest
// (emphasis); any other the weighted gray 307 : 604 : 113.
// Cost: one pass, a few comparisons a pixel; a division only for
// saturated pixels.
#include <algorithm>
#include <bitset>
#include <memory>
#include <vector>

#include "runtime/support/HandleTable.h"
#include "runtime/support/WeightedGray.h"
#include "runtime/vyrpix/ColorDropKernel.h"
#include "runtime/vyrpix/ColorDropOperations.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

// What a full-colour drop handle keeps: its rule once the targets are set.
struct FullColorDrop {
  bool set = false;
  FullColorDropRule rule;
};

// What a custom-colour handle keeps: the selected cells.
struct CustomColorCells {
  std::bitset<kVyrPixLatticeCells> cells;
};

vyrrt::HandleTable<FullColorDrop>& FullColorDrops() {
  static vyrrt::HandleTable<FullColorDrop> table(0x46434421);  // "FCD!"
  return table;
}

vyrrt::HandleTable<CustomColorCells>& CustomColors() {
  static vyrrt::HandleTable<CustomColorCells> table(0x43434C21);  // "CCL!"
  return table;
}

uint32_t HueDistance(uint32_t a, uint32_t b) {
  const uint32_t d = a > b ? a - b : b - a;
  return d > 180 ? 360 - d : d;
}

// The source must be colour, the destination gray of its size.
uint32_t CheckColorToGray(const VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                          vyrrt::RasterView& from, vyrrt::RasterView& to) {
  vyrrt::RasterFormats colour;
  colour.gray8 = false;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(source, colour, from)); code != VYRPIX_OK) return code;
  vyrrt::RasterFormats gray;
  gray.color24 = false;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(destination, gray, to)); code != VYRPIX_OK) return code;
  return to.width == from.width && to.height == from.height ? VYRPIX_OK : VYRPIX_E_GEOMETRY;
}

template <class Selected>
void ToGray(const vyrrt::RasterView& from, const vyrrt::RasterView& to, bool dropOut, Selected selected) {
  for (uint32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.Line(y);
    uint8_t* out = to.Line(y);
    for (uint32_t x = 0; x < from.width; ++x, in += 3) {
      if (!selected(in)) {
        out[x] = vyrrt::WeightedGray(in);
        continue;
      }
      out[x] = dropOut ? std::max({in[0], in[1], in[2]}) : std::min({in[0], in[1], in[2]});
    }
  }
}

}  // namespace

uint32_t CreateFullColorDropHandleOperation(uint64_t& handle) {
  handle = FullColorDrops().Add(std::make_shared<FullColorDrop>());
  return VYRPIX_OK;
}

uint32_t SetFullColorDropInfoOperation(VYRPIXFULLCOLORDROP* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  const std::shared_ptr<FullColorDrop> drop = FullColorDrops().Find(record->ullHandle);
  if (!drop) return VYRPIX_E_HANDLE;
  if (record->lpColors == nullptr) return VYRPIX_E_NULL;
  if (record->dwColorCount == 0 || record->dwColorCount > kVyrPixFullColorDropMaxColors ||
      record->dwHueRange > 360) {
    return VYRPIX_E_PARAMETER;
  }
  FullColorDropRule rule;
  const uint32_t halfRange = record->dwHueRange / 2;
  for (uint32_t i = 0; i < record->dwColorCount; ++i) {
    const uint32_t colour = record->lpColors[i];
    const uint32_t target = HueOf(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    for (uint32_t hue = 0; hue < rule.hues.size(); ++hue) {
      if (HueDistance(hue, target) <= halfRange) rule.hues.set(hue);
    }
  }
  rule.dropOut = record->bDropOut != 0;
  rule.leastSaturation = std::max<uint32_t>(kVyrPixFullColorDropLeastSaturation, record->bySaturation / 2u);
  rule.leastValue = record->byValue / 2u;
  drop->rule = rule;
  drop->set = true;
  return VYRPIX_OK;
}

uint32_t FullColorDropOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                VYRPIXFULLCOLORDROP* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  vyrrt::RasterView from;
  vyrrt::RasterView to;
  if (const uint32_t code = CheckColorToGray(destination, source, from, to); code != VYRPIX_OK) return code;
  const std::shared_ptr<FullColorDrop> drop = FullColorDrops().Find(record->ullHandle);
  if (!drop || !drop->set) return VYRPIX_E_HANDLE;
  for (uint32_t y = 0; y < from.height; ++y) FullColorDropLine(from.Line(y), to.Line(y), from.width, drop->rule);
  return VYRPIX_OK;
}

uint32_t ReleaseFullColorDropHandleOperation(VYRPIXFULLCOLORDROP* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->ullHandle == 0) return VYRPIX_OK;
  if (!FullColorDrops().Remove(record->ullHandle)) return VYRPIX_E_HANDLE;
  record->ullHandle = 0;
  return VYRPIX_OK;
}

uint32_t CreateCustomColorHandleOperation(VYRPIXCUSTOMCOLOR* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if ((record->dwMode & kVyrPixLatticeMode9) == 0 || record->dwLatticeSize[0] != kVyrPixLatticePoints ||
      record->dwLatticeSize[1] != kVyrPixLatticePoints || record->dwLatticeSize[2] != kVyrPixLatticePoints) {
    return VYRPIX_E_MODE;
  }
  if (record->dwEntryCount > kVyrPixLatticeCells) return VYRPIX_E_PARAMETER;
  if (record->dwEntryCount != 0 && record->lpEntries == nullptr) return VYRPIX_E_NULL;
  auto cells = std::make_shared<CustomColorCells>();
  for (uint32_t n = 0; n < record->dwEntryCount; ++n) {
    const uint32_t entry = record->lpEntries[n];
    const uint32_t i = entry >> 8;
    const uint32_t j = (entry >> 4) & 0x0F;
    const uint32_t k = entry & 0x0F;
    if (i > 7 || j > 7 || k > 7) return VYRPIX_E_PARAMETER;
    cells->cells.set(i << 6 | j << 3 | k);
  }
  record->ullHandle = CustomColors().Add(std::move(cells));
  return VYRPIX_OK;
}

uint32_t CustomColorOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              VYRPIXCUSTOMCOLOR* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  vyrrt::RasterView from;
  vyrrt::RasterView to;
  if (const uint32_t code = CheckColorToGray(destination, source, from, to); code != VYRPIX_OK) return code;
  const std::shared_ptr<CustomColorCells> lattice = CustomColors().Find(record->ullHandle);
  if (!lattice) return VYRPIX_E_HANDLE;
  const bool dropOut = (record->dwMode & kVyrPixLatticeEmphasis) == 0;
  ToGray(from, to, dropOut, [&](const uint8_t* pixel) {
    return lattice->cells.test(static_cast<size_t>((pixel[0] >> 5) << 6 | (pixel[1] >> 5) << 3 | pixel[2] >> 5));
  });
  return VYRPIX_OK;
}

uint32_t ReleaseCustomColorHandleOperation(VYRPIXCUSTOMCOLOR* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->ullHandle == 0) return VYRPIX_OK;
  if (!CustomColors().Remove(record->ullHandle)) return VYRPIX_E_HANDLE;
  record->ullHandle = 0;
  return VYRPIX_OK;
}

size_t LiveColorDropHandles() { return FullColorDrops().Count() + CustomColors().Count(); }

}  // namespace vyrpix
