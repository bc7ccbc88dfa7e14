// The text-orientation wrapper: gray pages are binarised into a copy and
// 1-bit pages of either flavour read alike, in each of the four turns;
// the page is never changed; the library is shown at most 10200 pixels
// of a wider page with the page's real line length; without the library
// nothing is called.
#include <gtest/gtest.h>

#include <cstring>

#include "imageops/libraries/FilterTextOrientationRecognition.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using namespace pixtest;

scansim::SheetImage TextSheet(uint32_t dpi, uint32_t seed) {
  const uint32_t cell = dpi / 10;
  scansim::SheetImage sheet = scansim::MakePlainSheet(dpi * 9 / 2, dpi * 4, false, dpi, scansim::Gray(255));
  scansim::DrawTextPage(sheet, cell, dpi / 3, seed);
  return sheet;
}

TEST(TextOrientationWrapper, EveryTurnIsFoundInGrayAndInBothFlavoursAndThePageStays) {
  const scansim::SheetImage upright = TextSheet(300, 5);
  for (int quarter = 0; quarter < 4; ++quarter) {
    const scansim::SheetImage sheet = scansim::TurnSheet(upright, quarter);
    SCOPED_TRACE(testing::Message() << quarter * 90 << " degrees");
    CVyrImageRasterAndInformation gray;
    LoadImage(gray, sheet);
    CFilterTextOrientationRecognition reader;
    ASSERT_TRUE(reader.Init());
    const std::vector<uint8_t> grayBytes = Bytes(gray);
    ASSERT_EQ(reader.IpFunc(gray), 0);
    EXPECT_EQ(reader.GetResult(), uint32_t(quarter * 90));
    EXPECT_EQ(gray.GetBpp(), 8u);
    EXPECT_EQ(Bytes(gray), grayBytes);
    for (const int32_t flavour : {0, 1}) {
      CVyrImageRasterAndInformation bilevel;
      LoadBilevel(bilevel, sheet, flavour);
      const std::vector<uint8_t> before = Bytes(bilevel);
      const uint32_t sync = bilevel.GetSync();
      ASSERT_EQ(reader.IpFunc(bilevel), 0) << flavour;
      EXPECT_EQ(reader.GetResult(), uint32_t(quarter * 90)) << flavour;
      EXPECT_EQ(bilevel.GetPixelFlavor(), uint32_t(flavour));
      EXPECT_EQ(bilevel.GetSync(), sync);
      EXPECT_EQ(Bytes(bilevel), before);
    }
  }
}

TEST(TextOrientationWrapper, AWidePageIsShownAt10200AndWithoutTheLibraryNothingIsCalled) {
  CVyrImageRasterAndInformation wide;
  ASSERT_TRUE(wide.CreateImage(12000, 40, 1));
  wide.SetXResolution(300);
  wide.SetYResolution(300);
  std::memset(wide.GetPtr(), 0, wide.GetSize());
  CFilterTextOrientationRecognition reader;
  ASSERT_TRUE(reader.Init());
  EXPECT_EQ(reader.IpFunc(wide), static_cast<int32_t>(TEXTDIR_E_TOO_LITTLE_TEXT)) << "a blank page";
  EXPECT_EQ(reader.GetLastRecord().lWidth, 10200);
  EXPECT_EQ(reader.GetLastRecord().lHeight, 40);
  EXPECT_EQ(reader.GetLastRecord().dwSync, 1500u) << "the real bytes per line";
  CFilterTextOrientationRecognition idle;
  EXPECT_NE(idle.IpFunc(wide), 0);
  EXPECT_EQ(idle.GetLastRecord().lWidth, 0);
}

}  // namespace
