// The barcode library (vyrcodes.dll / libvyrcodes.so): its three entry
// points, their pointer types and every record that crosses between the
// library and the wrapper that loads it. Each layout is pinned below; the
// wrapper pins its view of the host's request to the same offsets.
//
// A search (VyrBarDetectBarcodeA):
//   - the request names the page (a 128-byte image record, 1 bit per pixel
//     with the set bit black, or 8-bit gray read as black below 128), the
//     bar types wanted, how many codes at most, the orientation of the
//     bars and, when its flags say so, the area to look in;
//   - the page is read along lines every resolution / 75 pixels, each line
//     both ways, so a code upside down reads as well as one upright; types
//     of one orientation read along rows (bars upright, orientation 1) or
//     down the columns (bars lying, orientation 2) or both (3); the types
//     of any angle (31, 38, 40) read along lines every 15 degrees whatever
//     the orientation asked;
//   - a code is two lines that read the same text of the same type, each
//     with a valid check; its rectangle is the hull of what they read;
//   - the result lists the codes in reading order (top to bottom, then
//     left to right), at most the count asked, each with its type (the
//     type asked for), its text and its rectangle in the page's pixels.
// The result belongs to the library until VyrBarReleaseInfoA frees it; a
// result the library did not fill is left alone by the release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

// ---------------------------------------------------------------- codes

enum : uint32_t {
  VYRBAR_OK = 0,
  VYRBAR_E_NULL = 0x0201,         // a null request, result or image, or an image without data
  VYRBAR_E_RECORD_SIZE = 0x0202,  // a request below 72 bytes, a result below 16, an image record not of 128
  VYRBAR_E_GEOMETRY = 0x0203,     // width, height or resolution below 1, lines shorter than their pixels,
                                  // data size below lines x bytes per line
  VYRBAR_E_FORMAT = 0x0204,       // neither 1-bit nor 8-bit gray
  VYRBAR_E_PARAMETER = 0x0205,    // an orientation other than 1, 2, 3, a type count without its list,
                                  // a check-digit mode above 2
  VYRBAR_E_MEMORY = 0x0206,
  VYRBAR_E_INTERNAL = 0x02FF,
};

// ---------------------------------------------------------------- bar types

enum : uint32_t {
  kVyrBarCode39 = 1,
  kVyrBarCode39FullAscii = 2,
  kVyrBarInterleaved2of5 = 3,
  kVyrBarCode128 = 4,
  kVyrBarEan13 = 5,
  kVyrBarEan8 = 6,
  kVyrBarUpcA = 7,
  kVyrBarUpcE = 8,
  // Found at any angle: lines every 15 degrees.
  kVyrBarCode128AnyAngle = 31,
  kVyrBarCode39AnyAngle = 38,
  kVyrBarEanUpcAnyAngle = 40,  // EAN-13, EAN-8, UPC-A and UPC-E
};

// dwCheckDigit of a type. Code 128 and EAN/UPC always carry a check and it
// is always verified; Code 39 and Interleaved 2 of 5 carry one when asked.
enum : uint32_t {
  kVyrBarCheckNone = 0,            // the last character is data like the rest
  kVyrBarCheckVerify = 1,          // the last character must be the check; it stays in the text
  kVyrBarCheckVerifyAndStrip = 2,  // ... and is taken out of the text
};

// dwSearchOrientation.
enum : uint32_t {
  kVyrBarBarsUpright = 1,  // bars vertical: read along the rows
  kVyrBarBarsLying = 2,    // bars horizontal: read down the columns
  kVyrBarBothWays = 3,
};

// Flags of the request (byte 24).
enum : uint32_t {
  kVyrBarTypeListGiven = 0x01,
  kVyrBarAreaGiven = 0x02,  // the area at 48 bounds the search; without it the whole page
};

// ---------------------------------------------------------------- the image

struct VYRBARIMAGEINFO {
  uint64_t cbSize = 128;
  uint8_t* lpData = nullptr;
  int32_t lExtra1 = 0;
  int32_t lExtra2 = 0;
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  int32_t lSync = 0;  // bytes per line
  uint32_t dwReserved36 = 0;
  uint64_t ullDataSize = 0;
  int32_t lBps = 0;
  int32_t lSpp = 0;
  int32_t lRGBOrder = 0;
  int32_t lXResolution = 0;
  int32_t lYResolution = 0;
  int32_t lFileType = 0;
  int32_t lCompType = 0;
  int32_t lCompArgument = 0;
  int32_t lPixelFlavor = 0;  // not read: a 1-bit page comes with the set bit black
  int32_t lRealImageHeight = 0;
  uint8_t byReserved88[40] = {};
};
static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(VYRBARIMAGEINFO) == 128 && std::is_standard_layout_v<VYRBARIMAGEINFO>);
static_assert(offsetof(VYRBARIMAGEINFO, lpData) == 8 && offsetof(VYRBARIMAGEINFO, lWidth) == 24 &&
              offsetof(VYRBARIMAGEINFO, lHeight) == 28 && offsetof(VYRBARIMAGEINFO, lSync) == 32 &&
              offsetof(VYRBARIMAGEINFO, ullDataSize) == 40 && offsetof(VYRBARIMAGEINFO, lBps) == 48 &&
              offsetof(VYRBARIMAGEINFO, lSpp) == 52 && offsetof(VYRBARIMAGEINFO, lRGBOrder) == 56 &&
              offsetof(VYRBARIMAGEINFO, lXResolution) == 60 && offsetof(VYRBARIMAGEINFO, lYResolution) == 64 &&
              offsetof(VYRBARIMAGEINFO, lCompType) == 72 && offsetof(VYRBARIMAGEINFO, lPixelFlavor) == 80);

// ---------------------------------------------------------------- the request

struct VYRBARTYPEITEM {
  uint32_t dwBarType = 0;
  uint32_t dwOption = 0;      // the least number of characters of the text
  uint32_t dwCheckDigit = 0;  // kVyrBarCheck...
};
static_assert(sizeof(VYRBARTYPEITEM) == 12 && offsetof(VYRBARTYPEITEM, dwOption) == 4 &&
              offsetof(VYRBARTYPEITEM, dwCheckDigit) == 8);

struct VYRBARDETECTINFO {
  uint32_t cbSize = sizeof(VYRBARDETECTINFO);  // the low half of the caller's 64-bit size; 72 or more
  uint32_t dwReserved4 = 0;
  const VYRBARIMAGEINFO* lpImage = nullptr;  // the page, for the call
  const char* lpszLibraryPath = nullptr;     // the caller's; not read
  uint8_t byFlags = 0;                       // kVyrBar...Given
  uint8_t byReserved25[3] = {};
  uint32_t dwSearchCount = 0;  // most codes wanted; 0 finds none
  uint32_t dwTypeCount = 0;    // entries of lpTypes; 0: every type of one orientation
  uint32_t dwReserved36 = 0;
  const VYRBARTYPEITEM* lpTypes = nullptr;
  // The area, pixels of the page: left, top (inclusive), right, bottom
  // (exclusive). Clipped to the page; an inverted or empty area finds none.
  int32_t lAreaLeft = 0;
  int32_t lAreaTop = 0;
  int32_t lAreaRight = 0;
  int32_t lAreaBottom = 0;
  uint32_t dwSearchOrientation = kVyrBarBothWays;
  uint32_t dwReserved68 = 0;
};
static_assert(sizeof(VYRBARDETECTINFO) == 72 && std::is_standard_layout_v<VYRBARDETECTINFO>);
static_assert(offsetof(VYRBARDETECTINFO, lpImage) == 8 && offsetof(VYRBARDETECTINFO, lpszLibraryPath) == 16 &&
              offsetof(VYRBARDETECTINFO, byFlags) == 24 && offsetof(VYRBARDETECTINFO, dwSearchCount) == 28 &&
              offsetof(VYRBARDETECTINFO, dwTypeCount) == 32 && offsetof(VYRBARDETECTINFO, lpTypes) == 40 &&
              offsetof(VYRBARDETECTINFO, lAreaLeft) == 48 && offsetof(VYRBARDETECTINFO, lAreaTop) == 52 &&
              offsetof(VYRBARDETECTINFO, lAreaRight) == 56 && offsetof(VYRBARDETECTINFO, lAreaBottom) == 60 &&
              offsetof(VYRBARDETECTINFO, dwSearchOrientation) == 64);

// ---------------------------------------------------------------- the result

struct VYRBARDETECTITEM {
  uint32_t dwBarType = 0;  // the type asked for that read it
  uint32_t dwReserved4 = 0;
  const char* lpszText = nullptr;  // NUL-terminated, the library's
  // The code's bars, pixels of the page: left, top (inclusive), right,
  // bottom (exclusive).
  int32_t lLeft = 0;
  int32_t lTop = 0;
  int32_t lRight = 0;
  int32_t lBottom = 0;
};
static_assert(sizeof(VYRBARDETECTITEM) == 32 && offsetof(VYRBARDETECTITEM, lpszText) == 8 &&
              offsetof(VYRBARDETECTITEM, lLeft) == 16 && offsetof(VYRBARDETECTITEM, lTop) == 20 &&
              offsetof(VYRBARDETECTITEM, lRight) == 24 && offsetof(VYRBARDETECTITEM, lBottom) == 28);

struct VYRBARDETECTRESULT {
  uint32_t cbSize = sizeof(VYRBARDETECTRESULT);  // 16 or more
  uint32_t dwCount = 0;
  VYRBARDETECTITEM* lpItems = nullptr;
};
static_assert(sizeof(VYRBARDETECTRESULT) == 16 && offsetof(VYRBARDETECTRESULT, dwCount) == 4 &&
              offsetof(VYRBARDETECTRESULT, lpItems) == 8);

// ---------------------------------------------------------------- entry points

#ifdef VYR_CODES_IMPLEMENTATION
#define VYR_CODES_API VYR_RUNTIME_EXPORT
#else
#define VYR_CODES_API extern "C"
#endif

// 0 on success; the result then holds what was found (perhaps nothing).
// A refused call writes nothing into the result.
VYR_CODES_API uint32_t VyrBarDetectBarcodeA(const VYRBARDETECTINFO* request, VYRBARDETECTRESULT* result);
// Frees what a search put into the result and empties it (count 0, no
// items). 0 on success, also for a result that holds nothing.
VYR_CODES_API uint32_t VyrBarReleaseInfoA(VYRBARDETECTRESULT* result);
// 0: one search with orientation 3 reads both orientations.
VYR_CODES_API uint32_t VyrBarIsOnePassModule();

using PFN_VyrBarDetectBarcodeA = uint32_t (*)(const VYRBARDETECTINFO* request, VYRBARDETECTRESULT* result);
using PFN_VyrBarReleaseInfoA = uint32_t (*)(VYRBARDETECTRESULT* result);
using PFN_VyrBarIsOnePassModule = uint32_t (*)();
