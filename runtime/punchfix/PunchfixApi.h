// The punch-hole library (punchfix.dll / libpunchfix.so): its six entry
// points, their pointer types and the records that cross between the
// library and the wrapper that loads it. Both sides build on this header,
// so each layout is pinned below.
//
// A hole is a dark component (8-connected) that lies in one of the 25 mm
// bands along the image's edges without touching the edge, 4 to 9 mm
// across both ways, at most 1.3 times as long as it is wide, and filling
// 70% to 115% of the circle of its mean diameter (a disc fills all of its
// circle, a square more, a ring or a letter o far less). Dark is a set bit
// on a 1-bit image (the pixel flavour that sets black) and a brightness
// below the detection level on 8- and 24-bit images.
//
// Detection answers a handle that holds the holes found: centres and radii
// in 1/1200 inch, so a handle found on one resolution deletes on another.
// Two-sided detection keeps a hole of the first image only where the second
// image (the other side of the sheet) has one within 2 mm of its mirror
// place: mirrored left to right, or top to bottom when the sides are
// aligned. Deletion fills every disc of the handle, widened by 0.5 mm, with
// the paper around it: on a 1-bit image the bit most of a 1 mm ring around
// the disc has, on 8- and 24-bit images the ring's mean, plane by plane.
// Closing frees the handle. A handle is a number of the library's, never
// an address: a made-up, closed or other-kind handle is refused.
//
// Every entry point answers 0 or more on success (detection and deletion:
// the holes kept and filled) and a negative code on failure; a refused
// call writes nothing, neither pixel nor handle. Entry points are safe to
// call from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

// ---------------------------------------------------------------- codes

enum : int32_t {
  PUNCHFIX_E_NULL = -1,        // a null record, image data or handle output
  PUNCHFIX_E_IMAGE = -2,       // a width or height of 0, lines shorter than their pixels,
                               // a data size other than lines x bytes per line
  PUNCHFIX_E_RESOLUTION = -3,  // resolution 0
  PUNCHFIX_E_DEPTH = -4,       // bits per pixel other than 1, 8 and 24; line order other than 24-bit
  PUNCHFIX_E_PARAMETER = -5,   // a parameter record of another size, a level or side flag out of range
  PUNCHFIX_E_HANDLE = -6,      // no live handle of this kind
  PUNCHFIX_E_MEMORY = -7,      // working memory could not be had
  PUNCHFIX_E_INTERNAL = -8,    // anything else went wrong inside
};

// ---------------------------------------------------------------- records

// An image as the wrapper describes it. 1-bit lines run from the most
// significant bit; 24-bit lines are red, green, blue side by side (RGB
// order 0) or a red, a green and a blue plane line one after the other
// (RGB order 1, bytes per line the three planes together).
struct PUNCHFIXIMAGE {
  uint8_t* lpData = nullptr;
  uint32_t dwWidth = 0;        // pixels
  uint32_t dwHeight = 0;       // lines
  uint32_t dwBytesPerLine = 0;
  uint32_t dwDataSize = 0;     // exactly dwHeight x dwBytesPerLine
  uint32_t dwResolution = 0;   // dots per inch, the larger of the two directions
  uint8_t byBitsPerPixel = 0;  // 1, 8 or 24
  uint8_t byReserved29[3] = {};
  uint32_t dwRGBOrder = 0;  // 0 or 1 (24-bit only)
  uint32_t dwReserved36 = 0;
};
static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(PUNCHFIXIMAGE) == 40 && std::is_standard_layout_v<PUNCHFIXIMAGE>);
static_assert(offsetof(PUNCHFIXIMAGE, dwWidth) == 8 && offsetof(PUNCHFIXIMAGE, dwHeight) == 12 &&
              offsetof(PUNCHFIXIMAGE, dwBytesPerLine) == 16 && offsetof(PUNCHFIXIMAGE, dwDataSize) == 20 &&
              offsetof(PUNCHFIXIMAGE, dwResolution) == 24 && offsetof(PUNCHFIXIMAGE, byBitsPerPixel) == 28 &&
              offsetof(PUNCHFIXIMAGE, dwRGBOrder) == 32 && offsetof(PUNCHFIXIMAGE, dwReserved36) == 36);

// One-sided detection. The level (1 to 255) splits dark from light on 8-
// and 24-bit images.
struct PUNCHFIXSIMPLEX {
  uint32_t cbSize = sizeof(PUNCHFIXSIMPLEX);
  uint32_t dwLevel = 128;
  uint32_t dwReserved8 = 0;
};
static_assert(sizeof(PUNCHFIXSIMPLEX) == 12 && std::is_standard_layout_v<PUNCHFIXSIMPLEX>);
static_assert(offsetof(PUNCHFIXSIMPLEX, dwLevel) == 4 && offsetof(PUNCHFIXSIMPLEX, dwReserved8) == 8);

// Two-sided detection.
struct PUNCHFIXDUPLEX {
  uint32_t cbSize = sizeof(PUNCHFIXDUPLEX);
  uint8_t byReserved4[20] = {};
  uint32_t dwSidesAligned = 0;  // 0: mirror left to right; 1: top to bottom
  uint8_t byReserved28[16] = {};
  uint8_t byLevel = 128;  // 1 to 255
  uint8_t byReserved45[3] = {};
};
static_assert(sizeof(PUNCHFIXDUPLEX) == 48 && std::is_standard_layout_v<PUNCHFIXDUPLEX>);
static_assert(offsetof(PUNCHFIXDUPLEX, dwSidesAligned) == 24 && offsetof(PUNCHFIXDUPLEX, byLevel) == 44);

// What the holes are measured in.
constexpr uint32_t kPunchfixUnitsPerInch = 1200;

// ---------------------------------------------------------------- entry points

#ifdef VYR_PUNCHFIX_IMPLEMENTATION
#define VYR_PUNCHFIX_API VYR_RUNTIME_EXPORT
#else
#define VYR_PUNCHFIX_API extern "C"
#endif

// `reserved` is not read (callers pass null). The handle is written on success.
VYR_PUNCHFIX_API int32_t ImgDeleteHole1_detect(const PUNCHFIXIMAGE* image, const void* reserved,
                                               const PUNCHFIXSIMPLEX* parameters, uint64_t* handle);
VYR_PUNCHFIX_API int32_t ImgDeleteHole2_detect(const PUNCHFIXIMAGE* first, const void* reserved,
                                               const PUNCHFIXIMAGE* second, const PUNCHFIXDUPLEX* parameters,
                                               uint64_t* handle);
// Fills the handle's holes in place; the handle stays open.
VYR_PUNCHFIX_API int32_t ImgDeleteHole1_delete(PUNCHFIXIMAGE* image, uint64_t handle);
VYR_PUNCHFIX_API int32_t ImgDeleteHole2_delete(PUNCHFIXIMAGE* image, uint64_t handle);
VYR_PUNCHFIX_API int32_t ImgDeleteHole1_close(uint64_t handle);
VYR_PUNCHFIX_API int32_t ImgDeleteHole2_close(uint64_t handle);

using PFN_ImgDeleteHole1_detect = int32_t (*)(const PUNCHFIXIMAGE* image, const void* reserved,
                                              const PUNCHFIXSIMPLEX* parameters, uint64_t* handle);
using PFN_ImgDeleteHole2_detect = int32_t (*)(const PUNCHFIXIMAGE* first, const void* reserved,
                                              const PUNCHFIXIMAGE* second, const PUNCHFIXDUPLEX* parameters,
                                              uint64_t* handle);
using PFN_ImgDeleteHole1_delete = int32_t (*)(PUNCHFIXIMAGE* image, uint64_t handle);
using PFN_ImgDeleteHole2_delete = int32_t (*)(PUNCHFIXIMAGE* image, uint64_t handle);
using PFN_ImgDeleteHole1_close = int32_t (*)(uint64_t handle);
using PFN_ImgDeleteHole2_close = int32_t (*)(uint64_t handle);
