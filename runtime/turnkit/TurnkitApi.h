// The turning library (turnkit.dll / libturnkit.so): its entry points,
// their pointer types and the rotation record, pinned below.
//
// The record is the first 152 bytes of the image-processing library's
// ROTATEIMAGEINFO (runtime/vyrpix/VyrPixApi.h), its cbSize 152; the images
// are the system's 128-byte image records. fnGetPaperSize writes the
// paper's size (the mean lengths of opposite edges) at 56 and 60.
// fnImgRotate3 turns the source upright about the paper's left-top corner,
// which lands at the destination's left-top; fnImgRotate2 about its
// right-top corner, which lands at the destination's right-top. Both
// sample bilinearly (byPrecise 1) or at the nearest pixel, fill what lies
// outside the source with the fill colour, and write the corners and slant
// after the turn. 8-bit gray and 24-bit colour in pixel order; the
// destination of the source's depth and any size. Each answers 0 on
// success and a negative code otherwise, with nothing written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrpix/VyrPixApi.h"  // the image record and ROTATEIMAGEINFO, whose head this record is

enum : int32_t {
  TURNKIT_OK = 0,
  TURNKIT_E_NULL = -1,         // a null image or record, or an image without data
  TURNKIT_E_RECORD_SIZE = -2,  // a record whose cbSize is not its own
  TURNKIT_E_GEOMETRY = -3,     // an image of impossible geometry, a paper side below 1 or above 65535
  TURNKIT_E_FORMAT = -4,       // a depth or layout not served, or images of two depths
  TURNKIT_E_PARAMETER = -5,    // corners no page can have, bits or width not the source's
  TURNKIT_E_INTERNAL = -6,
};

using TURNKITIMAGEINFO = VYRPIXIMAGEINFO;

struct TURNKITROTATEINFO {
  uint64_t cbSize = sizeof(TURNKITROTATEINFO);
  VYRPIXPOINT leftTop;
  VYRPIXPOINT leftBottom;
  VYRPIXPOINT rightTop;
  VYRPIXPOINT rightBottom;
  VYRPIXPOINT slant;
  uint32_t dwBitsPerPixel = 0;
  uint32_t dwWidth = 0;
  uint32_t dwPaperWidth = 0;  // out of fnGetPaperSize
  uint32_t dwPaperHeight = 0;
  uint8_t byBase = 0;  // carried: the entry point says which corner
  uint8_t byPrecise = 0;
  uint8_t byReserved66[22] = {};
  uint8_t byValue88 = 0;
  uint8_t byReserved89[3] = {};
  uint32_t dwValue92 = 0;
  uint32_t dwFill = 0;
  uint32_t dwFlags = 0;
  VYRPIXPOINT leftTopAfter;
  VYRPIXPOINT leftBottomAfter;
  VYRPIXPOINT rightTopAfter;
  VYRPIXPOINT rightBottomAfter;
  VYRPIXPOINT slantAfter;
  const void* lpExtended = nullptr;  // not read
};
static_assert(sizeof(TURNKITROTATEINFO) == 152 && std::is_standard_layout_v<TURNKITROTATEINFO>);
#define VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(field) \
  static_assert(offsetof(TURNKITROTATEINFO, field) == offsetof(ROTATEIMAGEINFO, field))
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(leftTop);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(rightBottom);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(slant);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(dwBitsPerPixel);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(dwPaperWidth);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(byBase);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(byPrecise);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(dwFill);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(leftTopAfter);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(slantAfter);
VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO(lpExtended);
#undef VYR_TURNKIT_SAME_AS_ROTATEIMAGEINFO

#ifdef VYR_TURNKIT_IMPLEMENTATION
#define VYR_TURNKIT_API VYR_RUNTIME_EXPORT
#else
#define VYR_TURNKIT_API extern "C"
#endif

VYR_TURNKIT_API int32_t fnGetPaperSize(TURNKITROTATEINFO* record);
// About the right-top corner.
VYR_TURNKIT_API int32_t fnImgRotate2(const TURNKITIMAGEINFO* source, TURNKITIMAGEINFO* destination,
                                     TURNKITROTATEINFO* record);
// About the left-top corner.
VYR_TURNKIT_API int32_t fnImgRotate3(const TURNKITIMAGEINFO* source, TURNKITIMAGEINFO* destination,
                                     TURNKITROTATEINFO* record);

using PFN_fnGetPaperSize = int32_t (*)(TURNKITROTATEINFO* record);
using PFN_fnImgRotate = int32_t (*)(const TURNKITIMAGEINFO* source, TURNKITIMAGEINFO* destination,
                                    TURNKITROTATEINFO* record);
