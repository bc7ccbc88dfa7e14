// The calibration's support functions: the dummy pixels by position, the
// text dumps of one-line images and the split of a colour line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/ColorToRGB.h"
#include "calibration/OneLineImageLogs.h"
#include "calibration/SensorDummyPixel.h"
#include "TestLines.h"
#include "common/LogCapture.h"
#include "foundation/image/ImageTempFolder.h"

namespace {

// Checks three helpers of the calibration by their plain results: a table lookup, text dumps of
// image lines and the split of a colour line into three rasters. The dumps go to a temporary
// folder and are read back by prefix, since their names end in the time of writing; a test
// therefore uses a new prefix for each dump. The image tests build small lines whose sample values
// are easy to follow, then compare the text or the samples of each colour. Refusals are checked
// through the log and through what was left behind.
TEST(SensorDummyPixel, AnswersTheTablesEntryByResolutionSensorKindAndPosition) {
  struct Case {
    uint32_t resolution;
    uint32_t kind;
    uint32_t position;
    int32_t pixels;
  };
  // A combination without an entry answers 0 and not an error, as with kind 3 or position 3 at
  // 600. A 0 can therefore not be told apart from an entry of no pixels.
  for (const Case& c : {Case{600, 0, 1, 468}, Case{400, 0, 0, 0}, Case{300, 2, 2, 40}, Case{300, 0, 0, 11},
                        Case{300, 0, 2, 11}, Case{600, 1, 0, 48}, Case{600, 1, 1, 0}, Case{600, 1, 2, 32},
                        Case{600, 2, 2, 80}, Case{600, 3, 0, 0}, Case{600, 0, 3, 0}}) {
    SCOPED_TRACE(std::to_string(c.resolution) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.position));
    EXPECT_EQ(GetSensorDummyPixel(c.resolution, c.kind, c.position), c.pixels);
  }
}

struct LogsFixture : ::testing::Test {
  vyrtest::ImageTempFolder temp;

  // The text of the one file whose name starts with `prefix`.
  std::string OnlyFile(const std::string& prefix) {
    // Exactly one match is expected, so a prefix used twice within a test would fail here.
    std::vector<std::string> matching;
    for (const std::string& name : temp.Files())
      if (name.rfind(prefix, 0) == 0) matching.push_back(name);
    EXPECT_EQ(matching.size(), 1u) << prefix;
    // EXPECT_EQ lets the function go on, and matching[0] on an empty list would be undefined.
    // ASSERT_EQ cannot be used because the function returns a value.
    if (matching.size() != 1) return "<none>";
    EXPECT_EQ(matching[0].size(), prefix.size() + std::strlen("HHMMSS.mmm.log")) << matching[0];
    // Binary mode keeps the \r\n pairs; text mode on Windows would turn them into \n and the
    // comparisons would fail.
    std::ifstream file(temp.File(matching[0]), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(LogsFixture, TheFirstLineOfAnImageOneValueALine) {
  // The image is two lines high, yet four values are expected: the second line is not written.
  Line gray16(4, 16, 1, PIXEL_ORDER, {10, 300, 65535, 0}, 2);
  WriteImageLog(gray16.image, "Gray16_");
  EXPECT_EQ(OnlyFile("Gray16_"), "10\r\n300\r\n65535\r\n0\r\n");

  // The samples of a pixel are not grouped here; two pixels of three samples make six rows.
  Line rgb8(2, 8, 3, PIXEL_ORDER, {1, 2, 3, 4, 5, 6});
  WriteImageLog(rgb8.image, "Rgb8_");
  EXPECT_EQ(OnlyFile("Rgb8_"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");

  Line cut(4, 16, 1, PIXEL_ORDER, {7, 8, 9, 10});
  // Six of the eight bytes remain, room for three 16-bit values, while the width still says four.
  ASSERT_TRUE(cut.image.SetSize(6));
  WriteImageLog(cut.image, "Cut_");
  EXPECT_EQ(OnlyFile("Cut_"), "7\r\n8\r\n9\r\n") << "no more than the image holds";
}

TEST_F(LogsFixture, TwoImagesSideBySideInTheLayoutOfTheFirst) {
  Line a1(3, 16, 1, PIXEL_ORDER, {1, 2, 3});
  Line b1(3, 16, 1, PIXEL_ORDER, {4, 5, 6});
  WriteTwoImageLog(a1.image, b1.image, "Gray_");
  EXPECT_EQ(OnlyFile("Gray_"), "1\t4\r\n2\t5\r\n3\t6\r\n");

  Line a3(2, 16, 3, PIXEL_ORDER, {1, 2, 3, 4, 5, 6});
  Line b3(2, 16, 3, PIXEL_ORDER, {11, 12, 13, 14, 15, 16});
  // In pixel order a row is one pixel: the three samples of the first image, then the three of the
  // second.
  WriteTwoImageLog(a3.image, b3.image, "Rgb_");
  EXPECT_EQ(OnlyFile("Rgb_"), "1\t2\t3\t11\t12\t13\r\n4\t5\t6\t14\t15\t16\r\n");

  Line aLine(2, 16, 3, LINE_ORDER, {1, 2, 3, 4, 5, 6});
  Line bLine(2, 16, 3, LINE_ORDER, {6, 5, 4, 3, 2, 1});
  // In line order a row is one sample of each image, and the planes follow one another downwards,
  // so two pixels in three planes give six rows.
  WriteTwoImageLog(aLine.image, bLine.image, "Planes_");
  EXPECT_EQ(OnlyFile("Planes_"), "1\t6\r\n2\t5\r\n3\t4\r\n4\t3\r\n5\t2\r\n6\t1\r\n");

  Line a2(2, 16, 2, PIXEL_ORDER, {1, 2, 3, 4});
  Line b2(2, 16, 2, PIXEL_ORDER, {1, 2, 3, 4});
  WriteTwoImageLog(a2.image, b2.image, "Two_");
  EXPECT_EQ(OnlyFile("Two_"), "") << "two samples per pixel: an empty file";
}

TEST_F(LogsFixture, ASecondImageShorterThanTheFirstsLineIsRefusedWithoutAFile) {
  Line first(4, 16, 1, PIXEL_ORDER, {1, 2, 3, 4});
  Line second(2, 16, 1, PIXEL_ORDER, {1, 2});
  vyrtest::LogCapture log;
  // Four 16-bit samples need 8 bytes and the second image has 4. The check has to come before the
  // file is opened, or an empty file would remain.
  WriteTwoImageLog(first.image, second.image, "Short_");
  EXPECT_TRUE(temp.Files().empty());
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "WriteTwoImageLog, Short_: the images hold 8 and 4 bytes, 8 are needed"));

  Line eightBit(4, 8, 1, PIXEL_ORDER, {1, 2, 3, 4});
  WriteTwoImageLog(eightBit.image, first.image, "Bytes_");
  EXPECT_TRUE(temp.Files().empty()) << "an 8-bit line has half the bytes of its 16-bit samples";
}

TEST_F(LogsFixture, EverySixteenBitValueOfARaster) {
  rst::CVyrRaster raster;
  // Seven bytes are three values and one odd byte, which must not appear in the text.
  ASSERT_TRUE(raster.SetSize(7));
  // 513 has the bytes 1 and 2, so swapped bytes would read as 258; 40000 would turn negative if
  // read as signed.
  const uint16_t values[3] = {1, 513, 40000};
  std::memcpy(raster.GetPtr(), values, sizeof(values));
  WriteOneLineImageLog(raster, "Shading_");
  EXPECT_EQ(OnlyFile("OneLineImage_Shading_"), "1\r\n513\r\n40000\r\n");

  rst::CVyrRaster tiny;
  ASSERT_TRUE(tiny.SetSize(1));
  // One byte holds no value, but the file is still made, unlike after a refusal.
  WriteOneLineImageLog(tiny, "Tiny_");
  EXPECT_EQ(OnlyFile("OneLineImage_Tiny_"), "");
}

std::vector<uint16_t> Samples16(rst::CVyrRaster& raster) {
  // The division drops an odd last byte, and the check below skips the copy when there is nothing
  // to copy.
  std::vector<uint16_t> samples(raster.GetSize() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), raster.GetPtr(), samples.size() * 2);
  return samples;
}

TEST(ColorToRGB, APixelOrderLineGivesEachColourItsSamples) {
  Line line(2, 16, 3, PIXEL_ORDER, {1, 2, 3, 4, 5, 6});
  rst::CVyrRaster red, green, blue;
  EXPECT_TRUE(ColorToRGB(line.image, red, green, blue));
  EXPECT_EQ(red.GetSize(), 4u);
  // Red takes samples 0 and 3 of the interleaved line, the values 1 and 4; two 16-bit values are
  // the 4 bytes checked above.
  EXPECT_EQ(Samples16(red), (std::vector<uint16_t>{1, 4}));
  EXPECT_EQ(Samples16(green), (std::vector<uint16_t>{2, 5}));
  EXPECT_EQ(Samples16(blue), (std::vector<uint16_t>{3, 6}));
}

TEST(ColorToRGB, ALineOrderLineGivesEachColourItsPlane) {
  Line line(2, 16, 3, LINE_ORDER, {1, 2, 3, 4, 5, 6});
  // Two pixels of 2 bytes make 4 bytes a plane, so green starts at byte 4 and blue at byte 8.
  ASSERT_EQ(line.image.GetSync(), 4u) << "bytes per plane line";
  rst::CVyrRaster red, green, blue;
  EXPECT_TRUE(ColorToRGB(line.image, red, green, blue));
  EXPECT_EQ(Samples16(red), (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(Samples16(green), (std::vector<uint16_t>{3, 4}));
  EXPECT_EQ(Samples16(blue), (std::vector<uint16_t>{5, 6}));
}

TEST(ColorToRGB, WhatIsNotOneWholeColourLineIsRefusedAfterTheRastersAreSized) {
  struct Case {
    const char* name;
    int32_t bps;
    int32_t order;
    int32_t height;
    uint32_t cutTo;  // 0: the whole image
    const char* line;
  };
  for (const Case& c : {Case{"two lines high", 16, PIXEL_ORDER, 2, 0, "src.GetHeight() != 1"},
                        Case{"two plane lines high", 16, LINE_ORDER, 2, 0, "src.GetHeight() != 3 >> 2"},
                        Case{"8-bit pixel order", 8, PIXEL_ORDER, 1, 0,
                             "ColorToRGB, a pixel-order line of 8 bits and 3 samples is no 16-bit colour line"},
                        Case{"a pixel-order line cut short", 16, PIXEL_ORDER, 1, 10,
                             "ColorToRGB, the line of 2 pixels ends after 10 bytes"},
                        Case{"a line-order line cut short", 16, LINE_ORDER, 1, 11,
                             "ColorToRGB, the line of 4 bytes per plane ends after 11 bytes"},
                        Case{"an unknown order", 16, 2, 1, 0, "src.GetRGBOrder() unknown"}}) {
    SCOPED_TRACE(c.name);
    Line line(2, c.bps, 3, c.order, {1, 2, 3, 4, 5, 6}, c.height);
    // The cut comes after the line is built, so the image still describes a whole line of 12 bytes
    // while holding 10 or 11.
    if (c.cutTo != 0) {
      ASSERT_TRUE(line.image.SetSize(c.cutTo));
    }
    rst::CVyrRaster red, green, blue;
    vyrtest::LogCapture log;
    EXPECT_FALSE(ColorToRGB(line.image, red, green, blue));
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.line));
    // Two pixels of one colour: 4 bytes at 16 bits, 2 bytes at 8. A caller therefore cannot take a
    // sized raster as a sign of success and has to look at the return value.
    EXPECT_EQ(red.GetSize(), static_cast<uint32_t>(c.bps * 2 / 8));
    EXPECT_EQ(std::vector<uint8_t>(red.GetPtr(), red.GetPtr() + red.GetSize()), std::vector<uint8_t>(red.GetSize(), 0))
        << "sized, not filled";
  }
}

}  // namespace
