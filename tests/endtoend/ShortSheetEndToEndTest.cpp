// A sheet the scanner ends before its window does, through the product as
// a driver loads it: the scanner object pads the page to the window with
// the level of the empty paper path its calibration measured, so that the
// host gets the whole window and the missing part reads as the side's
// background. The sheets are read through the simulator's sensor model
// after the product's adjustment; the shading targets are set below full
// scale, so that the background is a level of its own and not the top of
// the scale, which any white fill would also reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "tools/scansim/PageThroughSensor.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ImageFileWriters.h"

namespace {

using vyrhost::BatchSpec;

constexpr uint32_t kDpi = 300;
constexpr uint32_t kWindowLines = 500;
// The scanner ends the sheet at 60% of its window.
constexpr uint32_t kSheetEndsAt = 300;
constexpr uint8_t kPaper = 128;
// The page sensor takes level 255 as the reflectance of the background
// strip: a band of it on the sheet reads as the empty paper path does.
constexpr uint8_t kBackgroundStrip = 255;
constexpr uint32_t kStripFirst = 100, kStripEnd = 200;
constexpr double kWithin = 2.0;

// Shading targets (12-bit) that bring the background strip to about
// 200, 180 and 160.
struct ShadingTarget {
  const char* name;
  uint32_t level;
};
constexpr ShadingTarget kTargets[] = {{"ShadingTarget.Feeder.Gray", 3200},
                                      {"ShadingTarget.Feeder.Red", 3200},
                                      {"ShadingTarget.Feeder.Green", 2880},
                                      {"ShadingTarget.Feeder.Blue", 2560}};

// Paper with a band of the background strip, as wide as the sensor.
scansim::SheetImage SheetWithStrip(uint32_t samplesPerPixel) {
  scansim::SheetImage sheet;
  sheet.width = 2480;  // 210 mm
  sheet.height = kWindowLines;
  sheet.samplesPerPixel = samplesPerPixel;
  sheet.resolution = kDpi;
  const uint64_t line = uint64_t{sheet.width} * samplesPerPixel;
  sheet.pixels.assign(line * sheet.height, kPaper);
  std::fill(sheet.pixels.begin() + kStripFirst * line, sheet.pixels.begin() + kStripEnd * line, kBackgroundStrip);
  return sheet;
}

// Mean of channel `channel` over lines [first, end).
double MeanOver(const vyrhost::DeliveredPage& page, uint32_t channel, uint32_t first, uint32_t end) {
  const uint32_t spp = page.bitsPerPixel / 8;
  double sum = 0;
  for (uint32_t y = first; y < end; ++y) {
    const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
    for (uint32_t x = 0; x < page.width; ++x) sum += line[uint64_t{x} * spp + channel];
  }
  return sum / (static_cast<double>(page.width) * (end - first));
}

// The farthest any sample of channel `channel` in lines [first, end) lies
// from `level`.
double FarthestFrom(const vyrhost::DeliveredPage& page, uint32_t channel, uint32_t first, uint32_t end,
                    double level) {
  const uint32_t spp = page.bitsPerPixel / 8;
  double farthest = 0;
  for (uint32_t y = first; y < end; ++y) {
    const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
    for (uint32_t x = 0; x < page.width; ++x)
      farthest = std::max(farthest, std::abs(line[uint64_t{x} * spp + channel] - level));
  }
  return farthest;
}

struct ShortSheetCase {
  const char* name;
  bool duplex;
  uint32_t bitsPerPixel;  // of the host's page
  bool twelveBitTransfer;
};

struct ShortSheetsEndToEnd : endtoend::ProductFixture, ::testing::WithParamInterface<ShortSheetCase> {
  vyrtest::TempFolder folder;
  scansim::ScannerSimulator scanner;

  endtoend::ScopedProductValues values{host};

  void SetUp() override {
    endtoend::ProductFixture::SetUp();
    for (const ShadingTarget& target : kTargets) ASSERT_TRUE(values.Set("Filter", target.name, target.level));
    ASSERT_TRUE(values.Set("General", "Is12BitTransfer", GetParam().twelveBitTransfer ? 1 : 0));
  }

  // The batch of one sheet whose pages the scanner ends at kSheetEndsAt.
  std::vector<vyrhost::ScannedPage> ScanShortSheet(BatchSpec spec) {
    const scansim::SheetImage side = SheetWithStrip(spec.bitsPerPixel == 24 ? 3 : 1);
    for (uint32_t s = 0; s < (spec.duplex ? 2u : 1u); ++s) {
      const std::string path = folder.File("side" + std::to_string(s) + ".png");
      EXPECT_TRUE(vyrtest::WriteFileBytes(
          path, vyrtest::PngFile({side.width, side.height, side.samplesPerPixel, side.pixels}, kDpi)));
      spec.sheetFiles.push_back(path);
    }
    spec.sensorAdjustment = true;
    EXPECT_EQ(vyrhost::ReadOwnSheets(spec), "");
    vyrhost::HostBatch batch(host, scanner);
    EXPECT_EQ(batch.Prepare(spec), "");
    scansim::ScannerSimulator::Sheet paper;
    paper.makeThroughSensor = [spec](const std::vector<scansim::Bytes>& windows, const scansim::Bytes& filterControl,
                                     const scansim::PageSensor& sensor) {
      scansim::Bytes data = vyrhost::ScannerSheetThroughSensor(spec, 1, windows, filterControl, sensor);
      // The scanner's lines of the whole window, of which it sends 60%.
      if (data.size() % kWindowLines != 0) return scansim::Bytes{};
      data.resize(data.size() / kWindowLines * kSheetEndsAt);
      return data;
    };
    scanner.AddSheet(std::move(paper));
    std::vector<vyrhost::ScannedPage> pages;
    const vyrhost::BatchOutcome outcome =
        batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { pages.push_back(scanned); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_TRUE(outcome.ended);
    return pages;
  }
};

TEST_P(ShortSheetsEndToEnd, ArrivesAtFullLengthWithTheRestAtTheSidesBackground) {
  const ShortSheetCase& param = GetParam();
  BatchSpec spec;
  spec.duplex = param.duplex;
  spec.bitsPerPixel = param.bitsPerPixel;
  const std::vector<vyrhost::ScannedPage> pages = ScanShortSheet(spec);
  ASSERT_EQ(pages.size(), param.duplex ? 2u : 1u);
  const uint32_t channels = param.bitsPerPixel / 8;
  for (const vyrhost::ScannedPage& scanned : pages) {
    const vyrhost::DeliveredPage& page = scanned.page;
    ASSERT_EQ(page.height, kWindowLines) << "side " << scanned.side;
    for (uint32_t c = 0; c < channels; ++c) {
      // The side's background as the sheet's strip reads it, away from
      // its edges.
      const double background = MeanOver(page, c, kStripFirst + 10, kStripEnd - 10);
      const double lastPaper = MeanOver(page, c, kSheetEndsAt - 20, kSheetEndsAt);
      SCOPED_TRACE(testing::Message() << "side " << scanned.side << " channel " << c << ": background "
                                      << background << ", paper " << lastPaper);
      // The padding is not the last line repeated: paper and background
      // lie far apart.
      EXPECT_GT(background - lastPaper, 40.0);
      EXPECT_LE(FarthestFrom(page, c, kSheetEndsAt, kWindowLines, background), kWithin);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, ShortSheetsEndToEnd,
                         ::testing::Values(ShortSheetCase{"SimplexGray8", false, 8, false},
                                           ShortSheetCase{"DuplexGray8", true, 8, false},
                                           ShortSheetCase{"SimplexColour8", false, 24, false},
                                           ShortSheetCase{"DuplexColour8", true, 24, false},
                                           ShortSheetCase{"SimplexGray12", false, 8, true},
                                           ShortSheetCase{"SimplexColour12", false, 24, true}),
                         [](const ::testing::TestParamInfo<ShortSheetCase>& info) { return info.param.name; });

}  // namespace
