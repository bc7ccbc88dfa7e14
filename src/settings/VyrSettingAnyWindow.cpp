// Scan-wide questions over every DRIVER window of both sides: does any
// window ask auto size, double-feed detection or warp correction, and is
// every output binary. The walk goes front then back, windows in order,
// and stops at the first window that decides the answer.
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"
#include "settings/VyrWindowWalk.h"

using namespace settingfields;

bool CVyrSetting::IsAutoSizeInAnyWindow() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t w) { return IsAutoSize(DRIVER, side, w); });
}

bool CVyrSetting::IsAutoSizeOffInAnyWindow() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t w) { return !IsAutoSize(DRIVER, side, w); });
}

bool CVyrSetting::IsDFDbyUSSSelected() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t w) { return IsDFDbyUSS(side, w); });
}

bool CVyrSetting::IsDFDbyLengthSelected() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t w) {
    return FieldOf(OptionControlAt(DRIVER, side, w), CVyrDefineScanModeData::DFDbyLength) != 0;
  });
}

bool CVyrSetting::IsCorrectWarpSelected() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t w) {
    const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, side, w);
    return element != nullptr && element->GetCorrectWarp() == 1;
  });
}

bool CVyrSetting::IsBinaryOutputOnly() const {
  // A window without text enhancement that asks colour, then one that asks
  // gray, keeps the output from being binary only.
  auto withoutEnhancementAsks = [this](uint32_t composition) {
    return [this, composition](uint32_t side, uint32_t w) {
      const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, side, w);
      const uint32_t enhancement = element != nullptr ? element->GetTextEnhancement() : 0;
      return enhancement == 0 &&
             FieldOf(WindowDataAt(DRIVER, side, w), CVyrWindowData::ImageComposition) == composition;
    };
  };
  if (AnyDriverWindow(*this, withoutEnhancementAsks(CVyrWindowData::kCompositionRGB))) return false;
  if (AnyDriverWindow(*this, withoutEnhancementAsks(CVyrWindowData::kCompositionGray))) return false;
  return true;
}
