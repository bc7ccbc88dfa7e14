// The detection steps of the filter framework: the four-point hook, paper
// size band by band, the colour / gray / binary decision and resolution
// detection, with the detectors they keep per side and window, through the
// image-processing library and its test build that watches the calls.
#include <gtest/gtest.h>

#include <memory>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "imageops/libraries/PixTestSupport.h"

namespace {

using namespace filtertest;
using pixtest::GlyphPage;
using pixtest::LoadImage;
using pixtest::PaperSheet;
using pixtest::PixFaultLibrary;

// Offsets handed to SetRecordWord to plant host settings in the driver's front window record
// before a step runs. The first four lie four apart, one 32-bit word each. A wrong offset would
// leave the detector on other values, and the expectations on the library's records would fail.
constexpr uint32_t kOffsetSensitivity = 72;
constexpr uint32_t kOffsetIntensity = 76;
constexpr uint32_t kOffsetIntensityOfGrayBinary = 80;
constexpr uint32_t kOffsetBinarizeMode = 84;
constexpr uint32_t kOffsetSliceOfGrayBinary = 220;

// The framework with its hooks answering as a test asks, and its detector
// tables open.
class DetectionFilter : public TestFilter {
 public:
  using CVyrFilter::m_DetectColorGrayBinary;
  using CVyrFilter::m_DetectColorOrGray;
  using CVyrFilter::m_DetectSize;
  using TestFilter::TestFilter;

  // Counts the call and gives the prepared answer without touching the page, so a DONE flag seen
  // after the step was set by FourPointDetection itself.
  bool DetectSlandAnd4Points(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) override {
    ++hookCalls;
    return hookAnswer;
  }
  // Runs while the step configures its detector, which makes it the place to install a family's
  // threshold table. The result of the table call is dropped here, so a test has to look at the
  // library's record to see whether the table arrived.
  bool SetColorOrGrayParameter(uint32_t side, uint32_t window, uint32_t sensitivity, uint32_t intensity) override {
    parameters = {side, window, sensitivity, intensity};
    if (builder != nullptr) SetColorOrGrayThresholdTable(side, window, *builder);
    return true;
  }
  // Adds one to the value so that a converted slice can be told from the raw one: 100 comes back
  // as 101. With convertGamma off the base class answers instead, and its answer is 0.
  uint32_t ConvertSliceThroughGamma(uint32_t source, uint32_t side, uint32_t window, uint32_t value) override {
    converted = {source, side, window, value};
    return convertGamma ? value + 1 : CVyrFilter::ConvertSliceThroughGamma(source, side, window, value);
  }

  bool hookAnswer = true;
  int hookCalls = 0;
  // Arguments of the latest hook call in the order side, window, sensitivity, intensity. It stays
  // empty until the hook runs, as does the vector below, so emptiness proves that a hook was not
  // called.
  std::vector<uint32_t> parameters;
  std::vector<uint32_t> converted;
  bool convertGamma = true;
  // Not owned. The builder must outlive each run that may reach SetColorOrGrayParameter; null
  // means no table is installed.
  CVyrDetectColorOrGrayThresholdBuilder* builder = nullptr;
};

class DetectionSteps : public ::testing::Test {
 protected:
  // The window count is set before the result tables are sized. A test that replaces the filter
  // and then uses a detector table has to repeat both calls.
  DetectionSteps() {
    m.SetWindows(1, 1);
    filter = std::make_unique<DetectionFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
    filter->SizeWindowResultVectors();
  }
  // Loads the sheet and keys it to the given side and window 0, the slot in which the detectors
  // are looked up. The process flags are not reset here, so a test that repeats a step on this
  // page sets the flag back itself.
  void Page(const scansim::SheetImage& sheet, uint32_t side = 0) {
    LoadImage(page, sheet);
    SetKeys(page, static_cast<int32_t>(side), 0);
  }
  // Takes the step as a member pointer, so one helper serves all steps with this signature. The
  // hooks called inside are virtual and still land in DetectionFilter.
  bool Run(bool (CVyrFilter::*step)(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t),
           uint32_t status = COMPLETE_IMAGE, uint32_t side = 0) {
    return ((*filter).*step)(page, status, CVyrFilter::kScannerSource, CVyrFilter::kDriverSource, side);
  }

  FilterModel m;
  std::unique_ptr<DetectionFilter> filter;
  CVyrImageRasterAndInformation page;
};

// The size is in millimetres: 100 x 80 at 300 dpi gives 1181 x 945 pixels (100 / 25.4 x 300 =
// 1181.1), the numbers the detector's Init line is expected to log below.
scansim::SheetImage TextSheet(bool colour = false) {
  return scansim::MakeSheet(scansim::SheetKind::GlyphText, 100, 80, 300, colour, 3);
}

// ------------------------------------------------------------ four points

TEST_F(DetectionSteps, FourPointDetectionRunsTheHookAndMarksTheStepDone) {
  m.Driver().nColorSaturationMode = 1;  // asks for the corners
  Page(TextSheet());
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run(&CVyrFilter::FourPointDetection));
  EXPECT_EQ(filter->hookCalls, 1);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  EXPECT_TRUE(log.Contains("CVyrFilter::FourPointDetection end"));
  log.Clear();
  // The first run left the flag at DONE, so the second returns true before it reaches the hook and
  // the count stays at 1.
  ASSERT_TRUE(Run(&CVyrFilter::FourPointDetection));
  EXPECT_EQ(filter->hookCalls, 1);
  EXPECT_TRUE(log.Contains("CVyrFilter::FourPointDetection exit (state=DONE)"));
}

// A false from the hook must come out as a false from the step, and the flag must not become DONE,
// or a later run would skip the detection as finished.
TEST_F(DetectionSteps, AFailingFourPointHookFailsTheStep) {
  m.Driver().nColorSaturationMode = 1;
  Page(TextSheet());
  filter->hookAnswer = false;
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run(&CVyrFilter::FourPointDetection));
  EXPECT_NE(page.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::FourPointDetection, DetectSlandAnd4Points failed"));
}

// Nothing in the driver settings asks for corners here. A step that is not selected still counts
// as a success, so the chain of steps can go on.
TEST_F(DetectionSteps, FourPointDetectionNotAskedCallsNoHook) {
  Page(TextSheet());
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run(&CVyrFilter::FourPointDetection));
  EXPECT_EQ(filter->hookCalls, 0);
  EXPECT_TRUE(log.Contains("CVyrFilter::FourPointDetection exit (state=NOTSELECTED)"));
}

// Uses a plain TestFilter with no window count set and an empty image. The calls must therefore
// answer without needing a detector slot or pixels.
TEST(DetectionHooks, TheBaseHooksAnswerTrueAndTheBaseSliceGammaZero) {
  FilterModel m;
  m.SetWindows(1, 1);
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  EXPECT_TRUE(filter.DetectSlandAnd4Points(image, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(filter.SetColorOrGrayParameter(0, 0, 1, 2));
  EXPECT_TRUE(filter.SetColorOrGrayParameterWithGamma(0, 0, 1, 2));
  EXPECT_EQ(filter.ConvertSliceThroughGamma(0, 0, 0, 100), 0u);
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter.DetectColorGrayBinary(image, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectColorGrayBinary exit (state=NOTSELECTED)"));
}

// ------------------------------------------------------------ paper size

TEST_F(DetectionSteps, AWholePageGetsItsSizeAndCorners) {
  // The paper covers rows 40 to 200 of 300. At 300 dpi and 1200 units to the inch a pixel is 4
  // units, so the top is 40 x 4 = 160 and the length (200 - 40) x 4 = 640.
  Page(PaperSheet(300, 40, 200));
  ASSERT_TRUE(filter->DetectSize(page, COMPLETE_IMAGE));
  const AUTOSIZERESULT* size = page.GetAutoSizeResult();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->UpperLeftX, 160);
  EXPECT_EQ(size->UpperLeftY, 160);
  EXPECT_EQ(size->Width, 1600);
  EXPECT_EQ(size->Length, 640);
  EXPECT_NE(page.GetDetectSlantResult(), nullptr);
  uint32_t ulx = 0, uly = 0, width = 0, length = 0;
  EXPECT_TRUE(filter->GetAutoSizeResult(ulx, uly, width, length, 0, 0));
  EXPECT_EQ(length, 640u);
  EXPECT_FALSE(filter->GetAutoSizeResult(ulx, uly, width, length, 1, 0));  // no detector for the back
}

// The paper starts in band 0, ends in band 1 and is absent from band 2, so no single band holds
// the answer. The detector of the slot has to carry its state from call to call.
TEST_F(DetectionSteps, BandsAddUpAndAFirstBandStartsAfresh) {
  const scansim::SheetImage sheet = PaperSheet(300, 40, 200);
  // The second pass uses the same filter and detector. Unless FIRST_BAND cleared the state, the
  // rows of the first pass would be counted again and 160 and 640 would no longer come out.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t band = 0; band < 3; ++band) {
      CVyrImageRasterAndInformation part;
      LoadImage(part, sheet, band * 100, 100);
      SetKeys(part, 0, 0);
      ASSERT_TRUE(filter->DetectSize(part, band == 0 ? FIRST_BAND : band == 1 ? MIDDLE_BAND : LAST_BAND));
    }
    uint32_t ulx = 0, uly = 0, width = 0, length = 0;
    ASSERT_TRUE(filter->GetAutoSizeResult(ulx, uly, width, length, 0, 0));
    EXPECT_EQ(uly, 160u) << pass;
    EXPECT_EQ(length, 640u) << pass;
  }
}

// A first band without pixels is no error: it clears what the earlier band found, so the length
// reads 0 afterwards. A status that is none of the four known ones, here 4, is refused.
TEST_F(DetectionSteps, AnEmptyFirstBandResetsAndAnUnknownStatusFails) {
  Page(PaperSheet(100, 0, 100));
  ASSERT_TRUE(filter->DetectSize(page, FIRST_BAND));
  CVyrImageRasterAndInformation empty;
  SetKeys(empty, 0, 0);
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter->DetectSize(empty, FIRST_BAND));
  EXPECT_TRUE(log.Contains("CVyrDetectSize::Initialize"));
  uint32_t ulx = 0, uly = 0, width = 0, length = 0;
  ASSERT_TRUE(filter->GetAutoSizeResult(ulx, uly, width, length, 0, 0));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(filter->DetectSize(page, 4));
}

// DetectSize takes side and window from the page's keys, not from arguments. With one window in
// the tables, key 5 must be caught by the range check and logged before a slot is used.
TEST_F(DetectionSteps, ASideOrWindowOutsideTheTablesFailsTheSizeStep) {
  Page(PaperSheet(100, 0, 100));
  SetKeys(page, 0, 5);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->DetectSize(page, COMPLETE_IMAGE));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrFilter::DetectSize, side 0 or window 5 lies outside the window tables (1 windows)"));
}

TEST_F(DetectionSteps, TheSliceComesFromTheRegistryAndThroughTheGammaOnceGammaIsDone) {
  Page(PaperSheet(100, 0, 100));
  // With no registry value the slice is 0. The value 300 below also gives 0, since it does not fit
  // an 8-bit level, while 100 is taken as it stands.
  EXPECT_EQ(filter->GetDetectSizeSlice(page), 0u);
  m.SetFilterValue("DEBUG_DETECT_SIZE_SLICE", 300);
  // A new filter after each registry change makes sure the new value is the one in force. Window
  // tables are not needed, because only GetDetectSizeSlice is called on it.
  filter = std::make_unique<DetectionFilter>(&m.Model());
  EXPECT_EQ(filter->GetDetectSizeSlice(page), 0u);
  m.SetFilterValue("DEBUG_DETECT_SIZE_SLICE", 100);
  filter = std::make_unique<DetectionFilter>(&m.Model());
  EXPECT_EQ(filter->GetDetectSizeSlice(page), 100u);
  EXPECT_TRUE(filter->converted.empty());
  // Once gamma has been applied to the page, a slice meant for the raw levels has to go through
  // the same curve. Before this flag is set the conversion hook must not be called at all.
  page.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  EXPECT_EQ(filter->GetDetectSizeSlice(page), 101u);
  EXPECT_EQ(filter->converted, (std::vector<uint32_t>{0, 0, 0, 100}));
  EXPECT_TRUE(log.Contains("CVyrFilter::GetDetectSizeSlice, Slice for DetectSize = 101"));
  // The base conversion answers 0, and that 0 is passed on as the slice; the raw 100 is not used
  // in its place.
  filter->convertGamma = false;
  EXPECT_EQ(filter->GetDetectSizeSlice(page), 0u);
}

TEST_F(DetectionSteps, TheSliceReachesTheLibrary) {
  PixFaultLibrary pix;
  m.SetFilterValue("DEBUG_DETECT_SIZE_SLICE", 100);
  // The replaced filter gets the fixture's two set-up calls again, since DetectSize, unlike the
  // slice getter, needs a slot in the window tables.
  filter = std::make_unique<DetectionFilter>(&m.Model());
  filter->SetWindowCount(1, 1);
  filter->SizeWindowResultVectors();
  Page(PaperSheet(100, 0, 100));
  ASSERT_TRUE(filter->DetectSize(page, COMPLETE_IMAGE));
  VYRPIXDETECTWIDTH record;
  ASSERT_EQ(pix.LastCall("DetectWidth", &record), 1u);
  EXPECT_EQ(record.dwSlice, 100u);
}

// ------------------------------------------------------------ colour / gray / binary

TEST(ColorGrayCandidates, GrayAndBinaryTogetherBecomeColourOrGray) {
  // When 0x80 (gray) and 0x01 (binary) are both set, binary is dropped and 0x800000 (colour) is
  // added, so 0x81 and 0x800081 both become 0x800080. Pairs without that combination pass
  // unchanged.
  EXPECT_EQ(CVyrFilter::ColorGrayCandidates(0x81), 0x800080u);
  EXPECT_EQ(CVyrFilter::ColorGrayCandidates(0x800081), 0x800080u);
  EXPECT_EQ(CVyrFilter::ColorGrayCandidates(0x800001), 0x800001u);
  EXPECT_EQ(CVyrFilter::ColorGrayCandidates(0x800080), 0x800080u);
}

TEST_F(DetectionSteps, DetectColorGrayDecidesAmongTheHostsCandidates) {
  PixFaultLibrary pix;
  m.Driver().nAutoColor = 0x800081;
  m.SetRecordWord(D, F, 0, kOffsetBinarizeMode, 4);
  Page(scansim::MakeSheet(scansim::SheetKind::Stamps, 100, 80, 300, true, 3));
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run(&CVyrFilter::DetectColorGray));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_DetectColorGray), VYR_PROCESS_DONE);
  EXPECT_EQ(page.GetColorOrGrayImageMode(), kImageModeColor);
  // The host asked for 0x800081; the log line and the library's record both show the reduced
  // 0x800080, so the reduction happens before the detector is called.
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectColorGrayBinaryCore Start setting = 0x00800080"));
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectColorGray End"));
  VYRPIXCOLORMODE record;
  ASSERT_EQ(pix.LastCall("DetectColorMode", &record), 1u);
  EXPECT_EQ(record.dwSetting, 0x800080u);
}

// Here 0x81 must reach the library as it is. If this step also went through ColorGrayCandidates,
// colour would become a candidate and the same stamp sheet would be judged as in the test above.
TEST_F(DetectionSteps, DetectGrayBinaryDecidesBetweenGrayAndBinary) {
  PixFaultLibrary pix;
  m.Driver().nAutoColor = 0x81;
  m.SetRecordWord(D, F, 0, kOffsetBinarizeMode, 4);
  Page(scansim::MakeSheet(scansim::SheetKind::Stamps, 100, 80, 300, true, 3));
  ASSERT_TRUE(Run(&CVyrFilter::DetectGrayBinary));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_DetectGrayBinary), VYR_PROCESS_DONE);
  EXPECT_EQ(page.GetColorOrGrayImageMode(), kImageModeKov2);  // the stamp is no colour here
  VYRPIXCOLORMODE record;
  ASSERT_EQ(pix.LastCall("DetectColorMode", &record), 1u);
  EXPECT_EQ(record.dwSetting, 0x81u);
}

TEST_F(DetectionSteps, TheHostSettingsReachTheDetector) {
  PixFaultLibrary pix;
  m.Driver().nAutoColor = 0x800001;
  m.SetRecordWord(D, F, 0, kOffsetSensitivity, 5);
  m.SetRecordWord(D, F, 0, kOffsetIntensity, 12);
  m.SetRecordWord(D, F, 0, kOffsetIntensityOfGrayBinary, 33);
  // Only the scanner's window says 200 dpi; the page itself stays at 300. The low-resolution
  // option expected below follows the scanner's setting, while Init still gets the page's 300.
  m.SetResolution(S, F, 0, 200, 200);  // the scanner read the side at 200 dpi
  Page(TextSheet());
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run(&CVyrFilter::DetectColorGray));
  VYRPIXCOLORMODE record;
  ASSERT_EQ(pix.LastCall("DetectColorMode", &record), 1u);
  // The detector lives on in the filter's table, so its records can be read.
  EXPECT_EQ(record.pColor->dwSensitivity, 5u);
  EXPECT_EQ(record.pColor->dwIntensity, 12u);
  // No builder is set in this test, so the threshold kind stays explicit. With a builder it
  // becomes a table, as a later test checks.
  EXPECT_EQ(record.pColor->dwThresholdKind, kVyrPixThresholdExplicit);
  EXPECT_EQ(record.pColor->dwOption, kVyrPixLowResolutionOption);
  EXPECT_EQ(record.pBinary->dwParameter, 33u);
  EXPECT_EQ(record.pBinary->dwBase, 136u);
  EXPECT_EQ(filter->parameters, (std::vector<uint32_t>{0, 0, 5, 12}));
  EXPECT_TRUE(
      log.Contains("CVyrFilter::DetectColorGrayBinary, nSensitivityOfColorGray = 5, nIntensityOfColorGray = 12"));
  EXPECT_TRUE(log.Contains("DetectColorGrayBinary[Front]->Init(srcWidth=1181, srcLength=945, XRes=300, YRes=300)"));
}

// The two levels close in on 136 as the slice goes from 0 to 8: 176 and 99, then 168 and 112 at 3,
// then both 136. Values outside that range act like its nearer end.
TEST_F(DetectionSteps, TheSliceOfGrayAndBinarySetsTheMidToneLevels) {
  struct Case {
    int32_t slice;
    uint8_t upper;
    uint8_t lower;
  };
  PixFaultLibrary pix;
  m.Driver().nAutoColor = 0x800001;
  for (const Case c : {Case{-1, 176, 99}, Case{0, 176, 99}, Case{3, 168, 112}, Case{8, 136, 136}, Case{9, 136, 136},
                       Case{100, 136, 136}}) {
    // The record holds unsigned words, so -1 is stored as 4294967295. It must be read back as
    // signed: taken as unsigned it would count as above 8 and give 136 and 136 in place of 176 and
    // 99.
    m.SetRecordWord(D, F, 0, kOffsetSliceOfGrayBinary, static_cast<uint32_t>(c.slice));
    Page(TextSheet());
    // The page object is reused, and the previous round left this flag at DONE. Without the reset
    // the step would exit early and the record of the previous case would be read again.
    page.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_NOTSELECTED);
    ASSERT_TRUE(Run(&CVyrFilter::DetectColorGray)) << c.slice;
    VYRPIXCOLORMODE record;
    ASSERT_GT(pix.LastCall("DetectColorMode", &record), 0u);
    EXPECT_EQ(record.pBinary->byUpper, c.upper) << c.slice;
    EXPECT_EQ(record.pBinary->byLower, c.lower) << c.slice;
  }
}

// A verdict on colour needs all pixels at once, so each band status fails without a library call
// and without a DONE flag. Configuration comes before that check, which is why the detector exists
// afterwards.
TEST_F(DetectionSteps, TheDecisionNeedsTheWholePage) {
  PixFaultLibrary pix;
  m.Driver().nAutoColor = 0x800001;
  for (uint32_t status : {FIRST_BAND, MIDDLE_BAND, LAST_BAND}) {
    Page(TextSheet());
    page.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_NOTSELECTED);
    EXPECT_FALSE(Run(&CVyrFilter::DetectColorGray, status)) << status;
    EXPECT_NE(page.GetProcessFlag(ProcessList_DetectColorGray), VYR_PROCESS_DONE);
  }
  EXPECT_EQ(pix.Calls("DetectColorMode"), 0u);
  // Configured all the same: the detector is there and ready.
  ASSERT_NE(filter->m_DetectColorGrayBinary.Get(0, 0), nullptr);
  EXPECT_TRUE(filter->m_DetectColorGrayBinary.Get(0, 0)->IsReady());
}

TEST_F(DetectionSteps, AFamilysThresholdTableReachesTheLibrary) {
  class Table : public CVyrDetectColorOrGrayThresholdBuilder {
   public:
    // The fill value 33 is easy to recognise in the library's record. The return value also checks
    // the size, because a table must have one entry for each of the 256 levels.
    bool BuildThresholdTable(uint8_t* table, uint32_t size) override {
      std::fill(table, table + size, uint8_t{33});
      return size == 256;
    }
    double GetCoefficient(uint32_t) override { return 1; }
  } table;
  PixFaultLibrary pix;
  m.Driver().nAutoColor = 0x800001;
  // The step itself installs the table, through the SetColorOrGrayParameter hook. By then the
  // detector for side 0, window 0 must be in its slot, as the call for the back, which has none,
  // answers false.
  filter->builder = &table;
  Page(TextSheet());
  ASSERT_TRUE(Run(&CVyrFilter::DetectColorGray));
  VYRPIXCOLORMODE record;
  ASSERT_EQ(pix.LastCall("DetectColorMode", &record), 1u);
  EXPECT_EQ(record.pColor->dwThresholdKind, kVyrPixThresholdTable);
  EXPECT_EQ(record.pColor->byThreshold[128], 33);
  EXPECT_FALSE(filter->SetColorOrGrayThresholdTable(1, 0, table));  // no detector on the back
}

// An error from the library must leave the page without a colour result, so that later code does
// not take a default for a decision.
TEST_F(DetectionSteps, AFailingDecisionFailsTheStep) {
  PixFaultLibrary pix;
  pix.Fail("DetectColorMode", VYRPIX_E_INTERNAL);
  m.Driver().nAutoColor = 0x800001;
  Page(TextSheet());
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run(&CVyrFilter::DetectColorGray));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::DetectColorGrayBinaryCore, Page is failed"));
  EXPECT_TRUE(page.IsNullColorOrGrayResult());
}

TEST_F(DetectionSteps, TheColourOrGrayResultIsHandedOutOnce) {
  // The 7s show that the outputs are written even when the call fails: with no detector both come
  // back as 0.
  uint32_t mode = 7, lines = 7;
  EXPECT_FALSE(filter->GetDetectColorOrGrayResult(mode, lines, 0, 0));
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(lines, 0u);
  // An empty slot is the only thing that made the first call fail. With a detector put in, the
  // call succeeds although that detector has seen no image.
  ASSERT_TRUE(filter->m_DetectColorOrGray.Reset(0, 0, std::make_unique<CVyrDetectColorOrGray>()));
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter->GetDetectColorOrGrayResult(mode, lines, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::GetDetectColorOrGrayResult(0, 0)"));
  // After one successful call the slot behaves as if it were empty, so a caller has to keep the
  // values it was given. The 7s again prove that the failing call clears them.
  mode = lines = 7;
  EXPECT_FALSE(filter->GetDetectColorOrGrayResult(mode, lines, 0, 0));
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(lines, 0u);
}

// ------------------------------------------------------------ resolution

TEST_F(DetectionSteps, DetectResolutionStoresWhatTheLibraryFound) {
  m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
  Page(GlyphPage(30));
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run(&CVyrFilter::DetectResolution));
  const RESOLUTIONRESULT* result = page.GetResolutionResult();
  ASSERT_NE(result, nullptr);
  // The 200 is what the library found in the glyphs, not the resolution the page was scanned at.
  // The sub value is only required to be positive, and the log line is then built from the stored
  // number.
  EXPECT_EQ(result->ResultDPI, 200);
  EXPECT_EQ(result->nMain, 30);
  EXPECT_GT(result->nSub, 0);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_DetectResolution), VYR_PROCESS_DONE);
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectResolution Res = 200, main = 30, sub = " + std::to_string(result->nSub)));
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectResolution End"));
}

// Loading is made to fail, so a true result already means the library was not needed. The search
// through the log also rules out an attempt whose failure was swallowed.
TEST_F(DetectionSteps, ADoneResolutionLoadsNothing) {
  pixtest::FixtureScope broken("pixnolasterror");  // any load would fail
  m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
  Page(GlyphPage(30));
  page.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  EXPECT_TRUE(Run(&CVyrFilter::DetectResolution));
  EXPECT_TRUE(log.Contains("CVyrFilter::GetFilterState_DetectResolution, DONE"));
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectResolution exit (state=DONE)"));
  for (const std::string& text : log.Texts()) EXPECT_EQ(text.find("LoadLibrary"), std::string::npos) << text;
}

// The flag that asks for resolution detection is left out. The step answers true and stores no
// result, so readers of the page must allow for a null one.
TEST_F(DetectionSteps, AResolutionNotAskedForIsNotSelected) {
  Page(GlyphPage(30));
  vyrtest::LogCapture log;
  EXPECT_TRUE(Run(&CVyrFilter::DetectResolution));
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectResolution exit (state=NOTSELECTED)"));
  EXPECT_TRUE(page.IsNullResolutionResult());
}

TEST_F(DetectionSteps, AUnitOfZeroFailsEvenWithoutMargins) {
  m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
  // Margins are converted by dividing by this unit. Zero is refused even though the page carries
  // no margin result, so the failure does not depend on the page's content.
  m.SetMud(0);
  Page(GlyphPage(30));
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run(&CVyrFilter::DetectResolution));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "DetectResolution SetDetectTarget failed"));
}

TEST_F(DetectionSteps, TheMarginsGoInwardsByTwoMillimetres) {
  PixFaultLibrary pix;
  m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
  Page(GlyphPage(30));
  MARGINRESULT margins;
  margins.LeftMargin = 10;
  margins.RightMargin = 0;
  margins.TopMargin = 1200;
  // This gives -2000 x 300 / 1200 = -500 pixels; the 23 inward pixels still leave -477, which is
  // raised to 0 because the library's field is unsigned.
  margins.BottomMargin = -2000;
  page.SetMarginResult(&margins);
  ASSERT_TRUE(Run(&CVyrFilter::DetectResolution));
  VYRPIXRESOLUTION record;
  ASSERT_EQ(pix.LastCall("DetectResolution", &record), 1u);
  // Both parts are cut to whole pixels before they are added: 2.5 becomes 2 and 23.6 becomes 23,
  // which makes 25. Adding first would give 26.
  EXPECT_EQ(record.dwLeft, 2u + 23u);  // 10 x 300 / 1200 + 300 x 20 / 254
  EXPECT_EQ(record.dwRight, 23u);
  EXPECT_EQ(record.dwTop, 300u + 23u);
  EXPECT_EQ(record.dwBottom, 0u);  // a negative inset is none
  // Width and height stay those of the whole page; the insets are passed beside them and not taken
  // off.
  EXPECT_EQ(record.dwWidth, 1000u);
  EXPECT_EQ(record.dwHeight, 800u);
  EXPECT_EQ(record.dwMode, kVyrPixResolutionDetect);
  EXPECT_EQ(record.lReserved36, -1);
}

TEST_F(DetectionSteps, WithoutItsLibraryOrWhenItFailsTheResolutionStepFails) {
  m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
  Page(GlyphPage(30));
  {
    // The failure lasts only for this block. It must not leave the flag at DONE, or the second run
    // below would exit early and never reach the failing library call.
    pixtest::FixtureScope broken("pixnolasterror");
    vyrtest::LogCapture log;
    EXPECT_FALSE(Run(&CVyrFilter::DetectResolution));
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, "DetectResolution Init failed"));
  }
  PixFaultLibrary pix;
  pix.Fail("DetectResolution", VYRPIX_E_INTERNAL);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run(&CVyrFilter::DetectResolution));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "DetectResolution error"));
  EXPECT_NE(page.GetProcessFlag(ProcessList_DetectResolution), VYR_PROCESS_DONE);
  EXPECT_TRUE(page.IsNullResolutionResult());
}

}  // namespace
