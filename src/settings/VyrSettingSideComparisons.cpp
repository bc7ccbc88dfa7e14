// Per-side comparisons: does any DRIVER window of a side differ from its
// window 0 in a setting the scanner can only take once per side.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using namespace settingfields;

bool CVyrSetting::IsDropOutColorDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    // Custom colours count as code 4 and hide the stored byte: two custom windows with bytes 1 and
    // 2 compare equal. Their colour lists may still differ, which this doesn't detect.
    return IsCustomColorDropout(so, si, w) ? 4u : FieldOf(FilterControlAt(so, si, w), DropOutId(si));
  });
}

bool CVyrSetting::IsEmphasisColorDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    // Same folding as for drop-out: a custom window equals one whose stored byte is 4, whatever
    // its own byte holds.
    return IsCustomColorEmphasis(so, si, w) ? 4u : FieldOf(FilterControlAt(so, si, w), EmphasisId(si));
  });
}

// Complements IsDropOutColorDifferentInSide, where all custom windows look alike. Only the number
// of colours is compared, so two lists of equal length with different colours pass as the same.
bool CVyrSetting::IsCustomDropoutColorCountDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(
      DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetCustomDropoutColorCount(so, si, w); });
}

// Takes the source from the caller, while the other comparisons here are tied to DRIVER.
bool CVyrSetting::IsCustomEmphasisColorCountDifferentInSide(uint32_t source, uint32_t side) const {
  return IsDifferentInSide(
      source, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetCustomEmphasisColorCount(so, si, w); });
}

// Each use defines one method that compares the raw field value, with no folding or normalising.
// Field is pasted after CVyrWindowData::, so it must name a field id of that class.
#define VYR_WINDOW_FIELD_DIFFERENT(Name, Field)                                           \
  bool CVyrSetting::Name(uint32_t side) const {                                           \
    return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { \
      return FieldOf(WindowDataAt(so, si, w), CVyrWindowData::Field);                     \
    });                                                                                   \
  }
// The brightness and contrast results feed IsWindowProcessingDifferent, so a difference there can
// force a gray read for the whole scan.
VYR_WINDOW_FIELD_DIFFERENT(IsImageCompositionDifferentInSide, ImageComposition)
VYR_WINDOW_FIELD_DIFFERENT(IsBrightnessDifferentInSide, Brightness)
VYR_WINDOW_FIELD_DIFFERENT(IsThresholdDifferentInSide, Threshold)
VYR_WINDOW_FIELD_DIFFERENT(IsContrastDifferentInSide, Contrast)
VYR_WINDOW_FIELD_DIFFERENT(IsAEModeDifferentInSide, AEMode)
VYR_WINDOW_FIELD_DIFFERENT(IsXResolutionDifferentInSide, XResolution)
VYR_WINDOW_FIELD_DIFFERENT(IsYResolutionDifferentInSide, YResolution)
#undef VYR_WINDOW_FIELD_DIFFERENT

bool CVyrSetting::IsGRCDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    // Picture mode 1 counts as GRC on, whatever the window's own field says. A window in mode 1
    // with GRC 0 therefore equals a window in another mode with GRC 1.
    if (GetPictureMode(so, si, w) == 1) return 1u;
    // Reduced to 0 or 1 so that only on against off counts; stored values 1 and 2 are no
    // difference.
    return FieldOf(WindowDataAt(so, si, w), CVyrWindowData::GRC) != 0 ? 1u : 0u;
  });
}

bool CVyrSetting::IsColorGammaModeDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    // Same rule as for GRC: picture mode 1 overrides the stored gamma byte, and any nonzero byte
    // counts as 1.
    if (GetPictureMode(so, si, w) == 1) return 1u;
    return FieldOf(FilterControlAt(so, si, w), ColorGammaId(si)) != 0 ? 1u : 0u;
  });
}

// Compares the resolved mode, not the two flags. The 600 flag wins over the 300 flag, so a window
// with both set equals a window with only the 600 flag.
bool CVyrSetting::IsFixedReadResolutionModeDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(
      DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetFixedReadResolutionMode(so, si, w); });
}

bool CVyrSetting::IsDeskewDifferentInSide(uint32_t side) const {
  // The mask drops the other deskew bits, so windows that differ only in those compare equal.
  return IsDifferentInSide(
      DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetDeskew(so, si, w) & kDeskewAsked; });
}

// Compares the strength itself, so 1 against 2 is a difference even though both are nonzero.
bool CVyrSetting::IsEdgeDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    return FieldOf(FilterControlAt(so, si, w), CVyrDefineScanModeData::IntensityOfEdgeEmphasis);
  });
}
