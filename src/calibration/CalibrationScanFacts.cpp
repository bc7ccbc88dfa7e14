#include "calibration/CalibrationScanFacts.h"

#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kCustomColors = 4;

// The host keeps its filter settings with its own windows: the side the
// scanner reads a host side on is the other one when the back comes first.
uint32_t HostSideOf(const CVyrSetting& setting, uint32_t scannerSide) {
  if (!setting.IsScanSideBackFirst(CVyrSetting::DRIVER)) return scannerSide;
  return scannerSide == CVyrSetting::FRONT ? CVyrSetting::BACK : CVyrSetting::FRONT;
}

}  // namespace

uint32_t GetCalibrationSideCount(const CVyrSetting& setting) {
  return setting.m_ScanData[CVyrSetting::SCANNER].GetSize() == 1 ? 1 : 2;
}

uint32_t GetCalibrationDropOutColor(const CVyrSetting& setting, uint32_t side) {
  if (setting.IsCustomColorDropout(CVyrSetting::DRIVER, HostSideOf(setting, side), 0)) return kCustomColors;
  return setting.GetDropOutColor(CVyrSetting::SCANNER, side, 0);
}

uint32_t GetCalibrationEmphasisColor(const CVyrSetting& setting, uint32_t side) {
  if (setting.IsCustomColorEmphasis(CVyrSetting::DRIVER, HostSideOf(setting, side), 0)) return kCustomColors;
  return setting.GetEmphasisColor(CVyrSetting::SCANNER, side, 0);
}
