// The text-direction library (textdir.dll / libtextdir.so): its entry
// point, its pointer type and the page record it reads, pinned below.
//
// OcrRecognizeDirection tells in which of the four right angles the text
// of a 1-bit page (the set bit black) runs: the answer is the clockwise
// turn of the content from upright, 0, 90, 180 or 270 degrees (a page
// whose lines read top to bottom with the letters' tops to the right is
// 90). Lines run along the axis whose profile of ink swings more between
// lines and gaps; which way is up comes from the letters: ascenders (and
// capitals and digits) reach above the x-height band far more often than
// descenders reach below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

enum : uint32_t {
  TEXTDIR_OK = 0,
  TEXTDIR_E_TOO_LITTLE_TEXT = 2,  // under three lines of text, or no side that wins (a blank page among them)
  TEXTDIR_E_NULL = 3,             // a null record, answer or data
  TEXTDIR_E_GEOMETRY = 4,         // width or height below 1 or above kTextDirMaxSide, bytes per line not
                                  // holding a line, resolution below 1
  TEXTDIR_E_MEMORY = 5,
  TEXTDIR_E_INTERNAL = 6,
};

constexpr int32_t kTextDirMaxSide = 10200;

struct TEXTDIRIMAGE {
  const uint8_t* lpData = nullptr;  // lines of dwSync bytes, most significant bit first
  uint32_t dwSync = 0;
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  int32_t lXResolution = 0;  // dots per inch, both directions
};
static_assert(sizeof(void*) == 8, "the record carries an 8-byte pointer");
static_assert(sizeof(TEXTDIRIMAGE) == 24 && std::is_standard_layout_v<TEXTDIRIMAGE>);
static_assert(offsetof(TEXTDIRIMAGE, dwSync) == 8 && offsetof(TEXTDIRIMAGE, lWidth) == 12 &&
              offsetof(TEXTDIRIMAGE, lHeight) == 16 && offsetof(TEXTDIRIMAGE, lXResolution) == 20);

#ifdef VYR_TEXTDIR_IMPLEMENTATION
#define VYR_TEXTDIR_API VYR_RUNTIME_EXPORT
#else
#define VYR_TEXTDIR_API extern "C"
#endif

// TEXTDIR_OK with the degrees in `degrees`; any other code leaves it alone.
VYR_TEXTDIR_API uint32_t OcrRecognizeDirection(const TEXTDIRIMAGE* image, uint32_t* degrees);

using PFN_OcrRecognizeDirection = uint32_t (*)(const TEXTDIRIMAGE* image, uint32_t* degrees);
