// Read-composition decisions: which image composition the scanner must
// read so that every window of both sides can still be produced.
//
// The scanner reads one composition for the whole scan and the library makes
// every window's output from it. Colour is needed when a window's own
// processing needs colour input; gray when a window's output is gray or is
// binarised in software, when a text enhancement runs in software, or when
// windows differ in their processing (they are all made from one gray
// image); otherwise halftone or binary straight from the scanner. Every call
// walks the windows again and re-reads the switches; nothing is cached.
#include "settings/VyrWindowWalk.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kDriver = CVyrSetting::DRIVER;
constexpr const char* kKov2Switch = "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370";
constexpr const char* kAbcSwitch = "REG_DO_ABC_IN_SCANNER_FOR_TK-R370";
constexpr uint32_t kAutoColorColor = 0x800000;
constexpr uint32_t kAutoColorGray = 0x80;

enum : uint32_t { kTextNone = 0, kTextKov1 = 1, kTextKov2 = 2, kTextFtf = 3, kTextAbc = 4 };

uint32_t Composition(const CVyrSetting& s, uint32_t side, uint32_t window) {
  return s.GetDriverWindowValue(side, window, CVyrWindowData::ImageComposition);
}

uint32_t FilterMode(const CVyrSetting& s, uint32_t side, uint32_t window) {
  const CVyrDefineScanModeData* page = s.FilterControlAt(kDriver, side, window);
  if (page == nullptr) return 0;
  const uint32_t field =
      side == CVyrSetting::FRONT ? CVyrDefineScanModeData::FilterModeFront : CVyrDefineScanModeData::FilterModeBack;
  return page->GetValueOr(field, 0);
}

// A window needs colour input when it asks colour output, may be given
// colour by automatic detection, or its own processing needs colour.
bool WindowNeedsColor(const CVyrSetting& s, uint32_t side, uint32_t window) {
  return Composition(s, side, window) == CVyrWindowData::kCompositionRGB ||
         (s.GetDriverAutoColor(side, window) & kAutoColorColor) != 0 || s.IsColorNeededForWindow(side, window);
}


// The scanner performs a side's KOV2 or ABC itself only when its switch is
// set and every window of the side (at least two) agrees on the enhancement;
// otherwise a window that asks it gets it in software.
bool DoTextEnhancementInVS(const CVyrSetting& s, const char* switchName, uint32_t enhancement, uint32_t side,
                           uint32_t window) {
  if (!CVyrSetting::IsValidSide(side)) return false;
  if (s.GetRegistrySwitch(switchName) != 0) {
    const uint32_t count = s.GetWindowCount(kDriver, side);
    if (count < 2) return false;
    const uint32_t first = s.GetDriverTextEnhancement(side, 0);
    bool agree = true;
    for (uint32_t other = 1; other < count && agree; ++other) {
      agree = s.GetDriverTextEnhancement(side, other) == first;
    }
    if (agree) return false;
  }
  return s.GetDriverTextEnhancement(side, window) == enhancement;
}

// Window 0 of each side against the other windows of the side.
bool IsProcessingDifferentInSide(const CVyrSetting& s, uint32_t side) {
  const uint32_t count = s.GetWindowCount(kDriver, side);
  for (uint32_t window = 1; window < count; ++window) {
    if (Composition(s, side, window) != Composition(s, side, 0) ||
        FilterMode(s, side, window) != FilterMode(s, side, 0) ||
        s.GetDriverTextEnhancement(side, window) != s.GetDriverTextEnhancement(side, 0)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool CVyrSetting::IsColorNeededForWindow(uint32_t side, uint32_t window) const {
  const SCANFILTERSETTINGS* f = GetDriverFilterFieldsV1(side, window);
  if (f != nullptr && (f->dwFlags96 & kFlag96PreventBleedThrough) != 0) return true;
  // A drop-out or emphasis colour that the scanner applies to the whole
  // side needs no colour input.
  if (DoDropOutColorInVS(side) && GetDropOutColor(DRIVER, side, window) != 0) return true;
  return DoEmphasisColorInVS(side) && GetEmphasisColor(DRIVER, side, window) != 0;
}

bool CVyrSetting::IsColorReadRequired() const {
  return AnyDriverWindow(*this,
                         [this](uint32_t side, uint32_t window) { return WindowNeedsColor(*this, side, window); });
}

bool CVyrSetting::DoBinarizeInVSForWindow(uint32_t side, uint32_t window) const {
  const SCANFILTERSETTINGS* f = GetDriverFilterFieldsV1(side, window);
  if (f != nullptr && f->nColorSaturationMode != 0) return true;
  if (f != nullptr && (f->dwFlags8 & kFlag8HoleRemoval) != 0) return true;
  const uint32_t composition = Composition(*this, side, window);
  const uint32_t textEnhancement = f != nullptr ? f->nTextEnhancement : 0;
  if (composition == CVyrWindowData::kCompositionBiLevel && textEnhancement == kTextNone) return true;
  if (composition == CVyrWindowData::kCompositionDithered && textEnhancement == kTextNone) return true;
  // bPrescan counts from window 0 of the side only.
  const SCANFILTERSETTINGS* first = GetDriverFilterFieldsV1(side, 0);
  if (first != nullptr && (first->dwFlags24 & kFlag24Prescan) != 0) return true;
  if (f != nullptr && (f->dwFlags8 & kFlag8AutoResolutionDetection) != 0) return true;
  return DoDeskewInVS(side);
}

bool CVyrSetting::DoKOV2InVS(uint32_t side, uint32_t window) const {
  return DoTextEnhancementInVS(*this, kKov2Switch, kTextKov2, side, window);
}

bool CVyrSetting::DoABCInVS(uint32_t side, uint32_t window) const {
  return DoTextEnhancementInVS(*this, kAbcSwitch, kTextAbc, side, window);
}

bool CVyrSetting::DoKOV2InVS() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t window) { return DoKOV2InVS(side, window); });
}

bool CVyrSetting::DoABCInVS() const {
  return AnyDriverWindow(*this, [this](uint32_t side, uint32_t window) { return DoABCInVS(side, window); });
}

bool CVyrSetting::IsGrayNeededForWindow(uint32_t side, uint32_t window) const {
  if (WindowNeedsColor(*this, side, window)) return false;
  return Composition(*this, side, window) == CVyrWindowData::kCompositionGray ||
         (GetDriverAutoColor(side, window) & kAutoColorGray) != 0 || DoBinarizeInVSForWindow(side, window);
}

bool CVyrSetting::IsProcessingDifferentBetweenSides() const {
  if (GetWindowCount(DRIVER, FRONT) == 0 || GetWindowCount(DRIVER, BACK) == 0) return false;
  return Composition(*this, FRONT, 0) != Composition(*this, BACK, 0) ||
         FilterMode(*this, FRONT, 0) != FilterMode(*this, BACK, 0) ||
         GetDriverTextEnhancement(FRONT, 0) != GetDriverTextEnhancement(BACK, 0);
}

bool CVyrSetting::IsWindowProcessingDifferent() const {
  if (IsProcessingDifferentInSide(*this, FRONT)) return true;
  if (IsProcessingDifferentInSide(*this, BACK)) return true;
  if (IsProcessingDifferentBetweenSides()) return true;
  if (IsBrightnessDifferentInSide(FRONT) || IsBrightnessDifferentInSide(BACK)) return true;
  if (IsContrastDifferentInSide(FRONT) || IsContrastDifferentInSide(BACK)) return true;
  if (IsEdgeDifferentInSide(FRONT) || IsEdgeDifferentInSide(BACK)) return true;
  return IsReadResolutionDifferent();
}

bool CVyrSetting::IsGrayNeededByAnyWindow() const {
  if (IsColorReadRequired()) return false;
  const bool someWindowNeedsGray = AnyDriverWindow(*this, [this](uint32_t side, uint32_t window) {
    return Composition(*this, side, window) == CVyrWindowData::kCompositionGray ||
           (GetDriverAutoColor(side, window) & kAutoColorGray) != 0 || DoBinarizeInVSForWindow(side, window);
  });
  return someWindowNeedsGray || IsWindowProcessingDifferent();
}

bool CVyrSetting::IsGrayReadRequired() const {
  if (IsGrayNeededByAnyWindow()) return true;
  auto hasEnhancement = [this](uint32_t enhancement) {
    return AnyDriverWindow(*this, [this, enhancement](uint32_t side, uint32_t window) {
      return GetDriverTextEnhancement(side, window) == enhancement;
    });
  };
  return hasEnhancement(kTextKov1) || DoKOV2InVS() || hasEnhancement(kTextFtf) || DoABCInVS();
}

bool CVyrSetting::IsHalftoneNeededForWindow(uint32_t side, uint32_t window) const {
  if (WindowNeedsColor(*this, side, window) || IsGrayNeededForWindow(side, window)) return false;
  const uint32_t textEnhancement = GetDriverTextEnhancement(side, window);
  if (textEnhancement == kTextKov1 || textEnhancement == kTextFtf) return false;
  if (DoKOV2InVS(side, window) || DoABCInVS(side, window)) return false;
  return Composition(*this, side, window) == CVyrWindowData::kCompositionDithered;
}

bool CVyrSetting::IsHalftoneReadRequired() const {
  if (IsColorReadRequired() || IsGrayReadRequired()) return false;
  return AnyDriverWindow(*this,
                         [this](uint32_t side, uint32_t window) { return IsHalftoneNeededForWindow(side, window); });
}

bool CVyrSetting::DoBinarizeInVS() const {
  const bool someWindow = AnyDriverWindow(*this, [this](uint32_t side, uint32_t window) {
    const uint32_t textEnhancement = GetDriverTextEnhancement(side, window);
    return DoBinarizeInVSForWindow(side, window) || textEnhancement == kTextKov1 || DoKOV2InVS(side, window) ||
           textEnhancement == kTextFtf || DoABCInVS(side, window);
  });
  return someWindow || IsWindowProcessingDifferent();
}
