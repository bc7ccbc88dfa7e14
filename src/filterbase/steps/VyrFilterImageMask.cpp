// The image-mask steps: the outline of the paper found and kept in the
// page (detect), everything outside it masked (delete). The outline
// itself comes from the image-mask wrapper of the page detectors.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

bool CVyrFilter::ImageMaskRotationFlag(CVyrImageRasterAndInformation& image, uint32_t scannerSource,
                                       uint32_t driverSource) {
  int64_t rotation = 0;
  if (image.GetProcessFlag(ProcessList_ScannerRotation) == VYR_PROCESS_DONE) {
    rotation = m_pSetting->GetRotation(scannerSource, GetScannerSide(image), 0);
  }
  if (image.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) == VYR_PROCESS_DONE) {
    rotation += m_ImageSetting.GetFeedingAngle(FactsOf(image));
  }
  if (image.GetProcessFlag(ProcessList_RotationFilter) == VYR_PROCESS_DONE) {
    const ImageKeys keys = KeysOf(image);
    rotation += m_pSetting->GetRotation(driverSource, keys.Side(), keys.Window());
    const TEXTORIENTATIONRESULT* text = image.GetTextOrientationResult();
    rotation += text != nullptr ? text->nTextAngle : 0;
  }
  return rotation % 360 != 0;
}

bool CVyrFilter::ImageMaskDetect(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                 uint32_t driverSource, uint32_t) {
  CLogFile::Printf("Start ImageMaskDetect");
  if (imageStatus != COMPLETE_IMAGE) {
    LogError("CVyrFilter::ImageMaskDetect imageStatus is not CompleteImage");
    return false;
  }
  const int32_t state = GetFilterState_ImageMaskDetect(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::ImageMaskDetect exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetPtr() == nullptr) {
    LogError("CVyrFilter::ImageMaskDetect, the image holds no data");
    return false;
  }
  const bool rotated = ImageMaskRotationFlag(image, scannerSource, driverSource);
  CLogFile::Printf("CVyrFilter::ImageMaskDetect, rotation flag=%d", rotated ? 1 : 0);
  // The outline detection runs through the image-mask wrapper of the page
  // detectors, which is not built yet: the page is left as it is, as every
  // step still to come leaves it.
  LogError("CVyrFilter::ImageMaskDetect, CVyrImageMask is not available");
  return true;
}

bool CVyrFilter::ImageMaskDelete(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t, uint32_t,
                                 uint32_t) {
  CLogFile::Printf("Start ImageMaskDelete");
  if (imageStatus != COMPLETE_IMAGE) {
    LogError("CVyrFilter::ImageMaskDelete imageStatus is not CompleteImage");
    return false;
  }
  const int32_t state = GetFilterState_ImageMaskDelete(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::ImageMaskDelete exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetPtr() == nullptr) {
    LogError("CVyrFilter::ImageMaskDelete, the image holds no data");
    return false;
  }
  LogError("CVyrFilter::ImageMaskDelete, CVyrImageMask is not available");
  return true;
}
