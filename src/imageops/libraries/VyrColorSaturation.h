// CVyrColorSaturation: the colour of the sheet's saturated pixels inside its
// corners, through the library's ColorSaturation. Made for one call.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrColorSaturation : public CVyrIpBase {
 public:
  CVyrColorSaturation() = default;
  ~CVyrColorSaturation() override = default;

  bool raw_GetProcAddress() override;
  // Loads and binds, then takes the caller's 72-byte record whole.
  bool Init(const VYRPIXCOLORSATURATION* record);
  bool Page(CVyrImageRaster& page);
  // The colour the last call found (red | green << 8 | blue << 16).
  uint32_t GetResult() const { return m_Record.dwResult; }

 protected:
  VYRPIXCOLORSATURATION m_Record;
  PFN_ColorSaturation m_lpfnColorSaturation = nullptr;
};
