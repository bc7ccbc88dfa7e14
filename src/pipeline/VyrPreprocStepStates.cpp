// The processing-step states a page carries when it leaves the preprocess
// stage. First what the scanner has already done by the settings it was
// given (colour drop-out and emphasis, deskew, image mode and binarisation,
// gamma); then, for a fixed list of steps, what the preprocess filter's
// queries answer over all host windows of the page's side: a step is to
// run when any window still needs it, and done when none needs it and some
// window reports it done.
#include <iterator>

#include "foundation/log/LogFile.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

// The steps asked before a page is processed, in the order they are asked.
constexpr int kVisibleSteps[] = {
    ProcessList_CutOffset,
    ProcessList_ImageExtend12To16,
    ProcessList_FourPointDetection,
    ProcessList_Shading,
    ProcessList_CorrectUnusualScanningDirection,
    ProcessList_ColorGapCorrect,
    ProcessList_XYResolutionsMatching,
    ProcessList_RemoveShadow,
    ProcessList_DeskewAndAutoSizeCut,
    ProcessList_CutOut,
    ProcessList_DetectColorGray,
    ProcessList_DetectGrayBinary,
    ProcessList_DetectResolution,
    ProcessList_ResolutionConvert,
    ProcessList_EraseBackPage,
    ProcessList_DropOutColor,
    ProcessList_EmphasisColor,
    ProcessList_ColorToGray,
    ProcessList_GRC,
    ProcessList_SRGBConversion,
    ProcessList_Edge,
    ProcessList_GrayToBinary,
    ProcessList_IsolateNotchComplement,
    ProcessList_End,
    ProcessList_Folio,
    ProcessList_ColorSaturation,
    ProcessList_BlankPageDetection,
    ProcessList_BlankPageDecision,
    ProcessList_DetectBarcode,
    ProcessList_MocrDetection,
    ProcessList_RecognizeTextOrientation,
    ProcessList_RecognizePatchcode,
    ProcessList_TextEnhancementFilter,
    ProcessList_EmberyFilter,
    ProcessList_RotationFilter,
};
// Steps no window shows, asked last.
constexpr int kInvisibleSteps[] = {ProcessList_AutoSizeCut, ProcessList_ScannerRotation};

// Only 1, 2 and 3 count as processing by the scanner; 0 and anything from 4 up leave the step
// unmarked.
bool IsScannerColorProcessing(uint32_t value) { return value >= 1 && value <= 3; }

}  // namespace

bool CVyrPreprocImageProcess::IsScannerColorDetection(uint32_t order) const {
  return FieldOf(m_pSetting->OptionControlAt(CVyrSetting::SCANNER, order, 0), CVyrDefineScanModeData::AutoColor) != 0;
}

// An empty rescan window would read as composition 0 (binary) and mark
// steps done that nobody did, so the scanner's window answers then.
const CVyrWindowData* CVyrPreprocImageProcess::GetProcessedWindow(uint32_t order) const {
  if (IsScannerColorDetection(order) && m_RescanSetWindow[order].GetSize() != 0) return &m_RescanSetWindow[order];
  return m_pSetting->WindowDataAt(CVyrSetting::SCANNER, order, 0);
}

// Only adds done marks for the colour and deskew steps and never clears one, so a setting that
// does not apply leaves the flag as it was. The null test here also covers the helpers called at
// the end, which dereference the same page without testing it.
void CVyrPreprocImageProcess::SetScannerProcessedFlags(uint32_t order) {
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) return;
  const CVyrDefineScanModeData* filter = m_pSetting->FilterControlAt(CVyrSetting::SCANNER, order, 0);
  const bool first = order == FIRST;
  const uint32_t dropOut =
      FieldOf(filter, first ? CVyrDefineScanModeData::DropOutColorFront : CVyrDefineScanModeData::DropOutColorBack);
  const uint32_t emphasis =
      FieldOf(filter, first ? CVyrDefineScanModeData::EmphasisColorFront : CVyrDefineScanModeData::EmphasisColorBack);
  // A custom colour is the software's: the scanner's byte does not count then.
  if (!m_pSetting->IsCustomColorDropout(CVyrSetting::SCANNER, order, 0) && IsScannerColorProcessing(dropOut)) {
    page->SetProcessFlag(ProcessList_DropOutColor, VYR_PROCESS_DONE);
  }
  if (!m_pSetting->IsCustomColorEmphasis(CVyrSetting::SCANNER, order, 0) && IsScannerColorProcessing(emphasis)) {
    page->SetProcessFlag(ProcessList_EmphasisColor, VYR_PROCESS_DONE);
  }
  // Both the switch and the window's own deskew option must be on; with either one off the flag is
  // left alone.
  if (IsDeskewInScannerSwitchOn() &&
      FieldOf(m_pSetting->OptionControlAt(CVyrSetting::SCANNER, order, 0), CVyrDefineScanModeData::Deskew) != 0) {
    page->SetProcessFlag(ProcessList_DeskewAndAutoSizeCut, VYR_PROCESS_DONE);
  }
  // Each of the three reports its own failure and returns nothing, so a failure in one does not
  // stop the next. With colour detection on and an empty rescan window, the mode and the 1D gamma
  // step can therefore both report an error for the same page.
  SetScannerProcessedFlags_Mode(order);
  SetScannerProcessedFlags_1DGamma(order);
  SetScannerProcessedFlags_3DGamma(order);
}

// Works in three passes whose order matters: the detected image mode first sets which conversions
// are pending, then the window's composition overwrites those it shows as done, and last the AE
// mode overrides the binarisation mode. Putting the detection pass later would turn finished steps
// back into pending ones.
void CVyrPreprocImageProcess::SetScannerProcessedFlags_Mode(uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::SetScannerProcessedFlags_Mode, start");
  CVyrImageRasterAndInformation& page = *m_PageImage[order];
  const bool detects = IsScannerColorDetection(order);
  const uint32_t autoColor = m_pSetting->GetDriverAutoColor(GetHostSide(order), 0);
  // The detection result is skipped only when both bits of 0x81 are set. 0x80 or 0x01 alone still
  // enters the block, while 0x81 and 0x83 go straight to the composition.
  if (detects && (autoColor & 0x81) != 0x81) {
    const COLORORGRAYRESULT* result = page.GetColorOrGrayResult();
    // Both the rescan window and the detection result are needed here. Returning now leaves the
    // conversion flags and the binarisation mode untouched, rather than deriving them from the
    // scanner's window.
    if (m_RescanSetWindow[order].GetSize() == 0 || result == nullptr) {
      LogError("Error: CVyrPreprocImageProcess::SetScannerProcessedFlags_Mode auto color result does not exist");
      SendInnerError();
      return;
    }
    // These are provisional states. If the result is simple binary and the rescan window is gray,
    // both conversions become pending here, then colour to gray turns done below and gray to
    // binary stays pending. If the rescan window is bi-level, both end as done.
    switch (result->nImageMode) {
      case kImageModeSimpleBinary:
      case kImageModeErrorDiffusion:
        page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_NOTYET);
        page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_NOTYET);
        page.SetProcessFlag(ProcessList_TextEnhancementFilter, VYR_PROCESS_NOTSELECTED);
        break;
      case kImageModeGray:
        page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_NOTYET);
        break;
      case kImageModeKov1:
      case kImageModeKov2:
      case kImageModeFtf:
      case kImageModeAbc:
        page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_NOTYET);
        // Colour to gray is unselected for these modes, but a bi-level, dithered or gray window
        // still turns it to done in the composition pass.
        page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_NOTSELECTED);
        page.SetProcessFlag(ProcessList_TextEnhancementFilter, VYR_PROCESS_NOTYET);
        break;
      default:
        break;
    }
  }
  const CVyrWindowData* window = GetProcessedWindow(order);
  switch (FieldOf(window, CVyrWindowData::ImageComposition)) {
    case CVyrWindowData::kCompositionBiLevel:
      page.m_AssistantInformation.nBinarizeMode = kImageModeSimpleBinary;
      page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_DONE);
      page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_DONE);
      break;
    case CVyrWindowData::kCompositionDithered:
      page.m_AssistantInformation.nBinarizeMode = kImageModeErrorDiffusion;
      page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_DONE);
      page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_DONE);
      break;
    case CVyrWindowData::kCompositionGray:
      page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_DONE);
      // With detection on, gray to binary must keep the state set from the detected mode, because
      // a gray scan may still have to become binary. Without detection, gray is the final form and
      // the step is dropped.
      if (!detects) page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_NOTSELECTED);
      break;
    case CVyrWindowData::kCompositionRGB:
      // Under detection a colour window says nothing about the wanted output, so the states from
      // the detected mode stand. Without it the page stays in colour and neither conversion is
      // selected.
      if (!detects) {
        page.SetProcessFlag(ProcessList_ColorToGray, VYR_PROCESS_NOTSELECTED);
        page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_NOTSELECTED);
      }
      break;
    default:
      break;
  }
  // Runs after the composition because it replaces the binarisation mode set there: a bi-level
  // window with AE mode 1 first gets simple binary and ends with kImageModeAbc. Values other than
  // 1 and 3 keep the composition's choice.
  switch (FieldOf(window, CVyrWindowData::AEMode)) {
    case 1:
      page.SetProcessFlag(ProcessList_TextEnhancementFilter, VYR_PROCESS_DONE);
      page.m_AssistantInformation.nBinarizeMode = kImageModeAbc;
      break;
    case 3:
      page.SetProcessFlag(ProcessList_TextEnhancementFilter, VYR_PROCESS_DONE);
      page.m_AssistantInformation.nBinarizeMode = kImageModeKov2;
      break;
    default:
      break;
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SetScannerProcessedFlags_Mode, end");
}

// Records on the page which kind of gamma the scanner has applied. On a failed query, a linear
// gamma, a missing rescan window or an unknown composition it returns before the store, so the
// page keeps its earlier value.
void CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma(uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma, start");
  bool linear = true;
  if (!IsRescanRaw1DGamma(order, linear)) {
    LogError("CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma, IsRescanRaw1DGamma(%s, bLinear) failed",
             GetOrderName(order));
    SendInnerError();
    return;
  }
  if (linear) {
    // The scanner applied no gamma: nothing is marked.
    CLogFile::Printf("CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma, exit");
    return;
  }
  // Stricter than the mode step: with detection on, an empty rescan window is an error here
  // whatever the driver's auto colour bits say. Past this point the window used below is the
  // rescan window whenever detection is on.
  if (IsScannerColorDetection(order) && m_RescanSetWindow[order].GetSize() == 0) {
    LogError("Error: CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma, m_RescanSetWindow[%s].GetSize() == 0",
             GetOrderName(order));
    SendInnerError();
    return;
  }
  const CVyrWindowData* window = GetProcessedWindow(order);
  uint32_t processed = NO_GAMMA_PROCESSED;
  // With a nonzero AE mode the composition is not looked at: NO_GAMMA_PROCESSED is stored, and an
  // unknown composition raises no error.
  if (FieldOf(window, CVyrWindowData::AEMode) == 0) {
    switch (FieldOf(window, CVyrWindowData::ImageComposition)) {
      case CVyrWindowData::kCompositionBiLevel:
        processed = SIMPLE_BINARY_GAMMA_PROCESSED;
        break;
      case CVyrWindowData::kCompositionDithered:
        processed = DITHER_GAMMA_PROCESSED;
        break;
      case CVyrWindowData::kCompositionGray:
        processed = GRAY_GAMMA_PROCESSED;
        break;
      case CVyrWindowData::kCompositionRGB:
        processed = COLOR_GAMMA_PROCESSED;
        break;
      default:
        LogError("CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma, unknown image composition");
        SendInnerError();
        return;
    }
  }
  m_PageImage[order]->m_AssistantInformation.nProcessedGamma = processed;
  CLogFile::Printf("CVyrPreprocImageProcess::SetScannerProcessedFlags_1DGamma, end");
}

// Changes nothing on the page; the query's answer picks the closing log line, and a failed query
// is reported as an inner error.
void CVyrPreprocImageProcess::SetScannerProcessedFlags_3DGamma(uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::SetScannerProcessedFlags_3DGamma, start");
  bool linear = true;
  if (!IsRescanRaw3DGamma(order, linear)) {
    LogError("CVyrPreprocImageProcess::SetScannerProcessedFlags_3DGamma, IsRescanRaw3DGamma(%s, bLinear) failed",
             GetOrderName(order));
    SendInnerError();
    return;
  }
  CLogFile::Printf(linear ? "CVyrPreprocImageProcess::SetScannerProcessedFlags_3DGamma, exit"
                          : "CVyrPreprocImageProcess::SetScannerProcessedFlags_3DGamma, end");
}

// Replaces the flag of every listed step, including marks set earlier from the scanner's settings.
// Each answer is stored before the next step is asked, so later queries receive a page that
// already carries the new states of earlier steps; reordering the lists changes what they can see.
void CVyrPreprocImageProcess::SetRequiredFlags(uint32_t order) {
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) return;
  CLogFile::Printf("CVyrPreprocImageProcess::SetRequiredFlags start");
  for (int id : kVisibleSteps) page->SetProcessFlag(id, SetRequiredFlagsCoreForAllWindows(*page, id));
  CLogFile::Printf("CVyrPreprocImageProcess::SetRequiredFlags_InvisiblePart start");
  for (int id : kInvisibleSteps) page->SetProcessFlag(id, SetRequiredFlagsCoreForAllWindows(*page, id));
  CLogFile::Printf("CVyrPreprocImageProcess::SetRequiredFlags_InvisiblePart end");
  CLogFile::Printf("CVyrPreprocImageProcess::SetRequiredFlags end");
}

// Asks the filter once per host window by moving the image's window number, then folds the answers
// into one page state. A negative side or a side without windows gives not selected, and missing
// image information counts as side 0, window 0.
uint32_t CVyrPreprocImageProcess::SetRequiredFlagsCoreForAllWindows(CVyrImageRasterAndInformation& image, int id) {
  const ADDITIONALIMAGEINFORMATION* info = image.GetAdditionalImageInformation();
  const int32_t side = info != nullptr ? info->nSide : 0;
  // Copied before the loop because the loop changes the image's window number and this value is
  // needed to put it back.
  const int32_t window = info != nullptr ? info->nWindowID : 0;
  const uint32_t windows = side >= 0 ? m_pSetting->GetHostWindowCount(static_cast<uint32_t>(side)) : 0;
  uint32_t state = VYR_PROCESS_NOTSELECTED;
  for (uint32_t w = 0; w < windows; ++w) {
    image.SetWindowID(static_cast<int32_t>(w));
    const int32_t answer = SetRequiredFlagsCore(image, id);
    // Pending outranks done. Answers of done, not selected, done give done; done, pending stops at
    // the second window and gives pending. The break, unlike a return, still reaches the restore
    // below.
    if (answer == FILTERSTATE_NOTYET) {
      state = VYR_PROCESS_NOTYET;
      break;
    }
    if (answer == FILTERSTATE_DONE) state = VYR_PROCESS_DONE;
  }
  if (windows != 0) image.SetWindowID(window);
  return state;
}

int32_t CVyrPreprocImageProcess::SetRequiredFlagsCore(CVyrImageRasterAndInformation& image, int id) {
  if (m_FilterObject.IsNull()) return FILTERSTATE_NOTSELECTED;  // only asked while a filter is held
  CVyrFilter& filter = *m_FilterObject;
  try {
    switch (id) {
      case ProcessList_CutOut: {
        const ADDITIONALIMAGEINFORMATION* info = image.GetAdditionalImageInformation();
        const bool back = info != nullptr && info->nSide == 1;
        // Maps the page's side to its scan order: the front is first unless the host takes the
        // back first. A front page with back first gives true, so SECOND; a back page with back
        // first gives false, so FIRST.
        const uint32_t order = back != IsHostBackFirst() ? SECOND : FIRST;
        int32_t width = 0;
        int32_t height = 0;
        if (!GetImageWidthHeight(order, width, height)) {
          LogError("CVyrPreprocImageProcess::SetRequiredFlagsCoreEx(ProcessList_CutOut), GetImageWidthHeight failed");
          SendInnerError();
          return FILTERSTATE_NOTSELECTED;
        }
        // The query fills in the cut geometry, but only its state is used here; the values are
        // dropped.
        int32_t x = 0, y = 0, cutWidth = 0, cutLength = 0, code = 0;
        MARGINRESULT margins;
        return filter.GetFilterState_CutOut(image, width, height, x, y, cutWidth, cutLength, margins, code);
      }
      case ProcessList_GRC: {
        // A gamma step already marked done is answered without the query, so the query cannot
        // throw or turn the step back to pending.
        if (image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) return FILTERSTATE_DONE;
        uint32_t required = 0;
        uint32_t processed = 0;
        return filter.GetFilterState_GRC(image, required, processed);
      }
      case ProcessList_FillHoleArea:
        return FILTERSTATE_NOTSELECTED;
      // Leaves the switch for the error report at the end, as an id outside the list's range does.
      case ProcessList_CardCutOut:
        break;
      default:
        if (id >= 0 && id < ProcessList_Count) return filter.GetFilterStateOf(id, image);
        break;
    }
  } catch (int code) {
    // The gamma query cannot decide: the step stays unselected and the
    // page is reported.
    LogError("CVyrPreprocImageProcess::SetRequiredFlagsCore, the state of ProcessList (%d) cannot be decided (%d)", id,
             code);
    // Not selected does not end the loop over the windows, so a query that fails for several
    // windows is reported once for each, and another window's answer can still decide the step.
    SendInnerError();
    return FILTERSTATE_NOTSELECTED;
  }
  LogError("CVyrPreprocImageProcess::SetRequiredFlagsCore, unknown ProcessList (%d)", id);
  SendInnerError();
  return FILTERSTATE_NOTSELECTED;
}
