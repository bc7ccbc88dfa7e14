// Sheets lying at a slant, scanned on one side or both, or fed turned or
// bottom edge first, through the product as a driver asks for them: the
// host double asks software deskew (and tells the product how the sheets
// go in), the feeder holds paper turned on the scanner's dark backing and
// reports its extent, and each page is judged by what a host sees: its
// pixels and the corners of its page information.
//
// After the deskew the page information holds the straightened paper's
// corners, so the detection shows in the page: a corner found a millimetre
// off leaves a wedge of backing inside the paper's rectangle or paper
// outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

constexpr double kMmPerInch = 25.4;
constexpr uint32_t kResolution = 300;
// A millimetre at the page's resolution and in the host's unit.
constexpr double kMmInPixels = kResolution / kMmPerInch;
constexpr double kMmInUnits = vyrhost::kHostUnitsPerInch / kMmPerInch;
// Above this a pixel is paper (235), below it backing (20 +- 8).
constexpr uint8_t kPaperThreshold = 128;

struct HostPage {
  uint32_t sheet = 0;
  uint32_t side = 0;
  DeliveredPage page;
  bool hasCorners = false;
  DETECTSLANTRESULT corners{};
};

struct SlantRun {
  vyrhost::BatchOutcome outcome;
  std::vector<HostPage> pages;
};

// The batch, each page kept with the corners the host reads for it.
SlantRun RunBatch(vyrhost::Host& host, const BatchSpec& spec) {
  SlantRun run;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  run.outcome.failure = batch.Prepare(spec);
  if (run.outcome.failure.empty()) run.outcome.failure = batch.Feed(spec);
  if (!run.outcome.failure.empty()) return run;
  run.outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    HostPage page;
    page.sheet = scanned.sheet;
    page.side = scanned.side;
    page.page = scanned.page;
    DETECTEDINFORMATION information{};
    information.cbSize = sizeof(information);
    if (host->GetPageInformationA(&information) == 0) {
      if (information.pDetectSlantResult != nullptr) {
        page.hasCorners = true;
        page.corners = *information.pDetectSlantResult;
      }
      host->ReleasePageInformationA(&information);
    }
    run.pages.push_back(std::move(page));
  });
  return run;
}

// Gray sheets (duplex unless said) of 150 x 200 mm turned 3 degrees (every second sheet
// the other way) in a window of 180 x 230 mm, deskewed by the product.
BatchSpec SkewedSpec(uint32_t sheets, bool duplex = true) {
  BatchSpec spec;
  spec.sheets = sheets;
  spec.duplex = duplex;
  spec.bitsPerPixel = 8;
  spec.resolution = kResolution;
  spec.widthMm = 180;
  spec.heightMm = 230;
  spec.slanted = true;
  spec.skewDegrees = 3;
  spec.deskew = true;
  return spec;
}

uint8_t At(const DeliveredPage& page, uint32_t x, uint32_t y) { return page.data[uint64_t{y} * page.bytesPerLine + x]; }

// The paper's first and last pixel along a line or a column of the page
// (-1, -1 where none).
struct Span {
  int first = -1;
  int last = -1;
};
Span PaperInRow(const DeliveredPage& page, uint32_t y) {
  Span span;
  for (uint32_t x = 0; x < page.width; ++x) {
    if (At(page, x, y) <= kPaperThreshold) continue;
    if (span.first < 0) span.first = static_cast<int>(x);
    span.last = static_cast<int>(x);
  }
  return span;
}
Span PaperInColumn(const DeliveredPage& page, uint32_t x) {
  Span span;
  for (uint32_t y = 0; y < page.height; ++y) {
    if (At(page, x, y) <= kPaperThreshold) continue;
    if (span.first < 0) span.first = static_cast<int>(y);
    span.last = static_cast<int>(y);
  }
  return span;
}

// Where a straightened page falls short: the paper must fill the
// rectangle from the page's corner to the paper's size (within a
// millimetre) along lines and columns across it, with edges that do not
// wander (a page left at the slant moves its edge by 5 % of the distance).
std::string StraightPaperFault(const DeliveredPage& page, double paperWidth, double paperLength) {
  const auto fraction = [](double length, double share) { return static_cast<uint32_t>(length * share); };
  std::vector<Span> rows, columns;
  for (double share : {0.05, 0.5, 0.95}) {
    rows.push_back(PaperInRow(page, fraction(paperLength, share)));
    columns.push_back(PaperInColumn(page, fraction(paperWidth, share)));
  }
  const auto fault = [](const char* what, const std::vector<Span>& spans, double length) -> std::string {
    int firstLow = spans[0].first, firstHigh = firstLow, lastLow = spans[0].last, lastHigh = lastLow;
    for (const Span& span : spans) {
      firstLow = std::min(firstLow, span.first), firstHigh = std::max(firstHigh, span.first);
      lastLow = std::min(lastLow, span.last), lastHigh = std::max(lastHigh, span.last);
    }
    if (firstLow < 0 || firstHigh > kMmInPixels) return std::string(what) + ": the paper starts at " + std::to_string(firstHigh);
    if (std::abs(lastLow + 1 - length) > kMmInPixels || std::abs(lastHigh + 1 - length) > kMmInPixels)
      return std::string(what) + ": the paper ends at " + std::to_string(lastLow) + ".." + std::to_string(lastHigh) +
             ", not at " + std::to_string(length);
    if (firstHigh - firstLow > 2 || lastHigh - lastLow > 2)
      return std::string(what) + ": the edges wander by " + std::to_string(std::max(firstHigh - firstLow, lastHigh - lastLow));
    return "";
  };
  const std::string across = fault("lines", rows, paperWidth);
  return across.empty() ? fault("columns", columns, paperLength) : across;
}

// The corners a host reads for a straightened page: the paper's
// rectangle from the page's corner, its sides within a millimetre.
std::string StraightCornersFault(const DETECTSLANTRESULT& c, double paperWidth, double paperLength) {
  const double width = paperWidth * kMmInUnits, length = paperLength * kMmInUnits;
  const auto near = [](int32_t value, double wanted) { return std::abs(value - wanted) <= kMmInUnits; };
  if (!near(c.UpperLeft.x, 0) || !near(c.UpperLeft.y, 0) || !near(c.UpperRight.x, width) ||
      !near(c.UpperRight.y, 0) || !near(c.LowerLeft.x, 0) || !near(c.LowerLeft.y, length) ||
      !near(c.LowerRight.x, width) || !near(c.LowerRight.y, length)) {
    return "corners " + std::to_string(c.UpperLeft.x) + "," + std::to_string(c.UpperLeft.y) + " " +
           std::to_string(c.UpperRight.x) + "," + std::to_string(c.UpperRight.y) + " " +
           std::to_string(c.LowerLeft.x) + "," + std::to_string(c.LowerLeft.y) + " " +
           std::to_string(c.LowerRight.x) + "," + std::to_string(c.LowerRight.y) + " are not the paper's " +
           std::to_string(width) + " x " + std::to_string(length);
  }
  return "";
}

// The pixels of the paper's rectangle (less the rim a straightening
// blurs) where two pages differ by more than half the range: the edge
// marks of one page where the other has paper. A page left turned moves
// its four marks (12 x 60 pixels) to where the other has none.
constexpr uint32_t kBlurredRim = 3;
constexpr int kFarApart = 128;
constexpr uint64_t kMarkMismatch = 1000;
uint64_t PaperPixelsApart(const DeliveredPage& a, const DeliveredPage& b, double paperWidth, double paperLength) {
  const uint32_t right = static_cast<uint32_t>(paperWidth * kMmInPixels) - kBlurredRim;
  const uint32_t bottom = static_cast<uint32_t>(paperLength * kMmInPixels) - kBlurredRim;
  if (a.width < right || b.width < right || a.height < bottom || b.height < bottom) return UINT64_MAX;
  uint64_t apart = 0;
  for (uint32_t y = kBlurredRim; y < bottom; ++y) {
    for (uint32_t x = kBlurredRim; x < right; ++x) apart += std::abs(At(a, x, y) - At(b, x, y)) > kFarApart;
  }
  return apart;
}

struct SlantedSheets : endtoend::ProductFixture {};

// Every page of the run straightened about the paper's corners.
void ExpectStraightPages(const SlantRun& run, const BatchSpec& spec) {
  for (const HostPage& page : run.pages) {
    SCOPED_TRACE("sheet " + std::to_string(page.sheet) + " side " + std::to_string(page.side));
    ASSERT_TRUE(page.hasCorners) << "the page information holds no corners";
    EXPECT_EQ(StraightCornersFault(page.corners, spec.slantPaperWidthMm, spec.slantPaperLengthMm), "");
    EXPECT_EQ(StraightPaperFault(page.page, spec.slantPaperWidthMm * kMmInPixels, spec.slantPaperLengthMm * kMmInPixels), "");
  }
}

TEST_F(SlantedSheets, ASkewedSheetComesOutStraightWithThePapersCornersOnBothSides) {
  const BatchSpec spec = SkewedSpec(2);
  const SlantRun run = RunBatch(host, spec);
  ASSERT_EQ(run.outcome.failure, "");
  EXPECT_TRUE(run.outcome.ended);
  ASSERT_EQ(run.pages.size(), 4u);
  ExpectStraightPages(run, spec);
}

// The host scans the fronts only; the product still reads both sides to
// measure a sheet, and each page is measured whole, not by its last band
// (a band's corners straighten the paper about a corner of the band).
TEST_F(SlantedSheets, ASkewedSheetScannedOnOneSideComesOutStraightWithThePapersCorners) {
  const BatchSpec spec = SkewedSpec(2, false);
  const SlantRun run = RunBatch(host, spec);
  ASSERT_EQ(run.outcome.failure, "");
  EXPECT_TRUE(run.outcome.ended);
  ASSERT_EQ(run.pages.size(), 2u);
  for (size_t i = 0; i < run.pages.size(); ++i) {
    EXPECT_EQ(run.pages[i].sheet, i + 1);
    EXPECT_EQ(run.pages[i].side, 0u);
  }
  ExpectStraightPages(run, spec);
}

// A sheet fed turned by 180 degrees, or bottom edge first (the sensor
// reads its lines last first), comes out as the sheet fed normally.
class SlantedSheetsFed : public SlantedSheets, public ::testing::WithParamInterface<scansim::SheetFeed> {};

TEST_P(SlantedSheetsFed, ComesOutAsTheSheetFedNormally) {
  BatchSpec spec = SkewedSpec(1);
  const SlantRun normal = RunBatch(host, spec);
  ASSERT_EQ(normal.outcome.failure, "");
  ASSERT_EQ(normal.pages.size(), 2u);
  spec.feed = GetParam();
  const SlantRun turned = RunBatch(host, spec);
  ASSERT_EQ(turned.outcome.failure, "");
  ASSERT_EQ(turned.pages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("side " + std::to_string(i));
    // Corners left where the sensor saw them would straighten the paper
    // about the wrong corner and cut it elsewhere.
    ASSERT_TRUE(turned.pages[i].hasCorners);
    EXPECT_EQ(StraightCornersFault(turned.pages[i].corners, spec.slantPaperWidthMm, spec.slantPaperLengthMm), "");
    // A mark's outline may move by a pixel with the straightening.
    EXPECT_LE(PaperPixelsApart(normal.pages[i].page, turned.pages[i].page, spec.slantPaperWidthMm,
                               spec.slantPaperLengthMm),
              kMarkMismatch)
        << "the page is not the sheet fed normally";
    EXPECT_EQ(StraightPaperFault(turned.pages[i].page, spec.slantPaperWidthMm * kMmInPixels,
                                 spec.slantPaperLengthMm * kMmInPixels),
              "");
  }
}

INSTANTIATE_TEST_SUITE_P(Feeds, SlantedSheetsFed,
                         ::testing::Values(scansim::SheetFeed::Turned180, scansim::SheetFeed::Backward),
                         [](const ::testing::TestParamInfo<scansim::SheetFeed>& info) {
                           return info.param == scansim::SheetFeed::Turned180 ? std::string("Turned180")
                                                                              : std::string("Backward");
                         });

}  // namespace
