// The model's General key (opened once, at construction) and its values:
// the switches that the model and the filters read, and the two debug
// tuning values.
//
// Each value is queried anew on every call into a 4-byte buffer preset to
// 0, whatever its registry type, so data shorter than four bytes leaves
// the upper bytes 0 and data longer than four bytes fails the query.
#include <cstdio>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

std::string CVyrSetting::GetGeneralKeyPath() {
  char title[vyr::platform::kMaxPath + 1] = {};
  GetModuleTitle(title);
  char path[2 * vyr::platform::kMaxPath] = {};
  std::snprintf(path, sizeof(path), "Software\\Quorvel\\VyrVScan\\%s\\General", title);
  return path;
}

void CVyrSetting::OpenGeneralKey() {
  const std::string path = GetGeneralKeyPath();
  CRegistryKey key;
  if (key.CreateCurrentUser(path.c_str()) != vyr::platform::kErrorSuccess) {
    LogError("CVyrSetting::CVyrSetting, failed to open the registry key (%s)", path.c_str());
    return;
  }
  m_GeneralKey.Close();
  m_GeneralKey.Attach(key.Detach());
}

uint32_t CVyrSetting::GetRegistrySwitch(const char* name) const {
  if (name == nullptr) return 0;
  const uint32_t value = m_GeneralKey.QueryDWORDValue(name, 0);
  // The model treats a value of all ones as unset.
  return value == 0xFFFFFFFFu ? 0 : value;
}

uint32_t CVyrSetting::GetDebugShadowThreshold() const { return GetRegistrySwitch("DEBUG_SHADOW_THRESHOLD"); }

uint32_t CVyrSetting::GetDebugRateForShadingNewDT() const { return GetRegistrySwitch("DEBUG_RATE_FOR_SHADING_NEWDT"); }
