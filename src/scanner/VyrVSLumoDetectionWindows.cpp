// Detection windows: windows the scanner reads for a detection alone.
//
// Barcode, text-orientation, blank-page and patch-code detection may want
// an image read otherwise than the host's windows are: the host's
// detection-by-specified-image block, or a plain binary image for barcodes
// (the settings model lists them, settings/VyrDetectionWindows.h). A side
// then gets extra windows in front of its host windows. The host's n
// windows move up by the d detection windows, the highest first so that
// none is overwritten before it has moved; each detection window starts as
// a copy of its start window and then takes the resolution, bit depth,
// brightness and contrast the detection asks. The host's window count
// stays n, so results are still reported by the host's window ids.
//
// A window's settings are one filter-settings record and eleven blocks per
// source; a copy takes them all, for DRIVER and for RESAMPLING. The cost is
// a few hundred bytes per window; nothing here runs per page.
#include <cstdint>
#include <limits>
#include <new>

#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

const char* SideName(uint32_t side) { return side == CVyrSetting::FRONT ? "Front" : "Back"; }
const char* SourceName(uint32_t source) { return source == CVyrSetting::DRIVER ? "DRIVER" : "RESAMPLING"; }

// The per-window blocks in the order they are copied: the window, the
// three scan-mode pages, then the seven SEND tables in the model's order.
constexpr const char* kBlockNames[] = {"m_WindowData",        "m_ReadControlData", "m_OptionControlData",
                                       "m_FilterControlData", "m_RedGamma",        "m_GreenGamma",
                                       "m_BlueGamma",         "m_GrayGamma",       "m_FullColorGamma",
                                       "m_CustomDrop",        "m_CustomEmphasis"};
constexpr uint32_t kPageBlockCount = 4;
constexpr uint32_t kBlockCount = sizeof(kBlockNames) / sizeof(kBlockNames[0]);
static_assert(kBlockCount == kPageBlockCount + CVyrSetting::kSendFamilyCount);

CVyrCdbData* BlockOf(CVyrSetting& model, uint32_t block, uint32_t source, uint32_t side, uint32_t window) {
  switch (block) {
    case 0:
      return model.WindowDataAt(source, side, window);
    case 1:
      return model.ReadControlAt(source, side, window);
    case 2:
      return model.OptionControlAt(source, side, window);
    case 3:
      return model.FilterControlAt(source, side, window);
    default:
      return model.SendDataAt(block - kPageBlockCount, source, side, window);
  }
}

// What a detection's bits per pixel make of a window; compression is kept
// except for line art, which the scanner sends uncompressed.
struct ImageType {
  uint32_t bpp;
  uint32_t composition;
  uint32_t bitsPerPixel;
  bool uncompressed;
};
constexpr ImageType kImageTypes[] = {
    {1, CVyrWindowData::kCompositionBiLevel, 1, true},
    {8, CVyrWindowData::kCompositionGray, 8, false},
    {24, CVyrWindowData::kCompositionRGB, 8, false},
};

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

void CVyrVSLumo::GetDetectionWindows(uint32_t side, DetectionWindowList& list) const {
  GetDetectionWindowList(side, list);
}

// ---------------------------------------------------------------- adding the windows

int32_t CVyrVSLumo::AddNewWindowForDetection() {
  DetectionWindowList list;
  int32_t frontCode = kVyrSuccess;
  GetDetectionWindows(FRONT, list);
  if (!list.empty()) {
    frontCode = AddNewWindowForDetectionSide(FRONT);
    if (frontCode != kVyrSuccess)
      LogError("CVyrVSLumo::AddNewWindowForDetection, AddNewWindowForDetectionSide(FRONT) failed(%d)", frontCode);
  }
  // The back is tried even when the front failed.
  int32_t backCode = kVyrSuccess;
  GetDetectionWindows(BACK, list);
  if (!list.empty()) {
    backCode = AddNewWindowForDetectionSide(BACK);
    if (backCode != kVyrSuccess)
      LogError("CVyrVSLumo::AddNewWindowForDetection, AddNewWindowForDetectionSide(BACK) failed(%d)", backCode);
  }
  return frontCode != kVyrSuccess ? frontCode : backCode;
}

int32_t CVyrVSLumo::AddNewWindowForDetectionSide(uint32_t side) {
  CLogFile::Printf("CVyrVSLumo::AddNewWindowForDetectionSide start");
  DetectionWindowList list;
  GetDetectionWindows(side, list);
  const uint32_t hostCount = GetHostWindowCount(side);
  const uint32_t count = hostCount + static_cast<uint32_t>(list.size());
  if (hostCount == 0) {
    CLogFile::Printf("CVyrVSLumo::AddNewWindowForDetectionSide exit(original count = 0)");
    return kVyrSuccess;
  }
  if (GetWindowCount(DRIVER, side) == count) {
    CLogFile::Printf("CVyrVSLumo::AddNewWindowForDetectionSide exit(already set)");
    return kVyrSuccess;
  }
  if (!SetWindowCountCoreSide(side, count, hostCount)) {
    LogError("CVyrVSLumo::AddNewWindowForDetectionSide, SetWindowCountCoreSide(%s, %d, %d) failed", SideName(side),
             static_cast<int>(count), static_cast<int>(hostCount));
    return kVyrErrorFailed;
  }
  const uint32_t shift = count - hostCount;
  for (uint32_t i = hostCount; i-- > 0;) {
    if (!CopyScanSettingsBetweenTwoWindows(side, side, i, i + shift)) {
      LogError(
          "CVyrVSLumo::AddNewWindowForDetectionSide, CopyScanSettingsBetweenTwoWindows for original(%s, %s, %d, %d) "
          "failed",
          SideName(side), SideName(side), static_cast<int>(i), static_cast<int>(i + shift));
      return kVyrErrorFailed;
    }
  }
  // With the host's windows in their places the list names its start
  // windows there.
  GetDetectionWindows(side, list);
  for (const DetectionWindowRecord& record : list) {
    // A negative index becomes one no side has, which the copy refuses.
    const uint32_t start = static_cast<uint32_t>(record.nBaseWindowID);
    const uint32_t index = static_cast<uint32_t>(record.nWindowID);
    if (!CopyScanSettingsBetweenTwoWindows(side, side, start, index)) {
      LogError(
          "CVyrVSLumo::AddNewWindowForDetectionSide, CopyScanSettingsBetweenTwoWindows for detection(%s, %s, %d, "
          "%d) failed",
          SideName(side), SideName(side), record.nBaseWindowID, record.nWindowID);
      return kVyrErrorFailed;
    }
    if (!ChangeNewWindowSetting(side, index, record.DetectionBySpecifiedImage)) {
      LogError("CVyrVSLumo::AddNewWindowForDetectionSide, ChangeNewWindowSetting(%s, %d) failed", SideName(side),
               record.nWindowID);
      return kVyrErrorFailed;
    }
  }
  CLogFile::Printf("CVyrVSLumo::AddNewWindowForDetectionSide end");
  return kVyrSuccess;
}

// ---------------------------------------------------------------- the detection's image

bool CVyrVSLumo::ChangeNewWindowSetting(uint32_t side, uint32_t index, const DETECTIONBYSPECIFIEDIMAGE& block) {
  CLogFile::Printf("CVyrVSLumo::ChangeNewWindowSetting start");
  CVyrWindowData* window = WindowDataAt(DRIVER, side, index);
  CVyrFilterSettingsElement* filter = FilterSettingsAt(DRIVER, side, index);
  if (index >= GetWindowCount(DRIVER, side) || window == nullptr || filter == nullptr) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, the %s side has no window %d", SideName(side),
             static_cast<int>(index));
    return false;
  }
  if (block.nBpp != 0 && !SetDetectionImageType(*window, *filter, block.nBpp)) return false;
  if (block.nResolution != 0 && !SetDetectionResolution(*window, *filter, block.nResolution)) return false;
  if (block.nBrightness != 0 && !window->SetValue(CVyrWindowData::Brightness, block.nBrightness)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetBrightness failed");
    return false;
  }
  if (block.nContrast != 0 && !window->SetValue(CVyrWindowData::Contrast, block.nContrast)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetBrightness failed");
    return false;
  }
  if (block.nBrightness != 0 || block.nContrast != 0) {
    // A downloaded gamma would undo the brightness and contrast asked for.
    if (!window->SetValue(CVyrWindowData::GRC, 0)) {
      LogError("CVyrVSLumo::ChangeNewWindowSetting, SetGammaMode failed");
      return false;
    }
    if (!ResetColorGammaMode(side, index)) {
      LogError("CVyrVSLumo::ChangeNewWindowSetting, SetColorGammaMode failed");
      return false;
    }
  }
  CLogFile::Printf("CVyrVSLumo::ChangeNewWindowSetting end");
  return true;
}

bool CVyrVSLumo::SetDetectionImageType(CVyrWindowData& window, CVyrFilterSettingsElement& filter, uint32_t bpp) {
  const ImageType* type = nullptr;
  for (const ImageType& candidate : kImageTypes) {
    if (candidate.bpp == bpp) type = &candidate;
  }
  if (type == nullptr) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, unknown bpp(%d)", static_cast<int>(bpp));
    return false;
  }
  const uint32_t compression = type->uncompressed ? 0 : window.GetValueOr(CVyrWindowData::CompType, 0);
  if (!window.SetValue(CVyrWindowData::ImageComposition, type->composition)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetImageComposition failed");
    return false;
  }
  if (!window.SetValue(CVyrWindowData::Bps, type->bitsPerPixel)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetBps failed");
    return false;
  }
  if (!window.SetValue(CVyrWindowData::CompType, compression)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetCompType failed");
    return false;
  }
  // The detection reads the image as it comes.
  if (filter.Has(kFilterSettingsV1)) {
    filter.Record()->nTextEnhancement = 0;
    filter.Record()->nAutoColor = 0;
  }
  return true;
}

bool CVyrVSLumo::SetDetectionResolution(CVyrWindowData& window, CVyrFilterSettingsElement& filter,
                                        uint32_t resolution) {
  const uint32_t oldX = window.GetValueOr(CVyrWindowData::XResolution, 0);
  const uint32_t oldY = window.GetValueOr(CVyrWindowData::YResolution, 0);
  if (!window.SetValue(CVyrWindowData::XResolution, resolution)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetXResolution failed");
    return false;
  }
  if (!window.SetValue(CVyrWindowData::YResolution, resolution)) {
    LogError("CVyrVSLumo::ChangeNewWindowSetting, SetYResolution failed");
    return false;
  }
  // The area is the library's own copy (never the host's record), in
  // pixels at the window's old resolutions.
  SCANFILTERSETTINGS& record = *filter.Record();
  DETECTBARCODEINFO* barcode = record.lpDetectBarcodeInfo;
  if (barcode != nullptr && record.bOwnDetectBarcodeInfo != 0 && (barcode->byFlags & kBarcodeAreaGiven) != 0 &&
      oldX != 0 && oldY != 0) {
    CLogFile::Printf("CVyrVSLumo::ChangeNewWindowSetting Barcode rect changed");
    CLogFile::Printf("old: top=%d, bottom=%d, left=%d, right=%d", barcode->nAreaTop, barcode->nAreaBottom,
                     barcode->nAreaLeft, barcode->nAreaRight);
    const auto scaled = [resolution](int32_t value, uint32_t old) {
      return int64_t{resolution} * int64_t{value} / int64_t{old};
    };
    const int64_t top = scaled(barcode->nAreaTop, oldY);
    const int64_t bottom = scaled(barcode->nAreaBottom, oldY);
    const int64_t left = scaled(barcode->nAreaLeft, oldX);
    const int64_t right = scaled(barcode->nAreaRight, oldX);
    if (!FitsInt32(top) || !FitsInt32(bottom) || !FitsInt32(left) || !FitsInt32(right)) {
      LogError("CVyrVSLumo::ChangeNewWindowSetting, the barcode area at %d dpi lies beyond 32 bits",
               static_cast<int>(resolution));
      return false;
    }
    barcode->nAreaTop = static_cast<int32_t>(top);
    barcode->nAreaBottom = static_cast<int32_t>(bottom);
    barcode->nAreaLeft = static_cast<int32_t>(left);
    barcode->nAreaRight = static_cast<int32_t>(right);
    CLogFile::Printf("new: top=%d, bottom=%d, left=%d, right=%d", barcode->nAreaTop, barcode->nAreaBottom,
                     barcode->nAreaLeft, barcode->nAreaRight);
  }
  if (filter.Has(kFilterSettingsV1)) record.dwFlags8 &= ~kFlag8AutoResolutionDetection;
  return true;
}

// ---------------------------------------------------------------- copying one window

bool CVyrVSLumo::CopyScanSettingsBetweenTwoWindows(uint32_t destinationSide, uint32_t sourceSide, uint32_t sourceIndex,
                                                   uint32_t destinationIndex) {
  CLogFile::Printf("CVyrVSLumo::CopyScanSettingsBetweenTwoWindows(%s, %s, %d, %d) start", SideName(destinationSide),
                   SideName(sourceSide), static_cast<int>(sourceIndex), static_cast<int>(destinationIndex));
  const auto exists = [this](uint32_t side, uint32_t index) {
    return IsValidSide(side) && index < GetWindowCount(DRIVER, side) && index < GetWindowCount(RESAMPLING, side);
  };
  if (!exists(sourceSide, sourceIndex) || !exists(destinationSide, destinationIndex)) {
    LogError(
        "CVyrVSLumo::CopyScanSettingsBetweenTwoWindows, window %d of the %s side or window %d of the %s side "
        "does not exist",
        static_cast<int>(sourceIndex), SideName(sourceSide), static_cast<int>(destinationIndex),
        SideName(destinationSide));
    return false;
  }
  try {
    if (!CopyScanFilterSettingsBetween(DRIVER, destinationSide, destinationIndex, DRIVER, sourceSide, sourceIndex))
      return false;
  } catch (const std::bad_alloc&) {
    LogError("CVyrVSLumo::CopyScanSettingsBetweenTwoWindows, the filter settings cannot be copied");
    return false;
  }
  for (uint32_t source : {static_cast<uint32_t>(DRIVER), static_cast<uint32_t>(RESAMPLING)}) {
    for (uint32_t block = 0; block < kBlockCount; ++block) {
      const CVyrCdbData* from = BlockOf(*this, block, source, sourceSide, sourceIndex);
      CVyrCdbData* to = BlockOf(*this, block, source, destinationSide, destinationIndex);
      if (from == nullptr || to == nullptr) return false;
      if (from->GetSize() == 0) {
        CLogFile::Printf("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBackCore, %s[%s][%s][%d].GetSize() == 0",
                         kBlockNames[block], SourceName(source), SideName(sourceSide), static_cast<int>(sourceIndex));
        continue;
      }
      if (from == to) continue;
      if (!to->Copy(from->GetData(), from->GetSize())) {
        LogError("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBackCore, %s[%s] copy failed from [%s][%d] to [%s][%d]",
                 kBlockNames[block], SourceName(source), SideName(sourceSide), static_cast<int>(sourceIndex),
                 SideName(destinationSide), static_cast<int>(destinationIndex));
        return false;
      }
    }
  }
  CLogFile::Printf("CVyrVSLumo::CopyScanSettingsBetweenTwoWindows end");
  return true;
}
