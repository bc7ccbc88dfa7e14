// Single-window queries: auto size, platen, batch, colour codes, fixed
// read resolution, lower edge and the deskew variant.
//
// The drop-out and emphasis queries fold in the host's custom colour flags:
// a window whose filter settings ask custom colours answers colour code 4
// (the host's colour lists) whatever the filter-control byte holds. Fields
// of a block too short to hold them read as 0.
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using namespace settingfields;

namespace {

constexpr uint32_t kCustomColors = 4;
constexpr uint32_t kPlatenByte = 10;  // read control: MF, Batch, AutoSize, Platen, BizCard

}  // namespace

bool CVyrSetting::IsAutoSize(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(ReadControlAt(source, side, window), CVyrDefineScanModeData::AutoSize) != 0;
}

bool CVyrSetting::SetPlatenToAllWindows(bool on) {
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    for (uint32_t w = 0; w < m_WindowCount[DRIVER][side]; ++w) {
      CVyrDefineScanModeData* page = ReadControlAt(DRIVER, side, w);
      if (page == nullptr || page->GetSize() <= kPlatenByte) return false;
      if (!page->SetPlaten(on)) return false;
    }
  }
  return true;
}

bool CVyrSetting::IsBatch() const {
  return FieldOf(ReadControlAt(DRIVER, GetFirstPresentSide(DRIVER), 0), CVyrDefineScanModeData::Batch) != 0;
}

uint32_t CVyrSetting::GetDropOutColor(uint32_t source, uint32_t side, uint32_t window) const {
  if (!IsValidSide(side)) return 0;
  if (IsCustomColorDropout(source, side, window)) return kCustomColors;
  return FieldOf(FilterControlAt(source, side, window),
                 SideId(side, CVyrDefineScanModeData::DropOutColorFront, CVyrDefineScanModeData::DropOutColorBack));
}

uint32_t CVyrSetting::GetEmphasisColor(uint32_t source, uint32_t side, uint32_t window) const {
  if (!IsValidSide(side)) return 0;
  if (IsCustomColorEmphasis(source, side, window)) return kCustomColors;
  return FieldOf(FilterControlAt(source, side, window),
                 SideId(side, CVyrDefineScanModeData::EmphasisColorFront, CVyrDefineScanModeData::EmphasisColorBack));
}

bool CVyrSetting::IsDropOutOrEmphasisColorSelected(uint32_t side, uint32_t window) const {
  if (!IsValidSide(side)) return false;
  if (IsCustomColorDropout(DRIVER, side, window) || IsCustomColorEmphasis(DRIVER, side, window)) return true;
  const CVyrDefineScanModeData* page = FilterControlAt(DRIVER, side, window);
  if (page == nullptr || !page->IsFilterControlPage()) return false;
  using P = CVyrDefineScanModeData;
  return FieldOf(page, SideId(side, P::DropOutColorFront, P::DropOutColorBack)) != 0 ||
         FieldOf(page, SideId(side, P::EmphasisColorFront, P::EmphasisColorBack)) != 0 ||
         FieldOf(page, SideId(side, P::ColorGammaModeFront, P::ColorGammaModeBack)) != 0;
}

bool CVyrSetting::ResetColorGammaMode(uint32_t side, uint32_t window) {
  if (!IsValidSide(side)) return false;
  CVyrDefineScanModeData* page = FilterControlAt(DRIVER, side, window);
  const uint32_t id =
      SideId(side, CVyrDefineScanModeData::ColorGammaModeFront, CVyrDefineScanModeData::ColorGammaModeBack);
  if (page == nullptr || !page->IsFilterControlPage() || !page->HasField(id)) return false;
  return page->SetValue(id, 0);
}

uint32_t CVyrSetting::GetFixedReadResolutionMode(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrDefineScanModeData* page = OptionControlAt(source, side, window);
  if (FieldOf(page, CVyrDefineScanModeData::ReduceMoire600) != 0) return CVyrDefineScanModeData::kReduceMoire600;
  if (FieldOf(page, CVyrDefineScanModeData::ReduceMoire300) != 0) return CVyrDefineScanModeData::kReduceMoire300;
  return CVyrDefineScanModeData::kReduceMoireOff;
}

int32_t CVyrSetting::GetBottomPixel(uint32_t source, uint32_t side, uint32_t window) const {
  // The two terms are rounded separately: the length rounds down as an
  // unsigned value, the position toward zero as a signed one.
  const uint32_t mud = GetMUD();
  if (mud == 0) return 0;
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  const uint32_t resolution = FieldOf(data, CVyrWindowData::YResolution);
  const uint32_t length = static_cast<uint32_t>(FieldOf(data, CVyrWindowData::Length) * resolution) / mud;
  const int32_t upper = static_cast<int32_t>(FieldOf(data, CVyrWindowData::UpperLeftY) * resolution);
  return static_cast<int32_t>(length + static_cast<uint32_t>(upper / static_cast<int32_t>(mud)));
}

bool CVyrSetting::IsDeskewFlag16Set(uint32_t side, uint32_t window) const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, side, window);
  return element != nullptr && element->IsDeskewFlag16Set();
}
