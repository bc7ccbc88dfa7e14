// The binarisation and gray steps: GrayToBinary through the [side][window]
// binariser, whose record carries the library's state over the bands of a
// page, and ColorToGray with the system's own weights.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrColorToGray.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

// These values are stored in the image's nBinarizeMode; the library is given a separate method
// constant.
constexpr uint32_t kBinarizeModeSimple = 1;
constexpr uint32_t kBinarizeModeDiffusion = 2;

// COMPLETE_IMAGE counts as both start and end, so a page in one piece sets up and releases the
// binariser within a single call.
bool IsPageEnd(uint32_t imageStatus) { return imageStatus == LAST_BAND || imageStatus == COMPLETE_IMAGE; }
bool IsPageStart(uint32_t imageStatus) {
  return imageStatus == FIRST_BAND || imageStatus == COMPLETE_IMAGE;
}

}  // namespace

// Bands of a page must come in order through the same table slot, since the binariser there
// carries state from one band to the next. A state other than not-yet returns true with the image
// unchanged.
bool CVyrFilter::GrayToBinary(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t,
                              uint32_t source, uint32_t side) {
  CLogFile::Printf("CVyrFilter::GrayToBinary start");
  bool autoColorDecided = false;
  const int32_t state = GetFilterState_GrayToBinary(image, autoColorDecided);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::GrayToBinary exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  uint32_t tableSide = 0;
  uint32_t window = 0;
  if (!GetWindowTableIndex(image, m_Binalize, "CVyrFilter::GrayToBinary", tableSide, window)) return false;
  CVyrBinalize* binalize = m_Binalize.Get(tableSide, window);
  if (binalize == nullptr) {
    auto made = std::make_unique<CVyrBinalize>();
    if (!made->Init()) {
      LogError("CVyrFilter::GrayToBinary, CVyrBinalize::Init is failed");
      return false;
    }
    // The raw pointer is taken before ownership moves to the table; it stays good because the move
    // does not relocate the object.
    binalize = made.get();
    m_Binalize.Reset(tableSide, window, std::move(made));
  }

  // The settings are looked up by folio side, while the binariser slot uses tableSide; the two are
  // worked out separately and must not be swapped. The window index is shared.
  const uint32_t settingsSide = GetFolioSide(image);
  const CVyrWindowData* data = m_pSetting->WindowDataAt(source, settingsSide, window);
  uint32_t method = kVyrPixBinalizeThreshold;
  uint32_t mode = kBinarizeModeSimple;
  // Diffusion wins over the doubled smoothing: the detected resolution is considered only if
  // neither the window setting nor the automatic colour decision asks for diffusion. Smoothing
  // still reports the simple mode.
  if (FieldOf(data, CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionDithered ||
      (autoColorDecided && image.GetColorOrGrayImageMode() == kImageModeErrorDiffusion)) {
    method = kVyrPixBinalizeDiffusion;
    mode = kBinarizeModeDiffusion;
  } else if (image.GetProcessFlag(ProcessList_DetectResolution) == VYR_PROCESS_DONE) {
    method = kVyrPixBinalizeSmoothDoubled;
  }
  const uint32_t threshold = GetThresholdTable(static_cast<uint8_t>(FieldOf(data, CVyrWindowData::Brightness)));
  // A page's first band sets the parameters afresh, even when a page
  // before it failed half-way and left its own (and its diffusion state).
  if (IsPageStart(imageStatus)) binalize->ReleaseHandle();
  // Later bands find the parameters set and skip this, so the first band's threshold and method
  // hold for the whole page.
  if (!binalize->IsParameterSet()) binalize->SetParameter(threshold, method);
  CLogFile::Printf("CVyrFilter::GrayToBinary, mode=%d", static_cast<int32_t>(binalize->GetRecord().dwMethod));

  const bool done = binalize->Binalize(image);
  // Released before the result is checked, so that a failed last band does not leave its state
  // behind.
  if (IsPageEnd(imageStatus)) binalize->ReleaseHandle();
  if (!done) {
    LogError("CVyrFilter::GrayToBinary, Binalize(image) is failed");
    return false;
  }
  if (image.GetBpp() == 1 && image.GetCompType() == 0 && image.GetPixelFlavor() != 0) image.SetFlavorAndImage(0);
  image.m_AssistantInformation.nBinarizeMode = mode;
  image.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::GrayToBinary end");
  return true;
}

// Success does not mean that the image is gray: an empty image, one detected as colour and one
// whose state is not not-yet all return true without conversion.
bool CVyrFilter::ColorToGray(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::ColorToGray");
  const int32_t state = GetFilterState_ColorToGray(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::ColorToGray exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  // A band may have no bytes, for example after a cut-out that kept none of its lines; it passes
  // without being flagged as done.
  if (image.GetSize() == 0) return true;
  // The colour mode is consulted only once detection has left its not-yet state.
  if (image.GetProcessFlag(ProcessList_DetectColorGray) != VYR_PROCESS_NOTYET &&
      image.GetColorOrGrayImageMode() == kImageModeColor) {
    return true;
  }
  // Gamma already applied to the colour data is undone first, so that the weights work on values
  // without it.
  if (image.GetProcessedGamma() == COLOR_GAMMA_PROCESSED && !InverseGamma(image)) {
    LogError("CVyrFilter::ColorToGray, InverseGamma(image) is failed");
    return false;
  }
  // Another sample order skips the conversion and ends in the error below, by which time the gamma
  // may already have been undone.
  if (image.GetRGBOrder() == PIXEL_ORDER && CVyrColorToGray::ColorToGray(image)) {
    image.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_DONE);
    return true;
  }
  LogError("CVyrFilter::ColorToGray, ColorToGray(image) is failed");
  return false;
}
