// The table-binarisation library (lutbin.dll / liblutbin.so): its entry
// point, its pointer type and the two records it takes by value, pinned
// below.
//
// Table_Bina_Ex turns the area of an 8-bit gray page into a 1-bit page of
// the same lines: a pixel is black where it lies below the mean of the
// 15 x 15 pixels around it (1/20 inch at 300 dpi; the records carry no
// resolution) by more than 12 - brightness / 2 levels, so text stays black
// on a background that shades slowly from light to dark. The brightness
// runs from -50 (lightest: only strong contrast is black) through 0 to 50
// (darkest: even flat paper turns black). In the result the set bit is
// white; what lies outside the area is white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

enum : int32_t {
  LUTBIN_OK = 1,
  LUTBIN_E_NULL = -1,      // no source or destination data
  LUTBIN_E_GEOMETRY = -2,  // no lines, an area empty once clipped to the page (bytes per line x height),
                           // destination lines shorter than the area's width or data shorter than its lines
  LUTBIN_E_MEMORY = -3,
  LUTBIN_E_INTERNAL = -4,
};

// The gray page: one byte a pixel, lines of dwSync bytes; the width is
// the area's right edge.
struct LUTBINSOURCE {
  const uint8_t* lpData = nullptr;
  uint32_t dwSync = 0;
  uint32_t dwHeight = 0;
  int32_t lAreaLeft = 0;
  int32_t lAreaTop = 0;
  int32_t lAreaRight = 0;
  int32_t lAreaBottom = 0;
};
static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(LUTBINSOURCE) == 32 && std::is_standard_layout_v<LUTBINSOURCE>);
static_assert(offsetof(LUTBINSOURCE, dwSync) == 8 && offsetof(LUTBINSOURCE, dwHeight) == 12 &&
              offsetof(LUTBINSOURCE, lAreaLeft) == 16 && offsetof(LUTBINSOURCE, lAreaTop) == 20 &&
              offsetof(LUTBINSOURCE, lAreaRight) == 24 && offsetof(LUTBINSOURCE, lAreaBottom) == 28);

// The 1-bit result: the source's lines, dwSync bytes each, most
// significant bit first.
struct LUTBINDESTINATION {
  uint8_t* lpData = nullptr;
  uint32_t dwDataSize = 0;
  uint32_t dwSync = 0;
};
static_assert(sizeof(LUTBINDESTINATION) == 16 && std::is_standard_layout_v<LUTBINDESTINATION>);
static_assert(offsetof(LUTBINDESTINATION, dwDataSize) == 8 && offsetof(LUTBINDESTINATION, dwSync) == 12);

#ifdef VYR_LUTBIN_IMPLEMENTATION
#define VYR_LUTBIN_API VYR_RUNTIME_EXPORT
#else
#define VYR_LUTBIN_API extern "C"
#endif

// LUTBIN_OK with the destination written; any other code leaves it alone.
VYR_LUTBIN_API int32_t Table_Bina_Ex(LUTBINSOURCE source, LUTBINDESTINATION destination, int32_t brightness);

using PFN_Table_Bina_Ex = int32_t (*)(LUTBINSOURCE source, LUTBINDESTINATION destination, int32_t brightness);
