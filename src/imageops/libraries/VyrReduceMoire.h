// CVyrReduceMoire: changes the resolution of an image while suppressing
// moire, through the library's ReduceMoire (a low-pass matched to the
// ratio, then area averaging; see VyrPixApi.h). Made for one conversion:
// Init with the source and destination geometry, then Page (or the band
// calls First, Mid, Last), then destruction, which frees every state the
// library keeps in m_Info.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrReduceMoire : public CVyrIpBase {
 public:
  CVyrReduceMoire();
  // Releases each state the record still holds through its own entry
  // point (MaskFilterH, MaskFilterV, ResolutionConvertH,
  // ResolutionConvertV).
  ~CVyrReduceMoire() override;

  bool raw_GetProcAddress() override;
  using CVyrIpBase::Init;
  // Loads and binds (again: the states of an earlier Init are released
  // first), then, unless the resolutions are already the destination's,
  // has the library build its states. True on success.
  bool Init(uint32_t dstWidth, uint32_t dstHeight, uint32_t dstXRes, uint32_t dstYRes, uint32_t srcWidth,
            uint32_t srcHeight, uint32_t srcXRes, uint32_t srcYRes);
  // The whole image converted; it keeps its results, states and side
  // data. False, image unchanged, when the library refuses.
  bool Page(CVyrImageRasterAndInformation& image);
  // Band by band: the band's pixels are replaced by what the library gave
  // for it. Bands without data, and bands not at 300 or 600 dpi in both
  // directions, pass unchanged.
  bool First(CVyrImageRasterAndInformation& image);
  bool Mid(CVyrImageRasterAndInformation& image);
  // The last band with the lines the library held back.
  bool Last(CVyrImageRasterAndInformation& image);

  const VYRPIXREDUCEMOIRE& GetInfo() const { return m_Info; }

 protected:
  // The destination record of an image of this conversion (5 lines of
  // margin for the library).
  VYRIMAGEINFO DestinationOf(const CVyrImageRaster& image) const;
  bool ConvertBand(CVyrImageRasterAndInformation& image);
  bool IsBandResolution(const CVyrImageRaster& image) const;
  void ReleaseStates();

  PFN_ReduceMoire m_lpfnMaskFilterH = nullptr;
  PFN_ReduceMoire m_lpfnMaskFilterV = nullptr;
  PFN_ReduceMoire m_lpfnResolutionConvertH = nullptr;
  PFN_ReduceMoire m_lpfnResolutionConvertV = nullptr;
  PFN_ReduceMoire m_lpfnReduceMoire = nullptr;
  VYRPIXREDUCEMOIRE m_Info;
  uint32_t m_nSpp = 0;
  uint32_t m_nBps = 0;
  bool m_bFirstBandDone = false;
};
