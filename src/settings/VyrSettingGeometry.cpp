// Window geometry of the settings model: pixel sizes of the windows, the
// maximum sizes the scanner allows, and the maxima and minimum over the
// windows of a side.
//
// Sizes are given in 1/MUD inch; pixels at resolution R are size x R / MUD,
// truncated. Unsigned results are computed in unsigned 32-bit arithmetic
// (the product wraps before the division, as the scanner's firmware does),
// signed results in signed 32-bit arithmetic with the same wrap. A divisor
// of 0 (MUD, a base resolution) gives 0 instead of a fault. Fields of a
// block too short to hold them read as 0.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using namespace settingfields;

namespace {

// Example: size 10200 at resolution 300 with MUD 1200 gives 3060000 / 1200 = 2550 pixels. A
// product of 2^32 or more wraps first, so the result is then small rather than too large.
uint32_t UnsignedPixels(uint32_t size, uint32_t resolution, uint32_t mud) {
  return mud != 0 ? static_cast<uint32_t>(size * resolution) / mud : 0;
}

// The product is formed unsigned because signed overflow would be undefined behaviour, and is then
// read back as signed. Example: size -100 at resolution 300 with MUD 1200 gives -30000 / 1200 =
// -25.
int32_t SignedPixels(int32_t size, uint32_t resolution, uint32_t mud) {
  if (mud == 0) return 0;
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(size) * resolution);
  // Without the cast of the divisor the negative product would be converted to unsigned and give a
  // huge result. The division truncates toward zero: -2100 / 1200 is -1, not -2.
  return product / static_cast<int32_t>(mud);
}

// The maximum sizes use 64-bit products, which do not wrap as the window conversions above do. A
// zero denominator, such as a base resolution that was not reported, gives 0.
int64_t Divide64(int64_t numerator, int64_t denominator) { return denominator != 0 ? numerator / denominator : 0; }

}  // namespace

// ---------------------------------------------------------------- pixel conversions

uint16_t CVyrSetting::GetMUD() const {
  // Keeps the low 16 bits of the field. A missing field gives 0, which turns the pixel conversions
  // in this file into 0 as well.
  return static_cast<uint16_t>(m_ModeSelect.GetValueOr(CVyrModeSelectData::MUD, 0));
}

uint16_t CVyrSetting::GetXResolution(uint32_t source, uint32_t side, uint32_t window) const {
  return static_cast<uint16_t>(FieldOf(WindowDataAt(source, side, window), CVyrWindowData::XResolution));
}

uint16_t CVyrSetting::GetYResolution(uint32_t source, uint32_t side, uint32_t window) const {
  return static_cast<uint16_t>(FieldOf(WindowDataAt(source, side, window), CVyrWindowData::YResolution));
}

uint32_t CVyrSetting::GetWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  return GetWidthInPixelsOfModel(source, side, window);
}

// Width goes with the window's X resolution and length with its Y resolution; the two may differ
// within one window.
uint32_t CVyrSetting::GetWidthInPixelsOfModel(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  return UnsignedPixels(FieldOf(data, CVyrWindowData::Width), FieldOf(data, CVyrWindowData::XResolution), GetMUD());
}

uint32_t CVyrSetting::GetLengthInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  return UnsignedPixels(FieldOf(data, CVyrWindowData::Length), FieldOf(data, CVyrWindowData::YResolution), GetMUD());
}

// The block field is read unsigned and reinterpreted as signed, so a window that starts before the
// origin gets a negative position.
int32_t CVyrSetting::GetULXInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  return SignedPixels(static_cast<int32_t>(FieldOf(data, CVyrWindowData::UpperLeftX)),
                      FieldOf(data, CVyrWindowData::XResolution), GetMUD());
}

int32_t CVyrSetting::GetULYInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  return SignedPixels(static_cast<int32_t>(FieldOf(data, CVyrWindowData::UpperLeftY)),
                      FieldOf(data, CVyrWindowData::YResolution), GetMUD());
}

// Uses the caller's resolution in place of the window's own, for sizing the same area at another
// resolution.
uint32_t CVyrSetting::GetWidthInPixelsAt(uint32_t source, uint32_t side, uint32_t window, uint32_t resolution) const {
  return UnsignedPixels(FieldOf(WindowDataAt(source, side, window), CVyrWindowData::Width), resolution, GetMUD());
}

uint32_t CVyrSetting::GetResamplingLengthInPixelsAt(uint32_t side, uint32_t window, uint32_t resolution) const {
  return UnsignedPixels(FieldOf(WindowDataAt(RESAMPLING, side, window), CVyrWindowData::Length), resolution, GetMUD());
}

int32_t CVyrSetting::GetULXInPixelsAt(uint32_t source, uint32_t side, uint32_t window, uint32_t resolution) const {
  return SignedPixels(static_cast<int32_t>(FieldOf(WindowDataAt(source, side, window), CVyrWindowData::UpperLeftX)),
                      resolution, GetMUD());
}

// The unsigned subtraction may wrap; the cast restores the sign. Example: resampling at 100 and
// driver at 400 give -300, which at resolution 300 and MUD 1200 is -75 pixels. Subtracting before
// converting rounds once: positions 5 and 3 give 0 here, while converting each first would give 1
// - 0 = 1.
int32_t CVyrSetting::GetResamplingOffsetXInPixels(uint32_t side, uint32_t window, uint32_t resolution) const {
  const uint32_t difference = FieldOf(WindowDataAt(RESAMPLING, side, window), CVyrWindowData::UpperLeftX) -
                              FieldOf(WindowDataAt(DRIVER, side, window), CVyrWindowData::UpperLeftX);
  return SignedPixels(static_cast<int32_t>(difference), resolution, GetMUD());
}

int32_t CVyrSetting::GetResamplingOffsetYInPixels(uint32_t side, uint32_t window, uint32_t resolution) const {
  const uint32_t difference = FieldOf(WindowDataAt(RESAMPLING, side, window), CVyrWindowData::UpperLeftY) -
                              FieldOf(WindowDataAt(DRIVER, side, window), CVyrWindowData::UpperLeftY);
  return SignedPixels(static_cast<int32_t>(difference), resolution, GetMUD());
}

// ---------------------------------------------------------------- maximum sizes

bool CVyrSetting::IsPlatenSelected() const {
  // The SCANNER window count picks the side, but the platen flag is then read from that side's
  // DRIVER block. BACK is also the choice when neither side has a window.
  const uint32_t side = m_WindowCount[SCANNER][FRONT] != 0 ? FRONT : BACK;
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::Platen) != 0;
}

// Converts the inquiry's width from dots at the base resolution to 1/MUD inch. Example: 5100 dots
// at base 600 with MUD 1200 give 1200 * 5100 / 600 = 10200.
int64_t CVyrSetting::GetMaxWidth(uint32_t source) const {
  if (source > SCANNER) return 0;  // the inquiry data exist for DRIVER and SCANNER only
  const CVyrInquiryExData& inquiry = m_InquiryEx[source];
  const int64_t width = IsPlatenSelected() ? inquiry.GetPlatenWidth() : inquiry.GetMaxWidth();
  return Divide64(int64_t{GetMUD()} * width, inquiry.GetBaseXResolution());
}

int64_t CVyrSetting::GetMaxLength() const {
  const CVyrInquiryExData& inquiry = m_InquiryEx[SCANNER];
  const int64_t length = IsPlatenSelected() ? inquiry.GetPlatenLength() : inquiry.GetMaxLength();
  return Divide64(int64_t{GetMUD()} * length, inquiry.GetBaseYResolution());
}

// Truncates twice, first to 1/MUD inch in GetMaxWidth and then to pixels, so the result can be
// slightly below a direct conversion. A source without inquiry data gives 0.
uint32_t CVyrSetting::GetMaxWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  return static_cast<uint32_t>(Divide64(GetMaxWidth(source) * GetXResolution(source, side, window), int64_t{GetMUD()}));
}

// Side and window do not affect the result; the limit depends on source and resolution alone.
uint32_t CVyrSetting::GetMaxWidthInPixelsAtResolution(uint32_t source, uint32_t side, uint32_t window,
                                                      uint32_t resolution) const {
  return GetMaxWidthInPixelsAtResolutionOfModel(source, resolution);
}

uint32_t CVyrSetting::GetMaxWidthInPixelsAtResolutionOfModel(uint32_t source, uint32_t resolution) const {
  return static_cast<uint32_t>(Divide64(GetMaxWidth(source) * int64_t{resolution}, int64_t{GetMUD()}));
}

// Window 0 supplies the Y resolution for the whole side.
uint32_t CVyrSetting::GetMaxLengthInLines(uint32_t side) const {
  return static_cast<uint32_t>(Divide64(GetMaxLength() * GetYResolution(SCANNER, side, 0), int64_t{GetMUD()}));
}

// Unlike GetMaxWidth, this takes no account of the platen.
int64_t CVyrSetting::GetImageWidth(uint32_t source) const {
  if (source > SCANNER) return 0;
  const CVyrInquiryExData& inquiry = m_InquiryEx[source];
  return Divide64(int64_t{GetMUD()} * inquiry.GetImageWidth(), inquiry.GetBaseXResolution());
}

int64_t CVyrSetting::GetExtendedMaxLength() const {
  const CVyrInquiryExData& inquiry = m_InquiryEx[SCANNER];
  return Divide64(int64_t{GetMUD()} * inquiry.GetExtendedMaxLength(), inquiry.GetBaseYResolution());
}

uint32_t CVyrSetting::GetMaxImageLengthInLines(uint32_t side) const {
  // K: 30000 scaled by maximum over extended maximum length, rounded up.
  const int64_t extended = GetExtendedMaxLength();
  // Adding extended - 1 makes the division round up: a ratio of 1 to 7 gives 4286, not 4285.
  // Without an extended length the ratio counts as 1.
  const int64_t k = extended == 0 ? 30000 : (GetMaxLength() * 30000 + extended - 1) / extended;
  const int64_t y = GetYResolution(SCANNER, side, 0);
  // The inner division truncates and the outer one rounds up, so the terms must not be merged.
  // Example: k = 30000 gives 30207 / 8 = 3775, and with y = 300 the result is (1132500 + 253) /
  // 254 = 4459.
  return static_cast<uint32_t>((y * ((k + 207) / 8) + 253) / 254);
}

// Converts the service offset from micrometres to lines, 25400 micrometres being one inch: 2540 at
// resolution 300 gives 30 lines. The offset may be negative and then truncates toward zero.
int32_t CVyrSetting::GetTopOffsetInLines() const {
  const uint32_t firstSide = m_WindowCount[SCANNER][FRONT] != 0 ? FRONT : BACK;
  const bool backFirst = FieldOf(ReadControlAt(SCANNER, firstSide, 0), CVyrDefineScanModeData::ScanSide) != 0;
  // The ScanSide field of the first side with windows decides whose resolution counts, since front
  // and back may be set differently.
  const int64_t resolution = GetYResolution(SCANNER, backFirst ? BACK : FRONT, 0);
  const int64_t micrometres = static_cast<int32_t>(FieldOf(&m_ReadServiceData, CVyrReadData::ServiceTopOffset));
  return static_cast<int32_t>(resolution * micrometres / 25400);
}

// The same offset in 1/MUD inch, independent of side and resolution: 2540 micrometres with MUD
// 1200 give 120.
int32_t CVyrSetting::GetTopOffset() const {
  const int64_t micrometres = static_cast<int32_t>(FieldOf(&m_ReadServiceData, CVyrReadData::ServiceTopOffset));
  return static_cast<int32_t>(int64_t{GetMUD()} * micrometres / 25400);
}

// ---------------------------------------------------------------- maxima and minimum

uint16_t CVyrSetting::GetXResolution_MaxInAllWindow(uint32_t side) const {
  // Stays 0 for a side without windows, so callers that divide by the result must allow for that.
  uint16_t largest = 0;
  for (uint32_t w = 0; w < GetWindowCount(DRIVER, side); ++w)
    largest = std::max(largest, GetXResolution(DRIVER, side, w));
  return largest;
}

uint16_t CVyrSetting::GetYResolution_MaxInAllWindow(uint32_t source, uint32_t side) const {
  uint16_t largest = 0;
  for (uint32_t w = 0; w < GetWindowCount(source, side); ++w)
    largest = std::max(largest, GetYResolution(source, side, w));
  return largest;
}

int32_t CVyrSetting::GetBottom_MaxInAllWindow(uint32_t source, uint32_t side) const {
  int32_t largest = 0;
  for (uint32_t w = 0; w < GetWindowCount(source, side); ++w) {
    const CVyrWindowData* data = WindowDataAt(source, side, w);
    // Added unsigned so that a negative top works without signed overflow: a top of -100 and a
    // length of 500 give 400.
    const int32_t bottom =
        static_cast<int32_t>(FieldOf(data, CVyrWindowData::UpperLeftY) + FieldOf(data, CVyrWindowData::Length));
    // Window 0 seeds the maximum; starting from 0 would hide the true value when each bottom is
    // negative.
    largest = w == 0 ? bottom : std::max(largest, bottom);
  }
  return largest;
}

// Compares pixel values window by window, since windows may have different Y resolutions and the
// lowest one in inches need not have the largest pixel value.
int32_t CVyrSetting::GetBottomPixel_MaxInAllWindow(uint32_t source, uint32_t side) const {
  int32_t largest = 0;
  for (uint32_t w = 0; w < GetWindowCount(source, side); ++w) {
    const int32_t bottom = GetBottomPixel(source, side, w);
    largest = w == 0 ? bottom : std::max(largest, bottom);
  }
  return largest;
}

int32_t CVyrSetting::GetTop_MinInAllWindow(uint32_t side) const {
  int32_t smallest = 0;
  for (uint32_t w = 0; w < GetWindowCount(DRIVER, side); ++w) {
    const int32_t top = static_cast<int32_t>(FieldOf(WindowDataAt(DRIVER, side, w), CVyrWindowData::UpperLeftY));
    // Without the seed from window 0 the minimum would stay at 0 for tops such as 300 and 120,
    // where the answer is 120. A side without windows gives 0.
    smallest = w == 0 ? top : std::min(smallest, top);
  }
  return smallest;
}
