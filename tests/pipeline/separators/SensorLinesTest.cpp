#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pipeline/separators/ArraycorrectPivexType.h"
#include "pipeline/separators/SeparatorPivexType.h"
#include "settings/VyrGammaTable.h"

namespace {

using namespace sensorlines;
using Bytes = std::vector<uint8_t>;

// Sets the process-wide sensor version for one test.
class ScopedSensorVersion {
 public:
  explicit ScopedSensorVersion(uint32_t version) : m_previous(vyr::ExchangeSensorVersion(version)) {}
  ~ScopedSensorVersion() { vyr::ExchangeSensorVersion(m_previous); }

 private:
  uint32_t m_previous;
};

Bytes Ramp(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i % 256);
  return bytes;
}

// Sample index of raw line byte `position` for a first-side pixel.
uint8_t SampleByte(size_t sample) { return static_cast<uint8_t>(sample % 256); }

// Layout 0 at 300 dpi: a 5616-sample two-side line. The first side is
// stream 5 from group 924 down, stream 2 from 701 down, stream 4 from 935
// down to 11.
TEST(SensorLines, TwoSideLayout0At300DpiReadsTheFixedGroupRanges) {
  ScopedSensorVersion version(0);
  const Bytes raw = Ramp(5616);
  Bytes first(2808, 0xEE), second(2808, 0xEE);
  CSeparatorPivexType separator;
  EXPECT_EQ(separator.DecodeLineLayout0({first.data(), 2808}, {second.data(), 2808}, {raw.data(), 5616}, 5616, 300),
            2552u);
  for (size_t out = 0; out < 925; ++out) ASSERT_EQ(first[out], SampleByte(5549 - 6 * out)) << out;
  for (size_t out = 925; out < 1627; ++out) ASSERT_EQ(first[out], SampleByte(4208 - 6 * (out - 925))) << out;
  for (size_t out = 1627; out < 2552; ++out) ASSERT_EQ(first[out], SampleByte(5614 - 6 * (out - 1627))) << out;
  EXPECT_EQ(first[2552], 0xEE);  // past the side's pixels nothing is written
  // The second side: stream 1 from 924, stream 3 from 701, stream 0 from 935 to 11.
  EXPECT_EQ(second[0], SampleByte(6 * 924 + 1));
  EXPECT_EQ(second[925], SampleByte(6 * 701 + 3));
  EXPECT_EQ(second[2551], SampleByte(6 * 11 + 0));

  // The family's separator mirrors the first side only.
  Bytes mirrored(2808, 0xEE), second2(2808, 0xEE);
  CSeparatorStrandelType strandel;
  strandel.DecodeLineLayout0({mirrored.data(), 2808}, {second2.data(), 2808}, {raw.data(), 5616}, 5616, 300);
  for (size_t out = 0; out < 2552; ++out) ASSERT_EQ(mirrored[out], first[2551 - out]) << out;
  EXPECT_EQ(second2, second);
}

struct SimplexCase {
  uint32_t version;
  uint32_t dpi;
  uint32_t width;
  int32_t segmentPixels[3];
};

class SensorLinesSimplex : public ::testing::TestWithParam<SimplexCase> {};

// The one-side decoder fills exactly the table's pixels; version 2 selects
// layout 1, version 3 layout 2 with its own ranges; 400 dpi writes nothing.
TEST_P(SensorLinesSimplex, FillsTheSegmentsOfTheLayout) {
  const SimplexCase& c = GetParam();
  ScopedSensorVersion version(c.version);
  const Bytes raw = Ramp(c.width);
  Bytes out(c.width, 0xEE);
  CArraycorrectPivexType corrector;
  const uint32_t layout = VyrSensorTypeOfVersion(c.version);
  const uint32_t written =
      layout == 0 ? corrector.DecodeSimplexLineLayout0({raw.data(), c.width}, {out.data(), c.width}, c.width, c.dpi)
                  : corrector.DecodeSimplexLineLayout12({raw.data(), c.width}, {out.data(), c.width}, c.width, c.dpi);
  const int32_t total = c.segmentPixels[0] + c.segmentPixels[1] + c.segmentPixels[2];
  EXPECT_EQ(written, static_cast<uint32_t>(total));
  // Nothing past the side's pixels is written.
  EXPECT_TRUE(std::all_of(out.begin() + total, out.end(), [](uint8_t b) { return b == 0xEE; }));
  if (total > 0) {
    // Segment 1 is stream 2 read backwards from its high group; segment 2
    // stream 0 from its own.
    EXPECT_EQ(out[0], SampleByte(3 * (c.segmentPixels[0] - 1) + 2));
    EXPECT_EQ(out[c.segmentPixels[0]], SampleByte(3 * (c.segmentPixels[1] - 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SensorLinesSimplex,
                         ::testing::Values(SimplexCase{0, 300, 2808, {925, 702, 925}},
                                           SimplexCase{2, 300, 2592, {837, 864, 851}},
                                           SimplexCase{3, 300, 2592, {824, 864, 864}},
                                           SimplexCase{0, 600, 5616, {1850, 1404, 1850}},
                                           SimplexCase{0, 400, 3744, {0, 0, 0}}));

// A window narrower than the sensor: the fixed ranges would read up to
// sample 2807; the raw line and the output line are exactly their size, so
// ASan sees any byte read or written past them.
TEST(SensorLines, ANarrowLineIsNeitherReadNorWrittenPastItsEnd) {
  ScopedSensorVersion version(0);
  const Bytes raw = Ramp(600);
  Bytes first(300), second(300);
  CSeparatorStrandelType separator;
  const uint32_t written =
      separator.DecodeLineLayout0({first.data(), 300}, {second.data(), 300}, {raw.data(), 600}, 600, 300);
  EXPECT_EQ(written, 300u);
  Bytes simplexOut(200);
  CArraycorrectStrandelType corrector;
  EXPECT_EQ(corrector.DecodeSimplexLineLayout0({raw.data(), 600}, {simplexOut.data(), 200}, 600, 300), 200u);
}

// The segment copy against a plain reading of its definition: output
// place p of a segment is the stream's sample at group high - p, every
// group inside the raw line. Every table row (layout, version, resolution)
// for both the two-side and the one-side streams, raw lines of random
// bytes as long as the layout reads, longer and shorter (groups missing at
// the top), and outputs shorter than the segments.
TEST(SensorLines, TheSegmentCopyPlacesEverySampleOfItsDefinition) {
  struct Row {
    uint32_t layout, version, dpi;
  };
  const Row rows[] = {{0, 0, 300}, {0, 0, 600}, {1, 2, 300}, {1, 2, 600}, {1, 3, 300}, {1, 3, 600}};
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (const Row& row : rows) {
    for (uint32_t streams : {kDuplexStreams, kSimplexStreams}) {
      const uint32_t(&ids)[3] = streams == kDuplexStreams ? kFirstSideStreams : kSimplexSideStreams;
      SideSegments ranges{};
      ASSERT_TRUE(FixedRanges8(row.layout, row.version, row.dpi, ids, ranges));
      int32_t top = 0;
      for (const Segment& segment : ranges.segment) top = std::max(top, segment.high);
      const uint32_t needed = static_cast<uint32_t>(top + 1) * streams;
      for (uint32_t rawBytes : {needed, needed + 37, needed - 5 * streams - 1}) {
        for (uint32_t room : {static_cast<uint32_t>(ranges.Pixels()), static_cast<uint32_t>(ranges.Pixels()) / 3}) {
          SCOPED_TRACE(::testing::Message() << "layout " << row.layout << " version " << row.version << " dpi "
                                            << row.dpi << " streams " << streams << " raw " << rawBytes << " room "
                                            << room);
          Bytes raw(rawBytes);
          for (uint8_t& b : raw) b = next();
          Bytes expected(room, 0xEE), out(room, 0xEE);
          size_t place = 0;
          bool inside = true;  // every place that gets a sample is written
          for (const Segment& segment : ranges.segment) {
            for (int32_t group = segment.high; group >= segment.low && place < room; --group, ++place) {
              const size_t at = static_cast<size_t>(group) * streams + segment.stream;
              if (at < raw.size()) {
                expected[place] = raw[at];
              } else {
                inside = false;
              }
            }
          }
          CopySegments8({raw.data(), rawBytes}, streams, ranges, {out.data(), room});
          EXPECT_EQ(out, expected);
          EXPECT_EQ(ReadsInsideLine(ranges, streams, rawBytes, room), inside);
          EXPECT_EQ(PlacesInLine(ranges, room), place);
        }
      }
    }
  }
}

TEST(SensorLines, TwelveBitSamplesUnpackUnscaledAndAnOddLastSampleUsesTwoBytes) {
  const Bytes packed = {0x12, 0x34, 0x56, 0xAB, 0xCD};
  uint16_t samples[4] = {9, 9, 9, 9};
  Unpack12({packed.data(), static_cast<uint32_t>(packed.size())}, 3, samples);
  EXPECT_EQ(samples[0], 0x412);
  EXPECT_EQ(samples[1], 0x563);
  EXPECT_EQ(samples[2], 0xDAB);
  EXPECT_EQ(samples[3], 9);  // beyond the count: untouched
  // Samples the raw bytes do not hold are 0.
  Unpack12({packed.data(), 3}, 4, samples);
  EXPECT_EQ(samples[2], 0);
  EXPECT_EQ(samples[3], 0);
}

TEST(SensorLines, MirrorReversesOnlyWhatItIsGiven) {
  Bytes line = {1, 2, 3, 4, 5};
  MirrorBytes({line.data(), 5}, 3);
  EXPECT_EQ(line, (Bytes{3, 2, 1, 4, 5}));
  MirrorBytes({line.data(), 5}, -7);  // a dummy count above the width mirrors nothing
  EXPECT_EQ(line, (Bytes{3, 2, 1, 4, 5}));
  MirrorBytes({line.data(), 5}, 99);
  EXPECT_EQ(line, (Bytes{5, 4, 1, 2, 3}));
}

// Lengths around the steps of the mirror (32 and 8 bytes from each end, then
// byte by byte) and a 300 dpi side line: each is the plain reversal, and the
// bytes past the count stay.
TEST(SensorLines, MirrorOfEveryStepLengthIsThePlainReversal) {
  for (uint32_t count : {1u, 2u, 15u, 16u, 17u, 63u, 64u, 65u, 95u, 96u, 127u, 128u, 129u, 200u, 2552u}) {
    SCOPED_TRACE(::testing::Message() << "count " << count);
    Bytes line(count + 7);
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
    Bytes expected = line;
    std::reverse(expected.begin(), expected.begin() + count);
    MirrorBytes({line.data(), static_cast<uint32_t>(line.size())}, count);
    EXPECT_EQ(line, expected);
  }
}

}  // namespace
