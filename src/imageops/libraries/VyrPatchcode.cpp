// Patch-code detection: a 1-bit page of flavour 0 goes to the library as a
// private copy in flavour 1 (inverted), so the page keeps its bits. Cost:
// the library's lines across the bars every 1/20 inch of the area, plus
// the copy for a flavour-0 page.
#include "imageops/libraries/VyrPatchcode.h"

#include <cstring>

#include "foundation/log/LogFile.h"

bool CVyrPatchcode::raw_GetProcAddress() {
  m_lpfnDetectPatchCode = Bind<PFN_DetectPatchCode>("DetectPatchCode");
  m_lpfnGetPatchSearchArea = Bind<PFN_GetPatchSearchArea>("GetPatchSearchArea");
  const bool bound = m_lpfnDetectPatchCode != nullptr && m_lpfnGetPatchSearchArea != nullptr;
  if (!bound) LogError("GetProcAddress Error in CVyrPatchcode::raw_GetProcAddress()");
  return bound;
}

bool CVyrPatchcode::Init(const VYRPIXPATCHCODE* record) {
  if (record == nullptr || !CVyrIpBase::Init()) return false;
  static_assert(sizeof(VYRPIXPATCHCODE) == 9 * sizeof(uint32_t));
  std::memcpy(&m_Record, record, sizeof(m_Record));
  return true;
}

bool CVyrPatchcode::Detect(CVyrImageRasterAndInformation& image) {
  if (!CanCall(m_lpfnDetectPatchCode)) return false;
  CVyrImageRasterAndInformation copy;
  CVyrImageRasterAndInformation* seen = &image;
  if (image.GetBpp() == 1 && image.GetPixelFlavor() == 0) {
    if (!copy.Copy(image)) {
      LogError("CVyrPatchcode::Detect, the page could not be copied");
      return false;
    }
    copy.SetFlavorAndImage(1);
    seen = &copy;
  }
  VYRPIXIMAGEINFO record;
  if (!PrepareImage(*seen, record, "CVyrPatchcode::Detect")) return false;
  return m_lpfnDetectPatchCode(&record, &m_Record) == VYRPIX_OK;
}

bool CVyrPatchcode::SearchArea(CVyrImageRasterAndInformation& image) {
  VYRPIXIMAGEINFO record;
  if (!CanCall(m_lpfnGetPatchSearchArea) || !PrepareImage(image, record, "CVyrPatchcode::SearchArea")) return false;
  return m_lpfnGetPatchSearchArea(&record, &m_Record) == VYRPIX_OK;
}
