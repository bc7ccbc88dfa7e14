// The feeding setup: the host's windows fitted to the way the paper is fed,
// and the SCAN that starts the scanner.
//
// Before the family translates the host's settings for the scanner, the
// window lists are reshaped. The detection windows go in front of the
// host's windows (VyrVSLumoDetectionWindows.cpp); the flatbed has no back;
// and when the scanner must read both sides of a sheet that the host
// defined differently, the side with fewer windows gets copies of the
// other's. The scanner is then asked for window 0 for one side and 0, 1
// for two, whatever identifiers the host used: the settings model keeps
// the host's window counts, by which the results are reported.
//
// The host's window counts and its SCAN data (m_ScanData[DRIVER]) are read
// here, never changed; the DRIVER window counts change and stay changed
// until the host sets its counts again, so a second SCAN with the same
// settings finds everything in place.
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kFlatbed = 1;
// A window read only to be dropped: the scanner's own gamma, and a middle
// brightness.
constexpr uint32_t kInternalGamma = 0;
constexpr uint32_t kDiscardWindowBrightness = 64;
constexpr uint32_t kOneSide = 1;
constexpr uint32_t kTwoSides = 2;
constexpr uint32_t kFrontWindowId = 0;

const char* SideName(uint32_t side) { return side == CVyrSetting::FRONT ? "Front" : "Back"; }

}  // namespace

uint32_t CVyrVSLumo::WindowsWithDetection(uint32_t side) const {
  DetectionWindowList list;
  GetDetectionWindows(side, list);
  return GetHostWindowCount(side) + static_cast<uint32_t>(list.size());
}

// ---------------------------------------------------------------- MakeFeedingScanSetting

int32_t CVyrVSLumo::MakeFeedingScanSetting(uint32_t feedingType, CVyrScanCDB& scanCdb, CVyrScanData& scanData) {
  CLogFile::Printf("CVyrVSLumo::MakeFeedingScanSetting start (required=%d)", static_cast<int>(feedingType));
  m_nFeedingType.store(feedingType);
  MakeReadResolutionTables(feedingType);
  // A window without its read-control page keeps it that way; the
  // translation reports what it cannot send.
  SetPlatenToAllWindows(feedingType == kFlatbed);

  if (const int32_t code = AddNewWindowForDetection(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::MakeFeedingScanSetting, AddNewWindowForDetection failed (iErr=%d)", code);
    return code;
  }
  if (m_ImageSetting.IsCopyFrontToBackNeeded(feedingType)) {
    if (const int32_t code = CopyScanSettingsBetweenFrontAndBack(scanCdb, scanData); code != kVyrSuccess) {
      LogError("CVyrVSLumo::MakeFeedingScanSetting, CopyScanSettingsBetweenFrontAndBack failed (iErr=%d)", code);
      return code;
    }
  } else if (const int32_t code =
                 feedingType == kFlatbed ? SetFlatbedWindows(scanCdb, scanData) : SetFeederWindows(scanCdb, scanData);
             code != kVyrSuccess) {
    return code;
  }

  if (!MakeAndSendScanSettings()) {
    LogError("CVyrVSLumo::MakeFeedingScanSetting, AllWindowFinished failed");
    return kVyrErrorFailed;
  }
  if (m_ImageSetting.IsScanSideChangedForScanner(feedingType)) return kVyrSuccess;
  if (scanData.GetSize() == kOneSide) {
    if (!scanData.SetSimplex(kFrontWindowId)) {
      LogError("CVyrVSLumo::MakeFeedingScanSetting, SendData.SetSimplex() failed");
      return kVyrErrorException;
    }
  } else if (!scanData.SetDuplex(kFrontWindowId)) {
    LogError("CVyrVSLumo::MakeFeedingScanSetting, SendData.SetDuplex() failed");
    return kVyrErrorException;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::SetFlatbedWindows(CVyrScanCDB& scanCdb, CVyrScanData& scanData) {
  // The flatbed reads the front alone.
  const uint32_t front = WindowsWithDetection(FRONT);
  SetWindowCountCore(front, 0, front, 0);
  if (!scanCdb.SetTransferLength(kOneSide) || !scanData.SetSimplex(kFrontWindowId)) {
    LogError("CVyrVSLumo::MakeFeedingScanSetting, the SCAN of the flatbed cannot be filled");
    return kVyrErrorException;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::SetFeederWindows(CVyrScanCDB& scanCdb, CVyrScanData& scanData) {
  const uint32_t front = WindowsWithDetection(FRONT);
  const uint32_t back = WindowsWithDetection(BACK);
  SetWindowCountCore(front, back, front, back);
  // More than two identifiers still mean both sides.
  const bool oneSide = m_ScanData[DRIVER].GetSize() == kOneSide;
  if (!scanCdb.SetTransferLength(oneSide ? kOneSide : kTwoSides) ||
      !scanData.Copy(m_ScanData[DRIVER].GetPtr(), m_ScanData[DRIVER].GetSize())) {
    LogError("CVyrVSLumo::MakeFeedingScanSetting, the SCAN of the feeder cannot be filled");
    return kVyrErrorException;
  }
  return kVyrSuccess;
}

// ---------------------------------------------------------------- front and back

int32_t CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack(CVyrScanCDB& scanCdb, CVyrScanData& scanData) {
  CLogFile::Printf("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack start");
  const uint32_t front = WindowsWithDetection(FRONT);
  const uint32_t back = WindowsWithDetection(BACK);
  if (front == back) {
    LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack Front and Back WindowCount are same.");
    return kVyrErrorFailed;
  }
  const uint32_t source = front > back ? FRONT : BACK;
  const uint32_t destination = front > back ? BACK : FRONT;
  const uint32_t unchanged = front > back ? back : front;
  const uint32_t feedingType = GetFeedingType();
  // The host asks one side that the scanner can only read with the other:
  // one window more, read to be dropped.
  const bool oneSided = m_ImageSetting.IsDuplexReadingNeeded(feedingType) && !m_ImageSetting.IsFolioMode(feedingType) &&
                        m_ScanData[DRIVER].GetSize() == kOneSide;
  const uint32_t count = oneSided ? unchanged + 1 : (front > back ? front : back);

  if (!SetWindowCountCoreSide(destination, count, unchanged)) {
    LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack, SetWindowCountCore(%s, %d) failed",
             SideName(destination), static_cast<int>(count));
    return kVyrErrorFailed;
  }
  for (uint32_t i = unchanged; i < count; ++i) {
    if (!CopyScanSettingsBetweenTwoWindows(destination, source, i, i)) {
      LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBackCore, CopyScanSettingsBetweenTwoWindows failed");
      LogError(
          "CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack, CopyScanSettingsBetweenFrontAndBack(%s, %s, %d) failed",
          SideName(destination), SideName(source), static_cast<int>(i));
      return kVyrErrorFailed;
    }
    // A prescan shows the host's windows, never the copies.
    CVyrFilterSettingsElement* copied = FilterSettingsAt(DRIVER, destination, i);
    if (copied != nullptr) copied->Record()->dwFlags24 &= ~kFlag24Prescan;
  }
  if (oneSided) {
    CVyrWindowData* dropped = WindowDataAt(DRIVER, destination, unchanged);
    if (dropped == nullptr || !dropped->SetValue(CVyrWindowData::GRC, kInternalGamma) ||
        !dropped->SetValue(CVyrWindowData::Brightness, kDiscardWindowBrightness)) {
      LogError(
          "CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack, !SetGammaMode(Driver, %s, %d, "
          "ColorGammaMode::INTERNAL_GAMMA) || !SetBrightness(Driver, %s, %d, 64)",
          SideName(destination), static_cast<int>(unchanged), SideName(destination), static_cast<int>(unchanged));
      LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack, ChangeDiscardSideSetting failed");
      return kVyrErrorFailed;
    }
  }

  CVyrScanCDB twoSides;
  if (!twoSides.SetTransferLength(kTwoSides) || !scanCdb.Copy(twoSides.GetData(), twoSides.GetSize())) {
    LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack, SendCDB.Copy(cdb.GetPtr(), cdb.GetSize()) failed");
    return kVyrErrorException;
  }
  if (!scanData.SetDuplex(kFrontWindowId)) {
    LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack, SendData.Copy(data.GetPtr(), data.GetSize()) failed");
    return kVyrErrorException;
  }
  CLogFile::Printf("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack end");
  return kVyrSuccess;
}

// ---------------------------------------------------------------- the scanner's gamma

int32_t CVyrVSLumo::ReadPrimaryGammaData(uint32_t side) {
  CLogFile::Printf("CVyrVSLumo::ReadPrimaryGammaData start");
  const CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
  const uint32_t composition =
      window != nullptr ? window->GetValueOr(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray)
                        : CVyrWindowData::kCompositionGray;
  // The scanner of this family cannot hand its tables out.
  if (composition == CVyrWindowData::kCompositionRGB) {
    LogError("CVyrVSLumo::ReadPrimaryGammaData, ReadGammaData_Red(m_RedGamma[SCANNER][side][0], %s) = %d",
             SideName(side), kVyrErrorFailed);
  } else {
    LogError("CVyrVSLumo::ReadPrimaryGammaData, ReadGammaData_Gray(m_GrayGamma[SCANNER][side][0], %s) = %d",
             SideName(side), kVyrErrorFailed);
  }
  return kVyrErrorFailed;
}
