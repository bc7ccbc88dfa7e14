// Read resolutions: step tables per feeding type, the overrides in their
// order, the carrier-sheet raise and the difference test.
#include <gtest/gtest.h>

#include <string>

#include "settings/VyrDecisionsTestModel.h"

namespace {

using vyrtest::DecisionsModel;
// Checks at which resolution a window is read for a given asked resolution. The tests put windows,
// compositions and asked resolutions into a DecisionsModel, have its CVyrSetting build step tables
// for one feeding type and then query the read values. The answers follow the state at the time of
// the query, so a test can change one setting and ask again. The table cases run without
// overrides; the override tests start where the tables give 300 by 200 and add a host record,
// registry values or fixed read modes.
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;
constexpr uint32_t kColor = CVyrWindowData::kCompositionRGB;
constexpr uint32_t kGray = CVyrWindowData::kCompositionGray;
constexpr uint32_t kHalftone = CVyrWindowData::kCompositionDithered;
constexpr uint32_t kLineArt = CVyrWindowData::kCompositionBiLevel;

// x and y are what is asked for, readX and readY what the scan must use; the composition read can
// differ from the asked one too.
struct TableCase {
  const char* name;
  uint32_t feedingType;
  uint32_t composition;
  uint32_t textEnhancement;
  uint32_t x, y;
  uint16_t readX, readY;
  uint32_t readComposition;
};

// Each axis is raised on its own to the next step, so 200 by 200 in colour on feeding type 0
// becomes 300 by 200. A step includes its upper edge: 300 stays 300, 301 goes to 600. A value
// above the last step, such as 1200, and a value of 0 pass unchanged, and feeding type 1 leaves
// the listed values as asked.
const TableCase kTableCases[] = {
    {"FeederColor200", 0, kColor, 0, 200, 200, 300, 200, kColor},
    {"FeederGray250", 0, kGray, 0, 250, 250, 300, 300, kGray},
    {"FeederColor450", 0, kColor, 0, 450, 450, 600, 600, kColor},
    {"FeederColor1200Unchanged", 0, kColor, 0, 1200, 1200, 1200, 1200, kColor},
    {"FeederColor0Unchanged", 0, kColor, 0, 0, 0, 0, 0, kColor},
    {"FeederGrayStepEdges", 0, kGray, 0, 300, 101, 300, 150, kGray},
    {"FeederGrayUpperEdges", 0, kGray, 0, 301, 401, 600, 600, kGray},
    {"FeederGray240", 0, kGray, 0, 240, 240, 300, 240, kGray},
    // Binarised in software, so read as gray and looked up as gray.
    {"FeederLineArtReadAsGray", 0, kLineArt, 0, 150, 150, 300, 150, kGray},
    {"BizCardColor200", 2, kColor, 0, 200, 120, 300, 150, kColor},
    {"BizCardGray350", 2, kGray, 0, 350, 350, 600, 400, kGray},
    {"FlatbedColor200", 1, kColor, 0, 200, 200, 200, 200, kColor},
    {"FlatbedGray250", 1, kGray, 0, 250, 250, 250, 250, kGray},
};

class ReadResolutionTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ReadResolutionTable, ReadsAtTheStepOfItsClass) {
  const TableCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.SetComposition(F, 0, c.composition);
  m.SetResolution(F, 0, c.x, c.y);
  m.Filter(F, 0).nTextEnhancement = c.textEnhancement;
  m.Model().MakeReadResolutionTables(c.feedingType);
  EXPECT_EQ(m.Model().GetReadImageComposition(F, 0), c.readComposition);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), c.readX);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), c.readY);
}

INSTANTIATE_TEST_SUITE_P(FeedingTypes, ReadResolutionTable, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The 14 Y rows split evenly, rows 0 to 6 for class 0 and rows 7 to 13 for class 1. The second
// pass of the loop rebuilds on the same object, so tables that were only appended to would show 8
// and 28 rows.
TEST(ReadResolutionTables, RowsPerFeedingType) {
  DecisionsModel m;
  CVyrSetting& s = m.Model();
  for (uint32_t feeding : {0u, 2u}) {
    s.MakeReadResolutionTables(feeding);
    ASSERT_EQ(s.m_ReadXResolutionTable.size(), 4u);
    ASSERT_EQ(s.m_ReadYResolutionTable.size(), 14u);
    ASSERT_EQ(s.m_ReadOutputResolutionTable.size(), 14u);
    // Class 0 rows before class 1 rows.
    EXPECT_EQ(s.m_ReadYResolutionTable[6].cls, 0);
    EXPECT_EQ(s.m_ReadYResolutionTable[7].cls, 1);
    EXPECT_EQ(s.m_ReadYResolutionTable[13].read, 600);
    EXPECT_EQ(s.GetMaxReadResolution(kColor), 600);
    EXPECT_EQ(s.GetMaxReadResolution(kGray), 600);
    EXPECT_EQ(s.GetMaxReadResolution(kHalftone), 0);
    EXPECT_EQ(s.GetMaxReadResolution(kLineArt), 0);
  }
  // Rebuilding empties first: the flatbed leaves one all-zero row each.
  s.MakeReadResolutionTables(1);
  ASSERT_EQ(s.m_ReadXResolutionTable.size(), 1u);
  ASSERT_EQ(s.m_ReadYResolutionTable.size(), 1u);
  ASSERT_EQ(s.m_ReadOutputResolutionTable.size(), 1u);
  for (uint32_t composition : {kColor, kGray, kHalftone, kLineArt}) EXPECT_EQ(s.GetMaxReadResolution(composition), 0);
  EXPECT_EQ(CVyrSetting::GetResolutionClass(kColor), 0u);
  EXPECT_EQ(CVyrSetting::GetResolutionClass(kGray), 1u);
  EXPECT_EQ(CVyrSetting::GetResolutionClass(kHalftone), 3u);
  EXPECT_EQ(CVyrSetting::GetResolutionClass(kLineArt), 2u);
  EXPECT_EQ(CVyrSetting::GetResolutionClass(7), 2u);
}

class ReadResolutionOverrides : public ::testing::Test {
 protected:
  void SetUp() override {
    m.SetWindows(1, 0);
    m.SetComposition(F, 0, kColor);
    m.SetResolution(F, 0, 200, 200);
    m.Model().MakeReadResolutionTables(0);
  }
  DecisionsModel m;
};

TEST_F(ReadResolutionOverrides, HostSpecifiedResolutionComesFirst) {
  m.SetSwitch("ScanningXResolution", 150u);
  // The first argument is the record length, which decides whether the later fields count. The low
  // half of 0x10190 is 400, and it wins over the registry's 150.
  m.SetFeed(64, kFeedFlagUseSpecifiedXResolution | kFeedFlagUseSpecifiedYResolution, 0x10190, 250, 0);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 0x0190);  // low 16 bits
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 250);
  // A host record that ends before the flag word asks nothing: its copy
  // reads the flags as 0.
  m.SetFeed(52, kFeedFlagUseSpecifiedXResolution | kFeedFlagUseSpecifiedYResolution, 400, 250, 0);
  // Each axis falls back by itself: X finds the registry value 150, Y has none and takes the
  // table's 200.
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 150);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 200);
}

TEST_F(ReadResolutionOverrides, RegistryValueKeepsLow16Bits) {
  m.SetSwitch("ScanningXResolution", 0x1012Cu);
  // A registry value is not raised to a step: 100 is used although 200 was asked for.
  m.SetSwitch("ScanningYResolution", 100u);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 300);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 100);
}

// Cut to 16 bits the value would be 65535, so it has to be recognised as absent before it is used
// as a resolution.
TEST_F(ReadResolutionOverrides, AllOnesRegistryValueCountsAsAbsent) {
  m.SetSwitch("ScanningXResolution", 0xFFFFFFFFu);
  m.SetSwitch("ScanningYResolution", 0xFFFFFFFFu);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 300);  // the table, not 65535
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 200);
}

// The first flag selects 600 and wins when both are set; the second alone selects 300. The tables
// would give 200 for Y here, so a Y of 300 can only come from the mode.
TEST_F(ReadResolutionOverrides, FixedReadModesBeatTheTables) {
  m.SetReduceMoire(F, 0, true, true);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 600);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 600);
  m.SetReduceMoire(F, 0, false, true);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 300);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 300);
  m.SetReduceMoire(F, 0, true, false);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 600);
}

// The raise from 150 to 200 needs a carrier-sheet value of 1, a record long enough to hold it, and
// a detection pointer on a window. The front is raised although only the back has the pointer.
TEST(ReadResolutionCarrierSheet, FourPointDetectionOnEitherSideRaisesLowY) {
  DecisionsModel m;
  m.SetWindows(1, 1);
  m.SetComposition(F, 0, kColor);
  m.SetResolution(F, 0, 150, 150);
  m.SetComposition(B, 0, kColor);
  m.SetResolution(B, 0, 300, 300);
  m.Model().MakeReadResolutionTables(0);
  m.SetFeed(84, 0, 0, 0, 1);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 150);                 // no four-point detection yet
  m.Filter(B, 0).lpDetectMicrInfo = DecisionsModel::MarkerPointer();  // back only
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 200);
  EXPECT_EQ(m.Model().GetReadXResolution(F, 0), 300);  // X is not raised
  m.SetFeed(80, 0, 0, 0, 1);                           // record too short for nCarrierSheet
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 150);
  m.SetFeed(88, 0, 0, 0, 2);
  EXPECT_EQ(m.Model().GetReadYResolution(F, 0), 150);
}

struct DifferenceCase {
  const char* name;
  uint32_t frontX, frontY;
  int backX;  // -1: no back window
  bool different;
};

// In the first case X alone makes the difference: asked 200, read 300. With 300 against 600 each
// side is read as asked, and only the comparison between the sides finds it.
const DifferenceCase kDifferenceCases[] = {
    {"Color200ReadAt300", 200, 200, -1, true},
    {"Color300ReadAsAsked", 300, 300, -1, false},
    {"SidesDifferInResolution", 300, 300, 600, true},
    {"SidesAgree", 600, 600, 600, false},
};

class ReadResolutionDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(ReadResolutionDifference, ComparesWindowsSidesAndAsked) {
  const DifferenceCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(1, c.backX < 0 ? 0 : 1);
  m.SetComposition(F, 0, kColor);
  m.SetResolution(F, 0, c.frontX, c.frontY);
  if (c.backX >= 0) {
    m.SetComposition(B, 0, kColor);
    m.SetResolution(B, 0, static_cast<uint32_t>(c.backX), static_cast<uint32_t>(c.backX));
  }
  m.Model().MakeReadResolutionTables(0);
  EXPECT_EQ(m.Model().IsReadResolutionDifferent(), c.different);
  // A side here has at most one window, so there is nothing within it to differ, even where the
  // two sides do.
  EXPECT_FALSE(m.Model().IsReadXResolutionDifferentInSide(F));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReadResolutionDifference, ::testing::ValuesIn(kDifferenceCases),
                         [](const ::testing::TestParamInfo<DifferenceCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReadResolutionDifference, WindowsOfOneSideThatReadDifferently) {
  DecisionsModel m;
  m.SetWindows(2, 0);
  m.Model().MakeReadResolutionTables(0);
  for (uint32_t w : {0u, 1u}) m.SetComposition(F, w, kColor);
  m.SetResolution(F, 0, 300, 300);
  m.SetResolution(F, 1, 300, 240);
  EXPECT_FALSE(m.Model().IsReadXResolutionDifferentInSide(F));
  EXPECT_TRUE(m.Model().IsReadYResolutionDifferentInSide(F));
  EXPECT_TRUE(m.Model().IsReadResolutionDifferent());
  // Only the reduce-moire mode differs: the read resolutions and the asked
  // ones agree, the mode alone makes them different.
  m.SetResolution(F, 1, 600, 600);
  m.SetResolution(F, 0, 600, 600);
  // This mode reads at 600, which both windows ask for anyway, so comparing resolutions cannot
  // tell them apart; the mode has to be compared as well.
  m.SetReduceMoire(F, 1, true, false);
  EXPECT_FALSE(m.Model().IsReadXResolutionDifferentInSide(F));
  EXPECT_TRUE(m.Model().IsReadResolutionDifferent());
}

}  // namespace
