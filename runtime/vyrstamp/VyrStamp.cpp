// The entry point of the imprinter's stamp: the call, the page, the
// destination and every item checked before a pixel is drawn (a broken
// item draws nothing of the call), then the items composed in order and
// the layer laid on the page. No exception leaves the library.
#define VYR_STAMP_IMPLEMENTATION
#include "runtime/vyrstamp/VyrStampApi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "runtime/vyrstamp/StampLayer.h"

namespace {

using vyrstamp::InkBox;
using vyrstamp::Operation;

// Leaves operation unwritten when the code is unknown, so callers must test the result before they
// use it.
bool OperationOf(uint32_t rop, Operation& operation) {
  switch (rop) {
    case kVyrStampCopy: operation = Operation::Copy; return true;
    case kVyrStampInvertedCopy: operation = Operation::InvertedCopy; return true;
    case kVyrStampOr: operation = Operation::Or; return true;
    default: return false;
  }
}

// Rounds to the nearest quarter turn: 44 gives 89 / 90 = 0, 45 gives 90 / 90 = 1, and 315 gives
// 360 / 90 = 4, which the last remainder brings back to 0. Taking degrees % 360 first keeps the
// added 45 from wrapping.
uint32_t QuarterTurns(uint32_t degrees) { return ((degrees % 360 + 45) / 90) % 4; }

// One checked item, held until every other item has passed too; its mask is placed in page pixels.
struct PreparedItem {
  Operation operation = Operation::Copy;
  InkBox mask;
};

bool PrepareText(const VYRSTAMPTEXT& text, const vyrrt::RasterView& page, InkBox& mask) {
  if (text.cbSize != sizeof(VYRSTAMPTEXT) || text.lpszText == nullptr || text.lpFont == nullptr) return false;
  const VYRSTAMPFONT& font = *text.lpFont;
  if (font.cbSize != sizeof(VYRSTAMPFONT) || font.dwUnitsPerInch == 0) return false;
  vyrstamp::TextStyle style;
  style.glyphTurns = QuarterTurns(font.dwAngleA);
  style.advanceTurns = QuarterTurns(font.dwAngleB);
  // The cell's height lies along the glyphs' upright.
  const auto resolution = static_cast<uint64_t>(style.glyphTurns % 2 == 0 ? page.yResolution : page.xResolution);
  // The product is formed in 64 bits, as size times resolution can pass 32. Size 12 at 72 units
  // per inch on a 300 dpi page gives 12 * 300 / 72 = 50 pixels.
  uint64_t height = uint64_t{font.dwSize} * resolution / font.dwUnitsPerInch;
  // Small and enlarged may both be set and then apply in this order, each division truncating: 50
  // becomes 33, then 33 + 8 = 41.
  if ((font.dwFlags & kVyrStampFontSmall) != 0) height = height * 8 / 12;
  if ((font.dwFlags & kVyrStampFontEnlarged) != 0) height += height / 4;
  // A size that truncates to no pixels, such as 1 unit of 72 at 60 dpi, fails the item and with it
  // the whole call.
  if (height == 0 || height > 0xFFFF) return false;
  style.cellHeight = static_cast<uint32_t>(height);
  style.bolder = (font.dwFlags & kVyrStampFontLarge) != 0;
  // Longer text is cut, not refused: of 120 characters the first 100 are stamped.
  const size_t length = strnlen(text.lpszText, kVyrStampTextLimit);
  return vyrstamp::LayOutTextMask(std::string_view(text.lpszText, length), style, text.lX, text.lY, mask);
}

bool PrepareBitmap(const VYRSTAMPBITMAP& item, const vyrrt::RasterView& page, InkBox& mask) {
  if (item.cbSize != sizeof(VYRSTAMPBITMAP) || item.lpBitmap == nullptr) return false;
  const VYRSTAMPIMAGEINFO& record = *item.lpBitmap;
  // The signs are tested here because the fields are cast to unsigned types below.
  if (record.lpData == nullptr || record.lBps != 1 || record.lSpp != 1 || record.lWidth <= 0 || record.lHeight <= 0 ||
      record.lXResolution <= 0 || record.lYResolution <= 0 || record.lSync < 0) {
    return false;
  }
  vyrstamp::Bitmap bitmap;
  bitmap.data = record.lpData;
  bitmap.width = static_cast<uint32_t>(record.lWidth);
  bitmap.height = static_cast<uint32_t>(record.lHeight);
  bitmap.stride = record.lSync != 0 ? static_cast<size_t>(record.lSync) : (bitmap.width + 7) / 8;
  // A stride of 1 byte holds 8 pixels, so a width of 10 is refused. With a stride of 2 and 5 lines
  // the data must be at least 10 bytes, the last line counted in full.
  if (bitmap.stride * 8 < bitmap.width || record.ullDataSize < uint64_t{bitmap.stride} * bitmap.height) return false;
  bitmap.xResolution = static_cast<uint32_t>(record.lXResolution);
  bitmap.yResolution = static_cast<uint32_t>(record.lYResolution);
  return vyrstamp::ScaleBitmapMask(bitmap, static_cast<uint32_t>(page.xResolution),
                                   static_cast<uint32_t>(page.yResolution), item.lX, item.lY, mask);
}

bool PrepareItem(const VYRSTAMPITEM& item, const vyrrt::RasterView& page, PreparedItem& prepared) {
  if (item.cbSize != sizeof(VYRSTAMPITEM) || item.lpData == nullptr || !OperationOf(item.dwRop, prepared.operation)) {
    return false;
  }
  // The kind alone decides what lpData is cast to; the function called then checks that record's
  // own cbSize before its other fields.
  if (item.dwKind == kVyrStampText) {
    return PrepareText(*static_cast<const VYRSTAMPTEXT*>(item.lpData), page, prepared.mask);
  }
  if (item.dwKind == kVyrStampBitmap) {
    return PrepareBitmap(*static_cast<const VYRSTAMPBITMAP*>(item.lpData), page, prepared.mask);
  }
  return false;
}

// The destination rectangle on the page (maybe empty).
InkBox LayerOf(const VYRSTAMPDESTINATION& destination, const vyrrt::RasterView& page) {
  // Works in 64 bits so that signed edges and the unsigned limit compare correctly: on a page 2480
  // wide, -20 becomes 0 and 5000 becomes 2480.
  const auto clip = [](int64_t v, uint32_t limit) { return std::clamp<int64_t>(v, 0, limit); };
  const int64_t left = clip(destination.lLeft, page.width);
  const int64_t top = clip(destination.lTop, page.height);
  const int64_t right = clip(destination.lRight, page.width);
  const int64_t bottom = clip(destination.lBottom, page.height);
  InkBox layer;
  layer.left = left;
  layer.top = top;
  // A reversed or wholly outside rectangle keeps width and height 0; without this test the
  // negative difference would turn into a huge unsigned size.
  if (right > left && bottom > top) layer.Resize(static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top));
  return layer;
}

uint32_t Compose(const VYRSTAMPCALL& call) {
  vyrrt::RasterView page;
  // The image record's other fields are read only once ReadRaster reports no fault. The
  // resolutions must be positive since item preparation converts them to unsigned.
  if (vyrrt::ReadRaster(call.lpImage, vyrrt::RasterFormats{true, true, true}, page) != vyrrt::RasterFault::None ||
      call.lpImage->lCompType != 0 || page.xResolution <= 0 || page.yResolution <= 0) {
    return VYRSTAMP_E_IMAGE;
  }
  const VYRSTAMPDESTINATION* destination = call.lpDestination;
  Operation pageOperation;
  if (destination == nullptr || destination->cbSize != sizeof(VYRSTAMPDESTINATION) ||
      !OperationOf(destination->dwRop, pageOperation)) {
    return VYRSTAMP_E_DESTINATION;
  }
  if (call.dwItems == 0) return VYRSTAMP_E_NO_ITEMS;
  if (call.lpItems == nullptr) return VYRSTAMP_E_ITEM;
  // All masks are in memory together, and they and the layer are allocated before PaintPage is
  // called.
  std::vector<PreparedItem> items(call.dwItems);
  for (uint32_t i = 0; i < call.dwItems; ++i) {
    if (!PrepareItem(call.lpItems[i], page, items[i])) return VYRSTAMP_E_ITEM;
  }
  // Built after the items are checked, so a broken item is reported even when the destination is
  // empty.
  InkBox layer = LayerOf(*destination, page);
  if (layer.width == 0) return VYRSTAMP_OK;  // off the page: nothing to draw
  for (const PreparedItem& item : items) vyrstamp::LayOn(item.mask, item.operation, layer);
  // A 1-bit page of flavour 0 holds black as set bits, of flavour 1 as clear ones.
  vyrstamp::PaintPage(layer, pageOperation, page, call.lpImage->lPixelFlavor != 1);
  return VYRSTAMP_OK;
}

}  // namespace

uint32_t ComposeTextAndBitmap(const VYRSTAMPCALL* call) {
  // The size is tested before any other field is used, as a record of another size may be laid out
  // differently.
  if (call == nullptr || call->cbSize != sizeof(VYRSTAMPCALL)) return VYRSTAMP_E_CALL;
  try {
    return Compose(*call);
  } catch (const std::bad_alloc&) {
    return VYRSTAMP_E_MEMORY;
  } catch (...) {
    return VYRSTAMP_E_INTERNAL;
  }
}
