// In-scanner or in-software decisions.
//
// The scanner can deskew, cut to the detected paper size, drop or emphasise
// a colour and compress, but only with one setting for every window of a
// side. Each decision walks the DRIVER windows of one or both sides and
// reads its registry switch anew (a switch changed in the middle of a scan
// takes effect at the next question); nothing is cached, since a scan has
// few windows.
#include "settings/VyrWindowWalk.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kDriver = CVyrSetting::DRIVER;
constexpr const char* kDeskewSwitch = "REG_DO_DESKEW_IN_SCANNER_FOR_TK-R370";
constexpr const char* kAutosizeCutSwitch = "REG_DO_AUTOSIZE_CUT_IN_SCANNER_FOR_TK-R370";
constexpr uint32_t kCustomColorCode = 4;

bool AsksDeskew(const CVyrSetting& s, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* f = s.GetDriverFilterFieldsV1(side, window);
  return f != nullptr && (f->nDeskew & kDeskewAsked) != 0;
}

// Bit 16 together with bit 0 selects a deskew that only the software does.
bool AsksSoftwareOnlyDeskew(const CVyrSetting& s, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* f = s.GetDriverFilterFieldsV1(side, window);
  const uint32_t both = kDeskewAsked | kDeskewSoftwareVariant;
  return f != nullptr && (f->nDeskew & both) == both;
}

bool AsksColorSaturation(const CVyrSetting& s, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* f = s.GetDriverFilterFieldsV1(side, window);
  return f != nullptr && f->nColorSaturationMode != 0;
}

// The MICR pointer counts whatever the element's record version.
bool AsksMicr(const CVyrSetting& s, uint32_t side, uint32_t window) {
  const CVyrFilterSettingsElement* element = s.FilterSettingsAt(kDriver, side, window);
  return element != nullptr && element->Record()->lpDetectMicrInfo != nullptr;
}

bool HasAutoSize(const CVyrSetting& s, uint32_t side, uint32_t window) {
  const CVyrDefineScanModeData* page = s.ReadControlAt(kDriver, side, window);
  return page != nullptr && page->GetValueOr(CVyrDefineScanModeData::AutoSize, 0) != 0;
}


// The windows of a side agree when each has window 0's value (a side with
// one window, or none, agrees).
template <class Value>
bool WindowsAgree(const CVyrSetting& s, uint32_t side, Value value) {
  const uint32_t count = s.GetWindowCount(kDriver, side);
  if (count < 2) return true;
  const auto first = value(s, side, 0u);
  for (uint32_t window = 1; window < count; ++window) {
    if (value(s, side, window) != first) return false;
  }
  return true;
}

uint32_t OtherSide(uint32_t side) { return side == CVyrSetting::FRONT ? CVyrSetting::BACK : CVyrSetting::FRONT; }

}  // namespace

// ------------------------------------------------------- shared field reads

const SCANFILTERSETTINGS* CVyrSetting::GetDriverFilterFieldsV1(uint32_t side, uint32_t window) const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, side, window);
  if (element == nullptr || !element->Has(kFilterSettingsV1)) return nullptr;
  return element->Record();
}

uint32_t CVyrSetting::GetDriverWindowValue(uint32_t side, uint32_t window, uint32_t field) const {
  const CVyrWindowData* data = WindowDataAt(DRIVER, side, window);
  return data != nullptr ? data->GetValueOr(field, 0) : 0;
}

uint32_t CVyrSetting::GetDriverTextEnhancement(uint32_t side, uint32_t window) const {
  const SCANFILTERSETTINGS* f = GetDriverFilterFieldsV1(side, window);
  return f != nullptr ? f->nTextEnhancement : 0;
}

uint32_t CVyrSetting::GetDriverAutoColor(uint32_t side, uint32_t window) const {
  const SCANFILTERSETTINGS* f = GetDriverFilterFieldsV1(side, window);
  return f != nullptr ? f->nAutoColor : 0;
}

// ------------------------------------------------------------------ deskew

bool CVyrSetting::DoDeskewInScanner(uint32_t side) const {
  if (!IsValidSide(side)) return false;
  if (GetRegistrySwitch(kDeskewSwitch) != 1) return false;
  if (!WindowsAgree(*this, side, AsksDeskew)) return false;
  if (AnyDriverWindowOfSide(*this, FRONT, AsksSoftwareOnlyDeskew) || AnyDriverWindowOfSide(*this, BACK, AsksSoftwareOnlyDeskew)) {
    return false;
  }
  // The scanner has one Deskew bit for both sides and turns it on only when
  // every window of both sides asks deskew. A side whose windows all ask it
  // while the other side's do not would be deskewed by nobody, so that side
  // is left to the software.
  if (AnyDriverWindowOfSide(*this, side, AsksDeskew) && !EveryDriverWindowOfSide(*this, OtherSide(side), AsksDeskew)) return false;
  return true;
}

bool CVyrSetting::DoDeskewInVS(uint32_t side) const {
  return AnyDriverWindowOfSide(*this, side, AsksDeskew) && !DoDeskewInScanner(side);
}

bool CVyrSetting::DoDeskewInVS() const { return DoDeskewInVS(FRONT) || DoDeskewInVS(BACK); }

bool CVyrSetting::IsScannerDeskewOn() const {
  if (GetRegistrySwitch(kDeskewSwitch) != 1) return false;
  if (!AnyDriverWindowOfSide(*this, FRONT, AsksDeskew) && !AnyDriverWindowOfSide(*this, BACK, AsksDeskew)) return false;
  return EveryDriverWindowOfSide(*this, FRONT, AsksDeskew) && EveryDriverWindowOfSide(*this, BACK, AsksDeskew) && DoDeskewInScanner(FRONT) &&
         DoDeskewInScanner(BACK);
}

// ---------------------------------------------------------- auto-size cut

bool CVyrSetting::DoAutosizeCutInVS(uint32_t side) const {
  if (!IsValidSide(side)) return false;
  if (GetRegistrySwitch(kAutosizeCutSwitch) == 1) {
    // The scanner cuts when all windows of the side agree.
    if (GetWindowCount(DRIVER, side) < 2) return false;
    if (WindowsAgree(*this, side, HasAutoSize)) return false;
  }
  return AnyDriverWindowOfSide(*this, side, HasAutoSize);
}

// ------------------------------------------------- four-point detection

bool CVyrSetting::IsFourPointDetectionNeeded(uint32_t side) const {
  if (!IsValidSide(side)) return false;
  if (AnyDriverWindowOfSide(*this, side, AsksDeskew) && !DoDeskewInScanner(side)) return true;
  if (DoAutosizeCutInVS(side)) return true;
  if (AnyDriverWindowOfSide(*this, side, AsksColorSaturation)) return true;
  return AnyDriverWindowOfSide(*this, side, AsksMicr);
}

bool CVyrSetting::IsFourPointDetectionNeededInWindow(uint32_t side, uint32_t window) const {
  if (!IsValidWindow(DRIVER, side, window)) return false;
  if (GetRegistrySwitch(kDeskewSwitch) == 0 && AsksDeskew(*this, side, window)) return true;
  const bool colorSaturation = AsksColorSaturation(*this, side, window);
  const bool micr = AsksMicr(*this, side, window);
  if (GetRegistrySwitch(kAutosizeCutSwitch) != 0) return colorSaturation || micr;
  return HasAutoSize(*this, side, window) || colorSaturation || micr;
}

// ------------------------------------------------ drop-out and emphasis

bool CVyrSetting::DoDropOutColorInVS(uint32_t side) const {
  if (GetWindowCount(DRIVER, side) == 0) return false;
  if (IsDropOutColorDifferentInSide(side)) return true;
  // One channel for the whole side is dropped by the scanner; custom
  // colours only in software.
  return GetDropOutColor(DRIVER, side, 0) == kCustomColorCode;
}

bool CVyrSetting::DoEmphasisColorInVS(uint32_t side) const {
  if (GetWindowCount(DRIVER, side) == 0) return false;
  if (IsEmphasisColorDifferentInSide(side)) return true;
  return GetEmphasisColor(DRIVER, side, 0) == kCustomColorCode;
}

// ------------------------------------------------------------- compression

bool CVyrSetting::IsCompressionDifferentInSide(uint32_t side) const {
  const uint32_t count = GetWindowCount(DRIVER, side);
  if (count < 2) return false;
  const uint32_t first = GetScannerCompressionType(side, 0);
  for (uint32_t window = 1; window < count; ++window) {
    if (GetScannerCompressionType(side, window) != first) return true;
  }
  return false;
}
