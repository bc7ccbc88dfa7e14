// CVyrEraseBackPage: removes show-through from the other side of the sheet,
// band by band, through the library's EraseBackPage (which answers nonzero
// for success). Made on first use per side and window, initialised once
// with its level and kept for every page.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrEraseBackPage : public CVyrIpBase {
 public:
  CVyrEraseBackPage() = default;
  ~CVyrEraseBackPage() override = default;

  bool raw_GetProcAddress() override;
  bool Init(uint32_t level);
  // Every band kind works alike: the band in place.
  bool First(CVyrImageRaster& band) { return InPlace(band); }
  bool Mid(CVyrImageRaster& band) { return InPlace(band); }
  bool Last(CVyrImageRaster& band) { return InPlace(band); }
  bool Page(CVyrImageRaster& page) { return InPlace(page); }
  // An 8-bit gray page, erased as the colour page of its gray triplets.
  bool PageGray(CVyrImageRaster& page);

 protected:
  bool InPlace(CVyrImageRaster& image);

  VYRPIXERASEBACKPAGE m_Record;
  PFN_EraseBackPage m_lpfnEraseBackPage = nullptr;
};
