// The filters as the band and page stages see them.
//
// The stages sit below the filters and know them only through the
// interfaces of filterbase/stage/VyrBandStageFilter.h and VyrPageStageFilter.h.
// These adapters own a filter and forward each operation to it; the scanner
// thread sends a filter down the pipeline wrapped in one of them:
//   new CVyrBandFilterMsg(VYR_FILTER_OBJECT, new CVyrBandFilterAdapter(filter))
//   new CVyrPageFilterMsg(VYR_PAGEFILTER_OBJECT, new CVyrPageFilterAdapter(pageFilter))
// An adapter made without a filter refuses every operation.
#pragma once

#include <cstdint>

#include "filterbase/VyrFilter.h"
#include "filterbase/stage/VyrBandStageFilter.h"
#include "filterbase/stage/VyrPageStageFilter.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/messages/VyrAutoPtr.h"

class CVyrBandFilterAdapter : public CVyrBandStageFilter {
 public:
  // Takes the filter.
  explicit CVyrBandFilterAdapter(CVyrFilter* filter) : m_Filter(filter) {}

  CVyrFilter* GetFilter() const { return m_Filter.Get(); }

  void SetWindowCount(uint32_t frontCount, uint32_t backCount) override;
  bool SetImageToEditImageFilter(CVyrImageRasterAndInformation& image, uint32_t side) override;
  bool EditImageFilter_CommonPart_Simplex(uint32_t imageStatus, uint32_t side) override;
  bool EditImageFilter_CommonPart_Duplex(uint32_t imageStatus, uint32_t side) override;
  bool SetWindowIDToEditImageFilter(uint32_t side, uint32_t windowId) override;
  bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side,
                                      bool takeOver) override;
  bool DiscardImageFromEditImageFilter(uint32_t side) override;
  // The shading lines and background images are the Korrix family's; a
  // filter of another family refuses them.
  bool SetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                      uint32_t side) override;
  bool SetBackgroundEntry(uint32_t side, const CVyrShadingDataMsg::Record& entry) override;
  bool SetBackgroundImageData(CVyrImageRasterAndInformation& image, uint32_t side) override;
  bool ReleaseContourInfo() override;

 private:
  CVyrAutoPtr<CVyrFilter> m_Filter;
};

class CVyrPageFilterAdapter : public CVyrPageStageFilter {
 public:
  // Takes the filter.
  explicit CVyrPageFilterAdapter(CVyrEditPageFilter* filter) : m_Filter(filter) {}

  CVyrEditPageFilter* GetFilter() const { return m_Filter.Get(); }

  void SetWindowCount(uint32_t frontCount, uint32_t backCount) override;
  void SetPreview(bool preview) override;
  void SetOutputQueue(CVyrMsgQueue* queue) override;
  bool PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side) override;
  bool PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, bool duplexOutput,
                         bool duplexFourPointDetection) override;

 private:
  CVyrAutoPtr<CVyrEditPageFilter> m_Filter;
};
