// The cheque MICR reader of the detection block (vyrmagread.dll /
// libvyrmagread.so). Every call takes the caller's 5256-byte detection
// block; the reader's handle lives in the block's bytes 8-15. A run:
// CreateMicrHandle, SetMicrImage (the image stays the caller's until
// ReleaseMicrImage), MicrDetectionPage (reads the code line along the foot
// of the block's check area into its DETECTMICRRESULT, nFont 1, nValue the
// lowest character confidence 0-100), ReleaseMicrImage, then, once the
// caller has taken the result, ReleaseMicrResult (clears the text: it is
// bank data) and ReleaseMicrHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT
#include "runtime/vyrmoread/VyrMoReadApi.h"    // VYRMOCRIMAGEINFO

enum : int32_t {
  VYRMICR_OK = 0,
  VYRMICR_E_BLOCK = 1,   // a null block or one of another size
  VYRMICR_E_HANDLE = 2,  // no live handle in the block
  VYRMICR_E_IMAGE = 3,   // an image the reader cannot read, or none set
  VYRMICR_E_AREA = 4,    // a check area that is not on the image
  VYRMICR_E_MEMORY = 5,
  VYRMICR_E_INTERNAL = 6,
};

constexpr uint64_t kVyrMicrBlockSize = 5256;

struct VYRMICRSETTING {
  uint64_t cbSize = 560;
  uint8_t byFields[552] = {};  // the scanner's MICR settings; the optical reader needs none
};

struct VYRMICRCHECKAREA {
  uint32_t cbSize = 36;
  int32_t bPortrait = 0;  // width < height
  int32_t lX = 0;         // pixels on the image
  int32_t lY = 0;
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  uint8_t byReserved24[12] = {};
};

struct VYRMICRRESULT {
  uint32_t cbSize = 4632;
  int32_t nFont = 0;
  int32_t nValue = 0;
  char szText[4620] = {};
};

struct VYRMICRBLOCK {
  uint64_t cbSize = kVyrMicrBlockSize;
  uint64_t ullHandle = 0;
  VYRMICRSETTING setting;
  VYRMICRCHECKAREA area;
  VYRMICRRESULT result;
  uint8_t byReserved5244[12] = {};
};

static_assert(sizeof(VYRMICRSETTING) == 560 && sizeof(VYRMICRCHECKAREA) == 36 && sizeof(VYRMICRRESULT) == 4632);
static_assert(sizeof(VYRMICRBLOCK) == kVyrMicrBlockSize && std::is_standard_layout_v<VYRMICRBLOCK>);
static_assert(offsetof(VYRMICRBLOCK, ullHandle) == 8 && offsetof(VYRMICRBLOCK, setting) == 16 &&
              offsetof(VYRMICRBLOCK, area) == 576 && offsetof(VYRMICRBLOCK, result) == 612);
static_assert(offsetof(VYRMICRRESULT, nFont) == 4 && offsetof(VYRMICRRESULT, szText) == 12);

#ifdef VYR_MAGREAD_IMPLEMENTATION
#define VYR_MAGREAD_API VYR_RUNTIME_EXPORT
#else
#define VYR_MAGREAD_API extern "C"
#endif

VYR_MAGREAD_API int32_t CreateMicrHandle(VYRMICRBLOCK* block);
VYR_MAGREAD_API int32_t SetMicrImage(const VYRMOCRIMAGEINFO* image, VYRMICRBLOCK* block);
VYR_MAGREAD_API int32_t MicrDetectionPage(VYRMICRBLOCK* block);
VYR_MAGREAD_API int32_t ReleaseMicrImage(VYRMICRBLOCK* block);
VYR_MAGREAD_API int32_t ReleaseMicrResult(VYRMICRBLOCK* block);
VYR_MAGREAD_API int32_t ReleaseMicrHandle(VYRMICRBLOCK* block);

using PFN_CreateMicrHandle = int32_t (*)(VYRMICRBLOCK* block);
using PFN_SetMicrImage = int32_t (*)(const VYRMOCRIMAGEINFO* image, VYRMICRBLOCK* block);
using PFN_MicrDetectionPage = int32_t (*)(VYRMICRBLOCK* block);
using PFN_ReleaseMicrImage = int32_t (*)(VYRMICRBLOCK* block);
using PFN_ReleaseMicrResult = int32_t (*)(VYRMICRBLOCK* block);
using PFN_ReleaseMicrHandle = int32_t (*)(VYRMICRBLOCK* block);
