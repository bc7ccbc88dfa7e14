// CVyrDetectResolution: the resolution that suits a page's content, through
// the library's DetectResolution. Made for one call: created, given its
// record, called once on a whole page and destroyed (which frees the
// library).
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrDetectResolution : public CVyrIpBase {
 public:
  CVyrDetectResolution() = default;
  ~CVyrDetectResolution() override = default;

  bool raw_GetProcAddress() override;
  // Loads and binds, then takes the caller's 80-byte record whole.
  bool Init(const VYRPIXRESOLUTION* record);
  // Insets from the image's margins (units of `mud`, which the caller
  // checks is not 0) and 4 mm more; nothing changes without margins.
  void SetDetectArea(CVyrImageRasterAndInformation& image, uint32_t mud);
  bool Detect(CVyrImageRaster& image);
  uint32_t GetResolution() const { return m_Record.dwResult; }
  uint32_t GetMain() const { return m_Record.dwMain; }
  uint32_t GetSub() const { return m_Record.dwSub; }

 protected:
  VYRPIXRESOLUTION m_Record;
  PFN_DetectResolution m_lpfnDetectResolution = nullptr;
};
