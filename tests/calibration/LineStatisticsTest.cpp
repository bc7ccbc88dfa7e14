// The statistics of one-line images, in both colour layouts and for one
// channel, and the images they refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calibration/LineStatistics.h"
#include "common/LogCapture.h"

namespace {

// A 16-bit image of the given layout with its samples in storage order (for
// line order: per line red, green and blue planes of `width` samples).
struct Image16 {
  CVyrImageRaster image;
  Image16(int32_t width, int32_t height, int32_t spp, int32_t order, const std::vector<uint16_t>& samples,
          int32_t bps = 16) {
    VYRIMAGEINFO info;
    info.lWidth = width;
    info.lHeight = height;
    info.lBps = bps;
    info.lSpp = spp;
    info.lRGBOrder = order;
    if (order == LINE_ORDER) info.lSync = width * bps / 8;
    EXPECT_TRUE(image.CreateImageEx(&info));
    EXPECT_EQ(image.GetSize(), samples.size() * 2) << "the samples fill the image";
    std::memcpy(image.GetPtr(), samples.data(), std::min<size_t>(image.GetSize(), samples.size() * 2));
  }
};

struct Colors {
  uint16_t red = 0xEEEE, green = 0xEEEE, blue = 0xEEEE;
  std::vector<uint16_t> All() const { return {red, green, blue}; }
};

TEST(LineStatistics, LineOrderPlanesGiveTheirOwnMaximaAndMinima) {
  // Two pixels a plane: red 3000 and 12, green 2900 and 40, blue 31 and 3100.
  Image16 line(2, 1, 3, LINE_ORDER, {3000, 12, 2900, 40, 31, 3100});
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
  Image16 image(2, 2, 3, PIXEL_ORDER, {10, 20, 30, 11, 21, 31, 5, 99, 30, 12, 22, 300});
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
  Image16 image(2, 2, 3, PIXEL_ORDER, {1, 1, 1, 2, 2, 2, 1, 2, 2, 3, 1, 3});
  Colors average;
  const uint16_t all = GetAverageRGB(image.image, average.red, average.green, average.blue);
  EXPECT_EQ(average.All(), (std::vector<uint16_t>{1, 1, 1}));
  EXPECT_EQ(all, 1);
}

TEST(LineStatistics, OneChannelAnswersWithoutWritingTheColourOutputs) {
  Image16 gray(4, 2, 1, PIXEL_ORDER, {400, 7, 9000, 100, 1, 1, 1, 1});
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
  Image16 eightBit(4, 1, 3, PIXEL_ORDER, std::vector<uint16_t>(6, 0x8080), 8);
  // A 16-bit image whose buffer was cut below its second line.
  Image16 cut(2, 2, 3, PIXEL_ORDER, std::vector<uint16_t>(12, 500));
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
