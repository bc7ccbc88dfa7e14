// The composer: the layers' boxes in millimetres (the text's from the font
// size and the units per inch, the bitmap's from its resolution), their
// union moved by the offset and converted to pixels, cut to the limits;
// the items' positions converted alike; the stamp called once. A 1-bit
// page goes to the stamp in flavour 1 and comes back in flavour 0.
#include "imageops/libraries/VyrAddonFilter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/log/LogFile.h"

namespace {

// Corrects by one turn at most, which is enough for its callers: AngleA stays within -270 to 270
// and AngleB within 0 to 540.
uint32_t Wrap(int32_t degrees) {
  if (degrees < 0) degrees += 360;
  if (degrees >= 360) degrees -= 360;
  return static_cast<uint32_t>(degrees);
}

// The format is an index into the table. From 3 upwards it is refused, which makes Page answer
// kUnusable.
bool RopOfFormat(uint32_t format, uint32_t& rop) {
  static constexpr uint32_t kRops[] = {kVyrStampCopy, kVyrStampInvertedCopy, kVyrStampOr};
  if (format >= 3) return false;
  rop = kRops[format];
  return true;
}

VYRRECT Union(const VYRRECT& a, const VYRRECT& b) {
  return VYRRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

}  // namespace

VyrAddonFilter::VyrAddonFilter() {
  if (!LoadLibrary(kLibraryName)) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", kLibraryName, static_cast<int>(vyr::platform::GetLastErrorValue()));
    return;
  }
  m_lpfnComposeTextAndBitmap = reinterpret_cast<PFN_ComposeTextAndBitmap>(GetProcAddress("ComposeTextAndBitmap"));
}

VyrAddonFilter::~VyrAddonFilter() {
  m_lpfnComposeTextAndBitmap = nullptr;
  FreeLibrary();
}

// A shorter record replaces only its leading bytes and the rest keeps its earlier values. The
// bitmap is copied as a pointer, so the caller's bitmap must stay alive until Page has run.
void VyrAddonFilter::SetComposition(const VYRADDONCOMPOSITION& record) {
  std::memcpy(static_cast<void*>(&m_Record), &record, std::min<uint64_t>(record.cbSize, sizeof(m_Record)));
  m_Record.cbSize = sizeof(m_Record);
}

// Truncates and then adds one pixel: 10 mm at 200 dpi is 20000 / 254 = 78, plus 1 makes 79, and 0
// mm gives 1. The product is formed in 64 bits.
int32_t VyrAddonFilter::MillimetresToPixels(int32_t millimetres, int32_t dpi) {
  return static_cast<int32_t>(int64_t{millimetres} * dpi * 10 / 254 + 1);
}

// Rotations 0 to 2 start from 90, 180 and 270, others from 0; each step of direction takes off 90.
// Rotation 0 with direction 2 is 90 - 180 = -90, wrapped to 270.
uint32_t VyrAddonFilter::AngleA(uint32_t direction, uint32_t rotation) {
  static constexpr int32_t kByRotation[] = {90, 180, 270};
  int32_t angle = rotation < 3 ? kByRotation[rotation] : 0;
  if (direction >= 1 && direction <= 3) angle -= 90 * static_cast<int32_t>(direction);
  return Wrap(angle);
}

// Directions 1 and 3 turn opposite ways and change places when the rotation is neither 0 nor 2.
// Selector 1, direction 1, rotation 0: 270 + 270 = 540, wrapped to 180.
uint32_t VyrAddonFilter::AngleB(uint32_t direction, uint32_t rotation, uint32_t selector) {
  int32_t angle = selector == 0 ? 90 : selector == 1 ? 270 : 0;
  const bool evenRotation = rotation == 0 || rotation == 2;
  if (direction == 1) angle += evenRotation ? 270 : 90;
  if (direction == 2) angle += 180;
  if (direction == 3) angle += evenRotation ? 90 : 270;
  return Wrap(angle);
}

bool VyrAddonFilter::TextBox(VYRRECT& box) const {
  const uint32_t units = m_Record.dwUnitsPerInch;
  if (units == 0) return false;
  int64_t height = m_Record.dwFontSize;
  // With both flags set the steps build on each other: 12 becomes 8, then 10.
  if (m_Record.bSmallSize != 0) height = height * 8 / 12;
  if (m_Record.bEnlargedSize != 0) height += height / 4;
  // Bounded by the field, which may be full without a NUL.
  const int64_t length = static_cast<int64_t>(strnlen(m_Record.szText, sizeof(m_Record.szText)));
  int64_t across = int64_t{m_Record.dwFontSize} * 254 / 10 / units + 1;
  // Ten characters of size 12 at 72 units per inch: 3048 / 72 = 42, plus 1 makes 43 mm along, and
  // 5 mm across.
  int64_t along = length * height * 254 / 10 / units + 1;
  // The text runs down the page unless direction is 1 or 3, where the two extents change places.
  if (m_Record.dwDirection == 1 || m_Record.dwDirection == 3) std::swap(across, along);
  box = VYRRECT{m_Record.nTextX, m_Record.nTextY, static_cast<int32_t>(m_Record.nTextX + across),
                static_cast<int32_t>(m_Record.nTextY + along)};
  return true;
}

bool VyrAddonFilter::BitmapBox(VYRRECT& box) const {
  const VYRIMAGEINFO& bitmap = *m_Record.lpBitmap;
  // Both resolutions are divisors below, so a bitmap without them has no size in millimetres and
  // is refused.
  if (bitmap.lXResolution <= 0 || bitmap.lYResolution <= 0) return false;
  box = VYRRECT{m_Record.nBitmapX, m_Record.nBitmapY,
                static_cast<int32_t>(m_Record.nBitmapX + int64_t{bitmap.lWidth} * 254 / 10 / bitmap.lXResolution + 1),
                static_cast<int32_t>(m_Record.nBitmapY + int64_t{bitmap.lHeight} * 254 / 10 / bitmap.lYResolution + 1)};
  return true;
}

bool VyrAddonFilter::Destination(int32_t xResolution, int32_t yResolution, VYRSTAMPDESTINATION& destination) const {
  if (!RopOfFormat(m_Record.dwFormat, destination.dwRop)) return false;
  VYRRECT box{};
  bool any = false;
  if (HasText()) {
    if (!TextBox(box)) return false;
    any = true;
  }
  if (HasBitmap()) {
    VYRRECT bitmap{};
    if (!BitmapBox(bitmap)) return false;
    // A bitmap alone must replace the zeroed box; a union with it would stretch the destination to
    // the corner 0,0.
    box = any ? Union(box, bitmap) : bitmap;
    any = true;
  }
  if (!any) return false;
  destination.dwValue = m_Record.dwDestinationValue;
  // The offset is in millimetres and is added before the conversion; the origin is in pixels and
  // comes off after it. Page places the items by the same formula, which keeps them in line with
  // this box.
  destination.lLeft = MillimetresToPixels(box.left + m_Record.nOffsetX, xResolution) - m_Record.nOriginX;
  destination.lTop = MillimetresToPixels(box.top + m_Record.nOffsetY, yResolution) - m_Record.nOriginY;
  destination.lRight = MillimetresToPixels(box.right + m_Record.nOffsetX, xResolution) - m_Record.nOriginX;
  destination.lBottom = MillimetresToPixels(box.bottom + m_Record.nOffsetY, yResolution) - m_Record.nOriginY;
  // The limit times dots per inch gives pixels: 2 at 200 dpi allows 400. Zero means no limit, and
  // only the right and bottom edges ever move.
  const int64_t widthLimit = int64_t{m_Record.dwWidthLimit} * xResolution;
  if (widthLimit > 0) destination.lRight = static_cast<int32_t>(std::min<int64_t>(destination.lRight, destination.lLeft + widthLimit));
  const int64_t heightLimit = int64_t{m_Record.dwHeightLimit} * yResolution;
  if (heightLimit > 0) {
    destination.lBottom = static_cast<int32_t>(std::min<int64_t>(destination.lBottom, destination.lTop + heightLimit));
  }
  return true;
}

uint32_t VyrAddonFilter::Page(CVyrImageRasterAndInformation& image) {
  if (image.GetYResolution() == 0) return kUnusable;
  if (m_lpfnComposeTextAndBitmap == nullptr) return kUnusable;
  const bool bilevel = image.GetBpp() == 1 && image.GetCompType() == COMPTYPE_NONE;
  if (bilevel && image.GetPixelFlavor() != 1) image.SetFlavorAndImage(1);
  const uint32_t layers = (HasText() ? 1u : 0u) + (HasBitmap() ? 1u : 0u);
  if (layers == 0) return 0;
  VYRSTAMPIMAGEINFO page;
  static_assert(sizeof(page) == sizeof(VYRIMAGEINFO));
  // Taken after the flavour change, so the record describes the bytes as they are now. Its data
  // pointer is still the image's own.
  std::memcpy(static_cast<void*>(&page), image.GetImageInfo(), sizeof(page));
  const auto xres = static_cast<int32_t>(image.GetXResolution()), yres = static_cast<int32_t>(image.GetYResolution());
  VYRSTAMPDESTINATION destination;
  if (!Destination(xres, yres, destination)) return kUnusable;
  std::vector<VYRSTAMPITEM> items;
  try {
    // Room for both layers is taken here, where running out of memory can be answered; the
    // push_backs below then do not allocate.
    items.reserve(layers);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  // Declared outside the blocks that fill them, because the items hold their addresses until the
  // stamp has been called.
  VYRSTAMPBITMAP bitmap;
  VYRSTAMPTEXT text;
  VYRSTAMPFONT font;
  if (HasBitmap()) {
    static_assert(sizeof(VYRSTAMPIMAGEINFO) == sizeof(VYRIMAGEINFO));
    bitmap.lpBitmap = reinterpret_cast<const VYRSTAMPIMAGEINFO*>(m_Record.lpBitmap);
    bitmap.lX = MillimetresToPixels(m_Record.nBitmapX + m_Record.nOffsetX, xres) - m_Record.nOriginX;
    bitmap.lY = MillimetresToPixels(m_Record.nBitmapY + m_Record.nOffsetY, yres) - m_Record.nOriginY;
    // The bitmap goes into the list before the text. Each item has its own operation, apart from
    // the destination's, which follows dwFormat.
    items.push_back(VYRSTAMPITEM{sizeof(VYRSTAMPITEM), kVyrStampBitmap, &bitmap, kVyrStampOr, 0});
  }
  if (HasText()) {
    font.dwSize = font.dwSize2 = m_Record.dwFontSize;
    font.dwUnitsPerInch = m_Record.dwUnitsPerInch;
    font.dwAngleA = AngleA(m_Record.dwDirection, m_Record.dwRotation);
    font.dwAngleB = AngleB(m_Record.dwDirection, m_Record.dwRotation, m_Record.dwAngleSelector);
    font.dwFlags = kVyrStampFontBase | (m_Record.bEnlargedSize != 0 ? kVyrStampFontEnlarged : 0) |
                   (m_Record.bLargeFont != 0 ? kVyrStampFontLarge : 0) | (m_Record.bSmallSize != 0 ? kVyrStampFontSmall : 0);
    text.lpszText = m_Record.szText;
    text.lX = MillimetresToPixels(m_Record.nTextX + m_Record.nOffsetX, xres) - m_Record.nOriginX;
    text.lY = MillimetresToPixels(m_Record.nTextY + m_Record.nOffsetY, yres) - m_Record.nOriginY;
    text.lpFont = &font;
    items.push_back(VYRSTAMPITEM{sizeof(VYRSTAMPITEM), kVyrStampText, &text, kVyrStampCopy, 0});
  }
  VYRSTAMPCALL call;
  call.lpImage = &page;
  call.lpDestination = &destination;
  call.dwItems = static_cast<uint32_t>(items.size());
  call.lpItems = items.data();
  const uint32_t result = m_lpfnComposeTextAndBitmap(&call);
  // Done before the stamp's result is passed on and whatever that result is, so a failed stamp
  // does not leave the page in flavour 1.
  if (image.GetBpp() == 1) image.SetFlavorAndImage(0);
  return result;
}
