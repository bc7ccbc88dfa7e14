// The statistics of one-line images, in both colour layouts and for one
// channel, and the images they refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestLines.h"
#include "calibration/LineStatistics.h"
#include "common/LogCapture.h"

namespace {

struct Colors {
  uint16_t red = 0xEEEE, green = 0xEEEE, blue = 0xEEEE;
  std::vector<uint16_t> All() const { return {red, green, blue}; }
};

TEST(LineStatistics, LineOrderPlanesGiveTheirOwnMaximaAndMinima) {
  // Two pixels a plane: red 3000 and 12, green 2900 and 40, blue 31 and 3100.
  Line line(2, 16, 3, LINE_ORDER, {3000, 12, 2900, 40, 31, 3100});
  Colors max;
  EXPECT_EQ(GetMaxRGB(line.image, max.red, max.green, max.blue), 3100);
  EXPECT_EQ(max.All(), (std::vector<uint16_t>{3000, 2900, 3100}));
  Colors min;
  EXPECT_EQ(GetMinRGB(line.image, min.red, min.green, min.blue), 12);
  EXPECT_EQ(min.All(), (std::vector<uint16_t>{12, 40, 31}));
  EXPECT_EQ(GetImageMinData(line.image), 12);
  Colors average;
  EXPECT_EQ(GetAverageRGB(line.image, average.red, average.green, average.blue), (1506 + 1470 + 1565) / 3);
  EXPECT_EQ(average.All(), (std::vector<uint16_t>{1506, 1470, 1565}));
}

TEST(LineStatistics, PixelOrderWalksEveryLineForItsExtremes) {
  // Two lines of two pixels; the second line holds the extremes.
  Line image(2, 16, 3, PIXEL_ORDER, {10, 20, 30, 11, 21, 31, 5, 99, 30, 12, 22, 300}, 2);
  Colors max;
  EXPECT_EQ(GetMaxRGB(image.image, max.red, max.green, max.blue), 300);
  EXPECT_EQ(max.All(), (std::vector<uint16_t>{12, 99, 300}));
  Colors min;
  EXPECT_EQ(GetMinRGB(image.image, min.red, min.green, min.blue), 5);
  EXPECT_EQ(min.All(), (std::vector<uint16_t>{5, 20, 30}));
  EXPECT_EQ(GetImageMinData(image.image), 10) << "the first line only";
}

TEST(LineStatistics, AveragesTruncateEachLineThenTheLines) {
  // Blue: the lines average 1 (1, 2) and 2 (2, 3), their mean 1, where the
  // mean of all four samples is 2. Red and green: 1 and 2, 1 and 1.
  Line image(2, 16, 3, PIXEL_ORDER, {1, 1, 1, 2, 2, 2, 1, 2, 2, 3, 1, 3}, 2);
  Colors average;
  const uint16_t all = GetAverageRGB(image.image, average.red, average.green, average.blue);
  EXPECT_EQ(average.All(), (std::vector<uint16_t>{1, 1, 1}));
  EXPECT_EQ(all, 1);
}

TEST(LineStatistics, OneChannelAnswersWithoutWritingTheColourOutputs) {
  Line gray(4, 16, 1, PIXEL_ORDER, {400, 7, 9000, 100, 1, 1, 1, 1}, 2);
  Colors untouched;
  EXPECT_EQ(GetMaxRGB(gray.image, untouched.red, untouched.green, untouched.blue), 9000) << "first line";
  EXPECT_EQ(GetMinRGB(gray.image, untouched.red, untouched.green, untouched.blue), 7);
  EXPECT_EQ(untouched.All(), (std::vector<uint16_t>{0xEEEE, 0xEEEE, 0xEEEE}));
  EXPECT_EQ(GetImageMinData(gray.image), 7);
  Colors average;
  // Line averages 2376 and 1; their mean 1188.
  EXPECT_EQ(GetAverageRGB(gray.image, average.red, average.green, average.blue), 1188);
  EXPECT_EQ(average.All(), (std::vector<uint16_t>{1188, 1188, 1188}));
}

TEST(LineStatistics, OtherDepthsAndImagesShorterThanTheirLinesGiveZero) {
  Line eightBit(4, 8, 3, PIXEL_ORDER, std::vector<uint16_t>(12, 0x80));
  // A 16-bit image whose buffer was cut below its second line.
  Line cut(2, 16, 3, PIXEL_ORDER, std::vector<uint16_t>(12, 500), 2);
  ASSERT_TRUE(cut.image.SetSize(16));
  for (CVyrImageRaster* image : {&eightBit.image, &cut.image}) {
    vyrtest::LogCapture log;
    Colors outputs;
    EXPECT_EQ(GetMaxRGB(*image, outputs.red, outputs.green, outputs.blue), 0);
    EXPECT_EQ(outputs.All(), (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(GetAverageRGB(*image, outputs.red, outputs.green, outputs.blue), 0);
    bool told = false;
    for (const auto& line : log.Lines()) told = told || line.level == CLogFile::kLevelError;
    EXPECT_TRUE(told);
  }
  EXPECT_EQ(GetImageMinData(eightBit.image), 0);
  EXPECT_EQ(GetImageMinData(cut.image), 500) << "the first line is whole";
}

}  // namespace
