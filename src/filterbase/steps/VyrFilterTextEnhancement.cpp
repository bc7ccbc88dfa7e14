// The text-enhancement step: a gray (or colour, made gray first) page
// becomes 1-bit by one of four text-enhancing binarisations, named by the
// host's setting or by the automatic colour detection, with the window's
// brightness and contrast (or the detection's own).
#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrColorToGray.h"
#include "imageops/libraries/VyrTableOut.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;
using settingfields::FieldOf;

namespace {

// The filter state call decides whether there is work and supplies the mode; colour is then
// reduced to gray, brightness and contrast are fetched, and the mode selects the binarisation.
// Mode 1 uses CVyrTableOut, while modes 2 to 4 share BinariseWith and differ in method and
// threshold source. The binarize mode and done flag are written last, so a failed conversion
// leaves the step unmarked.
constexpr ff::Field kAutoColorKovBrightness = {0x58, kFilterSettingsV1};
constexpr ff::Field kAutoColorKovContrast = {0x5C, kFilterSettingsV1};

constexpr uint32_t kBinarizeModeBase = 100;

// SetParameter takes slice, contrast, method, but this helper takes the method first; all are
// uint32_t, so swapped arguments would compile unnoticed.
bool BinariseWith(CVyrImageRasterAndInformation& image, uint32_t method, uint32_t slice, uint32_t contrast) {
  CVyrBinalize binalize;
  if (!binalize.Init()) {
    LogError("CVyrBinalize Init failed");
    return false;
  }
  binalize.SetParameter(slice, contrast, method);
  if (!binalize.Binalize(image)) {
    LogError("CVyrBinalize Binalize failed");
    return false;
  }
  return true;
}

}  // namespace

bool CVyrFilter::TextEnhancementFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                       uint32_t scannerSource, uint32_t driverSource, uint32_t side) {
  CLogFile::Printf("Start TextEnhancementFilter");
  bool autoColorDone = false;
  uint32_t mode = 0;
  // Any state but not-yet returns true before any conversion, so the result alone does not tell a
  // skipped page from a converted one.
  const int32_t state = GetFilterState_TextEnhancementFilter(image, autoColorDone, mode);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::TextEnhancementFilter exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  // The order test comes first, so colour not in pixel order fails here without reaching
  // ColorToGray.
  if (image.GetSpp() == 3 && (image.GetRGBOrder() != PIXEL_ORDER || !CVyrColorToGray::ColorToGray(image))) {
    LogError("ColorToGray failed");
    return false;
  }
  const ImageKeys keys = KeysOf(image);
  int32_t brightness = 0;
  int32_t contrast = 0;
  if (!autoColorDone) {
    const CVyrWindowData* data = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, keys.Side(), keys.Window());
    brightness = static_cast<int32_t>(FieldOf(data, CVyrWindowData::Brightness));
    contrast = static_cast<int32_t>(FieldOf(data, CVyrWindowData::Contrast));
  } else {
    const SCANFILTERSETTINGS* record = ff::RecordOf(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window());
    brightness = ff::SignedWord(record, kAutoColorKovBrightness);
    contrast = ff::SignedWord(record, kAutoColorKovContrast);
  }
  CLogFile::Printf("CVyrFilter::TextEnhancementFilter, bAutoColorDone=%s, brightness=%d, contrast=%d",
                   autoColorDone ? "TRUE" : "FALSE", brightness, contrast);
  // Only the low byte selects a threshold: -1 becomes 255 and 256 becomes 0. Mode 1 takes the full
  // value instead.
  const auto level = static_cast<uint8_t>(brightness & 0xFF);
  switch (mode) {
    case 1:
    {
      CLogFile::Printf("CVyrFilter::TextEnhancementFilter, KOV1");
      CVyrTableOut table;
      if (!table.Init()) {
        LogError("CVyrTableOut Init failed");
        return false;
      }
      table.SetLevel(static_cast<uint32_t>(brightness));
      if (!table.IpFunc(image)) {
        LogError("CVyrTableOut Binalize failed");
        return false;
      }
      break;
    }
    case 2:
      CLogFile::Printf("CVyrFilter::TextEnhancementFilter, KOV2");
      // Level 127 gives 144 by formula and 128 gives 143 from the table, before
      // TextEnhancementSlice is applied.
      if (!BinariseWith(image, kVyrPixBinalizeLocalContrast, CVyrFilter::TextEnhancementSlice(GetThresholdTableKov2(level)),
                        static_cast<uint32_t>(contrast))) {
        return false;
      }
      break;
    case 3:
      CLogFile::Printf("CVyrFilter::TextEnhancementFilter, FTF");
      // This threshold depends on the sensor version: level 128 gives 144 on version 3 and 147
      // otherwise.
      if (!BinariseWith(image, kVyrPixBinalizeLocalMean, CVyrFilter::TextEnhancementSlice(GetThresholdTable(level)),
                        static_cast<uint32_t>(contrast))) {
        return false;
      }
      break;
    case 4:
      CLogFile::Printf("CVyrFilter::TextEnhancementFilter, ABC");
      if (!ABCFilter(image, imageStatus, scannerSource, driverSource, side)) {
        LogError(" CVyrFilter::TextEnhancementFilter ABCFilter failed");
        return false;
      }
      // The fetched contrast is not used here, and an ABC_Brightness filter value overrides the
      // level. Without one, level 128 selects row 128 * 9 / 256 + 1 = 5, threshold 97.
      if (!BinariseWith(image, kVyrPixBinalizeThreshold, GetABCBrightness(level), 4)) return false;
      break;
    default:
      // A setting outside the four converts nothing; the page keeps its
      // binarize mode.
      CLogFile::Printf("CVyrFilter::TextEnhancementFilter, mode %d converts nothing", static_cast<int>(mode));
      break;
  }
  if (image.GetBpp() == 1 && image.GetCompType() == COMPTYPE_NONE && image.GetPixelFlavor() != 0) {
    image.SetFlavorAndImage(0);
  }
  // Mode 3 is recorded as 103; a mode outside the four is still flagged done below.
  if (mode >= 1 && mode <= 4) image.m_AssistantInformation.nBinarizeMode = kBinarizeModeBase + mode;
  image.SetProcessFlag(ProcessList_TextEnhancementFilter, VYR_PROCESS_DONE);
  CLogFile::Printf("End TextEnhancementFilter");
  return true;
}
