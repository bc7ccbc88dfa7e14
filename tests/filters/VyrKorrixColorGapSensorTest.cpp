// The Korrix band filter's colour-gap step against the simulator's colour
// sensor, whose lines read apart along the paper path: black bars on white
// read through the offset lines come out of the step with red back on
// green's edges at 300 dpi, and at 600 dpi, where the scanner sends its
// lines aligned, the step leaves the page to the scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/DetectionSheets.h"
#include "tools/scansim/OffsetColourSensor.h"

namespace {

using namespace filtertest;

constexpr uint32_t kWidth = 48;
constexpr uint32_t kLines = 200;
constexpr uint8_t kBacking = 255;  // white paper runs past the window

// Black bars 12 lines high every 40 lines, and a 2-line rule, on white.
scansim::SheetImage BarSheet(uint32_t resolution) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(kWidth, kLines, true, resolution, scansim::Gray(255));
  for (uint32_t y = 20; y + 12 <= 160; y += 40) scansim::FillRect(sheet, {0, y, kWidth, 12}, scansim::Gray(0));
  scansim::FillRect(sheet, {0, 180, kWidth, 2}, scansim::Gray(0));
  return sheet;
}

// The largest |R - G| and |B - G| of the page.
struct Fringe {
  int red = 0;
  int blue = 0;
};
Fringe WorstFringe(const std::vector<uint8_t>& pixels) {
  Fringe worst;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    worst.red = std::max(worst.red, std::abs(pixels[i] - pixels[i + 1]));
    worst.blue = std::max(worst.blue, std::abs(pixels[i + 2] - pixels[i + 1]));
  }
  return worst;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int largest = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

struct ScannedBars {
  explicit ScannedBars(uint32_t resolution, bool cancelled = false) {
    m.SetWindows(1, 1);
    for (uint32_t source : {D, S}) m.SetResolution(source, F, 0, resolution, resolution);
    m.SetFilterValue("CancelColorGap", cancelled ? 1 : 0);
    raw = scansim::ReadThroughOffsetLines(BarSheet(resolution), resolution, kBacking);
    pixtest::LoadImage(page, raw);
    SetKeys(page, 0, 0);
  }
  bool Correct() {
    CVyrKorrixFilter filter(&m.Model());
    return filter.RunStep(ProcessList_ColorGapCorrect, page, 0);
  }
  FilterModel m;
  scansim::SheetImage raw;
  CVyrImageRasterAndInformation page;
};

TEST(KorrixColorGapThroughTheSensor, At300DpiRedComesBackToGreensEdges) {
  ScannedBars scanned(300);
  const Fringe before = WorstFringe(scanned.raw.pixels);
  ASSERT_GT(before.red, 100) << "half a line off, a sharp edge leaves half a step of red";
  ASSERT_TRUE(scanned.Correct());
  const std::vector<uint8_t> corrected = Bytes(scanned.page);
  // What a linear realignment of the sensor's lines gives: red on green's
  // edges, a quarter step beside each sharp edge from the two
  // interpolations, blue untouched.
  EXPECT_LE(LargestDifference(corrected, scansim::RealignOffsetLines(scanned.raw, 300).pixels), 1);
  const Fringe after = WorstFringe(corrected);
  EXPECT_LE(after.red, 64);
  EXPECT_EQ(after.blue, 0);
  EXPECT_EQ(scanned.page.GetProcessFlag(ProcessList_ColorGapCorrect), uint32_t{VYR_PROCESS_DONE});
}

TEST(KorrixColorGapThroughTheSensor, CancelledTheFringesStay) {
  ScannedBars scanned(300, true);
  ASSERT_TRUE(scanned.Correct());
  EXPECT_EQ(Bytes(scanned.page), scanned.raw.pixels);
  EXPECT_GT(WorstFringe(Bytes(scanned.page)).red, 100);
}

// From 400 dpi up the scanner aligns its lines itself and the step is not
// selected: the bars come through as the sheet has them.
TEST(KorrixColorGapThroughTheSensor, At600DpiTheScannersAlignedLinesPassUntouched) {
  ScannedBars scanned(600);
  EXPECT_EQ(scanned.raw.pixels, BarSheet(600).pixels);
  vyrtest::LogCapture log;
  ASSERT_TRUE(scanned.Correct());
  EXPECT_TRUE(log.Contains("CVyrFilter::GetFilterState_ColorGapCorrect, NOTSELECTED(YResolution>=400)"));
  EXPECT_EQ(Bytes(scanned.page), scanned.raw.pixels);
  const Fringe after = WorstFringe(Bytes(scanned.page));
  EXPECT_EQ(after.red, 0);
  EXPECT_EQ(after.blue, 0);
}

}  // namespace
