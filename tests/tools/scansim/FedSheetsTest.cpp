// The feeder's ways of handing a sheet to the sensor, and the extent it
// reports of a slanted sheet: small images whose every pixel is known.
#include "tools/scansim/FedSheets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using scansim::SheetFeed;
using scansim::SheetImage;

// 3 x 2 colour pixels, each sample its own value: pixel (x, y) holds
// 10 y + x in red, + 100 in green, + 200 in blue.
SheetImage NumberedSheet() {
  SheetImage sheet;
  sheet.width = 3;
  sheet.height = 2;
  sheet.samplesPerPixel = 3;
  sheet.resolution = 300;
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      for (uint8_t s = 0; s < 3; ++s) sheet.pixels.push_back(static_cast<uint8_t>(10 * y + x + 100 * s));
    }
  }
  return sheet;
}

uint8_t SampleAt(const SheetImage& sheet, uint32_t x, uint32_t y, uint32_t s) { return sheet.Line(y)[3 * x + s]; }

TEST(FedSheets, ATurnedSheetReadsUpsideDownAndABackwardOneLinesLastFirst) {
  const SheetImage sheet = NumberedSheet();
  const SheetImage turned = scansim::AsFed(sheet, SheetFeed::Turned180);
  const SheetImage backward = scansim::AsFed(sheet, SheetFeed::Backward);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      for (uint32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(SampleAt(turned, x, y, s), SampleAt(sheet, 2 - x, 1 - y, s)) << x << "," << y << " sample " << s;
        EXPECT_EQ(SampleAt(backward, x, y, s), SampleAt(sheet, x, 1 - y, s)) << x << "," << y << " sample " << s;
      }
    }
  }
  EXPECT_EQ(scansim::AsFed(sheet, SheetFeed::Normal).pixels, sheet.pixels);
}

TEST(FedSheets, ACornerMovesWithItsSheet) {
  struct Case {
    SheetFeed feed;
    scansim::SheetPoint expected;
  };
  // A corner at (10, 20) of a 300 x 400 image.
  const Case cases[] = {{SheetFeed::Normal, {10, 20}}, {SheetFeed::Turned180, {290, 380}}, {SheetFeed::Backward, {10, 380}}};
  for (const Case& c : cases) {
    const scansim::SheetPoint moved = scansim::AsFed({10, 20}, 300, 400, c.feed);
    EXPECT_DOUBLE_EQ(moved.x, c.expected.x) << static_cast<int>(c.feed);
    EXPECT_DOUBLE_EQ(moved.y, c.expected.y) << static_cast<int>(c.feed);
  }
}

uint32_t WordAt(const std::vector<uint8_t>& record, size_t offset) {
  return uint32_t{record[offset]} << 24 | uint32_t{record[offset + 1]} << 16 | uint32_t{record[offset + 2]} << 8 |
         record[offset + 3];
}

TEST(FedSheets, ASlantedSheetsExtentIsItsCornersBoundingBoxInTheScannersUnit) {
  scansim::SlantedSheet sheet;
  sheet.image.width = 1200;
  sheet.image.height = 1500;
  sheet.image.resolution = 300;
  // A paper leaning right: its box runs from x 100 to 1000, y 50 to 1350.
  sheet.leftTop = {150, 50};
  sheet.rightTop = {1000, 100};
  sheet.leftBottom = {100, 1300};
  sheet.rightBottom = {950, 1350};
  const scansim::SheetExtentResults extent = scansim::ExtentResultsOf(sheet, 1200);
  ASSERT_EQ(extent.paperSize.size(), 16u);
  ASSERT_EQ(extent.margins.size(), 16u);
  const uint32_t size[] = {400, 200, 3600, 5200};   // x, y, width, length: four units a pixel
  const uint32_t margins[] = {400, 200, 800, 600};  // left, top, right, bottom
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(WordAt(extent.paperSize, 4 * i), size[i]) << "paper size word " << i;
    EXPECT_EQ(WordAt(extent.autoSize, 4 * i), size[i]) << "auto size word " << i;
    EXPECT_EQ(WordAt(extent.margins, 4 * i), margins[i]) << "margin " << i;
  }
}

}  // namespace
