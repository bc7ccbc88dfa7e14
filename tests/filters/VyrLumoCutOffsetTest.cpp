// The cut of the scanner's offset lines: above a front page, below a back
// page, band by band, and the offsets a page cannot have.
#include <gtest/gtest.h>

#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filters/VyrLumoFilter.h"

namespace {

using namespace filtertest;

// A duplex scan whose scanner window reads at 600 dpi and starts 254
// micrometres (6 lines) early.
class CutOffset : public ::testing::Test {
 protected:
  // The offset is in micrometres, so its line count follows from the resolution: 254 * 600 / 25400
  // = 6. The heights and line numbers the tests expect rest on that 6, and a different dpi here
  // would shift them.
  CutOffset() {
    m.SetWindows(1, 1);
    m.SetScanData(S, true);
    m.SetResolution(S, F, 0, 600, 600);
    m.SetResolution(S, B, 0, 600, 600);
    m.SetTopOffset(-254);
  }

  // Lines of 4 bytes, each line filled with its number.
  static void MakePage(CVyrImageRasterAndInformation& page, int32_t lines, int32_t side) {
    // An ASSERT in a helper ends the helper alone, not the test that called it. The line number is
    // stored in a byte, so pages must stay within 256 lines for their lines to be told apart. The
    // real height is set by hand to the full height, which lets the tests see whether a cut
    // adjusts it.
    ASSERT_TRUE(page.CreateImage(4, lines, 8));
    for (int32_t line = 0; line < lines; ++line) std::memset(page.GetPtr() + 4 * line, line, 4);
    page.m_vyrImageInfo.lRealImageHeight = lines;
    SetKeys(page, side, 0);
  }
  static uint8_t FirstLine(CVyrImageRasterAndInformation& page) { return page.GetPtr()[0]; }
  // Needs a page with at least one byte: with a size of 0 the index would wrap around. A fully cut
  // band must therefore be checked by its size.
  static uint8_t LastLine(CVyrImageRasterAndInformation& page) { return page.GetPtr()[page.GetSize() - 1]; }

  FilterModel m;
};

TEST_F(CutOffset, FrontPageLosesItsFirstLines) {
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 0);
  ASSERT_TRUE(filter.CutOffset(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetHeight(), 14u);
  EXPECT_EQ(FirstLine(page), 6);
  EXPECT_EQ(LastLine(page), 19);
  EXPECT_EQ(page.GetRealImageHeight(), 14u);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOffset), VYR_PROCESS_DONE);
}

TEST_F(CutOffset, BackPageLosesItsLastLines) {
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 1);
  // The real height starts below the page height to show how it is adjusted: it is limited to the
  // new height of 14, not lowered by the 6 cut lines, which would give 18 - 6 = 12.
  page.m_vyrImageInfo.lRealImageHeight = 18;
  ASSERT_TRUE(filter.CutOffset(page, COMPLETE_IMAGE, 1, 0, 1));
  EXPECT_EQ(page.GetHeight(), 14u);
  EXPECT_EQ(FirstLine(page), 0);
  EXPECT_EQ(LastLine(page), 13);
  EXPECT_EQ(page.GetRealImageHeight(), 14u);
}

TEST_F(CutOffset, BackFirstScanExchangesTheSides) {
  // With this scan side setting a page keyed as side 1 is cut like a front page, so it loses its
  // first 6 lines although its key says back.
  m.SetReadControl(D, F, 0, CVyrDefineScanModeData::ScanSide, 3);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 1);  // read as the front
  ASSERT_TRUE(filter.CutOffset(page, COMPLETE_IMAGE, 1, 0, 1));
  EXPECT_EQ(FirstLine(page), 6);
}

TEST_F(CutOffset, PositiveOffsetCutsTheOtherEnds) {
  m.SetTopOffset(254);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  MakePage(front, 20, 0);
  MakePage(back, 20, 1);
  ASSERT_TRUE(filter.CutOffset(front, COMPLETE_IMAGE, 1, 0, 0));
  ASSERT_TRUE(filter.CutOffset(back, COMPLETE_IMAGE, 1, 0, 1));
  EXPECT_EQ(LastLine(front), 13);
  EXPECT_EQ(FirstLine(back), 6);
}

TEST_F(CutOffset, CancelledByTheRegistryTheEntryStaysWanted) {
  m.SetFilterValue("CancelCutOff", 1);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 0);
  // The flag is set beforehand so that the test can tell an untouched entry from one marked done.
  // The cancelled cut still returns true.
  page.SetProcessFlag(ProcessList_CutOffset, VYR_PROCESS_NOTYET);
  ASSERT_TRUE(filter.CutOffset(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetHeight(), 20u);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOffset), VYR_PROCESS_NOTYET);
}

TEST_F(CutOffset, OneSidedScanIsNotCut) {
  // The scanner's data decides here: without duplex the call succeeds, leaves all 20 lines and
  // logs its state as not selected.
  m.SetScanData(S, false);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 0);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.CutOffset(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetHeight(), 20u);
  EXPECT_TRUE(log.Contains("CVyrLumoFilter::CutOffset exit (state=NOTSELECTED)"));
}

TEST_F(CutOffset, MoreOffsetLinesThanThePageHasAreRefusedAtEitherEnd) {
  CVyrLumoFilter filter(&m.Model());
  for (int32_t side : {0, 1}) {
    CVyrImageRasterAndInformation page;
    // The page is shorter than the 6 offset lines, so the remaining height would be 4 - 6 = -2,
    // the number both log texts carry. The refusal must come before a byte is moved, hence the
    // comparison with the copy taken first.
    MakePage(page, 4, side);
    const std::vector<uint8_t> before = Bytes(page);
    vyrtest::LogCapture log;
    EXPECT_FALSE(filter.CutOffset(page, COMPLETE_IMAGE, 1, 0, static_cast<uint32_t>(side)));
    EXPECT_EQ(Bytes(page), before);
    EXPECT_EQ(page.GetHeight(), 4u);
    EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOffset), VYR_PROCESS_NOTSELECTED);
    EXPECT_TRUE(log.Contains(side == 0 ? "CVyrLumoFilter::CutTopOffset, image.CutOutHorizontal(6,-2) is failed"
                                       : "CVyrLumoFilter::CutBottomOffset, image.SetHeight(-2) is failed"));
    EXPECT_TRUE(log.Contains(side == 0 ? "CVyrLumoFilter::CutOffset failed, side=Front"
                                       : "CVyrLumoFilter::CutOffset failed, side=Back"));
  }
}

TEST_F(CutOffset, NoOffsetLeavesAWholePageAsItIs) {
  m.SetTopOffset(0);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 1);
  // Called directly, without the checks CutOffset makes first, so this covers the bottom cut's own
  // handling of a zero offset.
  ASSERT_TRUE(filter.CutBottomOffset(page, COMPLETE_IMAGE));
  EXPECT_EQ(page.GetHeight(), 20u);
}

TEST_F(CutOffset, TopCutBandByBand) {
  m.SetTopOffset(-6350);  // 150 lines at 600 dpi
  CVyrLumoFilter filter(&m.Model());
  std::vector<uint32_t> heights;
  for (int band = 0; band < 3; ++band) {
    CVyrImageRasterAndInformation page;
    MakePage(page, 100, 0);
    ASSERT_TRUE(filter.CutOffset(page, band == 0 ? FIRST_BAND : MIDDLE_BAND, 1, 0, 0));
    // The height is taken from the byte size, at 4 bytes a line, so that the emptied first band
    // counts as 0.
    heights.push_back(page.GetSize() / 4);
    if (band == 1) {
      EXPECT_EQ(FirstLine(page), 50);
    }
  }
  EXPECT_EQ(heights, (std::vector<uint32_t>{0, 50, 100}));
  // The counter holds the 3 * 100 lines that came in, not the 150 that were cut. Setting the
  // window counts puts it back to 0, without which a next page would be taken as a continuation.
  EXPECT_EQ(filter.GetCutTopLines(), 300u);
  filter.SetWindowCount(1, 1);
  EXPECT_EQ(filter.GetCutTopLines(), 0u);
}

TEST_F(CutOffset, BottomCutBandByBandEndsAtTheScannerWindow) {
  m.SetArea(S, B, 0, 0, 0, 1200, 300);  // 150 lines at 600 dpi
  CVyrLumoFilter filter(&m.Model());
  std::vector<uint32_t> heights;
  for (int band = 0; band < 3; ++band) {
    CVyrImageRasterAndInformation page;
    MakePage(page, 100, 1);
    ASSERT_TRUE(filter.CutBottomOffset(page, MIDDLE_BAND));
    heights.push_back(page.GetSize() / 4);
  }
  // The window ends after 150 lines, so the first band fits, the second keeps 150 - 100 = 50 and
  // the third lies wholly beyond it.
  EXPECT_EQ(heights, (std::vector<uint32_t>{100, 50, 0}));
  EXPECT_EQ(filter.GetCutBottomLines(), 250u);
}

TEST_F(CutOffset, BottomCutOfAScannerCutPageKeepsEveryBand) {
  m.SetArea(S, B, 0, 0, 0, 1200, 300);
  // The area is still 150 lines long, yet with this setting a band of 200 lines is not shortened
  // to it.
  m.SetReadControl(S, B, 0, CVyrDefineScanModeData::AutoSize, 1);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 200, 1);
  ASSERT_TRUE(filter.CutBottomOffset(page, MIDDLE_BAND));
  EXPECT_EQ(page.GetHeight(), 200u);
}

TEST_F(CutOffset, BandModeBottomCutWithoutUnitIsRefused) {
  // The window's length is turned into lines through this unit. With 0 the bottom cut returns
  // false and the band keeps its 100 lines.
  m.SetMud(0);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 100, 1);
  EXPECT_FALSE(filter.CutBottomOffset(page, MIDDLE_BAND));
  EXPECT_EQ(page.GetHeight(), 100u);
}

TEST_F(CutOffset, VerticalCutOnlyReportsItsState) {
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakePage(page, 20, 0);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.CutOutVertical(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrLumoFilter::CutOutVertical exit (state=NOTSELECTED)"));
  // The one-image special filter runs both.
  log.Clear();
  // The page still has 20 lines after the direct vertical cut, so the final 14 comes from the
  // offset cut inside this call. The log was cleared to keep the earlier start lines out.
  ASSERT_TRUE(filter.SpecialFilter(page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrLumoFilter::CutOffset start"));
  EXPECT_TRUE(log.Contains("CVyrLumoFilter::CutOutVertical start"));
  EXPECT_EQ(page.GetHeight(), 14u);
}

}  // namespace
