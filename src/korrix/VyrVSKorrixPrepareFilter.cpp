// The filter preparation of a SCAN: the sensor adjusted when its cached
// adjustment cannot serve, then the background image read for warp
// correction. Each step's failure ends the preparation with its code.
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {
// OBJECT POSITION's position type that takes the sheet out of the path
// before the sensor looks at the empty paper path.
constexpr uint32_t kUnloadPosition = 2;
}  // namespace

int32_t CVyrVSKorrix::PrepareFilterSettings() {
  if (const int32_t code = AdjustSensorLight(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::PrepareFilterSettings, AdjustSensorLight failed(%d)", code);
    return code;
  }
  if (const int32_t code = GetBackgroundImage(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::PrepareFilterSettings, GetBackgroundImage failed(%d)", code);
    return code;
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::AdjustSensorLight() {
  if (const int32_t code = SendObjectPosition(kUnloadPosition); code != kVyrSuccess) return code;
  if (const int32_t code = LoadLightCurveData(); code != kVyrSuccess) return code;
  // A failed adjustment leaves the error flag as it is, so that the next
  // batch adjusts in full instead of trusting the cache.
  if (const int32_t code = AdjustImageSensor(); code != kVyrSuccess) return code;
  m_bErrorInPreviousBatch.store(false);
  return kVyrSuccess;
}
