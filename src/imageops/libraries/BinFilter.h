// CBinFilter: the library's noise and notch filter of 1-bit images
// (BinFilter entry points), steered by the setting word of its record
// (bits in bit values; VyrPixApi.h). Bands: the library holds back one
// line, so the first band comes back one line shorter and the last one
// line longer. Each operation replaces the image's pixels only; the image
// keeps its results, states and side data.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CBinFilter : public CVyrIpBase {
 public:
  CBinFilter() = default;
  ~CBinFilter() override;

  // The record back to its empty state, then the entry points.
  bool raw_GetProcAddress() override;

  void SetFlags(uint32_t flags) { m_Record.dwFlags = flags; }
  uint32_t GetFlags() const { return m_Record.dwFlags; }

  bool First(CVyrImageRaster& image);
  bool Mid(CVyrImageRaster& image);
  bool Last(CVyrImageRaster& image);
  bool Page(CVyrImageRaster& image);

 protected:
  // Into a new image of the band's format with room for `room` lines.
  bool Run(PFN_BinFilter entry, CVyrImageRaster& image, int32_t room, const char* failure);

  PFN_BinFilter m_lpfnBinFilterStart = nullptr;
  PFN_BinFilter m_lpfnBinFilterCont = nullptr;
  PFN_BinFilter m_lpfnBinFilterEnd = nullptr;
  PFN_BinFilter m_lpfnBinFilter = nullptr;
  PFN_BinFilterHandle m_lpfnReleaseBinFilterHandle = nullptr;
  VYRPIXBINFILTER m_Record;
  VYRIMAGEINFO m_FirstBand{};
};
