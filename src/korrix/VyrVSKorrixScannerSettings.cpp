// The settings translation: the host's settings (the DRIVER copy of the
// settings model) become the real scanner's (the SCANNER copy), one SET
// WINDOW block and one read-control, filter-control and option-control page
// per scanner side, window 0.
//
// The rule of this family is to read one full-width image that covers every
// host window of both sides and to do nearly everything else in software,
// so most of the scanner's own steps are switched off; the page steps (one
// file each) say where the scanner is still asked to work. Nothing is sent
// here, and nothing is kept between scans but the SCANNER blocks written.
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrKorrixPageStep.h"
#include "korrix/VyrVSKorrix.h"

namespace {

const char* SideName(uint32_t side) { return CVyrKorrixPageStep::SideName(side); }

constexpr uint32_t kBackwardBit = 0x01;
constexpr uint32_t kBackwardCode = 4;

}  // namespace

bool CVyrVSKorrix::SetScannerSettings() {
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettings start");
  if (GetWindowCount(DRIVER, FRONT) != 0 && !SetScannerSettingsSide(FRONT)) {
    LogError("CVyrVSKorrix::SetScannerSettings, SetScannerSettingsSide(FRONT) is failed");
    return false;
  }
  if (GetWindowCount(DRIVER, BACK) != 0 && !SetScannerSettingsSide(BACK)) {
    LogError("CVyrVSKorrix::SetScannerSettings, SetScannerSettingsSide(BACK) is failed");
    return false;
  }
  // Without any host window nothing is translated; the sending refuses
  // such a scan.
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettings end");
  return true;
}

uint32_t CVyrVSKorrix::GetScannerSideOf(uint32_t driverSide) const { return GetScannerSideOfHostSide(driverSide); }

bool CVyrVSKorrix::SetScannerSettingsSide(uint32_t driverSide) {
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettingsSide(%s) start", SideName(driverSide));
  const uint32_t scannerSide = GetScannerSideOf(driverSide);
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettingsSide, scannerSide=%s, driverSide=%s", SideName(scannerSide),
                   SideName(driverSide));
  // The SCANNER copy has window 0 on both sides whatever its counts.
  CVyrWindowData* window = WindowDataAt(SCANNER, scannerSide, 0);
  CVyrDefineScanModeData* readControl = ReadControlAt(SCANNER, scannerSide, 0);
  CVyrDefineScanModeData* filterControl = FilterControlAt(SCANNER, scannerSide, 0);
  CVyrDefineScanModeData* optionControl = OptionControlAt(SCANNER, scannerSide, 0);
  const auto failed = [&](const char* step) {
    LogError("CVyrVSKorrix::SetScannerSettingsSide, %s([%s], %s) is failed", step, SideName(scannerSide),
             SideName(driverSide));
    return false;
  };
  if (window == nullptr || !SetScannerSettings_SetWindow(*window, scannerSide, driverSide))
    return failed("SetScannerSettings_SetWindow");
  if (readControl == nullptr || !SetScannerSettings_ReadControl(*readControl, scannerSide, driverSide))
    return failed("SetScannerSettings_ReadControl");
  if (filterControl == nullptr || !SetScannerSettings_FilterControl(*filterControl, scannerSide, driverSide))
    return failed("SetScannerSettings_FilterControl");
  if (optionControl == nullptr || !SetScannerSettings_OptionControl(*optionControl, scannerSide, driverSide))
    return failed("SetScannerSettings_OptionControl");
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettingsSide end");
  return true;
}

bool CVyrVSKorrix::SetScannerSettings_After() {
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettings_After start");
  if (GetWindowCount(DRIVER, FRONT) != 0) SetScannerSettingsSide_After(FRONT);
  if (GetWindowCount(DRIVER, BACK) != 0) SetScannerSettingsSide_After(BACK);
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettings_After end");
  return true;
}

bool CVyrVSKorrix::SetScannerSettingsSide_After(uint32_t driverSide) {
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettingsSide_After(%s) start", SideName(driverSide));
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettingsSide, scannerSide=%s, driverSide=%s",
                   SideName(GetScannerSideOf(driverSide)), SideName(driverSide));
  CLogFile::Printf("CVyrVSKorrix::SetScannerSettingsSide_After end");
  return true;
}

// ---------------------------------------------------------------- the whole-page condition

uint32_t CVyrVSKorrix::GetFeedingDirectionCode() const {
  const SCANFILTERSETTINGS* record = GetDriverFilterFieldsV1(GetFirstPresentSide(SCANNER), 0);
  if (record == nullptr) return 0;
  uint32_t code = 0;
  switch (record->nFeedingAngle) {
    case 90:
      code = 1;
      break;
    case 180:
      code = 2;
      break;
    case 270:
      code = 3;
      break;
    default:
      break;
  }
  if ((filterfields::Word(record, filterfields::kFeedingBackward) & kBackwardBit) != 0) code += kBackwardCode;
  return code;
}

bool CVyrVSKorrix::IsWholePageReadNeeded() const {
  return IsAutoSizeInAnyWindow() || IsFourPointDetectionNeeded(FRONT) || IsFourPointDetectionNeeded(BACK) ||
         DoDeskewInVS() || GetFeedingDirectionCode() != 0 || IsCorrectWarpSelected();
}

const CVyrDefineScanModeData* CVyrVSKorrix::HostReadControlPage() const {
  return ReadControlAt(DRIVER, GetFirstPresentSide(DRIVER), 0);
}
