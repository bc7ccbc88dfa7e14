// Colour pages from a sensor whose red, green and blue lines read a little
// apart along the paper path (the simulator's offset lines), through the
// product as a driver asks them. With the colour-gap correction on, each
// page must equal the sheet read through the offset lines and realigned
// linearly (the product's step), through the sensor's colour matrix; with
// the correction cancelled it keeps the raw stream's fringes; at 600 dpi,
// where the scanner sends its lines aligned, the page is the plain sheet.
// Besides the exact pages, the fringes at the text's edges are measured:
// the realignment must at least halve them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/scansim/OffsetColourSensor.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

struct GapCase {
  const char* name;
  uint32_t resolution;
  bool duplex;
  bool correction;
  // The largest |R - G| or |B - G| the delivered pages may show and the
  // least their largest must reach (the raw stream's fringes).
  int fringeAtMost;
  int fringeAtLeast;
};

BatchSpec SpecOf(const GapCase& c) {
  BatchSpec spec;
  spec.sheets = 2;  // the text sheet (sharp strokes) and the photo sheet
  spec.duplex = c.duplex;
  spec.bitsPerPixel = 24;
  spec.resolution = c.resolution;
  spec.widthMm = 210;
  spec.heightMm = 60;
  spec.colourLinesApart = true;
  spec.colourGapCorrection = c.correction;
  // The fringes are judged at the levels read: filter mode 3 leaves the
  // product no tone curve, whose steep darks would widen them.
  spec.filterMode = 3;
  return spec;
}

// The largest difference between red or blue and green over a page.
int LargestFringe(const DeliveredPage& page) {
  int largest = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
    for (uint32_t x = 0; x < page.width; ++x) {
      const int r = line[3 * x], g = line[3 * x + 1], b = line[3 * x + 2];
      largest = std::max({largest, std::abs(r - g), std::abs(b - g)});
    }
  }
  return largest;
}

struct ColourGapBatches : endtoend::ProductFixture, ::testing::WithParamInterface<GapCase> {};

TEST_P(ColourGapBatches, PagesAreTheSheetRealignedOrLeftWithItsFringes) {
  const GapCase& c = GetParam();
  const BatchSpec spec = SpecOf(c);
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  int textFringe = 0;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const std::string where = "sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side);
    const std::string difference =
        endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page);
    if (!difference.empty()) faults.push_back(where + ": " + difference);
    if (scanned.sheet == 1) textFringe = std::max(textFringe, LargestFringe(scanned.page));
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.pages, spec.sheets * (spec.duplex ? 2 : 1));
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_LE(textFringe, c.fringeAtMost);
  EXPECT_GE(textFringe, c.fringeAtLeast);
}

// At 300 dpi red reads half a line ahead: a sharp stroke edge of the raw
// stream differs by half the ink's depth (the text sheet's darkest ink
// gives 101), and a linear realignment keeps a quarter step either side
// of it (51). The simulator's sensor reads at 300 and 600 dpi only.
const GapCase kGapCases[] = {
    {"Simplex300Realigned", 300, false, true, 52, 0},
    {"Duplex300Realigned", 300, true, true, 52, 0},
    {"Simplex300Cancelled", 300, false, false, 255, 101},
    // The scanner aligns its own lines at 600 dpi: gray inks stay gray.
    {"Simplex600Untouched", 600, false, true, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, ColourGapBatches, ::testing::ValuesIn(kGapCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

}  // namespace
