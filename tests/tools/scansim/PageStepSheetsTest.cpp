// The page steps' sheets: fibres are faint strands of the asked length at
// seeded places, the same on every run; the font text sheet has lines of
// ink inside its margin.
#include "tools/scansim/PageStepSheets.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

uint32_t CountBelow(const scansim::SheetImage& sheet, uint8_t level) {
  uint32_t count = 0;
  for (uint8_t value : sheet.pixels) count += value < level ? 1 : 0;
  return count;
}

TEST(PageStepSheets, FibresAreFaintStrandsAtSeededPlaces) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(400, 300, false, 300, scansim::Gray(240));
  scansim::AddFibres(sheet, 20, 15, 40, 3);
  const uint32_t touched = CountBelow(sheet, 240);
  // A strand may cross itself or another, or leave the sheet, but most of
  // its 15 steps darken a pixel of their own.
  EXPECT_GT(touched, 20u * 15 / 2);
  EXPECT_LE(touched, 20u * 15);
  EXPECT_EQ(CountBelow(sheet, 160), 0u) << "two strands crossing darken by 80 at most";
  scansim::SheetImage again = scansim::MakePlainSheet(400, 300, false, 300, scansim::Gray(240));
  scansim::AddFibres(again, 20, 15, 40, 3);
  EXPECT_EQ(again.pixels, sheet.pixels);
  scansim::SheetImage other = scansim::MakePlainSheet(400, 300, false, 300, scansim::Gray(240));
  scansim::AddFibres(other, 20, 15, 40, 4);
  EXPECT_NE(other.pixels, sheet.pixels);
}

TEST(PageStepSheets, TheFontTextLiesInsideTheMargin) {
  const scansim::SheetImage sheet = scansim::MakeFontTextSheet(900, 600, 300, false, 1);
  uint32_t inkInMargin = 0;
  uint32_t ink = 0;
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      if (sheet.Line(y)[x] >= 128) continue;
      ++ink;
      if (x < 100 || y < 100 || x >= 800 || y >= 500) ++inkInMargin;
    }
  }
  EXPECT_GT(ink, 900u * 600 / 100) << "lines of text";
  EXPECT_EQ(inkInMargin, 0u);
}

// Specks darken paper alone, one pixel at most in each 2 x 2 block, so a
// copy averaged to half the resolution reads as the sheet without them.
TEST(PageStepSheets, SpecksLeaveInkAndVanishWhenBlocksAreAveraged) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(200, 120, false, 600, scansim::Gray(255));
  scansim::FillRect(sheet, {40, 0, 30, 120}, scansim::Gray(0));
  const scansim::SheetImage clean = sheet;
  scansim::AddSpecks(sheet, {10, 10, 180, 100}, 60, 4);
  uint32_t specks = 0;
  for (uint32_t y = 0; y < sheet.height; y += 2) {
    for (uint32_t x = 0; x < sheet.width; x += 2) {
      uint32_t inBlock = 0, sum = 0, cleanSum = 0;
      for (uint32_t v = y; v < y + 2; ++v) {
        for (uint32_t u = x; u < x + 2; ++u) {
          const uint8_t level = sheet.Line(v)[u], was = clean.Line(v)[u];
          if (level != was) {
            ++inBlock;
            EXPECT_EQ(was, 255) << "ink changed at " << u << "," << v;
            EXPECT_TRUE(u >= 10 && u < 190 && v >= 10 && v < 110) << "outside the area at " << u << "," << v;
          }
          sum += level;
          cleanSum += was;
        }
      }
      EXPECT_LE(inBlock, 1u) << x << "," << y;
      specks += inBlock;
      EXPECT_EQ(sum / 4 < 128, cleanSum / 4 < 128) << x << "," << y;
    }
  }
  // A fifth of the blocks of paper in the area: 90 x 50 blocks, 15 of each 90 ink.
  EXPECT_GT(specks, 90u * 50 * 75 / 90 / 5 * 2 / 3);
  EXPECT_LT(specks, 90u * 50 * 75 / 90 / 5 * 4 / 3);
}

}  // namespace
