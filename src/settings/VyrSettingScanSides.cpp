// Scan sides of the settings model: which sides are scanned, in which order,
// and whether the scan data name both.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using namespace settingfields;

// BACK is also the answer when neither side has windows, so the result doesn't prove that a window
// 0 exists there.
uint32_t CVyrSetting::GetFirstPresentSide(uint32_t source) const {
  return GetWindowCount(source, FRONT) != 0 ? FRONT : BACK;
}

// Window 0 of the first present side speaks for the whole source; scan sides set on other windows
// have no effect on this overload.
uint32_t CVyrSetting::GetScanSide(uint32_t source) const { return GetScanSide(source, GetFirstPresentSide(source), 0); }

uint32_t CVyrSetting::GetScanSide(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(ReadControlAt(source, side, window), CVyrDefineScanModeData::ScanSide);
}

bool CVyrSetting::SetScanSide(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::ScanSide, value);
}

bool CVyrSetting::IsScanSideBackOnly(uint32_t source) const { return GetScanSide(source) == 1; }

// Both 1 (back only) and 3 start with the back, so this is also true whenever IsScanSideBackOnly
// is.
bool CVyrSetting::IsScanSideBackFirst(uint32_t source) const {
  const uint32_t scanSide = GetScanSide(source);
  return scanSide == 1 || scanSide == 3;
}

uint32_t CVyrSetting::GetScannerSideOfHostSide(uint32_t hostSide) const {
  // An invalid side is returned unchanged, not mapped to a real one.
  if (!IsValidSide(hostSide) || !IsScanSideBackFirst(DRIVER)) return hostSide;
  return hostSide == FRONT ? BACK : FRONT;
}

// The same exchange, read the other way.
uint32_t CVyrSetting::GetHostSideOfScannerSide(uint32_t scannerSide) const {
  // Swapping two sides is its own inverse: FRONT becomes BACK, and a second pass gives FRONT
  // again.
  return GetScannerSideOfHostSide(scannerSide);
}

// A back-only scan side decides first; the host's window counts matter only after that.
uint32_t CVyrSetting::GetOneSidedHostSide() const {
  if (IsScanSideBackOnly(DRIVER)) return BACK;
  return m_HostWindowCount[FRONT] != 0 ? FRONT : BACK;
}

bool CVyrSetting::IsDuplexScanData(uint32_t source) const {
  // The bound test must come first because source indexes m_ScanData. Any size other than 1
  // answers true, 0 included.
  return source <= SCANNER && m_ScanData[source].GetSize() != 1;
}
