// A drop-out colour through the product as a driver asks it: the host
// double sets a gray (or black-and-white) window with red to drop, the
// feeder holds forms (black text, a red and a blue rule on paper 240), and
// every page is held against its form. One window a side, so the product
// hands the colour to the scanner (its filter control page) and reads
// gray: the simulator's gray of such a read is the dropped channel. The
// pages must show the red rules gone into the paper, the blue ones and the
// text kept, and the scanner must have been asked no colour read. With
// bleed-through prevention asked too, the product reads colour and drops
// the ink itself: the same pages, from a colour read without drop-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ScannerToneCurve.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

constexpr uint8_t kPaper = 240;
constexpr scansim::Rgb kFormRed{235, 60, 60};
// How far from the paper a dropped rule may lie.
constexpr int kDroppedWithin = 8;
// (307 x 40 + 604 x 40 + 113 x 200) >> 10 for the form's blue (40, 40, 200).
constexpr int kBlueRuleWeightedGray = 57;
// Window composition codes and the filter control page's front drop-out byte.
constexpr uint8_t kGrayComposition = 2;
constexpr uint8_t kColourComposition = 5;
constexpr size_t kDropOutFrontByte = 11;
constexpr uint8_t kRed = 1;

struct DropCase {
  const char* name;
  uint32_t bitsPerPixel;
  bool duplex;
  uint8_t dropOut;
  // The host also asks bleed-through prevention: the product reads colour
  // and drops the ink itself.
  bool productDrops = false;
  // The host's own colour to drop (custom drop-out, the form's red): the
  // product reads colour and drops it through the image-processing
  // library's full-colour drop.
  bool customRed = false;
};

BatchSpec SpecOf(const DropCase& c) {
  BatchSpec spec;
  spec.sheets = 2;
  spec.duplex = c.duplex;
  spec.bitsPerPixel = c.bitsPerPixel;
  spec.resolution = 300;
  spec.widthMm = 210;
  spec.heightMm = 60;
  spec.forms = true;
  spec.formColours.red = kFormRed;
  spec.formColours.paper = kPaper;
  spec.dropOut = c.dropOut;
  spec.preventBleedThrough = c.productDrops && !c.customRed;
  if (c.customRed) {
    spec.dropOut = 0;
    spec.customDropOutColour = uint32_t{kFormRed.r} | uint32_t{kFormRed.g} << 8 | uint32_t{kFormRed.b} << 16;
  }
  return spec;
}

// The level of a page pixel: 0-255 for gray, 255 or 0 for a 1-bit page
// (black as 1).
int LevelAt(const DeliveredPage& page, uint32_t x, uint32_t y) {
  const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
  if (page.bitsPerPixel == 1) return (line[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
  return line[x];
}

// The largest distance from `level` over a rectangle of the page.
int FarthestFrom(const DeliveredPage& page, const scansim::SheetRect& rect, int level) {
  int farthest = 0;
  for (uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
    for (uint32_t x = rect.x; x < rect.x + rect.width; ++x)
      farthest = std::max(farthest, std::abs(LevelAt(page, x, y) - level));
  }
  return farthest;
}

// The nearest any pixel of a rectangle comes to `level`.
int NearestTo(const DeliveredPage& page, const scansim::SheetRect& rect, int level) {
  int nearest = 255;
  for (uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
    for (uint32_t x = rect.x; x < rect.x + rect.width; ++x)
      nearest = std::min(nearest, std::abs(LevelAt(page, x, y) - level));
  }
  return nearest;
}

struct ColorDropBatches : endtoend::ProductFixture, ::testing::WithParamInterface<DropCase> {};

TEST_P(ColorDropBatches, TheRedRulesFadeIntoThePaperAndTheTextAndBlueRulesStay) {
  const BatchSpec spec = SpecOf(GetParam());
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const DeliveredPage& page = scanned.page;
    const std::string where = "sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side);
    // A custom colour's edges (ink blended into paper) take the library's
    // own hue and saturation tests; its pages are judged by the rules below.
    const std::string difference =
        GetParam().customRed
            ? ""
            : endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), page);
    if (!difference.empty()) faults.push_back(where + ": " + difference);
    const scansim::FormLayout layout = scansim::FormLayoutOf(page.width, page.height);
    // A black-and-white page shows the paper as white; a gray page shows
    // the levels read through the scanner's tone curve.
    const vyrhost::ToneTable curve = vyrhost::ScannerToneCurve(vyrhost::ToneKind::kGray, spec.brightness);
    const int paper = page.bitsPerPixel == 1 ? 255 : curve[kPaper];
    const int redFromPaper = FarthestFrom(page, layout.redRule, paper);
    const uint8_t dropped = GetParam().dropOut;
    if (dropped == kRed && redFromPaper > kDroppedWithin)
      faults.push_back(where + ": a dropped red rule lies " + std::to_string(redFromPaper) + " from the paper");
    if (dropped == 0 && NearestTo(page, layout.redRule, paper) <= kDroppedWithin)
      faults.push_back(where + ": the red rule faded although nothing was dropped");
    if (FarthestFrom(page, layout.text, 0) > kDroppedWithin) faults.push_back(where + ": the text is not intact");
    if (NearestTo(page, layout.blueRule, paper) <= kDroppedWithin)
      faults.push_back(where + ": the blue rule faded with the red");
    // The custom colour's drop keeps every other ink's weighted gray (the
    // blue rule 57 before the curve), where the red channel would give 40.
    const scansim::SheetRect& blue = layout.blueRule;
    if (GetParam().customRed && page.bitsPerPixel == 8 &&
        LevelAt(page, blue.x + blue.width / 2, blue.y + blue.height / 2) != curve[kBlueRuleWeightedGray])
      faults.push_back(where + ": the blue rule is not its weighted gray");
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.pages, spec.sheets * (spec.duplex ? 2 : 1));
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  // The product left the colour to the scanner and read no colour for it
  // (the black-and-white pages too: it binarises the gray it reads); or,
  // dropping the ink itself, read colour and asked the scanner no drop-out.
  const std::vector<uint8_t> filterControl = scanner.ScanModePageOf(0x36);
  ASSERT_GT(filterControl.size(), kDropOutFrontByte);
  EXPECT_EQ(filterControl[kDropOutFrontByte], GetParam().productDrops ? 0 : spec.dropOut);
  const std::vector<uint8_t> window = scanner.WindowOf(0);
  ASSERT_GT(window.size(), 33u);
  EXPECT_EQ(window[33], GetParam().productDrops ? kColourComposition : kGrayComposition)
      << "the scanner was asked for another read";
}

const DropCase kDropCases[] = {
    {"GrayRedDropped", 8, false, kRed},
    {"DuplexGrayRedDropped", 8, true, kRed},
    {"BinaryRedDropped", 1, false, kRed},
    // Nothing dropped: the red rule reads as its weighted gray, far from
    // the paper, so the judge above can tell.
    {"GrayNothingDropped", 8, false, 0},
    // The product's own drop-out, on the colour it reads.
    {"GrayRedDroppedByTheProduct", 8, false, kRed, true},
    {"DuplexGrayRedDroppedByTheProduct", 8, true, kRed, true},
    {"BinaryRedDroppedByTheProduct", 1, false, kRed, true},
    {"GrayCustomRedDroppedByTheProduct", 8, false, kRed, true, true},
    {"BinaryCustomRedDroppedByTheProduct", 1, false, kRed, true, true},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, ColorDropBatches, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

}  // namespace
