// Field access on the host's blocks that every settings question shares: a
// field of a missing or too short block reads as 0, a write to one fails,
// and the front/back variants of a scan-mode field are chosen by side.
#pragma once

#include <cstdint>

#include "foundation/blocks/VyrCdbData.h"
#include "foundation/blocks/VyrWindowData.h"
#include "settings/VyrSetting.h"

namespace settingfields {

inline uint32_t FieldOf(const CVyrCdbData* block, uint32_t id) {
  return block != nullptr ? block->GetValueOr(id, 0) : 0;
}

inline bool SetField(CVyrCdbData* block, uint32_t id, uint32_t value) {
  return block != nullptr && block->SetValue(id, value);
}

inline uint32_t SideId(uint32_t side, uint32_t frontId, uint32_t backId) {
  return side == CVyrSetting::FRONT ? frontId : backId;
}

inline uint32_t DropOutId(uint32_t side) {
  return SideId(side, CVyrDefineScanModeData::DropOutColorFront, CVyrDefineScanModeData::DropOutColorBack);
}
inline uint32_t EmphasisId(uint32_t side) {
  return SideId(side, CVyrDefineScanModeData::EmphasisColorFront, CVyrDefineScanModeData::EmphasisColorBack);
}
inline uint32_t ColorGammaId(uint32_t side) {
  return SideId(side, CVyrDefineScanModeData::ColorGammaModeFront, CVyrDefineScanModeData::ColorGammaModeBack);
}
inline uint32_t ThirdColorId(uint32_t side) {
  return SideId(side, CVyrDefineScanModeData::ThirdColorFront, CVyrDefineScanModeData::ThirdColorBack);
}

}  // namespace settingfields
