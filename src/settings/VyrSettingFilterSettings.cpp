// The host's filter settings as the model keeps them: storing and copying
// the per-window records, and the values read from them.
#include "settings/VyrSetting.h"

// Hands the host's record to the element of one window. Returns false, with nothing stored, when
// source, side and window lead to no element, so a caller that ignores the result can lose the
// settings unnoticed.
bool CVyrSetting::StoreScanFilterSettings(uint32_t source, uint32_t side, uint32_t window,
                                          const SCANFILTERSETTINGS* host) {
  CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window);
  if (element == nullptr) return false;
  element->Assign(host);
  return true;
}

// Copies one window's whole element over another's, across sources or sides if asked. Both ends
// are looked up before the assignment, so a bad index at either end leaves the target as it was.
bool CVyrSetting::CopyScanFilterSettingsBetween(uint32_t toSource, uint32_t toSide, uint32_t toWindow,
                                                uint32_t fromSource, uint32_t fromSide, uint32_t fromWindow) {
  CVyrFilterSettingsElement* to = FilterSettingsAt(toSource, toSide, toWindow);
  const CVyrFilterSettingsElement* from = FilterSettingsAt(fromSource, fromSide, fromWindow);
  if (to == nullptr || from == nullptr) return false;
  *to = *from;
  return true;
}

// Window 0 of the first present DRIVER side answers for the whole scan; a folio setting in another
// window or on the other side has no effect here.
bool CVyrSetting::IsFolio() const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, GetFirstPresentSide(DRIVER), 0);
  return element != nullptr && element->IsFolio();
}

// Window 0 answers for the whole side; later windows are not asked.
bool CVyrSetting::IsPrescan(uint32_t source, uint32_t side) const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, 0);
  return element != nullptr && element->IsPrescan();
}

bool CVyrSetting::IsBinaryPixelFlavor1(uint32_t side, uint32_t window) const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, side, window);
  return element != nullptr && element->IsBinaryPixelFlavor1();
}

// Each getter forwards to the element's method of the same name, so a rename has to be made in
// both classes. The fallback covers just the case that no element exists at the index; with an
// element present, its own answer is passed on unchanged.
#define VYR_FILTER_GETTER(Result, Name, Fallback)                                      \
  Result CVyrSetting::Name(uint32_t source, uint32_t side, uint32_t window) const {    \
    const CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window); \
    return element != nullptr ? element->Name() : Fallback;                            \
  }

// The type must match the element's return type, or the value is converted silently. The two
// pointer getters at the end fall back to null, so their callers have to test the result before
// reading through it.
VYR_FILTER_GETTER(uint32_t, GetDeskew, 0)
VYR_FILTER_GETTER(uint32_t, GetNotchIsolateComplement, 0)
VYR_FILTER_GETTER(uint32_t, GetAutoColorBinarizeMode, 0)
VYR_FILTER_GETTER(bool, IsCustomColorDropout, false)
VYR_FILTER_GETTER(bool, IsCustomColorEmphasis, false)
VYR_FILTER_GETTER(uint32_t, GetCustomDropoutColorCount, 0)
VYR_FILTER_GETTER(uint32_t, GetCustomEmphasisColorCount, 0)
VYR_FILTER_GETTER(uint32_t, GetCustomDropoutColorRange, 0)
VYR_FILTER_GETTER(uint32_t, GetCustomEmphasisColorRange, 0)
VYR_FILTER_GETTER(uint32_t, GetFirstCustomDropoutColor, 0)
VYR_FILTER_GETTER(uint32_t, GetFirstCustomEmphasisColor, 0)
VYR_FILTER_GETTER(uint32_t, GetScannerTransferType, 0)
VYR_FILTER_GETTER(uint32_t, GetPictureMode, 0)
VYR_FILTER_GETTER(uint32_t, GetCoverOpenScan, 0)
VYR_FILTER_GETTER(uint32_t, GetFolioSettingCount, 0)
VYR_FILTER_GETTER(const FOLIOSETTING*, GetFolioSetting, nullptr)
VYR_FILTER_GETTER(const DETECTIONBYSPECIFIEDIMAGE*, GetDetectionBySpecifiedImage, nullptr)
#undef VYR_FILTER_GETTER

bool CVyrSetting::SetDeskew(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window);
  if (element == nullptr) return false;
  element->SetDeskew(value);
  return true;
}

// Returns false and changes nothing when the window has no element, as SetDeskew does.
bool CVyrSetting::SetNotchIsolateComplement(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window);
  if (element == nullptr) return false;
  element->SetNotchIsolateComplement(value);
  return true;
}
