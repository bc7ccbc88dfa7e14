// CVyrRemoveShadow: removes the shadow band at the trailing edge of the
// sheet through the library's RemoveShadow, in place, limited to a line
// range when one is set. Made for one call.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrRemoveShadow : public CVyrIpBase {
 public:
  CVyrRemoveShadow() = default;
  ~CVyrRemoveShadow() override = default;

  bool raw_GetProcAddress() override;
  // Loads and binds, then takes the caller's 32-byte record whole.
  bool Init(const VYRPIXREMOVESHADOW* record);
  // The lines [start, end) the call is limited to; false, unchanged, unless
  // start < end.
  bool SetRange(uint32_t start, uint32_t end);
  // False when a range is set that the image does not hold.
  bool Page(CVyrImageRaster& image);

 protected:
  VYRPIXREMOVESHADOW m_Record;
  uint32_t m_dwStart = 0;
  uint32_t m_dwEnd = 0;
  PFN_RemoveShadow m_lpfnRemoveShadow = nullptr;
};
