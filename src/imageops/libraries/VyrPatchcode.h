// CVyrPatchcode: a patch code (the separator sheet's mark of four bars)
// looked for in a page through the image-processing library's
// DetectPatchCode. The caller chooses the search area, the kind (the
// reading direction, 0 to 3) and the level from the window's patch-code
// setting; the page is never changed.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrPatchcode : public CVyrIpBase {
 public:
  CVyrPatchcode() = default;
  ~CVyrPatchcode() override = default;

  using CVyrIpBase::Init;
  bool raw_GetProcAddress() override;
  // Loads and binds, then copies the caller's nine fields. Null gives false.
  bool Init(const VYRPIXPATCHCODE* record);
  // True when the library answered; the code found is GetResult().
  bool Detect(CVyrImageRasterAndInformation& image);
  uint32_t GetResult() const { return m_Record.dwResult; }
  // The leading part of the page in the record's reading order, into the
  // record's area; false when the library refuses.
  bool SearchArea(CVyrImageRasterAndInformation& image);
  const VYRPIXPATCHCODE& GetRecord() const { return m_Record; }

 protected:
  PFN_DetectPatchCode m_lpfnDetectPatchCode = nullptr;
  PFN_GetPatchSearchArea m_lpfnGetPatchSearchArea = nullptr;
  VYRPIXPATCHCODE m_Record;
};
