// CCoverOpenScan: the lamp light taken off an image scanned with the cover
// open, by the image-processing library's DetectSlantAndSizeEx with the
// cover-open record and the lamp-off image the image's results carry. The
// library corrects the pixels in place.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CCoverOpenScan : public CVyrIpBase {
 public:
  CCoverOpenScan() = default;
  ~CCoverOpenScan() override = default;

  bool Init() override { return CVyrIpBase::Init(); }
  bool raw_GetProcAddress() override;

  // 0 when the lamp light was taken off; else the library's code of the
  // correction (a failed release of the handle is only logged), or
  // VYRPIX_E_NULL when the image carries no lamp-off image or the wrapper is
  // not ready. A failure leaves the pixels as they were.
  int32_t execute(CVyrImageRasterAndInformation& image);

 private:
  PFN_DetectSlantAndSizeEx m_lpfunc = nullptr;
};
