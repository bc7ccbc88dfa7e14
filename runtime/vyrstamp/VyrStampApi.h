// The imprinter's stamp (vyrstamp.dll / libvyrstamp.so): composes text in
// the system's bitmap font and 1-bit bitmaps into a finished page.
//
// ComposeTextAndBitmap draws the call's items, in order, into a layer the
// size of the destination rectangle (clipped to the page), each by its
// raster operation; the layer then goes onto the page by the
// destination's operation. The operations work on ink: black, which is
// the set bit of a 1-bit page of pixel flavour 0 and the clear bit at
// flavour 1; copy lays the item's box (ink and paper), the
// inverted copy the box with ink and paper exchanged, OR the ink alone.
// Text: cells size x resolution / units per inch pixels high (the
// resolution along the glyphs' upright), two thirds of that when small,
// a quarter more when enlarged, one pixel bolder when large; each glyph
// turned clockwise by angle A, the text advancing along angle B (0 to the
// right, 90 down; both rounded to a quarter turn), the box of the whole
// text from the item's position. A bitmap (set bit ink) is scaled, nearest
// pixel, from its resolutions to the page's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/support/ImageRecord.h"
#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

enum : uint32_t {
  VYRSTAMP_OK = 0,
  VYRSTAMP_E_CALL = 1,         // a null call record or one of another size
  VYRSTAMP_E_IMAGE = 2,        // a page the stamp cannot draw on
  VYRSTAMP_E_DESTINATION = 3,  // no destination, another size, an unknown operation
  VYRSTAMP_E_ITEM = 4,         // a broken item: kind, size, operation, font, bitmap
  VYRSTAMP_E_NO_ITEMS = 5,     // nothing to compose: nothing drawn
  VYRSTAMP_E_MEMORY = 6,
  VYRSTAMP_E_INTERNAL = 7,
};

// Raster operations.
constexpr uint32_t kVyrStampCopy = 0x00CC0020;
constexpr uint32_t kVyrStampInvertedCopy = 0x00330008;
constexpr uint32_t kVyrStampOr = 0x00EE0086;

constexpr uint32_t kVyrStampText = 1;
constexpr uint32_t kVyrStampBitmap = 2;

// Font flags.
constexpr uint32_t kVyrStampFontBase = 0x80000000u;
constexpr uint32_t kVyrStampFontEnlarged = 0x100;
constexpr uint32_t kVyrStampFontLarge = 2;
constexpr uint32_t kVyrStampFontSmall = 1;

// A text is read to its NUL, never past this many bytes.
constexpr size_t kVyrStampTextLimit = 100;

// The page and a bitmap: the system's 128-byte image record. A bitmap is
// 1-bit; lines of lSync bytes ((width + 7) / 8 when 0), and its data size
// must cover them.
using VYRSTAMPIMAGEINFO = VYRRTIMAGEINFO;

struct VYRSTAMPDESTINATION {
  uint32_t cbSize = 28;
  uint32_t dwValue = 0;  // the caller's; not read
  uint32_t dwRop = kVyrStampCopy;
  int32_t lLeft = 0;  // pixels; right and bottom exclusive
  int32_t lTop = 0;
  int32_t lRight = 0;
  int32_t lBottom = 0;
};

struct VYRSTAMPITEM {
  uint32_t cbSize = 24;
  uint32_t dwKind = 0;
  const void* lpData = nullptr;  // VYRSTAMPTEXT or VYRSTAMPBITMAP
  uint32_t dwRop = 0;
  uint32_t dwReserved20 = 0;
};

struct VYRSTAMPFONT {
  uint32_t cbSize = 28;
  uint32_t dwSize = 0;
  uint32_t dwSize2 = 0;
  uint32_t dwUnitsPerInch = 0;
  uint32_t dwAngleA = 0;  // degrees 0-359
  uint32_t dwAngleB = 0;
  uint32_t dwFlags = kVyrStampFontBase;
};

struct VYRSTAMPTEXT {
  uint32_t cbSize = 32;
  uint32_t dwReserved4 = 0;
  const char* lpszText = nullptr;
  int32_t lX = 0;  // pixels on the page
  int32_t lY = 0;
  const VYRSTAMPFONT* lpFont = nullptr;
};

struct VYRSTAMPBITMAP {
  uint32_t cbSize = 24;
  uint32_t dwReserved4 = 0;
  const VYRSTAMPIMAGEINFO* lpBitmap = nullptr;
  int32_t lX = 0;
  int32_t lY = 0;
};

struct VYRSTAMPCALL {
  uint64_t cbSize = 40;
  const VYRSTAMPIMAGEINFO* lpImage = nullptr;  // its pixels are drawn on
  const VYRSTAMPDESTINATION* lpDestination = nullptr;
  uint32_t dwItems = 0;
  uint32_t dwReserved28 = 0;
  const VYRSTAMPITEM* lpItems = nullptr;
};

static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(VYRSTAMPDESTINATION) == 28 && offsetof(VYRSTAMPDESTINATION, dwRop) == 8 &&
              offsetof(VYRSTAMPDESTINATION, lLeft) == 12);
static_assert(sizeof(VYRSTAMPITEM) == 24 && offsetof(VYRSTAMPITEM, lpData) == 8 && offsetof(VYRSTAMPITEM, dwRop) == 16);
static_assert(sizeof(VYRSTAMPFONT) == 28 && offsetof(VYRSTAMPFONT, dwUnitsPerInch) == 12 &&
              offsetof(VYRSTAMPFONT, dwAngleA) == 16 && offsetof(VYRSTAMPFONT, dwFlags) == 24);
static_assert(sizeof(VYRSTAMPTEXT) == 32 && offsetof(VYRSTAMPTEXT, lpszText) == 8 && offsetof(VYRSTAMPTEXT, lX) == 16 &&
              offsetof(VYRSTAMPTEXT, lpFont) == 24);
static_assert(sizeof(VYRSTAMPBITMAP) == 24 && offsetof(VYRSTAMPBITMAP, lpBitmap) == 8 &&
              offsetof(VYRSTAMPBITMAP, lX) == 16);
static_assert(sizeof(VYRSTAMPCALL) == 40 && offsetof(VYRSTAMPCALL, lpImage) == 8 &&
              offsetof(VYRSTAMPCALL, lpDestination) == 16 && offsetof(VYRSTAMPCALL, dwItems) == 24 &&
              offsetof(VYRSTAMPCALL, lpItems) == 32);

#ifdef VYR_STAMP_IMPLEMENTATION
#define VYR_STAMP_API VYR_RUNTIME_EXPORT
#else
#define VYR_STAMP_API extern "C"
#endif

// VYRSTAMP_OK, or a code with nothing drawn.
VYR_STAMP_API uint32_t ComposeTextAndBitmap(const VYRSTAMPCALL* call);

using PFN_ComposeTextAndBitmap = uint32_t (*)(const VYRSTAMPCALL* call);
