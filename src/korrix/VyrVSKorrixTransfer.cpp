// The transfer format between scanner and library.
//
// The image data travel from the scanner in a format this library chooses,
// whatever the host finally receives: the library decompresses, extends and
// converts them itself. Three DWORD values of the General key steer it and
// are read on every question:
//   "Is12BitTransfer"                               nonzero: colour and gray with 12 bits (absent: 8)
//   "TRANSFER_TYPE_BETWEEN_VS_AND_SCANNER"          0 automatic, 1 uncompressed, 2 JPEG (absent: 1)
//   "TRANSFER_JPEG_ARGUMENT_BETWEEN_VS_AND_SCANNER" the JPEG quality 0 to 100 (absent: from the windows)
// A value out of range falls back as stated, with an error line. Every
// answer holds for the whole scan and reads the DRIVER windows.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"

namespace {

using W = CVyrWindowData;

constexpr const char* k12BitTransfer = "Is12BitTransfer";
constexpr const char* kTransferType = "TRANSFER_TYPE_BETWEEN_VS_AND_SCANNER";
constexpr const char* kJpegArgument = "TRANSFER_JPEG_ARGUMENT_BETWEEN_VS_AND_SCANNER";

enum : uint32_t { kTransferAutomatic = 0, kTransferUncompressed = 1, kTransferJpeg = 2 };
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kJpeg = 128;
// Any value above 100 is no quality: the windows decide.
constexpr uint32_t kNoJpegArgument = 0xFFFFFFFFu;
constexpr uint32_t kMaxJpegArgument = 100;
constexpr uint32_t kMinComputedJpegArgument = 90;

}  // namespace

uint16_t CVyrVSKorrix::GetReadBps() const {
  const bool twelveBits = m_GeneralKey.QueryDWORDValue(k12BitTransfer, 0) != 0;
  if (IsColorReadRequired() || IsGrayReadRequired()) return twelveBits ? 12 : 8;
  if (!twelveBits) return 1;
  LogError("CVyrVSKorrix::GetReadBps, Registry Key \"Is12BitTransfer\" is ON nevertheless binary scan");
  return 12;
}

bool CVyrVSKorrix::IsWindowCompressionTypeDifferentInSide(uint32_t side) const {
  const uint32_t count = GetWindowCount(DRIVER, side);
  const uint32_t first = GetDriverWindowValue(side, 0, W::CompType);
  for (uint32_t window = 1; window < count; ++window) {
    if (GetDriverWindowValue(side, window, W::CompType) != first) return true;
  }
  return false;
}

uint32_t CVyrVSKorrix::GetReadCompressionType() const {
  // A binary read is never compressed.
  if (GetReadBps() == 1) return kUncompressed;
  switch (m_GeneralKey.QueryDWORDValue(kTransferType, kTransferUncompressed)) {
    case kTransferUncompressed:
      return kUncompressed;
    case kTransferJpeg:
      return kJpeg;
    case kTransferAutomatic:
      break;
    default:
      LogError("CVyrVSKorrix::GetReadCompressionType, unknown compression type");
      return kUncompressed;
  }
  // Automatic: as the host windows ask, when they agree.
  if (IsBinaryOutputOnly()) return kJpeg;
  const bool front = GetWindowCount(DRIVER, FRONT) != 0;
  const bool back = GetWindowCount(DRIVER, BACK) != 0;
  if ((front && IsCompressionDifferentInSide(FRONT)) || (back && IsCompressionDifferentInSide(BACK)))
    return kUncompressed;
  if (front && back && GetScannerCompressionType(BACK, 0) != GetScannerCompressionType(FRONT, 0)) return kUncompressed;
  return GetScannerCompressionType(GetFirstPresentSide(DRIVER), 0);
}

uint32_t CVyrVSKorrix::GetReadCompressionArgument() const {
  const uint32_t type = GetReadCompressionType();
  if (type == kUncompressed) return 0;
  if (type != kJpeg) {
    // In automatic mode a host window's own code that is no JPEG.
    LogError("CVyrVSKorrix::GetReadCompressionArgument, unknown compression type");
    return 0;
  }
  const uint32_t registry = m_GeneralKey.QueryDWORDValue(kJpegArgument, kNoJpegArgument);
  if (registry <= kMaxJpegArgument) return registry;

  uint32_t largest = 0;
  for (uint32_t side : {FRONT, BACK}) {
    for (uint32_t window = 0; window < GetWindowCount(DRIVER, side); ++window)
      largest = std::max(largest, GetDriverWindowValue(side, window, W::CompressionArgument) & 0xFFFFu);
  }
  const uint32_t clamped = std::clamp(largest, kMinComputedJpegArgument, kMaxJpegArgument);
  const bool front = GetWindowCount(DRIVER, FRONT) != 0;
  const bool back = GetWindowCount(DRIVER, BACK) != 0;
  const bool sidesAgree =
      !(front && back) || GetDriverWindowValue(FRONT, 0, W::CompType) == GetDriverWindowValue(BACK, 0, W::CompType);
  const bool windowsAgree =
      !IsWindowCompressionTypeDifferentInSide(FRONT) && !IsWindowCompressionTypeDifferentInSide(BACK);
  // Uncompressed host windows read as JPEG get a quality of 90.
  if (windowsAgree && sidesAgree && GetDriverWindowValue(GetFirstPresentSide(DRIVER), 0, W::CompType) == 0)
    return kMinComputedJpegArgument;
  return clamped;
}
