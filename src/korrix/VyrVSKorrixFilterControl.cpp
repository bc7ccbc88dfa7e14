// The filter-control translation (scan-mode page 36h): colour drop-out,
// colour emphasis and filter mode for both sides of the sheet, and the
// gamma modes.
//
// The scanner drops or emphasises a colour only where it can do so for
// every window of a side from an image it does not read in colour; edge
// emphasis and gamma stay with the system. Each scanner side's page holds
// both sides of the sheet: its own part from the host side it is read for,
// the other part from the other host side.
#include "korrix/VyrKorrixPageStep.h"
#include "korrix/VyrVSKorrix.h"

namespace {

using P = CVyrDefineScanModeData;

uint32_t OtherSide(uint32_t side) { return side == CVyrSetting::FRONT ? CVyrSetting::BACK : CVyrSetting::FRONT; }

uint32_t HostPageByte(const CVyrSetting& s, uint32_t side, uint32_t window, uint32_t frontField, uint32_t backField) {
  const P* page = s.FilterControlAt(CVyrSetting::DRIVER, side, window);
  return page != nullptr ? page->GetValueOr(side == CVyrSetting::FRONT ? frontField : backField, 0) : 0;
}

// A value per side of the sheet, written through one of the page's side
// setters: both traced, then the scanner side's part, then the other.
template <class Value>
bool WriteBothSides(CVyrKorrixPageStep& step, P& page, const char* name, const char* setter, uint32_t scannerSide,
                    Value own, Value other, bool (P::*set)(uint32_t, Value)) {
  const auto print = [](Value value) { return static_cast<int>(value); };
  step.Trace("%s(%s)=%d", name, CVyrKorrixPageStep::SideName(scannerSide), print(own));
  step.Trace("%s(%s)=%d", name, CVyrKorrixPageStep::SideName(OtherSide(scannerSide)), print(other));
  // The side setters refuse a page whose code is not 36h.
  if (!(page.*set)(scannerSide, own))
    return step.Fail("%s(%s, %d) is failed", setter, CVyrKorrixPageStep::SideName(scannerSide), print(own));
  if (!(page.*set)(OtherSide(scannerSide), other))
    return step.Fail("%s(%s, %d) is failed", setter, CVyrKorrixPageStep::SideName(OtherSide(scannerSide)),
                     print(other));
  return true;
}

// A switch turned off on both sides, traced as TRUE or FALSE.
bool WriteBothSidesOff(CVyrKorrixPageStep& step, P& page, const char* name, const char* setter, uint32_t scannerSide,
                       bool (P::*set)(uint32_t, bool)) {
  for (uint32_t side : {scannerSide, OtherSide(scannerSide)}) {
    step.Trace("%s(%s)=%s", name, CVyrKorrixPageStep::SideName(side), CVyrKorrixPageStep::BoolName(false));
    if (!(page.*set)(side, false))
      return step.Fail("%s(%s, %s) is failed", setter, CVyrKorrixPageStep::SideName(side),
                       CVyrKorrixPageStep::BoolName(false));
  }
  return true;
}

}  // namespace

uint32_t CVyrVSKorrix::GetReadDropOutColor(uint32_t hostSide) const {
  if (GetWindowCount(DRIVER, hostSide) == 0) return 0;
  // From a colour image, or when the side needs more than one colour
  // treatment, the system drops the colour itself.
  if (IsColorReadRequired() || DoDropOutColorInVS(hostSide)) return 0;
  return HostPageByte(*this, hostSide, 0, P::DropOutColorFront, P::DropOutColorBack);
}

uint32_t CVyrVSKorrix::GetReadEmphasisColor(uint32_t hostSide) const {
  if (GetWindowCount(DRIVER, hostSide) == 0) return 0;
  if (IsColorReadRequired() || DoEmphasisColorInVS(hostSide)) return 0;
  return HostPageByte(*this, hostSide, 0, P::EmphasisColorFront, P::EmphasisColorBack);
}

bool CVyrVSKorrix::IsFilterModeDifferentInSide(uint32_t hostSide) const {
  const uint32_t count = GetWindowCount(DRIVER, hostSide);
  const uint32_t first = HostPageByte(*this, hostSide, 0, P::FilterModeFront, P::FilterModeBack);
  for (uint32_t window = 1; window < count; ++window) {
    if (HostPageByte(*this, hostSide, window, P::FilterModeFront, P::FilterModeBack) != first) return true;
  }
  return false;
}

uint32_t CVyrVSKorrix::GetReadFilterMode(uint32_t hostSide) const {
  if (GetWindowCount(DRIVER, hostSide) == 0 || IsFilterModeDifferentInSide(hostSide)) return 0;
  return HostPageByte(*this, hostSide, 0, P::FilterModeFront, P::FilterModeBack);
}

bool CVyrVSKorrix::SetScannerSettings_FilterControl(CVyrDefineScanModeData& page, uint32_t scannerSide,
                                                    uint32_t driverSide) {
  CVyrKorrixPageStep step("SetScannerSettings_FilterControl", "filterControl", page);
  switch (step.Begin(scannerSide, driverSide, GetWindowCount(SCANNER, scannerSide),
                     FilterControlAt(DRIVER, driverSide, 0))) {
    case CVyrKorrixPageStep::EStart::kSkip:
      return true;
    case CVyrKorrixPageStep::EStart::kFailed:
      return false;
    case CVyrKorrixPageStep::EStart::kWrite:
      break;
  }
  const uint32_t otherHostSide = OtherSide(driverSide);
  return step.Flag(P::Resampling, "Resampling", "SetResampling(", false) &&
         step.Number(P::IntensityOfEdgeEmphasis, "IntensityOfEdgeEmphasis", "SetIntensityOfEdgeEmphasis(", 0) &&
         WriteBothSides<uint32_t>(step, page, "DropOutColor", "SetDropOutColorSide", scannerSide,
                                  GetReadDropOutColor(driverSide), GetReadDropOutColor(otherHostSide),
                                  &P::SetDropOutColorSide) &&
         WriteBothSides<uint32_t>(step, page, "EmphasisColor", "SetEmphasisColorSide", scannerSide,
                                  GetReadEmphasisColor(driverSide), GetReadEmphasisColor(otherHostSide),
                                  &P::SetEmphasisColorSide) &&
         WriteBothSides<uint32_t>(step, page, "FilterMode", "SetFilterModeSide", scannerSide,
                                  GetReadFilterMode(driverSide), GetReadFilterMode(otherHostSide),
                                  &P::SetFilterModeSide) &&
         WriteBothSides<bool>(step, page, "ColorGammaMode", "SetColorGammaModeSide", scannerSide, false, false,
                              &P::SetColorGammaModeSide) &&
         WriteBothSidesOff(step, page, "ThroughColorGammaMode", "SetThroughColorGammaModeSide", scannerSide,
                           &P::SetThroughColorGammaModeSide) &&
         step.End();
}
