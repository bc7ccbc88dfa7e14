/*
 * Reads the adjustment's registry settings afresh at each call, keeping nothing between calls.
 */
#include "korrix/AnaproSettings.h"

#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"

namespace korrix {

bool AnaproAdjustmentDisabled(const CRegistryKey& key) {
  uint32_t enabled = 1;
  // Only a successful query (0) that yields 0 disables; an absent value leaves the adjustment on.
  return key.QueryValue(enabled, "EnableAnaproAdjustment") == 0 && enabled == 0;
}

uint32_t GainAdjustTarget(const CRegistryKey& key, const char* caller) {
  const uint32_t target = key.QueryDWORDValue("GainAdjTarget", kDefaultGainTarget);
  if (target != 0) return target;
  LogError("%s \"GainAdjTarget\" 0 counts as absent (%d)", caller, static_cast<int>(kDefaultGainTarget));
  return kDefaultGainTarget;
}

}  // namespace korrix
