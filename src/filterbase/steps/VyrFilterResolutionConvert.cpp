// The resolution step: a page of a window that asked for automatic
// resolution detection is brought to the detected resolution (or the
// window's), by the normal conversion (box reduction and pixel repetition,
// or cubic enlargement) or, when the window reads at a fixed resolution
// and the target lies below it, by the moire-reducing conversion. Also
// what the conversions share: the target size, the new image and the
// location trim.
#include <algorithm>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kFixedRead600 = CVyrDefineScanModeData::kReduceMoire600;
constexpr uint32_t kFixedRead300 = CVyrDefineScanModeData::kReduceMoire300;

}  // namespace

bool CVyrFilter::IsNormalResolutionConversion(uint32_t fixedMode, uint32_t resolution) {
  switch (fixedMode) {
    case 0:
      return true;
    case kFixedRead600:
      return resolution >= 400;
    case kFixedRead300:
      return resolution >= 300;
    default:
      return false;
  }
}

bool CVyrFilter::ResolutionConvert(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t driverSource,
                                   uint32_t) {
  CLogFile::Printf("CVyrFilter::ResolutionConvert Start");
  if (image.GetProcessFlag(ProcessList_ResolutionConvert) == VYR_PROCESS_DONE) {
    CLogFile::Printf("CVyrFilter::GetFilterState_ResolutionConvert, DONE");
    CLogFile::Printf("CVyrFilter::ResolutionConvert exit (state=%s)", GetFilterStateName(FILTERSTATE_DONE));
    return true;
  }
  const int32_t state = GetFilterState_ResolutionConvert(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::ResolutionConvert exit (state=%s)", GetFilterStateName(state));
    return true;
  }

  // The resolution the host gets: the detected one, else the window's.
  const ImageKeys keys = KeysOf(image);
  uint32_t xTarget = 0;
  uint32_t yTarget = 0;
  if (image.GetProcessFlag(ProcessList_DetectResolution) == VYR_PROCESS_DONE) {
    const int32_t detected = image.GetResolutionResultDPI();
    if (detected <= 0) {
      LogError("CVyrImageSetting::GetXResolutionDeliveringToDriver is failed, detected resolution = 0");
      LogError("CVyrFilter::ResolutionConvert is failed, could not get XResolution");
      return false;
    }
    xTarget = yTarget = static_cast<uint32_t>(detected);
  } else if (m_pSetting != nullptr) {
    const uint32_t side = GetFolioSide(image);
    xTarget = m_pSetting->GetXResolution(driverSource, side, keys.Window());
    yTarget = m_pSetting->GetYResolution(driverSource, side, keys.Window());
  } else {
    LogError("CVyrFilter::ResolutionConvert is failed, could not get XResolution");
    return false;
  }
  // A window without a resolution has no target to convert to.
  if (xTarget == 0 || yTarget == 0) {
    LogError("CVyrFilter::ResolutionConvert is failed, could not get %s", xTarget == 0 ? "XResolution" : "YResolution");
    return false;
  }
  if (image.GetXResolution() == xTarget && image.GetYResolution() == yTarget) {
    CLogFile::Printf("CVyrFilter::ResolutionConvert exit since src and dst resolutions are same");
    image.SetProcessFlag(ProcessList_ResolutionConvert, VYR_PROCESS_DONE);
    return true;
  }
  const uint32_t mode = m_pSetting->GetFixedReadResolutionMode(driverSource, keys.Side(), keys.Window());
  const bool converted = IsNormalResolutionConversion(mode, std::min(xTarget, yTarget))
                             ? NormalResolutionConvert(image, xTarget, yTarget)
                             : ResolutionConvertForReduceMoire(image, xTarget, yTarget);
  image.SetProcessFlag(ProcessList_ResolutionConvert, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::ResolutionConvert End");
  return converted;
}

bool CVyrFilter::NormalResolutionConvert(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                         uint32_t yResolution) {
  CLogFile::Printf("CVyrFilter::NormalResolutionConvert Start");
  if (image.GetSize() == 0) return true;
  uint32_t width = 0;
  uint32_t length = 0;
  if (!ScaledSize(image, xResolution, yResolution, "CVyrFilter::NormalResolutionConvert", width, length))
    return false;
  const bool shrinks = width < image.GetWidth() || length < image.GetHeight();
  const bool same = width == image.GetWidth() && length == image.GetHeight();
  // The cubic enlargement serves 8-bit samples; 1-bit pages grow by
  // repeating their pixels.
  if (shrinks || same || image.GetBps() * image.GetSpp() == 1) {
    return NormalResolutionReduction(image, xResolution, yResolution);
  }
  return NormalResolutionExpansion(image, xResolution, yResolution);
}

// ------------------------------------------------------------ shared

bool CVyrFilter::ScaledSize(CVyrImageRasterAndInformation& image, uint32_t xResolution, uint32_t yResolution,
                            const char* caller, uint32_t& width, uint32_t& length) {
  const uint32_t x = image.GetXResolution();
  const uint32_t y = image.GetYResolution();
  if (x == 0 || y == 0) {
    LogError("%s is failed, xres=%d, yres=%d", caller, static_cast<int32_t>(x), static_cast<int32_t>(y));
    return false;
  }
  const auto scaled = [](uint32_t size, uint32_t to, uint32_t from) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{size} * to / from, INT32_MAX));
  };
  width = scaled(image.GetWidth(), xResolution, x);
  length = scaled(image.GetHeight(), yResolution, y);
  return true;
}

CVyrImageRasterAndInformation* CVyrFilter::NewConvertedImage(CVyrImageRasterAndInformation& source,
                                                             const VYRIMAGEINFO& record) {
  auto* image = new (std::nothrow) CVyrImageRasterAndInformation;
  if (image == nullptr) return nullptr;
  // Copies, not moves: a conversion that fails leaves the source whole.
  image->CVyrDetectedInformation::operator=(source);
  std::copy(std::begin(source.m_nProcessFlag), std::end(source.m_nProcessFlag), image->m_nProcessFlag);
  if (!image->CopyAssistantInformation(source.m_AssistantInformation) || !image->CreateImageEx(&record)) {
    delete image;
    return nullptr;
  }
  return image;
}

void CVyrFilter::TrimConvertedLocation(CVyrImageRasterAndInformation& image, uint32_t sourceWidth,
                                       uint32_t sourceLength, uint32_t sourceX, uint32_t sourceY, uint32_t width,
                                       uint32_t length, uint32_t xResolution, uint32_t yResolution) const {
  const int64_t mud = m_pSetting != nullptr ? m_pSetting->GetMUD() : 0;
  if (sourceX == 0 || sourceY == 0 || xResolution == 0 || yResolution == 0) return;
  // What the integer sizes cut off at the right and the bottom, in MUD.
  const int64_t right = mud * sourceWidth / sourceX - mud * width / xResolution;
  const int64_t bottom = mud * sourceLength / sourceY - mud * length / yResolution;
  image.ChangeImageLocation_CutOut(0, 0, static_cast<int32_t>(right), static_cast<int32_t>(bottom));
}
