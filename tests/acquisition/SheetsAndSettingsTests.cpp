// The simulator's sheets against the preprocess stage's reorder, the
// settings refused before a scan, and the no-paper sense data.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"
#include "foundation/image/VyrImageRaster.h"
#include "pipeline/separators/ArraycorrectPivexType.h"
#include "scanner/VyrResultCodes.h"
#include "tools/scansim/SheetEncoder.h"

namespace acqtest {
namespace {

// Sends known pixels through the simulator's page encoders and compares what returns, then drives
// the scan object far enough to see a setting refused and sense data classed as no paper. The
// simplex test is a round trip: encoded lines go into a raster, the reorder works on it in place,
// and the rows must equal the input. The refusal tests share the fixture's scan and scanner, and
// settings have to be applied before they are prepared. The no-paper tests need neither and work
// on a bare sense record.
TEST(SheetEncoder, ASimplexPageComesBackInImageOrderThroughTheReorder) {
  const scansim::SheetSensor sensor{0, 300};
  const uint32_t pixels = scansim::SidePixels(sensor);
  const uint32_t samples = scansim::SimplexLineSamples(sensor, 8);
  ASSERT_EQ(pixels, 2552u);
  ASSERT_GE(samples, pixels);
  std::vector<Bytes> lines;
  for (uint32_t y = 0; y < 4; ++y) {
    Bytes line(pixels);
    for (uint32_t x = 0; x < pixels; ++x) line[x] = static_cast<uint8_t>(x * 7 + y * 31 + (x >> 8));
    lines.push_back(line);
  }
  const Bytes page = scansim::EncodeSimplexPage8(sensor, lines, 0xEE);
  ASSERT_EQ(page.size(), uint64_t{samples} * lines.size());

  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(static_cast<int32_t>(samples), static_cast<int32_t>(lines.size()), 8));
  ASSERT_TRUE(image.SetXResolution(300));
  ASSERT_TRUE(image.SetYResolution(300));
  // The single memcpy below relies on this: with padding after each raster row, every line after
  // the first would land at the wrong offset.
  ASSERT_EQ(image.GetSync(), samples);
  std::memcpy(image.GetPtr(), page.data(), page.size());
  // The family whose 8-bit simplex lines come turned: the reorder mirrors them back.
  CArraycorrectStrandelType reorder;
  ASSERT_TRUE(reorder.ArrayCollect(image));
  for (uint32_t y = 0; y < lines.size(); ++y) {
    const uint8_t* row = image.GetPtr() + uint64_t{y} * image.GetSync();
    // A row may hold more samples than the side has pixels, so the comparison stops at the pixels
    // and says nothing about the rest.
    EXPECT_EQ(Bytes(row, row + pixels), lines[y]) << "line " << y;
  }
}

TEST(SheetEncoder, LinesOfTheWrongLengthOrResolutionAreNotMade) {
  const scansim::SheetSensor sensor{0, 300};
  EXPECT_TRUE(scansim::EncodeSimplexLine8(sensor, Bytes(100)).empty());
  EXPECT_TRUE(scansim::EncodeSimplexLine8({0, 200}, Bytes(2552)).empty());
  EXPECT_TRUE(scansim::EncodeDuplexPage8(sensor, {Bytes(2552)}, {}).empty());
}

// The two sides of a JPEG duplex sheet share one header: the combined
// stream has it once, then the sides' restart intervals alternating.
TEST(SheetEncoder, JpegSidesCombineIntoOneStream) {
  const Bytes header = {0xFF, 0xD8, 0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xDA, 0x00, 0x02};
  const auto side = [&](uint8_t a, uint8_t b) {
    Bytes stream = header;
    stream.insert(stream.end(), {a, a, 0xFF, 0xD0, b, b, 0xFF, 0xD9});
    return stream;
  };
  const Bytes combined = scansim::CombineJpegSides(side(1, 2), side(3, 4));
  Bytes expected = header;
  // The intervals alternate 1, 3, 2, 4. Each side numbers its own marker D0, so the markers must
  // be counted anew across the combined stream: D0, D1, D2, with a single D9 at the end.
  expected.insert(expected.end(), {1, 1, 0xFF, 0xD0, 3, 3, 0xFF, 0xD1, 2, 2, 0xFF, 0xD2, 4, 4, 0xFF, 0xD9});
  EXPECT_EQ(combined, expected);
  Bytes otherHeader = side(3, 4);
  // The intervals are the ones accepted above, so the one differing header byte is what causes the
  // refusal.
  otherHeader[7] = 2;
  EXPECT_TRUE(scansim::CombineJpegSides(side(1, 2), otherHeader).empty());
}

class SettingsRefusalTest : public ScanFixture {};

TEST_F(SettingsRefusalTest, ColourOrGrayDetectionInTheScannerIsRefusedBeforeScan) {
  ScanSettings settings;
  settings.colorOrGrayInScanner = true;
  ApplyScanSettings(*scan, settings);
  EXPECT_EQ(scan->PrepareScanSettings(), kVyrErrorCheckCondition);
  const CVyrRequestSenseData sense = scan->HostSense();
  EXPECT_TRUE(sense.IsSenseCode(CVyrRequestSenseData::kKeyIllegalRequest, 0x2600));
  // The return code alone would not show that the refusal came in time; the scanner must have
  // counted no scan and no thread may be running.
  EXPECT_EQ(scanner.ScanCount(), 0);
  EXPECT_FALSE(scan->IsScanThreadRunning());
}

TEST_F(SettingsRefusalTest, WithoutItTheSettingsGoOnAndNoRescanIsAsked) {
  ScanSettings settings;
  ApplyScanSettings(*scan, settings);
  EXPECT_EQ(scan->RefuseScannerColorOrGrayDetection(), kVyrSuccess);
  EXPECT_TRUE(scan->RescanProcess());
  EXPECT_TRUE(scan->DiscardProcess());
}

struct SenseCase {
  uint8_t key;
  uint8_t asc;
  uint8_t ascq;
  bool noPaper;
};

class NoPaperTest : public ::testing::TestWithParam<SenseCase> {};

TEST_P(NoPaperTest, IsMediumNotPresentWithKeyThreeOrFive) {
  CVyrRequestSenseData sense;
  // The record takes both code bytes as one number, asc in the high byte: 0x3A and 1 become
  // 0x3A01.
  ASSERT_TRUE(sense.SetSenseCode(GetParam().key, (uint32_t{GetParam().asc} << 8) | GetParam().ascq));
  EXPECT_EQ(CVyrVSLumoScan::IsNoPaper(sense), GetParam().noPaper);
}

// The negative cases show that key and full code must both match: key 2 fails with the right code,
// and 0x3A01 fails with an accepted key.
INSTANTIATE_TEST_SUITE_P(Keys, NoPaperTest,
                         ::testing::Values(SenseCase{3, 0x3A, 0, true}, SenseCase{5, 0x3A, 0, true},
                                           SenseCase{2, 0x3A, 0, false}, SenseCase{3, 0x3A, 1, false},
                                           SenseCase{3, 0x80, 1, false}));

}  // namespace
}  // namespace acqtest
