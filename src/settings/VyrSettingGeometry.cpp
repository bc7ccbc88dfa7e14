// Window geometry, maximum sizes, scan sides, image format and the
// per-side comparisons of the settings model.
//
// Sizes are given in 1/MUD inch; pixels at resolution R are size x R / MUD,
// truncated. Unsigned results are computed in unsigned 32-bit arithmetic
// (the product wraps before the division, as the scanner's firmware does),
// signed results in signed 32-bit arithmetic with the same wrap. A divisor
// of 0 (MUD, a base resolution) gives 0 instead of a fault. Fields of a
// block too short to hold them read as 0.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

uint32_t FieldOf(const CVyrCdbData* block, uint32_t id) { return block != nullptr ? block->GetValueOr(id, 0) : 0; }

uint32_t UnsignedPixels(uint32_t size, uint32_t resolution, uint32_t mud) {
  return mud != 0 ? static_cast<uint32_t>(size * resolution) / mud : 0;
}

int32_t SignedPixels(int32_t size, uint32_t resolution, uint32_t mud) {
  if (mud == 0) return 0;
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(size) * resolution);
  return product / static_cast<int32_t>(mud);
}

int64_t Divide64(int64_t numerator, int64_t denominator) { return denominator != 0 ? numerator / denominator : 0; }

uint32_t DropOutId(uint32_t side) {
  return side == CVyrSetting::FRONT ? CVyrDefineScanModeData::DropOutColorFront
                                    : CVyrDefineScanModeData::DropOutColorBack;
}
uint32_t EmphasisId(uint32_t side) {
  return side == CVyrSetting::FRONT ? CVyrDefineScanModeData::EmphasisColorFront
                                    : CVyrDefineScanModeData::EmphasisColorBack;
}
uint32_t ColorGammaId(uint32_t side) {
  return side == CVyrSetting::FRONT ? CVyrDefineScanModeData::ColorGammaModeFront
                                    : CVyrDefineScanModeData::ColorGammaModeBack;
}
uint32_t ThirdColorId(uint32_t side) {
  return side == CVyrSetting::FRONT ? CVyrDefineScanModeData::ThirdColorFront : CVyrDefineScanModeData::ThirdColorBack;
}

bool SetField(CVyrCdbData* block, uint32_t id, uint32_t value) {
  return block != nullptr && block->SetValue(id, value);
}

}  // namespace

// ---------------------------------------------------------------- pixel conversions

uint16_t CVyrSetting::GetMUD() const {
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

uint32_t CVyrSetting::GetWidthInPixelsOfModel(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  return UnsignedPixels(FieldOf(data, CVyrWindowData::Width), FieldOf(data, CVyrWindowData::XResolution), GetMUD());
}

uint32_t CVyrSetting::GetLengthInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  return UnsignedPixels(FieldOf(data, CVyrWindowData::Length), FieldOf(data, CVyrWindowData::YResolution), GetMUD());
}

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
  const uint32_t side = m_WindowCount[SCANNER][FRONT] != 0 ? FRONT : BACK;
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::Platen) != 0;
}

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

uint32_t CVyrSetting::GetMaxWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  return static_cast<uint32_t>(Divide64(GetMaxWidth(source) * GetXResolution(source, side, window), int64_t{GetMUD()}));
}

uint32_t CVyrSetting::GetMaxWidthInPixelsAtResolution(uint32_t source, uint32_t side, uint32_t window,
                                                      uint32_t resolution) const {
  return GetMaxWidthInPixelsAtResolutionOfModel(source, resolution);
}

uint32_t CVyrSetting::GetMaxWidthInPixelsAtResolutionOfModel(uint32_t source, uint32_t resolution) const {
  return static_cast<uint32_t>(Divide64(GetMaxWidth(source) * int64_t{resolution}, int64_t{GetMUD()}));
}

uint32_t CVyrSetting::GetMaxLengthInLines(uint32_t side) const {
  return static_cast<uint32_t>(Divide64(GetMaxLength() * GetYResolution(SCANNER, side, 0), int64_t{GetMUD()}));
}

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
  const int64_t k = extended == 0 ? 30000 : (GetMaxLength() * 30000 + extended - 1) / extended;
  const int64_t y = GetYResolution(SCANNER, side, 0);
  return static_cast<uint32_t>((y * ((k + 207) / 8) + 253) / 254);
}

int32_t CVyrSetting::GetTopOffsetInLines() const {
  const uint32_t firstSide = m_WindowCount[SCANNER][FRONT] != 0 ? FRONT : BACK;
  const bool backFirst = FieldOf(ReadControlAt(SCANNER, firstSide, 0), CVyrDefineScanModeData::ScanSide) != 0;
  const int64_t resolution = GetYResolution(SCANNER, backFirst ? BACK : FRONT, 0);
  const int64_t micrometres = static_cast<int32_t>(FieldOf(&m_ReadServiceData, CVyrReadData::ServiceTopOffset));
  return static_cast<int32_t>(resolution * micrometres / 25400);
}

int32_t CVyrSetting::GetTopOffset() const {
  const int64_t micrometres = static_cast<int32_t>(FieldOf(&m_ReadServiceData, CVyrReadData::ServiceTopOffset));
  return static_cast<int32_t>(int64_t{GetMUD()} * micrometres / 25400);
}

// ---------------------------------------------------------------- scan sides

uint32_t CVyrSetting::GetFirstPresentSide(uint32_t source) const {
  return GetWindowCount(source, FRONT) != 0 ? FRONT : BACK;
}

uint32_t CVyrSetting::GetScanSide(uint32_t source) const { return GetScanSide(source, GetFirstPresentSide(source), 0); }

uint32_t CVyrSetting::GetScanSide(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(ReadControlAt(source, side, window), CVyrDefineScanModeData::ScanSide);
}

bool CVyrSetting::SetScanSide(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::ScanSide, value);
}

bool CVyrSetting::IsScanSideBackOnly(uint32_t source) const { return GetScanSide(source) == 1; }

bool CVyrSetting::IsScanSideBackFirst(uint32_t source) const {
  const uint32_t scanSide = GetScanSide(source);
  return scanSide == 1 || scanSide == 3;
}

bool CVyrSetting::IsDuplexScanData(uint32_t source) const {
  return source <= SCANNER && m_ScanData[source].GetSize() != 1;
}

// ---------------------------------------------------------------- image format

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
  static constexpr uint32_t kComposition[] = {CVyrWindowData::kCompositionBiLevel, CVyrWindowData::kCompositionGray,
                                              CVyrWindowData::kCompositionRGB};
  if (colorClass >= 3) return false;
  return SetField(WindowDataAt(SCANNER, side, 0), CVyrWindowData::ImageComposition, kComposition[colorClass]);
}

uint32_t CVyrSetting::GetCompType(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(WindowDataAt(source, side, window), CVyrWindowData::CompType);
}

uint32_t CVyrSetting::GetCompressionArgument(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(WindowDataAt(source, side, window), CVyrWindowData::CompressionArgument);
}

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
  return FieldOf(WindowDataAt(SCANNER, side, 0), CVyrWindowData::Bps) != 1;
}

uint32_t CVyrSetting::GetRotation(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrWindowData* data = WindowDataAt(source, side, window);
  if (data == nullptr || !data->HasField(CVyrWindowData::Rotation)) {
    CLogFile::Printf("CVyrWindowData::GetRotation");
    return 0;
  }
  return data->GetRotation();
}

// ---------------------------------------------------------------- per-side comparisons

bool CVyrSetting::IsDropOutColorDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    return IsCustomColorDropout(so, si, w) ? 4u : FieldOf(FilterControlAt(so, si, w), DropOutId(si));
  });
}

bool CVyrSetting::IsEmphasisColorDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    return IsCustomColorEmphasis(so, si, w) ? 4u : FieldOf(FilterControlAt(so, si, w), EmphasisId(si));
  });
}

bool CVyrSetting::IsCustomDropoutColorCountDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(
      DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetCustomDropoutColorCount(so, si, w); });
}

bool CVyrSetting::IsCustomEmphasisColorCountDifferentInSide(uint32_t source, uint32_t side) const {
  return IsDifferentInSide(
      source, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetCustomEmphasisColorCount(so, si, w); });
}

#define VYR_WINDOW_FIELD_DIFFERENT(Name, Field)                                           \
  bool CVyrSetting::Name(uint32_t side) const {                                           \
    return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { \
      return FieldOf(WindowDataAt(so, si, w), CVyrWindowData::Field);                     \
    });                                                                                   \
  }
VYR_WINDOW_FIELD_DIFFERENT(IsImageCompositionDifferentInSide, ImageComposition)
VYR_WINDOW_FIELD_DIFFERENT(IsBrightnessDifferentInSide, Brightness)
VYR_WINDOW_FIELD_DIFFERENT(IsThresholdDifferentInSide, Threshold)
VYR_WINDOW_FIELD_DIFFERENT(IsContrastDifferentInSide, Contrast)
VYR_WINDOW_FIELD_DIFFERENT(IsAEModeDifferentInSide, AEMode)
VYR_WINDOW_FIELD_DIFFERENT(IsXResolutionDifferentInSide, XResolution)
VYR_WINDOW_FIELD_DIFFERENT(IsYResolutionDifferentInSide, YResolution)
#undef VYR_WINDOW_FIELD_DIFFERENT

bool CVyrSetting::IsGRCDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    if (GetPictureMode(so, si, w) == 1) return 1u;
    return FieldOf(WindowDataAt(so, si, w), CVyrWindowData::GRC) != 0 ? 1u : 0u;
  });
}

bool CVyrSetting::IsColorGammaModeDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    if (GetPictureMode(so, si, w) == 1) return 1u;
    return FieldOf(FilterControlAt(so, si, w), ColorGammaId(si)) != 0 ? 1u : 0u;
  });
}

bool CVyrSetting::IsFixedReadResolutionModeDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(
      DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetFixedReadResolutionMode(so, si, w); });
}

bool CVyrSetting::IsDeskewDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(
      DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) { return GetDeskew(so, si, w) & kDeskewAsked; });
}

bool CVyrSetting::IsEdgeDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side, [this](uint32_t so, uint32_t si, uint32_t w) {
    return FieldOf(FilterControlAt(so, si, w), CVyrDefineScanModeData::IntensityOfEdgeEmphasis);
  });
}

// ---------------------------------------------------------------- maxima and minimum

uint16_t CVyrSetting::GetXResolution_MaxInAllWindow(uint32_t side) const {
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
    const int32_t bottom =
        static_cast<int32_t>(FieldOf(data, CVyrWindowData::UpperLeftY) + FieldOf(data, CVyrWindowData::Length));
    largest = w == 0 ? bottom : std::max(largest, bottom);
  }
  return largest;
}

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
    smallest = w == 0 ? top : std::min(smallest, top);
  }
  return smallest;
}

// ---------------------------------------------------------------- scan-mode page fields

uint32_t CVyrSetting::GetBothScanMode(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(ReadControlAt(source, side, window), CVyrDefineScanModeData::BothScanMode);
}
bool CVyrSetting::SetBothScanMode(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::BothScanMode, value);
}
bool CVyrSetting::IsMF(uint32_t side) const {
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::MF) != 0;
}
bool CVyrSetting::SetMF(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::MF, on);
}
bool CVyrSetting::IsSeparation(uint32_t side) const {
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::Separation) != 0;
}
bool CVyrSetting::SetSeparation(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::Separation, on);
}
bool CVyrSetting::IsMixture(uint32_t side) const {
  return FieldOf(ReadControlAt(DRIVER, side, 0), CVyrDefineScanModeData::Mixture) != 0;
}
bool CVyrSetting::SetMixture(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(ReadControlAt(source, side, window), CVyrDefineScanModeData::Mixture, on);
}
uint32_t CVyrSetting::GetIntensityOfEdgeEmphasis(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(FilterControlAt(source, side, window), CVyrDefineScanModeData::IntensityOfEdgeEmphasis);
}
bool CVyrSetting::SetIntensityOfEdgeEmphasis(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  return SetField(FilterControlAt(source, side, window), CVyrDefineScanModeData::IntensityOfEdgeEmphasis, value);
}
bool CVyrSetting::IsThirdColor(uint32_t source, uint32_t side, uint32_t window) const {
  const CVyrDefineScanModeData* page = FilterControlAt(source, side, window);
  return page != nullptr && IsValidSide(side) && page->IsFilterControlPage() && FieldOf(page, ThirdColorId(side)) != 0;
}
bool CVyrSetting::SetThirdColor(uint32_t source, uint32_t side, uint32_t window, bool on) {
  CVyrDefineScanModeData* page = FilterControlAt(source, side, window);
  return page != nullptr && IsValidSide(side) && page->IsFilterControlPage() && page->SetValue(ThirdColorId(side), on);
}
bool CVyrSetting::IsEndorser(uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(DRIVER, side, window), CVyrDefineScanModeData::Endorser) != 0;
}
bool CVyrSetting::SetEndorser(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::Endorser, on);
}
bool CVyrSetting::IsBarcode(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(source, side, window), CVyrDefineScanModeData::Barcode) != 0;
}
bool CVyrSetting::SetBarcode(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::Barcode, on);
}
bool CVyrSetting::IsPatchCode(uint32_t source, uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(source, side, window), CVyrDefineScanModeData::PatchCode) != 0;
}
bool CVyrSetting::SetPatchCode(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::PatchCode, on);
}
bool CVyrSetting::IsDFDbyUSS(uint32_t side, uint32_t window) const {
  return FieldOf(OptionControlAt(DRIVER, side, window), CVyrDefineScanModeData::DFDbyUSS) != 0;
}
bool CVyrSetting::SetDFDbyUSS(uint32_t source, uint32_t side, uint32_t window, bool on) {
  return SetField(OptionControlAt(source, side, window), CVyrDefineScanModeData::DFDbyUSS, on);
}

bool CVyrSetting::IsResamplingOn() const {
  return FieldOf(OptionControlAt(DRIVER, GetFirstPresentSide(DRIVER), 0), CVyrDefineScanModeData::ResamplingOn) != 0;
}

bool CVyrSetting::SetResamplingOnToAllWindows(uint32_t source, bool on) {
  if (!IsValidSource(source)) return false;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    for (uint32_t w = 0; w < m_WindowCount[source][side]; ++w) {
      if (!SetField(OptionControlAt(source, side, w), CVyrDefineScanModeData::ResamplingOn, on)) return false;
    }
  }
  return true;
}
