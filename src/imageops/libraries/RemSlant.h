// CRemSlant: the slant-removal library (skewfix.dll) for the second deskew
// of the band filter, which holds a process-wide lock around its use. The
// constructor loads the library and binds whichever of its six entry points
// are there; IpFunc refuses without the two it needs.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/skewfix/SkewfixApi.h"

class CRemSlant : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "skewfix.dll";
  static constexpr uint32_t kDefaultModeValue = 128;
  static constexpr uint32_t kRefused = 0xFFFFFFFF;

  CRemSlant();
  ~CRemSlant() override = default;

  // The page straightened into the work image (of the page's geometry):
  // the library's result (negative: failure), or kRefused (as a signed
  // value) without the library, or with images that do not hold the
  // page's lines.
  virtual int32_t IpFunc(CVyrImageRasterAndInformation& work, CVyrImageRasterAndInformation& page);
  // 0 for a 1-bit image, 1 otherwise, plus 4 with `paperSize`; the mode in
  // force after.
  uint32_t SetMode(const CVyrImageRaster& image, bool paperSize);
  uint32_t QueryMode();
  void Reset();

  // Bits per sample x samples per pixel; 124 for colour in line order.
  static uint32_t DepthCode(const CVyrImageRaster& image);

  PFN_rm_slant m_lpfnSkewFix = nullptr;
  PFN_get_slant m_lpfnGetSlant = nullptr;
  PFN_rms_getwidth m_lpfnGetWidth = nullptr;
  PFN_rms_getheight m_lpfnGetHeight = nullptr;
  PFN_rms_modeset m_lpfnModeSet = nullptr;
  PFN_rms_getinfo m_lpfnGetInfo = nullptr;
  uint32_t m_ModeValue = kDefaultModeValue;
  uint32_t m_LastMode = 0;
  SKEWFIXINFO m_Info;
};
