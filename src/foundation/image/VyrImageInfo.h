// VYRIMAGEINFO: the 128-byte description of every image in the system.
//
// The same record goes unchanged to the run-time image libraries, to the host
// (image data and the exported image API) and into the detection results, so
// its layout is an external format: every offset and width is pinned below by
// static_asserts. Both builds are 64-bit, so the data pointer is 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Line layout of colour images (lRGBOrder).
constexpr int32_t PIXEL_ORDER = 0;  // the samples of a pixel lie side by side
constexpr int32_t LINE_ORDER = 1;   // each line is a red, a green and a blue plane line

// Compression (lCompType).
constexpr int32_t COMPTYPE_NONE = 0;
constexpr int32_t COMPTYPE_JPEG = 128;

// Where the bytes are (lFileType).
constexpr int32_t VYR_FILETYPE_MEMORY = 0;
constexpr int32_t VYR_FILETYPE_TEMPFILE = 1;

// Record sizes: what the system writes, and the oldest version a reader
// accepts (up to and including lYResolution).
constexpr uint64_t kVyrImageInfoSize = 128;
constexpr uint64_t kVyrImageInfoMinSize = 68;

struct VYRIMAGEINFO {
  uint64_t cbSize = kVyrImageInfoSize;
  uint8_t* lpData = nullptr;  // first image byte, or null
  int32_t lExtra1 = 0;        // carried along, scaled with the resolutions on enlargement
  int32_t lExtra2 = 0;
  int32_t lWidth = 0;   // pixels
  int32_t lHeight = 0;  // lines
  int32_t lSync = 0;    // bytes per line (per plane line for LINE_ORDER colour)
  uint32_t dwReserved36 = 0;
  uint64_t ullDataSize = 0;  // image bytes (stream length when compressed)
  int32_t lBps = 0;          // bits per sample
  int32_t lSpp = 0;          // samples per pixel
  int32_t lRGBOrder = 0;     // PIXEL_ORDER or LINE_ORDER
  int32_t lXResolution = 0;  // dots per inch
  int32_t lYResolution = 0;
  int32_t lFileType = 0;  // VYR_FILETYPE_MEMORY or VYR_FILETYPE_TEMPFILE
  int32_t lCompType = 0;
  int32_t lCompArgument = 0;
  int32_t lPixelFlavor = 0;  // polarity of 1-bit data, 0 or 1
  int32_t lRealImageHeight = 0;
  uint8_t byReserved88[40] = {};
};

static_assert(sizeof(void*) == 8, "VYRIMAGEINFO carries an 8-byte data pointer");
static_assert(sizeof(VYRIMAGEINFO) == kVyrImageInfoSize);
static_assert(std::is_standard_layout_v<VYRIMAGEINFO>);
static_assert(std::is_trivially_copyable_v<VYRIMAGEINFO>);
static_assert(offsetof(VYRIMAGEINFO, cbSize) == 0);
static_assert(offsetof(VYRIMAGEINFO, lpData) == 8);
static_assert(offsetof(VYRIMAGEINFO, lExtra1) == 16);
static_assert(offsetof(VYRIMAGEINFO, lExtra2) == 20);
static_assert(offsetof(VYRIMAGEINFO, lWidth) == 24);
static_assert(offsetof(VYRIMAGEINFO, lHeight) == 28);
static_assert(offsetof(VYRIMAGEINFO, lSync) == 32);
static_assert(offsetof(VYRIMAGEINFO, dwReserved36) == 36);
static_assert(offsetof(VYRIMAGEINFO, ullDataSize) == 40);
static_assert(offsetof(VYRIMAGEINFO, lBps) == 48);
static_assert(offsetof(VYRIMAGEINFO, lSpp) == 52);
static_assert(offsetof(VYRIMAGEINFO, lRGBOrder) == 56);
static_assert(offsetof(VYRIMAGEINFO, lXResolution) == 60);
static_assert(offsetof(VYRIMAGEINFO, lYResolution) == 64);
static_assert(offsetof(VYRIMAGEINFO, lFileType) == kVyrImageInfoMinSize);
static_assert(offsetof(VYRIMAGEINFO, lCompType) == 72);
static_assert(offsetof(VYRIMAGEINFO, lCompArgument) == 76);
static_assert(offsetof(VYRIMAGEINFO, lPixelFlavor) == 80);
static_assert(offsetof(VYRIMAGEINFO, lRealImageHeight) == 84);
static_assert(offsetof(VYRIMAGEINFO, byReserved88) == 88);

// An empty record: all zero with cbSize 128.
inline VYRIMAGEINFO VyrEmptyImageInfo() { return VYRIMAGEINFO{}; }
