// The text reader (vyrtextread.dll / libvyrtextread.so): template OCR of
// fields printed in the system's bitmap font on 1-bit pages. Its entry
// points, pointer types and records, pinned below.
//
// A request names the page (lines of bytes, most significant bit first)
// and an area; the ink is whichever bit value is the minority inside the
// area, so pages come in either polarity. The area's two y fields are
// taken as its lower and upper edge whichever way round they come. The
// reading gives candidate 0 (each character's best template) and
// candidate 1 (its second best), each a string with one entry per
// character: the code, the template's score 0-100 and the character's
// box on the page. An area without characters gives a handle with no
// candidate; only a broken request gives no handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

// Errors of VyrGetLastOcrError (the calling thread's last failure).
enum : int32_t {
  VYROCR_OK = 0,
  VYROCR_E_PARAMETER = 1,  // a null image, sizes below 1, short lines, resolution 0, a null record
  VYROCR_E_MEMORY = 2,
  VYROCR_E_HANDLE = 3,     // a handle the reader did not give or already closed
  VYROCR_E_CANDIDATE = 4,  // no candidate of that index
  VYROCR_E_INTERNAL = 5,
};

// Character classes of dwCharacterType (0: every class).
enum : uint32_t {
  VYROCR_DIGITS = 1,
  VYROCR_CAPITALS = 2,
  VYROCR_SMALL = 4,
  VYROCR_PUNCTUATION = 8,
};

// The mode word: 0 reads every line of the area, joined by a space; 1 the
// first line only.
enum : uint32_t { VYROCR_MODE_ALL_LINES = 0, VYROCR_MODE_FIRST_LINE = 1 };

struct OCR_INFORMATIONEX {
  const uint8_t* pImg = nullptr;
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nSync = 0;  // bytes per line
  int32_t nDpi = 0;
  int32_t nAreaLeft = 0;
  int32_t nAreaY1 = 0;  // one y edge of the area
  int32_t nAreaRight = 0;
  int32_t nAreaY2 = 0;  // the other
  const char* lpszDictionary = nullptr;
  uint32_t dwMode = 0;
  uint32_t dwReserved52 = 0;
  uint32_t dwReserved56 = 0;
  uint32_t dwCharacterType = 0;
};

// One character of a candidate.
struct VYROCRCHAR {
  uint8_t byCode = 0;
  uint8_t byReserved1[3] = {};
  uint8_t byScore = 0;  // 0-100
  uint8_t byReserved5[3] = {};
  uint32_t dwLeft = 0;  // the character's box, right and bottom inclusive
  uint32_t dwTop = 0;
  uint32_t dwRight = 0;
  uint32_t dwBottom = 0;
};

// A candidate's answer; the arrays belong to the handle until it closes.
struct VYROCRANSWER {
  uint16_t wLength = 0;
  uint8_t byReserved2[6] = {};
  const char* lpszString = nullptr;  // wLength bytes and a NUL
  const VYROCRCHAR* lpChars = nullptr;
};

struct VYROCRINFO {
  uint16_t wCandidates = 0;  // 0 (nothing read) or 2
  uint16_t wLines = 0;       // lines read
  uint32_t dwReserved = 0;
};

static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(OCR_INFORMATIONEX) == 64 && std::is_standard_layout_v<OCR_INFORMATIONEX>);
static_assert(offsetof(OCR_INFORMATIONEX, nWidth) == 8 && offsetof(OCR_INFORMATIONEX, nHeight) == 12 &&
              offsetof(OCR_INFORMATIONEX, nSync) == 16 && offsetof(OCR_INFORMATIONEX, nDpi) == 20 &&
              offsetof(OCR_INFORMATIONEX, nAreaLeft) == 24 && offsetof(OCR_INFORMATIONEX, nAreaY1) == 28 &&
              offsetof(OCR_INFORMATIONEX, nAreaRight) == 32 && offsetof(OCR_INFORMATIONEX, nAreaY2) == 36 &&
              offsetof(OCR_INFORMATIONEX, lpszDictionary) == 40 && offsetof(OCR_INFORMATIONEX, dwMode) == 48 &&
              offsetof(OCR_INFORMATIONEX, dwCharacterType) == 60);
static_assert(sizeof(VYROCRCHAR) == 24 && offsetof(VYROCRCHAR, byScore) == 4 && offsetof(VYROCRCHAR, dwLeft) == 8);
static_assert(sizeof(VYROCRANSWER) == 24 && offsetof(VYROCRANSWER, lpszString) == 8 &&
              offsetof(VYROCRANSWER, lpChars) == 16);
static_assert(sizeof(VYROCRINFO) == 8);

#ifdef VYR_TEXTREAD_IMPLEMENTATION
#define VYR_TEXTREAD_API VYR_RUNTIME_EXPORT
#else
#define VYR_TEXTREAD_API extern "C"
#endif

using VYROCRHANDLE = void*;

// Reads the request's area; null (with the last error) for a broken one.
VYR_TEXTREAD_API VYROCRHANDLE VyrCreateOCRHandleEx(const OCR_INFORMATIONEX* info);
// Reads a whole page, every line, every class.
VYR_TEXTREAD_API VYROCRHANDLE VyrCreateOCRHandle(const uint8_t* image, int32_t width, int32_t height, int32_t sync,
                                                 int32_t dpi);
// 0 and the counts, else an error code.
VYR_TEXTREAD_API int32_t VyrGetOcrInfo(VYROCRHANDLE handle, VYROCRINFO* info);
// 0 and candidate `index` (reserved: 0), else an error code.
VYR_TEXTREAD_API int32_t VyrGetOcrResult(VYROCRHANDLE handle, int32_t index, VYROCRANSWER* answer, int32_t reserved);
VYR_TEXTREAD_API void VyrCloseOCRHandle(VYROCRHANDLE handle);
VYR_TEXTREAD_API int32_t VyrGetLastOcrError();

using PFN_VyrCreateOCRHandleEx = VYROCRHANDLE (*)(const OCR_INFORMATIONEX* info);
using PFN_VyrCreateOCRHandle = VYROCRHANDLE (*)(const uint8_t* image, int32_t width, int32_t height, int32_t sync,
                                                int32_t dpi);
using PFN_VyrGetOcrInfo = int32_t (*)(VYROCRHANDLE handle, VYROCRINFO* info);
using PFN_VyrGetOcrResult = int32_t (*)(VYROCRHANDLE handle, int32_t index, VYROCRANSWER* answer, int32_t reserved);
using PFN_VyrCloseOCRHandle = void (*)(VYROCRHANDLE handle);
using PFN_VyrGetLastOcrError = int32_t (*)();
