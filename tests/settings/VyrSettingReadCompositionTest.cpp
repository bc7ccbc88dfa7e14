// Read-composition decisions: what the scanner must read for a set of
// windows, scenario by scenario.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/VyrDecisionsTestModel.h"

namespace {

using vyrtest::DecisionsModel;
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;
constexpr uint32_t kColor = CVyrWindowData::kCompositionRGB;
constexpr uint32_t kGray = CVyrWindowData::kCompositionGray;
constexpr uint32_t kHalftone = CVyrWindowData::kCompositionDithered;
constexpr uint32_t kLineArt = CVyrWindowData::kCompositionBiLevel;
// Rows that set nTextEnhancement to 2 depend on this switch. LineArtKov2InScanner and
// LineArtKov2NoSwitch differ in it alone: set to 1, line art is read as line art; left out, the
// scanner has to read gray.
constexpr const char* kKov2Switch = "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370";

// One row of the read-composition table. The three flags are answers for the whole set of windows,
// while readFront0 is the answer for front window 0 alone, so they need not agree:
// BrightnessDiffersOnly expects gray to be required and still halftone for that window. Keep front
// at 1 or more, because the test queries front window 0 in every row.
struct Scenario {
  const char* name;
  uint32_t front, back;
  std::function<void(DecisionsModel&)> setUp;
  bool color, gray, halftone;
  uint32_t readFront0;  // GetReadImageComposition(FRONT, 0)
};

// Every window at 300 dpi, so the read resolutions never differ.
void Compose(DecisionsModel& m, uint32_t side, uint32_t window, uint32_t composition) {
  m.SetComposition(side, window, composition);
  m.SetResolution(side, window, 300, 300);
}

const Scenario kScenarios[] = {
    {"LineArtBinarisedFromGray", 1, 0, [](DecisionsModel& m) { Compose(m, F, 0, kLineArt); }, false, true, false,
     kGray},
    {"LineArtKov2InScanner", 1, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kLineArt);
       m.Filter(F, 0).nTextEnhancement = 2;
       m.SetSwitch(kKov2Switch, 1u);
     },
     false, false, false, kLineArt},
    {"LineArtKov2NoSwitch", 1, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kLineArt);
       m.Filter(F, 0).nTextEnhancement = 2;
     },
     false, true, false, kGray},
    {"Kov2WindowsDisagree", 2, 0,
     [](DecisionsModel& m) {
       // Both windows ask for enhancement with the switch on, but with different values, 2 and 4.
       // That is enough to lose the line-art read that LineArtKov2InScanner gets, and gray is read
       // instead.
       Compose(m, F, 0, kLineArt);
       Compose(m, F, 1, kLineArt);
       m.Filter(F, 0).nTextEnhancement = 2;
       m.Filter(F, 1).nTextEnhancement = 4;
       m.SetSwitch(kKov2Switch, 1u);
     },
     false, true, false, kGray},
    {"ColorAndLineArtOnOneSide", 2, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kColor);
       Compose(m, F, 1, kLineArt);
     },
     true, false, false, kColor},
    {"BinaryWithGrayAutoBit", 1, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kLineArt);
       m.Filter(F, 0).nTextEnhancement = 2;
       m.SetSwitch(kKov2Switch, 1u);
       // Without this bit the row equals LineArtKov2InScanner and would read line art; 0x80 alone
       // raises the read to gray.
       m.Filter(F, 0).nAutoColor = 0x80;
     },
     false, true, false, kGray},
    {"ColorAutoBitMakesColor", 1, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kGray);
       // The higher bit 0x800000 goes one step further than 0x80 and lifts a gray window to a
       // colour read.
       m.Filter(F, 0).nAutoColor = 0x800000;
     },
     true, false, false, kColor},
    {"ScannerDropsTheSideChannel", 2, 0,
     [](DecisionsModel& m) {
       for (uint32_t w : {0u, 1u}) {
         Compose(m, F, w, kGray);
         // Both windows drop the same colour, 2, and the read stays gray. CustomDropOutNeedsColor
         // uses the same value and adds the custom flag, which forces colour.
         m.SetDropOut(F, w, 2);
       }
     },
     false, true, false, kGray},
    {"CustomDropOutNeedsColor", 1, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kGray);
       m.SetDropOut(F, 0, 2);
       m.Filter(F, 0).dwFlags104 |= kFlag104CustomColorDropout;
     },
     true, false, false, kColor},
    {"PreventBleedThroughNeedsColor", 1, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kGray);
       m.Filter(F, 0).dwFlags96 |= kFlag96PreventBleedThrough;
     },
     true, false, false, kColor},
    {"BrightnessDiffersOnly", 2, 0,
     [](DecisionsModel& m) {
       for (uint32_t w : {0u, 1u}) {
         Compose(m, F, w, kHalftone);
         m.Filter(F, w).nTextEnhancement = 2;
       }
       m.SetSwitch(kKov2Switch, 1u);
       // The only difference from HalftoneWithScannerKov2. One unequal brightness turns the
       // halftone requirement off and the gray one on, although front window 0 still reports
       // halftone.
       m.SetWindowField(F, 1, CVyrWindowData::Brightness, 200);
     },
     false, true, false, kHalftone},
    {"HalftoneWithScannerKov2", 2, 0,
     [](DecisionsModel& m) {
       for (uint32_t w : {0u, 1u}) {
         Compose(m, F, w, kHalftone);
         m.Filter(F, w).nTextEnhancement = 2;
       }
       m.SetSwitch(kKov2Switch, 1u);
     },
     false, false, true, kHalftone},
    {"HalftoneWithoutEnhancementFromGray", 1, 0, [](DecisionsModel& m) { Compose(m, F, 0, kHalftone); }, false, true,
     false, kGray},
    {"Kov1NextToColor", 2, 0,
     [](DecisionsModel& m) {
       Compose(m, F, 0, kColor);
       Compose(m, F, 1, kLineArt);
       // Compare ColorAndLineArtOnOneSide: enhancement 1 on the line-art window makes gray
       // required in addition to colour, so these two flags can hold together. Window 0 still
       // reads colour.
       m.Filter(F, 1).nTextEnhancement = 1;
     },
     true, true, false, kColor},
    {"SidesDifferInComposition", 1, 1,
     [](DecisionsModel& m) {
       // Each side is uniform in itself and has enhancement 2 with the switch on. The differing
       // compositions across the sides alone make gray required.
       Compose(m, F, 0, kHalftone);
       Compose(m, B, 0, kLineArt);
       for (uint32_t side : {F, B}) m.Filter(side, 0).nTextEnhancement = 2;
       m.SetSwitch(kKov2Switch, 1u);
     },
     false, true, false, kHalftone},
};

class ReadComposition : public ::testing::TestWithParam<Scenario> {};

// Windows are created before setUp runs, since the rows address them by index. The last check
// holds for every row: a halftone read excludes both colour and gray, whereas colour and gray may
// occur together.
TEST_P(ReadComposition, ScannerReadsTheLeastThatServesEveryWindow) {
  const Scenario& c = GetParam();
  DecisionsModel m;
  m.SetWindows(c.front, c.back);
  m.Model().MakeReadResolutionTables(1);  // flatbed: resolutions as asked
  c.setUp(m);
  const CVyrSetting& s = m.Model();
  EXPECT_EQ(s.IsColorReadRequired(), c.color);
  EXPECT_EQ(s.IsGrayReadRequired(), c.gray);
  EXPECT_EQ(s.IsHalftoneReadRequired(), c.halftone);
  EXPECT_EQ(s.GetReadImageComposition(F, 0), c.readFront0);
  // Colour is asked first, so at most one of colour and halftone holds.
  EXPECT_FALSE(s.IsHalftoneReadRequired() && (s.IsColorReadRequired() || s.IsGrayReadRequired()));
}

// The row's name becomes part of the test name, so it must be unique in the table and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, ReadComposition, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// window0 is the expected answer for front window 0, even when setUp changes window 1.
struct BinarizeRuleCase {
  const char* name;
  std::function<void(DecisionsModel&)> setUp;
  bool window0;
};

// Window 1 can matter to window 0: deskew set there turns the answer true, while prescan set there
// does not.
const BinarizeRuleCase kBinarizeRules[] = {
    {"ColorSaturation", [](DecisionsModel& m) { m.Filter(F, 0).nColorSaturationMode = 1; }, true},
    {"HoleRemoval", [](DecisionsModel& m) { m.Filter(F, 0).dwFlags8 |= kFlag8HoleRemoval; }, true},
    {"LineArtPlain", [](DecisionsModel& m) { m.SetComposition(F, 0, kLineArt); }, true},
    {"LineArtWithFtf",
     [](DecisionsModel& m) {
       // Line art alone gives true, as in LineArtPlain; enhancement 3 on the same window takes it
       // back to false.
       m.SetComposition(F, 0, kLineArt);
       m.Filter(F, 0).nTextEnhancement = 3;
     },
     false},
    {"PrescanInWindow0", [](DecisionsModel& m) { m.Filter(F, 0).dwFlags24 |= kFlag24Prescan; }, true},
    {"PrescanOnlyInWindow1", [](DecisionsModel& m) { m.Filter(F, 1).dwFlags24 |= kFlag24Prescan; }, false},
    {"AutoResolution", [](DecisionsModel& m) { m.Filter(F, 0).dwFlags8 |= kFlag8AutoResolutionDetection; }, true},
    {"DeskewInSoftware", [](DecisionsModel& m) { m.Filter(F, 1).nDeskew = kDeskewAsked; }, true},
    {"OldRecordHidesFields",
     [](DecisionsModel& m) {
       m.Filter(F, 0).nColorSaturationMode = 1;
       // The saturation mode is still in the record, and at full size it gives true, as in
       // ColorSaturation. A claimed size of 227 makes the model ignore it.
       m.Filter(F, 0).cbSize = 227;
     },
     false},
};

class BinarizeForWindow : public ::testing::TestWithParam<BinarizeRuleCase> {};

TEST_P(BinarizeForWindow, EachRuleAlone) {
  const BinarizeRuleCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(2, 0);
  for (uint32_t w : {0u, 1u}) m.SetComposition(F, w, kGray);  // gray: no rule holds
  // Stops the case if the gray baseline already answers true, so a true result afterwards can only
  // come from setUp.
  ASSERT_FALSE(m.Model().DoBinarizeInVSForWindow(F, 0));
  c.setUp(m);
  EXPECT_EQ(m.Model().DoBinarizeInVSForWindow(F, 0), c.window0);
}

INSTANTIATE_TEST_SUITE_P(Rules, BinarizeForWindow, ::testing::ValuesIn(kBinarizeRules),
                         [](const ::testing::TestParamInfo<BinarizeRuleCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ProcessingDifferences, FilterModeIsComparedOnEachSidesOwnByte) {
  // With one window per side, a reported difference can only lie between the sides, not between
  // windows of one side.
  DecisionsModel m;
  m.SetWindows(1, 1);
  for (uint32_t side : {F, B}) m.SetComposition(side, 0, kGray);
  EXPECT_FALSE(m.Model().IsProcessingDifferentBetweenSides());
  // Byte 15 of the front window against byte 16 of the back window.
  m.SetPageField(m.Model().FilterControlAt(CVyrSetting::DRIVER, F, 0), CVyrDefineScanModeData::FilterModeFront, 3);
  EXPECT_TRUE(m.Model().IsProcessingDifferentBetweenSides());
  m.SetPageField(m.Model().FilterControlAt(CVyrSetting::DRIVER, B, 0), CVyrDefineScanModeData::FilterModeBack, 3);
  EXPECT_FALSE(m.Model().IsProcessingDifferentBetweenSides());
  // The back page's front byte now holds 9 against the front's 3, yet nothing differs, because the
  // back is compared by its own byte, still 3.
  m.SetPageField(m.Model().FilterControlAt(CVyrSetting::DRIVER, B, 0), CVyrDefineScanModeData::FilterModeFront, 9);
  EXPECT_FALSE(m.Model().IsProcessingDifferentBetweenSides());
  m.Filter(B, 0).nTextEnhancement = 1;
  EXPECT_TRUE(m.Model().IsProcessingDifferentBetweenSides());
  // The window-level query also counts a difference across sides, as neither side has a second
  // window here.
  EXPECT_TRUE(m.Model().IsWindowProcessingDifferent());
}

}  // namespace
