// CVyrKorrixFilterForResampling: the band filter of a page that is scanned
// again at another resolution. The resampling pass applies the tone curve
// and edge emphasis itself, so this filter's GRC and Edge do nothing.
#pragma once

#include "filters/VyrKorrixFilter.h"

class CVyrKorrixFilterForResampling : public CVyrKorrixFilter {
 public:
  explicit CVyrKorrixFilterForResampling(CVyrSetting* setting);
  ~CVyrKorrixFilterForResampling() override;

  bool GRC(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource, uint32_t driverSource,
           uint32_t side) override;
  bool Edge(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource, uint32_t driverSource,
            uint32_t side) override;
};
