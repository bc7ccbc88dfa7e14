// Step-state queries of the band corrections: cut-offset, 12-bit
// extension, four-point detection, shading, scanning direction, colour-gap
// correction, vertical cut, sRGB, resolution matching, shadow removal and
// the cut-out.
//
// Every query answers DONE when the image's entry for its id is 1 (logged
// "<query>, DONE"); otherwise its rule decides NOTYET or NOTSELECTED. A
// query never writes the image's states.
#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;
namespace ff = filterfields;

namespace {

// Answers, for one image, whether each band step is done, still to do or not wanted. A query looks
// at the image's own process entry first, then compares what the driver side (D) asks with what
// the scanner side (S) delivers, picking the settings record by the side and window that KeysOf
// gives. Some queries also fill output parameters with the values the step will work with; these
// are left untouched when the answer is DONE.
constexpr uint32_t D = CVyrSetting::DRIVER;
constexpr uint32_t S = CVyrSetting::SCANNER;

// Only the exact DONE value counts; an entry with any other value is treated as work still open.
bool IsDone(const CVyrImageRasterAndInformation& image, int id) { return image.GetProcessFlag(id) == VYR_PROCESS_DONE; }

// Covers only the two open answers, so DONE has to be ruled out before this is called.
int32_t Decide(bool notYet) { return notYet ? FILTERSTATE_NOTYET : FILTERSTATE_NOTSELECTED; }

// The cut-out's code for a cut that does not fit the image: the step fails.
constexpr int32_t kCutDoesNotFit = -2;

}  // namespace

int32_t CVyrFilter::GetFilterState_CutOffset(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_CutOffset";
  if (IsDone(image, ProcessList_CutOffset)) return LogState(kName, FILTERSTATE_DONE);
  // One-sided scan data carry no offset lines to cut.
  const bool duplex = m_pSetting->IsDuplexScanData(S);
  // Both conditions must hold: a duplex scan with an offset of 0 lines has nothing to cut either.
  return LogState(kName, Decide(duplex && m_pSetting->GetTopOffsetInLines() != 0));
}

int32_t CVyrFilter::GetFilterState_ImageExtend12To16(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ImageExtend12To16";
  if (IsDone(image, ProcessList_ImageExtend12To16)) return LogState(kName, FILTERSTATE_DONE);
  // The depth is read from the scanner's window 0, not from the image. Only exactly 12 bits asks
  // for the extension; 8 or 16 gives NOTSELECTED.
  const uint32_t bits = FieldOf(m_pSetting->WindowDataAt(S, KeysOf(image).Side(), 0), CVyrWindowData::Bps);
  return LogState(kName, Decide(bits == 12));
}

int32_t CVyrFilter::GetFilterState_FourPointDetection(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_FourPointDetection";
  if (IsDone(image, ProcessList_FourPointDetection)) return LogState(kName, FILTERSTATE_DONE);
  // Folio mode asks for the four points even when the side's own settings do not.
  return LogState(kName, Decide(m_pSetting->IsFourPointDetectionNeeded(KeysOf(image).Side()) || IsFolioModeOf(image)));
}

int32_t CVyrFilter::GetFilterState_Shading(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_Shading";
  if (IsDone(image, ProcessList_Shading)) return LogState(kName, FILTERSTATE_DONE);
  // No setting is consulted: shading is due on every image until its entry says DONE.
  return LogState(kName, FILTERSTATE_NOTYET);
}

// Packs the feeding angle and the backward flag into one direction number from 0 to 7. The quarter
// turns give 1 to 3 and backward feeding adds 4, so 180 degrees fed backward is 2 + 4 = 6, and no
// turn fed backward is 4, which still needs the step. Only 0 means NOTSELECTED.
int32_t CVyrFilter::GetFilterState_CorrectUnusualScanningDirection(CVyrImageRasterAndInformation& image, int32_t& angle,
                                                                   bool& backward, uint32_t& direction) {
  static const char* const kName = "CVyrFilter::GetFilterState_CorrectUnusualScanningDirection";
  if (IsDone(image, ProcessList_CorrectUnusualScanningDirection)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  angle = m_ImageSetting.GetFeedingAngle(FactsOf(image));
  backward = ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kFeedingBackward, 0x01);
  switch (angle) {
    case 90:
      direction = 1;
      break;
    case 180:
      direction = 2;
      break;
    case 270:
      direction = 3;
      break;
    // An angle that is not 90, 180 or 270 counts as no turn, though the caller still receives it
    // unchanged in angle.
    default:
      direction = 0;
      break;
  }
  if (backward) direction += 4;
  return LogState(kName, Decide(direction != 0));
}

int32_t CVyrFilter::GetFilterState_ColorGapCorrect(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ColorGapCorrect";
  if (IsDone(image, ProcessList_ColorGapCorrect)) return LogState(kName, FILTERSTATE_DONE);
  // The limit is strict and uses the scanner's line resolution, not the image's: 300 needs the
  // correction, 400 does not.
  if (m_pSetting->GetYResolution(S, GetScannerSide(image), 0) < 400) return LogState(kName, FILTERSTATE_NOTYET);
  return LogState(kName, FILTERSTATE_NOTSELECTED, "YResolution>=400");
}

int32_t CVyrFilter::GetFilterState_CutOutVertical(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_CutOutVertical";
  // This query never answers NOTYET, so it cannot ask for the step; it only reports one already
  // marked as done.
  return LogState(kName, IsDone(image, ProcessList_CutOutVertical) ? FILTERSTATE_DONE : FILTERSTATE_NOTSELECTED);
}

int32_t CVyrFilter::GetFilterState_SRGBConversion(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_SRGBConversion";
  if (IsDone(image, ProcessList_SRGBConversion)) return LogState(kName, FILTERSTATE_DONE);
  return LogState(kName, FILTERSTATE_NOTYET);
}

// Works out the resolution the driver is to get and says whether the image must be converted to
// it. The two outputs are written together once both lookups have succeeded, and also when the
// answer is then NOTSELECTED for equal resolutions. On DONE or a failed lookup they keep the
// caller's values.
int32_t CVyrFilter::GetFilterState_XYResolutionsMatching(CVyrImageRasterAndInformation& image, uint32_t& xResolution,
                                                         uint32_t& yResolution) {
  static const char* const kName = "CVyrFilter::GetFilterState_XYResolutionsMatching";
  if (IsDone(image, ProcessList_XYResolutionsMatching)) return LogState(kName, FILTERSTATE_DONE);
  const VyrImageFacts facts = FactsOf(image);
  const uint32_t side = GetFolioSide(image);
  const uint32_t window = KeysOf(image).Window();
  uint32_t x = 0;
  uint32_t y = 0;
  if (!m_ImageSetting.GetXResolutionDeliveringToDriver(facts, side, window, x)) {
    LogError("CVyrFilter::GetFilterState_XYResolutionsMatching is failed, could not get XResolution");
    // A failed lookup leaves the step out instead of stopping the page; the error log is the only
    // sign of it.
    return FILTERSTATE_NOTSELECTED;
  }
  if (!m_ImageSetting.GetYResolutionDeliveringToDriver(facts, side, window, y)) {
    LogError("CVyrFilter::GetFilterState_XYResolutionsMatching is failed, could not get YResolution");
    return FILTERSTATE_NOTSELECTED;
  }
  const uint32_t scannerSide = GetScannerSide(image);
  const uint32_t composition = FieldOf(m_pSetting->WindowDataAt(S, scannerSide, 0), CVyrWindowData::ImageComposition);
  // The cap depends on the composition the scanner reads with. Each axis is capped by itself: with
  // a cap of 600, a request of 1200 x 300 becomes 600 x 300, so the ratio of the axes can change.
  const uint32_t maxResolution = m_pSetting->GetMaxReadResolution(composition);
  // A model without read resolutions has no cap: capping at 0 would ask
  // for a page of no pixels.
  if (maxResolution != 0 && x > maxResolution) {
    CLogFile::Printf("CVyrFilter::GetFilterState_XYResolutionsMatching, dstXres %d->%d due to maxRes)",
                     static_cast<int32_t>(x), static_cast<int32_t>(maxResolution));
    x = maxResolution;
  }
  if (maxResolution != 0 && y > maxResolution) {
    CLogFile::Printf("CVyrFilter::GetFilterState_XYResolutionsMatching, dstYres %d->%d due to maxRes)",
                     static_cast<int32_t>(y), static_cast<int32_t>(maxResolution));
    y = maxResolution;
  }
  xResolution = x;
  yResolution = y;
  const uint32_t own = KeysOf(image).Side();
  // The comparison uses the capped values: a request of 1200 capped to 600 needs no step when the
  // scanner already reads at 600. Both axes must match.
  if (m_pSetting->GetXResolution(S, own, 0) == x && m_pSetting->GetYResolution(S, own, 0) == y) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "scanner resolutions = dst resolutions");
  }
  // The scanner's resolution may differ while the image itself already has the wanted one;
  // converting it then would change nothing.
  if (image.GetXResolution() == x && image.GetYResolution() == y) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "image resolutions = dst resolutions");
  }
  return LogState(kName, FILTERSTATE_NOTYET);
}

int32_t CVyrFilter::GetFilterState_RemoveShadow(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_RemoveShadow";
  if (IsDone(image, ProcessList_RemoveShadow)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  return LogState(kName,
                  Decide(ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kFlags16, ff::kRemoveShadowBit)));
}

// Works out the rectangle to cut and reports through code why a NOTYET may not be ready to carry
// out: 0 is a normal cut, -1 an unknown paper size and -2 a cut that does not fit. A caller must
// look at code before it uses the rectangle, since with -1 the position has not been computed at
// all.
int32_t CVyrFilter::GetFilterState_CutOut(CVyrImageRasterAndInformation& image, int32_t targetWidth,
                                          int32_t targetLength, int32_t& x, int32_t& y, int32_t& width, int32_t& length,
                                          MARGINRESULT& margins, int32_t& code) {
  static const char* const kName = "CVyrFilter::GetFilterState_CutOut";
  // Cleared before any return, so a value from an earlier call cannot be taken for this one's.
  code = 0;
  if (IsDone(image, ProcessList_CutOut)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  if (m_pSetting->IsAutoSize(D, keys.Side(), keys.Window()) && image.IsNullAutoSizeResult()) {
    // The paper's size is not known yet: the page cannot be cut before it is.
    code = -1;
    return FILTERSTATE_NOTYET;
  }
  bool doesNotFit = false;
  if (!GetCutOutPosition(image, kScannerSource, kDriverSource, targetWidth, targetLength, x, y, width, length, margins,
                         &doesNotFit)) {
    LogError("ProcessState CVyrFilter::GetFilterState_CutOut, GetCutOutPosition failed");
    if (doesNotFit) {
      // Not a step to leave out: the page would reach the host uncut.
      code = kCutDoesNotFit;
      return FILTERSTATE_NOTYET;
    }
    // Any other failure to find a position leaves the step out, and code stays 0.
    return FILTERSTATE_NOTSELECTED;
  }
  CLogFile::Printf(
      "CVyrFilter::GetFilterState_CutOut parameters: targetWidth=%d, targetHeight=%d, ulx=%d, uly=%d, newWidth=%d, "
      "newHeight=%d, ",
      targetWidth, targetLength, x, y, width, length);
  // A cut at the origin with the full target size would only copy the image. With a target of 2480
  // x 3508, a rectangle of that size at 0,0 is skipped, while the same size at x = 10 is cut.
  if (width == targetWidth && length == targetLength && x == 0 && y == 0) {
    CLogFile::Printf("CVyrFilter::GetFilterState_CutOut no cutout");
    return FILTERSTATE_NOTSELECTED;
  }
  return LogState(kName, FILTERSTATE_NOTYET);
}

// The image is not looked at, so even an entry marked DONE reads as NOTSELECTED here.
int32_t CVyrFilter::GetFilterState_CardCutOut(CVyrImageRasterAndInformation&) { return FILTERSTATE_NOTSELECTED; }
