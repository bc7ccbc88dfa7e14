// The sRGB step: a colour page through the matrix of the scanner's sensor
// generation, or through the one the registry gives ("CustomSRGB").
#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "filterbase/steps/SRGBConversion.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

#include <algorithm>

namespace {

constexpr uint32_t kSensorVersion2 = 2;
constexpr const char* kCustomMatrixNames[9] = {"FeederSRGB00", "FeederSRGB01", "FeederSRGB02",
                                               "FeederSRGB10", "FeederSRGB11", "FeederSRGB12",
                                               "FeederSRGB20", "FeederSRGB21", "FeederSRGB22"};

// The lines of the image its buffer holds whole (none when a line is
// shorter than its pixels), so a record that promises more is not believed.
uint32_t HeldLines(CVyrImageRasterAndInformation& image) {
  const uint64_t stride = image.GetSync();
  if (stride == 0 || stride < uint64_t{image.GetWidth()} * 3) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(image.GetHeight(), image.GetSize() / stride));
}

}  // namespace

bool CVyrFilter::InternalSRGBConversion(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                        uint32_t bytesPerLine, uint32_t lines) {
  const uint32_t version = vyr::GetSensorVersion();
  if (version == kSensorVersion2) {
    if (SRGBConversionWrapperSensorVer2(picture, feedingType, data, width, bytesPerLine, lines)) return true;
    LogError("CVyrFilter::InternalSRGBConversion, SRGBConversionWrapperSensorVer2 failed");
    return false;
  }
  if (version == vyr::kSensorVersion3) {
    if (SRGBConversionWrapperSensorVer3(picture, feedingType, data, width, bytesPerLine, lines)) return true;
    LogError("CVyrFilter::InternalSRGBConversion, SRGBConversionWrapperSensorVer3 failed");
    return false;
  }
  if (SRGBConversionWrapper(picture, feedingType, data, width, bytesPerLine, lines)) return true;
  LogError("CVyrFilter::InternalSRGBConversion, SRGBConversionWrapper failed");
  return false;
}

bool CVyrFilter::SRGBConversion(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t source,
                                uint32_t) {
  if (image.GetSize() == 0) return true;
  uint32_t cancel = 0;
  if (ReadFilterValue("CancelSRGB", cancel) && cancel != 0) return true;
  if (image.GetBpp() != 24 || image.GetRGBOrder() != PIXEL_ORDER) {
    CLogFile::Printf(
        "CVyrFilter::SRGBConversion, SRGBConversion is canceled (image.GetBpp() != 24 || image.GetRGBOrder() != "
        "PIXEL_ORDER)");
    return true;
  }
  const int32_t state = GetFilterState_SRGBConversion(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::SRGBConversion exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  const ImageKeys keys = KeysOf(image);
  // The scanner's bleed-through prevention works on the colours as read.
  if (m_pSetting->GetDropOutColor(source, keys.Side(), keys.Window()) != 0 &&
      ff::Bit(*m_pSetting, source, keys.Side(), keys.Window(), ff::kFlags96, ff::kPreventBleedThroughBit)) {
    CLogFile::Printf("CVyrFilter::SRGBConversion color != NO_COLOR, canceled");
    return true;
  }
  CLogFile::Printf("CVyrFilter::SRGBConversion Start");
  const uint32_t picture = ff::Word(*m_pSetting, kDriverSource, keys.Side(), keys.Window(), ff::kPictureMode);
  // Only the lines the buffer holds are converted, whatever the record says.
  const uint32_t lines = HeldLines(image);
  uint32_t custom = 0;
  if (ReadFilterValue("CustomSRGB", custom) && custom != 0) {
    // A value that cannot be read keeps the identity's.
    int32_t matrix[9];
    for (int n = 0; n < 9; ++n) matrix[n] = static_cast<int32_t>(GetFilterValue(kCustomMatrixNames[n], n % 4 == 0 ? 1024 : 0));
    if (!SRGBConversionUseMatrix(image.GetPtr(), image.GetWidth(), image.GetSync(), lines, matrix)) {
      LogError("CVyrFilter::SRGBConversion, SRGBConversionWrapper for custom failed");
      return false;
    }
  } else if (!InternalSRGBConversion(picture, keys.FeedingType(), image.GetPtr(), image.GetWidth(), image.GetSync(),
                                     lines)) {
    LogError("CVyrFilter::SRGBConversion, InternalSRGBConversion failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_SRGBConversion, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::SRGBConversion End");
  return true;
}
