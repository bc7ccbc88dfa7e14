// CABCFilter: background flattening of a whole page through the
// image-processing library's ABCFilter, into a new image of the page's
// geometry that then replaces the page (a failure leaves the page as it
// was). One object serves one call of the ABC step.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CABCFilter : public CVyrIpBase {
 public:
  CABCFilter() = default;
  ~CABCFilter() override = default;

  using CVyrIpBase::Init;
  bool raw_GetProcAddress() override;
  // Copies the smaller of the record's stated size and its own 88 bytes,
  // then loads and binds. Null gives false.
  bool Init(const VYRPIXABCFILTER* record);
  bool Page(CVyrImageRasterAndInformation& image);
  const VYRPIXABCFILTER& GetRecord() const { return m_Record; }

 protected:
  VYRPIXABCFILTER m_Record;
  PFN_ABCFilter m_lpfnABCFilter = nullptr;
};
