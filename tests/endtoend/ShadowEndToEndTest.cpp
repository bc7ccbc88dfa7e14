// The shadow beyond a sheet's edge through the product as a driver asks
// for its removal: the sheets are shorter than the window, the edge the
// light comes from casts a dark band on the backing beside the paper (on
// the back, below the paper, inside the window), the scanner reports the
// paper's extent, and the host asks the product to remove the shadow.
// Every page must arrive with the band gone into the paper beside it and
// every other line as the sheet has it (the front, with no band in its
// window, exactly). The product asks the scanner to read 10 mm ahead of the
// sheet to see the backing there and drops those lines again: a page
// shifted by them (118 lines at 300 dpi) shows here as a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/scansim/EdgeShadow.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

// How far from the paper beside it the band may still lie.
constexpr int kBandWithin = 4;

struct ShadowCase {
  const char* name;
  bool duplex;
};

BatchSpec SpecOf(const ShadowCase& c) {
  BatchSpec spec;
  spec.sheets = 1;  // the text sheet: paper at its edges
  spec.duplex = c.duplex;
  spec.bitsPerPixel = 8;
  spec.resolution = 300;
  spec.widthMm = 210;
  spec.heightMm = 60;
  spec.edgeShadow = true;
  return spec;
}

// The lines of the band on a page of the batch: below the paper on the
// back, none on the front.
struct Band {
  uint32_t first;
  uint32_t end;
  uint32_t paperLine;  // the paper's line next to the band
};
Band BandOf(const BatchSpec& spec, uint32_t side, uint32_t height) {
  const uint32_t paperEnd = height - vyrhost::ShadowMarginLines(spec);
  if (side == 0) return Band{paperEnd, paperEnd, paperEnd - 1};
  return Band{paperEnd, paperEnd + scansim::EdgeShadowAt(spec.resolution).lines, paperEnd - 1};
}

uint8_t At(const DeliveredPage& page, uint32_t x, uint32_t y) { return page.data[uint64_t{y} * page.bytesPerLine + x]; }

// What is wrong with the page: a band line farther than kBandWithin from
// the paper next to it, or any other line unlike the sheet's.
std::string JudgeShadowPage(const BatchSpec& spec, const vyrhost::ScannedPage& scanned) {
  const DeliveredPage& page = scanned.page;
  const std::string where = "sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side);
  DeliveredPage expected = vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side);
  if (page.width != expected.width || page.height != expected.height || page.bitsPerPixel != 8)
    return where + ": not the sheet's size or depth";
  const Band band = BandOf(spec, scanned.side, page.height);
  int farthest = 0;
  for (uint32_t y = band.first; y < band.end; ++y) {
    for (uint32_t x = 0; x < page.width; ++x) {
      farthest = std::max(farthest, std::abs(At(page, x, y) - At(expected, x, band.paperLine)));
      // The band's lines judged here, the rest against the sheet.
      expected.data[uint64_t{y} * expected.bytesPerLine + x] = At(page, x, y);
    }
  }
  if (farthest > kBandWithin) return where + ": the band lies " + std::to_string(farthest) + " from the paper";
  const std::string difference = endtoend::FirstDifference(expected, page);
  return difference.empty() ? "" : where + ": " + difference;
}

struct ShadowBatches : endtoend::ProductFixture, ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowBatches, TheEdgesShadowGoesIntoThePaperAndTheRestArrivesAsTheSheet) {
  const BatchSpec spec = SpecOf(GetParam());
  // The back the scanner reads has the band, far from the paper beside it.
  const scansim::SheetImage read =
      vyrhost::SheetOnShadowedBacking(spec, vyrhost::SourceSheet(spec, 1, 1), 1, true);
  const Band backBand = BandOf(spec, 1, read.height);
  ASSERT_GT(std::abs(read.Line(backBand.first)[0] - read.Line(backBand.paperLine)[0]), 100);

  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const std::string fault = JudgeShadowPage(spec, scanned);
    if (!fault.empty()) faults.push_back(fault);
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.pages, spec.sheets * (spec.duplex ? 2 : 1));
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

const ShadowCase kShadowCases[] = {{"Simplex", false}, {"Duplex", true}};  // the front alone; front and back

INSTANTIATE_TEST_SUITE_P(EndToEnd, ShadowBatches, ::testing::ValuesIn(kShadowCases),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.name); });

}  // namespace
