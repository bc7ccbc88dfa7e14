// The image-mask steps: the outline of the paper found and kept in the
// page in the settings' unit (detect), everything outside it whitened and
// the kept outline dropped (delete). A page in which no paper was found
// keeps no outline, and the delete step then leaves it as it is.
#include <cstddef>
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrImageMask.h"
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
  CVyrImageMask mask;
  if (!mask.IsFilterEnable(image) || !mask.Init()) return false;
  mask.SetOutlineResolution(m_pSetting->GetMUD());
  mask.ClearOutlineCounts();
  // The backing's level: the first entry of the window's gamma table when
  // the page went through the gamma step, so the paper's edge is judged
  // on the levels the page now has.
  uint32_t level = 0;
  if (image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) {
    const uint32_t side = GetScannerSide(image);
    const uint32_t window = scannerSource == CVyrSetting::SCANNER ? 0 : KeysOf(image).Window();
    uint8_t table[256] = {};
    if (!GetGammaTableForImageProc(scannerSource, side, window, table)) {
      LogError("CVyrFilter::ImageMaskDetect, GetGammaTableForImageProc failed");
      return false;
    }
    level = table[0];
  }
  mask.SetLevel(level);
  const bool rotated = ImageMaskRotationFlag(image, scannerSource, driverSource);
  CLogFile::Printf("CVyrFilter::ImageMaskDetect, rotation flag=%d", rotated ? 1 : 0);
  mask.SetRotated(rotated);
  if (!mask.Detect(image)) {
    LogError("CVyrFilter::ImageMaskDetect, Detect failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_ImageMaskDetect, VYR_PROCESS_DONE);
  CLogFile::Printf("End ImageMaskDetect");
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
  CVyrImageMask mask;
  if (!mask.IsFilterEnable(image) || !mask.Init()) return false;
  mask.SetOutlineResolution(m_pSetting->GetMUD());
  // The further setting of the kept outline is the detection's alone.
  tagOUTLINEINFORMATION& kept = image.m_AssistantInformation.OutlineInfo;
  std::memset(reinterpret_cast<uint8_t*>(&kept) + offsetof(VYRPIXOUTLINE, dwOption), 0, sizeof(uint32_t));
  if (!mask.Mask(image)) {
    LogError("CVyrFilter::ImageMaskDelete, Mask failed");
    return false;
  }
  image.m_AssistantInformation.FreeOutline();
  image.SetProcessFlag(ProcessList_ImageMaskDelete, VYR_PROCESS_DONE);
  CLogFile::Printf("End ImageMaskDelete");
  return true;
}
