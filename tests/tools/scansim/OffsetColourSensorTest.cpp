// The colour sensor whose lines read apart along the paper path: where each
// colour line reads at each resolution, what the raw lines of a sheet hold,
// and what a linear realignment gives back.
#include "tools/scansim/OffsetColourSensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/scansim/DetectionSheets.h"

namespace {

using scansim::SheetImage;

constexpr uint8_t kBacking = 60;

// Black bars across a white colour sheet: lines [10, 20) and [30, 32)
// black, 8 pixels wide, 40 lines.
SheetImage BarSheet(uint32_t resolution) {
  SheetImage sheet = scansim::MakePlainSheet(8, 40, true, resolution, scansim::Gray(255));
  scansim::FillRect(sheet, scansim::SheetRect{0, 10, 8, 10}, scansim::Gray(0));
  scansim::FillRect(sheet, scansim::SheetRect{0, 30, 8, 2}, scansim::Gray(0));
  return sheet;
}

int Sample(const SheetImage& sheet, uint32_t y, uint32_t colour, uint32_t x = 3) {
  return sheet.Line(y)[3 * x + colour];
}

TEST(OffsetColourSensor, EachResolutionReadsItsColourLinesWhereTheSensorHasThem) {
  const struct {
    uint32_t resolution;
    int32_t red;
    int32_t blue;
  } cases[] = {{100, 40, -8}, {150, 40, -8}, {200, 40, -8}, {240, 32, 0}, {300, 32, 0},
               {400, 0, 0},   {600, 0, 0},   {250, 0, 0},   {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    const scansim::ColourLineLead lead = scansim::ColourLineLeadAt(c.resolution);
    EXPECT_EQ(lead.red, c.red);
    EXPECT_EQ(lead.green, 0);
    EXPECT_EQ(lead.blue, c.blue);
  }
}

TEST(OffsetColourSensor, At300DpiTheRedLineReadsHalfALineAheadAndTheBackingPastTheSheet) {
  const SheetImage sheet = BarSheet(300);
  const SheetImage raw = scansim::ReadThroughOffsetLines(sheet, 300, kBacking);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Sample(raw, y, 1), Sample(sheet, y, 1)) << "green is where the image records it";
    EXPECT_EQ(Sample(raw, y, 2), Sample(sheet, y, 2)) << "blue lies with green at 300 dpi";
    const int below = y + 1 < sheet.height ? Sample(sheet, y + 1, 0) : kBacking;
    EXPECT_EQ(Sample(raw, y, 0), (Sample(sheet, y, 0) + below + 1) / 2);
  }
  EXPECT_EQ(Sample(raw, 9, 0), 128) << "the line above a bar sees half of it";
  EXPECT_EQ(Sample(raw, 19, 0), 128) << "the bar's last line sees half the paper below";
  EXPECT_EQ(Sample(raw, 10, 0), 0);
}

TEST(OffsetColourSensor, At200DpiBlueReadsAnEighthOfALineBehind) {
  const SheetImage raw = scansim::ReadThroughOffsetLines(BarSheet(200), 200, kBacking);
  // Blue of line 10 takes 1/8 of line 9 (white) and 7/8 of line 10 (black).
  EXPECT_EQ(Sample(raw, 10, 2), (8 * 255 + 32) / 64);
  EXPECT_EQ(Sample(raw, 0, 2), (8 * kBacking + 56 * 255 + 32) / 64) << "above the sheet lies the backing";
  // Red of line 9 takes 40/64 of line 10 (black).
  EXPECT_EQ(Sample(raw, 9, 0), (24 * 255 + 32) / 64);
}

TEST(OffsetColourSensor, AlignedResolutionsAndGraySheetsReadAsTheyAre) {
  for (uint32_t resolution : {400u, 600u, 250u}) {
    const SheetImage sheet = BarSheet(resolution);
    EXPECT_EQ(scansim::ReadThroughOffsetLines(sheet, resolution, kBacking).pixels, sheet.pixels) << resolution;
    EXPECT_EQ(scansim::RealignOffsetLines(sheet, resolution).pixels, sheet.pixels) << resolution;
  }
  const SheetImage gray = scansim::MakePlainSheet(8, 8, false, 300, scansim::Gray(200));
  EXPECT_EQ(scansim::ReadThroughOffsetLines(gray, 300, kBacking).pixels, gray.pixels);
}

// Realigned, every red edge lies where green's does again (the red levels
// across an edge add up to green's), and what is left is the softening of
// two linear interpolations: a quarter step beside a sharp edge, against
// half a step raw.
TEST(OffsetColourSensor, ARealignedSheetHasItsRedEdgesBackWithGreens) {
  const SheetImage sheet = BarSheet(300);
  const SheetImage raw = scansim::ReadThroughOffsetLines(sheet, 300, 255);
  const SheetImage realigned = scansim::RealignOffsetLines(raw, 300);
  int rawWorst = 0, realignedWorst = 0;
  for (uint32_t y = 0; y < sheet.height; ++y) {
    rawWorst = std::max(rawWorst, std::abs(Sample(raw, y, 0) - Sample(raw, y, 1)));
    realignedWorst = std::max(realignedWorst, std::abs(Sample(realigned, y, 0) - Sample(realigned, y, 1)));
    EXPECT_EQ(Sample(realigned, y, 1), Sample(sheet, y, 1));
  }
  EXPECT_EQ(rawWorst, 128);
  EXPECT_EQ(realignedWorst, 64);
  for (const uint32_t edge : {10u, 20u}) {  // the wide bar's edges
    SCOPED_TRACE(edge);
    int rawShift = 0, realignedShift = 0;
    for (uint32_t y = edge - 3; y < edge + 3; ++y) {
      rawShift += Sample(raw, y, 0) - Sample(sheet, y, 1);
      realignedShift += Sample(realigned, y, 0) - Sample(sheet, y, 1);
    }
    EXPECT_GE(std::abs(rawShift), 127);
    EXPECT_LE(std::abs(realignedShift), 1);
  }
  // A slow ramp survives both interpolations to the level.
  SheetImage ramp = scansim::MakePlainSheet(2, 64, true, 300, scansim::Gray(0));
  for (uint32_t y = 0; y < 64; ++y) scansim::FillRect(ramp, {0, y, 2, 1}, scansim::Gray(static_cast<uint8_t>(4 * y)));
  const SheetImage back = scansim::RealignOffsetLines(scansim::ReadThroughOffsetLines(ramp, 300, 255), 300);
  for (uint32_t y = 1; y + 1 < 64; ++y) EXPECT_EQ(Sample(back, y, 0, 1), 4 * static_cast<int>(y)) << y;
}

}  // namespace
