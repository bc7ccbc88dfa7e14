// The sample sheets: their sizes, their content and that they never change.
#include "tools/scansim/SampleSheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

namespace {

using scansim::SheetKind;

// The share of samples darker than `level`.
double DarkShare(const scansim::SheetImage& sheet, uint8_t level) {
  // Samples are counted, not pixels: a colour pixel adds up to three. The comparison is strict, so
  // a sample equal to the level is not dark. The sheet must hold at least one sample, or the share
  // is 0 / 0.
  const auto dark = std::count_if(sheet.pixels.begin(), sheet.pixels.end(), [level](uint8_t s) { return s < level; });
  return static_cast<double>(dark) / static_cast<double>(sheet.pixels.size());
}

TEST(SampleSheets, AnA4SheetHasItsSizeAtTheResolution) {
  const scansim::SheetImage gray = scansim::MakeA4Sheet(SheetKind::Text, 300, false);
  // A4 is 210 x 297 mm: at 300 dpi 2480.3 x 3507.9, at 200 dpi 1653.5 x 2338.6, each rounded to
  // the nearest pixel rather than cut.
  EXPECT_EQ(gray.width, 2480u);
  EXPECT_EQ(gray.height, 3508u);
  EXPECT_EQ(gray.samplesPerPixel, 1u);
  EXPECT_EQ(gray.pixels.size(), 2480u * 3508u);
  const scansim::SheetImage colour = scansim::MakeA4Sheet(SheetKind::Photo, 200, true);
  EXPECT_EQ(colour.width, 1654u);
  EXPECT_EQ(colour.height, 2339u);
  EXPECT_EQ(colour.pixels.size(), 3ull * 1654 * 2339);
}

TEST(SampleSheets, TextHasInkOnPaperBlankHasNoneAndPhotoSpansTheLevels) {
  const scansim::SheetImage text = scansim::MakeSheet(SheetKind::Text, 100, 60, 200, false);
  const double ink = DarkShare(text, 128);
  EXPECT_GT(ink, 0.01);
  EXPECT_LT(ink, 0.4);
  const scansim::SheetImage blank = scansim::MakeSheet(SheetKind::Blank, 100, 60, 200, false);
  // A share of exactly zero means that no sample lies below 230.
  EXPECT_EQ(DarkShare(blank, 230), 0.0);
  const auto [low, high] = std::minmax_element(blank.pixels.begin(), blank.pixels.end());
  // With the next check this holds the grain to between one and four levels: paper without grain
  // fails as well as paper with too much.
  EXPECT_LT(*high - *low, 5) << "a faint grain only";
  EXPECT_GT(*high - *low, 0);
  const scansim::SheetImage photo = scansim::MakeSheet(SheetKind::Photo, 100, 60, 200, true);
  const auto [dark, light] = std::minmax_element(photo.pixels.begin(), photo.pixels.end());
  EXPECT_LT(*dark, 80);
  EXPECT_GT(*light, 200);
  // Smooth: neighbours differ by little.
  uint32_t largest = 0;
  // x starts at 1 because each pixel is compared with its left neighbour, three samples back,
  // colour by colour. Only the middle line is looked at.
  for (uint32_t x = 1; x < photo.width; ++x) {
    const uint8_t* line = photo.Line(photo.height / 2);
    for (int c = 0; c < 3; ++c) largest = std::max<uint32_t>(largest, std::abs(line[3 * x + c] - line[3 * x - 3 + c]));
  }
  EXPECT_LE(largest, 4u);
}

TEST(SampleSheets, EverySheetIsTheSameOnEveryRunAndTheSeedChangesTheText) {
  const auto a = scansim::MakeSheet(SheetKind::Text, 50, 50, 150, false, 3);
  EXPECT_EQ(a.pixels, scansim::MakeSheet(SheetKind::Text, 50, 50, 150, false, 3).pixels);
  EXPECT_NE(a.pixels, scansim::MakeSheet(SheetKind::Text, 50, 50, 150, false, 4).pixels);
}

TEST(SampleSheets, TheBinarySheetIsBlackWhereTheSheetIsDark) {
  const auto text = scansim::MakeSheet(SheetKind::Text, 40, 40, 100, true);
  const std::vector<uint8_t> bits = scansim::BinarizeSheet(text);
  // Each line is padded to whole bytes: 40 mm at 100 dpi are 157 pixels, which take (157 + 7) / 8
  // = 20 bytes with three bits to spare.
  const uint32_t stride = (text.width + 7) / 8;
  ASSERT_EQ(bits.size(), uint64_t{stride} * text.height);
  for (uint32_t y = 0; y < text.height; y += 7) {
    for (uint32_t x = 0; x < text.width; ++x) {
      const uint8_t* p = text.Line(y) + 3 * x;
      const bool black = (p[0] + p[1] + p[2]) / 3 < 128;
      // The leftmost pixel is the highest bit and a set bit is black. Pixel 10 lies in byte 1,
      // shifted down by 7 - 2 = 5.
      ASSERT_EQ(((bits[y * stride + x / 8] >> (7 - x % 8)) & 1) != 0, black) << x << "," << y;
    }
  }
}

// Sheets of every geometry are made whole and inside their image: narrow
// ones (less than the text's two margins of 20 mm), tiny ones down to a
// single pixel or none, and odd sizes that round on their way to pixels.
TEST(SampleSheets, SheetsOfNarrowTinyAndOddSizesStayInsideTheirImage) {
  struct Size {
    double widthMm, heightMm;
    uint32_t resolution;
  };
  // The widths 39.9 and 40.1 lie on either side of the two text margins together. 0.05 mm at 300
  // dpi is 0.59 pixels and rounds to one, while a width of 0 gives an image with lines but no
  // samples.
  const Size sizes[] = {{30, 60, 300}, {39.9, 100, 300}, {40.1, 100, 200}, {1, 1, 300},       {0.05, 0.05, 300},
                        {0, 10, 300},  {211, 13, 600},   {7, 297, 150},    {215.9, 20.3, 300}};
  for (const Size& size : sizes) {
    for (SheetKind kind : {SheetKind::Text, SheetKind::Photo, SheetKind::Blank}) {
      for (bool colour : {false, true}) {
        const scansim::SheetImage sheet =
            scansim::MakeSheet(kind, size.widthMm, size.heightMm, size.resolution, colour, 5);
        const uint32_t width = static_cast<uint32_t>(std::lround(size.widthMm * size.resolution / 25.4));
        const uint32_t height = static_cast<uint32_t>(std::lround(size.heightMm * size.resolution / 25.4));
        const std::string where = scansim::SheetName(kind) + " " + std::to_string(size.widthMm) + "x" +
                                  std::to_string(size.heightMm) + (colour ? " colour" : " gray");
        EXPECT_EQ(sheet.width, width) << where;
        EXPECT_EQ(sheet.height, height) << where;
        // The buffer must match the stated geometry exactly. For the sheet of width 0 both sides
        // are zero.
        EXPECT_EQ(sheet.pixels.size(), uint64_t{sheet.BytesPerLine()} * sheet.height) << where;
      }
    }
  }
  // A text sheet too narrow for its margins is paper alone.
  const scansim::SheetImage narrow = scansim::MakeSheet(SheetKind::Text, 30, 60, 300, false);
  // 30 mm at 300 dpi are 354 pixels, fewer than the two margins of 236 each.
  EXPECT_EQ(DarkShare(narrow, 128), 0.0);
  // Just wider than its margins it carries ink within them.
  const scansim::SheetImage slim = scansim::MakeSheet(SheetKind::Text, 45, 60, 300, false);
  EXPECT_GT(DarkShare(slim, 128), 0.0);
  // 20 * 300 / 25.4 = 236.2, so 236 pixels. The slim sheet is 531 wide, which leaves 59 for text,
  // and the loop checks the right margin, columns 295 to 530. The width must not be less than the
  // margin, or the unsigned subtraction would wrap.
  const uint32_t margin = static_cast<uint32_t>(std::lround(20 * 300 / 25.4));
  for (uint32_t y = 0; y < slim.height; ++y) {
    for (uint32_t x = slim.width - margin; x < slim.width; ++x) ASSERT_GE(slim.Line(y)[x], 128) << x << "," << y;
  }
}

TEST(SampleSheets, ABatchCyclesTextPhotoBlank) {
  const std::vector<SheetKind> batch = scansim::BatchOfSheets(5);
  // Five sheets go once round the three kinds and begin again, so the fourth is text.
  const std::vector<SheetKind> expected = {SheetKind::Text, SheetKind::Photo, SheetKind::Blank, SheetKind::Text,
                                           SheetKind::Photo};
  EXPECT_EQ(batch, expected);
  EXPECT_EQ(scansim::SheetName(SheetKind::Photo), "photo");
}

}  // namespace
