// Field accessors on the scan-mode pages (read control, filter control,
// option control). Setters answer false for a block that is empty or too
// short, or an index outside the arrays.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using namespace settingfields;

// A page too short to hold the field reads as 0, so a caller can't tell that case from a stored 0;
// only the setter's false answer shows that the field isn't there.
uint32_t CVyrSetting::GetBothScanMode(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(ReadControlAt(source, side, window), CVyrDefineScanModeData::BothScanMode);
}
bool CVyrSetting::SetBothScanMode(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::BothScanMode, value);
}
// Window 0 of the DRIVER side answers for the whole side. SetMF can write any source and window,
// but a value written to window 1, or to another source, never shows up here.
bool CVyrSetting::IsMF(uint32_t side) const {
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::MF) != 0;
}
bool CVyrSetting::SetMF(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::MF, on);
}
// As with IsMF, only DRIVER window 0 is consulted, so SetSeparation has to reach that window to
// change this answer.
bool CVyrSetting::IsSeparation(uint32_t side) const {
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::Separation) != 0;
}
bool CVyrSetting::SetSeparation(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::Separation, on);
}
// Read from DRIVER window 0 of the side; the other windows may hold a different value without
// affecting the result.
bool CVyrSetting::IsMixture(uint32_t side) const {
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::Mixture) != 0;
}
bool CVyrSetting::SetMixture(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::Mixture, on);
}
uint32_t CVyrSetting::GetIntensityOfEdgeEmphasis(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(FilterControlAt(source, side, window), CVyrDefineScanModeData::IntensityOfEdgeEmphasis);
}
// Writes one window only. If the DRIVER windows of a side end up with unequal values,
// IsEdgeDifferentInSide turns true, and through IsWindowProcessingDifferent the scan is read in
// gray unless some window needs colour.
bool CVyrSetting::SetIntensityOfEdgeEmphasis(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  return SetField(FilterControlAt(source, side, window), CVyrDefineScanModeData::IntensityOfEdgeEmphasis, value);
}
bool CVyrSetting::IsThirdColor(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrDefineScanModeData* page = FilterControlAt(source, side, window);
  // The order of the tests matters: the null test must precede the member call, and the side must
  // be valid before ThirdColorId picks the field that belongs to it. A page that isn't a
  // filter-control page reads as off.
  return page != nullptr && IsValidSide(side) && page->IsFilterControlPage() && FieldOf(page, ThirdColorId(side)) != 0;
}
bool CVyrSetting::SetThirdColor(uint32_t source, uint32_t side, uint32_t window, bool on) {
  CVyrDefineScanModeData* page = FilterControlAt(source, side, window);
  // Runs the same guards as IsThirdColor before writing, so a wrong page type or side gives false
  // and leaves the page untouched.
  return page != nullptr && IsValidSide(side) && page->IsFilterControlPage() && page->SetValue(ThirdColorId(side), on);
}
// The source is fixed to DRIVER but the window is free, so unlike IsMF this can be asked for each
// window separately.
bool CVyrSetting::IsEndorser(uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(DRIVER, side, window), CVyrDefineScanModeData::Endorser) != 0;
}
bool CVyrSetting::SetEndorser(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::Endorser, on);
}
bool CVyrSetting::IsBarcode(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(source, side, window), CVyrDefineScanModeData::Barcode) != 0;
}
bool CVyrSetting::SetBarcode(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::Barcode, on);
}
bool CVyrSetting::IsPatchCode(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(source, side, window), CVyrDefineScanModeData::PatchCode) != 0;
}
bool CVyrSetting::SetPatchCode(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::PatchCode, on);
}
// Always reads the DRIVER copy; a value that SetDFDbyUSS stores under another source isn't seen
// here.
bool CVyrSetting::IsDFDbyUSS(uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(DRIVER, side, window), CVyrDefineScanModeData::DFDbyUSS) != 0;
}
bool CVyrSetting::SetDFDbyUSS(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::DFDbyUSS, on);
}

// One window stands for the whole scan: window 0 of the front, or of the back when the front has
// no windows. That holds as long as the windows agree, which SetResamplingOnToAllWindows brings
// about.
bool CVyrSetting::IsResamplingOn() const {
  return FieldOf(OptionControlAt(DRIVER, GetFirstPresentSide(DRIVER), 0), CVyrDefineScanModeData::ResamplingOn) != 0;
}

bool CVyrSetting::SetResamplingOnToAllWindows(uint32_t source, bool on) {
  // The source indexes m_WindowCount directly below, so it has to be checked before the loops.
  if (!IsValidSource(source)) return false;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    for (uint32_t w = 0; w < m_WindowCount[source][side]; ++w) {
      // The first failure ends the walk without undoing earlier writes. With two front windows and
      // one back window, a failure on the back leaves both front windows already changed.
      if (!SetField(OptionControlAt(source, side, w), CVyrDefineScanModeData::ResamplingOn, on)) return false;
    }
  }
  // Also reached when the source has no windows, so true doesn't prove that anything was written.
  return true;
}
