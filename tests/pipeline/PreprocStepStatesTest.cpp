// The step states a page leaves the preprocess stage with: what the
// scanner already did by its settings, what the preprocess filter's queries
// answer over the host windows of the page's side, and the rescan settings
// that take precedence for a page.
#include <gtest/gtest.h>

#include "pipeline/PreprocTestSupport.h"

namespace {

using namespace preproctest;

// The listed steps, in the order the stage asks them.
const std::vector<int> kListedSteps = {0, 1,  2,  3,  4,  5,  8,  9,  25, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                       7, 21, 22, 23, 24, 27, 28, 29, 30, 31, 38, 33, 32, 34, 35, 36, 26, 37};

struct StatesTest : ::testing::Test {
  void SetUp() override { PrepareWindows(m, setup); }

  // A stage holding the scripted filter and a page image for FIRST whose
  // steps are all still to run.
  void Prepare(StageRun& run) {
    run.SendFilter();
    run.Process();
    ASSERT_TRUE(run.Stage().SetMPageImage(0));
    for (uint32_t& state : Page(run).m_nProcessFlag) state = VYR_PROCESS_NOTYET;
  }
  static CVyrImageRasterAndInformation& Page(StageRun& run) { return *run.Stage().m_PageImage[0]; }

  FilterModel m;
  PageSetup setup;
};

// ------------------------------------------------------------------ what the scanner did

struct ModeCase {
  const char* name;
  uint32_t composition;
  uint32_t kind;  // text enhancement
  uint32_t colorToGray;
  uint32_t grayToBinary;
  uint32_t textEnhancement;
  uint32_t binarizeMode;
};

class ScannerMode : public StatesTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ScannerMode, MarksWhatTheScannersImageModeAlreadyDid) {
  const ModeCase& c = GetParam();
  m.SetWindowField(S, F, 0, CVyrWindowData::ImageComposition, c.composition);
  m.SetWindowField(S, F, 0, CVyrWindowData::AEMode, c.kind);
  StageRun run(m);
  Prepare(run);
  run.Stage().SetScannerProcessedFlags(0);
  CVyrImageRasterAndInformation& page = Page(run);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_ColorToGray), c.colorToGray);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GrayToBinary), c.grayToBinary);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_TextEnhancementFilter), c.textEnhancement);
  EXPECT_EQ(page.GetBinarizeMode(), c.binarizeMode);
  EXPECT_FALSE(run.Failed());
}

constexpr uint32_t kNotYet = VYR_PROCESS_NOTYET;
constexpr uint32_t kDone = VYR_PROCESS_DONE;
constexpr uint32_t kNotSelected = VYR_PROCESS_NOTSELECTED;

INSTANTIATE_TEST_SUITE_P(
    Compositions, ScannerMode,
    ::testing::Values(ModeCase{"Binary", 0, 0, kDone, kDone, kNotYet, kImageModeSimpleBinary},
                      ModeCase{"Halftone", 1, 0, kDone, kDone, kNotYet, kImageModeErrorDiffusion},
                      ModeCase{"Gray", 2, 0, kDone, kNotSelected, kNotYet, 0},
                      ModeCase{"Colour", 5, 0, kNotSelected, kNotSelected, kNotYet, 0},
                      ModeCase{"ColourWithTextEnhancement3", 5, 3, kNotSelected, kNotSelected, kDone, kImageModeKov2},
                      ModeCase{"BinaryWithTextEnhancement1", 0, 1, kDone, kDone, kDone, kImageModeAbc}),
    [](const auto& info) { return std::string(info.param.name); });

// The scanner's drop-out and emphasis colours count as done, unless the
// host asked a custom colour, which only the software drops.
TEST_F(StatesTest, ScannerColourDropOutCountsUnlessTheColourIsCustom) {
  m.SetFilterControl(S, F, 0, CVyrDefineScanModeData::DropOutColorFront, 2);
  m.SetFilterControl(S, F, 0, CVyrDefineScanModeData::EmphasisColorFront, 1);
  {
    StageRun run(m);
    Prepare(run);
    run.Stage().SetScannerProcessedFlags(0);
    EXPECT_EQ(Page(run).GetProcessFlag(ProcessList_DropOutColor), kDone);
    EXPECT_EQ(Page(run).GetProcessFlag(ProcessList_EmphasisColor), kDone);
  }
  m.Record(S, F, 0).dwFlags104 = kFlag104CustomColorDropout | kFlag104CustomColorEmphasis;
  StageRun run(m);
  Prepare(run);
  run.Stage().SetScannerProcessedFlags(0);
  EXPECT_EQ(Page(run).GetProcessFlag(ProcessList_DropOutColor), kNotYet);
  EXPECT_EQ(Page(run).GetProcessFlag(ProcessList_EmphasisColor), kNotYet);
}

// ------------------------------------------------------------------ what the windows need

// A side without host windows needs none of the listed steps; the steps
// the list does not name keep their states.
TEST_F(StatesTest, ASideWithoutHostWindowsSelectsNoListedStep) {
  m.Model().m_HostWindowCount[F] = 0;
  StageRun run(m);
  Prepare(run);
  CVyrImageRasterAndInformation& page = Page(run);
  page.SetProcessFlag(ProcessList_CutOutVertical, kDone);
  run.Stage().SetRequiredFlags(0);
  for (int id : kListedSteps) EXPECT_EQ(page.GetProcessFlag(id), kNotSelected) << "step " << id;
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOutVertical), kDone);
  EXPECT_FALSE(run.Failed());
}

struct WindowsCase {
  const char* name;
  uint32_t compositions[2];
  uint32_t grc;
};

class TwoWindows : public StatesTest, public ::testing::WithParamInterface<WindowsCase> {};

// The scanner applied a gray gamma: a window that needs gray is served, a
// colour window still needs its gamma. One window that still needs a step
// makes it to run, whatever the others answered.
TEST_P(TwoWindows, AStepRunsWhenAnyWindowStillNeedsIt) {
  PrepareWindows(m, setup, 2);
  for (uint32_t w = 0; w < 2; ++w) {
    m.SetWindowField(D, F, w, CVyrWindowData::ImageComposition, GetParam().compositions[w]);
  }
  StageRun run(m);
  Prepare(run);
  CVyrImageRasterAndInformation& page = Page(run);
  page.m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
  page.SetWindowID(1);
  run.Stage().SetRequiredFlags(0);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GRC), GetParam().grc);
  EXPECT_EQ(page.GetAdditionalImageInformation()->nWindowID, 1) << "the image's window is given back";
  EXPECT_FALSE(run.Failed());
}

INSTANTIATE_TEST_SUITE_P(Gamma, TwoWindows,
                         ::testing::Values(WindowsCase{"BothServed", {2, 2}, kDone},
                                           WindowsCase{"DoneThenNeeded", {2, 5}, kNotYet},
                                           WindowsCase{"NeededThenDone", {5, 2}, kNotYet}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ rescan settings

struct RescanTest : StatesTest {
  static CVyrMsg* RescanWindow(uint32_t composition) {
    auto* window = new CVyrWindowData;
    const ByteList bytes(64, 0);
    EXPECT_TRUE(window->Copy(bytes.data(), 64));
    EXPECT_TRUE(window->SetValue(CVyrWindowData::ImageComposition, composition));
    return new CVyrTagPtrMsg<CVyrWindowData>(VYR_RESCAN_SET_WINDOW, window);
  }
  // A gamma table: the identity, one byte changed when asked.
  static CVyrMsg* Gamma(uint32_t tag, bool identity) {
    auto* table = new CVyrSendData;
    if (!identity) table->GetPtr()[128] = 0;
    return new CVyrTagPtrMsg<CVyrSendData>(tag, table);
  }
};

TEST_F(RescanTest, WithoutARescanWindowNothingChangesAndTheGammasAreLinear) {
  StageRun run(m);
  VYRIMAGEINFO record = BlockRecord(setup, 3, false);
  const VYRIMAGEINFO before = record;
  EXPECT_TRUE(run.Stage().ReflectRescanData(record, 0));
  EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
  bool linear = false;
  EXPECT_TRUE(run.Stage().IsRescanRaw1DGamma(0, linear));
  EXPECT_TRUE(linear);
  linear = false;
  EXPECT_TRUE(run.Stage().IsRescanRaw3DGamma(0, linear));
  EXPECT_TRUE(linear);
}

struct GammaCase {
  const char* name;
  uint32_t composition;
  uint32_t changedTag;  // 0: every table the identity
  bool linear;
};

class RescanGamma : public RescanTest, public ::testing::WithParamInterface<GammaCase> {};

// Colour compares the three primary tables, anything else the gray one;
// the comparison stops at the first difference.
TEST_P(RescanGamma, IsLinearOnlyWhenTheTablesItReadsAreTheIdentity) {
  const GammaCase& c = GetParam();
  StageRun run(m);
  run.Send(RescanWindow(c.composition));
  for (uint32_t tag : {VYR_RESCAN_GAMMA_RED, VYR_RESCAN_GAMMA_GREEN, VYR_RESCAN_GAMMA_BLUE, VYR_RESCAN_GAMMA_GRAY}) {
    run.Send(Gamma(tag, tag != c.changedTag));
  }
  run.Process();
  bool linear = !c.linear;
  ASSERT_TRUE(run.Stage().IsRescanRaw1DGamma(0, linear));
  EXPECT_EQ(linear, c.linear);
}

INSTANTIATE_TEST_SUITE_P(Tables, RescanGamma,
                         ::testing::Values(GammaCase{"ColourIdentity", 5, 0, true},
                                           GammaCase{"ColourBlueDiffers", 5, VYR_RESCAN_GAMMA_BLUE, false},
                                           GammaCase{"ColourGrayDiffers", 5, VYR_RESCAN_GAMMA_GRAY, true},
                                           GammaCase{"GrayDiffers", 2, VYR_RESCAN_GAMMA_GRAY, false},
                                           GammaCase{"GrayRedDiffers", 2, VYR_RESCAN_GAMMA_RED, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The full-colour table is compared with the identity as the others are:
// a rescan with a window does not fail the check.
TEST_F(RescanTest, TheFullColourGammaIsComparedWithTheIdentity) {
  for (bool identity : {true, false}) {
    SCOPED_TRACE(identity ? "identity" : "changed");
    StageRun run(m);
    run.Send(RescanWindow(5));
    run.Send(Gamma(VYR_RESCAN_GAMMA_FULL, identity));
    run.Process();
    bool linear = !identity;
    EXPECT_TRUE(run.Stage().IsRescanRaw3DGamma(0, linear));
    EXPECT_EQ(linear, identity);
  }
}

// A binary rescan window makes the page one bit deep.
TEST_F(RescanTest, ABinaryRescanWindowMakesThePageOneBitDeep) {
  StageRun run(m);
  run.Send(RescanWindow(0));
  run.Process();
  ASSERT_TRUE(run.Stage().SetMPageImage(0));
  const CVyrImageRasterAndInformation& page = *run.Stage().m_PageImage[0];
  EXPECT_EQ(page.GetBps(), 1u);
  EXPECT_EQ(page.GetSpp(), 1u);
  EXPECT_EQ(page.GetSync(), (setup.pixels + 7) / 8);
}

// The scanner applied a gamma that was not the identity: the page says
// which kind, and the window and scan-mode settings of the rescan go once
// the page has left.
TEST_F(RescanTest, ARescanGammaIsMarkedOnThePageAndTheWindowGoesWithIt) {
  StageRun run(m);
  run.SendFilter();
  run.Send(RescanWindow(2));
  run.Send(Gamma(VYR_RESCAN_GAMMA_GRAY, false));
  const VYRIMAGEINFO record = BlockRecord(setup, 10, false);
  run.SendPageStart(record, 0);
  run.Send(BlockMessage(record, ByteList(10 * static_cast<size_t>(record.lSync), 1)));
  run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  run.Send(InfoEndMessage());
  run.Process();

  const auto out = run.Output();
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]->GetProcessedGamma(), GRAY_GAMMA_PROCESSED);
  EXPECT_EQ(run.Stage().m_RescanSetWindow[0].GetSize(), 0u);
  EXPECT_FALSE(run.Failed());
}

}  // namespace
