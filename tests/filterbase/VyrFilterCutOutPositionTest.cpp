// Where the cut-out cuts: the window placed in the page with the margins
// the host asked for, at least 0.64 inch, turned with the page; and when a
// page gets a black border.
//
// The pages are 8.5 x 11 inch at 200 dpi (1700 x 2200 pixels) on a model
// of 1200 units per inch, so 6 units make one pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "settings/VyrGammaTable.h"

namespace {

using namespace filtertest;

constexpr int32_t kInch = 1200;  // units per inch

class CutOutPosition : public ::testing::Test {
 protected:
  CutOutPosition() {
    m.SetWindows(1, 1);
    m.SetResolution(S, F, 0, 200, 200);
    m.SetResolution(D, F, 0, 200, 200);
    EXPECT_TRUE(page.CreateImage(1700, 2200, 8));  // pixels do not matter here
    page.SetXResolution(200);
    page.SetYResolution(200);
    SetKeys(page, 0, 0);
  }

  // The host's window in inches.
  void Window(double x, double y, double width, double length) {
    m.SetArea(D, F, 0, static_cast<int32_t>(x * kInch), static_cast<int32_t>(y * kInch),
              static_cast<uint32_t>(width * kInch), static_cast<uint32_t>(length * kInch));
  }
  void WantedMargins(double left, double top, double right, double bottom) {
    SCANFILTERSETTINGS& record = m.Driver();
    record.nLeftMargin = static_cast<int32_t>(left * kInch);
    record.nTopMargin = static_cast<int32_t>(top * kInch);
    record.nRightMargin = static_cast<int32_t>(right * kInch);
    record.nBottomMargin = static_cast<int32_t>(bottom * kInch);
  }

  bool Position() {
    TestFilter filter(&m.Model());
    return filter.GetCutOutPosition(page, 1, 0, static_cast<int32_t>(page.GetWidth()),
                                    static_cast<int32_t>(page.GetHeight()), x, y, width, length, margins);
  }

  FilterModel m;
  CVyrImageRasterAndInformation page;
  int32_t x = -1, y = -1, width = -1, length = -1;
  MARGINRESULT margins;
};

TEST_F(CutOutPosition, WindowWithWantedMarginsInsideThePage) {
  Window(0.5, 1, 2, 3);
  WantedMargins(0.2, 0.1, 0.2, 0.1);
  ASSERT_TRUE(Position());
  // 0.3 inch into the field, the margins kept around the window.
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 180);
  EXPECT_EQ(width, 400 + 40 + 40);
  EXPECT_EQ(length, 600 + 20 + 20);
  EXPECT_EQ(margins.LeftMargin, 240);
  EXPECT_EQ(margins.TopMargin, 120);
  EXPECT_EQ(margins.RightMargin, 240);
  EXPECT_EQ(margins.BottomMargin, 120);
}

TEST_F(CutOutPosition, HalfInchWindowWidensToTheMinimum) {
  Window(1, 1, 0.5, 2);
  ASSERT_TRUE(Position());
  EXPECT_EQ(width, 128);  // 0.64 inch: 28 pixels more, 14 on each side
  EXPECT_EQ(length, 400);
  EXPECT_EQ(margins.LeftMargin, 14 * 6);
  EXPECT_EQ(margins.RightMargin, 14 * 6);
  // The cut's left edge moves by twice the pixels added on the left.
  EXPECT_EQ(x, 200 - 28);
}

TEST_F(CutOutPosition, WantedMarginIsLimitedToWhatThePageHas) {
  Window(0.5, 1, 2, 3);
  WantedMargins(1, 0, 0, 0);
  ASSERT_TRUE(Position());
  EXPECT_EQ(margins.LeftMargin, kInch / 2);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(width, 100 + 400);
}

TEST_F(CutOutPosition, WindowLeftOfThePageGivesANarrowerCut) {
  Window(-0.25, 1, 2, 3);
  WantedMargins(0.2, 0, 0, 0);
  ASSERT_TRUE(Position());
  EXPECT_EQ(margins.LeftMargin, -kInch / 4);
  EXPECT_EQ(width, 400 - 50);
  EXPECT_EQ(x, 0);
}

TEST_F(CutOutPosition, HalfTurnMirrorsTheWindowAndItsMargins) {
  Window(0.5, 1, 2, 3);
  WantedMargins(0.2, 0, 0, 0.1);
  page.SetImageLocationDegree(180);
  ASSERT_TRUE(Position());
  // Right edge of the cut 0.5 inch from the page's right edge.
  EXPECT_EQ(x + width, 1700 - 100 + 40);
  EXPECT_EQ(x, 1700 - 100 - 400);
  EXPECT_EQ(margins.LeftMargin, 0);
  EXPECT_EQ(margins.RightMargin, 240);
  EXPECT_EQ(margins.TopMargin, 120);
  EXPECT_EQ(margins.BottomMargin, 0);
  EXPECT_EQ(y, 2200 - 200 - 600 - 20);
}

TEST_F(CutOutPosition, QuarterTurnExchangesWidthAndLength) {
  ASSERT_TRUE(page.CreateImage(2200, 1700, 8));
  page.SetXResolution(200);
  page.SetYResolution(200);
  page.SetImageLocationDegree(90);
  Window(0.5, 0.5, 2, 3);
  ASSERT_TRUE(Position());
  EXPECT_EQ(width, 600);
  EXPECT_EQ(length, 400);
  EXPECT_EQ(x, 2200 - 600 - 100);
  EXPECT_EQ(y, 100);
}

TEST_F(CutOutPosition, TooSmallAPageIsNotCut) {
  ASSERT_TRUE(page.CreateImage(100, 2200, 8));
  page.SetXResolution(200);
  page.SetYResolution(200);
  Window(0, 0, 0.5, 2);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Position());
  EXPECT_TRUE(log.Contains(
      "CVyrFilter::GetCutOutPosition, input image is too small!! width = 100, length = 2200, minimum_width = 128, "
      "minimum_length = 128"));
}

TEST_F(CutOutPosition, ZeroResolutionsFailWithoutDividing) {
  m.SetResolution(S, F, 0, 0, 200);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Position());
  EXPECT_TRUE(
      log.Contains("CVyrFilter::GetCutOutPosition, (mud==0) || (xres==0) || (yres==0)|| (srcxres==0) || (srcyres==0)"));
  m.SetResolution(S, F, 0, 200, 200);
  page.SetYResolution(0);
  EXPECT_FALSE(Position());
}

// A page the scanner cut to its paper is as long as the paper it found.
TEST_F(CutOutPosition, ScannerCutPageTakesThePaperLength) {
  m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  PAPERSIZERESULT paper;
  paper.Length = 10 * kInch;
  page.SetPaperSizeResult(&paper);
  AUTOSIZERESULT found;
  found.UpperLeftX = kInch / 2;
  found.UpperLeftY = 0;
  found.Width = 7 * kInch;
  found.Length = 10 * kInch;
  page.SetAutoSizeResult(&found);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Position());
  EXPECT_TRUE(log.Contains("CVyrFilter::GetScanningFieldFromImage length = 2200, DetectLength = 2000"));
  EXPECT_EQ(width, 1400);
  EXPECT_EQ(length, 2000);
  EXPECT_EQ(x, 100);
}

TEST_F(CutOutPosition, ScannerCutPageWithoutPaperSizeFails) {
  m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  Window(0.5, 1, 2, 3);
  TestFilter filter(&m.Model());
  vyrtest::LogCapture log;
  int32_t code = 9;
  EXPECT_EQ(filter.GetFilterState_CutOut(page, 1700, 2200, x, y, width, length, margins, code),
            FILTERSTATE_NOTSELECTED);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(log.Contains("CVyrFilter::GetScanningFieldFromImage PaperSizeResult is NULL!!"));
  EXPECT_TRUE(log.Contains("ProcessState CVyrFilter::GetFilterState_CutOut, GetCutOutPosition failed"));
}

TEST_F(CutOutPosition, CutPageWithoutItsAutoSizeResultFails) {
  m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  page.SetProcessFlag(ProcessList_AutoSizeCut, VYR_PROCESS_DONE);
  Window(0.5, 1, 2, 3);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Position());
  EXPECT_TRUE(log.Contains("CVyrFilter::GetScanningFieldFromImage AutosizeResult is NULL!!"));
}

TEST_F(CutOutPosition, AutoSizeWindowWaitsForTheSize) {
  m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  TestFilter filter(&m.Model());
  int32_t code = 0;
  EXPECT_EQ(filter.GetFilterState_CutOut(page, 1700, 2200, x, y, width, length, margins, code), FILTERSTATE_NOTYET);
  EXPECT_EQ(code, -1);
}

// The scanner cut the page to its paper but the host wants a fixed window:
// the field grows over the window as far as the scanner reads.
TEST_F(CutOutPosition, FieldGrowsToTheWindowWithinTheScannersWidth) {
  const uint32_t previous = vyr::ExchangeSensorVersion(0);  // sensor kind 0: 512 dummies at 600 dpi
  std::vector<uint8_t> inquiry(64, 0);
  const uint32_t maxWidth = 10200;  // 8.5 inch at the base resolution of 1200
  for (int i = 0; i < 4; ++i) inquiry[20 + i] = static_cast<uint8_t>(maxWidth >> (24 - 8 * i));
  inquiry[5] = 1200 >> 8;  // base X resolution
  inquiry[6] = 1200 & 0xFF;
  ASSERT_TRUE(m.Model().m_InquiryEx[S].Copy(inquiry.data(), static_cast<uint32_t>(inquiry.size())));
  m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  PAPERSIZERESULT paper;
  paper.Length = 11 * kInch;
  page.SetPaperSizeResult(&paper);
  Window(-0.5, 1, 10, 3);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Position());
  EXPECT_TRUE(log.Contains("CVyrFilter::EnlargeMargin_ForCutout max_width = 1530, new_ulx = 0, new_lrx = 1530"));
  vyr::ExchangeSensorVersion(previous);
}

// ------------------------------------------------------------ black border

TEST_F(CutOutPosition, BlackBorderByRegistryNeedsDeskewAndAutoSizeCut) {
  m.SetFilterValue("AddDummyBlackBackground", 100);
  TestFilter filter(&m.Model());
  page.SetProcessFlag(ProcessList_DeskewAndAutoSizeCut, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.IsAddDummyBlackBackground(page));
  EXPECT_TRUE(log.Contains("CVyrFilter::IsAddDummyBlackBackground, return false"));
  page.SetProcessFlag(ProcessList_AutoSizeCut, VYR_PROCESS_DONE);
  EXPECT_TRUE(filter.IsAddDummyBlackBackground(page));
  EXPECT_TRUE(log.Contains(
      "CVyrFilter::IsAddDummyBlackBackground, return true since registry key, deskew and autosize are set"));
  EXPECT_EQ(filter.GetFilterState_AddDummyBlackBackground(page), FILTERSTATE_NOTYET);
}

// Margins a host record may carry, up to the ends of their 32 bits: the
// cut is computed without overflow and is either inside the page or
// refused with the step's error line.
struct HugeMargins {
  const char* name;
  int32_t left, top, right, bottom;
  int32_t resolution = 200;
};

class CutOutOfHugeMargins : public CutOutPosition, public ::testing::WithParamInterface<HugeMargins> {};

TEST_P(CutOutOfHugeMargins, StayInsideThePageOrAreRefused) {
  const int32_t dpi = GetParam().resolution;
  m.SetResolution(S, F, 0, dpi, dpi);
  m.SetResolution(D, F, 0, dpi, dpi);
  ASSERT_TRUE(page.CreateImage(dpi * 17 / 2, dpi * 11, 1));
  page.SetXResolution(dpi);
  page.SetYResolution(dpi);
  Window(0.5, 1, 2, 3);
  SCANFILTERSETTINGS& record = m.Driver();
  record.nLeftMargin = GetParam().left;
  record.nTopMargin = GetParam().top;
  record.nRightMargin = GetParam().right;
  record.nBottomMargin = GetParam().bottom;
  vyrtest::LogCapture log;
  if (!Position()) {
    const std::vector<std::string> texts = log.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
      return text.rfind("CVyrFilter::GetCutOutPosition, the cut does not fit the image", 0) == 0;
    }));
    return;
  }
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_GT(width, 0);
  EXPECT_GT(length, 0);
  EXPECT_LE(int64_t{x} + width, int64_t{page.GetWidth()});
  EXPECT_LE(int64_t{y} + length, int64_t{page.GetHeight()});
}

INSTANTIATE_TEST_SUITE_P(
    Extremes, CutOutOfHugeMargins,
    ::testing::Values(HugeMargins{"AllLargest", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                      HugeMargins{"AllSmallest", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                      HugeMargins{"SmallestLeftLargestRight", INT32_MIN, 0, INT32_MAX, 0},
                      HugeMargins{"LargestLeftSmallestRight", INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
                      HugeMargins{"NegativeAMillionInches", -1200000000, -1200000000, -1200000000, -1200000000},
                      HugeMargins{"AllSmallestAt600", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 600},
                      HugeMargins{"AllLargestAt600", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 600},
                      HugeMargins{"MixedAt1200", INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 1200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CutOutPosition, RotateMarginsTurnsAndMirrors) {
  struct {
    int32_t angle;
    VyrMargins expected;
  } const cases[] = {
      {0, {1, 2, 3, 4}}, {90, {4, 1, 2, 3}}, {180, {3, 4, 1, 2}}, {270, {2, 3, 4, 1}}, {45, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    VyrMargins margins{1, 2, 3, 4};
    CVyrFilter::RotateMarginResult(margins, c.angle);
    EXPECT_EQ(margins.left, c.expected.left) << c.angle;
    EXPECT_EQ(margins.top, c.expected.top) << c.angle;
    EXPECT_EQ(margins.right, c.expected.right) << c.angle;
    EXPECT_EQ(margins.bottom, c.expected.bottom) << c.angle;
  }
}

}  // namespace

namespace {

// The step itself: the window cut from the page, with what it keeps.
class CutOutStep : public CutOutPosition {
 protected:
  CutOutStep() {
    for (uint32_t y = 0; y < page.GetHeight(); ++y) {
      for (uint32_t x = 0; x < page.GetWidth(); ++x) page.GetPtr()[uint64_t{y} * page.GetSync() + x] = Sample(x, y);
    }
  }
  static uint8_t Sample(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 13); }
};

TEST_F(CutOutStep, ACompleteImageKeepsTheWindowAndTheStepIsDone) {
  Window(0.5, 1, 2, 3);
  TestFilter filter(&m.Model());
  // The cut records' tables sized, as the band stage does at every image.
  filter.SetWindowCount(1, 1);
  filter.SizeWindowResultVectors();
  ASSERT_TRUE(filter.CutOut(page, 3, 1, 0, 0));
  ASSERT_EQ(page.GetWidth(), 400u);
  ASSERT_EQ(page.GetHeight(), 600u);
  EXPECT_EQ(page.GetSync(), 400u);
  for (uint32_t y : {0u, 1u, 599u}) {
    for (uint32_t x : {0u, 5u, 399u})
      EXPECT_EQ(page.GetPtr()[uint64_t{y} * page.GetSync() + x], Sample(x + 100, y + 200)) << x << "," << y;
  }
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOut), static_cast<uint32_t>(VYR_PROCESS_DONE));
  ASSERT_NE(page.GetMarginResult(), nullptr);
  EXPECT_EQ(page.GetMarginResult()->LeftMargin, 0);

  // Done once: a second call leaves the page.
  ASSERT_TRUE(filter.CutOut(page, 3, 1, 0, 0));
  EXPECT_EQ(page.GetWidth(), 400u);
}

// After four-point detection the page is brought to the window's length
// less what the window lost past the page's edge (its margins in the
// result): a window reaching below the page keeps the lines the page
// holds, and a page that lost lines to the cut is filled back with the
// side's background.
TEST_F(CutOutStep, AfterFourPointDetectionThePageGetsTheWindowsLength) {
  m.Driver().nColorSaturationMode = 1;  // asks four-point detection
  TestFilter filter(&m.Model());
  filter.SetWindowCount(1, 1);
  filter.SizeWindowResultVectors();
  VYRBACKGROUNDAVERAGE background{};
  background.wGray = 0x55;
  background.wBitCount = 8;
  ASSERT_TRUE(filter.SetBackGroundAverage(0, background));

  Window(0.5, 10, 2, 3);  // 1 inch of it on the 11-inch page
  ASSERT_TRUE(filter.CutOut(page, 3, 1, 0, 0));
  ASSERT_EQ(page.GetWidth(), 400u);
  ASSERT_EQ(page.GetHeight(), 200u);
  for (uint32_t y : {0u, 199u}) {
    for (uint32_t x : {0u, 399u}) EXPECT_EQ(page.GetPtr()[uint64_t{y} * 400 + x], Sample(x + 100, y + 2000));
  }
  ASSERT_NE(page.GetMarginResult(), nullptr);
  EXPECT_EQ(page.GetMarginResult()->BottomMargin, -2 * kInch);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOut), static_cast<uint32_t>(VYR_PROCESS_DONE));

  // The length the record asks is kept by ImageBottomCutAndFillFilter:
  // 600 lines from a page of 200.
  ASSERT_TRUE(filter.ImageBottomCutAndFillFilter(page, 600));
  EXPECT_EQ(page.GetPtr()[uint64_t{599} * 400 + 17], 0x55);
}

// A cut the host's margins put beyond the page fails the step: left out,
// the page would reach the host uncut as if it were done.
TEST_F(CutOutStep, ACutThatDoesNotFitThePageFailsTheStepAndLeavesThePage) {
  Window(0.5, 1, 2, 3);
  SCANFILTERSETTINGS& record = m.Driver();
  record.nLeftMargin = record.nTopMargin = record.nRightMargin = record.nBottomMargin = INT32_MIN;
  TestFilter filter(&m.Model());
  filter.SetWindowCount(1, 1);
  filter.SizeWindowResultVectors();
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.CutOut(page, 3, 1, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::CutOut_Normal, CutOutPosition is not fixed!! res = -2"));
  EXPECT_EQ(page.GetWidth(), 1700u);
  EXPECT_EQ(page.GetHeight(), 2200u);
}

TEST_F(CutOutStep, APartOfTheImageIsNotCutAndAWindowPastTheEdgeKeepsWhatTheImageHolds) {
  Window(0.5, 1, 2, 3);
  TestFilter filter(&m.Model());
  filter.SetWindowCount(1, 1);
  filter.SizeWindowResultVectors();
  ASSERT_TRUE(filter.CutOut(page, 2, 1, 0, 0));
  EXPECT_EQ(page.GetWidth(), 1700u);
  EXPECT_NE(page.GetProcessFlag(ProcessList_CutOut), static_cast<uint32_t>(VYR_PROCESS_DONE));
  EXPECT_FALSE(filter.CutOut(page, 1, 1, 0, 0)) << "a band status below 2";

  Window(7, 1, 2, 3);  // reaches half an inch past the right edge
  ASSERT_TRUE(filter.CutOut(page, 3, 1, 0, 0));
  EXPECT_EQ(page.GetWidth(), 300u);
  EXPECT_EQ(page.GetPtr()[0], Sample(1400, 200));
}

}  // namespace
