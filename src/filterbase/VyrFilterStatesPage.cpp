// Step-state queries of geometry and page work: deskew and auto-size cut,
// folio, the page detections (colour saturation, blank page, barcode,
// patch code, text orientation), text enhancement, the Embery filter,
// rotation, black background, flips, image mask, punch holes, add-on
// text, fill-lack, cover-open scans, warp correction, the new shading,
// MICR and OCR.
#include <cstddef>
#include <cstdio>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;
namespace ff = filterfields;

namespace {

// Answers, for one image, whether each page step is done, still to do or not wanted. The usual
// path checks the image's process entry, then reads the driver's window (D) for the request; where
// the scanner can do the same work, its window 0 (S) is read too and the step is dropped if the
// scanner was told to do it. Several queries have no NOTYET at all and others no NOTSELECTED, so
// such steps are not governed by a setting here. Not every answer is logged.
constexpr uint32_t D = CVyrSetting::DRIVER;
constexpr uint32_t S = CVyrSetting::SCANNER;
// The feeding type that the cover-open query requires.
constexpr int32_t kFlatbed = 1;

bool IsDone(const CVyrImageRasterAndInformation& image, int id) { return image.GetProcessFlag(id) == VYR_PROCESS_DONE; }

int32_t Decide(bool notYet) { return notYet ? FILTERSTATE_NOTYET : FILTERSTATE_NOTSELECTED; }

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace

// Hands the decision out in deskew as well as in the state. On DONE the caller's value stays as it
// was, so deskew has meaning only with the other two answers.
int32_t CVyrFilter::GetFilterState_Deskew(CVyrImageRasterAndInformation& image, bool& deskew) {
  static const char* const kName = "CVyrFilter::GetFilterState_Deskew";
  if (IsDone(image, ProcessList_DeskewAndAutoSizeCut)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // Folio mode brings the step in even when the window's deskew bit is clear.
  deskew = ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kDeskew, ff::kDeskewBit) || IsFolioModeOf(image);
  return LogState(kName, Decide(deskew));
}

// Only the DONE answer is logged here, so a log without a line for this step does not mean that it
// was not asked.
int32_t CVyrFilter::GetFilterState_AutoSizeCut(CVyrImageRasterAndInformation& image) {
  if (IsDone(image, ProcessList_AutoSizeCut)) {
    CLogFile::Printf("CVyrFilter::ProcessList_AutoSizeCut, DONE");
    return FILTERSTATE_DONE;
  }
  const ImageKeys keys = KeysOf(image);
  return Decide(m_pSetting->IsAutoSize(D, keys.Side(), keys.Window()));
}

int32_t CVyrFilter::GetFilterState_Folio(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_Folio";
  if (IsDone(image, ProcessList_Folio)) return LogState(kName, FILTERSTATE_DONE);
  return LogState(kName, Decide(IsFolioModeOf(image)));
}

// Asks for the step only when the driver's window wants colour saturation, the scanner was not
// told to do it, and no text enhancement mode is active. Any one of the three modes is enough to
// rule the step out, whatever the saturation setting says.
int32_t CVyrFilter::GetFilterState_ColorSaturation(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ColorSaturation";
  if (IsDone(image, ProcessList_ColorSaturation)) return LogState(kName, FILTERSTATE_DONE);
  const VyrImageFacts facts = FactsOf(image);
  const bool kov1 = m_ImageSetting.IsTextEnhancementMode1(facts);
  const bool kov2 = m_ImageSetting.IsTextEnhancementMode2(facts);
  const bool ftf = m_ImageSetting.IsTextEnhancementMode3(facts);
  if (kov1 || kov2 || ftf) {
    // Large enough for every case: this branch needs at least one TRUE, so the longest text is 35
    // characters plus the terminator.
    char reason[64];
    std::snprintf(reason, sizeof(reason), "bKOV1=%s, bKOV2=%s, bFTF=%s", TrueFalse(kov1), TrueFalse(kov2),
                  TrueFalse(ftf));
    return LogState(kName, FILTERSTATE_NOTSELECTED, reason);
  }
  const ImageKeys keys = KeysOf(image);
  const bool asked = ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kColorSaturationMode) != 0;
  const bool inScanner = ff::Word(*m_pSetting, S, keys.Side(), 0, ff::kColorSaturationMode) != 0;
  // When the scanner's window carries the setting too, the step is left out so that the saturation
  // is not applied a second time.
  if (asked && !inScanner) return LogState(kName, FILTERSTATE_NOTYET);
  return LogState(kName, FILTERSTATE_NOTSELECTED, "No ColorSaturation");
}

// Two separate settings can ask for the detection: the window's own blank-paper bit and the
// feeder's batch separation. The bit is tested first, and the log text tells which of them caused
// the NOTYET.
int32_t CVyrFilter::GetFilterState_BlankPageDetection(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_BlankPageDetection";
  if (IsDone(image, ProcessList_BlankPageDetection)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  if (ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kFlags16, ff::kDetectBlankPaperBit)) {
    CLogFile::Printf("%s, NOTYET(BlankPageDetection)", kName);
    return FILTERSTATE_NOTYET;
  }
  // Batch separation by blank pages needs the decision too.
  const SCANFEEDSETTINGS feed = m_pSetting->GetScanFeedSettings(0);
  // The field counts only when cbSize covers it to its last byte. A record from a host with a
  // shorter structure would otherwise be judged by bytes that the host never filled.
  if (feed.cbSize >= offsetof(SCANFEEDSETTINGS, nBlankPageBatchSep) + sizeof(uint32_t) &&
      feed.nBlankPageBatchSep == 1) {
    CLogFile::Printf("%s, NOTYET(BlankPageAutoNewFile)", kName);
    return FILTERSTATE_NOTYET;
  }
  return LogState(kName, FILTERSTATE_NOTSELECTED);
}

// The decision is wanted whenever the detection is, whether that is still to do or already done;
// only a detection that is NOTSELECTED drops it. Asking this state also writes the detection
// query's log line, unless the decision itself is DONE.
int32_t CVyrFilter::GetFilterState_BlankPageDecision(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_BlankPageDecision";
  if (IsDone(image, ProcessList_BlankPageDecision)) return LogState(kName, FILTERSTATE_DONE);
  return LogState(kName, Decide(GetFilterState_BlankPageDetection(image) != FILTERSTATE_NOTSELECTED));
}

// The request is a pointer in the settings record: any non-null value asks for the step, and what
// it points to is not read here. This field has version 0, so it is read whatever cbSize the
// record carries.
int32_t CVyrFilter::GetFilterState_BarcodeDetection(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_BarcodeDetection";
  if (IsDone(image, ProcessList_DetectBarcode)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  const bool asked = ff::Pointer(*m_pSetting, D, keys.Side(), keys.Window(), ff::kDetectBarcodeInfo);
  // The scanner's record is looked up by the scanner side, which is obtained separately from the
  // side used for the driver's window.
  const bool inScanner = ff::Pointer(*m_pSetting, S, GetScannerSide(image), 0, ff::kDetectBarcodeInfo);
  if (asked && !inScanner) return LogState(kName, FILTERSTATE_NOTYET);
  return LogState(kName, FILTERSTATE_NOTSELECTED, "No DetectBarcode");
}

// Only the driver's window counts: unlike the barcode query, this one does not ask whether the
// scanner does the work. Any type other than 0 selects the step.
int32_t CVyrFilter::GetFilterState_PatchcodeDetection(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_PatchcodeDetection";
  if (IsDone(image, ProcessList_RecognizePatchcode)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  if (ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kDetectPatchcodeType) != 0) {
    return LogState(kName, FILTERSTATE_NOTYET);
  }
  return LogState(kName, FILTERSTATE_NOTSELECTED, "No RecognizePatchcode");
}

int32_t CVyrFilter::GetFilterState_RecognizeTextOrientation(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_RecognizeTextOrientation";
  if (IsDone(image, ProcessList_RecognizeTextOrientation)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  const bool asked =
      ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kFlags8, ff::kTextOrientationRecognitionBit);
  const bool inScanner = ff::Bit(*m_pSetting, S, keys.Side(), 0, ff::kFlags8, ff::kTextOrientationRecognitionBit);
  // If the scanner was already told to recognise the orientation, the step is not repeated here.
  if (asked && !inScanner) return LogState(kName, FILTERSTATE_NOTYET);
  return LogState(kName, FILTERSTATE_NOTSELECTED, "No RecognizeTextOrientation");
}

// Chooses the enhancement mode from one of two sources: the image's own mode once automatic colour
// has been decided, otherwise the driver's setting. autoColorDecided is written on every path
// except DONE. mode is written only when the query gets past both early exits, so after a
// NOTSELECTED it may still hold the caller's value.
int32_t CVyrFilter::GetFilterState_TextEnhancementFilter(CVyrImageRasterAndInformation& image, bool& autoColorDecided,
                                                         uint32_t& mode) {
  static const char* const kName = "CVyrFilter::GetFilterState_TextEnhancementFilter";
  if (IsDone(image, ProcessList_TextEnhancementFilter)) return LogState(kName, FILTERSTATE_DONE);
  const bool decided = IsAutoColorDecidedFromStates(image);
  autoColorDecided = decided;
  // An image with one bit per pixel has no grey levels left for an enhancement to work on.
  if (image.GetBpp() == 1) return LogState(kName, FILTERSTATE_NOTSELECTED, "bpp=1");
  const ImageKeys keys = KeysOf(image);
  // Before a colour decision, the filter serves only windows that ask for 1-bit output. After one,
  // the window's depth no longer matters and the image's mode decides.
  if (!decided && m_pSetting->GetBitsPerPixel(D, keys.Side(), keys.Window()) != 1) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "binary image is not required");
  }
  if (decided) {
    const int32_t imageMode = image.GetColorOrGrayImageMode();
    // Only a mode from kImageModeKov1 to kImageModeAbc is accepted, and it is handed out less 100.
    // Any other mode becomes 0, which the test below reads as no enhancement.
    mode = imageMode >= kImageModeKov1 && imageMode <= kImageModeAbc ? static_cast<uint32_t>(imageMode - 100) : 0;
  } else {
    // A record too old to hold the field reads as 0, so the step is then not selected.
    mode = ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kTextEnhancement);
  }
  if (mode != 0) return LogState(kName, FILTERSTATE_NOTYET);
  return LogState(kName, FILTERSTATE_NOTSELECTED, "Text enhancement is not required");
}

int32_t CVyrFilter::GetFilterState_EmberyFilter(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_EmberyFilter";
  if (IsDone(image, ProcessList_EmberyFilter)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // Only the lowest bit is tested, so a field value of 2 does not select the filter.
  return LogState(kName, Decide(ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kEmberyFilter, 0x01)));
}

// Computes the turn still missing and returns it in angle, normalised to 0 to 359. The turn is set
// and logged even when the answer is NOTSELECTED; on DONE angle is left alone.
int32_t CVyrFilter::GetFilterState_RotationFilter(CVyrImageRasterAndInformation& image, int32_t& angle) {
  static const char* const kName = "CVyrFilter::GetFilterState_RotationFilter";
  if (IsDone(image, ProcessList_RotationFilter)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // The three angles are held in 64 bits, so the sum below cannot overflow whatever the 32-bit
  // values are.
  const int64_t driverAngle = m_pSetting->GetRotation(D, keys.Side(), keys.Window());
  const int64_t scannerAngle = image.GetImageLocationDegree();
  const TEXTORIENTATIONRESULT* text = image.GetTextOrientationResult();
  // Without a text result the text counts as upright. If the orientation step runs later, this
  // query can give another angle, so ask it again after that step.
  const int64_t textAngle = text != nullptr ? text->nTextAngle : 0;
  CLogFile::Printf("driverAngle:%d scannerAngle:%d textAngle:%d", static_cast<int32_t>(driverAngle),
                   static_cast<int32_t>(scannerAngle), static_cast<int32_t>(textAngle));
  // What the host asks, less what the text and the scanner already turned.
  int64_t turn = (driverAngle - textAngle - scannerAngle + 720) % 360;
  // The remainder keeps the sign of the dividend, so a sum below zero needs one more full turn.
  // Driver 0, text 270 and scanner 180 give 270 after the 720 is added; driver 90 with scanner 90
  // gives 0, so nothing is left to turn.
  if (turn < 0) turn += 360;
  angle = static_cast<int32_t>(turn);
  char reason[32];
  std::snprintf(reason, sizeof(reason), "angle=%d", angle);
  // Only quarter turns are carried out. A remaining 45 is reported in angle but gives NOTSELECTED,
  // as 0 does.
  return LogState(kName, Decide(angle == 90 || angle == 180 || angle == 270), reason);
}

// This query only reports whether the entry is set; it has no answer that asks for the step.
int32_t CVyrFilter::GetFilterState_ScannerRotation(CVyrImageRasterAndInformation& image) {
  return LogState("CVyrFilter::GetFilterState_ScannerRotation",
                  IsDone(image, ProcessList_ScannerRotation) ? FILTERSTATE_DONE : FILTERSTATE_NOTSELECTED);
}

int32_t CVyrFilter::GetFilterState_MocrDetection(CVyrImageRasterAndInformation& image) {
  return LogState("CVyrFilter::GetFilterState_MocrDetection",
                  IsDone(image, ProcessList_MocrDetection) ? FILTERSTATE_DONE : FILTERSTATE_NOTSELECTED);
}

int32_t CVyrFilter::GetFilterState_AddDummyBlackBackground(CVyrImageRasterAndInformation& image) {
  if (IsDone(image, ProcessList_AddDummyBlackBackground)) {
    return LogState("CVyrFilter::GetFilterState_AddDummyBlackBackground", FILTERSTATE_DONE);
  }
  // The rule lies in the shared helper, and its answer is returned without a log line; only DONE
  // is logged.
  return Decide(IsAddDummyBlackBackground(image));
}

int32_t CVyrFilter::GetFilterState_FlipHorizontal(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_FlipHorizontal";
  // The answer stays NOTYET until the step is marked done. No setting is read, so NOTYET does not
  // say that the host asked for a flip.
  return LogState(kName, IsDone(image, ProcessList_FlipHorizontal) ? FILTERSTATE_DONE : FILTERSTATE_NOTYET);
}

// Shared by the two mask queries, which differ only in the log name and the id they pass. It can
// return DONE or NOTSELECTED, never NOTYET, so neither mask step is ever asked for.
int32_t CVyrFilter::DecideImageMaskCore(const char* query, CVyrImageRasterAndInformation& image, int id) {
  if (IsDone(image, id)) return LogState(query, FILTERSTATE_DONE);
  // The pages of this system are read on a white background, against
  // which the mask finds no outline.
  CLogFile::Printf("CVyrFilter::GetFilterState_ImageMaskCore, NOTSELECTED (BackgroundColor = White)");
  return LogState(query, FILTERSTATE_NOTSELECTED);
}

int32_t CVyrFilter::GetFilterState_ImageMaskDetect(CVyrImageRasterAndInformation& image) {
  return DecideImageMaskCore("CVyrFilter::GetFilterState_ImageMaskDetect", image, ProcessList_ImageMaskDetect);
}

int32_t CVyrFilter::GetFilterState_ImageMaskDelete(CVyrImageRasterAndInformation& image) {
  return DecideImageMaskCore("CVyrFilter::GetFilterState_ImageMaskDelete", image, ProcessList_ImageMaskDelete);
}

// Shared by the detect and delete queries, each with its own id and log name. As with the mask,
// NOTYET is never returned.
int32_t CVyrFilter::DecideHoleCore(const char* query, CVyrImageRasterAndInformation& image, int id) {
  if (IsDone(image, id)) return LogState(query, FILTERSTATE_DONE);
  // On the white background of this system the band steps find no holes.
  const ImageKeys keys = KeysOf(image);
  // The host's hole-removal bit changes only the log text: the result is NOTSELECTED either way.
  // The log thus shows that a request existed and was turned down.
  if (ff::Bit(*m_pSetting, D, keys.Side(), keys.Window(), ff::kFlags8, ff::kHoleRemovalBit)) {
    CLogFile::Printf("CVyrFilter::GetFilterState_DeleteHoleCore, NOTSELECTED(white background)");
  } else {
    CLogFile::Printf("CVyrFilter::GetFilterState_DeleteHoleCore, NOTSELECTED");
  }
  return LogState(query, FILTERSTATE_NOTSELECTED);
}

int32_t CVyrFilter::GetFilterState_DetectHole(CVyrImageRasterAndInformation& image) {
  return DecideHoleCore("CVyrFilter::GetFilterState_DetectHole", image, ProcessList_DetectHole);
}

int32_t CVyrFilter::GetFilterState_DeleteHole(CVyrImageRasterAndInformation& image) {
  return DecideHoleCore("CVyrFilter::GetFilterState_DeleteHole", image, ProcessList_DeleteHole);
}

// The step works for the whole side, so one driver window with an add-on is enough to select it,
// whichever window the image belongs to. A side with no windows gives NOTSELECTED. Apart from
// DONE, the answers are not logged.
int32_t CVyrFilter::GetFilterState_AddonFilter(CVyrImageRasterAndInformation& image) {
  if (IsDone(image, ProcessList_AddonFilter)) {
    return LogState("CVyrFilter::GetFilterState_AddonFilter", FILTERSTATE_DONE);
  }
  const uint32_t side = GetScannerSide(image);
  const uint32_t count = m_pSetting->GetWindowCount(D, side);
  for (uint32_t window = 0; window < count; ++window) {
    if (FieldOf(m_pSetting->OptionControlAt(D, side, window), CVyrDefineScanModeData::Addon) != 0) {
      return FILTERSTATE_NOTYET;
    }
  }
  return FILTERSTATE_NOTSELECTED;
}

// Compares where the image ends with where the scan window should end, and asks for the missing
// lines to be filled. lines is written only together with NOTYET; with every other answer the
// caller's value remains.
int32_t CVyrFilter::GetFilterState_FillLack(CVyrImageRasterAndInformation& image, int32_t& lines) {
  static const char* const kName = "CVyrFilter::GetFilterState_FillLack";
  if (IsDone(image, ProcessList_FillLack)) return LogState(kName, FILTERSTATE_DONE);
  const uint32_t scannerSide = GetScannerSide(image);
  // Under auto-size the window's length is not used as a target, so no shortage is worked out.
  if (m_pSetting->IsAutoSize(S, scannerSide, 0)) {
    CLogFile::Printf("CVyrFilter::GetFilterState_FillLack, NOTSELECTED! Autosize.");
    return FILTERSTATE_NOTSELECTED;
  }
  const uint32_t mud = m_pSetting->GetMUD();
  const uint32_t xres = image.GetXResolution();
  const uint32_t yres = image.GetYResolution();
  // mud is the divisor below, so a zero must stop here. Zero resolutions are refused as well,
  // since no position in lines could be derived from them.
  if (mud == 0 || xres == 0 || yres == 0) {
    LogError("CVyrFilter::GetFilterState_FillLack mud = %d, xres = %d, yres = %d invalid!!", static_cast<int32_t>(mud),
             static_cast<int32_t>(xres), static_cast<int32_t>(yres));
    return FILTERSTATE_NOTSELECTED;
  }
  const int64_t bottom = int64_t{image.GetImageLocationLRY()} * yres / mud;
  const int64_t top = m_pSetting->GetULYInPixels(S, scannerSide, 0);
  const int64_t length = m_pSetting->GetLengthInPixels(S, scannerSide, 0);
  // An image that ends exactly at the window's end lacks nothing.
  if (bottom < top + length) {
    lines = static_cast<int32_t>(top + length - bottom);
    return LogState(kName, FILTERSTATE_NOTYET);
  }
  CLogFile::Printf("CVyrFilter::GetFilterState_FillLack image is no lack");
  return FILTERSTATE_NOTSELECTED;
}

int32_t CVyrFilter::GetFilterState_Rotate180(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_Rotate180";
  // As with the horizontal flip, NOTYET means only that the entry is not set; whether the page
  // should be turned is not decided here.
  return LogState(kName, IsDone(image, ProcessList_Rotate180) ? FILTERSTATE_DONE : FILTERSTATE_NOTYET);
}

int32_t CVyrFilter::GetFilterState_CoverOpenScan(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_CoverOpenScan";
  // Only the flatbed can scan with its cover open, whatever the image says.
  if (KeysOf(image).feedingType != kFlatbed) return LogState(kName, FILTERSTATE_NOTSELECTED, "not flatbed");
  if (IsDone(image, ProcessList_CoverOpenScan)) return LogState(kName, FILTERSTATE_DONE);
  // Every window of both sides is searched, not just the image's own, so a single window that asks
  // selects the step for all images from the flatbed. Only the value 1 counts. Neither result of
  // the search is logged.
  for (uint32_t side : {CVyrSetting::FRONT, CVyrSetting::BACK}) {
    const uint32_t count = m_pSetting->GetWindowCount(D, side);
    for (uint32_t window = 0; window < count; ++window) {
      if (ff::Word(*m_pSetting, D, side, window, ff::kCoverOpenScan) == 1) return FILTERSTATE_NOTYET;
    }
  }
  return FILTERSTATE_NOTSELECTED;
}

int32_t CVyrFilter::GetFilterState_DetectContour(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_DetectContour";
  if (IsDone(image, ProcessList_DetectContour)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // Reads the same field as the warp correction, because the contour is wanted only when a warp is
  // to be corrected. The two steps keep separate entries, so one can be DONE while the other is
  // still open.
  return LogState(kName, Decide(ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kCorrectWarp) == 1));
}

int32_t CVyrFilter::GetFilterState_CorrectWarp(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_CorrectWarp";
  if (IsDone(image, ProcessList_CorrectWarp)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // The field must be exactly 1; any other value, or a record older than the version that brought
  // the field, leaves the step out.
  return LogState(kName, Decide(ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kCorrectWarp) == 1));
}

int32_t CVyrFilter::GetFilterState_ShadingNewDT(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ShadingNewDT";
  if (IsDone(image, ProcessList_ShadingNewDT)) return LogState(kName, FILTERSTATE_DONE);
  if (image.GetSpp() == 3 && image.GetRGBOrder() == static_cast<uint32_t>(PIXEL_ORDER)) {
    return LogState(kName, FILTERSTATE_NOTSELECTED, "not color");
  }
  // Shading changes sample values, so data that are still compressed are left out.
  if (image.GetCompType() != COMPTYPE_NONE) return LogState(kName, FILTERSTATE_NOTSELECTED, "compressed image");
  return LogState(kName, FILTERSTATE_NOTYET);
}

int32_t CVyrFilter::GetFilterState_MicrDetection(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_MicrDetection";
  if (IsDone(image, ProcessList_MicrDetection)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // The request comes from the window's option control, not from the filter settings record that
  // most queries here read.
  return LogState(kName, Decide(FieldOf(m_pSetting->OptionControlAt(D, keys.Side(), keys.Window()),
                                        CVyrDefineScanModeData::Micr) != 0));
}

int32_t CVyrFilter::GetFilterState_OcrDetection(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_OcrDetection";
  if (IsDone(image, ProcessList_OcrDetection)) return LogState(kName, FILTERSTATE_DONE);
  const ImageKeys keys = KeysOf(image);
  // A non-null pointer is the request. The record must have reached the extension version and the
  // pointer must fit in it; otherwise this reads as not asked.
  return LogState(kName, Decide(ff::Pointer(*m_pSetting, D, keys.Side(), keys.Window(), ff::kDetectOcrInfo)));
}

// Ignores the image and its entry, so not even DONE is reported for this id.
int32_t CVyrFilter::GetFilterState_FillHoleArea(CVyrImageRasterAndInformation&) { return FILTERSTATE_NOTSELECTED; }

int32_t CVyrFilter::GetFilterState_ChangeBackgroundColorToBlack(CVyrImageRasterAndInformation& image) {
  static const char* const kName = "CVyrFilter::GetFilterState_ChangeBackgroundColorToBlack";
  // No setting or image property is checked: the step is open until its entry is set.
  return LogState(kName,
                  IsDone(image, ProcessList_ChangeBackgroundColorToBlack) ? FILTERSTATE_DONE : FILTERSTATE_NOTYET);
}
