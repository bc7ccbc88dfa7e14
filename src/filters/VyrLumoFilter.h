// CVyrLumoFilter: the band filter of the Lumo scanner family and the base
// of the Korrix family's band filter. It adds to the filter framework the
// cut of the offset lines the scanner reads beyond the page (CutOffset,
// the first step of every band) and a vertical cut-out that this family
// never needs.
#pragma once

#include <cstdint>
#include <memory>

#include "filterbase/VyrFilter.h"
#include "imageops/libraries/VyrGamma.h"

class CVyrLumoFilter : public CVyrFilter {
 public:
  explicit CVyrLumoFilter(CVyrSetting* setting);
  ~CVyrLumoFilter() override;

  // Stores the counts and restarts the band-mode cut counters.
  void SetWindowCount(uint32_t frontCount, uint32_t backCount) override;

  // The one-image special filter: CutOffset, then CutOutVertical.
  bool SpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                     uint32_t imageStatus) override;
  bool SpecialFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;
  bool SpecialFilter_First(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) override;
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation& image, uint32_t side) override;
  bool SpecialFilter_Second(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;

  // The host's brightness and contrast as a straight tone curve (the
  // library's GetGammaData), one table per side, built at the side's first
  // page and kept for the scan (built again for a page of another depth).
  bool InternalGamma(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode, uint32_t source,
                     uint32_t required) override;
  // The curve's contrast level of a window's contrast byte: 4 for 0, else
  // (contrast x 6 + 128) / 255 + 1 within 1 to 7.
  static int32_t ContrastLevelOf(uint32_t contrast);

  // ---- operations of this family ----
  // Cuts the scanner's top offset: above a front page, or below a back
  // page (the back is read the other way round). "CancelCutOff" skips it.
  virtual bool CutOffset(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                         uint32_t driverSource, uint32_t side);
  // Never cuts; only reports its state.
  virtual bool CutOutVertical(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                              uint32_t driverSource, uint32_t side);

  // The two halves of the cut, whole page (status 3) or band by band.
  bool CutTopOffset(CVyrImageRasterAndInformation& image, uint32_t imageStatus);
  bool CutBottomOffset(CVyrImageRasterAndInformation& image, uint32_t imageStatus);

  uint32_t GetCutTopLines() const { return m_nCutTopLines; }
  uint32_t GetCutBottomLines() const { return m_nCutBottomLines; }

 protected:
  // Lines of band input already passed by the top and the bottom cut;
  // shared by both sides, restarted by SetWindowCount.
  uint32_t m_nCutTopLines = 0;
  uint32_t m_nCutBottomLines = 0;
  // The internal gamma of each side, with the depth its tables were made for.
  std::unique_ptr<CVyrGamma> m_LumoGamma[kSideCount];
  uint32_t m_nLumoGammaBpp[kSideCount] = {};

 private:
  // |top offset| in lines.
  uint32_t OffsetLines() const;
};
