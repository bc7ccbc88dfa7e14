// Pages read through the simulator's sensor model, after the product
// adjusted the sensor before the batch: the raw stream shows the sensor's
// unevenness, the band filter's shading (from the adjustment's own
// measurements) takes it out. A uniform 50% sheet arrives flat across the
// width, each channel within 3 of its mean, simplex gray and duplex colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

scansim::SheetImage Uniform(uint32_t samplesPerPixel) {
  scansim::SheetImage sheet;
  sheet.width = 2480;  // 210 mm
  sheet.height = 600;  // about 50 mm
  sheet.samplesPerPixel = samplesPerPixel;
  sheet.resolution = kDpi;
  sheet.pixels.assign(uint64_t{sheet.width} * sheet.height * samplesPerPixel, kHalf);
  return sheet;
}

// Column means of channel `channel` over the page's lines.
std::vector<double> ColumnMeans(const vyrhost::DeliveredPage& page, uint32_t channel) {
  const uint32_t spp = page.bitsPerPixel / 8;
  std::vector<double> means(page.width, 0.0);
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
    for (uint32_t x = 0; x < page.width; ++x) means[x] += line[uint64_t{x} * spp + channel];
  }
  for (double& mean : means) mean /= page.height;
  return means;
}

double MeanOf(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0.0 : sum / values.size();
}

double LargestDeparture(const std::vector<double>& values, double mean) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::abs(v - mean));
  return largest;
}

struct SensorAdjustedPages : endtoend::ProductFixture {
  vyrtest::TempFolder folder;
  scansim::ScannerSimulator scanner;

  std::vector<vyrhost::ScannedPage> Scan(BatchSpec spec, const std::vector<scansim::SheetImage>& sides,
                                         int batches = 1, std::vector<int>* adjustDataSent = nullptr) {
    for (size_t i = 0; i < sides.size(); ++i) {
      const scansim::SheetImage& sheet = sides[i];
      const std::string path = folder.File("uniform" + std::to_string(i) + ".png");
      EXPECT_TRUE(vyrtest::WriteFileBytes(
          path, vyrtest::PngFile({sheet.width, sheet.height, sheet.samplesPerPixel, sheet.pixels}, kDpi)));
      spec.sheetFiles.push_back(path);
    }
    spec.sensorAdjustment = true;
    EXPECT_EQ(vyrhost::ReadOwnSheets(spec), "");
    vyrhost::HostBatch batch(host, scanner);
    EXPECT_EQ(batch.Prepare(spec), "");
    std::vector<vyrhost::ScannedPage> pages;
    for (int run = 0; run < batches; ++run) {
      pages.clear();
      EXPECT_EQ(batch.Feed(spec), "");
      const vyrhost::BatchOutcome outcome =
          batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { pages.push_back(scanned); });
      EXPECT_EQ(outcome.failure, "");
      EXPECT_TRUE(outcome.ended);
      if (adjustDataSent != nullptr) adjustDataSent->push_back(scanner.AdjustDataCount());
    }
    return pages;
  }

  // How far the sensor's own reading of the half sheet departs from its
  // mean across the page's width, under the registers the adjustment left.
  double RawDeparture(uint32_t side, uint32_t colour, bool colourReading, uint32_t width) const {
    scansim::PageSensor sensor{scanner.SensorModelInUse(), {}};
    sensor.registers[side] = scansim::SensorRegisters::FromAdjustData(scanner.AdjustDataOf(side));
    scansim::SensorReading reading;
    reading.colour = colourReading;
    const std::vector<uint8_t> raw =
        scansim::ReadLineThroughSensor(sensor, side, colour, reading, std::vector<uint8_t>(width, kHalf));
    const std::vector<double> levels(raw.begin(), raw.end());
    return LargestDeparture(levels, MeanOf(levels));
  }

  // The widest 300 dpi window leaves a side's first raw samples of the
  // back outside the sensor's triples: the adjustment cannot measure the
  // back's first two positions and shades them as their neighbour, so
  // they stay within what the unevenness of two positions can part (up to
  // 13% with 6% each way, 15% with rounding and the dark spread), and
  // the flatness holds over the rest.
  static constexpr uint32_t kUnmeasuredBackColumns = 2;
  static constexpr double kUnmeasuredWithin = 0.15;

  void ExpectFlat(const vyrhost::ScannedPage& scanned, uint32_t channels) {
    for (uint32_t c = 0; c < channels; ++c) {
      std::vector<double> means = ColumnMeans(scanned.page, c);
      if (scanned.side == 1) {
        const double measured = MeanOf({means.begin() + kUnmeasuredBackColumns, means.end()});
        for (uint32_t x = 0; x < kUnmeasuredBackColumns; ++x)
          EXPECT_NEAR(means[x], measured, kUnmeasuredWithin * measured) << "back column " << x;
        means.erase(means.begin(), means.begin() + kUnmeasuredBackColumns);
      }
      const double mean = MeanOf(means);
      std::printf("side %u channel %u: mean %.2f, largest departure %.2f, raw %.2f\n", scanned.side, c, mean,
                  LargestDeparture(means, mean), RawDeparture(scanned.side, c, channels == 3, scanned.page.width));
      EXPECT_LE(LargestDeparture(means, mean), kFlatWithin) << "side " << scanned.side << " channel " << c;
      // The stream itself is not flat: the shading did the work.
      EXPECT_GT(RawDeparture(scanned.side, c, channels == 3, scanned.page.width), kFlatWithin);
    }
  }
};

TEST_F(SensorAdjustedPages, AUniformHalfSheetArrivesFlatInSimplexGray) {
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  const auto pages = Scan(spec, {Uniform(1)});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(scanner.AdjustDataCount(), 0);
  ExpectFlat(pages[0], 1);
}

TEST_F(SensorAdjustedPages, AUniformHalfSheetArrivesFlatInDuplexColour) {
  BatchSpec spec;
  spec.bitsPerPixel = 24;
  spec.duplex = true;
  const auto pages = Scan(spec, {Uniform(3), Uniform(3)});
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& scanned : pages) ExpectFlat(scanned, 3);
}

// The adjustment is kept for the next batch: a SCAN soon after sends the
// one cached SET ADJUST DATA, and its pages are as flat.
TEST_F(SensorAdjustedPages, ASecondBatchSoonAfterSendsTheOneCachedAdjustData) {
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  std::vector<int> sent;
  const auto pages = Scan(spec, {Uniform(1)}, 2, &sent);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GT(sent[0], 1);
  EXPECT_EQ(sent[1], sent[0] + 1);
  ASSERT_EQ(pages.size(), 1u);
  ExpectFlat(pages[0], 1);
}

}  // namespace
