// CVyrResamplingFilter: the page filter of a prescan.
//
// A prescan runs without the band stage: the page stage gets the page as
// the preprocess stage made it, uncut and unprocessed. This filter does the
// band filter's work on the whole page with a band filter of its own
// (m_ImageFilter, the family's, made by the scanner object's factory),
// then the page steps of CVyrEditPageFilter, so the page shown and the page
// delivered are the host's window.
//
// A side with detection windows (windows the scan added in front of the
// host's own) gets a detection pass first: the band filter runs on a copy
// of the page for each of them, only for its detection results, which the
// filter lists keep for the window that is delivered; nothing of the pass
// reaches the output. The page itself is then filtered for the window
// after the detection windows.
#pragma once

#include <cstdint>

#include "filters/VyrEditPageFilter.h"
#include "foundation/messages/VyrAutoPtr.h"

class CVyrResamplingFilter : public CVyrEditPageFilter {
 public:
  // Takes the band filter. Without one every run fails with an error line:
  // the page would reach the host unprocessed.
  CVyrResamplingFilter(CVyrSetting* setting, CVyrFilter* imageFilter);
  ~CVyrResamplingFilter() override;

  CVyrFilter* GetImageFilter() const { return m_ImageFilter.Get(); }

  // Stores the counts and hands them to the band filter as well.
  void SetWindowCount(uint32_t frontCount, uint32_t backCount) override;

  // The band filter on the whole page, then the page steps. Ownership of
  // `image` as in CVyrEditPageFilter::PageFilter.
  bool PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side) override;
  // Both sides of a sheet; the back's page steps only with duplex output.
  bool PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, bool duplexOutput,
                         bool duplexFourPointDetection) override;

  // The detection pass of one side, on a copy of `image`, which is left as
  // it is.
  bool PageFilterForDetectionImage(CVyrImageRasterAndInformation& image, uint32_t side);
  bool PageFilterForDetectionImage_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                          bool duplexOutput, bool duplexFourPointDetection);

 private:
  // The working copy of a page for the detection pass, in the band filter
  // as the side's working image.
  bool SetDetectionCopy(CVyrImageRasterAndInformation& image, uint32_t side, const char* failure);
  // The side's detection-window count; a window count other than one more
  // (the delivered page) is logged.
  uint32_t DetectionWindowsOf(uint32_t side, const char* caller) const;
  // The detection windows of a side, ids 0 to the detection-window count
  // less one, each on a fresh detection image that only collects results.
  // `individual` false leaves the band filter's individual part out,
  // `pageSteps` false the page steps; `imageName` names the side's image in
  // the error lines.
  bool RunDetectionWindows(uint32_t side, bool individual, bool pageSteps, const char* caller, const char* imageName);
  static bool KeyDetectionImage(CVyrImageRasterAndInformation& detection, uint32_t side, uint32_t window);
  bool HasImageFilter(const char* caller) const;
  // Nothing reaches the output while the detection pass runs; the queue
  // comes back after a pass that succeeded.
  CVyrMsgQueue* DetachOutput();

  CVyrAutoPtr<CVyrFilter> m_ImageFilter;
};
