// The shadow band beyond a sheet's edge: where it lies for each side of
// the edge, and a band that would reach past the sheet.
#include "tools/scansim/EdgeShadow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/scansim/DetectionSheets.h"

namespace {

// The level of every line of a gray sheet (its first pixel's).
std::vector<int> Lines(const scansim::SheetImage& sheet) {
  std::vector<int> levels;
  for (uint32_t y = 0; y < sheet.height; ++y) levels.push_back(sheet.Line(y)[0]);
  return levels;
}

TEST(EdgeShadow, TheBandLiesRightBeyondTheEdgeOnTheBacking) {
  EXPECT_EQ(scansim::EdgeShadowAt(300).lines, 12u);
  EXPECT_EQ(scansim::EdgeShadowAt(600).lines, 24u);
  EXPECT_EQ(scansim::EdgeShadowAt(10).lines, 1u) << "at least a line";
  const scansim::EdgeShadow band{2, 9};
  const struct {
    uint32_t edge;
    bool above;
    std::vector<int> levels;
  } cases[] = {
      {3, true, {1, 9, 9, 1, 1, 1}},
      {1, true, {9, 1, 1, 1, 1, 1}},   // cut at the first line
      {3, false, {1, 1, 1, 9, 9, 1}},
      {5, false, {1, 1, 1, 1, 1, 9}},  // cut at the last
      {6, false, {1, 1, 1, 1, 1, 1}},  // past the sheet
  };
  for (const auto& c : cases) {
    scansim::SheetImage sheet = scansim::MakePlainSheet(2, 6, false, 300, scansim::Gray(1));
    scansim::CastEdgeShadow(sheet, c.edge, c.above, band);
    EXPECT_EQ(Lines(sheet), c.levels) << c.edge << (c.above ? " above" : " below");
  }
  const scansim::SheetImage shadowed = scansim::MakeShadowedSheet(1, 40, 100, true, 10, 20, false, 200, 250);
  EXPECT_EQ(shadowed.Line(9)[0], 250);
  EXPECT_EQ(shadowed.Line(10)[2], 200);
  EXPECT_EQ(shadowed.Line(29)[1], 200);
  EXPECT_EQ(shadowed.Line(30)[0], 120);
  EXPECT_EQ(shadowed.Line(33)[0], 120);
  EXPECT_EQ(shadowed.Line(34)[0], 250);
}

}  // namespace
