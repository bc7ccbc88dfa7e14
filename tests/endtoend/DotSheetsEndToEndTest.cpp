// The noise filter of 1-bit pages through the product as a driver asks
// for it: the feeder holds dot sheets (black blocks, lone black dots on
// the paper and lone white ones in the blocks), the host asks the filter
// at a level, and each page arrives as the host should receive it: at
// levels 1 and 2 the sheet without its dots, to the pixel; at level 3 also
// without the blocks' corner pixels (five of their eight neighbours are
// paper, enough to flip at that level); not asked, or on a gray page, the
// dots arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/scansim/DotSheets.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;
using vyrhost::DotSheets;

struct Pixel {
  uint32_t x;
  uint32_t y;
  bool operator==(const Pixel&) const = default;
};

bool BitAt(const DeliveredPage& page, uint32_t x, uint32_t y) {
  const uint8_t byte = page.data[uint64_t{y} * page.bytesPerLine + x / 8];
  return ((byte >> (7 - x % 8)) & 1) != (page.pixelFlavor != 0 ? 1 : 0);
}

// The pixels two 1-bit pages of one size differ at (black read through
// each page's flavour).
std::vector<Pixel> DifferingPixels(const DeliveredPage& a, const DeliveredPage& b) {
  std::vector<Pixel> differing;
  for (uint32_t y = 0; y < a.height; ++y) {
    for (uint32_t x = 0; x < a.width; ++x) {
      if (BitAt(a, x, y) != BitAt(b, x, y)) differing.push_back({x, y});
    }
  }
  return differing;
}

// The four corner pixels of every block of a sheet's dot sheet.
std::vector<Pixel> BlockCorners(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  const scansim::DotSheet made = scansim::MakeDotSheet(vyrhost::WindowPixels(spec.widthMm, spec.resolution),
                                                       vyrhost::WindowPixels(spec.heightMm, spec.resolution),
                                                       spec.resolution, false, sheet * 2 + side);
  std::vector<Pixel> corners;
  for (const scansim::SheetRect& block : made.blocks) {
    const uint32_t right = block.x + block.width - 1, bottom = block.y + block.height - 1;
    corners.insert(corners.end(), {{block.x, block.y}, {right, block.y}, {block.x, bottom}, {right, bottom}});
  }
  // In the order the page's lines give them.
  std::sort(corners.begin(), corners.end(),
            [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return corners;
}

enum class Arrives { WithItsDots, WithoutItsDots, WithoutDotsNorBlockCorners };

struct DotCase {
  const char* name;
  uint32_t bitsPerPixel;
  bool duplex;
  uint32_t level;  // 0: the filter not asked
  Arrives arrives;
};

struct DotBatches : endtoend::ProductFixture, ::testing::WithParamInterface<DotCase> {};

TEST_P(DotBatches, EachPageArrivesAsTheFilterLeavesIt) {
  BatchSpec spec;
  spec.sheets = 2;
  spec.duplex = GetParam().duplex;
  spec.bitsPerPixel = GetParam().bitsPerPixel;
  spec.heightMm = 80;
  spec.dotSheets = DotSheets::Dotted;
  spec.emberyLevel = GetParam().level;
  BatchSpec clean = spec;
  clean.dotSheets = DotSheets::WithoutDots;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const std::string where = "sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side);
    const DeliveredPage dotted = vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side);
    const DeliveredPage withoutDots = vyrhost::ExpectedPage(clean, scanned.sheet, scanned.side);
    std::string difference;
    switch (GetParam().arrives) {
      case Arrives::WithItsDots:
        difference = endtoend::FirstDifference(dotted, scanned.page);
        break;
      case Arrives::WithoutItsDots:
        difference = endtoend::FirstDifference(withoutDots, scanned.page);
        break;
      case Arrives::WithoutDotsNorBlockCorners: {
        difference = endtoend::FirstDifference(withoutDots, scanned.page);
        if (difference.rfind("size", 0) == 0) break;
        const std::vector<Pixel> corners = BlockCorners(spec, scanned.sheet, scanned.side);
        const std::vector<Pixel> differing = DifferingPixels(withoutDots, scanned.page);
        difference = differing == corners
                         ? ""
                         : "the pixels changed are not the blocks' corners (" + std::to_string(differing.size()) +
                               " changed, " + std::to_string(corners.size()) + " corners)";
        break;
      }
    }
    if (!difference.empty()) faults.push_back(where + ": " + difference);
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_EQ(outcome.pages, spec.sheets * (spec.duplex ? 2u : 1u));
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

const DotCase kDotCases[] = {
    {"BinaryNotAsked", 1, false, 0, Arrives::WithItsDots},
    {"BinaryLevel1", 1, false, 1, Arrives::WithoutItsDots},
    {"BinaryLevel2Duplex", 1, true, 2, Arrives::WithoutItsDots},
    {"BinaryLevel3", 1, false, 3, Arrives::WithoutDotsNorBlockCorners},
    // The filter is for 1-bit pages: a gray page keeps its dots.
    {"GrayLevel2", 8, false, 2, Arrives::WithItsDots},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, DotBatches, ::testing::ValuesIn(kDotCases),
                         [](const ::testing::TestParamInfo<DotCase>& info) { return std::string(info.param.name); });

}  // namespace
