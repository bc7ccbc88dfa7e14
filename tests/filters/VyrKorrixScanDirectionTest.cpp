// The Korrix band filter's correction of sheets fed turned or backwards:
// which feeding directions are corrected, the upside-down page turned
// back within its lines, the backwards page read in reverse, and the
// findings moved with the page.
#include <gtest/gtest.h>

#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

constexpr uint32_t kBackwardOffset = 164;

// An 8-bit gray page whose line y holds (y, y >> 8, x) in its first bytes
// so that a line names itself.
void MakePage(CVyrImageRasterAndInformation& page, int32_t lines, int32_t width = 4) {
  ASSERT_TRUE(page.CreateImage(width, lines, 8));
  page.SetXResolution(300);
  page.SetYResolution(300);
  for (int32_t y = 0; y < lines; ++y) {
    uint8_t* line = page.GetPtr() + uint64_t(y) * page.GetSync();
    line[0] = static_cast<uint8_t>(y);
    line[1] = static_cast<uint8_t>(y >> 8);
    for (int32_t x = 2; x < width; ++x) line[x] = static_cast<uint8_t>(x);
  }
  SetKeys(page, 0, 0);
}

uint32_t LineName(CVyrImageRasterAndInformation& page, uint32_t y) {
  const uint8_t* line = page.GetPtr() + uint64_t{y} * page.GetSync();
  return line[0] | uint32_t{line[1]} << 8;
}

// The name of a line that was turned: its pixels run the other way.
uint32_t TurnedLineName(CVyrImageRasterAndInformation& page, uint32_t y) {
  const uint8_t* line = page.GetPtr() + uint64_t{y} * page.GetSync();
  return line[3] | uint32_t{line[2]} << 8;
}

struct ScanDirectionTest : ::testing::Test {
  void SetUp() override {
    m.SetWindows(1, 1);
    for (uint32_t source : {D, S}) {
      m.SetResolution(source, F, 0, 300, 300);
      m.SetArea(source, F, 0, 0, 0, 1200, 8000);
    }
  }
  bool Correct(CVyrImageRasterAndInformation& page) {
    CVyrKorrixFilter filter(&m.Model());
    EXPECT_TRUE(filter.SetBackGroundAverage(0, VYRBACKGROUNDAVERAGE{200, 0, 0, 0, 8}));
    return filter.RunStep(ProcessList_CorrectUnusualScanningDirection, page, 0);
  }
  FilterModel m;
};

TEST_F(ScanDirectionTest, OnlyTheTwoHalfTurnsAreCorrected) {
  struct Case {
    int32_t angle;
    bool backward;
  };
  for (const Case c : {Case{90, false}, Case{0, true}, Case{270, true}}) {
    SCOPED_TRACE(c.angle);
    m.Driver().nFeedingAngle = c.angle;
    m.SetRecordWord(D, F, 0, kBackwardOffset, c.backward ? 1 : 0);
    CVyrImageRasterAndInformation page;
    MakePage(page, 40);
    SetPaper(page, 160);
    vyrtest::LogCapture log;
    EXPECT_FALSE(Correct(page));
    EXPECT_TRUE(log.Contains(
        "CVyrKorrixFilter::CorrectUnusualScanningDirection, correction function for the direction have not made"));
  }
}

TEST_F(ScanDirectionTest, AnOldHostRecordAsksNothing) {
  m.Driver().nFeedingAngle = 180;
  m.Driver().cbSize = 200;
  CVyrImageRasterAndInformation page;
  MakePage(page, 40);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Correct(page));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::CorrectUnusualScanningDirection exit (state=NOTSELECTED)"));
  EXPECT_EQ(Bytes(page), before);
}

TEST_F(ScanDirectionTest, UpsideDownPagesTurnWithinThePaper) {
  m.Driver().nFeedingAngle = 180;
  m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  CVyrImageRasterAndInformation page;
  MakePage(page, 3000);
  SetPaper(page, 11000);  // 2750 lines at 300 dpi and a MUD of 1200
  ASSERT_TRUE(Correct(page));
  ASSERT_EQ(page.GetHeight(), 2750u);
  EXPECT_EQ(TurnedLineName(page, 0), 2749u);
  EXPECT_EQ(TurnedLineName(page, 2749), 0u);
  EXPECT_EQ(page.GetPtr()[0], 3) << "each line is reversed";
  EXPECT_EQ(page.GetPtr()[1], 2);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection), VYR_PROCESS_DONE);
  ASSERT_NE(page.GetPaperSizeResult(), nullptr) << "the findings stay with the page";
}

TEST_F(ScanDirectionTest, UpsideDownPlaneOrderPagesTurnPlaneByPlane) {
  // A page left in plane order (shaded without lines): 3 lines of 4 pixels.
  m.Driver().nFeedingAngle = 180;
  m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = 4;
  info.lHeight = 3;
  info.lBps = 8;
  info.lSpp = 3;
  info.lRGBOrder = 1;
  info.lSync = 4;
  info.lXResolution = info.lYResolution = 300;
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImageEx(&info));
  for (uint32_t i = 0; i < page.GetSize(); ++i) page.GetPtr()[i] = static_cast<uint8_t>(i);
  SetKeys(page, 0, 0);
  SetPaper(page, 12);  // 3 lines
  ASSERT_TRUE(Correct(page));
  ASSERT_EQ(page.GetHeight(), 3u);
  ASSERT_EQ(page.GetRGBOrder(), 1u);
  // Line 0 is the last line (bytes 24..35) with every plane reversed.
  EXPECT_EQ(Bytes(page), (std::vector<uint8_t>{27, 26, 25, 24, 31, 30, 29, 28, 35, 34, 33, 32, 15, 14, 13, 12, 19, 18,
                                               17, 16, 23, 22, 21, 20, 3,  2,  1,  0,  7,  6,  5,  4,  11, 10, 9,  8}));
}

TEST_F(ScanDirectionTest, UpsideDownPagesKeepTheHostsLength) {
  m.Driver().nFeedingAngle = 180;
  struct Case {
    uint32_t windowLength;  // MUD
    uint32_t lines;
    uint32_t firstLine;
  };
  // The lowest window edge 12000 MUD: 3000 lines, the 250 after the paper
  // are background. 10000 MUD: 2500 lines, the page's top 2500 of its 2750.
  for (const Case c : {Case{12000, 3000, 2749}, Case{10000, 2500, 2749}}) {
    SCOPED_TRACE(c.windowLength);
    m.SetArea(D, F, 0, 0, 0, 1200, c.windowLength);
    CVyrImageRasterAndInformation page;
    MakePage(page, 3000);
    SetPaper(page, 11000);
    ASSERT_TRUE(Correct(page));
    ASSERT_EQ(page.GetHeight(), c.lines);
    EXPECT_EQ(TurnedLineName(page, 0), c.firstLine);
    if (c.lines > 2750) {
      EXPECT_EQ(TurnedLineName(page, 2749), 0u);
      const uint8_t* blank = page.GetPtr() + 2750ull * page.GetSync();
      EXPECT_EQ(std::vector<uint8_t>(blank, blank + 4), std::vector<uint8_t>(4, 200));
      EXPECT_EQ(page.GetPtr()[2999ull * page.GetSync()], 200);
    } else {
      EXPECT_EQ(TurnedLineName(page, c.lines - 1), 2750u - c.lines);
    }
  }
}

TEST_F(ScanDirectionTest, BackwardPagesAreReadLastLineFirst) {
  m.Driver().nFeedingAngle = 180;
  m.SetRecordWord(D, F, 0, kBackwardOffset, 1);
  struct Case {
    int32_t paperLength;
    uint32_t lines;
    uint32_t last, first;  // source lines of the result's first and last line
  };
  // K = the window's 2000 lines; E = 2500 (paper 10000 MUD), and 3000
  // limited to the 2600 lines the page has.
  for (const Case c : {Case{10000, 2600, 2499, 500}, Case{12000, 2600, 2599, 600}}) {
    SCOPED_TRACE(c.paperLength);
    CVyrImageRasterAndInformation page;
    MakePage(page, static_cast<int32_t>(c.lines));
    SetPaper(page, c.paperLength);
    // A sheet leaning down to the right: its top edge runs (400, 20).
    DETECTSLANTRESULT slant;
    slant.UpperLeft = {10, 500};
    slant.UpperRight = {410, 520};
    slant.LowerLeft = {5, 7000};
    slant.LowerRight = {405, 7020};
    slant.SlantVector = {400, 20};
    page.SetDetectSlantResult(&slant);
    ASSERT_TRUE(Correct(page));
    ASSERT_EQ(page.GetHeight(), 2000u);
    EXPECT_EQ(LineName(page, 0), c.last);
    EXPECT_EQ(LineName(page, 1999), c.first);
    EXPECT_EQ(page.GetPtr()[2], 2) << "lines keep their order of pixels";
    // The corners follow their lines: the new line j is line E - 1 - j, so
    // y comes to 4E - y (MUD) and x stays; the lower corners are now the
    // upper ones and the top edge leans the other way.
    const int32_t mirror = static_cast<int32_t>(c.last + 1) * 4;
    const DETECTSLANTRESULT* moved = page.GetDetectSlantResult();
    ASSERT_NE(moved, nullptr);
    const auto expectAt = [](const VYRPOINT& p, int32_t x, int32_t y) {
      EXPECT_EQ(p.x, x);
      EXPECT_EQ(p.y, y);
    };
    expectAt(moved->UpperLeft, 5, mirror - 7000);
    expectAt(moved->UpperRight, 405, mirror - 7020);
    expectAt(moved->LowerLeft, 10, mirror - 500);
    expectAt(moved->LowerRight, 410, mirror - 520);
    EXPECT_EQ(moved->SlantVector.x, 400);
    EXPECT_EQ(moved->SlantVector.y, -20);
  }
}

// A measured sheet fed backwards: the page keeps the scanner's lines of
// margins and paper (P = 2716 of a 4490-line band, as the widened window
// delivers it), and the corners stay on the paper's corners, not lifted
// by the band's lines below the page.
TEST_F(ScanDirectionTest, ABackwardMeasuredSheetKeepsItsCornersOnThePaper) {
  m.Driver().nFeedingAngle = 180;
  m.SetRecordWord(D, F, 0, kBackwardOffset, 1);
  m.Driver().nDeskew = 1;  // the host asks deskew: the window is measured
  CVyrImageRasterAndInformation page;
  MakePage(page, 4490);
  SetPaper(page, 9807, 529, 529);
  DETECTSLANTRESULT slant;
  slant.UpperLeft = {464, 900};
  slant.UpperRight = {7544, 528};
  slant.LowerLeft = {960, 10336};
  slant.LowerRight = {8040, 9964};
  slant.SlantVector = {7080, -372};
  page.SetDetectSlantResult(&slant);
  ASSERT_TRUE(Correct(page));
  ASSERT_EQ(page.GetHeight(), 2716u);
  EXPECT_EQ(LineName(page, 0), 2715u);
  EXPECT_EQ(LineName(page, 2715), 0u);
  const DETECTSLANTRESULT* moved = page.GetDetectSlantResult();
  ASSERT_NE(moved, nullptr);
  // 2716 lines = 10864 MUD: the old lower left (960, 10336) is the new
  // upper left (960, 528).
  EXPECT_EQ(moved->UpperLeft.x, 960);
  EXPECT_EQ(moved->UpperLeft.y, 10864 - 10336);
  EXPECT_EQ(moved->LowerRight.x, 7544);
  EXPECT_EQ(moved->LowerRight.y, 10864 - 528);
  EXPECT_EQ(moved->SlantVector.y, 372);
}

TEST_F(ScanDirectionTest, BackwardPagesWithoutAWindowAreRefused) {
  m.SetWindows(1, 0);
  m.Driver().nFeedingAngle = 180;
  m.SetRecordWord(D, F, 0, kBackwardOffset, 1);
  CVyrImageRasterAndInformation page;
  MakePage(page, 100);
  SetKeys(page, 1, 0);
  SetPaper(page, 400);
  CVyrKorrixFilter filter(&m.Model());
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.CorrectUnusualScanningDirection_BACKWARD180(page, 0));
  EXPECT_EQ(page.GetHeight(), 100u);
}

TEST_F(ScanDirectionTest, APageWithoutItsPaperSizeIsRefused) {
  m.Driver().nFeedingAngle = 180;
  CVyrImageRasterAndInformation page;
  MakePage(page, 40);
  EXPECT_FALSE(Correct(page));
  EXPECT_EQ(LineName(page, 0), 0u);
}

}  // namespace
