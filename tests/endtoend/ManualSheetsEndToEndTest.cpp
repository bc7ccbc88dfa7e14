// Two sheets fed by hand, through the product as a driver loads it, with
// the sensor changed while the product waits for the second: between the
// sheets the product adjusts the sensor again and pushes the new
// calibration data down its pipeline, so that the band filter shades the
// second sheet with the data measured for it. Both uniform half-level
// sheets arrive flat across the width, each within 3 of its mean, where
// the raw stream is not; under the first sheet's shading the second sheet
// would keep the changed sensor's unevenness.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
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
constexpr uint8_t kHalf = 128;
constexpr double kFlatWithin = 3.0;
// The product's manual feed that waits until the scanner detects a sheet
// in its feeder (here at once: no time to stay there is asked).
constexpr int32_t kManualFeedDetect = 3;
// The host scans from the first feeder: a sheet counts only there.
constexpr int32_t kScanTypeFirstFeeder = 1;
constexpr uint32_t kWidth = 2480;  // 210 mm
constexpr int kMostWaits = 100;

std::vector<double> ColumnMeans(const vyrhost::DeliveredPage& page) {
  std::vector<double> means(page.width, 0.0);
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
    for (uint32_t x = 0; x < page.width; ++x) means[x] += line[x];
  }
  for (double& mean : means) mean /= page.height;
  return means;
}

double LargestDeparture(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = values.empty() ? 0.0 : sum / values.size();
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::abs(v - mean));
  return largest;
}

// The sensor after its change: other unevenness along the line, less
// light, a higher dark level.
scansim::SensorModelSettings ChangedSensor() {
  scansim::SensorModelSettings settings;
  settings.seeds[0] = 0x5EED0101ull;
  settings.seeds[1] = 0x5EED0102ull;
  for (double& light : settings.sensitivity) light *= 0.8;
  settings.darkLevel = 620.0;
  return settings;
}

struct ManualSheetsEndToEnd : endtoend::ProductFixture {
  vyrtest::TempFolder folder;
  scansim::ScannerSimulator scanner;
  // What the host's yield does while the product waits for a sheet.
  std::atomic<int> yields{0};
  BatchSpec spec;

  endtoend::ScopedProductValues values{host};

  scansim::ScannerSimulator::Sheet SecondSheet() const {
    scansim::ScannerSimulator::Sheet paper;
    const BatchSpec made = spec;
    paper.makeThroughSensor = [made](const std::vector<scansim::Bytes>& windows, const scansim::Bytes& filterControl,
                                     const scansim::PageSensor& sensor) {
      return vyrhost::ScannerSheetThroughSensor(made, 1, windows, filterControl, sensor);
    };
    return paper;
  }

  // The first wait changes the sensor and lays the second sheet in; once
  // it is taken, the next wait is stopped: the batch ends there.
  static int32_t Yield(int32_t, void* context) {
    auto* self = static_cast<ManualSheetsEndToEnd*>(context);
    if (self->yields++ == 0) {
      self->scanner.SetSensorModel(ChangedSensor());
      self->scanner.AddSheet(self->SecondSheet());
      return 0;
    }
    // A wait that never sees the sheet ends the batch rather than the test.
    return self->scanner.SheetsTaken() >= 2 || self->yields.load() > kMostWaits ? 1 : 0;
  }
};

TEST_F(ManualSheetsEndToEnd, BothSheetsComeOutFlatTheSecondByThePushedData) {
  spec.bitsPerPixel = 8;
  spec.sensorAdjustment = true;
  const std::vector<uint8_t> pixels(uint64_t{kWidth} * 400, kHalf);
  const std::string path = folder.File("half.png");
  ASSERT_TRUE(vyrtest::WriteFileBytes(path, vyrtest::PngFile({kWidth, 400, 1, pixels}, kDpi)));
  spec.sheetFiles.push_back(path);
  ASSERT_EQ(vyrhost::ReadOwnSheets(spec), "");
  // Every preparation adjusts anew, so that the sheet after the wait is
  // calibrated for the sensor as it is then.
  ASSERT_TRUE(values.Set("General", "ReAdjustmentTimeSpan", 0));

  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  SCANFEEDSETTINGS feed;
  std::memset(&feed, 0, sizeof(feed));
  feed.cbSize = sizeof(feed);
  feed.nManualFeed = kManualFeedDetect;
  feed.nScanType = kScanTypeFirstFeeder;
  feed.lpfnManualFeedYieldProc = &ManualSheetsEndToEnd::Yield;
  feed.lpManualFeedParam = this;
  ASSERT_EQ(host->SetScanFeedSettings(&feed), 0);
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<vyrhost::ScannedPage> pages;
  std::vector<int> adjustmentScansBefore;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    pages.push_back(scanned);
    adjustmentScansBefore.push_back(scanner.AdjustmentScanCount());
  });
  EXPECT_EQ(outcome.failure, "");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GT(yields.load(), 0);
  // The product measured the changed sensor before the second sheet.
  EXPECT_GT(adjustmentScansBefore[1], adjustmentScansBefore[0]);

  for (size_t sheet = 0; sheet < pages.size(); ++sheet) {
    const double departure = LargestDeparture(ColumnMeans(pages[sheet].page));
    std::printf("sheet %zu: largest column departure %.2f\n", sheet + 1, departure);
    EXPECT_LE(departure, kFlatWithin) << "sheet " << sheet + 1;
  }
}

}  // namespace
