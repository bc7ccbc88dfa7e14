// The settings a batch keeps of what was sent to the scanner, and the
// rescan and discard around each sheet.
//
// A rescan reads a sheet again with the settings its colour-or-gray result
// asks for. This family delivers both sides in one stream, which it cannot
// rescan, so a scan that asks the scanner for that detection is refused
// before SCAN, and the thread finds no rescan case. The rescan and discard
// of a sheet are in VyrVSLumoScanRescan.cpp.
#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrBlockFields.h"

using settingfields::FieldOf;

namespace {

// ASC/ASCQ 26h/00h: invalid field in the parameter list.
constexpr uint32_t kInvalidFieldInParameters = 0x2600;

const char* SideName(uint32_t side) { return side == CVyrSetting::FRONT ? "Front" : "Back"; }

// Copies a block of the scanner's settings; false when there is none.
bool CopyBlock(CVyrCdbData& into, const CVyrCdbData* from) {
  if (from == nullptr) return false;
  into.SetSize(0);
  if (from->GetSize() == 0) return true;
  if (!into.Copy(from->GetData(), from->GetSize())) return false;
  return from->CopyMembers(into);
}

}  // namespace

bool CVyrVSLumoScan::SetLastSendData() {
  CLogFile::Printf("CVyrVSLumo::SetLastSendData start");
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(CVyrSetting::SCANNER, side) == 0) continue;
    struct Copy {
      CVyrCdbData& into;
      const CVyrCdbData* from;
      const char* member;
    };
    const Copy copies[] = {
        {m_lastSetWindow[side], WindowDataAt(CVyrSetting::SCANNER, side, 0), "m_lastSetWindow"},
        {m_lastReadControlData[side], ReadControlAt(CVyrSetting::SCANNER, side, 0), "m_ReadControlData"},
        {m_lastFilterControlData[side], FilterControlAt(CVyrSetting::SCANNER, side, 0), "m_FilterControlData"},
        {m_lastGammaRed[side], SendDataAt(kSendRedGamma, CVyrSetting::SCANNER, side, 0), "m_lastGammaRed"},
        {m_lastGammaGreen[side], SendDataAt(kSendGreenGamma, CVyrSetting::SCANNER, side, 0), "m_lastGammaGreen"},
        {m_lastGammaBlue[side], SendDataAt(kSendBlueGamma, CVyrSetting::SCANNER, side, 0), "m_lastGammaBlue"},
        {m_lastGammaGray[side], SendDataAt(kSendGrayGamma, CVyrSetting::SCANNER, side, 0), "m_lastGammaGray"},
        {m_lastGammaFull[side], SendDataAt(kSendFullColorGamma, CVyrSetting::SCANNER, side, 0), "m_lastGammaFull"},
    };
    for (const Copy& copy : copies) {
      if (!CopyBlock(copy.into, copy.from)) {
        LogError("CVyrVSLumo::SetLastSendDataSide, copy to %s[%s] failed", copy.member, SideName(side));
        return false;
      }
    }
  }
  CLogFile::Printf("CVyrVSLumo::SetLastSendData end");
  return true;
}

bool CVyrVSLumoScan::IsRescanCase() {
  return FieldOf(OptionControlAt(CVyrSetting::SCANNER, GetScanSideIndex(), 0), CVyrDefineScanModeData::AutoColor) != 0;
}

int32_t CVyrVSLumoScan::RefuseScannerColorOrGrayDetection() {
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(CVyrSetting::SCANNER, side) == 0) continue;
    if (FieldOf(OptionControlAt(CVyrSetting::SCANNER, side, 0), CVyrDefineScanModeData::AutoColor) == 0) continue;
    LogError(
        "CVyrVSLumo::OnScan, colour-or-gray detection in the scanner (%s) needs a rescan, which a scanner that sends "
        "both sides in one stream cannot do; the scan is refused",
        SideName(side));
    m_RequestSense[CVyrVSBase::DRIVER].SetSenseCode(CVyrRequestSenseData::kKeyIllegalRequest,
                                                    kInvalidFieldInParameters);
    return kVyrErrorCheckCondition;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumoScan::PrepareScanSettings() {
  if (const int32_t code = RefuseScannerColorOrGrayDetection(); code != kVyrSuccess) return code;
  return CVyrVSLumo::PrepareScanSettings();
}
