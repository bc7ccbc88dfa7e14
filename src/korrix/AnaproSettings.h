// The settings the analogue front end's adjustment reads in more than one
// step: whether the adjustment runs at all, and the level the lit line's
// brightest sample is brought to. Cost: one registry read each.
#pragma once

#include <cstdint>

class CRegistryKey;

namespace korrix {

// The level the gain brings the brightest sample to when "GainAdjTarget"
// is absent (or 0, which would divide by zero).
inline constexpr uint32_t kDefaultGainTarget = 3072;

// Whether "EnableAnaproAdjustment" is there and 0: the steps then leave
// the adjust data as they are and send nothing.
bool AnaproAdjustmentDisabled(const CRegistryKey& key);

// "GainAdjTarget", or the default when it is absent or 0; a 0 is logged
// as an error line that opens with `caller`.
uint32_t GainAdjustTarget(const CRegistryKey& key, const char* caller);

}  // namespace korrix
