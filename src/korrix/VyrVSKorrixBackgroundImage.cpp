// The background image for warp correction: 50 lines of the empty paper
// path read through the scanner's image path, lit (window id 254), and kept
// per side as 8-bit images that every band filter of the scan receives.
//
// The scan's SCANNER window 0 and read-control page are saved, changed for
// the short 12-bit read, sent, read, then restored and sent again. A step
// that fails ends the read with its code; after the backup the changed
// settings stay until the next translation writes them anew.
//
// The conversion takes the 16-bit samples (12 significant bits) of the
// extended or separated image down to their top eight bits, in pixel
// order: one pass over H x W x samples, O(pixels).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/diagnostics/LogDump.h"
#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"
#include "korrix/SensorLineCoverage.h"
#include "korrix/VyrVSKorrix.h"
#include "korrix/VyrVSKorrixMerge.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kLitWindowId = 254;
constexpr uint32_t kBackgroundLines = 50;
constexpr uint32_t kBackgroundBps = 12;
constexpr int32_t kUnsupportedImage = -4501;
constexpr int32_t kNoFilter = -1;
// The filter step's form for a whole image of the SCANNER settings.
constexpr uint32_t kCompleteImage = 3;
constexpr uint32_t kScannerSource = 1;
constexpr const char* kDebugWriteValue = "DebugWriteBackgroundImage";

void DumpImage(const char* title, CVyrImageRaster& image) {
  HexDump(title, image.GetPtr(), image.GetPtr() != nullptr ? image.GetSize() : 0, 0);
}

void WriteDebugBitmap(CVyrImageRaster& image, const char* format, uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof(name), format, number);
  CVyrImageFile::SaveToFile(image, name);  // a dump that fails changes nothing
}

// The side an image of the read belongs to: its additional information's,
// else the front.
uint32_t SideOf(CVyrImageRasterAndInformation& image) {
  const ADDITIONALIMAGEINFORMATION* additional = image.GetAdditionalImageInformation();
  return additional != nullptr && additional->nSide == 1 ? 1u : 0u;
}

// The positions of a side's line the sensor never reads come out of the
// read as 0 (the front's last ones, the back's first ones, when the
// arranged line is not a whole number of the sensor's triples); they take
// the level of their nearest read neighbour, as the calibration lines do,
// so that the paper path shows no dark columns.
void FillUnreadBackgroundPositions(CVyrImageRaster& image, uint32_t side) {
  const uint32_t pixels = image.GetWidth();
  const uint32_t unread =
      korrix::UnreadSensorPositions(CVyrKorrixFilter::GetSensorKind(), image.GetXResolution(), pixels);
  const uint32_t spp = image.GetSpp() == 3 ? 3 : 1;
  for (uint64_t line = 0; unread != 0 && line < image.GetHeight(); ++line)
    korrix::FillUnreadSensorPositions(image.GetPtr() + line * image.GetSync(), pixels, spp, side, unread);
}

}  // namespace

int32_t CVyrVSKorrix::GetBackgroundImage() {
  CLogFile::Printf("CVyrVSKorrix::GetBackgroundImage start");
  if (!IsCorrectWarpSelected()) {
    CLogFile::Printf("CVyrVSKorrix::GetBackgroundImage exit");
    return kVyrSuccess;
  }
  struct Step {
    int32_t (CVyrVSKorrix::*run)();
    const char* failure;
  };
  static constexpr Step kSteps[] = {
      {&CVyrVSKorrix::BackupSetting_for_GetBackgroundImage,
       "CVyrVSKorrix::PrepareFilterSettings, BackupSetting_for_GetBackgroundImage failed(%d)"},
      {&CVyrVSKorrix::ChangeSetting_for_GetBackgroundImage,
       "CVyrVSKorrix::PrepareFilterSettings, ChangeSetting_for_GetBackgroundImage failed(%d)"},
      {&CVyrVSKorrix::SendSetting_for_GetBackgroundImage,
       "CVyrVSKorrix::PrepareFilterSettings, SendSetting_for_GetBackgroundImage failed(%d)"},
      {&CVyrVSKorrix::ReadImage_for_GetBackgroundImage,
       "CVyrVSKorrix::PrepareFilterSettings, ReadImage_for_GetBackgroundImage failed(%d)"},
      {&CVyrVSKorrix::RestoreSetting_for_GetBackgroundImage,
       "CVyrVSKorrix::PrepareFilterSettings, RestoreSetting_for_GetBackgroundImage failed(%d)"},
      // The scan's own settings go out again.
      {&CVyrVSKorrix::SendSetting_for_GetBackgroundImage,
       "CVyrVSKorrix::PrepareFilterSettings, SendSetting_for_GetBackgroundImage failed(%d)"},
  };
  for (const Step& step : kSteps) {
    if (const int32_t code = (this->*step.run)(); code != kVyrSuccess) {
      LogError(step.failure, code);
      return code;
    }
  }
  CLogFile::Printf("CVyrVSKorrix::GetBackgroundImage end");
  return kVyrSuccess;
}

// ------------------------------------------------------------ the settings

int32_t CVyrVSKorrix::BackupSetting_for_GetBackgroundImage() {
  CLogFile::Printf("CVyrVSKorrix::BackupSetting_for_GetBackgroundImage start");
  if (const int32_t code = CopyBackgroundSettings(
          false, "CVyrVSKorrix::BackupSetting_for_GetBackgroundImage, copy SetWindow(side=%d) failed",
          "CVyrVSKorrix::BackupSetting_for_GetBackgroundImage, copy ReadControlData(side=%d) failed");
      code != kVyrSuccess) {
    return code;
  }
  CLogFile::Printf("CVyrVSKorrix::BackupSetting_for_GetBackgroundImage end");
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ChangeSetting_for_GetBackgroundImage() {
  CLogFile::Printf("CVyrVSKorrix::ChangeSetting_for_GetBackgroundImage start");
  // Every side is checked before any is changed: a window whose length
  // cannot be worked out sends nothing.
  uint32_t lengths[kSideCount] = {};
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    const CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    const uint64_t yResolution = window != nullptr ? window->GetValueOr(CVyrWindowData::YResolution, 0) : 0;
    if (yResolution == 0 || ReadControlAt(SCANNER, side, 0) == nullptr) {
      LogError("CVyrVSKorrix::ChangeSetting_for_GetBackgroundImage, the %s window has no Y resolution",
               GetSideName(side));
      return kVyrErrorFailed;
    }
    lengths[side] = static_cast<uint32_t>(uint64_t{GetMUD()} * kBackgroundLines / yResolution);
  }
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    window->SetValue(CVyrWindowData::Length, lengths[side]);
    window->SetValue(CVyrWindowData::Bps, kBackgroundBps);
  }
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    CVyrDefineScanModeData* page = ReadControlAt(SCANNER, side, 0);
    page->SetBatch(false);
    page->SetAutoSize(false);
  }
  CLogFile::Printf("CVyrVSKorrix::ChangeSetting_for_GetBackgroundImage end");
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::SendSetting_for_GetBackgroundImage() {
  CLogFile::Printf("CVyrVSKorrix::SendSetting_for_GetBackgroundImage start");
  const bool front = GetWindowCount(SCANNER, FRONT) != 0;
  const bool back = GetWindowCount(SCANNER, BACK) != 0;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    const int32_t code = window != nullptr ? SendWindowBlock(*window) : kVyrErrorFailed;
    if (code != kVyrSuccess) {
      LogError("CVyrVSKorrix::BackupSetting_for_GetBackgroundImage, ExecWrite SetWindow failed(%d)", code);
      return code;
    }
  }
  if (!front && !back) {
    LogError("CVyrVSKorrix::SendSetting_for_GetBackgroundImage, !bIsFront && !bIsBack");
    return kVyrErrorFailed;
  }
  CVyrDefineScanModeData* frontPage = ReadControlAt(SCANNER, FRONT, 0);
  CVyrDefineScanModeData* backPage = ReadControlAt(SCANNER, BACK, 0);
  CVyrDefineScanModeData selected;
  CVyrDefineScanModeData* page = front ? frontPage : backPage;
  if (front && back) {
    if (frontPage == nullptr || backPage == nullptr ||
        !SelectReadControlDataForBackgroundImage(*frontPage, *backPage, selected)) {
      LogError("CVyrVSKorrix::SendSetting_for_GetBackgroundImage, the read-control page cannot be chosen");
      return kVyrErrorException;
    }
    page = &selected;
  }
  const int32_t code = page != nullptr ? SendScanModeBlock(*page) : kVyrErrorFailed;
  if (code != kVyrSuccess) {
    LogError("CVyrVSKorrix::BackupSetting_for_GetBackgroundImage, ExecWrite SetScanParam_Read failed(%d)", code);
    return code;
  }
  CLogFile::Printf("CVyrVSKorrix::SendSetting_for_GetBackgroundImage end");
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::RestoreSetting_for_GetBackgroundImage() {
  CLogFile::Printf("CVyrVSKorrix::RestoreSetting_for_GetBackgroundImage start");
  if (const int32_t code = CopyBackgroundSettings(
          true, "CVyrVSKorrix::RestoreSetting_for_GetBackgroundImage, copy SetWindow(side=%d) failed",
          "CVyrVSKorrix::RestoreSetting_for_GetBackgroundImage, copy ReadControlData(side=%d) failed");
      code != kVyrSuccess) {
    return code;
  }
  CLogFile::Printf("CVyrVSKorrix::RestoreSetting_for_GetBackgroundImage end");
  return kVyrSuccess;
}

// The windows of every scanned side first, then their read-control pages,
// from the SCANNER copy into the backup or back.
int32_t CVyrVSKorrix::CopyBackgroundSettings(bool restore, const char* windowFailure, const char* pageFailure) {
  const auto copy = [restore](CVyrCdbData* scanner, CVyrCdbData& kept) {
    if (scanner == nullptr) return false;
    CVyrCdbData& to = restore ? *scanner : kept;
    const CVyrCdbData& from = restore ? kept : *scanner;
    return to.Copy(from.GetData(), from.GetSize());
  };
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) != 0 && !copy(WindowDataAt(SCANNER, side, 0), m_BackupWindowData[side])) {
      LogError(windowFailure, side);
      return kVyrErrorException;
    }
  }
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) != 0 && !copy(ReadControlAt(SCANNER, side, 0), m_BackupReadControlData[side])) {
      LogError(pageFailure, side);
      return kVyrErrorException;
    }
  }
  return kVyrSuccess;
}

// ------------------------------------------------------------ the read

int32_t CVyrVSKorrix::ReadImage_for_GetBackgroundImage() {
  CLogFile::Printf("CVyrVSKorrix::ReadImage_for_GetBackgroundImage start");
  if (m_bMultiStream == 0) {
    LogError("CVyrVSKorrix::ReadImage_for_GetBackgroundImage, front and back do not come in one stream");
    return kVyrErrorFailed;
  }
  if (const int32_t code = ReadImage_for_GetBackgroundImage_complexed(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::ReadImage_for_GetBackgroundImage, complexed failed(%d)", code);
    return code;
  }
  CLogFile::Printf("CVyrVSKorrix::ReadImage_for_GetBackgroundImage end");
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed() {
  CLogFile::Printf("CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed start");
  CVyrImageRasterAndInformation image;
  if (const int32_t code = ScanAdjustImage(image, kLitWindowId); code != kVyrSuccess) return code;
  DumpImage("BackgroundImage", image);
  for (CVyrImageRasterAndInformation& kept : m_BackgroundImage) {
    CVyrImageRasterAndInformation empty;
    kept.Attach(empty);
  }
  std::unique_ptr<CVyrKorrixFilter> filter(CreateFilterObject());
  if (filter == nullptr) {
    LogError("CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed, CreateFilterObject failed");
    return kNoFilter;
  }
  const uint32_t number = m_GeneralKey.QueryDWORDValue(kDebugWriteValue, 0);
  if (GetScanSideCount() == 1) {
    if (!filter->ImageExtend16(image, kCompleteImage, kScannerSource, 0, FRONT)) {
      LogError("CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed, ArrayCollect failed");
      return kNoFilter;
    }
    if (const int32_t code = Change12in16_to_8_for_GetBackgroundImage(image); code != kVyrSuccess) {
      LogError(
          "CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed, Change12in16_to_8_for_GetBackgroundImage for "
          "simplex failed(%d)",
          code);
      return code;
    }
    if (number != 0) WriteDebugBitmap(image, "BackgroundImageSimplext%u.bmp", number);
    DumpImage("BackgroundImage", image);
    m_BackgroundImage[FRONT].Attach(image);
  } else {
    CVyrImageRasterAndInformation back;
    if (!filter->Separate(image, back)) {
      LogError("CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed, Separate failed");
      return kNoFilter;
    }
    ADDITIONALIMAGEINFORMATION additional{};
    additional.cbSize = sizeof(additional);
    additional.nSide = 1;
    back.SetAdditionalImageInformation(&additional);
    if (const int32_t code = Change12in16_to_8_for_GetBackgroundImage(image); code != kVyrSuccess) {
      LogError(
          "CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed, Change12in16_to_8_for_GetBackgroundImage for "
          "front failed(%d)",
          code);
      return code;
    }
    if (const int32_t code = Change12in16_to_8_for_GetBackgroundImage(back); code != kVyrSuccess) {
      LogError(
          "CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed, Change12in16_to_8_for_GetBackgroundImage for "
          "back failed(%d)",
          code);
      return code;
    }
    if (number != 0) {
      WriteDebugBitmap(image, "BackgroundImageFront%u.bmp", number);
      WriteDebugBitmap(back, "BackgroundImageBack%u.bmp", number);
    }
    DumpImage("BackgroundImage front", image);
    DumpImage("BackgroundImage back", back);
    m_BackgroundImage[FRONT].Attach(image);
    m_BackgroundImage[BACK].Attach(back);
  }
  if (number != 0) m_GeneralKey.SetDWORDValue(number + 1, kDebugWriteValue);
  CLogFile::Printf("CVyrVSKorrix::ReadImage_for_GetBackgroundImage_complexed end");
  return kVyrSuccess;
}

// ------------------------------------------------------------ 16 to 8 bits

int32_t CVyrVSKorrix::Change12in16_to_8_for_GetBackgroundImage(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrVSKorrix::Change12in16_to_8_for_GetBackgroundImage start");
  if (image.GetBps() != 16) {
    LogError("CVyrVSKorrix::Change12in16_to_8_for_GetBackgroundImage, unsupported bps(%d)",
             static_cast<int>(image.GetBps()));
    return kUnsupportedImage;
  }
  const uint32_t spp = image.GetSpp() == 3 ? 3 : 1;
  const bool planes = spp == 3 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER);
  const uint64_t sourceSync = image.GetSync() & ~1u;
  const uint64_t sourceStep = planes ? 3 * sourceSync : sourceSync;
  // The samples one source line (one plane) holds bound the width, and the
  // bytes the image holds bound the lines.
  const uint64_t lineSamples = planes ? sourceSync / 2 : sourceSync / (2 * uint64_t{spp});
  const uint64_t width = std::min<uint64_t>(
      GetMaxWidthInPixelsAtResolution(SCANNER, SideOf(image), 0, image.GetXResolution()), lineSamples);
  const uint64_t size = image.GetPtr() != nullptr ? image.GetSize() : 0;
  const uint64_t height = sourceStep == 0 ? 0 : std::min<uint64_t>(image.GetHeight(), size / sourceStep);

  VYRIMAGEINFO record = *image.GetImageInfo();
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(height);
  record.lBps = 8;
  record.lSync = static_cast<int32_t>(spp * width);
  record.lRGBOrder = PIXEL_ORDER;
  CVyrImageRaster converted;
  if (width == 0 || height == 0 || !converted.CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten)) {
    LogError("CVyrVSKorrix::Change12in16_to_8_for_GetBackgroundImage, CreateImageEx failed");
    return kUnsupportedImage;
  }
  const uint8_t* source = image.GetPtr();
  uint8_t* target = converted.GetPtr();
  const uint64_t targetSync = converted.GetSync();
  for (uint64_t line = 0; line < height; ++line) {
    const uint8_t* from = source + line * sourceStep;
    uint8_t* to = target + line * targetSync;
    for (uint64_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < spp; ++c) {
        const uint64_t at = planes ? c * sourceSync + 2 * x : 2 * (x * spp + c);
        uint16_t sample;
        std::memcpy(&sample, from + at, sizeof(sample));
        to[x * spp + c] = static_cast<uint8_t>(std::min<uint16_t>(sample >> 4, 255));
      }
    }
  }
  FillUnreadBackgroundPositions(converted, SideOf(image));
  // The image keeps its results, states and side data; its pixels change.
  static_cast<CVyrImageRaster&>(image).Attach(converted);
  CLogFile::Printf("CVyrVSKorrix::Change12in16_to_8_for_GetBackgroundImage end");
  return kVyrSuccess;
}
