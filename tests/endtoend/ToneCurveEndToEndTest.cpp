// The scanner's tone curve through the product as a driver asks it. The
// simulator sends its pages without a curve, so the product gives each the
// curve of its kind at the window's brightness; filter mode 3 in the host's
// filter control page turns the curve off. A gray ramp holding every level
// is scanned both ways: the curved page must be the uncurved one mapped
// through the settings' table, pixel for pixel, and both must be the
// host double's own expectation. The double's copy of the curve is held
// against the settings' generators at every brightness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "endtoend/SettingsToneCurve.h"
#include "tools/scansim/SampleSheets.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ImageFileWriters.h"
#include "tools/vyrhost/ScannerToneCurve.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;
using vyrhost::ToneKind;
using vyrhost::ToneTable;

constexpr uint32_t kDpi = 300;
constexpr uint32_t kNoCurveFilterMode = 3;
using endtoend::SettingsToneCurve;

TEST(ScannerToneCurve, TheDoublesCurveHasTheToneModelsLevels) {
  const struct {
    ToneKind kind;
    uint8_t brightness;
    uint32_t entry;
    uint8_t level;
  } cases[] = {
      {ToneKind::kGray, 128, 16, 24},    {ToneKind::kGray, 128, 32, 48},    {ToneKind::kGray, 128, 33, 50},
      {ToneKind::kGray, 128, 64, 109},   {ToneKind::kGray, 128, 128, 192},  {ToneKind::kGray, 128, 255, 255},
      {ToneKind::kGray, 255, 0, 192},    {ToneKind::kGray, 255, 3, 196},    {ToneKind::kColour, 128, 16, 21},
      {ToneKind::kColour, 128, 64, 108}, {ToneKind::kColour, 128, 192, 243}, {ToneKind::kLineArt, 128, 16, 8},
      {ToneKind::kLineArt, 200, 128, 120}, {ToneKind::kLineArt, 128, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " brightness " << int{c.brightness}
                                      << " entry " << c.entry);
    EXPECT_EQ(vyrhost::ScannerToneCurve(c.kind, c.brightness)[c.entry], c.level);
  }
}

TEST(ScannerToneCurve, TheDoublesCurveIsTheSettingsCurveAtEveryBrightness) {
  for (ToneKind kind : {ToneKind::kLineArt, ToneKind::kGray, ToneKind::kColour}) {
    for (int32_t brightness = 0; brightness <= 255; ++brightness) {
      SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " brightness " << brightness);
      ASSERT_EQ(vyrhost::ScannerToneCurve(kind, static_cast<uint8_t>(brightness)), SettingsToneCurve(kind, brightness));
    }
  }
}

struct ToneCurveBatches : endtoend::ProductFixture {
  vyrtest::TempFolder folder;

  // A gray ramp of 1024 x 600 pixels: every level in four columns side by side.
  static scansim::SheetImage Ramp() {
    scansim::SheetImage ramp = scansim::MakePlainSheet(1024, 600, false, kDpi, scansim::Gray(0));
    for (uint32_t y = 0; y < ramp.height; ++y) {
      uint8_t* line = ramp.pixels.data() + uint64_t{y} * ramp.BytesPerLine();
      for (uint32_t x = 0; x < ramp.width; ++x) line[x] = static_cast<uint8_t>(x / 4);
    }
    return ramp;
  }

  // A one-sheet batch of the ramp; `spec` takes the file. The page as it
  // arrived (empty on a failure).
  DeliveredPage ScanRamp(BatchSpec& spec) {
    const scansim::SheetImage ramp = Ramp();
    const std::string file = folder.File("ramp.png");
    EXPECT_TRUE(vyrtest::WriteFileBytes(file, vyrtest::PngFile({ramp.width, ramp.height, 1, ramp.pixels}, kDpi)));
    spec.sheetFiles = {file};
    EXPECT_EQ(vyrhost::ReadOwnSheets(spec), "");
    const std::vector<vyrhost::ScannedPage> pages = endtoend::ScanBatch(host, spec);
    return pages.size() == 1 ? pages[0].page : DeliveredPage{};
  }
};

TEST_F(ToneCurveBatches, AGrayRampAtBrightness200IsTheUncurvedScanThroughTheSettingsTable) {
  BatchSpec curved;
  curved.bitsPerPixel = 8;
  curved.brightness = 200;
  BatchSpec uncurved = curved;
  uncurved.filterMode = kNoCurveFilterMode;
  const DeliveredPage page = ScanRamp(curved);
  const DeliveredPage read = ScanRamp(uncurved);
  ASSERT_EQ(page.data.size(), read.data.size());
  ASSERT_FALSE(page.data.empty());
  EXPECT_EQ(endtoend::FirstDifference(vyrhost::ExpectedPage(uncurved, 1, 0), read), "") << "the levels read";

  const ToneTable table = SettingsToneCurve(ToneKind::kGray, 200);
  DeliveredPage mapped = read;
  vyrhost::MapThroughTone(mapped.data, table);
  EXPECT_EQ(endtoend::FirstDifference(mapped, page), "");
  EXPECT_EQ(endtoend::FirstDifference(vyrhost::ExpectedPage(curved, 1, 0), page), "");
  EXPECT_NE(page.data, read.data) << "the curve of brightness 200 lifts the ramp";
}

// The product binarises the gray it reads after the line-art curve, eight
// levels lower: at its threshold 147 the ramp turns black below 155 read.
TEST_F(ToneCurveBatches, ARampTheProductBinarisesTurnsBlackBelowTheThresholdThroughTheCurve) {
  BatchSpec spec;
  spec.bitsPerPixel = 1;
  const DeliveredPage page = ScanRamp(spec);
  ASSERT_FALSE(page.data.empty());
  EXPECT_EQ(endtoend::FirstDifference(vyrhost::ExpectedPage(spec, 1, 0), page), "");
  const auto black = [&](uint32_t level) {
    const uint32_t x = 4 * level;
    return (page.data[x / 8] >> (7 - x % 8) & 1) != 0;
  };
  EXPECT_TRUE(black(154));
  EXPECT_FALSE(black(155));
}

}  // namespace
