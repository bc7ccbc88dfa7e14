// The gamma table that image processing must assume for a window.
//
// When the host downloaded its own table for the window (picture mode, or
// the window's GRC bit), that table is the curve the pixels went through;
// otherwise the curve is the one the settings model builds from the
// window's brightness, contrast and composition.
#include <algorithm>
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

constexpr uint32_t kPrimaryGammaSize = 256;
constexpr uint32_t kPictureOff = 0;
constexpr uint32_t kPictureOn = 1;

bool CopyDownloadedTable(const CVyrSetting& setting, uint32_t source, uint32_t side, uint32_t window,
                         uint8_t table[256]) {
  const uint32_t composition = FieldOf(setting.WindowDataAt(source, side, window), CVyrWindowData::ImageComposition);
  uint32_t family = 0;
  switch (composition) {
    case CVyrWindowData::kCompositionBiLevel:
    case CVyrWindowData::kCompositionDithered:
    case CVyrWindowData::kCompositionGray:
      family = CVyrSetting::kSendGrayGamma;
      break;
    case CVyrWindowData::kCompositionRGB:
      family = CVyrSetting::kSendGreenGamma;
      break;
    default:
      return false;
  }
  // The buffer's pointer getter is not const; reading through it changes nothing.
  CVyrSendData* downloaded = const_cast<CVyrSendData*>(setting.SendDataAt(family, source, side, window));
  if (downloaded == nullptr || downloaded->GetSize() != kPrimaryGammaSize || downloaded->GetPtr() == nullptr) {
    return false;
  }
  std::memcpy(table, downloaded->GetPtr(), kPrimaryGammaSize);
  return true;
}

}  // namespace

bool CVyrFilter::GetGammaTableForImageProc(uint32_t source, uint32_t side, uint32_t window, uint8_t table[256]) {
  if (m_pSetting == nullptr || table == nullptr) return false;
  const CVyrSetting& setting = *m_pSetting;
  const CVyrWindowData* data = setting.WindowDataAt(source, side, window);
  const bool downloaded = setting.GetPictureMode(CVyrSetting::DRIVER, side, window) == kPictureOn ||
                          FieldOf(data, CVyrWindowData::GRC) != 0;
  if (downloaded) return CopyDownloadedTable(setting, source, side, window, table);

  const uint32_t rawBrightness = FieldOf(data, CVyrWindowData::Brightness);
  const int32_t brightness = rawBrightness == 0 ? 128 : static_cast<int32_t>(std::min<uint32_t>(rawBrightness, 255));
  const uint32_t rawContrast = FieldOf(data, CVyrWindowData::Contrast);
  const int32_t contrast = rawContrast == 0 ? 4 : std::clamp(static_cast<int32_t>(rawContrast * 7 / 255 + 1), 1, 7);
  const uint32_t picture = setting.GetPictureMode(source, side, window);
  const uint32_t platenSide =
      setting.GetWindowCount(CVyrSetting::SCANNER, CVyrSetting::FRONT) != 0 ? CVyrSetting::FRONT : CVyrSetting::BACK;
  const uint32_t feedingType =
      FieldOf(setting.ReadControlAt(CVyrSetting::DRIVER, platenSide, 0), CVyrDefineScanModeData::Platen) != 0 ? 1 : 0;
  const uint32_t mode = FieldOf(data, CVyrWindowData::ImageComposition);

  CLogFile::Printf("CVyrSetting::CreateGammaTable called");
  bool built = false;
  if (picture == kPictureOff) {
    built = CVyrSetting::CreatePictureOffGammaTable(table, kPrimaryGammaSize, brightness, contrast, feedingType, mode);
  } else if (picture == kPictureOn) {
    built = CVyrSetting::CreatePictureOnGammaTable(table, kPrimaryGammaSize, brightness, contrast, feedingType, mode);
  } else {
    LogError("CVyrSetting::CreateGammaTable, invalid picture flag(%d)", static_cast<int32_t>(picture));
  }
  if (!built) {
    LogError("CVyrFilter::GetGammaTableForImageProc, CreateGammaTable failed");
    return false;
  }
  return true;
}
