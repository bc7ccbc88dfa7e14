// CVyrBinalize: 8-bit gray or 24-bit colour to 1 bit per pixel through the
// library's BinalizeRectEx (a set bit black: the result's pixel flavour is
// 0, the polarity of the scanner's own line art). The record carries the library's state (the diffusion's error line)
// from the first band of a page to ReleaseHandle, so a caller sets the
// parameters once a page, binarises every band and releases at the end.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrBinalize : public CVyrIpBase {
 public:
  CVyrBinalize() = default;
  // Releases the library's state the record holds.
  ~CVyrBinalize() override;

  bool raw_GetProcAddress() override;

  // Method and both thresholds; the parameters count as set.
  void SetParameter(uint32_t threshold, uint32_t method);
  void SetParameter(uint32_t threshold1, uint32_t threshold2, uint32_t method);
  // The library's state freed; the parameters count as not set.
  void ReleaseHandle();
  bool IsParameterSet() const { return m_bParameterSet; }
  const VYRPIXBINALIZE& GetRecord() const { return m_Record; }

  // In place. An empty or 1-bit image is left as it is; pixel-order colour
  // is made gray first (and stays gray when the library then fails); a
  // failure leaves the image's results, states and side data with it.
  bool Binalize(CVyrImageRasterAndInformation& image);
  // Into `destination` (reused when it is 1-bit of the method's size), which
  // shares the source's results and carries copies of its states and side
  // data. A 1-bit source leaves the destination as it was.
  bool Binalize(CVyrImageRasterAndInformation& source, CVyrImageRasterAndInformation& destination);

  // Whether the method gives twice the width, height and resolution.
  static bool Doubles(uint32_t method) { return method >= kVyrPixBinalizeDoubledDiffusion; }

 protected:
  VYRIMAGEINFO ResultRecord(CVyrImageRaster& source) const;
  bool Call(CVyrImageRaster& destination, CVyrImageRaster& source);

  VYRPIXBINALIZE m_Record;
  PFN_BinalizeRectEx m_lpfnBinalizeRectEx = nullptr;
  PFN_BinalizeHandle m_lpfnCreateBinalizeHandle = nullptr;
  PFN_BinalizeHandle m_lpfnReleaseBinalizeHandle = nullptr;
  bool m_bParameterSet = false;
};
