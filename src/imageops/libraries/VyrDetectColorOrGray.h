// CVyrDetectColorOrGray: the two-way colour-or-gray decision, band by band,
// through the library's IsColorImage. The object holds a library handle
// from Init until it is destroyed (or initialised again), when the handle
// is released before the library is freed.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrDetectColorOrGrayThresholdBuilder.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrDetectColorOrGray : public CVyrIpBase {
 public:
  CVyrDetectColorOrGray() = default;
  ~CVyrDetectColorOrGray() override;

  bool raw_GetProcAddress() override;
  // Loads and binds, keeps the page's width, length and resolutions, and
  // has the library make its handle.
  bool Init(uint32_t width, uint32_t length, uint32_t xResolution, uint32_t yResolution);
  void SetThreshold(uint32_t sensitivity, uint32_t intensity);
  bool SetThresholdTable(CVyrDetectColorOrGrayThresholdBuilder& builder);
  // The bands of a page: first and middle ones add, the last one decides;
  // a whole page decides at once.
  bool First(CVyrImageRaster& band) { return Call(band, kVyrPixColorOrGrayBand); }
  bool Mid(CVyrImageRaster& band) { return Call(band, kVyrPixColorOrGrayBand); }
  bool Last(CVyrImageRaster& band) { return Call(band, kVyrPixColorOrGrayLastBand); }
  bool Page(CVyrImageRaster& page) { return Call(page, kVyrPixColorOrGrayPage); }
  void GetDetectColorOrGrayResult(uint32_t* color, uint32_t* lines) const;

 protected:
  bool Call(CVyrImageRaster& image, uint32_t mode);
  void ReleaseHandle();

  VYRPIXCOLORORGRAY m_Record;
  PFN_IsColorImage m_lpfnIsColorImage = nullptr;
};
