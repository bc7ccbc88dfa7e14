// The calibration's one-line measurements on a sensor without segment
// layouts whose window is not a whole number of triples.
#include "korrix/SensorLineCoverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "filters/SensorLineRoutines.h"
#include "foundation/image/VyrImageInfo.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "tools/scansim/RawLineEncoder.h"

namespace {

struct CoverageCase {
  const char* name;
  uint32_t kind;
  uint32_t resolution;
  uint32_t arranged;
  uint32_t unread;
};

class UnreadPositions : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(UnreadPositions, CountTheRawSamplesOutsideTheTriples) {
  const CoverageCase& c = GetParam();
  EXPECT_EQ(korrix::UnreadSensorPositions(c.kind, c.resolution, c.arranged), c.unread);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, UnreadPositions,
    ::testing::Values(CoverageCase{"widest_300", 0, 300, 5360 - 256, 2},   // 5360 samples: 1786 triples and 2
                      CoverageCase{"one_over", 0, 300, 2593 - 256, 1},     // 2593: 864 triples and 1
                      CoverageCase{"whole_triples", 0, 300, 2592 - 256, 0},
                      CoverageCase{"widest_600", 0, 600, 10720 - 512, 1},  // 10720: 3573 triples and 1
                      CoverageCase{"segment_layout", 1, 300, 5360 - 40, 0},
                      CoverageCase{"no_dummies", 0, 1200, 5360, 0}),
    [](const ::testing::TestParamInfo<CoverageCase>& info) { return std::string(info.param.name); });

// A duplex line of the widest 300 dpi window as the scanner packs it and the
// band filter separates it: both sides lose two positions, which the
// measurement then reads at their neighbour's level, never at 0.
TEST(SensorLineCoverage, TheWidestDuplexLineHasNoUnreadZeroAfterTheFill) {
  const uint32_t side = 5360;
  const scansim::SensorGeometry sensor = scansim::SensorGeometryOf(0, 300);
  const uint32_t arranged = side - sensor.Dummies();
  std::vector<uint16_t> front(side), back(side);
  for (uint32_t x = 0; x < side; ++x) {
    front[x] = static_cast<uint16_t>(1000 + x % 997);
    back[x] = static_cast<uint16_t>(2000 + x % 991);
  }
  const std::vector<uint8_t> raw = scansim::EncodeCombinedLine(sensor, front, back, 7);
  std::vector<uint16_t> first(arranged, 0), second(arranged, 0), work(2 * side);
  sensorline::SeparateSensorLineKind0(first.data(), second.data(), arranged, raw.data(), work.data(), 2 * side,
                                      sensor.left, sensor.middle, sensor.right);
  // The band filter then turns the front's arranged line.
  sensorline::ReverseSamples(first.data(), arranged);
  const uint32_t unread = korrix::UnreadSensorPositions(0, 300, arranged);
  ASSERT_EQ(unread, 2u);
  // As separated: the front's last two and the back's first two are 0.
  EXPECT_EQ(first[arranged - 1], 0);
  EXPECT_EQ(first[arranged - 2], 0);
  EXPECT_EQ(second[0], 0);
  EXPECT_EQ(second[1], 0);
  const std::vector<uint16_t> frontRead = first, backRead = second;
  korrix::FillUnreadSensorPositions(first.data(), arranged, 1, 0, unread);
  korrix::FillUnreadSensorPositions(second.data(), arranged, 1, 1, unread);
  EXPECT_EQ(*std::min_element(first.begin(), first.end()), 1000);
  EXPECT_GE(*std::min_element(second.begin(), second.end()), 2000);
  EXPECT_EQ(first[arranged - 1], frontRead[arranged - 3]);
  EXPECT_EQ(second[0], backRead[2]);
  // Every read position stays as it was.
  EXPECT_TRUE(std::equal(first.begin(), first.end() - unread, frontRead.begin()));
  EXPECT_TRUE(std::equal(second.begin() + unread, second.end(), backRead.begin() + unread));
}

TEST(SensorLineCoverage, PixelOrderedColourCopiesTheWholePixel) {
  std::vector<uint16_t> line = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  korrix::FillUnreadSensorPositions(line.data(), 4, 3, 0, 1);
  EXPECT_EQ(line, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
  std::vector<uint16_t> back = {0, 0, 0, 4, 5, 6, 7, 8, 9};
  korrix::FillUnreadSensorPositions(back.data(), 3, 3, 1, 1);
  EXPECT_EQ(back, (std::vector<uint16_t>{4, 5, 6, 4, 5, 6, 7, 8, 9}));
  // A line of no more pixels than unread positions is left alone.
  std::vector<uint16_t> tiny = {0, 0};
  korrix::FillUnreadSensorPositions(tiny.data(), 2, 1, 0, 2);
  EXPECT_EQ(tiny, (std::vector<uint16_t>{0, 0}));
}

// The background image at 8 bits in pixel order: two unread pixels of
// each side take their nearest read pixel whole, nothing else changes.
TEST(SensorLineCoverage, AnEightBitColourLineTakesTheNearestReadPixel) {
  std::vector<uint8_t> front = {10, 20, 30, 11, 21, 31, 12, 22, 32, 0, 0, 0, 0, 0, 0};
  korrix::FillUnreadSensorPositions(front.data(), 5, 3, 0, 2);
  EXPECT_EQ(front, (std::vector<uint8_t>{10, 20, 30, 11, 21, 31, 12, 22, 32, 12, 22, 32, 12, 22, 32}));
  std::vector<uint8_t> back = {0, 0, 0, 0, 0, 0, 12, 22, 32, 13, 23, 33};
  korrix::FillUnreadSensorPositions(back.data(), 4, 3, 1, 2);
  EXPECT_EQ(back, (std::vector<uint8_t>{12, 22, 32, 12, 22, 32, 12, 22, 32, 13, 23, 33}));
}

// The one-line colour measurement in line order: three planes as long as
// the scanned line, the image's width already cut to the usable positions.
TEST(SensorLineCoverage, ALineOrderColourMeasurementFillsEachPlaneAtItsStride) {
  const uint32_t scanned = 5360, usable = 5360 - 256;
  CVyrImageRasterAndInformation image;
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = static_cast<int32_t>(scanned);
  record.lHeight = 1;
  record.lBps = 16;
  record.lSpp = 3;
  record.lRGBOrder = LINE_ORDER;
  record.lSync = static_cast<int32_t>(2 * scanned);
  record.lXResolution = record.lYResolution = 300;
  ASSERT_TRUE(image.CreateImageEx(&record));
  const uint64_t stride = image.GetLineSize64() / 2 / 3;
  ASSERT_EQ(stride, scanned);
  std::vector<uint16_t> samples(3 * stride, 0);
  for (uint32_t c = 0; c < 3; ++c) {
    for (uint32_t x = 0; x + 2 < usable; ++x) samples[c * stride + x] = static_cast<uint16_t>(1000 * (c + 1) + x % 7);
  }
  std::memcpy(image.GetPtr(), samples.data(), samples.size() * 2);
  image.SetWidth(static_cast<int32_t>(usable));
  korrix::FillUnreadSensorPositions(image, 0, 0);
  const uint16_t* filled = reinterpret_cast<const uint16_t*>(image.GetPtr());
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(filled[c * stride + usable - 1], samples[c * stride + usable - 3]) << "plane " << c;
    EXPECT_EQ(filled[c * stride + usable - 2], samples[c * stride + usable - 3]) << "plane " << c;
    // Nothing past the usable positions is written.
    EXPECT_EQ(filled[c * stride + usable], 0) << "plane " << c;
  }
}

}  // namespace
