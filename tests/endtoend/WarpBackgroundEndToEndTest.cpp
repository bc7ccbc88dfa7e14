// The background image of a warp batch, through the product as a driver
// loads it: before the batch the scanner object reads the empty paper path
// of each side (50 lines, lit, 12 bits) after adjusting the sensor, brings
// it to 8 bits in pixel order and hands it to the band filter. The product
// writes what it holds under "DebugWriteBackgroundImage"; each position
// must be the simulator's own level of the lit paper path there (its
// sensor model under the registers the adjustment left) within 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "platform/Platform.h"
#include "tools/scansim/PageThroughSensor.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ImageFileWriters.h"

namespace {

using vyrhost::BatchSpec;
namespace platform = vyr::platform;

constexpr uint32_t kDpi = 300;
constexpr double kWithin = 2.0;
constexpr uint32_t kBackgroundLines = 50;
// The widest window at 300 dpi leaves the sensor's last raw samples a
// side outside its triples: the front's last two positions and the back's
// first two are never read, and take their read neighbour's level, which
// the sensor's unevenness (6% each way) parts from theirs by up to 15%.
constexpr uint32_t kUnreadPositions = 2;
constexpr double kUnreadWithin = 0.15;

// An uncompressed bottom-up bitmap of 8 or 24 bits, rows top first.
struct Bitmap {
  int32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;
  std::vector<std::vector<uint8_t>> rows;  // 24 bits: B, G, R
};

uint32_t LittleEndian(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

bool ReadBitmap(const std::string& path, Bitmap& bitmap) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
  const uint32_t offset = LittleEndian(file, 10, 4);
  bitmap.width = static_cast<int32_t>(LittleEndian(file, 18, 4));
  const auto height = static_cast<int32_t>(LittleEndian(file, 22, 4));
  bitmap.height = std::abs(height);
  bitmap.bitsPerPixel = LittleEndian(file, 28, 2);
  if (bitmap.width <= 0 || (bitmap.bitsPerPixel != 8 && bitmap.bitsPerPixel != 24)) return false;
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(bitmap.width)} * bitmap.bitsPerPixel / 8 + 3) / 4 * 4;
  if (offset + stride * bitmap.height > file.size()) return false;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const int32_t stored = height > 0 ? bitmap.height - 1 - y : y;
    const auto first = file.begin() + offset + static_cast<int64_t>(stride * stored);
    bitmap.rows.emplace_back(first, first + static_cast<int64_t>(uint64_t{static_cast<uint32_t>(bitmap.width)} *
                                                                 bitmap.bitsPerPixel / 8));
  }
  return true;
}

struct WarpBackgroundEndToEnd : endtoend::ProductFixture, ::testing::WithParamInterface<bool> {
  vyrtest::TempFolder folder;
  scansim::ScannerSimulator scanner;

  endtoend::ScopedProductValues values{host};

  // The product's dump of a side's background image, in the temporary
  // folder it shares with this program; read and removed.
  static bool TakeDump(const std::string& name, Bitmap& image) {
    const std::filesystem::path path = platform::TempFolder() + name;
    const bool read = ReadBitmap(path.string(), image);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return read;
  }

  // A warp batch of one uniform sheet.
  void ScanWarpBatch(BatchSpec spec) {
    const uint32_t spp = spec.bitsPerPixel == 24 ? 3 : 1;
    const std::vector<uint8_t> pixels(uint64_t{2480} * 200 * spp, 128);
    for (uint32_t s = 0; s < (spec.duplex ? 2u : 1u); ++s) {
      const std::string path = folder.File("side" + std::to_string(s) + ".png");
      ASSERT_TRUE(vyrtest::WriteFileBytes(path, vyrtest::PngFile({2480, 200, spp, pixels}, kDpi)));
      spec.sheetFiles.push_back(path);
    }
    spec.sensorAdjustment = true;
    spec.correctWarp = true;
    ASSERT_TRUE(values.Set("General", "DebugWriteBackgroundImage", 1));
    ASSERT_EQ(vyrhost::ReadOwnSheets(spec), "");
    vyrhost::HostBatch batch(host, scanner);
    EXPECT_EQ(batch.Prepare(spec), "");
    EXPECT_EQ(batch.Feed(spec), "");
    const vyrhost::BatchOutcome outcome = batch.Run(spec, [](const vyrhost::ScannedPage&) {});
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.pages, spec.duplex ? 2u : 1u);
  }

  // Each position of the side's image against the simulator's lit level.
  void ExpectAtTheSimulatorsLevel(const Bitmap& image, uint32_t side, bool colour) {
    ASSERT_EQ(image.bitsPerPixel, colour ? 24u : 8u);
    EXPECT_EQ(image.height, static_cast<int32_t>(kBackgroundLines));
    const scansim::SensorModel model = scanner.SensorModelInUse();
    const scansim::SensorRegisters registers = scansim::SensorRegisters::FromAdjustData(scanner.AdjustDataOf(side));
    scansim::SensorReading reading;
    reading.colour = colour;
    reading.xResolution = kDpi;
    const uint32_t channels = colour ? 3 : 1;
    for (uint32_t c = 0; c < channels; ++c) {
      const std::vector<uint16_t> lit =
          model.Line(side, c, static_cast<uint32_t>(image.width), registers, reading, true);
      double farthest = 0;
      uint32_t where = 0;
      const auto width = static_cast<uint32_t>(image.width);
      for (int32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          // Bitmaps keep blue first.
          const uint8_t sample = image.rows[y][size_t{x} * channels + (colour ? 2 - c : 0)];
          const double level = lit[x] / 16.0;
          const bool unread = side == 0 ? x >= width - kUnreadPositions : x < kUnreadPositions;
          if (unread) {
            EXPECT_NEAR(sample, level, kUnreadWithin * level) << "side " << side << " colour " << c << " x " << x;
            continue;
          }
          const double away = std::abs(sample - level);
          if (away > farthest) farthest = away, where = x;
        }
      }
      EXPECT_LE(farthest, kWithin) << "side " << side << " colour " << c << " at x " << where << ": level "
                                   << lit[where] / 16.0;
    }
  }
};

TEST_P(WarpBackgroundEndToEnd, TheBackgroundImagesHandedToTheBandFilterAreTheSimulatorsPaperPath) {
  const bool colour = GetParam();
  for (const bool duplex : {false, true}) {
    SCOPED_TRACE(duplex ? "duplex" : "simplex");
    BatchSpec spec;
    spec.duplex = duplex;
    spec.bitsPerPixel = colour ? 24 : 8;
    ScanWarpBatch(spec);
    const char* const names[2] = {duplex ? "BackgroundImageFront1.bmp" : "BackgroundImageSimplext1.bmp",
                                  "BackgroundImageBack1.bmp"};
    for (uint32_t side = 0; side < (duplex ? 2u : 1u); ++side) {
      Bitmap image;
      ASSERT_TRUE(TakeDump(names[side], image)) << names[side];
      ExpectAtTheSimulatorsLevel(image, side, colour);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, WarpBackgroundEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Colour" : "Gray"; });

}  // namespace
