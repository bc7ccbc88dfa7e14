// The sample sheets: their sizes, their content and that they never change.
#include "tools/scansim/SampleSheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

using scansim::SheetKind;

// The share of samples darker than `level`.
double DarkShare(const scansim::SheetImage& sheet, uint8_t level) {
  const auto dark = std::count_if(sheet.pixels.begin(), sheet.pixels.end(), [level](uint8_t s) { return s < level; });
  return static_cast<double>(dark) / static_cast<double>(sheet.pixels.size());
}

TEST(SampleSheets, AnA4SheetHasItsSizeAtTheResolution) {
  const scansim::SheetImage gray = scansim::MakeA4Sheet(SheetKind::Text, 300, false);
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
  EXPECT_EQ(DarkShare(blank, 230), 0.0);
  const auto [low, high] = std::minmax_element(blank.pixels.begin(), blank.pixels.end());
  EXPECT_LT(*high - *low, 5) << "a faint grain only";
  EXPECT_GT(*high - *low, 0);
  const scansim::SheetImage photo = scansim::MakeSheet(SheetKind::Photo, 100, 60, 200, true);
  const auto [dark, light] = std::minmax_element(photo.pixels.begin(), photo.pixels.end());
  EXPECT_LT(*dark, 80);
  EXPECT_GT(*light, 200);
  // Smooth: neighbours differ by little.
  uint32_t largest = 0;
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
  const uint32_t stride = (text.width + 7) / 8;
  ASSERT_EQ(bits.size(), uint64_t{stride} * text.height);
  for (uint32_t y = 0; y < text.height; y += 7) {
    for (uint32_t x = 0; x < text.width; ++x) {
      const uint8_t* p = text.Line(y) + 3 * x;
      const bool black = (p[0] + p[1] + p[2]) / 3 < 128;
      ASSERT_EQ(((bits[y * stride + x / 8] >> (7 - x % 8)) & 1) != 0, black) << x << "," << y;
    }
  }
}

TEST(SampleSheets, ABatchCyclesTextPhotoBlank) {
  const std::vector<SheetKind> batch = scansim::BatchOfSheets(5);
  const std::vector<SheetKind> expected = {SheetKind::Text, SheetKind::Photo, SheetKind::Blank, SheetKind::Text,
                                           SheetKind::Photo};
  EXPECT_EQ(batch, expected);
  EXPECT_EQ(scansim::SheetName(SheetKind::Photo), "photo");
}

}  // namespace
