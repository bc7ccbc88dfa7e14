// The light adjustment's working state, set up from a scan's settings.
#include <gtest/gtest.h>

#include <string>

#include "CalibrationModel.h"
#include "calibration/AdjustLightHandler.h"
#include "common/LogCapture.h"

namespace {

using H = CAdjustLightHandler;

// Runs the light adjustment's Init on a settings model and reads the handler's public fields to
// see what it took over. The fixture is itself the model, so a test first calls Sides, which
// creates the windows and filter pages, then changes them with the other helpers, and then calls
// Init with the adjust data. What the scan asked for ends up in the m_org fields and what the
// measurement will use in the m_target fields. The index and trace tests cover the table of light
// values, which is laid out by kind, side and colour.
struct HandlerFixture : ::testing::Test, calibrationtest::CalibrationModel {
  CVyrStrandelAdjustData adj;
  H handler;
  void SetUp() override {
    // The size 40 and the back gain 17 are marks that the first test looks for again in the
    // handler's own copy.
    ASSERT_TRUE(adj.SetSize(40));
    ASSERT_TRUE(adj.SetGain(CVyrAdjustDataCore::BACK, 17));
  }
};

TEST_F(HandlerFixture, InitTakesEachScannedSidesModeAndMeasuresInColourWithoutOptions) {
  // Sides gives both windows 300 dpi and composition 2, so it has to run before the calls that set
  // other values.
  Sides(true);
  Window(0, 600, 2);  // gray front
  Window(1, 300, 5);  // colour back
  Colors(0, 2, 0);
  Colors(1, 0, 3);
  EXPECT_EQ(handler.Init(Model(), adj), 0);
  EXPECT_EQ(handler.m_orgColorMode[0], H::kGray);
  EXPECT_EQ(handler.m_orgColorMode[1], H::kColor);
  EXPECT_EQ(handler.m_orgDropOut[0], 2u);
  EXPECT_EQ(handler.m_orgEmphasis[1], 3u);
  for (uint32_t side = 0; side < 2; ++side) {
    EXPECT_EQ(handler.m_targetColorMode[side], H::kColor);
    EXPECT_EQ(handler.m_targetDropOut[side], 0u);
    EXPECT_EQ(handler.m_targetEmphasis[side], 0u);
  }
  // The windows differ in resolution, 600 against 300, so the value shows which of them was used.
  EXPECT_EQ(handler.m_lXResolution, 600u) << "the front window's";
  ASSERT_EQ(handler.m_TempAdj.GetSize(), 40u);
  EXPECT_EQ(handler.m_TempAdj.GetGain(1), 17u) << "a copy of the adjust data";
}

TEST_F(HandlerFixture, ASimplexScanLeavesTheBackAsMade) {
  Sides(false);
  Window(0, 300, 0);
  EXPECT_EQ(handler.Init(Model(), adj), 0);
  EXPECT_EQ(handler.m_orgColorMode[0], H::kBinary);
  EXPECT_EQ(handler.m_targetColorMode[0], H::kColor);
  EXPECT_EQ(handler.m_targetColorMode[1], 0u);
}

TEST_F(HandlerFixture, OnlyAGrayOrBinarySideWithoutColourOptionsIsPlain) {
  struct Case {
    std::string name;
    uint32_t composition;
    uint32_t dropOut, emphasis;
    bool customDropOut, customEmphasis;
    // Equals the scanner's drop-out byte, except where the host asks for a custom colour: then it
    // is 4 although the byte is 0.
    uint32_t expectedDropOut;
    bool plain;
  };
  const Case cases[] = {
      {"gray", 2, 0, 0, false, false, 0, true},
      {"binary", 0, 0, 0, false, false, 0, true},
      {"gray, custom drop-out of the host", 2, 0, 0, true, false, 4, false},
      {"gray, custom emphasis of the host", 2, 0, 0, false, true, 0, false},
      {"gray, red drop-out", 2, 1, 0, false, false, 1, false},
      {"gray, blue emphasis", 2, 0, 3, false, false, 0, false},
      {"colour", 5, 0, 0, false, false, 0, false},
      {"colour, green drop-out", 5, 2, 0, false, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model for each case keeps one case's custom colour flags from reaching the next.
    calibrationtest::CalibrationModel scan;
    scan.Sides(false);
    scan.Window(0, 300, c.composition);
    scan.Colors(0, c.dropOut, c.emphasis);
    scan.CustomColors(0, c.customDropOut, c.customEmphasis);
    H fresh;
    fresh.Init(scan.Model(), adj);
    EXPECT_EQ(fresh.m_orgDropOut[0], c.expectedDropOut);
    // Capturing starts after Init, so the line found below comes from the IsOrgGrayNoOption call.
    vyrtest::LogCapture log;
    EXPECT_EQ(fresh.IsOrgGrayNoOption(0), c.plain);
    EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, std::string("CAdjustLightHandler::IsOrgGrayNoOption(Front) returns ") +
                                                  (c.plain ? "TRUE" : "FALSE")));
  }
}

TEST_F(HandlerFixture, TheBacksHostWindowIsTheFrontsWhenTheBackComesFirst) {
  Sides(true);
  // The host's read control asks the back first (ScanSide 3): its front
  // window is read on the scanner's back.
  CVyrDefineScanModeData* readControl = Model().ReadControlAt(CVyrSetting::DRIVER, 0, 0);
  ASSERT_TRUE(readControl->SetSize(CVyrDefineScanModeData::kScannerPageLength));
  ASSERT_TRUE(readControl->SetPageCode(0x32));
  ASSERT_TRUE(readControl->SetValue(CVyrDefineScanModeData::ScanSide, 3));
  CustomColors(0, true, false);
  handler.Init(Model(), adj);
  // The custom drop-out was stored for the host's side 0 but must show up on scanner side 1, and
  // side 0 must stay without it.
  EXPECT_EQ(handler.m_orgDropOut[1], 4u);
  EXPECT_EQ(handler.m_orgDropOut[0], 0u);
}

TEST(AdjustLightHandlerIndex, EntriesRunByKindSideAndColour) {
  // Each kind takes six entries, three colours for the front and then three for the back.
  // Reference2 starts at 18, so its back green is 18 + 3 + 1 = 22; the last kind starts at 24 and
  // ends at 29.
  EXPECT_EQ(H::Reference2_Back_Green, 22u);
  EXPECT_EQ(H::IndexOf(H::Reference2, 1, H::Green), 22u);
  EXPECT_EQ(H::Dark_Front_Red, 0u);
  EXPECT_EQ(H::Dark_Back_Red, 3u);
  EXPECT_EQ(H::Saturate_Front_Red, 6u);
  EXPECT_EQ(H::Target_Back_Blue, 29u);
}

TEST_F(HandlerFixture, TheTraceListsAllThirtyEntriesAlsoInASimplexScan) {
  Sides(false);
  handler.Init(Model(), adj);
  // The hundreds tell the three fields apart in the trace: the first is printed as reg, the second
  // as MAX and the third as MIN.
  for (uint32_t i = 0; i < H::kEntryCount; ++i) handler.m_LightData[i] = {100 + i, 200 + i, 300 + i};
  vyrtest::LogCapture log;
  handler.TraceLightData();
  const auto texts = log.Texts();
  // A heading, thirty entries and a closing rule, so entry i is found at texts[1 + i].
  ASSERT_EQ(texts.size(), 32u);
  EXPECT_EQ(texts.front(), "----------------------Trace Adjust Data(AdjustLight_GetAdjustData)----------------------");
  EXPECT_EQ(texts[1], "Dark_Front_Red > MAX:200 MIN:300 (reg:100)");
  EXPECT_EQ(texts[1 + 22], "Reference2_Back_Green > MAX:222 MIN:322 (reg:122)");
  EXPECT_EQ(texts[30], "Target_Back_Blue > MAX:229 MIN:329 (reg:129)");
  EXPECT_EQ(texts.back(), "-------------------------------------------");
}

}  // namespace
