// Registry values of the model's General key: the switches that the model
// and the filters read, and the two debug tuning values.
//
// Each value is queried anew on every call into a 4-byte buffer preset to
// 0, whatever its registry type, so data shorter than four bytes leaves
// the upper bytes 0 and data longer than four bytes fails the query.
#include "settings/VyrSetting.h"

uint32_t CVyrSetting::GetRegistrySwitch(const char* name) const {
  if (name == nullptr) return 0;
  const uint32_t value = m_GeneralKey.QueryDWORDValue(name, 0);
  // The model treats a value of all ones as unset.
  return value == 0xFFFFFFFFu ? 0 : value;
}

uint32_t CVyrSetting::GetDebugShadowThreshold() const { return GetRegistrySwitch("DEBUG_SHADOW_THRESHOLD"); }

uint32_t CVyrSetting::GetDebugRateForShadingNewDT() const { return GetRegistrySwitch("DEBUG_RATE_FOR_SHADING_NEWDT"); }
