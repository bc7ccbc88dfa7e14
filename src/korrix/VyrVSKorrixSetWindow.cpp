// The SET WINDOW translation: the one window per scanner side that covers
// every host window of both sides.
//
// The scanner reads the full scan width, the union of the host windows'
// vertical ranges (with the margins the system's own detection steps need),
// at the largest resolution any host window needs as the scanner can read
// it, in the composition every host window can be made from, with the tone
// of the side's first host window. The system cuts each host window out of
// that image. The transfer format (bits, compression) is the transfer
// file's. Geometry is in the window unit of MODE SELECT; every sum is taken
// in 64 bits, and a value a 32-bit field cannot hold fails its write.
#include <algorithm>
#include <limits>

#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrKorrixPageStep.h"
#include "korrix/VyrVSKorrix.h"

namespace {

using W = CVyrWindowData;

constexpr uint32_t kTextEnhancementNeutralTone = 1;
constexpr int32_t kNeutralTone = 128;
constexpr uint32_t kRgbFormat = 1;
constexpr int32_t kTurnedOver = 180;
constexpr uint32_t kAEModeKov2 = 3;
constexpr uint32_t kAEModeAbc = 1;
constexpr const char* kKov2Switch = "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370";
constexpr const char* kAbcSwitch = "REG_DO_ABC_IN_SCANNER_FOR_TK-R370";

// The vertical range of one window or of several joined.
struct Range {
  int64_t top = std::numeric_limits<int64_t>::max();
  int64_t bottom = std::numeric_limits<int64_t>::min();
  bool empty = true;
  void Join(int64_t uly, int64_t length) {
    top = std::min(top, uly);
    bottom = std::max(bottom, uly + length);
    empty = false;
  }
};

}  // namespace

// ---------------------------------------------------------------- composition and resolution

uint32_t CVyrVSKorrix::GetScannerImageComposition() const {
  if (IsColorReadRequired()) return W::kCompositionRGB;
  if (IsGrayReadRequired()) return W::kCompositionGray;
  // The scanner's own text enhancement delivers binary.
  if (GetReadAEMode(FRONT) != 0 || GetReadAEMode(BACK) != 0) return W::kCompositionBiLevel;
  return IsHalftoneReadRequired() ? W::kCompositionDithered : W::kCompositionBiLevel;
}

uint16_t CVyrVSKorrix::GetLargestReadXResolution() const {
  uint16_t largest = 0;
  for (uint32_t side : {FRONT, BACK}) {
    for (uint32_t window = 0; window < GetWindowCount(DRIVER, side); ++window)
      largest = std::max(largest, GetReadXResolution(side, window));
  }
  return largest;
}

uint16_t CVyrVSKorrix::GetLargestReadYResolution() const {
  uint16_t largest = 0;
  for (uint32_t side : {FRONT, BACK}) {
    for (uint32_t window = 0; window < GetWindowCount(DRIVER, side); ++window)
      largest = std::max(largest, GetReadYResolution(side, window));
  }
  return largest;
}

bool CVyrVSKorrix::GetScannerAcceptableResolutions(uint16_t& x, uint16_t& y, uint32_t composition) const {
  const uint32_t cls = GetResolutionClass(composition);
  uint16_t coverX = 0xFFFF, coverY = 0xFFFF;
  uint16_t largestX = 0, largestY = 0;
  bool covered = false;
  for (const VYRREADOUTPUTRESOLUTION& row : m_ReadOutputResolutionTable) {
    if (row.cls != cls) continue;
    // The smallest pair that covers both wins; a later equal one replaces it.
    if (row.first >= x && row.second >= y && row.first <= coverX && row.second <= coverY) {
      coverX = row.first;
      coverY = row.second;
      covered = true;
    }
    if (row.first >= largestX && row.second >= largestY) {
      largestX = row.first;
      largestY = row.second;
    }
  }
  if (covered) {
    x = coverX;
    y = coverY;
  } else if (largestX != 0 || largestY != 0) {
    x = largestX;
    y = largestY;
  }
  // Otherwise the table has no pair for the class: line art and halftone
  // reads, and every read on the flatbed, whose table holds only zeros,
  // are read at the resolutions asked, as the read tables leave them.
  return true;
}

// ---------------------------------------------------------------- scan area

void CVyrVSKorrix::GetScanImageLengthAndULY(uint32_t side, uint32_t window, int64_t& length, int64_t& uly) const {
  const SCANFILTERSETTINGS* record = GetDriverFilterFieldsV1(side, window);
  const int64_t top = record != nullptr ? std::max<int32_t>(record->nTopMargin, 0) : 0;
  const int64_t bottom = record != nullptr ? std::max<int32_t>(record->nBottomMargin, 0) : 0;
  int64_t readLength = 0;
  int64_t base = -top;
  const bool wholePage = IsWholePageReadNeeded();
  if (wholePage) {
    readLength = GetMaxLength();
  } else {
    readLength = int64_t{GetDriverWindowValue(side, window, W::Length)} + top + bottom;
    // A sheet fed upside down starts at the scanner's top whatever the
    // window's own position.
    if (record == nullptr || record->nFeedingAngle != kTurnedOver)
      base = int64_t{static_cast<int32_t>(GetDriverWindowValue(side, window, W::UpperLeftY))} - top;
  }
  const uint32_t feedingType = m_nFeedingType.load();
  const int64_t above = m_ImageSetting.GetVSAddingTopMargin(side, window, feedingType, wholePage);
  const int64_t below = m_ImageSetting.GetVSAddingBottomMargin(side, window, feedingType);
  length = std::max<int64_t>(below + readLength - above, 0);
  uly = base + above;
}

void CVyrVSKorrix::GetScanImageWidthAndULX(int64_t& width, int64_t& length, int64_t& ulx, int64_t& uly) const {
  Range scan;
  for (uint32_t side : {FRONT, BACK}) {
    for (uint32_t window = 0; window < GetWindowCount(DRIVER, side); ++window) {
      int64_t windowLength = 0, windowUly = 0;
      GetScanImageLengthAndULY(side, window, windowLength, windowUly);
      scan.Join(windowUly, windowLength);
    }
  }
  ulx = 0;
  width = GetMaxWidth(SCANNER);
  uly = scan.empty ? 0 : scan.top;
  length = scan.empty ? 0 : scan.bottom - scan.top;
}

// ---------------------------------------------------------------- tone, speed and text enhancement

int32_t CVyrVSKorrix::GetReadBrightness(uint32_t driverSide) const {
  if (GetDriverTextEnhancement(driverSide, 0) == kTextEnhancementNeutralTone) return kNeutralTone;
  return static_cast<int32_t>(GetDriverWindowValue(driverSide, 0, W::Brightness));
}

int32_t CVyrVSKorrix::GetReadThreshold(uint32_t driverSide) const {
  if (GetDriverTextEnhancement(driverSide, 0) == kTextEnhancementNeutralTone) return kNeutralTone;
  return static_cast<int32_t>(GetDriverWindowValue(driverSide, 0, W::Threshold));
}

int32_t CVyrVSKorrix::GetReadContrast(uint32_t driverSide) const {
  if (GetDriverTextEnhancement(driverSide, 0) == kTextEnhancementNeutralTone) return kNeutralTone;
  return static_cast<int32_t>(GetDriverWindowValue(driverSide, 0, W::Contrast));
}

bool CVyrVSKorrix::IsHighSpeedOffInAnyWindow(uint32_t driverSide) const {
  for (uint32_t window = 0; window < GetWindowCount(DRIVER, driverSide); ++window) {
    if (GetDriverWindowValue(driverSide, window, W::HighSpeed) == 0) return true;
  }
  return false;
}

uint32_t CVyrVSKorrix::GetReadAEMode(uint32_t side) const {
  const uint32_t count = GetWindowCount(DRIVER, side);
  const uint32_t mode = count != 0 ? GetDriverTextEnhancement(side, 0) : 0;
  for (uint32_t window = 1; window < count; ++window) {
    if (GetDriverTextEnhancement(side, window) != mode) return 0;
  }
  if (mode == 2) return GetRegistrySwitch(kKov2Switch) != 0 ? kAEModeKov2 : 0;
  if (mode == 4) return GetRegistrySwitch(kAbcSwitch) != 0 ? kAEModeAbc : 0;
  return 0;
}

// ---------------------------------------------------------------- the step

bool CVyrVSKorrix::SetScannerSettings_SetWindow(CVyrWindowData& scannerWindow, uint32_t scannerSide,
                                                uint32_t driverSide) {
  CVyrKorrixPageStep step("SetScannerSettings_SetWindow", "setwindow", scannerWindow);
  switch (
      step.Begin(scannerSide, driverSide, GetWindowCount(SCANNER, scannerSide), WindowDataAt(DRIVER, driverSide, 0))) {
    case CVyrKorrixPageStep::EStart::kSkip:
      return true;
    case CVyrKorrixPageStep::EStart::kFailed:
      return false;
    case CVyrKorrixPageStep::EStart::kWrite:
      break;
  }
  if (!step.Number(W::WindowIdentifier, "WindowIdentifier", "SetWindowIdentifiler(", scannerSide)) return false;
  const uint32_t composition = GetScannerImageComposition();
  if (!step.Number(W::ImageComposition, "ImageComposition", "SetImageComposition( ", composition)) return false;
  uint16_t x = GetLargestReadXResolution();
  uint16_t y = GetLargestReadYResolution();
  GetScannerAcceptableResolutions(x, y, composition);
  if (!step.Number(W::XResolution, "XResolution", "SetXResolution(", x) ||
      !step.Number(W::YResolution, "YResolution", "SetYResolution(", y))
    return false;
  int64_t width = 0, length = 0, ulx = 0, uly = 0;
  GetScanImageWidthAndULX(width, length, ulx, uly);
  return step.Number(W::UpperLeftX, "ULX", "SetUpperLeftX(", ulx) &&
         step.Number(W::UpperLeftY, "ULY", "SetUpperLeftYS(", uly) &&
         step.Number(W::Width, "Width", "SetWidth(", width) && step.Number(W::Length, "Length", "SetLength(", length) &&
         step.Number(W::Bps, "Bps", "SetBps(", GetReadBps()) &&
         step.Number(W::Brightness, "Brightness", "SetBrightness(", GetReadBrightness(driverSide)) &&
         step.Number(W::Threshold, "Threshold", "SetThreshold(", GetReadThreshold(driverSide)) &&
         step.Number(W::Contrast, "Contrast", "SetContrast(", GetReadContrast(driverSide)) &&
         step.Number(W::RGBFormat, "RGBFormat", "SetRGBFormat(", kRgbFormat) &&
         step.Number(W::CompType, "CompressionType", "SetCompType(", GetReadCompressionType()) &&
         step.Number(W::CompressionArgument, "CompressionArgument", "SetCompressionArgument(",
                     GetReadCompressionArgument()) &&
         step.Flag(W::Selective, "Selective", "SetSelective(", false) &&
         // Rotation shares byte 48 with Selective: both end 0.
         step.Number(W::Rotation, "Rotation", "SetRotation(", 0) &&
         step.Flag(W::HighSpeed, "HighSpeed", "SetHighSpeed(", !IsHighSpeedOffInAnyWindow(driverSide)) &&
         step.Flag(W::GRC, "GRC", "SetGRC(", true) && step.Flag(W::ThroughGRC, "ThroughGRC", "SetThroughGRC(", false) &&
         step.Number(W::AEMode, "AEMode", "SetAEMode(", GetReadAEMode(driverSide)) && step.End();
}
