// The dot sheets: every dot stands alone (its eight neighbours of the
// other colour, no other pixel of its colour within three pixels), the
// clean sheet differs from the dotted one at the dots alone, both colours
// get dots, and the sheet is the same for a seed on every run.
#include "tools/scansim/DotSheets.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

uint8_t At(const scansim::SheetImage& sheet, uint32_t x, uint32_t y) {
  return sheet.pixels[(uint64_t{y} * sheet.width + x) * sheet.samplesPerPixel];
}

TEST(DotSheets, EveryDotStandsAloneAndTheCleanSheetLacksOnlyTheDots) {
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour" : "gray");
    const scansim::DotSheet made = scansim::MakeDotSheet(900, 700, 300, colour, 5);
    ASSERT_EQ(made.sheet.width, 900u);
    ASSERT_EQ(made.sheet.height, 700u);
    ASSERT_FALSE(made.blocks.empty());
    // About one a square tenth of an inch: 30 x 30 pixels at 300 dpi.
    EXPECT_GT(made.dots, 900u * 700 / 900 / 2);
    uint32_t differing = 0, specks = 0, holes = 0;
    for (uint32_t y = 0; y < made.sheet.height; ++y) {
      for (uint32_t x = 0; x < made.sheet.width; ++x) {
        const uint8_t level = At(made.sheet, x, y);
        if (level == At(made.clean, x, y)) continue;
        ++differing;
        (level == 0 ? specks : holes) += 1;
        ASSERT_TRUE(x >= 3 && y >= 3 && x + 3 < made.sheet.width && y + 3 < made.sheet.height) << x << "," << y;
        for (uint32_t v = y - 3; v <= y + 3; ++v) {
          for (uint32_t u = x - 3; u <= x + 3; ++u) {
            if (u == x && v == y) continue;
            ASSERT_NE(At(made.sheet, u, v), level) << x << "," << y << " near " << u << "," << v;
          }
        }
      }
    }
    EXPECT_EQ(differing, made.dots);
    EXPECT_GT(specks, 0u) << "no black dot on the paper";
    EXPECT_GT(holes, 0u) << "no white dot in a block";
  }
  EXPECT_EQ(scansim::MakeDotSheet(600, 400, 300, false, 2).sheet.pixels,
            scansim::MakeDotSheet(600, 400, 300, false, 2).sheet.pixels);
  EXPECT_NE(scansim::MakeDotSheet(600, 400, 300, false, 2).sheet.pixels,
            scansim::MakeDotSheet(600, 400, 300, false, 3).sheet.pixels);
}

TEST(DotSheets, ASheetTooSmallForItsBordersHasNoDots) {
  const scansim::DotSheet made = scansim::MakeDotSheet(40, 40, 300, false, 1);
  EXPECT_EQ(made.dots, 0u);
  EXPECT_EQ(made.sheet.pixels, made.clean.pixels);
}

}  // namespace
