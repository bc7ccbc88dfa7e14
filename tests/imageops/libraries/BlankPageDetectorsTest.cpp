// Blank-page thresholds: the curves between their anchors (and one below
// an anchor where the stored form gives it), the rows each family and
// resolution reads, the 600-dpi curve scaled for resolutions without a
// row, and the refusal of a depth without curves.
#include <gtest/gtest.h>

#include <cstring>

#include "common/LogCapture.h"
#include "imageops/libraries/BlankSkipThresh.h"
#include "imageops/libraries/CountEdge.h"
#include "imageops/libraries/FilterBlankPageDetection.h"
#include "imageops/libraries/PixTestSupport.h"

namespace {

constexpr uint32_t kCounted = 0;  // the counts of this system
constexpr uint32_t kScanner = BlankSkipThresh::kCountsFromScanner;

TEST(BlankSkipThresh, CurvesRowsAndScaling) {
  struct Case {
    int32_t level;
    uint32_t bpp;
    int32_t resolution;
    uint32_t method;
    uint8_t highQuality;
    int32_t threshold;
  };
  const Case cases[] = {
      // Between and on the anchors of A at 100 dpi, past the last one.
      {5, 1, 100, kCounted, 0, 204},
      {15, 1, 100, kCounted, 0, 647},
      {50, 1, 100, kCounted, 0, 2396},
      {55, 1, 100, kCounted, 0, 8656},
      {0, 1, 100, kCounted, 0, 0},
      // One under the anchor: 1957 in B at 150, 10541 in A at 400.
      {50, 1, 150, kScanner, 0, 1956},
      {50, 1, 400, kCounted, 0, 10540},
      // No row: the 600-dpi curve scaled (3270 x 500 / 600).
      {10, 1, 500, kCounted, 0, 2725},
      {10, 1, 600, kCounted, 0, 3270},
      // 240 dpi: a row of its own in B and C (65.1 x 5), scaled in A
      // (327 x 5 x 240 / 600).
      {5, 1, 240, kScanner, 0, 325},
      {5, 1, 240, kScanner, 1, 325},
      {5, 1, 240, kCounted, 0, 654},
      // High quality: C at 400 and at 600; 2 is not 1 and reads B; C keeps
      // B's row at 300; the flag is ignored for the system's own counts.
      {3, 1, 400, kScanner, 1, 304},
      {3, 1, 400, kScanner, 2, 267},
      {3, 1, 600, kScanner, 1, 448},
      {3, 1, 300, kScanner, 1, 206},
      {3, 1, 400, kCounted, 1, 607},
      // The other depths have their own tables.
      {15, 8, 200, kCounted, 0, 791},
      {15, 24, 200, kCounted, 0, 795},
      {3, 24, 400, kScanner, 1, 405},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlankSkipThresh::GetThresh(c.level, c.bpp, c.resolution, c.method, c.highQuality), c.threshold)
        << "level " << c.level << " bpp " << c.bpp << " dpi " << c.resolution << " method " << c.method << " hq "
        << int(c.highQuality);
  }
}

TEST(BlankSkipThresh, ExtremesSaturateAndUnknownDepthsGiveZero) {
  vyrtest::LogCapture log;
  EXPECT_EQ(BlankSkipThresh::GetThresh(50, 16, 300, kCounted, 0), 0);
  EXPECT_TRUE(log.Contains("Unknown bpp! : 16"));
  EXPECT_EQ(BlankSkipThresh::GetThresh(INT32_MAX, 1, 100, kCounted, 0), INT32_MAX);
  EXPECT_EQ(BlankSkipThresh::GetThresh(INT32_MIN, 1, 100, kCounted, 0), INT32_MIN);
  // 440000 x 10^8 / 600 does not fit in 32 bits: it saturates.
  EXPECT_EQ(BlankSkipThresh::GetThresh(100, 1, 100000000, kCounted, 0), INT32_MAX);
  EXPECT_EQ(BlankSkipThresh::GetThresh(100, 1, 100000, kCounted, 0), 73333333);
  EXPECT_LT(BlankSkipThresh::GetThresh(-5, 1, 100, kCounted, 0), 0) << "below 0 the first segment goes on";
}

// A gray page of ten black bars, each 4 pixels wide and 8 apart, that
// run from top to bottom between columns `from` and `from` + 120.
scansim::SheetImage BarPage(uint32_t width, uint32_t height, uint32_t resolution, uint32_t from) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(width, height, false, resolution, scansim::Gray(250));
  for (uint32_t bar = 0; bar < 10; ++bar) scansim::FillRect(sheet, {from + 12 * bar, 0, 4, height}, scansim::Gray(10));
  return sheet;
}

TEST(CountEdge, TenBarsInsideTheMarginsAndOnAPageTooSmallForThem) {
  struct Case {
    uint32_t width, height, resolution, from;
    int32_t countedLines;  // the lines the area holds
    const char* left;      // its left edge in the trace
  };
  // 300 dpi: 59-pixel margins; 5 dpi: none fit, the whole page counts.
  for (const Case c : {Case{400, 300, 300, 100, 300 - 2 * 59, "rEct.left : 59"}, Case{200, 50, 5, 20, 50, "rEct.left : 0"}}) {
    CVyrImageRasterAndInformation page;
    pixtest::LoadImage(page, BarPage(c.width, c.height, c.resolution, c.from));
    CCountEdge counter;
    ASSERT_TRUE(counter.Init());
    EXPECT_EQ(counter.GetInfo().dwBinarizeMethod, 10u);
    vyrtest::LogCapture log;
    ASSERT_EQ(counter.IpFunc(page), 0) << c.resolution;
    EXPECT_TRUE(log.Contains(c.left)) << c.resolution;
    ASSERT_FALSE(page.IsNullBlankPageResult());
    EXPECT_EQ(page.GetBlankPageResult()->NumberOfChangePointX, 20 * c.countedLines) << c.resolution;
    EXPECT_EQ(page.GetBlankPageResult()->NumberOfChangePointY, 0) << c.resolution;
    EXPECT_EQ(counter.GetInfo().dwEdgeX, 0u) << "the object's block keeps its defaults";
    EXPECT_EQ(counter.GetInfo().rEct.left, 0);
  }
}

TEST(CountEdge, UnusableImagesAndAFailedInitCallNothing) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, BarPage(400, 300, 300, 100));
  // Without Init: a nonzero code, no result.
  CCountEdge idle;
  EXPECT_EQ(idle.GetInfo().dwSize, 0u);
  EXPECT_NE(idle.IpFunc(page), 0);
  EXPECT_TRUE(page.IsNullBlankPageResult());
  CCountEdge counter;
  ASSERT_TRUE(counter.Init());
  // Colour in line order and a page without data are refused with -1.
  CVyrImageRasterAndInformation planes;
  pixtest::LoadImage(planes, scansim::MakePlainSheet(64, 16, true, 300, scansim::Gray(200)));
  planes.SetRGBOrder(LINE_ORDER);
  vyrtest::LogCapture log;
  EXPECT_EQ(counter.IpFunc(planes), CCountEdge::kInvalidImage);
  EXPECT_TRUE(log.Contains("CCountEdge::IpFunc Img.GetRGBOrder() != PIXEL_ORDER"));
  CVyrImageRasterAndInformation empty;
  EXPECT_EQ(counter.IpFunc(empty), CCountEdge::kInvalidImage);
  EXPECT_TRUE(log.Contains("CCountEdge::IpFunc Img.GetSize() <= 0"));
  EXPECT_TRUE(planes.IsNullBlankPageResult());
}

TEST(FilterBlankPageDetection, TheLevelsThresholdAndTheShareOfBlackPixels) {
  EXPECT_EQ(CFilterBlankPageDetection::LevelThreshold(40), 1000);
  EXPECT_EQ(CFilterBlankPageDetection::LevelThreshold(60), 8524);
  EXPECT_EQ(CFilterBlankPageDetection::LevelThreshold(50), 1250);
  EXPECT_EQ(CFilterBlankPageDetection::LevelThreshold(100), 37623);
  // 300 dpi: blank while black pixels / 3 stay under the threshold. A
  // 30 x 30 square is 900 black pixels (300 per hundredth of the dpi).
  scansim::SheetImage sheet = scansim::MakePlainSheet(400, 300, false, 300, scansim::Gray(250));
  scansim::FillRect(sheet, {100, 100, 30, 30}, scansim::Gray(10));
  for (const auto& [level, blank] : {std::pair{12.0, false}, std::pair{12.1, true}, std::pair{40.0, true}}) {
    CVyrImageRasterAndInformation page;
    pixtest::LoadImage(page, sheet);
    CFilterBlankPageDetection detector;
    detector.SetLevel(level);
    ASSERT_EQ(detector.IpFunc(page), 0);
    EXPECT_EQ(detector.GetRecord().dwBlackPixels, 900u) << level;
    EXPECT_EQ(detector.IsBlank(), blank) << level;
  }
  // The same square on a 1-bit page of either flavour.
  for (const int32_t flavour : {0, 1}) {
    CVyrImageRasterAndInformation page;
    ASSERT_TRUE(page.CreateImage(400, 300, 1));
    page.SetXResolution(300);
    page.SetYResolution(300);
    std::memset(page.GetPtr(), flavour == 0 ? 0x00 : 0xFF, page.GetSize());
    for (uint32_t y = 100; y < 130; ++y) {
      for (uint32_t x = 100; x < 130; ++x) page.GetPtr()[y * page.GetSync() + x / 8] ^= uint8_t(0x80 >> (x % 8));
    }
    page.SetPixelFlavor(flavour);
    CFilterBlankPageDetection detector;
    detector.SetLevel(40);
    ASSERT_EQ(detector.IpFunc(page), 0);
    EXPECT_EQ(detector.GetRecord().dwBlackPixels, 900u) << flavour;
  }
  // Level 0: never blank, nothing counted; no data: refused.
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, sheet);
  CFilterBlankPageDetection detector;
  ASSERT_EQ(detector.IpFunc(page), 0);
  EXPECT_FALSE(detector.IsBlank());
  EXPECT_EQ(detector.GetRecord().dwBlackPixels, 0u);
  CVyrImageRasterAndInformation empty;
  detector.SetLevel(40);
  EXPECT_EQ(detector.IpFunc(empty), CFilterBlankPageDetection::kEmptyImage);
  // A page the library refuses (bytes per line short of its width) is not
  // blank for want of counted ink.
  CVyrImageRasterAndInformation broken;
  pixtest::LoadImage(broken, sheet);
  broken.m_vyrImageInfo.lSync = 10;
  EXPECT_NE(detector.IpFunc(broken), 0);
  EXPECT_FALSE(detector.IsBlank());
}

}  // namespace
