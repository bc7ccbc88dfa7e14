// The state query of any ProcessList id, for callers that walk the whole
// list (the preprocess stage asks every id before a page is processed).
#include "filterbase/VyrFilter.h"

// Routes a ProcessList id to the state query of that step and returns its answer unchanged. The
// queries hand out more than a state, such as a turn angle, a line count or a cut position; these
// land in locals here and are dropped, so a caller that needs them must call the query itself. The
// function decides nothing of its own, and since the queries write log lines, walking the whole
// list writes many of them.
int32_t CVyrFilter::GetFilterStateOf(int id, CVyrImageRasterAndInformation& image) {
  // Scratch targets for the queries' output parameters, shared by several cases. Every case
  // returns, so no value passes from one query to another. They start at zero because a query may
  // return, for example on DONE, without having written them.
  int32_t angle = 0;
  int32_t lines = 0;
  bool flag = false;
  uint32_t word = 0;
  uint32_t other = 0;
  switch (id) {
    case ProcessList_CutOffset:
      return GetFilterState_CutOffset(image);
    case ProcessList_ImageExtend12To16:
      return GetFilterState_ImageExtend12To16(image);
    case ProcessList_FourPointDetection:
      return GetFilterState_FourPointDetection(image);
    case ProcessList_Shading:
      return GetFilterState_Shading(image);
    case ProcessList_CorrectUnusualScanningDirection:
      return GetFilterState_CorrectUnusualScanningDirection(image, angle, flag, word);
    case ProcessList_ColorGapCorrect:
      return GetFilterState_ColorGapCorrect(image);
    case ProcessList_CutOutVertical:
      return GetFilterState_CutOutVertical(image);
    case ProcessList_SRGBConversion:
      return GetFilterState_SRGBConversion(image);
    case ProcessList_XYResolutionsMatching:
      return GetFilterState_XYResolutionsMatching(image, word, other);
    case ProcessList_RemoveShadow:
      return GetFilterState_RemoveShadow(image);
    // The braces are needed because a switch may not jump past initialised locals into a later
    // case. The target is the image's present size, so the answer is NOTSELECTED when the cut
    // would keep the whole image. The code is dropped: NOTYET may mean a cut to make, a paper size
    // not yet known or a cut that does not fit, and the caller cannot tell which.
    case ProcessList_CutOut: {
      int32_t x = 0, y = 0, width = 0, length = 0, code = 0;
      MARGINRESULT margins;
      return GetFilterState_CutOut(image, static_cast<int32_t>(image.GetWidth()),
                                   static_cast<int32_t>(image.GetHeight()), x, y, width, length, margins, code);
    }
    case ProcessList_CardCutOut:
      return GetFilterState_CardCutOut(image);
    case ProcessList_DetectColorGray:
      return GetFilterState_DetectColorGray(image);
    case ProcessList_DetectGrayBinary:
      return GetFilterState_DetectGrayBinary(image);
    case ProcessList_DetectResolution:
      return GetFilterState_DetectResolution(image);
    case ProcessList_ResolutionConvert:
      return GetFilterState_ResolutionConvert(image);
    case ProcessList_EraseBackPage:
      return GetFilterState_EraseBackPage(image);
    case ProcessList_DropOutColor:
      return GetFilterState_DropOutColor(image);
    case ProcessList_EmphasisColor:
      return GetFilterState_EmphasisColor(image);
    case ProcessList_ColorToGray:
      return GetFilterState_ColorToGray(image);
    case ProcessList_GRC:
      return GetFilterState_GRC(image, word, other);
    case ProcessList_Edge:
      return GetFilterState_Edge(image);
    case ProcessList_GrayToBinary:
      return GetFilterState_GrayToBinary(image, flag);
    case ProcessList_IsolateNotchComplement:
      return GetFilterState_IsolateNotchComplement(image, word);
    case ProcessList_End:
      return GetFilterState_End(image);
    // Only the deskew half of this id is asked here; the auto-size cut has its own id below. A
    // window with auto-size but neither deskew nor folio mode gives NOTSELECTED here and NOTYET
    // there.
    case ProcessList_DeskewAndAutoSizeCut:
      return GetFilterState_Deskew(image, flag);
    case ProcessList_AutoSizeCut:
      return GetFilterState_AutoSizeCut(image);
    case ProcessList_Folio:
      return GetFilterState_Folio(image);
    case ProcessList_ColorSaturation:
      return GetFilterState_ColorSaturation(image);
    case ProcessList_BlankPageDetection:
      return GetFilterState_BlankPageDetection(image);
    // This query asks the detection query itself, so the two ids can be asked in either order.
    case ProcessList_BlankPageDecision:
      return GetFilterState_BlankPageDecision(image);
    case ProcessList_DetectBarcode:
      return GetFilterState_BarcodeDetection(image);
    case ProcessList_RecognizePatchcode:
      return GetFilterState_PatchcodeDetection(image);
    case ProcessList_RecognizeTextOrientation:
      return GetFilterState_RecognizeTextOrientation(image);
    case ProcessList_TextEnhancementFilter:
      return GetFilterState_TextEnhancementFilter(image, flag, word);
    case ProcessList_EmberyFilter:
      return GetFilterState_EmberyFilter(image);
    case ProcessList_RotationFilter:
      return GetFilterState_RotationFilter(image, angle);
    case ProcessList_ScannerRotation:
      return GetFilterState_ScannerRotation(image);
    case ProcessList_MocrDetection:
      return GetFilterState_MocrDetection(image);
    case ProcessList_AddDummyBlackBackground:
      return GetFilterState_AddDummyBlackBackground(image);
    case ProcessList_FlipHorizontal:
      return GetFilterState_FlipHorizontal(image);
    case ProcessList_ImageMaskDetect:
      return GetFilterState_ImageMaskDetect(image);
    case ProcessList_ImageMaskDelete:
      return GetFilterState_ImageMaskDelete(image);
    case ProcessList_DetectHole:
      return GetFilterState_DetectHole(image);
    case ProcessList_DeleteHole:
      return GetFilterState_DeleteHole(image);
    case ProcessList_AddonFilter:
      return GetFilterState_AddonFilter(image);
    case ProcessList_FillLack:
      return GetFilterState_FillLack(image, lines);
    case ProcessList_Rotate180:
      return GetFilterState_Rotate180(image);
    case ProcessList_CoverOpenScan:
      return GetFilterState_CoverOpenScan(image);
    case ProcessList_DetectContour:
      return GetFilterState_DetectContour(image);
    case ProcessList_CorrectWarp:
      return GetFilterState_CorrectWarp(image);
    case ProcessList_ShadingNewDT:
      return GetFilterState_ShadingNewDT(image);
    case ProcessList_MicrDetection:
      return GetFilterState_MicrDetection(image);
    case ProcessList_OcrDetection:
      return GetFilterState_OcrDetection(image);
    case ProcessList_FillHoleArea:
      return GetFilterState_FillHoleArea(image);
    case ProcessList_ChangeBackgroundColorToBlack:
      return GetFilterState_ChangeBackgroundColorToBlack(image);
    // An id without a case counts as a step nobody asked for and leaves no log line. A new
    // ProcessList id therefore needs a case here, or walkers of the list will silently pass over
    // it.
    default:
      return FILTERSTATE_NOTSELECTED;
  }
}
