// Per-image settings.
//
// Every answer is read afresh from the settings model and, for the image
// questions, from the facts the image records; nothing is kept between
// calls. The margin band is computed in double precision and truncated, as
// the scan-length computation and the cut-out setup expect the same value.
#include "settings/VyrWindowWalk.h"
#include "settings/VyrImageSetting.h"

#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kDriver = CVyrSetting::DRIVER;
constexpr uint32_t kFlatbed = 1;
constexpr int kSettingsQueryFailed = -4996;
// Processing-step states as the image keeps them.
constexpr uint32_t VYR_PROCESS_NOTYET = 0;
constexpr uint32_t VYR_PROCESS_DONE = 1;
constexpr uint32_t VYR_PROCESS_NOTSELECTED = 2;

const char* SideName(uint32_t side) { return side == CVyrSetting::FRONT ? "Front" : "Back"; }


bool HasFlag8(const CVyrSetting& s, uint32_t side, uint32_t window, uint32_t flag) {
  const SCANFILTERSETTINGS* f = s.GetDriverFilterFieldsV1(side, window);
  return f != nullptr && (f->dwFlags8 & flag) != 0;
}

uint32_t ToIndex(int32_t value) { return value < 0 ? UINT32_MAX : static_cast<uint32_t>(value); }

}  // namespace

// ------------------------------------------------------ feeding questions

bool CVyrImageSetting::IsFolioMode(uint32_t feedingType) const {
  if (m_pSetting == nullptr || !m_pSetting->IsFolio()) return false;
  for (uint32_t side : {static_cast<uint32_t>(CVyrSetting::FRONT), static_cast<uint32_t>(CVyrSetting::BACK)}) {
    const uint32_t count = m_pSetting->GetWindowCount(kDriver, side);
    for (uint32_t window = 0; window < count; ++window) {
      // Null below record version 245 or without a folio list: that side
      // has nothing more to say.
      const FOLIOSETTING* folio = m_pSetting->GetFolioSetting(kDriver, side, window);
      if (folio == nullptr) break;
      const uint32_t elements = m_pSetting->GetFolioSettingCount(kDriver, side, window);
      for (uint32_t i = 0; i < elements; ++i) {
        if (folio[i].nFeederType == feedingType) return folio[i].bDoBind != 0;
      }
    }
  }
  return true;
}

bool CVyrImageSetting::IsHoleRemovalSelected(uint32_t feedingType) const {
  if (m_pSetting == nullptr || feedingType == kFlatbed) return false;
  return AnyDriverWindow(*m_pSetting, [this](uint32_t side, uint32_t window) {
    return HasFlag8(*m_pSetting, side, window, kFlag8HoleRemoval);
  });
}

bool CVyrImageSetting::IsDuplexFilterOn(uint32_t feedingType) const {
  if (m_pSetting == nullptr) return false;
  if (IsFolioMode(feedingType)) return true;
  if (feedingType == kFlatbed) return false;
  return m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::FRONT) ||
         m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::BACK) || IsHoleRemovalSelected(feedingType);
}

bool CVyrImageSetting::IsFourPointDetectionOrFolio(uint32_t feedingType) const {
  if (m_pSetting == nullptr) return false;
  if (feedingType != kFlatbed && (m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::FRONT) ||
                                  m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::BACK))) {
    return true;
  }
  return IsFolioMode(feedingType);
}

bool CVyrImageSetting::IsDuplexReadingNeeded(uint32_t feedingType) const {
  if (m_pSetting == nullptr) return false;
  return IsFolioMode(feedingType) || m_pSetting->IsDuplexScanData(kDriver) || IsDuplexFilterOn(feedingType) ||
         m_pSetting->IsScanSideBackFirst(kDriver);
}

bool CVyrImageSetting::IsCopyFrontToBackNeeded(uint32_t feedingType) const {
  if (m_pSetting == nullptr) return false;
  if (!m_pSetting->IsDuplexScanData(kDriver) && IsDuplexReadingNeeded(feedingType)) return true;
  return IsFolioMode(feedingType) &&
         m_pSetting->m_HostWindowCount[CVyrSetting::FRONT] != m_pSetting->m_HostWindowCount[CVyrSetting::BACK];
}

bool CVyrImageSetting::DoBinarizeInVS(uint32_t side, uint32_t feedingType) const {
  if (m_pSetting == nullptr || !CVyrSetting::IsValidSide(side)) return false;
  if (m_pSetting->DoBinarizeInVS()) return true;
  if (feedingType == kFlatbed) return false;
  const uint32_t count = m_pSetting->GetWindowCount(kDriver, side);
  for (uint32_t window = 0; window < count; ++window) {
    if ((m_pSetting->GetDriverAutoColor(side, window) & 0x80) != 0) return true;
  }
  switch (m_pSetting->GetAutoColorBinarizeMode(kDriver, side, 0)) {
    case 1:
    case 2:
    case 3:
    case 5:
      return true;
    // The two text enhancements that the scanner can do: in software
    // unless the switch hands them to the scanner.
    case 4:
      return m_pSetting->GetRegistrySwitch("REG_DO_KOV2_IN_SCANNER_FOR_TK-R370") == 0;
    case 6:
      return m_pSetting->GetRegistrySwitch("REG_DO_ABC_IN_SCANNER_FOR_TK-R370") == 0;
    default:
      return false;
  }
}

bool CVyrImageSetting::IsScanSideChangedForScanner(uint32_t /*feedingType*/) const { return false; }

// -------------------------------------------------------- image questions

bool CVyrImageSetting::IsFourPointDetectionNeededForImage(const VyrImageFacts& image) const {
  if (m_pSetting == nullptr) return false;
  return m_pSetting->IsFourPointDetectionNeeded(ToIndex(image.nSide)) || IsFolioMode(ToIndex(image.nfeedingType));
}

bool CVyrImageSetting::IsCutToWindowAreaNeeded(const VyrImageFacts& image) const {
  return IsFourPointDetectionNeededForImage(image) &&
         !m_pSetting->IsAutoSize(kDriver, ToIndex(image.nSide), ToIndex(image.nWindowID));
}

bool CVyrImageSetting::IsDeskewNeededForImage(const VyrImageFacts& image) const {
  if (m_pSetting == nullptr || image.stateDeskewAndAutoSizeCut == VYR_PROCESS_DONE) return false;
  const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(ToIndex(image.nSide), ToIndex(image.nWindowID));
  if (f != nullptr && (f->nDeskew & kDeskewAsked) != 0) return true;
  return IsFolioMode(ToIndex(image.nfeedingType));
}

int32_t CVyrImageSetting::GetScannerSide(const VyrImageFacts& image) const {
  if (m_pSetting == nullptr || image.nSide < 0) return image.nSide;
  return static_cast<int32_t>(m_pSetting->GetScannerSideOfHostSide(static_cast<uint32_t>(image.nSide)));
}

int32_t CVyrImageSetting::GetFeedingAngle(const VyrImageFacts& image) const {
  if (m_pSetting == nullptr) return 0;
  const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(ToIndex(image.nSide), 0);
  return f != nullptr ? f->nFeedingAngle : 0;
}

const FOLIOSETTING* CVyrImageSetting::FindFolioElement(const VyrImageFacts& image) const {
  if (m_pSetting == nullptr || !IsFolioMode(ToIndex(image.nfeedingType))) return nullptr;
  const uint32_t side = ToIndex(image.nSide);
  const uint32_t window = ToIndex(image.nWindowID);
  const FOLIOSETTING* folio = m_pSetting->GetFolioSetting(kDriver, side, window);
  if (folio == nullptr) return nullptr;
  const uint32_t elements = m_pSetting->GetFolioSettingCount(kDriver, side, window);
  for (uint32_t i = 0; i < elements; ++i) {
    if (folio[i].nFeederType == ToIndex(image.nfeedingType)) return &folio[i];
  }
  return nullptr;
}

bool CVyrImageSetting::IsFolioFrontSideInRight(const VyrImageFacts& image) const {
  const FOLIOSETTING* folio = FindFolioElement(image);
  return folio != nullptr && folio->bPutFrontSideInRightSide != 0;
}

bool CVyrImageSetting::IsImageOnRightSide(const VyrImageFacts& image) const {
  if (!IsFolioMode(ToIndex(image.nfeedingType))) return true;
  return image.nSide == (IsFolioFrontSideInRight(image) ? 0 : 1);
}

int32_t CVyrImageSetting::GetFolioRotateAngleLeftSide(const VyrImageFacts& image) const {
  const FOLIOSETTING* folio = FindFolioElement(image);
  if (folio == nullptr) return 0;
  const int32_t angle = folio->nRotateAngleLeftSide;
  return angle == 90 || angle == 180 || angle == 270 ? angle : 0;
}

int32_t CVyrImageSetting::GetFolioRotateAngleRightSide(const VyrImageFacts& image) const {
  const FOLIOSETTING* folio = FindFolioElement(image);
  return folio != nullptr ? folio->nRotateAngleRightSide : 0;
}

bool CVyrImageSetting::IsTextEnhancementMode(const VyrImageFacts& image, uint32_t mode) const {
  if (m_pSetting == nullptr) return false;
  if (image.bitsPerSample * image.samplesPerPixel == 1) return false;
  if (m_pSetting->GetDriverTextEnhancement(ToIndex(image.nSide), ToIndex(image.nWindowID)) == mode) return true;
  if (image.nImageMode != static_cast<int32_t>(100 + mode)) return false;
  // The automatic colour detection chose this mode for the image.
  const uint32_t colorGray = image.stateDetectColorGray;
  const uint32_t grayBinary = image.stateDetectGrayBinary;
  return (colorGray == VYR_PROCESS_DONE && grayBinary != VYR_PROCESS_NOTYET) ||
         (colorGray == VYR_PROCESS_NOTSELECTED && grayBinary == VYR_PROCESS_DONE);
}

bool CVyrImageSetting::IsTextEnhancementMode1(const VyrImageFacts& image) const {
  return IsTextEnhancementMode(image, 1);
}
bool CVyrImageSetting::IsTextEnhancementMode2(const VyrImageFacts& image) const {
  return IsTextEnhancementMode(image, 2);
}
bool CVyrImageSetting::IsTextEnhancementMode3(const VyrImageFacts& image) const {
  return IsTextEnhancementMode(image, 3);
}

bool CVyrImageSetting::GetXResolutionDeliveringToDriver(const VyrImageFacts& image, uint32_t side, uint32_t window,
                                                        uint32_t& resolution) const {
  if (m_pSetting == nullptr) return false;
  if (image.stateDetectResolution == VYR_PROCESS_DONE) {
    if (!image.hasResolutionResult || image.ResultDPI == 0) {
      LogError("CVyrImageSetting::GetXResolutionDeliveringToDriver is failed, detected resolution = 0");
      return false;
    }
    resolution = static_cast<uint32_t>(image.ResultDPI);
    return true;
  }
  resolution = m_pSetting->GetXResolution(kDriver, side, window);
  return true;
}

bool CVyrImageSetting::GetYResolutionDeliveringToDriver(const VyrImageFacts& image, uint32_t side, uint32_t window,
                                                        uint32_t& resolution) const {
  if (m_pSetting == nullptr) return false;
  if (image.stateDetectResolution == VYR_PROCESS_DONE) {
    if (!image.hasResolutionResult || image.ResultDPI == 0) {
      LogError("CVyrImageSetting::GetYResolutionDeliveringToDriver is failed, detected resolution = 0");
      return false;
    }
    resolution = static_cast<uint32_t>(image.ResultDPI);
    return true;
  }
  resolution = m_pSetting->GetYResolution(kDriver, side, window);
  return true;
}

uint32_t CVyrImageSetting::GetRotation(uint32_t side, uint32_t width) const {
  if (m_pSetting == nullptr) return 0;
  const uint32_t rotation = m_pSetting->GetRotation(CVyrSetting::SCANNER, side, 0);
  if ((rotation == 90 || rotation == 270) && m_pSetting->GetMaxWidthInPixels(CVyrSetting::SCANNER, side, 0) < width) {
    return 0;
  }
  return rotation;
}

// ---------------------------------------------------------------- margins

bool CVyrImageSetting::IsVSAddingMarginNeeded() const {
  if (m_pSetting == nullptr) return false;
  if (m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::FRONT) ||
      m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::BACK) || m_pSetting->DoDeskewInVS()) {
    return true;
  }
  return AnyDriverWindow(*m_pSetting, [this](uint32_t side, uint32_t window) {
    const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(side, window);
    return f != nullptr && (f->dwFlags16 & kFlag16RemoveShadow) != 0;
  });
}

uint32_t CVyrImageSetting::GetVSAddingMarginInMillimetres(uint32_t feedingType) {
  return feedingType == kFlatbed ? 0 : 10;
}

int32_t CVyrImageSetting::MarginBand(const char* operation, const char* resolutionName, uint32_t side, uint32_t window,
                                     uint32_t feedingType, uint32_t resolution) const {
  if (resolution == 0) {
    LogError("CVyrImageSetting::%s, %s(DRIVER, %s, %d) <= 0", operation, resolutionName, SideName(side),
             static_cast<int>(window));
    throw kSettingsQueryFailed;
  }
  const uint32_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrImageSetting::%s, (long)GetMUD(DRIVER, %s, %d) <= 0", operation, SideName(side),
             static_cast<int>(window));
    throw kSettingsQueryFailed;
  }
  const double millimetres = GetVSAddingMarginInMillimetres(feedingType);
  const double r = resolution;
  return static_cast<int32_t>(((millimetres * r) / 25.4) * mud / r);
}

int32_t CVyrImageSetting::GetVSAddingTopMargin(uint32_t side, uint32_t window, uint32_t feedingType,
                                               bool keepPosition) const {
  if (!IsVSAddingMarginNeeded()) return 0;
  const int32_t band = MarginBand("GetVSAddingTopMargin", "GetYResolution", side, window, feedingType,
                                  m_pSetting->GetYResolution(kDriver, side, window));
  const int32_t upper =
      keepPosition ? 0
                   : static_cast<int32_t>(m_pSetting->GetDriverWindowValue(side, window, CVyrWindowData::UpperLeftY));
  const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(side, window);
  const int32_t topMargin = f != nullptr ? f->nTopMargin : 0;
  int32_t result = -band;
  // The host's own top margin reaches above the window: the band starts
  // that much later.
  if (upper < topMargin) result += topMargin - upper;
  return result;
}

int32_t CVyrImageSetting::GetVSAddingBottomMargin(uint32_t side, uint32_t window, uint32_t feedingType) const {
  if (!IsVSAddingMarginNeeded()) return 0;
  const int32_t band = MarginBand("GetVSAddingBottomMargin", "GetYResolution", side, window, feedingType,
                                  m_pSetting->GetYResolution(kDriver, side, window));
  const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(side, window);
  const int32_t bottomMargin = f != nullptr ? f->nBottomMargin : 0;
  return bottomMargin > 0 ? band - bottomMargin : band;
}

int32_t CVyrImageSetting::GetVSAddingLeftMargin(uint32_t side, uint32_t window, uint32_t feedingType,
                                                bool keepPosition) const {
  if (!IsVSAddingMarginNeeded()) return 0;
  const int32_t band = MarginBand("GetVSAddingLeftMargin", "GetXResolution", side, window, feedingType,
                                  m_pSetting->GetXResolution(kDriver, side, window));
  int64_t room = 0;
  if (!keepPosition) {
    const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(side, window);
    const int64_t left =
        static_cast<int32_t>(m_pSetting->GetDriverWindowValue(side, window, CVyrWindowData::UpperLeftX));
    room = std::max<int64_t>(0, left - (f != nullptr ? f->nLeftMargin : 0));
  }
  return static_cast<int32_t>(-std::min<int64_t>(band, room));
}

int32_t CVyrImageSetting::GetVSAddingRightMargin(uint32_t side, uint32_t window, uint32_t feedingType,
                                                 bool keepPosition) const {
  if (!IsVSAddingMarginNeeded()) return 0;
  const int32_t band = MarginBand("GetVSAddingRightMargin", "GetXResolution", side, window, feedingType,
                                  m_pSetting->GetXResolution(kDriver, side, window));
  const int64_t maxWidth = m_pSetting->GetMaxWidth(CVyrSetting::SCANNER);
  int64_t end = maxWidth;
  if (!keepPosition) {
    const SCANFILTERSETTINGS* f = m_pSetting->GetDriverFilterFieldsV1(side, window);
    const int64_t left =
        static_cast<int32_t>(m_pSetting->GetDriverWindowValue(side, window, CVyrWindowData::UpperLeftX));
    const int64_t width = static_cast<int32_t>(m_pSetting->GetDriverWindowValue(side, window, CVyrWindowData::Width));
    end = std::min(maxWidth, left + width + (f != nullptr ? f->nRightMargin : 0));
  }
  return static_cast<int32_t>(band + end <= maxWidth ? band : maxWidth - end);
}
