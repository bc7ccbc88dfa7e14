// Step-state queries of detection and tone: colour / gray / binary and
// resolution detection, resolution conversion, bleed-through, drop-out and
// emphasis, gray conversion, gamma, edge, binarisation, dot erasing and the
// end step.
//
// Settings of a folio page are read from the front ("folio side"), since
// both halves become one page.
#include <cstdio>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;
namespace ff = filterfields;

namespace {

// Choose whose settings a lookup reads. In these queries D is read for the image's own window,
// while S is read at window 0, whichever window the image belongs to.
constexpr uint32_t D = CVyrSetting::DRIVER;
constexpr uint32_t S = CVyrSetting::SCANNER;
constexpr uint32_t kAutoColorOn = 0x800000;

// True for the done flag alone. Not-yet and not-selected both give false, so a query that must
// tell those two apart reads the flag itself.
bool IsDone(const CVyrImageRasterAndInformation& image, int id) { return image.GetProcessFlag(id) == VYR_PROCESS_DONE; }

// Never answers done, so the done flag has to be tested before the result of this is used as a
// step's state.
int32_t Decide(bool notYet) { return notYet ? FILTERSTATE_NOTYET : FILTERSTATE_NOTSELECTED; }

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

// Swaps two bits of a word.
uint32_t SwapBits(uint32_t value, uint32_t a, uint32_t b) {
  // Both bits are read before either is cleared, otherwise the second write would lose its value.
  // SwapBits(0x04, 2, 3) gives 0x08; with both bits set or both clear the word comes back
  // unchanged. Positions must be below 32.
  const uint32_t bitA = (value >> a) & 1u;
  const uint32_t bitB = (value >> b) & 1u;
  value &= ~((1u << a) | (1u << b));
  return value | (bitA << b) | (bitB << a);
}

}  // namespace

int32_t CVyrFilter::GetFilterState_DetectColorGray(CVyrImageRasterAndInformation& image) {
  if (IsDone(image, ProcessList_DetectColorGray)) {
    CLogFile::Printf("CVyrFilter::ProcessList_DetectColorGray, DONE");
    return FILTERSTATE_DONE;
  }
  const uint32_t autoColor = ff::Word(*m_pSetting, D, GetFolioSide(image), KeysOf(image).Window(), ff::kAutoColor);
  // The on bit counts only together with at least one other bit: 0x800001 asks for detection,
  // while 0x800000 alone and 0x81 without the on bit do not.
  if ((autoColor & kAutoColorOn) != 0 && autoColor != kAutoColorOn) {
    return LogState("CVyrFilter::GetFilterState_DetectColorGray", FILTERSTATE_NOTYET);
  }
  return LogState("CVyrFilter::GetFilterState_DetectColorGray", FILTERSTATE_NOTSELECTED, "AutoColor OFF");
}

int32_t CVyrFilter::GetFilterState_DetectGrayBinary(CVyrImageRasterAndInformation& image) {
  if (IsDone(image, ProcessList_DetectGrayBinary)) {
    CLogFile::Printf("CVyrFilter::ProcessList_DetectGrayBinary, DONE");
    return FILTERSTATE_DONE;
  }
  // A page that colour detection judged colour needs no gray-or-binary
  // decision.
  if (IsDone(image, ProcessList_DetectColorGray) && image.GetColorOrGrayImageMode() == kImageModeColor) {
    // Either answer keeps the step from running. A flag that is still not-yet is reported as done
    // here, because the colour result has already settled the question.
    return image.GetProcessFlag(ProcessList_DetectGrayBinary) == VYR_PROCESS_NOTSELECTED ? FILTERSTATE_NOTSELECTED
                                                                                         : FILTERSTATE_DONE;
  }
  const uint32_t autoColor = ff::Word(*m_pSetting, D, GetFolioSide(image), KeysOf(image).Window(), ff::kAutoColor);
  // Both bits are needed: 0x81 asks for the step, 0x80 or 0x01 alone does not. The on bit tested
  // by the colour/gray query plays no part here.
  if ((autoColor & 0x01) != 0 && (autoColor & 0x80) != 0) {
    return LogState("CVyrFilter::GetFilterState_DetectGrayBinary", FILTERSTATE_NOTYET);
  }
  return LogState("CVyrFilter::GetFilterState_DetectGrayBinary", FILTERSTATE_NOTSELECTED, "AutoColor OFF");
}

// Looks only at the setting, not at any process flag, so each caller tests the done flag of its
// own step first. It logs under its own name and the caller then logs the same state again under
// the caller's name.
int32_t CVyrFilter::DecideDetectResolutionCore(CVyrImageRasterAndInformation& image) {
  const bool asked = ff::Bit(*m_pSetting, D, GetFolioSide(image), KeysOf(image).Window(), ff::kFlags8,
                             ff::kAutoResolutionDetectionBit);
  return LogState("CVyrFilter::GetFilterState_DetectResolutionCore", Decide(asked));
}

int32_t CVyrFilter::GetFilterState_DetectResolution(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_DetectResolution";
  if (IsDone(image, ProcessList_DetectResolution)) return LogState(kName, FILTERSTATE_DONE);
  return LogState(kName, DecideDetectResolutionCore(image));
}

int32_t CVyrFilter::GetFilterState_ResolutionConvert(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ResolutionConvert";
  if (IsDone(image, ProcessList_ResolutionConvert)) return LogState(kName, FILTERSTATE_DONE);
  // Conversion hangs on the same setting bit as detection but has its own done flag. It answers
  // not-yet even while detection is still outstanding, so this query does not enforce the order of
  // the two steps.
  return LogState(kName, DecideDetectResolutionCore(image));
}

int32_t CVyrFilter::GetFilterState_EraseBackPage(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_EraseBackPage";
  if (IsDone(image, ProcessList_EraseBackPage)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // Read from the image's own side, not the folio side, so front and back can differ.
  return LogState(
      kName, Decide(ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kFlags96, ff::kPreventBleedThroughBit)));
}

// Serves both colour steps. The id selects only the done flag; the setting lookup does not receive
// it, so the two steps get the same answer as long as neither is done.
int32_t CVyrFilter::DecideDropOutOrEmphasis(const char* query, CVyrImageRasterAndInformation& image, int id) {
  if (IsDone(image, id)) return LogState(query, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // A colour folio page keeps its colours: the join needs both halves alike.
  if (IsFolioModeOf(image) && FieldOf(m_pSetting->WindowDataAt(D, CVyrSetting::FRONT, keys.Window()),
                                      CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionRGB) {
    return LogState(query, FILTERSTATE_NOTSELECTED, "folio");
  }
  return LogState(query, Decide(m_pSetting->IsDropOutOrEmphasisColorSelected(keys.Side(), keys.Window())));
}

int32_t CVyrFilter::GetFilterState_DropOutColor(CVyrImageRasterAndInformation& image) {
  return DecideDropOutOrEmphasis("CVyrFilter::GetFilterState_DropOutColor", image, ProcessList_DropOutColor);
}

int32_t CVyrFilter::GetFilterState_EmphasisColor(CVyrImageRasterAndInformation& image) {
  return DecideDropOutOrEmphasis("CVyrFilter::GetFilterState_EmphasisColor", image, ProcessList_EmphasisColor);
}

int32_t CVyrFilter::GetFilterState_ColorToGray(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ColorToGray";
  if (IsDone(image, ProcessList_ColorToGray)) return LogState(kName, FILTERSTATE_DONE);
  // Only 24-bit images can be converted; others leave here without a log entry.
  if (image.GetBpp() != 24) return FILTERSTATE_NOTSELECTED;
  const bool colorDetected = IsDone(image, ProcessList_DetectColorGray);
  if (colorDetected && image.GetColorOrGrayImageMode() == kImageModeColor) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "AutoColor result is color");
  }
  const uint32_t side = GetFolioSide(image);
  const uint32_t window = KeysOf(image).Window();
  // The requested depth matters only while detection has not run. Once detection has found
  // something other than colour, a 24-bit request no longer holds the conversion back.
  if (!colorDetected && m_pSetting->GetBitsPerPixel(D, side, window) == 24) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "color image is required");
  }
  // Conversion is asked for only when both colours are 0; one non-zero value is enough to deselect
  // it.
  if (m_pSetting->GetDropOutColor(D, side, window) == 0 && m_pSetting->GetEmphasisColor(D, side, window) == 0) {
    return LogState(kName, FILTERSTATE_NOTYET);
  }
  return LogState(kName, FILTERSTATE_NOTSELECTED, "drop/emphasis color");
}

// Decides by comparing gamma values instead of a process flag, and hands both values back to the
// caller. With processed 0 and required 3 the state is not-yet, with 3 and 3 it is done, with 0
// and 0 it is not selected. If the required gamma cannot be found it throws, with processed
// already written.
int32_t CVyrFilter::GetFilterState_GRC(CVyrImageRasterAndInformation& image, uint32_t& required, uint32_t& processed) {
  processed = image.GetProcessedGamma();
  if (!GetRequiredGamma(image, required)) {
    LogError("CVyrFilter::GetFilterState_GRC, GetRequiredGamma is failed");
    throw kGenericFailure;
  }
  if (processed != required) return LogState("CVyrFilter::GetFilterState_GRC", FILTERSTATE_NOTYET);
  CLogFile::Printf("CVyrFilter::GetFilterState_GRC, NOTSELECTED (processed == required)");
  return required > 0 ? FILTERSTATE_DONE : FILTERSTATE_NOTSELECTED;
}

int32_t CVyrFilter::GetFilterState_Edge(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_Edge";
  if (IsDone(image, ProcessList_Edge)) return LogState(kName, FILTERSTATE_DONE);
  const VyrImageFacts facts = FactsOf(image);
  const bool kov2 = m_ImageSetting.IsTextEnhancementMode2(facts);
  const bool ftf = m_ImageSetting.IsTextEnhancementMode3(facts);
  // Either text enhancement mode switches edge emphasis off, even when the level set for the
  // window is above 0.
  if (kov2 || ftf) {
    char reason[64];
    std::snprintf(reason, sizeof(reason), "bKOV2=%s, bFTF=%s", TrueFalse(kov2), TrueFalse(ftf));
    return LogState(kName, FILTERSTATE_NOTSELECTED, reason);
  }
  const ImageKeys keys = KeysOf(image);
  const uint32_t level = FieldOf(m_pSetting->FilterControlAt(D, keys.Side(), keys.Window()),
                                 CVyrDefineScanModeData::IntensityOfEdgeEmphasis);
  if (level == 0) return LogState(kName, FILTERSTATE_NOTSELECTED, "edge_level==0");
  return LogState(kName, FILTERSTATE_NOTYET);
}

// Tells whether automatic detection has reached a final result, going by the two detection flags.
// With colour/gray detection deselected, only a finished gray/binary detection counts, so two
// deselected steps give false. With colour/gray detection finished, the result is final once
// gray/binary detection is no longer pending, or at once if the page is colour.
bool CVyrFilter::IsAutoColorDecidedFromStates(CVyrImageRasterAndInformation& image) const {
  const uint32_t colorGray = image.GetProcessFlag(ProcessList_DetectColorGray);
  const uint32_t grayBinary = image.GetProcessFlag(ProcessList_DetectGrayBinary);
  switch (colorGray) {
    case VYR_PROCESS_NOTYET:
      return false;
    case VYR_PROCESS_NOTSELECTED:
      return grayBinary == VYR_PROCESS_DONE;
    default:
      return grayBinary != VYR_PROCESS_NOTYET || image.GetColorOrGrayImageMode() == kImageModeColor;
  }
}

int32_t CVyrFilter::GetFilterState_GrayToBinary(CVyrImageRasterAndInformation& image, bool& autoColorDecided) {
  static const char* const kName = "CVyrFilter::GetFilterState_GrayToBinary";
  if (IsDone(image, ProcessList_GrayToBinary)) return LogState(kName, FILTERSTATE_DONE);
  const bool decided = IsAutoColorDecidedFromStates(image);
  // Written only past the done test: for a page already binarised the caller's variable keeps its
  // old value.
  autoColorDecided = decided;
  const int32_t mode = image.GetColorOrGrayImageMode();
  // The mode is trusted only when a detection result exists; without one the page does not count
  // as binary.
  const bool binaryMode =
      !image.IsNullColorOrGrayResult() && (mode == kImageModeSimpleBinary || mode == kImageModeErrorDiffusion);
  if (decided && !binaryMode) return LogState(kName, FILTERSTATE_NOTSELECTED, "AutoColor result is not binary");

  const uint32_t side = GetFolioSide(image);
  const uint32_t window = KeysOf(image).Window();
  const uint32_t enhancement = ff::Word(*m_pSetting, D, side, window, ff::kTextEnhancement);
  // Values 1 to 4 rule this step out; 0 and anything above 4 go on to the decision below.
  if (enhancement >= 1 && enhancement <= 4) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "BinarizePassTextEnhancement");
  }
  bool binarize = false;
  // With automatic colour off, the settings decide: a window that is neither gray nor RGB is
  // binarised if the scanner delivers 8 bits, but not if it delivers 1.
  if (ff::Word(*m_pSetting, D, side, window, ff::kAutoColor) == 0) {
    // The host asked a binary window the scanner does not deliver as one.
    const uint32_t composition = FieldOf(m_pSetting->WindowDataAt(D, side, window), CVyrWindowData::ImageComposition);
    const uint32_t scannerBits = FieldOf(m_pSetting->WindowDataAt(S, side, 0), CVyrWindowData::Bps);
    binarize = composition != CVyrWindowData::kCompositionGray && composition != CVyrWindowData::kCompositionRGB &&
               scannerBits != 1;
  } else {
    // While detection is still undecided this is false, so the answer is not selected rather than
    // not-yet. The state has to be asked again once detection has finished.
    binarize = decided && binaryMode;
  }
  if (binarize) return LogState(kName, FILTERSTATE_NOTYET);
  return LogState(kName, FILTERSTATE_NOTSELECTED, "bBinarize is false");
}

// Works out three groups of eraser bits: notch in 0x03, isolate in 0x3C and complement in 0x300.
// The result is ORed into flags, so bits the caller already had there survive, but the returned
// state depends only on the bits found here. When the step is done, flags is left untouched.
int32_t CVyrFilter::GetFilterState_IsolateNotchComplement(CVyrImageRasterAndInformation& image, uint32_t& flags) {
  static const char* const kName = "CVyrFilter::GetFilterState_IsolateNotchComplement";
  if (IsDone(image, ProcessList_IsolateNotchComplement)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  const uint32_t asked = ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kNotchIsolateComplement);
  const uint32_t inScanner = ff::Word(*m_pSetting, S, keys.Side(), 0, ff::kNotchIsolateComplement);
  // A 1-bit image of flavour 1 has black and white the other way round:
  // the black and white variants of each eraser change places.
  const bool inverted = image.GetPixelFlavor() == 1;

  uint32_t isolate = asked & 0x3C;
  uint32_t registry = 0;
  // A stored value replaces the whole group instead of being merged: asked 0x04 with stored 0x20
  // gives 0x20. A stored value with no bit in the group is ignored, so it cannot switch the
  // erasers off.
  if (ReadFilterValue("ISOLATE_ERASE_FLAG", registry) && (registry & 0x3C) != 0) isolate = registry & 0x3C;
  // Swapped after the override, so stored values are exchanged too. For example 0x14 becomes 0x28,
  // while 0x0C stays as it is.
  if (inverted) isolate = SwapBits(SwapBits(isolate, 2, 3), 4, 5);

  uint32_t notch = asked & 0x03;
  registry = 0;
  if (ReadFilterValue("NOTCH_ERASE_FLAG", registry) && (registry & 0x03) != 0) notch = registry & 0x03;
  if (inverted) notch = SwapBits(notch, 0, 1);

  // This group comes from the window's setting alone; no stored value overrides it.
  uint32_t complement = asked & 0x300;
  if (inverted) complement = SwapBits(complement, 8, 9);

  // What the scanner already does is not done again.
  uint32_t combined = 0;
  // Each group is dropped as a whole: if the scanner has only 0x04 set, an isolate value of 0x30
  // is dropped too. The scanner bits need no swapping, since the test covers the full group and a
  // swap stays inside it.
  if ((inScanner & 0x3C) == 0) combined |= isolate;
  if ((inScanner & 0x03) == 0) combined |= notch;
  if ((inScanner & 0x300) == 0) combined |= complement;
  flags |= combined;
  return LogState(kName, Decide(combined != 0));
}

int32_t CVyrFilter::GetFilterState_End(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_End";
  // No setting can deselect the end step; it stays not-yet until its done flag is set.
  return LogState(kName, IsDone(image, ProcessList_End) ? FILTERSTATE_DONE : FILTERSTATE_NOTYET);
}
