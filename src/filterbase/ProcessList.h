// The processing steps of the band and page filters, one id each.
//
// Every image carries one state per id (NOTYET, DONE or NOTSELECTED). The
// ids are shared by the band filter, the page filter, the preprocess stage
// and the resampling filter, and they index the image's state array, so
// their values are fixed.
#pragma once

#include <cstdint>

enum EProcessList : int {
  ProcessList_CutOffset = 0,
  ProcessList_ImageExtend12To16 = 1,
  ProcessList_FourPointDetection = 2,
  ProcessList_Shading = 3,
  ProcessList_CorrectUnusualScanningDirection = 4,
  ProcessList_ColorGapCorrect = 5,
  ProcessList_CutOutVertical = 6,
  ProcessList_SRGBConversion = 7,
  ProcessList_XYResolutionsMatching = 8,
  ProcessList_RemoveShadow = 9,
  ProcessList_CutOut = 10,
  ProcessList_CardCutOut = 11,
  ProcessList_DetectColorGray = 12,
  ProcessList_DetectGrayBinary = 13,
  ProcessList_DetectResolution = 14,
  ProcessList_ResolutionConvert = 15,
  ProcessList_EraseBackPage = 16,
  ProcessList_DropOutColor = 17,
  ProcessList_EmphasisColor = 18,
  ProcessList_ColorToGray = 19,
  ProcessList_GRC = 20,
  ProcessList_Edge = 21,
  ProcessList_GrayToBinary = 22,
  ProcessList_IsolateNotchComplement = 23,
  ProcessList_End = 24,
  ProcessList_DeskewAndAutoSizeCut = 25,
  ProcessList_AutoSizeCut = 26,
  ProcessList_Folio = 27,
  ProcessList_ColorSaturation = 28,
  ProcessList_BlankPageDetection = 29,
  ProcessList_BlankPageDecision = 30,
  ProcessList_DetectBarcode = 31,
  ProcessList_RecognizePatchcode = 32,
  ProcessList_RecognizeTextOrientation = 33,
  ProcessList_TextEnhancementFilter = 34,
  ProcessList_EmberyFilter = 35,
  ProcessList_RotationFilter = 36,
  ProcessList_ScannerRotation = 37,
  ProcessList_MocrDetection = 38,
  ProcessList_AddDummyBlackBackground = 39,
  ProcessList_FlipHorizontal = 40,
  ProcessList_ImageMaskDetect = 41,
  ProcessList_ImageMaskDelete = 42,
  ProcessList_DetectHole = 43,
  ProcessList_DeleteHole = 44,
  ProcessList_AddonFilter = 45,
  ProcessList_FillLack = 46,
  ProcessList_Rotate180 = 47,
  ProcessList_CoverOpenScan = 48,
  ProcessList_DetectContour = 49,
  ProcessList_CorrectWarp = 50,
  ProcessList_ShadingNewDT = 51,
  ProcessList_MicrDetection = 52,
  ProcessList_OcrDetection = 53,
  ProcessList_FillHoleArea = 54,
  ProcessList_ChangeBackgroundColorToBlack = 55,
  ProcessList_Count = 56,
};

// Step states as the queries answer them (signed, as the queries return
// them; the image stores the same values unsigned).
enum EFilterState : int32_t {
  FILTERSTATE_NOTYET = 0,
  FILTERSTATE_DONE = 1,
  FILTERSTATE_NOTSELECTED = 2,
};

// "DONE" for 1, "NOTYET" for 0 and "NOTSELECTED" for every other value.
const char* GetFilterStateName(int32_t state);

// Band status of a call: which part of a page the image holds.
enum EImageStatus : uint32_t {
  FIRST_BAND = 0,
  MIDDLE_BAND = 1,
  LAST_BAND = 2,
  COMPLETE_IMAGE = 3,
};

// "Front" for side 0, "Back" for every other side.
const char* GetSideName(uint32_t side);
