// The system's 128-byte image record as the run-time libraries of the
// reading and imprint family take it (the MICR readers, the stamp): one
// definition for all of them, pinned below, so their callers can copy the
// system's record into it byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct VYRRTIMAGEINFO {
  uint64_t cbSize = 128;
  uint8_t* lpData = nullptr;
  int32_t lExtra1 = 0;
  int32_t lExtra2 = 0;
  int32_t lWidth = 0;   // pixels
  int32_t lHeight = 0;  // lines
  int32_t lSync = 0;    // bytes per line
  uint32_t dwReserved36 = 0;
  uint64_t ullDataSize = 0;  // bytes from lpData on
  int32_t lBps = 0;          // bits per sample
  int32_t lSpp = 0;          // samples per pixel
  int32_t lRGBOrder = 0;     // 0 pixel order, 1 plane order
  int32_t lXResolution = 0;  // dots per inch
  int32_t lYResolution = 0;
  int32_t lFileType = 0;
  int32_t lCompType = 0;
  int32_t lCompArgument = 0;
  int32_t lPixelFlavor = 0;  // 1-bit: 0 a set bit black, 1 a set bit white
  int32_t lRealImageHeight = 0;
  uint8_t byReserved88[40] = {};
};
static_assert(sizeof(void*) == 8, "the record carries an 8-byte pointer");
static_assert(sizeof(VYRRTIMAGEINFO) == 128 && std::is_standard_layout_v<VYRRTIMAGEINFO>);
static_assert(offsetof(VYRRTIMAGEINFO, lWidth) == 24 && offsetof(VYRRTIMAGEINFO, ullDataSize) == 40 &&
              offsetof(VYRRTIMAGEINFO, lBps) == 48 && offsetof(VYRRTIMAGEINFO, lXResolution) == 60 &&
              offsetof(VYRRTIMAGEINFO, lYResolution) == 64 && offsetof(VYRRTIMAGEINFO, lCompType) == 72 &&
              offsetof(VYRRTIMAGEINFO, lPixelFlavor) == 80 && offsetof(VYRRTIMAGEINFO, byReserved88) == 88);
