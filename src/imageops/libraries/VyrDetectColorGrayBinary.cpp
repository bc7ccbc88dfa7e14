/*
 * Asks the library's DetectColorMode whether a page is binary, gray or colour and stores the
 * answer as an image mode. Three linked records carry the call: the main one holds the setting and
 * the result and points to a colour record and a binary record, which the setters and Init fill.
 * Page makes the call, and for a binary answer it picks the final mode from the binary kind that
 * SetColorGrayThreshold stored.
 */
#include "imageops/libraries/VyrDetectColorGrayBinary.h"

#include <algorithm>

#include "foundation/log/LogFile.h"

namespace {

constexpr uint32_t kOptionResolution = 300;
constexpr int64_t kInsetNumerator = 20;  // 4 mm: 20 / 127 inch
constexpr int64_t kInsetDenominator = 127;

// resolution x units / mud, truncated; a negative distance is no distance.
uint32_t ToPixels(int64_t units, uint32_t resolution, uint32_t mud) {
  // The product is formed in 64 bits before the division: 1000 units at 300 dpi with a mud of 1200
  // give 300000 / 1200 = 250 pixels. The clamp turns a negative distance into 0 and caps an
  // oversized one instead of letting the cast wrap it.
  return static_cast<uint32_t>(std::clamp<int64_t>(units * resolution / mud, 0, UINT32_MAX));
}

}  // namespace

CVyrDetectColorGrayBinary::CVyrDetectColorGrayBinary() {
  m_Record1.pColor = &m_Record2;
  m_Record1.pBinary = &m_Record3;
}

bool CVyrDetectColorGrayBinary::raw_GetProcAddress() {
  m_lpfnDetectColorMode = Bind<PFN_DetectColorMode>("DetectColorMode");
  return m_lpfnDetectColorMode != nullptr;
}

bool CVyrDetectColorGrayBinary::Init(uint32_t setting, uint32_t width, uint32_t length, uint32_t xResolution,
                                     uint32_t yResolution, uint32_t dpi) {
  if (!CVyrIpBase::Init()) return false;
  m_Record1.dwSetting = setting;
  // A generic lambda, because the colour and binary records are different types that share these
  // field names.
  const auto takeImage = [&](auto& record) {
    record.dwWidth = width;
    record.dwLength = length;
    record.dwXResolution = xResolution;
    record.dwYResolution = yResolution;
  };
  takeImage(m_Record2);
  takeImage(m_Record3);
  m_Record2.dwMode = 0;
  // The option follows `dpi`, not the image resolutions passed beside it: 200 sets it, while 300
  // already clears it.
  m_Record2.dwOption = dpi < kOptionResolution ? kVyrPixLowResolutionOption : 0;
  m_Record2.dwReserved340 = 0;
  m_Record1.pColor = &m_Record2;
  m_Record1.pBinary = &m_Record3;
  return true;
}

void CVyrDetectColorGrayBinary::SetColorGrayThreshold(uint32_t sensitivity, uint32_t intensity, uint32_t,
                                                      uint32_t binaryParameter, uint32_t binaryKind) {
  m_Record2.dwThresholdKind = kVyrPixThresholdExplicit;
  m_Record2.dwSensitivity = sensitivity;
  m_Record2.dwIntensity = intensity;
  m_Record3.dwBase = kGrayBinaryBase;
  m_Record3.dwParameter = binaryParameter;
  // The kind stays outside the library's records; only Page uses it, to name and choose the mode
  // of a binary page.
  m_dwBinaryKind = binaryKind;
}

bool CVyrDetectColorGrayBinary::SetThresholdTable(CVyrDetectColorOrGrayThresholdBuilder& builder) {
  const bool built = builder.BuildThresholdTable(m_Record2.byThreshold, sizeof m_Record2.byThreshold);
  // The kind changes only after the builder succeeds, so a failed build leaves the earlier
  // threshold kind in force. A later SetColorGrayThreshold switches back to the explicit values.
  if (built) m_Record2.dwThresholdKind = kVyrPixThresholdTable;
  return built;
}

void CVyrDetectColorGrayBinary::SetGammaTableInfo(const uint8_t table[256], uint8_t lower, uint8_t upper) {
  // Walks down from the top while entries are 0xFF, so `white` ends as the first index of the
  // unbroken white run. If entries 240 to 255 are 0xFF, it stops at 240. If entry 255 is not
  // white, it stays 256, which does not fit a byte and is stored as 0xFF.
  uint32_t white = 256;
  while (white > 0 && table[white - 1] == 0xFF) --white;
  m_Record3.byWhiteFrom = white == 256 ? 0xFF : static_cast<uint8_t>(white);
  m_Record3.byLower = lower;
  m_Record3.byUpper = upper;
}

void CVyrDetectColorGrayBinary::SetDetectArea(CVyrImageRasterAndInformation& image, uint32_t mud) {
  const MARGINRESULT* margins = image.GetMarginResult();
  const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
  if (margins == nullptr || paper == nullptr || mud < 1) return;
  const uint32_t xResolution = image.GetXResolution();
  const uint32_t yResolution = image.GetYResolution();
  const uint32_t length = ToPixels(paper->Length, yResolution, mud);
  const uint32_t top = ToPixels(margins->TopMargin, yResolution, mud);
  // Truncated to whole pixels: 300 dpi gives 6000 / 127 = 47, and 200 dpi gives 31.
  const uint32_t inset = static_cast<uint32_t>(xResolution * kInsetNumerator / kInsetDenominator);
  // Both records get the same width, length and top, with the length taken from the detected paper
  // and not from the image height. Only the binary record also gets left and right distances, each
  // moved inwards by the inset.
  m_Record2.dwAreaWidth = m_Record3.dwAreaWidth = image.GetWidth();
  m_Record2.dwAreaLength = m_Record3.dwAreaLength = length;
  m_Record2.dwAreaTop = m_Record3.dwAreaTop = top;
  m_Record3.dwAreaLeft = ToPixels(margins->LeftMargin, xResolution, mud) + inset;
  m_Record3.dwAreaRight = ToPixels(margins->RightMargin, xResolution, mud) + inset;
}

const char* CVyrDetectColorGrayBinary::BinaryKindName(uint32_t kind) {
  switch (kind) {
    case kErrorDiffusion:
      return "ERROR_DIFFUSION";
    case kKov1:
      return "KOV1";
    case kKov2:
      return "KOV2";
    case kFtf:
      return "FTF";
    default:
      return "SIMPLE_BINARY";
  }
}

// Must list the same kinds as BinaryKindName, since Page logs the one and stores the other for the
// same value.
int32_t CVyrDetectColorGrayBinary::BinaryImageMode(uint32_t kind) {
  switch (kind) {
    case kErrorDiffusion:
      return kImageModeErrorDiffusion;
    case kKov1:
      return kImageModeKov1;
    case kKov2:
      return kImageModeKov2;
    case kFtf:
      return kImageModeFtf;
    default:
      return kImageModeSimpleBinary;
  }
}

bool CVyrDetectColorGrayBinary::Page(CVyrImageRasterAndInformation& image) {
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfnDetectColorMode) || !PrepareImage(image, copy, "CVyrDetectColorGrayBinary::Page")) return false;
  // Init leaves the mode at 0, so the page mode has to be set before the call.
  m_Record2.dwMode = kVyrPixColorModePage;
  if (const uint32_t code = m_lpfnDetectColorMode(&copy, &m_Record1); code != VYRPIX_OK) {
    LogError("CVyrDetectColorGrayBinary::Page, DetectColorMode failed (0x%x)", code);
    return false;
  }
  // Reached only after a successful call, so a refusal leaves the image's earlier mode untouched.
  switch (m_Record1.dwResult) {
    case kVyrPixModeBinary:
      CLogFile::Printf("DETECTCOLORMODE_BINARY");
      CLogFile::Printf("%s", BinaryKindName(m_dwBinaryKind));
      image.SetColorOrGrayImageMode(BinaryImageMode(m_dwBinaryKind));
      break;
    case kVyrPixModeGray:
      CLogFile::Printf("DETECTCOLORMODE_8BITGRAY");
      image.SetColorOrGrayImageMode(kImageModeGray);
      break;
    case kVyrPixModeColor:
      CLogFile::Printf("DETECTCOLORMODE_24BITCOLOR");
      image.SetColorOrGrayImageMode(kImageModeColor);
      break;
    default:  // an answer of no known mode leaves the result alone
      break;
  }
  CLogFile::Printf("CVyrDetectColorGrayBinary::Page Result(setting = %d, cline = %d, bBlock = %d)", m_Record1.dwSetting,
                   m_Record2.dwColorLines, m_Record3.dwBlock);
  return true;
}

// Any of the pointers may be null to skip that value. The numbers come straight from the records,
// so they belong to the last Page call.
void CVyrDetectColorGrayBinary::GetDetectColorGrayBinary(uint32_t* result, uint32_t* cline, uint32_t* block) const {
  if (result != nullptr) *result = m_Record1.dwResult;
  if (cline != nullptr) *cline = m_Record2.dwColorLines;
  if (block != nullptr) *block = m_Record3.dwBlock;
  CLogFile::Printf("CVyrDetectColorGrayBinary::GetDetectColorGrayBinary(%d, %d, %d)", m_Record1.dwResult,
                   m_Record2.dwColorLines, m_Record3.dwBlock);
}
