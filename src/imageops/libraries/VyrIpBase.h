// CVyrIpBase: the base of the wrappers of the image-processing library
// (vyrpix.dll). It holds the wrapper's own reference to the library, binds
// IpGetLastError, and gives every wrapper the same life: construct, Init,
// call operations band by band or page by page, destroy.
//
// Init frees a library still held, loads the library beside this module (or
// by the search order), binds IpGetLastError and then the wrapper's entry
// points through raw_GetProcAddress; the wrapper is ready only when all of
// them are there. An operation never calls an entry point of a wrapper that
// is not ready, so a failed Init leaves no pointer into a freed library.
//
// An image reaches the library only as a copy of its 128-byte record, taken
// after the record's data pointer and size are refreshed from the buffer
// (a list buffer's record goes as it is stored); an image whose bytes live
// in a temporary file never reaches it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/image/VyrImageInfo.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/vyrpix/VyrPixApi.h"

class CVyrImageRaster;

// The library's image record is the system's byte for byte: the wrappers
// copy one into the other.
#define VYR_PIX_PIN(field)                                                           \
  static_assert(offsetof(VYRPIXIMAGEINFO, field) == offsetof(VYRIMAGEINFO, field) && \
                    sizeof(VYRPIXIMAGEINFO::field) == sizeof(VYRIMAGEINFO::field),   \
                "the library's image record differs in " #field)
static_assert(sizeof(VYRPIXIMAGEINFO) == sizeof(VYRIMAGEINFO) && kVyrPixImageInfoSize == kVyrImageInfoSize);
VYR_PIX_PIN(cbSize);
VYR_PIX_PIN(lpData);
VYR_PIX_PIN(lExtra1);
VYR_PIX_PIN(lExtra2);
VYR_PIX_PIN(lWidth);
VYR_PIX_PIN(lHeight);
VYR_PIX_PIN(lSync);
VYR_PIX_PIN(dwReserved36);
VYR_PIX_PIN(ullDataSize);
VYR_PIX_PIN(lBps);
VYR_PIX_PIN(lSpp);
VYR_PIX_PIN(lRGBOrder);
VYR_PIX_PIN(lXResolution);
VYR_PIX_PIN(lYResolution);
VYR_PIX_PIN(lFileType);
VYR_PIX_PIN(lCompType);
VYR_PIX_PIN(lCompArgument);
VYR_PIX_PIN(lPixelFlavor);
VYR_PIX_PIN(lRealImageHeight);
VYR_PIX_PIN(byReserved88);
#undef VYR_PIX_PIN
static_assert(kVyrPixPixelOrder == PIXEL_ORDER && kVyrPixLineOrder == LINE_ORDER);

class CVyrIpBase : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrpix.dll";

  CVyrIpBase() = default;
  ~CVyrIpBase() override = default;

  // Loads and binds (see above); true when the library, IpGetLastError and
  // every entry point of the wrapper are there.
  virtual bool Init();
  // Binds the wrapper's own entry points from the loaded module; true only
  // when none is missing.
  virtual bool raw_GetProcAddress() = 0;

  bool IsReady() const { return m_bReady; }
  // The library's code of the calling thread's last call; 0 when unbound.
  uint32_t GetLibraryError() const;

 protected:
  template <class Pointer>
  Pointer Bind(const char* name) const {
    return reinterpret_cast<Pointer>(GetProcAddress(name));
  }
  // Whether `entry` may be called: the wrapper is ready and it is bound.
  template <class Pointer>
  bool CanCall(Pointer entry) const {
    return m_bReady && entry != nullptr;
  }
  // The copy of the image's record that a call receives. False, with an
  // error line naming `caller`, for an image whose bytes are in a file.
  static bool PrepareImage(CVyrImageRaster& image, VYRPIXIMAGEINFO& copy, const char* caller);
  // A new image of `shape`'s format with `lines` lines (its own buffer; no
  // data pointer of `shape` is kept). False when it cannot be had.
  static bool MakeResult(const VYRIMAGEINFO& shape, int32_t lines, CVyrImageRaster& result);

 public:
  // The shape of the 8-bit gray page a colour page becomes: its width,
  // height and resolution, one sample, the width as bytes per line.
  static VYRIMAGEINFO GrayShapeOf(const CVyrImageRaster& image);

 protected:

  PFN_IpGetLastError m_lpfnIpGetLastError = nullptr;

 private:
  bool m_bReady = false;
};
