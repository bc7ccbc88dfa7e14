// CHECK SCAN SIZE: whether a scan with the stored settings fits, without
// scanning.
//
// The first half of SCAN runs (the host's settings translated and sent),
// then the scanner is given one fixed window over all the host's windows
// when it would cut each page to its detected size but a host window asks
// for a fixed size; then the page size is judged. A scanner that detects
// the size itself always fits. Otherwise the largest page image of the
// request (the largest resolutions, size and depth over the sides the
// scanner reads, times those sides) must fit the largest page image the
// library can hold. Nothing is scanned and no thread starts.
//
// While a batch runs nothing of that is rewritten or sent: its threads read
// the settings and its scanner thread talks to the scanner. The answer is
// then judged from the settings the batch scans with, the fixed window
// taken as it would be made, and the batch goes on as it was.
#include <algorithm>
#include <optional>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/image/VyrImageRaster.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"
#include "settings/VyrBlockFields.h"

using settingfields::FieldOf;

namespace {

// The answer to a request whose page would not fit.
constexpr int32_t kOverSize = 37;
constexpr uint32_t kAutoSizeByteCount = 11;
// The SET WINDOW CDB states the data length in bytes 6 to 8.
constexpr uint32_t kSetWindowLengthByte = 6;

// a x b, held at the largest value instead of wrapping.
uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

}  // namespace

int32_t CVyrVSLumo::SendWindowData(CVyrWindowData& window) {
  CVyrSetWindowCDB cdb;
  const uint32_t length = window.GetSize();
  uint8_t* bytes = cdb.GetPtr();
  if (length == 0 || length > 0xFFFFFF || bytes == nullptr) return kVyrErrorFailed;
  bytes[kSetWindowLengthByte] = static_cast<uint8_t>(length >> 16);
  bytes[kSetWindowLengthByte + 1] = static_cast<uint8_t>(length >> 8);
  bytes[kSetWindowLengthByte + 2] = static_cast<uint8_t>(length);
  return DriverExecWrite(bytes, window.GetPtr(), length);
}

int32_t CVyrVSLumo::SendScanModePage(CVyrDefineScanModeData& page) {
  CVyrDefineScanModeCDB cdb;
  const uint32_t length = page.GetSize();
  if (length == 0 || !cdb.SetValue(CVyrDefineScanModeCDB::ParameterListLength, length)) return kVyrErrorFailed;
  return DriverExecWrite(cdb.GetPtr(), page.GetPtr(), length);
}

bool CVyrVSLumo::IsFixedWindowNeededForCheckScanSize() const {
  return IsAutoSize(SCANNER, FRONT, 0) && IsAutoSizeOffInAnyWindow();
}

void CVyrVSLumo::GetHostWindowSpan(uint32_t& uly, uint32_t& lly) const {
  uly = 0xFFFFFFFFu;
  lly = 0;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    const uint32_t windows = GetWindowCount(DRIVER, side);
    uint32_t sideUly = windows == 0 ? 0 : 0xFFFFFFFFu;
    for (uint32_t w = 0; w < windows; ++w) {
      sideUly = std::min(sideUly, FieldOf(WindowDataAt(DRIVER, side, w), CVyrWindowData::UpperLeftY));
    }
    uly = std::min(uly, sideUly);
    lly = std::max(lly, static_cast<uint32_t>(GetBottom_MaxInAllWindow(DRIVER, side)));
  }
}

int32_t CVyrVSLumo::ChangeSettingForCheckScanSize() {
  CLogFile::Printf("CVyrVSLumo::ChangeSettingForCheckScanSize start");
  if (!IsFixedWindowNeededForCheckScanSize()) {
    CLogFile::Printf("CVyrVSLumo::ChangeSettingForCheckScanSize exit");
    return kVyrSuccess;
  }
  uint32_t uly = 0;
  uint32_t lly = 0;
  GetHostWindowSpan(uly, lly);
  CLogFile::Printf("CVyrVSLumo::ChangeSettingForCheckScanSize, uly=%d, lly=%d", static_cast<int32_t>(uly),
                   static_cast<int32_t>(lly));
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    if (CVyrWindowData* window = WindowDataAt(SCANNER, side, 0)) {
      window->SetValue(CVyrWindowData::UpperLeftY, uly);
      window->SetValue(CVyrWindowData::Length, lly - uly);
    }
    CVyrDefineScanModeData* page = ReadControlAt(SCANNER, side, 0);
    if (page != nullptr && page->GetSize() >= kAutoSizeByteCount) page->SetValue(CVyrDefineScanModeData::AutoSize, 0);
  }
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    if (window == nullptr) continue;
    if (const int32_t code = SendWindowData(*window); code != kVyrSuccess) {
      LogError("CVyrVSLumo::ChangeSettingForCheckScanSize, ExecWrite SetWindow failed(%d)", code);
      return code;
    }
  }
  const uint32_t first = GetWindowCount(SCANNER, FRONT) != 0 ? FRONT : BACK;
  if (CVyrDefineScanModeData* page = ReadControlAt(SCANNER, first, 0)) {
    if (const int32_t code = SendScanModePage(*page); code != kVyrSuccess) {
      LogError("CVyrVSLumo::ChangeSettingForCheckScanSize, ExecWrite DefineScanMode failed(%d)", code);
      return code;
    }
  }
  CLogFile::Printf("CVyrVSLumo::ChangeSettingForCheckScanSize end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::CheckScanSizeInDriver() { return JudgeScanSize(IsAutoSize(SCANNER, FRONT, 0), std::nullopt); }

int32_t CVyrVSLumo::CheckScanSizeOfRunningBatch() const {
  if (!IsFixedWindowNeededForCheckScanSize()) return JudgeScanSize(IsAutoSize(SCANNER, FRONT, 0), std::nullopt);
  // What the fixed window would span, without writing it.
  uint32_t uly = 0;
  uint32_t lly = 0;
  GetHostWindowSpan(uly, lly);
  return JudgeScanSize(false, lly - uly);
}

int32_t CVyrVSLumo::JudgeScanSize(bool scannerAutoSize, std::optional<uint32_t> length) const {
  CLogFile::Printf("CVyrVSLumo::CheckScanSizeInDriver start");
  if (scannerAutoSize) {
    CLogFile::Printf("CVyrVSLumo::CheckScanSizeInDriver, success(AutoSize)");
    return kVyrSuccess;
  }
  const uint64_t mud = GetMUD();
  if (mud == 0) {
    LogError("CVyrVSLumo::CheckScanSizeInDriver, mud==0");
    return kVyrErrorFailed;
  }
  uint64_t xres = 0;
  uint64_t yres = 0;
  uint64_t width = 0;
  uint64_t longest = 0;
  uint64_t bps = 0;
  uint64_t spp = 0;
  uint64_t pages = 0;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(SCANNER, side) == 0) continue;
    const CVyrWindowData* scanner = WindowDataAt(SCANNER, side, 0);
    uint16_t sideX = GetXResolution(SCANNER, side, 0);
    uint16_t sideY = GetYResolution(SCANNER, side, 0);
    for (uint32_t w = 0; w < GetWindowCount(DRIVER, side); ++w) {
      sideX = std::max(sideX, GetXResolution(DRIVER, side, w));
      sideY = std::max(sideY, GetYResolution(DRIVER, side, w));
    }
    xres = std::max<uint64_t>(xres, sideX);
    yres = std::max<uint64_t>(yres, sideY);
    width = std::max<uint64_t>(width, FieldOf(scanner, CVyrWindowData::Width));
    longest = std::max<uint64_t>(longest, length.value_or(FieldOf(scanner, CVyrWindowData::Length)));
    bps = std::max<uint64_t>(bps, FieldOf(scanner, CVyrWindowData::Bps));
    const bool colour = FieldOf(scanner, CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionRGB;
    spp = std::max<uint64_t>(spp, colour ? 3 : 1);
    ++pages;
  }
  // In 64 bits, the page size held at its largest: a line or a page beyond
  // 32 bits must not wrap into a size that seems to fit.
  const uint64_t widthPixels = width * xres / mud;
  const uint64_t sync = (bps * widthPixels * spp + 7) / 8;
  const uint64_t height = longest * yres / mud;
  const uint64_t size = SaturatingProduct(SaturatingProduct(height, sync), pages);
  const uint64_t threshold = CVyrImageRaster::kMaxImageBytes;
  CLogFile::Printf(
      "CVyrVSLumo::CheckScanSizeInDriver, width=%d, bps=%d, spp=%d, sync=%d, height=%d, pagenum=%d, size=%lld, "
      "th=%lld",
      static_cast<int32_t>(widthPixels), static_cast<int32_t>(bps), static_cast<int32_t>(spp),
      static_cast<int32_t>(sync), static_cast<int32_t>(height), static_cast<int32_t>(pages),
      static_cast<long long>(size), static_cast<long long>(threshold));
  if (size > threshold) {
    LogError("CVyrVSLumo::CheckScanSizeInDriver, over size(%lld)", static_cast<long long>(size));
    return kOverSize;
  }
  CLogFile::Printf("CVyrVSLumo::CheckScanSizeInDriver end");
  return kVyrSuccess;
}
