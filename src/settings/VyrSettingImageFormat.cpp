// Image format of a window: bits and samples per pixel, colour class,
// compression and rotation. Fields of a block too short to hold them read
// as 0.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using namespace settingfields;

// Bps counts the bits of one sample, so an RGB window has three times as many per pixel: 8 becomes
// 24. Other compositions count as one sample, in step with GetSamplesPerPixel.
uint16_t CVyrSetting::GetBitsPerPixel(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  const uint32_t bps = FieldOf(data, CVyrWindowData::Bps);
  const bool rgb = FieldOf(data, CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionRGB;
  return static_cast<uint16_t>(rgb ? bps * 3 : bps);
}

uint32_t CVyrSetting::GetSamplesPerPixel(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(WindowDataAt(source, side, window), CVyrWindowData::ImageComposition) ==
                 CVyrWindowData::kCompositionRGB
             ? 3
             : 1;
}

// Compositions other than gray and RGB fall into class 0, so class 0 does not prove that the
// window was set to bi-level.
uint32_t CVyrSetting::GetColorClass(uint32_t source, uint32_t side, uint32_t window) const {
  switch (FieldOf(WindowDataAt(source, side, window), CVyrWindowData::ImageComposition)) {
    case CVyrWindowData::kCompositionGray:
      return 1;
    case CVyrWindowData::kCompositionRGB:
      return 2;
    default:
      return 0;
  }
}

bool CVyrSetting::SetColorClass(uint32_t side, uint32_t colorClass) {
  // Indexed by colour class, so the order must mirror the numbers that GetColorClass returns.
  static constexpr uint32_t kComposition[] = {CVyrWindowData::kCompositionBiLevel, CVyrWindowData::kCompositionGray,
                                              CVyrWindowData::kCompositionRGB};
  // Must come before the table is indexed. The write then goes to window 0 of the SCANNER side
  // alone.
  if (colorClass >= 3) return false;
  return SetField(WindowDataAt(SCANNER, side, 0), CVyrWindowData::ImageComposition, kComposition[colorClass]);
}

uint32_t CVyrSetting::GetCompType(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(WindowDataAt(source, side, window), CVyrWindowData::CompType);
}

uint32_t CVyrSetting::GetCompressionArgument(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(WindowDataAt(source, side, window), CVyrWindowData::CompressionArgument);
}

// JPEG chosen in the window wins over the transfer type: CompType 128 with transfer type 1 stays
// 128. Otherwise type 1 forces 0 and type 2 forces JPEG, whatever the window asks.
// IsCompressionDifferentInSide compares these results, not the raw CompType.
uint32_t CVyrSetting::GetScannerCompressionType(uint32_t side, uint32_t window) const {
  constexpr uint32_t kJpeg = 128;
  const uint32_t compType = GetCompType(DRIVER, side, window);
  if (compType == kJpeg) return kJpeg;
  switch (GetScannerTransferType(DRIVER, side, window)) {
    case 1:
      return 0;
    case 2:
      return kJpeg;
    default:
      return compType;
  }
}

bool CVyrSetting::IsBinaryReadNotOneBit(uint32_t side, uint32_t window) const {
  const uint32_t composition = FieldOf(WindowDataAt(DRIVER, side, window), CVyrWindowData::ImageComposition);
  if (composition == CVyrWindowData::kCompositionGray || composition == CVyrWindowData::kCompositionRGB) return false;
  // The window index applies to the DRIVER side of the question; the scanner's depth is taken from
  // its window 0. A missing Bps reads as 0 and so also counts as not one bit.
  return FieldOf(WindowDataAt(SCANNER, side, 0), CVyrWindowData::Bps) != 1;
}

uint32_t CVyrSetting::GetRotation(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  // Tested here rather than through FieldOf so that a missing rotation leaves a log line; the
  // caller still sees 0, the same as a stored 0.
  if (data == nullptr || !data->HasField(CVyrWindowData::Rotation)) {
    CLogFile::Printf("CVyrWindowData::GetRotation");
    return 0;
  }
  return data->GetRotation();
}
