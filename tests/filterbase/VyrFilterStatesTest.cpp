// The 56 step-state queries: every answer each one can give, on settings
// made for it, with the log line that tells why; the record versions that
// gate the host's fields; and the outputs the queries hand back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filterbase/VyrFilterSettingsFields.h"

namespace {

using namespace filtertest;
namespace ff = filterfields;

// The int32_t answers of a query are a separate set from the uint32_t VYR_PROCESS_* states that an
// image stores per step. Setups write the stored states, and the expectations compare answers, so
// a case that stores one state can rightly expect a different answer.
constexpr int32_t NOTYET = FILTERSTATE_NOTYET;
constexpr int32_t DONE = FILTERSTATE_DONE;
constexpr int32_t NOTSELECTED = FILTERSTATE_NOTSELECTED;

// One page of 16 x 16 gray pixels at 300 dpi, front window 0, fed through
// the feeder, on a model with one window per side.
struct Page {
  // Setups run after this constructor, so whatever they set replaces these defaults. Cases with
  // Nothing as their setup therefore test exactly this page: 8 bits per pixel, front side, feeder,
  // and no request from the host beyond what the model starts with.
  Page() {
    m.SetWindows(1, 1);
    MakeImage(image, 16, 16, 8);
    SetKeys(image, 0, 0, 0);
  }
  // Stores a state directly in the image, as if the step had already reached it, so that a query
  // can be tested without running any filter.
  void Entry(int id, uint32_t state) { image.SetProcessFlag(id, state); }
  // The bit is OR-ed in, so flags that a setup put in the same word earlier are kept.
  void Folio() { m.Driver().dwFlags8 |= kFlag8Folio; }

  // The filter under test is built on a pointer to this model. A test must therefore declare its
  // Page before its TestFilter, so that the filter is destroyed first and its model outlives it.
  FilterModel m;
  CVyrImageRasterAndInformation image;
};

using Setup = std::function<void(Page&)>;

// One row of the query table. Rows are filled by position, so the order of the fields is part of
// every row below, and a new field belongs at the end or in all of them.
struct StateCase {
  // Becomes the last part of the test's name, so GoogleTest needs it to be unique in the table and
  // made of letters, digits and underscores.
  const char* name;
  // Used as an index into the coverage list of EveryIdHasACase without a bounds check, so it must
  // lie from 0 to ProcessList_Count - 1. Ids outside that range have a test of their own.
  int id;
  // Called without a check, and calling an empty std::function throws. Rows that change no
  // settings pass Nothing instead of leaving this null.
  Setup setup;
  int32_t expected;
  const char* line;    // a log line the answer writes (null: none checked)
  const char* silent;  // no log line may start with this (null: not checked)
};

// Keeps the setup callable for rows that test the answer on the page as it was constructed.
void Nothing(Page&) {}

// Builds the setup for a step that is already finished. The id is captured by value because the
// returned function is called long after this one has returned.
Setup Done(int id) {
  return [id](Page& p) { p.Entry(id, VYR_PROCESS_DONE); };
}

// Puts a page in the state that follows colour-or-gray detection: the step's DONE state together
// with its result. The gray-or-binary step is left as it was, so a case that needs both detections
// finished must also set that entry itself.
void ColorDetected(Page& p, int32_t mode) {
  p.Entry(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  p.image.SetColorOrGrayImageMode(mode);
}

// Builds the row for a finished step from the name of its query: Shading gives the test name
// ShadingDone and the expected line "CVyrFilter::GetFilterState_Shading, DONE". The id is a
// separate argument because the names can differ, as with ProcessList_DetectBarcode and
// BarcodeDetection. Queries that word their DONE line differently, or log none, have their rows
// written out.
#define DONE_CASE(id, query) \
  { #query "Done", id, Done(id), DONE, "CVyrFilter::GetFilterState_" #query ", DONE", nullptr }

// Rows are grouped by step id. Within a group, cases often differ from the one that answers NOTYET
// by a single setting, so a failure points at the condition that setting feeds. Each row gets a
// new Page, so no row depends on another or on the order.
const StateCase kCases[] = {
    // 0 cut-offset: a duplex scan whose scanner starts 6 lines early
    DONE_CASE(ProcessList_CutOffset, CutOffset),
    {"CutOffsetDuplexWithOffset", ProcessList_CutOffset,
     [](Page& p) {
       // This step is wanted when a duplex scan and a top offset come together. The next two cases
       // each leave one of them out and expect NOTSELECTED, so neither condition is enough alone.
       p.m.SetScanData(S, true);
       p.m.SetTopOffset(-254);
       p.m.SetResolution(S, F, 0, 600, 600);
     },
     NOTYET, "CVyrFilter::GetFilterState_CutOffset, NOTYET", nullptr},
    {"CutOffsetSimplexScan", ProcessList_CutOffset,
     [](Page& p) {
       // The offset and resolution equal those of the duplex case above. The duplex flag alone
       // turns the answer to NOTSELECTED.
       p.m.SetScanData(S, false);
       p.m.SetTopOffset(-254);
       p.m.SetResolution(S, F, 0, 600, 600);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_CutOffset, NOTSELECTED", nullptr},
    {"CutOffsetNoOffset", ProcessList_CutOffset, [](Page& p) { p.m.SetScanData(S, true); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_CutOffset, NOTSELECTED", nullptr},
    // 1 12-bit extension
    DONE_CASE(ProcessList_ImageExtend12To16, ImageExtend12To16),
    {"Extend12BitScannerWindow", ProcessList_ImageExtend12To16,
     [](Page& p) { p.m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 12); }, NOTYET,
     "CVyrFilter::GetFilterState_ImageExtend12To16, NOTYET", nullptr},
    {"Extend8BitScannerWindow", ProcessList_ImageExtend12To16,
     [](Page& p) { p.m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 8); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_ImageExtend12To16, NOTSELECTED", nullptr},
    // 2 four-point detection
    DONE_CASE(ProcessList_FourPointDetection, FourPointDetection),
    {"FourPointForSaturation", ProcessList_FourPointDetection,
     [](Page& p) { p.m.Driver().nColorSaturationMode = 1; }, NOTYET,
     "CVyrFilter::GetFilterState_FourPointDetection, NOTYET", nullptr},
    {"FourPointForFolio", ProcessList_FourPointDetection, [](Page& p) { p.Folio(); }, NOTYET,
     "CVyrFilter::GetFilterState_FourPointDetection, NOTYET", nullptr},
    {"FourPointNotNeeded", ProcessList_FourPointDetection, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_FourPointDetection, NOTSELECTED", nullptr},
    // 3 shading: always wanted
    DONE_CASE(ProcessList_Shading, Shading),
    {"ShadingFreshImage", ProcessList_Shading, Nothing, NOTYET, "CVyrFilter::GetFilterState_Shading, NOTYET",
     nullptr},
    // 4 unusual scanning direction
    DONE_CASE(ProcessList_CorrectUnusualScanningDirection, CorrectUnusualScanningDirection),
    {"DirectionTurned", ProcessList_CorrectUnusualScanningDirection,
     [](Page& p) { p.m.Driver().nFeedingAngle = 180; }, NOTYET,
     "CVyrFilter::GetFilterState_CorrectUnusualScanningDirection, NOTYET", nullptr},
    {"DirectionBackward", ProcessList_CorrectUnusualScanningDirection,
     [](Page& p) { p.m.SetRecordWord(D, F, 0, 164, 1); }, NOTYET,
     "CVyrFilter::GetFilterState_CorrectUnusualScanningDirection, NOTYET", nullptr},
    {"DirectionNormal", ProcessList_CorrectUnusualScanningDirection,
     [](Page& p) { p.m.Driver().nFeedingAngle = 45; }, NOTSELECTED,
     "CVyrFilter::GetFilterState_CorrectUnusualScanningDirection, NOTSELECTED", nullptr},
    // 5 colour-gap correction below 400 dpi
    DONE_CASE(ProcessList_ColorGapCorrect, ColorGapCorrect),
    {"ColorGapAt300", ProcessList_ColorGapCorrect, [](Page& p) { p.m.SetResolution(S, F, 0, 300, 300); }, NOTYET,
     "CVyrFilter::GetFilterState_ColorGapCorrect, NOTYET", nullptr},
    {"ColorGapAt400", ProcessList_ColorGapCorrect, [](Page& p) { p.m.SetResolution(S, F, 0, 400, 400); },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorGapCorrect, NOTSELECTED(YResolution>=400)", nullptr},
    // With the host's ScanSide 1 the host's front is the scanner's back: a
    // page's resolution is its scanner side's, not the same-named one.
    {"ColorGapBackFirstHostFrontReadAt300", ProcessList_ColorGapCorrect,
     [](Page& p) {
       // The page is a front page, so with the sides exchanged its values come from the scanner's
       // back, read at 600 x 300. The Y value of 300 is below 400 and the step is wanted. Reading
       // the scanner's front, or testing the X value, would find 600 and give NOTSELECTED.
       p.m.SetReadControl(D, F, 0, CVyrDefineScanModeData::ScanSide, 1);
       p.m.SetResolution(S, F, 0, 600, 600);
       p.m.SetResolution(S, B, 0, 600, 300);
     },
     NOTYET, "CVyrFilter::GetFilterState_ColorGapCorrect, NOTYET", nullptr},
    {"ColorGapBackFirstHostBackReadAt600", ProcessList_ColorGapCorrect,
     [](Page& p) {
       p.m.SetReadControl(D, F, 0, CVyrDefineScanModeData::ScanSide, 1);
       p.m.SetResolution(S, F, 0, 600, 600);
       p.m.SetResolution(S, B, 0, 600, 300);
       // Same settings as the case before, but the page is now a back page. It maps to the
       // scanner's front, whose Y resolution of 600 is not below 400, so the answer turns to
       // NOTSELECTED.
       SetKeys(p.image, 1, 0, 0);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorGapCorrect, NOTSELECTED(YResolution>=400)", nullptr},
    // 6 vertical cut: never wanted
    DONE_CASE(ProcessList_CutOutVertical, CutOutVertical),
    {"CutOutVerticalFresh", ProcessList_CutOutVertical, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_CutOutVertical, NOTSELECTED", nullptr},
    // 7 sRGB: always wanted
    DONE_CASE(ProcessList_SRGBConversion, SRGBConversion),
    {"SRGBFresh", ProcessList_SRGBConversion, Nothing, NOTYET, "CVyrFilter::GetFilterState_SRGBConversion, NOTYET",
     nullptr},
    // 8 resolution matching
    DONE_CASE(ProcessList_XYResolutionsMatching, XYResolutionsMatching),
    {"MatchingNeeded", ProcessList_XYResolutionsMatching,
     [](Page& p) {
       // The page itself is built at 300 dpi, so neither the scanner's resolution nor the image's
       // equals the wanted 200. Both must differ for the step to be needed; the next two cases
       // make one of them equal.
       p.m.SetResolution(D, F, 0, 200, 200);
       p.m.SetResolution(S, F, 0, 300, 300);
     },
     NOTYET, "CVyrFilter::GetFilterState_XYResolutionsMatching, NOTYET", nullptr},
    {"MatchingScannerRead", ProcessList_XYResolutionsMatching,
     [](Page& p) {
       // The image still carries 300 dpi, yet the step is not selected, because the scanner's
       // resolution already equals the wanted one. The expected line names that reason, which
       // tells this exit from the one in the next case.
       p.m.SetResolution(D, F, 0, 200, 200);
       p.m.SetResolution(S, F, 0, 200, 200);
     },
     NOTSELECTED,
     "CVyrFilter::GetFilterState_XYResolutionsMatching, NOTSELECTED(scanner resolutions = dst resolutions)", nullptr},
    {"MatchingImageAlready", ProcessList_XYResolutionsMatching,
     [](Page& p) {
       // Here the scanner's 600 differs from the wanted 300, but the image is at 300 dpi already,
       // so nothing is left to convert.
       p.m.SetResolution(D, F, 0, 300, 300);
       p.m.SetResolution(S, F, 0, 600, 600);
     },
     NOTSELECTED,
     "CVyrFilter::GetFilterState_XYResolutionsMatching, NOTSELECTED(image resolutions = dst resolutions)", nullptr},
    {"MatchingDetectedNothing", ProcessList_XYResolutionsMatching,
     [](Page& p) { p.Entry(ProcessList_DetectResolution, VYR_PROCESS_DONE); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_XYResolutionsMatching is failed, could not get XResolution", nullptr},
    // 9 shadow removal
    DONE_CASE(ProcessList_RemoveShadow, RemoveShadow),
    {"ShadowAsked", ProcessList_RemoveShadow, [](Page& p) { p.m.Driver().dwFlags16 |= kFlag16RemoveShadow; }, NOTYET,
     "CVyrFilter::GetFilterState_RemoveShadow, NOTYET", nullptr},
    {"ShadowNotAsked", ProcessList_RemoveShadow, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_RemoveShadow, NOTSELECTED", nullptr},
    // 10 cut-out (positions in the cut-out tests)
    DONE_CASE(ProcessList_CutOut, CutOut),
    {"CutOutSizeUnknown", ProcessList_CutOut,
     [](Page& p) { p.m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1); }, NOTYET, nullptr,
     "CVyrFilter::GetFilterState_CutOut"},
    // At 75 dpi 0.64 inch is 48 pixels; 16 MUD make one pixel.
    {"CutOutWindowIsImage", ProcessList_CutOut,
     [](Page& p) {
       // At 16 MUD per pixel the window of 1024 x 1024 MUD is 64 x 64 pixels, exactly the size of
       // the image, so there is nothing to cut away.
       MakeImage(p.image, 64, 64, 8, 75, 75);
       p.m.SetResolution(S, F, 0, 75, 75);
       p.m.SetArea(D, F, 0, 0, 0, 1024, 1024);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_CutOut no cutout", nullptr},
    {"CutOutWindowInside", ProcessList_CutOut,
     [](Page& p) {
       // The window starts at 320 / 16 = 20 pixels and is 960 / 16 = 60 pixels wide and long, so
       // it ends at pixel 80 of 100. A margin of 20 pixels is left on each side, and the cut is
       // needed.
       MakeImage(p.image, 100, 100, 8, 75, 75);
       p.m.SetResolution(S, F, 0, 75, 75);
       p.m.SetArea(D, F, 0, 320, 320, 960, 960);
     },
     NOTYET, "CVyrFilter::GetFilterState_CutOut, NOTYET", nullptr},
    {"CutOutPositionFails", ProcessList_CutOut, [](Page& p) { p.m.SetMud(0); }, NOTSELECTED,
     "ProcessState CVyrFilter::GetFilterState_CutOut, GetCutOutPosition failed", nullptr},
    // 11 card cut-out: nothing calls it
    {"CardCutOutEvenDone", ProcessList_CardCutOut, Done(ProcessList_CardCutOut), NOTSELECTED, nullptr,
     "CVyrFilter::GetFilterState_CardCutOut"},
    // 12 colour-or-gray detection
    {"ColorGrayDone", ProcessList_DetectColorGray, Done(ProcessList_DetectColorGray), DONE,
     "CVyrFilter::ProcessList_DetectColorGray, DONE", nullptr},
    {"ColorGrayAsked", ProcessList_DetectColorGray, [](Page& p) { p.m.Driver().nAutoColor = 0x800001; }, NOTYET,
     "CVyrFilter::GetFilterState_DetectColorGray, NOTYET", nullptr},
    {"ColorGrayBitAlone", ProcessList_DetectColorGray, [](Page& p) { p.m.Driver().nAutoColor = 0x800000; },
     NOTSELECTED, "CVyrFilter::GetFilterState_DetectColorGray, NOTSELECTED(AutoColor OFF)", nullptr},
    // 13 gray-or-binary detection
    {"GrayBinaryDone", ProcessList_DetectGrayBinary, Done(ProcessList_DetectGrayBinary), DONE,
     "CVyrFilter::ProcessList_DetectGrayBinary, DONE", nullptr},
    {"GrayBinaryAfterColorPage", ProcessList_DetectGrayBinary,
     [](Page& p) {
       // A colour result leaves no choice between gray and binary to make, so a step still stored
       // as NOTYET is answered with DONE, and without a log line. The next case leaves the stored
       // state alone and gets NOTSELECTED, so the answer on a colour page depends on that state
       // too.
       ColorDetected(p, kImageModeColor);
       p.Entry(ProcessList_DetectGrayBinary, VYR_PROCESS_NOTYET);
     },
     DONE, nullptr, "CVyrFilter::GetFilterState_DetectGrayBinary"},
    {"GrayBinaryAfterColorPageNotSelected", ProcessList_DetectGrayBinary,
     [](Page& p) { ColorDetected(p, kImageModeColor); }, NOTSELECTED, nullptr,
     "CVyrFilter::GetFilterState_DetectGrayBinary"},
    {"GrayBinaryAsked", ProcessList_DetectGrayBinary, [](Page& p) { p.m.Driver().nAutoColor = 0x81; }, NOTYET,
     "CVyrFilter::GetFilterState_DetectGrayBinary, NOTYET", nullptr},
    {"GrayBinaryHalfAsked", ProcessList_DetectGrayBinary, [](Page& p) { p.m.Driver().nAutoColor = 0x80; },
     NOTSELECTED, "CVyrFilter::GetFilterState_DetectGrayBinary, NOTSELECTED(AutoColor OFF)", nullptr},
    // 14, 15 resolution detection and conversion
    DONE_CASE(ProcessList_DetectResolution, DetectResolution),
    {"DetectResolutionAsked", ProcessList_DetectResolution,
     [](Page& p) { p.m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection; }, NOTYET,
     "CVyrFilter::GetFilterState_DetectResolutionCore, NOTYET", nullptr},
    {"DetectResolutionNotAsked", ProcessList_DetectResolution, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_DetectResolution, NOTSELECTED", nullptr},
    DONE_CASE(ProcessList_ResolutionConvert, ResolutionConvert),
    {"ConvertAsked", ProcessList_ResolutionConvert,
     [](Page& p) { p.m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection; }, NOTYET,
     "CVyrFilter::GetFilterState_ResolutionConvert, NOTYET", nullptr},
    {"ConvertNotAsked", ProcessList_ResolutionConvert, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_DetectResolutionCore, NOTSELECTED", nullptr},
    // 16 bleed-through
    DONE_CASE(ProcessList_EraseBackPage, EraseBackPage),
    {"BleedThroughAsked", ProcessList_EraseBackPage,
     [](Page& p) { p.m.Driver().dwFlags96 |= kFlag96PreventBleedThrough; }, NOTYET,
     "CVyrFilter::GetFilterState_EraseBackPage, NOTYET", nullptr},
    {"BleedThroughNotAsked", ProcessList_EraseBackPage, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_EraseBackPage, NOTSELECTED", nullptr},
    // 17, 18 drop-out and emphasis
    DONE_CASE(ProcessList_DropOutColor, DropOutColor),
    {"DropOutRed", ProcessList_DropOutColor,
     [](Page& p) { p.m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::DropOutColorFront, 1); }, NOTYET,
     "CVyrFilter::GetFilterState_DropOutColor, NOTYET", nullptr},
    {"DropOutColourFolio", ProcessList_DropOutColor,
     [](Page& p) {
       // The same drop-out request as in DropOutRed, which answers NOTYET. Folio mode with a
       // colour window, composition 5, overrides it, and the expected line gives folio as the
       // reason.
       p.Folio();
       p.m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::DropOutColorFront, 1);
       p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 5);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_DropOutColor, NOTSELECTED(folio)", nullptr},
    {"DropOutNone", ProcessList_DropOutColor, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_DropOutColor, NOTSELECTED", nullptr},
    DONE_CASE(ProcessList_EmphasisColor, EmphasisColor),
    {"EmphasisCustom", ProcessList_EmphasisColor,
     [](Page& p) { p.m.Driver().dwFlags104 |= kFlag104CustomColorEmphasis; }, NOTYET,
     "CVyrFilter::GetFilterState_EmphasisColor, NOTYET", nullptr},
    {"EmphasisNone", ProcessList_EmphasisColor, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_EmphasisColor, NOTSELECTED", nullptr},
    // 19 colour to gray (on a colour page)
    DONE_CASE(ProcessList_ColorToGray, ColorToGray),
    {"ColorToGrayOnGray", ProcessList_ColorToGray, Nothing, NOTSELECTED, nullptr,
     "CVyrFilter::GetFilterState_ColorToGray"},
    {"ColorToGrayColorDetected", ProcessList_ColorToGray,
     [](Page& p) {
       // The image has to be rebuilt with 24 bits per pixel. On the 8-bit page from the
       // constructor the query answers NOTSELECTED without a log line, as ColorToGrayOnGray shows,
       // and the reason checked here would not be reached. The other colour cases of this step do
       // the same.
       MakeImage(p.image, 8, 8, 24);
       ColorDetected(p, kImageModeColor);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorToGray, NOTSELECTED(AutoColor result is color)", nullptr},
    {"ColorToGrayColorWindow", ProcessList_ColorToGray,
     [](Page& p) {
       // No detection has run on this page, so the wish for colour comes from the host's window:
       // composition 5 with 8 bits per sample.
       MakeImage(p.image, 8, 8, 24);
       p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 5);
       p.m.SetWindowField(D, F, 0, CVyrWindowData::Bps, 8);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorToGray, NOTSELECTED(color image is required)", nullptr},
    {"ColorToGrayDropOut", ProcessList_ColorToGray,
     [](Page& p) {
       // The colour page and the window match those of ColorToGrayWanted, which answers NOTYET.
       // The drop-out colour alone makes the difference.
       MakeImage(p.image, 8, 8, 24);
       p.m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::DropOutColorFront, 2);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorToGray, NOTSELECTED(drop/emphasis color)", nullptr},
    {"ColorToGrayWanted", ProcessList_ColorToGray, [](Page& p) { MakeImage(p.image, 8, 8, 24); }, NOTYET,
     "CVyrFilter::GetFilterState_ColorToGray, NOTYET", nullptr},
    // 20 GRC: the entry is not tested, the kinds are compared
    {"GrcKindsDiffer", ProcessList_GRC, Nothing, NOTYET, "CVyrFilter::GetFilterState_GRC, NOTYET", nullptr},
    {"GrcGrayAppliedGrayRequired", ProcessList_GRC,
     [](Page& p) {
       // Composition 2 requires the gray kind, and the image already carries it, so the answer is
       // DONE even though the log text says NOTSELECTED. The next case has equal kinds as well,
       // but with none required and none applied, and there the answer is NOTSELECTED. A caller
       // must go by the return value, not by the log.
       p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2);
       p.image.m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
     },
     DONE, "CVyrFilter::GetFilterState_GRC, NOTSELECTED (processed == required)", nullptr},
    {"GrcNoneAppliedNoneRequired", ProcessList_GRC, [](Page& p) { p.m.Driver().nTextEnhancement = 2; }, NOTSELECTED,
     "CVyrFilter::GetFilterState_GRC, NOTSELECTED (processed == required)", nullptr},
    // 21 edge
    DONE_CASE(ProcessList_Edge, Edge),
    {"EdgeUnderKov2", ProcessList_Edge,
     [](Page& p) {
       // An edge level of 3 is enough for NOTYET, as EdgeAsked shows. Text enhancement mode 2
       // overrides it, so the requested level has no effect here.
       p.m.Driver().nTextEnhancement = 2;
       p.m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 3);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_Edge, NOTSELECTED(bKOV2=TRUE, bFTF=FALSE)", nullptr},
    {"EdgeLevelZero", ProcessList_Edge, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_Edge, NOTSELECTED(edge_level==0)",
     nullptr},
    {"EdgeAsked", ProcessList_Edge,
     [](Page& p) { p.m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 3); }, NOTYET,
     "CVyrFilter::GetFilterState_Edge, NOTYET", nullptr},
    // 22 binarisation
    DONE_CASE(ProcessList_GrayToBinary, GrayToBinary),
    {"BinarizeDecidedGray", ProcessList_GrayToBinary,
     [](Page& p) {
       // Both detections are finished and found gray, so there is nothing to binarise. nAutoColor
       // is not set here: the decision is read from the image's states and result, not from the
       // host's request.
       ColorDetected(p, kImageModeGray);
       p.Entry(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_GrayToBinary, NOTSELECTED(AutoColor result is not binary)", nullptr},
    {"BinarizeTextEnhancement", ProcessList_GrayToBinary, [](Page& p) { p.m.Driver().nTextEnhancement = 4; },
     NOTSELECTED, "CVyrFilter::GetFilterState_GrayToBinary, NOTSELECTED(BinarizePassTextEnhancement)", nullptr},
    {"BinarizeLineArtWindow", ProcessList_GrayToBinary,
     [](Page& p) { p.m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 8); }, NOTYET,
     "CVyrFilter::GetFilterState_GrayToBinary, NOTYET", nullptr},
    {"BinarizeDecidedBinary", ProcessList_GrayToBinary,
     [](Page& p) {
       // The value combines the two used above to ask for the detections: 0x800001 | 0x81 =
       // 0x800081. Error diffusion counts as a binary result, so the page that both detections
       // decided still has to be binarised.
       p.m.Driver().nAutoColor = 0x800081;
       ColorDetected(p, kImageModeErrorDiffusion);
       p.Entry(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
     },
     NOTYET, "CVyrFilter::GetFilterState_GrayToBinary, NOTYET", nullptr},
    {"BinarizeGrayWindow", ProcessList_GrayToBinary,
     [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_GrayToBinary, NOTSELECTED(bBinarize is false)", nullptr},
    // 23 isolated dots, notches, complement
    DONE_CASE(ProcessList_IsolateNotchComplement, IsolateNotchComplement),
    {"IsolateAsked", ProcessList_IsolateNotchComplement, [](Page& p) { p.m.Driver().nNotchIsolateComplement = 0x10; },
     NOTYET, "CVyrFilter::GetFilterState_IsolateNotchComplement, NOTYET", nullptr},
    {"IsolateDoneByScanner", ProcessList_IsolateNotchComplement,
     [](Page& p) {
       // The scanner's record holds 0x20 where the host asks for 0x10. These are the two variants
       // of one group, which the flavour tests below show being swapped, and the scanner's having
       // done the other variant is enough to drop the request.
       p.m.Driver().nNotchIsolateComplement = 0x10;
       p.m.Record(S, F, 0).nNotchIsolateComplement = 0x20;
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_IsolateNotchComplement, NOTSELECTED", nullptr},
    // 24 end: always wanted
    DONE_CASE(ProcessList_End, End),
    {"EndFresh", ProcessList_End, Nothing, NOTYET, "CVyrFilter::GetFilterState_End, NOTYET", nullptr},
    // 25 deskew
    {"DeskewDone", ProcessList_DeskewAndAutoSizeCut, Done(ProcessList_DeskewAndAutoSizeCut), DONE,
     "CVyrFilter::GetFilterState_Deskew, DONE", nullptr},
    {"DeskewAsked", ProcessList_DeskewAndAutoSizeCut, [](Page& p) { p.m.Driver().nDeskew = kDeskewAsked; }, NOTYET,
     "CVyrFilter::GetFilterState_Deskew, NOTYET", nullptr},
    {"DeskewFolio", ProcessList_DeskewAndAutoSizeCut, [](Page& p) { p.Folio(); }, NOTYET,
     "CVyrFilter::GetFilterState_Deskew, NOTYET", nullptr},
    {"DeskewNotAsked", ProcessList_DeskewAndAutoSizeCut, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_Deskew, NOTSELECTED", nullptr},
    // 26 auto-size cut: only DONE is logged
    {"AutoSizeCutDone", ProcessList_AutoSizeCut, Done(ProcessList_AutoSizeCut), DONE,
     "CVyrFilter::ProcessList_AutoSizeCut, DONE", nullptr},
    {"AutoSizeCutAsked", ProcessList_AutoSizeCut,
     [](Page& p) { p.m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1); }, NOTYET, nullptr,
     "CVyrFilter::GetFilterState_AutoSizeCut"},
    {"AutoSizeCutNotAsked", ProcessList_AutoSizeCut, Nothing, NOTSELECTED, nullptr,
     "CVyrFilter::GetFilterState_AutoSizeCut"},
    // 27 folio
    DONE_CASE(ProcessList_Folio, Folio),
    {"FolioMode", ProcessList_Folio, [](Page& p) { p.Folio(); }, NOTYET, "CVyrFilter::GetFilterState_Folio, NOTYET",
     nullptr},
    {"FolioOff", ProcessList_Folio, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_Folio, NOTSELECTED", nullptr},
    // 28 colour saturation
    DONE_CASE(ProcessList_ColorSaturation, ColorSaturation),
    {"SaturationUnderKov1", ProcessList_ColorSaturation,
     [](Page& p) {
       // The saturation request is the one that gives NOTYET in SaturationAsked. Text enhancement
       // mode 1 suppresses it, and the expected line shows the three mode flags the query worked
       // from.
       p.m.Driver().nTextEnhancement = 1;
       p.m.Driver().nColorSaturationMode = 1;
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorSaturation, NOTSELECTED(bKOV1=TRUE, bKOV2=FALSE, bFTF=FALSE)",
     nullptr},
    {"SaturationInScanner", ProcessList_ColorSaturation,
     [](Page& p) {
       // The host asks for saturation, but the scanner's record has it as well, so applying it
       // here would do the work twice. The reason logged is the same as when nobody asked.
       p.m.Driver().nColorSaturationMode = 1;
       p.m.Record(S, F, 0).nColorSaturationMode = 1;
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_ColorSaturation, NOTSELECTED(No ColorSaturation)", nullptr},
    {"SaturationNotAsked", ProcessList_ColorSaturation, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_ColorSaturation, NOTSELECTED(No ColorSaturation)", nullptr},
    {"SaturationAsked", ProcessList_ColorSaturation, [](Page& p) { p.m.Driver().nColorSaturationMode = 1; }, NOTYET,
     "CVyrFilter::GetFilterState_ColorSaturation, NOTYET", nullptr},
    // 29, 30 blank page
    DONE_CASE(ProcessList_BlankPageDetection, BlankPageDetection),
    {"BlankPageAsked", ProcessList_BlankPageDetection,
     [](Page& p) { p.m.Driver().dwFlags16 |= kFlag16DetectBlankPaper; }, NOTYET,
     "CVyrFilter::GetFilterState_BlankPageDetection, NOTYET(BlankPageDetection)", nullptr},
    {"BlankPageBatchSeparation", ProcessList_BlankPageDetection,
     [](Page& p) {
       // Batch separation is requested in the scan feed settings, not in the window's record, and
       // is a second way to want blank-page detection. Those settings have a size gate of their
       // own: at 72 bytes the field counts.
       p.m.Model().m_ScanFeedSettings[0].cbSize = 72;
       p.m.Model().m_ScanFeedSettings[0].nBlankPageBatchSep = 1;
     },
     NOTYET, "CVyrFilter::GetFilterState_BlankPageDetection, NOTYET(BlankPageAutoNewFile)", nullptr},
    {"BlankPageBatchSeparationOldRecord", ProcessList_BlankPageDetection,
     [](Page& p) {
       // The field is still set to 1, but a size of 71 marks the settings as too short to contain
       // it. The value must then be ignored, and the answer is NOTSELECTED.
       p.m.Model().m_ScanFeedSettings[0].cbSize = 71;
       p.m.Model().m_ScanFeedSettings[0].nBlankPageBatchSep = 1;
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_BlankPageDetection, NOTSELECTED", nullptr},
    DONE_CASE(ProcessList_BlankPageDecision, BlankPageDecision),
    {"BlankDecisionWanted", ProcessList_BlankPageDecision,
     [](Page& p) { p.m.Driver().dwFlags16 |= kFlag16DetectBlankPaper; }, NOTYET,
     "CVyrFilter::GetFilterState_BlankPageDecision, NOTYET", nullptr},
    {"BlankDecisionAfterDetection", ProcessList_BlankPageDecision, Done(ProcessList_BlankPageDetection), NOTYET,
     "CVyrFilter::GetFilterState_BlankPageDecision, NOTYET", nullptr},
    {"BlankDecisionNotWanted", ProcessList_BlankPageDecision, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_BlankPageDecision, NOTSELECTED", nullptr},
    // 31 to 33 page detections
    DONE_CASE(ProcessList_DetectBarcode, BarcodeDetection),
    {"BarcodeAsked", ProcessList_DetectBarcode,
     [](Page& p) { p.m.SetRecordPointer(D, F, 0, 56, &p); }, NOTYET, "CVyrFilter::GetFilterState_BarcodeDetection, NOTYET",
     nullptr},
    {"BarcodeInScanner", ProcessList_DetectBarcode,
     [](Page& p) {
       // The page's own address serves as a non-null pointer, since what is tested is the presence
       // of the block in each record. BarcodeAsked sets it for the host alone and gets NOTYET;
       // with the scanner's record holding one too, the step is left to the scanner.
       p.m.SetRecordPointer(D, F, 0, 56, &p);
       p.m.SetRecordPointer(S, F, 0, 56, &p);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_BarcodeDetection, NOTSELECTED(No DetectBarcode)", nullptr},
    DONE_CASE(ProcessList_RecognizePatchcode, PatchcodeDetection),
    {"PatchcodeAsked", ProcessList_RecognizePatchcode, [](Page& p) { p.m.Driver().nDetectPatchcodeType = 3; }, NOTYET,
     "CVyrFilter::GetFilterState_PatchcodeDetection, NOTYET", nullptr},
    {"PatchcodeNotAsked", ProcessList_RecognizePatchcode, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_PatchcodeDetection, NOTSELECTED(No RecognizePatchcode)", nullptr},
    DONE_CASE(ProcessList_RecognizeTextOrientation, RecognizeTextOrientation),
    {"TextOrientationAsked", ProcessList_RecognizeTextOrientation,
     [](Page& p) { p.m.Driver().dwFlags8 |= kFlag8TextOrientationRecognition; }, NOTYET,
     "CVyrFilter::GetFilterState_RecognizeTextOrientation, NOTYET", nullptr},
    {"TextOrientationInScanner", ProcessList_RecognizeTextOrientation,
     [](Page& p) {
       // With the host's bit alone the answer is NOTYET, as in the case above. The same bit in the
       // scanner's record means the recognition is done there, and the request drops out.
       p.m.Driver().dwFlags8 |= kFlag8TextOrientationRecognition;
       p.m.Record(S, F, 0).dwFlags8 |= kFlag8TextOrientationRecognition;
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_RecognizeTextOrientation, NOTSELECTED(No RecognizeTextOrientation)",
     nullptr},
    // 34 text enhancement
    DONE_CASE(ProcessList_TextEnhancementFilter, TextEnhancementFilter),
    {"TextEnhancementOnBinary", ProcessList_TextEnhancementFilter, [](Page& p) { MakeImage(p.image, 16, 8, 1); },
     NOTSELECTED, "CVyrFilter::GetFilterState_TextEnhancementFilter, NOTSELECTED(bpp=1)", nullptr},
    {"TextEnhancementGrayWindow", ProcessList_TextEnhancementFilter,
     [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::Bps, 8); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_TextEnhancementFilter, NOTSELECTED(binary image is not required)", nullptr},
    {"TextEnhancementAsked", ProcessList_TextEnhancementFilter,
     [](Page& p) {
       // Both settings are needed: a window that wants 1 bit per sample and an enhancement mode.
       // With 8 bits per sample the query answers NOTSELECTED because no binary image is required.
       p.m.SetWindowField(D, F, 0, CVyrWindowData::Bps, 1);
       p.m.Driver().nTextEnhancement = 1;
     },
     NOTYET, "CVyrFilter::GetFilterState_TextEnhancementFilter, NOTYET", nullptr},
    {"TextEnhancementDecidedGray", ProcessList_TextEnhancementFilter,
     [](Page& p) {
       // Once both detections have decided the page, their result settles the question. Gray calls
       // for no text enhancement, and the logged reason differs from that of a window that merely
       // asks for gray.
       ColorDetected(p, kImageModeGray);
       p.Entry(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_TextEnhancementFilter, NOTSELECTED(Text enhancement is not required)",
     nullptr},
    // 35 Embery filter
    DONE_CASE(ProcessList_EmberyFilter, EmberyFilter),
    {"EmberyAsked", ProcessList_EmberyFilter, [](Page& p) { p.m.SetRecordWord(D, F, 0, 184, 1); }, NOTYET,
     "CVyrFilter::GetFilterState_EmberyFilter, NOTYET", nullptr},
    {"EmberyNotAsked", ProcessList_EmberyFilter, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_EmberyFilter, NOTSELECTED", nullptr},
    // 36 rotation: what the host asks less what the text and scanner turned
    DONE_CASE(ProcessList_RotationFilter, RotationFilter),
    {"RotationTextUndoesDriver", ProcessList_RotationFilter,
     [](Page& p) {
       // The host asks for 90 degrees and the text result already accounts for 90, so 90 - 90 = 0
       // is left to turn.
       p.m.SetWindowField(D, F, 0, CVyrWindowData::Rotation, 90);
       TEXTORIENTATIONRESULT text;
       text.nTextAngle = 90;
       p.image.SetTextOrientationResult(&text);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_RotationFilter, NOTSELECTED(angle=0)", nullptr},
    {"RotationTextAlone", ProcessList_RotationFilter,
     [](Page& p) {
       // Without a request from the host, 0 - 90 = -90 degrees remains, which is brought into the
       // range of a full turn as 270. The line checked contains that angle.
       TEXTORIENTATIONRESULT text;
       text.nTextAngle = 90;
       p.image.SetTextOrientationResult(&text);
     },
     NOTYET, "CVyrFilter::GetFilterState_RotationFilter, NOTYET(angle=270)", nullptr},
    // 37, 38: never wanted
    DONE_CASE(ProcessList_ScannerRotation, ScannerRotation),
    {"ScannerRotationFresh", ProcessList_ScannerRotation, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_ScannerRotation, NOTSELECTED", nullptr},
    DONE_CASE(ProcessList_MocrDetection, MocrDetection),
    {"MocrFresh", ProcessList_MocrDetection, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_MocrDetection, NOTSELECTED",
     nullptr},
    // 39 black background: only DONE is logged by the query
    DONE_CASE(ProcessList_AddDummyBlackBackground, AddDummyBlackBackground),
    {"BlackBackgroundAsked", ProcessList_AddDummyBlackBackground,
     [](Page& p) { p.m.SetRecordWord(D, F, 0, 200, 100); }, NOTYET,
     "CVyrFilter::IsAddDummyBlackBackground, return true since required by driver",
     "CVyrFilter::GetFilterState_AddDummyBlackBackground"},
    {"BlackBackgroundNotAsked", ProcessList_AddDummyBlackBackground, Nothing, NOTSELECTED,
     "CVyrFilter::IsAddDummyBlackBackground, return false", "CVyrFilter::GetFilterState_AddDummyBlackBackground"},
    // 40, 47 flips: always wanted
    DONE_CASE(ProcessList_FlipHorizontal, FlipHorizontal),
    {"FlipFresh", ProcessList_FlipHorizontal, Nothing, NOTYET, "CVyrFilter::GetFilterState_FlipHorizontal, NOTYET",
     nullptr},
    DONE_CASE(ProcessList_Rotate180, Rotate180),
    {"Rotate180Fresh", ProcessList_Rotate180, Nothing, NOTYET, "CVyrFilter::GetFilterState_Rotate180, NOTYET", nullptr},
    // 41, 42 image mask
    DONE_CASE(ProcessList_ImageMaskDetect, ImageMaskDetect),
    {"MaskDetectFresh", ProcessList_ImageMaskDetect, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_ImageMaskCore, NOTSELECTED (BackgroundColor = White)", nullptr},
    DONE_CASE(ProcessList_ImageMaskDelete, ImageMaskDelete),
    {"MaskDeleteFresh", ProcessList_ImageMaskDelete, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_ImageMaskDelete, NOTSELECTED", nullptr},
    // 43, 44 punch holes
    DONE_CASE(ProcessList_DetectHole, DetectHole),
    {"DetectHoleAsked", ProcessList_DetectHole, [](Page& p) { p.m.Driver().dwFlags8 |= kFlag8HoleRemoval; },
     NOTSELECTED, "CVyrFilter::GetFilterState_DeleteHoleCore, NOTSELECTED(white background)", nullptr},
    {"DetectHoleNotAsked", ProcessList_DetectHole, Nothing, NOTSELECTED,
     "CVyrFilter::GetFilterState_DeleteHoleCore, NOTSELECTED", nullptr},
    DONE_CASE(ProcessList_DeleteHole, DeleteHole),
    {"DeleteHoleFresh", ProcessList_DeleteHole, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_DeleteHole, NOTSELECTED",
     nullptr},
    // 45 add-on text: only DONE is logged
    DONE_CASE(ProcessList_AddonFilter, AddonFilter),
    {"AddonAsked", ProcessList_AddonFilter,
     [](Page& p) { p.m.SetOptionControl(D, F, 0, CVyrDefineScanModeData::Addon, 1); }, NOTYET, nullptr,
     "CVyrFilter::GetFilterState_AddonFilter"},
    {"AddonNotAsked", ProcessList_AddonFilter, Nothing, NOTSELECTED, nullptr, "CVyrFilter::GetFilterState_AddonFilter"},
    // 46 fill-lack
    DONE_CASE(ProcessList_FillLack, FillLack),
    {"FillLackScannerAutoSize", ProcessList_FillLack,
     [](Page& p) { p.m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_FillLack, NOTSELECTED! Autosize.", nullptr},
    {"FillLackNoMud", ProcessList_FillLack, [](Page& p) { p.m.SetMud(0); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_FillLack mud = 0, xres = 300, yres = 300 invalid!!", nullptr},
    {"FillLackShortPage", ProcessList_FillLack,
     [](Page& p) {
       p.m.SetResolution(S, F, 0, 300, 300);
       p.m.SetArea(S, F, 0, 0, 0, 1200, 1200);  // 300 lines
       p.image.SetImageLocationLowerRight(1200, 1000);
     },
     NOTYET, "CVyrFilter::GetFilterState_FillLack, NOTYET", nullptr},
    {"FillLackFullPage", ProcessList_FillLack,
     [](Page& p) {
       p.m.SetResolution(S, F, 0, 300, 300);
       p.m.SetArea(S, F, 0, 0, 0, 1200, 1200);
       p.image.SetImageLocationLowerRight(1200, 1200);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_FillLack image is no lack", nullptr},
    // 48 cover-open scans: flatbed only
    {"CoverOpenFedEvenDone", ProcessList_CoverOpenScan,
     [](Page& p) {
       // The step is both requested and stored as DONE, but the page came through the feeder. The
       // flatbed test outranks both, so the answer is NOTSELECTED and not DONE.
       p.m.Driver().nCoverOpenScan = 1;
       p.Entry(ProcessList_CoverOpenScan, VYR_PROCESS_DONE);
     },
     NOTSELECTED, "CVyrFilter::GetFilterState_CoverOpenScan, NOTSELECTED(not flatbed)", nullptr},
    {"CoverOpenFlatbedDone", ProcessList_CoverOpenScan,
     [](Page& p) {
       // The last key is what makes this a flatbed page. With it the stored state counts, and DONE
       // is answered although nobody asked for the step.
       SetKeys(p.image, 0, 0, 1);
       p.Entry(ProcessList_CoverOpenScan, VYR_PROCESS_DONE);
     },
     DONE, "CVyrFilter::GetFilterState_CoverOpenScan, DONE", nullptr},
    {"CoverOpenAskedOnBack", ProcessList_CoverOpenScan,
     [](Page& p) {
       SetKeys(p.image, 0, 0, 1);
       // The page is a front page, but the request is in the back side's record. A request on
       // either side must count, and the query answers NOTYET without a log line.
       p.m.Driver(B, 0).nCoverOpenScan = 1;
     },
     NOTYET, nullptr, "CVyrFilter::GetFilterState_CoverOpenScan"},
    {"CoverOpenNotAsked", ProcessList_CoverOpenScan, [](Page& p) { SetKeys(p.image, 0, 0, 1); }, NOTSELECTED, nullptr,
     "CVyrFilter::GetFilterState_CoverOpenScan"},
    // 49, 50 warp correction
    DONE_CASE(ProcessList_DetectContour, DetectContour),
    {"ContourAsked", ProcessList_DetectContour, [](Page& p) { p.m.Driver().nCorrectWarp = 1; }, NOTYET,
     "CVyrFilter::GetFilterState_DetectContour, NOTYET", nullptr},
    {"ContourOtherMode", ProcessList_DetectContour, [](Page& p) { p.m.Driver().nCorrectWarp = 2; }, NOTSELECTED,
     "CVyrFilter::GetFilterState_DetectContour, NOTSELECTED", nullptr},
    DONE_CASE(ProcessList_CorrectWarp, CorrectWarp),
    {"WarpAsked", ProcessList_CorrectWarp, [](Page& p) { p.m.Driver().nCorrectWarp = 1; }, NOTYET,
     "CVyrFilter::GetFilterState_CorrectWarp, NOTYET", nullptr},
    {"WarpNotAsked", ProcessList_CorrectWarp, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_CorrectWarp, NOTSELECTED",
     nullptr},
    // 51 new shading
    DONE_CASE(ProcessList_ShadingNewDT, ShadingNewDT),
    {"ShadingNewOnPixelColour", ProcessList_ShadingNewDT, [](Page& p) { MakeImage(p.image, 8, 8, 24); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_ShadingNewDT, NOTSELECTED(not color)", nullptr},
    {"ShadingNewOnJpeg", ProcessList_ShadingNewDT, [](Page& p) { p.image.SetCompType(COMPTYPE_JPEG); }, NOTSELECTED,
     "CVyrFilter::GetFilterState_ShadingNewDT, NOTSELECTED(compressed image)", nullptr},
    {"ShadingNewOnGray", ProcessList_ShadingNewDT, Nothing, NOTYET, "CVyrFilter::GetFilterState_ShadingNewDT, NOTYET",
     nullptr},
    // 52 MICR
    DONE_CASE(ProcessList_MicrDetection, MicrDetection),
    {"MicrAsked", ProcessList_MicrDetection,
     [](Page& p) { p.m.SetOptionControl(D, F, 0, CVyrDefineScanModeData::Micr, 1); }, NOTYET,
     "CVyrFilter::GetFilterState_MicrDetection, NOTYET", nullptr},
    {"MicrNotAsked", ProcessList_MicrDetection, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_MicrDetection, NOTSELECTED",
     nullptr},
    // 53 OCR
    DONE_CASE(ProcessList_OcrDetection, OcrDetection),
    {"OcrAsked", ProcessList_OcrDetection, [](Page& p) { p.m.SetRecordPointer(D, F, 0, 304, &p); }, NOTYET,
     "CVyrFilter::GetFilterState_OcrDetection, NOTYET", nullptr},
    {"OcrNotAsked", ProcessList_OcrDetection, Nothing, NOTSELECTED, "CVyrFilter::GetFilterState_OcrDetection, NOTSELECTED",
     nullptr},
    // 54 hole fill: nothing calls it
    {"FillHoleAreaEvenDone", ProcessList_FillHoleArea, Done(ProcessList_FillHoleArea), NOTSELECTED, nullptr,
     "CVyrFilter::GetFilterState_FillHoleArea"},
    // 55 black background colour: always wanted
    DONE_CASE(ProcessList_ChangeBackgroundColorToBlack, ChangeBackgroundColorToBlack),
    {"BlackColourFresh", ProcessList_ChangeBackgroundColorToBlack, Nothing, NOTYET,
     "CVyrFilter::GetFilterState_ChangeBackgroundColorToBlack, NOTYET", nullptr},
};

#undef DONE_CASE

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of StateCase. Without it a failure would show the raw bytes of the struct
// instead of the name of the case.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateTable : public ::testing::TestWithParam<StateCase> {};

// Runs one row: apply the setup, ask the query by its id, then compare the answer, the log and the
// image's states. The checks are EXPECTs, so a wrong answer still shows whether the log gave the
// wrong reason as well.
TEST_P(StateTable, AnswersWithItsReason) {
  const StateCase& c = GetParam();
  Page page;
  c.setup(page);
  TestFilter filter(&page.m.Model());
  uint32_t before[CVyrImageRasterAndInformation::kProcessCount];
  // Taken after the setup, because setups write states themselves. A difference found at the end
  // can then come only from building the filter or from the query.
  std::memcpy(before, page.image.m_nProcessFlag, sizeof(before));
  // Declared after the setup and the filter, right before the query, so the lines examined belong
  // to the answer and not to the preparation.
  vyrtest::LogCapture log;
  EXPECT_EQ(filter.GetFilterStateOf(c.id, page.image), c.expected);
  if (c.line != nullptr) {
    EXPECT_TRUE(log.Contains(c.line)) << "missing: " << c.line;
  }
  if (c.silent != nullptr) {
    // rfind with position 0 returns 0 exactly when the text starts with the prefix, so this is a
    // starts-with test. Lines from helpers stay allowed: the black-background cases expect a line
    // from IsAddDummyBlackBackground while the query's own name must not open any line.
    for (const std::string& text : log.Texts()) EXPECT_NE(text.rfind(c.silent, 0), 0u) << text;
  }
  // A query never writes the image's states.
  EXPECT_EQ(std::memcmp(before, page.image.m_nProcessFlag, sizeof(before)), 0);
}

// The generator replaces GoogleTest's running numbers with the name of the case, so a single row
// can be picked by a filter such as EveryQuery/StateTable.AnswersWithItsReason/ShadingDone.
INSTANTIATE_TEST_SUITE_P(EveryQuery, StateTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// Guards the table itself: adding a step to the list without a row for it fails here and names the
// missing id. This plain test can share the fixture's name because the parameterised runs are
// registered under the prefix EveryQuery/.
TEST(StateTable, EveryIdHasACase) {
  std::vector<bool> covered(ProcessList_Count, false);
  for (const StateCase& c : kCases) covered[c.id] = true;
  for (int id = 0; id < ProcessList_Count; ++id) EXPECT_TRUE(covered[id]) << "id " << id;
}

// The ids just below and just above the valid range must be answered with NOTSELECTED, so a caller
// that asks for a step outside the list is told there is nothing to do.
TEST(StateTable, OutsideTheListIsNotSelected) {
  Page page;
  TestFilter filter(&page.m.Model());
  EXPECT_EQ(filter.GetFilterStateOf(-1, page.image), NOTSELECTED);
  EXPECT_EQ(filter.GetFilterStateOf(ProcessList_Count, page.image), NOTSELECTED);
}

// ------------------------------------------------ record versions of the fields

struct VersionCase {
  const char* name;
  int id;
  // The smallest cbSize at which the field is honoured. The test also uses this value minus one,
  // so it must be the exact limit and not just a size that is large enough.
  uint32_t version;
  // Must request the step so that a full record answers NOTYET. Otherwise the two sizes could not
  // be told apart.
  Setup ask;
};

const VersionCase kVersionCases[] = {
    {"RemoveShadowAt228", ProcessList_RemoveShadow, kFilterSettingsV1,
     [](Page& p) { p.m.Driver().dwFlags16 |= kFlag16RemoveShadow; }},
    {"AutoColorAt228", ProcessList_DetectColorGray, kFilterSettingsV1,
     [](Page& p) { p.m.Driver().nAutoColor = 0x800001; }},
    {"CoverOpenAt268", ProcessList_CoverOpenScan, kFilterSettingsWarp,
     [](Page& p) {
       // The flatbed key is needed because a fed page answers NOTSELECTED at any size. Without it
       // the run at the full size would fail for a reason that has nothing to do with the version.
       SetKeys(p.image, 0, 0, 1);
       p.m.Driver().nCoverOpenScan = 1;
     }},
    {"CorrectWarpAt268", ProcessList_CorrectWarp, kFilterSettingsWarp, [](Page& p) { p.m.Driver().nCorrectWarp = 1; }},
    {"OcrBlockAt297", ProcessList_OcrDetection, kFilterSettingsExtension,
     [](Page& p) { p.m.SetRecordPointer(D, F, 0, 304, &p); }},
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class FieldVersions : public ::testing::TestWithParam<VersionCase> {};

// Asks each query twice with the same field values, once at the limit and once a byte below it.
// For a limit of 228 that is NOTYET at 228 and NOTSELECTED at 227: a value lying in the record
// must be ignored when the size says the field is not there.
TEST_P(FieldVersions, AFieldIsAbsentOneByteBelowItsVersion) {
  const VersionCase& c = GetParam();
  // Both elements have to be of type uint32_t, since a braced list in a range-for is deduced to a
  // single element type.
  for (uint32_t size : {c.version, c.version - 1u}) {
    Page page;
    c.ask(page);
    // Set after the request, so that the size under test is the one in force whatever the request
    // did to the record.
    page.m.Driver().cbSize = size;
    TestFilter filter(&page.m.Model());
    EXPECT_EQ(filter.GetFilterStateOf(c.id, page.image), size == c.version ? NOTYET : NOTSELECTED) << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, FieldVersions, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           return std::string(info.param.name);
                         });

// The picture-mode field (version 257) decides whose gamma table image
// processing assumes: the host's downloaded one, or one built.
TEST(FieldVersions, PictureModeCountsFrom257) {
  // Tries the size 257, at which the field is present, and 256, at which it is not. The picture
  // mode stays 1 in both runs, so only the size can change which table is chosen.
  for (uint32_t size : {uint32_t{kFilterSettingsTransfer}, uint32_t{kFilterSettingsTransfer} - 1}) {
    Page page;
    page.m.Driver().nPictureMode = 1;
    page.m.Driver().cbSize = size;
    page.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2);
    uint8_t downloaded[256];
    // A falling table, from 255 at index 0 down to 0 at index 255, is easy to tell from the table
    // the filter builds itself.
    for (int i = 0; i < 256; ++i) downloaded[i] = static_cast<uint8_t>(255 - i);
    // An ASSERT, because without a stored table the comparison below would say nothing about which
    // source was chosen.
    ASSERT_TRUE(page.m.Model().StoreSendTable(CVyrSetting::kSendGrayGamma, D, F, 0, downloaded, 256));
    TestFilter filter(&page.m.Model());
    uint8_t table[256] = {};
    ASSERT_TRUE(filter.GetGammaTableForImageProc(D, F, 0, table));
    // Checks both directions: at 257 the table must equal the downloaded one, and at 256 it must
    // differ from it.
    EXPECT_EQ(std::memcmp(table, downloaded, 256) == 0, size == kFilterSettingsTransfer) << size;
  }
}

// ------------------------------------------------ outputs and named answers

TEST(StateOutputs, RotationAngleIsWhatIsLeftToTurn) {
  struct {
    uint32_t driver;
    int32_t text;
    int32_t scanner;
    int32_t angle;
    int32_t state;
  } const cases[] = {
      {90, 90, 0, 0, NOTSELECTED}, {0, 90, 0, 270, NOTYET}, {180, 0, 90, 90, NOTYET}, {270, 0, 270, 0, NOTSELECTED}};
  for (const auto& c : cases) {
    Page page;
    page.m.SetWindowField(D, F, 0, CVyrWindowData::Rotation, c.driver);
    TEXTORIENTATIONRESULT text;
    text.nTextAngle = c.text;
    page.image.SetTextOrientationResult(&text);
    page.image.SetImageLocationDegree(c.scanner);
    TestFilter filter(&page.m.Model());
    vyrtest::LogCapture log;
    // No row expects -1, so a query that forgets to write its output fails the comparison,
    // including in the rows that expect 0.
    int32_t angle = -1;
    EXPECT_EQ(filter.GetFilterState_RotationFilter(page.image, angle), c.state);
    EXPECT_EQ(angle, c.angle);
    char line[80];
    // The line logs the three inputs and not the result, so the format must follow the order
    // driver, scanner, text, which is not the order of the columns in the table.
    std::snprintf(line, sizeof(line), "driverAngle:%u scannerAngle:%d textAngle:%d", c.driver, c.scanner, c.text);
    EXPECT_TRUE(log.Contains(line));
  }
}

// The result of 2 proves two things at once. The window's 3 was replaced by the registry's 1, and
// that 1 was then exchanged for the group's other variant because of the pixel flavour. Without
// the swap it would be 1, and without the override it could not come from 1 alone.
TEST(StateOutputs, NotchRegistryOverrideIsSwappedOnFlavourOne) {
  Page page;
  page.m.SetFilterValue("NOTCH_ERASE_FLAG", 1);
  page.m.Driver().nNotchIsolateComplement = 0x03;  // whatever the window asks
  MakeImage(page.image, 16, 8, 1);
  page.image.SetPixelFlavor(1);
  TestFilter filter(&page.m.Model());
  uint32_t flags = 0;
  EXPECT_EQ(filter.GetFilterState_IsolateNotchComplement(page.image, flags), NOTYET);
  EXPECT_EQ(flags, 2u);
}

// Each group has two variants in neighbouring bits, and flavour 1 exchanges them: 0x04 becomes
// 0x08, 0x10 becomes 0x20 and 0x100 becomes 0x200. Together with the bit already there the result
// is 0x8228.
TEST(StateOutputs, IsolateGroupsSwapTheirVariantsOnFlavourOne) {
  Page page;
  page.m.Driver().nNotchIsolateComplement = 0x04 | 0x10 | 0x100;
  MakeImage(page.image, 16, 8, 1);
  page.image.SetPixelFlavor(1);
  TestFilter filter(&page.m.Model());
  // The query adds its bits to the variable instead of overwriting it, so a caller that wants the
  // answer alone has to start from 0, as the neighbouring tests do.
  uint32_t flags = 0x8000;  // the caller's own bits stay
  EXPECT_EQ(filter.GetFilterState_IsolateNotchComplement(page.image, flags), NOTYET);
  EXPECT_EQ(flags, 0x8000u | 0x08 | 0x20 | 0x200);
}

// The registry replaces a single group and leaves the others to the window. Of 0x120 the low byte
// 0x20 is used, so the window's 0x10 gives way to 0x20, its 0x01 stays, and the 0x100 bit does not
// show up. The sum is 0x21.
TEST(StateOutputs, IsolateRegistryReplacesTheWindowsGroup) {
  Page page;
  page.m.SetFilterValue("ISOLATE_ERASE_FLAG", 0x120);  // low byte 20h
  page.m.Driver().nNotchIsolateComplement = 0x10 | 0x01;
  TestFilter filter(&page.m.Model());
  uint32_t flags = 0;
  filter.GetFilterState_IsolateNotchComplement(page.image, flags);
  EXPECT_EQ(flags, 0x20u | 0x01);
}

// The code is the number of quarter turns, plus 4 for a backward scan: 180 forward gives 2, and
// 270 backward gives 3 + 4 = 7. A code of 0 is the normal direction and the one row that expects
// NOTSELECTED.
TEST(StateOutputs, ScanningDirectionCodes) {
  struct {
    int32_t angle;
    bool backward;
    uint32_t code;
  } const cases[] = {{0, false, 0}, {90, false, 1}, {180, false, 2}, {270, true, 7}, {0, true, 4}};
  for (const auto& c : cases) {
    Page page;
    page.m.Driver().nFeedingAngle = c.angle;
    page.m.SetRecordWord(D, F, 0, 164, c.backward ? 1 : 0);
    TestFilter filter(&page.m.Model());
    int32_t angle = -1;
    // Starts at the opposite of the expected value, so the check passes only if the query writes
    // it. The -1 and 99 beside it serve the same purpose for the angle and the code.
    bool backward = !c.backward;
    uint32_t code = 99;
    EXPECT_EQ(filter.GetFilterState_CorrectUnusualScanningDirection(page.image, angle, backward, code),
              c.code != 0 ? NOTYET : NOTSELECTED);
    EXPECT_EQ(angle, c.angle);
    EXPECT_EQ(backward, c.backward);
    EXPECT_EQ(code, c.code);
  }
}

// The host wants 1200 x 600, and the table's row ends at 600, so X is reduced to 600 while Y
// already fits. The scanner and the image are at 300 dpi, which still differs from the capped
// values, so the step remains needed.
TEST(StateOutputs, ResolutionsAreCappedAtTheLargestReadResolution) {
  Page page;
  page.m.SetResolution(D, F, 0, 1200, 600);
  page.m.SetResolution(S, F, 0, 300, 300);
  // The row's first entry must be the resolution class of the model in use. It is asked from
  // CVyrSetting and not written as a number, so that the row applies to this model.
  page.m.Model().m_ReadOutputResolutionTable = {{static_cast<uint16_t>(CVyrSetting::GetResolutionClass(0)), 300, 600}};
  TestFilter filter(&page.m.Model());
  vyrtest::LogCapture log;
  uint32_t x = 0, y = 0;
  EXPECT_EQ(filter.GetFilterState_XYResolutionsMatching(page.image, x, y), NOTYET);
  EXPECT_EQ(x, 600u);
  EXPECT_EQ(y, 600u);
  EXPECT_TRUE(log.Contains("CVyrFilter::GetFilterState_XYResolutionsMatching, dstXres 1200->600 due to maxRes)"));
}

// Once resolution detection is finished, its result replaces the host's resolution: both outputs
// are 150 although the host asked for 200. The image is at 300 dpi, so matching is still to be
// done.
TEST(StateOutputs, DetectedResolutionIsDelivered) {
  Page page;
  page.m.SetResolution(D, F, 0, 200, 200);
  page.m.SetResolution(S, F, 0, 300, 300);
  page.image.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  // The DONE state alone is not enough. MatchingDetectedNothing sets the state without a result,
  // and the query then logs that it could not get the X resolution and answers NOTSELECTED.
  page.image.SetResolutionResultDPI(150);
  TestFilter filter(&page.m.Model());
  uint32_t x = 0, y = 0;
  EXPECT_EQ(filter.GetFilterState_XYResolutionsMatching(page.image, x, y), NOTYET);
  EXPECT_EQ(x, 150u);
  EXPECT_EQ(y, 150u);
}

TEST(StateOutputs, FillLackCountsTheMissingLines) {
  Page page;
  page.m.SetResolution(S, F, 0, 300, 300);
  page.m.SetArea(S, F, 0, 0, 120, 1200, 1200);        // lines 30 to 330
  page.image.SetImageLocationLowerRight(1200, 1000);  // ends at line 250
  TestFilter filter(&page.m.Model());
  int32_t lines = 0;
  EXPECT_EQ(filter.GetFilterState_FillLack(page.image, lines), NOTYET);
  EXPECT_EQ(lines, 80);
}

// The output flag has to agree with the answer: it starts as false and must be true when the step
// is still to be done.
TEST(StateOutputs, DeskewFlagFollowsTheAnswer) {
  Page page;
  page.m.Driver().nDeskew = kDeskewAsked;
  TestFilter filter(&page.m.Model());
  bool deskew = false;
  EXPECT_EQ(filter.GetFilterState_Deskew(page.image, deskew), NOTYET);
  EXPECT_TRUE(deskew);
}

// The stored states of the two detections, the mode found, and whether a query must then treat the
// page as decided.
struct DecidedCase {
  uint32_t colorGray;
  uint32_t grayBinary;
  int32_t mode;
  bool decided;
};

// A page is undecided while colour-or-gray detection is pending. If that step was not selected,
// the gray-or-binary step must be done. If it is done, the page is decided when the second step
// was not selected, or when the result is colour, which leaves nothing to choose. A gray result
// with the second step pending stays undecided.
TEST(StateOutputs, AutoColourDecisionFromTheDetectionStates) {
  const DecidedCase cases[] = {
      {VYR_PROCESS_NOTYET, VYR_PROCESS_DONE, kImageModeSimpleBinary, false},
      {VYR_PROCESS_NOTSELECTED, VYR_PROCESS_DONE, kImageModeSimpleBinary, true},
      {VYR_PROCESS_NOTSELECTED, VYR_PROCESS_NOTSELECTED, kImageModeSimpleBinary, false},
      {VYR_PROCESS_DONE, VYR_PROCESS_NOTSELECTED, kImageModeSimpleBinary, true},
      {VYR_PROCESS_DONE, VYR_PROCESS_NOTYET, kImageModeColor, true},
      {VYR_PROCESS_DONE, VYR_PROCESS_NOTYET, kImageModeGray, false},
  };
  for (const DecidedCase& c : cases) {
    Page page;
    page.image.SetProcessFlag(ProcessList_DetectColorGray, c.colorGray);
    page.image.SetProcessFlag(ProcessList_DetectGrayBinary, c.grayBinary);
    page.image.SetColorOrGrayImageMode(c.mode);
    TestFilter filter(&page.m.Model());
    // Starts at the opposite of the expected value, so that a query which leaves the output alone
    // is caught in every row.
    bool decided = !c.decided;
    filter.GetFilterState_GrayToBinary(page.image, decided);
    EXPECT_EQ(decided, c.decided) << c.colorGray << " " << c.grayBinary << " " << c.mode;
    // Binarisation and text enhancement must reach the same decision for the same page, or one
    // step would follow the detected result while the other followed the host's window. The
    // answers of the two queries are ignored here.
    bool enhancementDecided = !c.decided;
    uint32_t mode = 0;
    filter.GetFilterState_TextEnhancementFilter(page.image, enhancementDecided, mode);
    EXPECT_EQ(enhancementDecided, c.decided);
  }
}

// For a page that both detections decided, the enhancement mode comes from the detected result.
// The host's nTextEnhancement is not set, so a mode read from there could not match all four rows.
TEST(StateOutputs, TextEnhancementModeOfADecidedPage) {
  for (int32_t imageMode : {kImageModeKov1, kImageModeKov2, kImageModeFtf, kImageModeAbc}) {
    Page page;
    ColorDetected(page, imageMode);
    page.image.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
    TestFilter filter(&page.m.Model());
    bool decided = false;
    uint32_t mode = 0;
    EXPECT_EQ(filter.GetFilterState_TextEnhancementFilter(page.image, decided, mode), NOTYET);
    // The image's modes for these four kinds lie 100 above the numbers of the enhancement modes,
    // so the query must hand back the mode less 100.
    EXPECT_EQ(mode, static_cast<uint32_t>(imageMode - 100));
  }
}

// ------------------------------------------------ required gamma

struct GammaCase {
  const char* name;
  Setup setup;
  uint32_t required;
};

// Covers the three sources of the kind: the window's composition, the text enhancement mode and
// the automatic colour decision.
const GammaCase kGammaCases[] = {
    {"LineArtWindow", [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 0); }, 1},
    {"HalftoneWindow", [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 1); }, 2},
    {"GrayWindow", [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2); }, 3},
    {"ColourWindow", [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 5); }, 4},
    {"OtherComposition", [](Page& p) { p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 3); }, 5},
    {"Kov1NeedsGray", [](Page& p) { p.m.Driver().nTextEnhancement = 1; }, 3},
    {"AbcNeedsNone", [](Page& p) { p.m.Driver().nTextEnhancement = 4; }, 0},
    {"UnknownEnhancement", [](Page& p) { p.m.Driver().nTextEnhancement = 9; }, 5},
    {"AutoColourDecidedColour",
     [](Page& p) {
       // Automatic colour takes its kind from the detected result. Colour is decided even with the
       // second detection pending, so the answer is 4, as for a colour window. The next case makes
       // the same request with no detection finished and gets 5.
       p.m.Driver().nAutoColor = 0x800001;
       ColorDetected(p, kImageModeColor);
       p.image.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_NOTYET);
     },
     4},
    {"AutoColourNotDecided", [](Page& p) { p.m.Driver().nAutoColor = 0x800001; }, 5},
    {"OldRecordUsesComposition",
     [](Page& p) {
       // The request for automatic colour is still in the record, but 227 is one byte below the
       // size at which that field counts. The query must fall back to the window, whose
       // composition 2 requires gray.
       p.m.Driver().nAutoColor = 0x800001;
       p.m.Driver().cbSize = 227;
       p.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2);
     },
     3},
};

void PrintTo(const GammaCase& c, std::ostream* os) { *os << c.name; }

class RequiredGamma : public ::testing::TestWithParam<GammaCase> {};

TEST_P(RequiredGamma, KindOfTheOutput) {
  Page page;
  GetParam().setup(page);
  TestFilter filter(&page.m.Model());
  // Lies outside the kinds 0 to 5, so an output that was not written cannot pass for a kind.
  uint32_t required = 99;
  ASSERT_TRUE(filter.GetRequiredGamma(page.image, required));
  EXPECT_EQ(required, GetParam().required);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RequiredGamma, ::testing::ValuesIn(kGammaCases),
                         [](const ::testing::TestParamInfo<GammaCase>& info) { return std::string(info.param.name); });

// Both detections claim to be finished, but no colour mode was stored, so the required kind cannot
// be worked out. The gamma query reports this by throwing a plain int and not by one of its
// answers, so a caller has to be ready for the exception.
TEST(RequiredGamma, DecidedWithoutAResultThrows) {
  Page page;
  page.m.Driver().nAutoColor = 0x800001;
  page.image.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  page.image.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
  TestFilter filter(&page.m.Model());
  vyrtest::LogCapture log;
  uint32_t required = 0, processed = 0;
  try {
    filter.GetFilterState_GRC(page.image, required, processed);
    // Reached only if the query returns normally. Without this line a missing exception would not
    // be reported as such, because the check of the code sits in the handler.
    ADD_FAILURE() << "no throw";
  } catch (int code) {
    EXPECT_EQ(code, -4996);
  }
  // Checked after the handler, which shows that the reason was logged before the exception left
  // the query.
  EXPECT_TRUE(log.Contains("CVyrFilter::GetFilterState_GRC, GetRequiredGamma is failed"));
}

// The window requires colour, kind 4, while the image carries gray, kind 3. Having some gamma
// applied is not enough: the kinds must be equal, so the step is still to be done. Both kinds are
// handed back, so the caller can see the difference.
TEST(RequiredGamma, OutputsOfTheGammaQuery) {
  Page page;
  page.m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 5);
  page.image.m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
  TestFilter filter(&page.m.Model());
  uint32_t required = 0, processed = 0;
  EXPECT_EQ(filter.GetFilterState_GRC(page.image, required, processed), NOTYET);
  EXPECT_EQ(required, 4u);
  EXPECT_EQ(processed, 3u);
}

}  // namespace
