// The slant-removal library (skewfix.dll / libskewfix.so): its entry
// points, their pointer types and the information record, pinned below.
//
// rm_slant straightens a page into a work buffer of the page's geometry:
//   - a multi-valued page (mode bit 0 set; 8-bit gray, 24-bit colour in
//     pixel order, or 24-bit colour in line order, depth code 124) is
//     turned by the slant of its paper on the backing: per line the first
//     and last pixel at or above the level, per column the first and last
//     such line, a least-squares line per edge; the paper's left-top corner
//     lands at the work buffer's left-top, the rest is the backing's level;
//   - a 1-bit page (mode bit 0 clear; the set bit black) is turned about its
//     centre by the slant of its text lines, found within 5 degrees where
//     the row profile's energy is greatest; the rest is white;
//   - mode bit 2 makes the result's size the paper's (multi-valued pages);
//     else it is the page's.
// It answers 0 when the work buffer holds the straight page, 1 when the
// slant is beyond 10 degrees or no paper is found (the page is copied
// unchanged), and a negative code for bad arguments (nothing written).
// The library keeps the last result for rms_getwidth, rms_getheight,
// get_slant and rms_getinfo; its callers serialise their use of it, and
// the library guards its state besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

enum : int32_t {
  SKEWFIX_OK = 0,
  SKEWFIX_PAGE_COPIED = 1,
  SKEWFIX_E_NULL = -1,      // a null page or work buffer, or the two the same
  SKEWFIX_E_GEOMETRY = -2,  // width or height below 1 or above kSkewfixMaxSide, lines shorter than the pixels
  SKEWFIX_E_DEPTH = -3,     // a depth code other than 1, 8, 24 and 124
  SKEWFIX_E_MODE = -4,      // a depth the mode in force does not serve (binary against multi-valued)
  SKEWFIX_E_MEMORY = -5,
  SKEWFIX_E_INTERNAL = -6,
};

constexpr uint32_t kSkewfixMaxSide = 65535;
constexpr uint32_t kSkewfixQueryMode = 0xFFFFFFFF;  // rms_modeset: answer the mode, change nothing
constexpr uint32_t kSkewfixMultiValued = 0x1;
constexpr uint32_t kSkewfixPaperSize = 0x4;
constexpr uint32_t kSkewfixDepthLineOrderColour = 124;
constexpr double kSkewfixMaxDegrees = 10;

// The last rm_slant's result.
struct SKEWFIXINFO {
  uint32_t cbSize = sizeof(SKEWFIXINFO);
  int32_t lResult = 0;
  uint32_t dwMode = 0;
  uint32_t dwWidth = 0;  // of the result
  uint32_t dwHeight = 0;
  uint32_t dwReserved20 = 0;
  double dSlantDegrees = 0;  // clockwise on the page (y down)
  int32_t lCorners[8] = {};  // the paper's left-top, right-top, left-bottom, right-bottom (x, y) before the turn
};
static_assert(sizeof(SKEWFIXINFO) == 64 && std::is_standard_layout_v<SKEWFIXINFO>);
static_assert(offsetof(SKEWFIXINFO, dwWidth) == 12 && offsetof(SKEWFIXINFO, dSlantDegrees) == 24 &&
              offsetof(SKEWFIXINFO, lCorners) == 32);

#ifdef VYR_SKEWFIX_IMPLEMENTATION
#define VYR_SKEWFIX_API VYR_RUNTIME_EXPORT
#else
#define VYR_SKEWFIX_API extern "C"
#endif

// `level`: the level from which a pixel of a multi-valued page is paper
// (1 to 255; 0 or above 255: halfway between backing and paper).
VYR_SKEWFIX_API int32_t rm_slant(const uint8_t* page, uint8_t* work, uint32_t bytesPerLine, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t level);
// The slant of the last rm_slant, degrees.
VYR_SKEWFIX_API double get_slant();
VYR_SKEWFIX_API int32_t rms_getwidth();
VYR_SKEWFIX_API int32_t rms_getheight();
// Sets the mode (bits 0 and 2; other bits leave it alone) and answers the
// mode in force; kSkewfixQueryMode only answers.
VYR_SKEWFIX_API uint32_t rms_modeset(uint32_t mode);
// Copies the last result into a record whose cbSize is its own.
VYR_SKEWFIX_API void rms_getinfo(SKEWFIXINFO* info);

using PFN_rm_slant = int32_t (*)(const uint8_t* page, uint8_t* work, uint32_t bytesPerLine, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t level);
using PFN_get_slant = double (*)();
using PFN_rms_getwidth = int32_t (*)();
using PFN_rms_getheight = int32_t (*)();
using PFN_rms_modeset = uint32_t (*)(uint32_t mode);
using PFN_rms_getinfo = void (*)(SKEWFIXINFO* info);
