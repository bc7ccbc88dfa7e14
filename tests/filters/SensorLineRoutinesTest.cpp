// The sensor's line routines: unpacking, segment placement of the three
// sensor kinds, the two-sided forms, and the bounds that keep a line that
// does not fit its layout from being written out of place.
#include "filters/SensorLineRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "tools/scansim/RawLineEncoder.h"

namespace {

// Twelve-bit samples end at 0xFFF, so this fill value cannot be mistaken for a sample that was
// unpacked.
constexpr uint16_t kUntouched = 0xFFFF;

// Samples 0, 1, 2, ...: every value names the raw position it came from.
std::vector<uint8_t> CountingLine(uint32_t n) {
  // Twelve bits tell 4096 values apart, so a value names one raw position only while n is at most
  // 4096. The tests on 5184 samples therefore check counts and untouched entries, not the values
  // placed.
  std::vector<uint16_t> samples(n);
  for (uint32_t i = 0; i < n; ++i) samples[i] = static_cast<uint16_t>(i);
  return scansim::PackSamples12(samples);
}

// Counts positions, not writes: a position written twice counts once. The line has to start out
// filled with kUntouched for the count to mean anything.
uint32_t Written(const std::vector<uint16_t>& line) {
  return static_cast<uint32_t>(std::count_if(line.begin(), line.end(), [](uint16_t v) { return v != kUntouched; }));
}

// Two samples share three bytes. The first takes byte 0 as its low eight bits and the low half of
// byte 1 above them (0x23 and 1 give 0x123). The second takes byte 2 as its high eight bits and
// the high half of byte 1 below them (0xA4 and 6 give 0xA46).
TEST(SensorLines, PackedBytesUnpackToTwelveBitSamples) {
  const uint8_t packed[] = {0x23, 0x61, 0xA4};
  uint16_t samples[2] = {};
  sensorline::Unpack12BitLine(samples, packed, 2);
  EXPECT_EQ(samples[0], 0x123);
  EXPECT_EQ(samples[1], 0xA46);
  // An odd count ends on the low half of a triple.
  const uint8_t odd[] = {0x23, 0x61, 0xA4, 0xFF, 0x0E};
  uint16_t three[3] = {};
  sensorline::Unpack12BitLine(three, odd, 3);
  EXPECT_EQ(three[2], 0xEFF);
  // Three samples are 36 bits, and the half byte left over still takes a whole byte: 5, not 4.
  EXPECT_EQ(sensorline::PackedBytes(3), 5u);
}

// The count is odd, so the centre sample has to stay in place while the pairs around it change
// over.
TEST(SensorLines, ReversedUnpackTurnsTheLine) {
  const std::vector<uint8_t> packed = CountingLine(5);
  uint16_t line[5] = {};
  uint16_t work[5] = {};
  sensorline::Unpack12BitLineReversed(line, packed.data(), work, 5);
  EXPECT_EQ(std::vector<uint16_t>(line, line + 5), (std::vector<uint16_t>{4, 3, 2, 1, 0}));
}

TEST(SensorLines, KindZeroAt300WritesAllButTheDummyPositions) {
  const uint32_t n = 2592;
  const std::vector<uint8_t> packed = CountingLine(n);
  std::vector<uint16_t> line(n, kUntouched), work(n);
  // Three segments of 864 samples lie interleaved: raw position 3 * k + s is sample k of segment
  // s. The 11, 234 and 11 dummies add up to 256, which leaves 2592 - 256 = 2336 positions to
  // write.
  sensorline::ArrangeSensorLineKind0(line.data(), n, packed.data(), work.data(), n, 11, 234, 11);
  EXPECT_EQ(Written(line), 2336u);
  EXPECT_EQ(line[2335], 3 * 11 + 1);  // the middle segment starts after its left dummies
  EXPECT_EQ(line[2336], kUntouched);
  // Segments are laid from the high end down, so position 0 gets the last sample before the 11
  // right dummies: k = 852, raw position 2558.
  EXPECT_EQ(line[0], 3 * (864 - 11 - 1) + 2);  // the last sample of the third segment
}

TEST(SensorLines, KindZeroNarrowerThanItsDummiesWritesNothing) {
  const uint32_t n = 200;  // 256 dummy pixels at 300 dpi
  const std::vector<uint8_t> packed = CountingLine(n);
  std::vector<uint16_t> line(n, kUntouched), work(n);
  // As an unsigned number 200 - 256 wraps to a huge position, so a line this narrow must give up
  // before a start position is worked out.
  sensorline::ArrangeSensorLineKind0(line.data(), n, packed.data(), work.data(), n, 11, 234, 11);
  EXPECT_EQ(Written(line), 0u);
}

TEST(SensorLines, KindZeroNeverWritesBelowPositionZero) {
  // A middle count larger than a third of the line: its segment has nothing
  // to give, and the others stop at position 0.
  const uint32_t n = 30;
  const std::vector<uint8_t> packed = CountingLine(n);
  std::vector<uint16_t> line(n, kUntouched), work(n);
  // Each segment has 10 samples. With 1, 12 and 1 dummies two segments have 9 to give, 18 in all,
  // but only 30 - 14 = 16 positions are open, so two samples fall away at the low end.
  sensorline::ArrangeSensorLineKind0(line.data(), n, packed.data(), work.data(), n, 1, 12, 1);
  EXPECT_EQ(Written(line), 16u);
}

TEST(SensorLines, KindOneAt300DropsHeadMiddlesAndTailLasts) {
  const uint32_t n = 2592;
  const std::vector<uint8_t> packed = CountingLine(n);
  std::vector<uint16_t> line(n, kUntouched), work(n);
  ASSERT_TRUE(sensorline::ArrangeSensorLineByResolution(line.data(), n, packed.data(), work.data(), n, 1, 300));
  // 13 head samples and 27 tail samples are dropped, 40 in all, so the line must be filled without
  // a gap up to 2552 and left alone after it.
  EXPECT_EQ(Written(std::vector<uint16_t>(line.begin(), line.begin() + 2552)), 2552u);
  EXPECT_EQ(Written(std::vector<uint16_t>(line.begin() + 2552, line.end())), 0u);
  // The count above cannot see a sample placed twice. A set of 2552 different values shows that
  // each kept sample landed exactly once.
  std::set<uint16_t> placed(line.begin(), line.begin() + 2552);
  for (uint32_t k = 0; k < 13; ++k) EXPECT_EQ(placed.count(3 * k + 1), 0u) << "head triple " << k;
  for (uint32_t k = 864 - 27; k < 864; ++k) EXPECT_EQ(placed.count(3 * k + 2), 0u) << "tail triple " << k;
  EXPECT_EQ(placed.size(), 2592u - 13 - 27);
  // The middle samples, 864 - 13 = 851 of them, fill 2551 down to 1701, so segment A begins at
  // 1700.
  EXPECT_EQ(line[1700], 0);  // segment A starts with the first triple
  EXPECT_EQ(line[2551], 3 * 13 + 1);
}

TEST(SensorLines, KindTwoAt600FillsItsLayout) {
  const uint32_t n = 5184;
  const std::vector<uint8_t> packed = CountingLine(n);
  std::vector<uint16_t> line(n, kUntouched), work(n);
  ASSERT_TRUE(sensorline::ArrangeSensorLineByResolution(line.data(), n, packed.data(), work.data(), n, 2, 600));
  // The layout drops 80 of the 5184 samples at 600 dpi, twice the 40 of 300 dpi.
  EXPECT_EQ(Written(line), 5104u);
  EXPECT_EQ(line[5104], kUntouched);
}

TEST(SensorLines, FixedLayoutRefusesALineThatDoesNotHoldIt) {
  // The layout of kind 1 at 300 dpi reads 2592 samples and writes 2552.
  std::vector<uint16_t> work(2592);
  {
    // Too few raw samples: placing them would read past the 2400 that were packed.
    const std::vector<uint8_t> packed = CountingLine(2400);
    std::vector<uint16_t> line(2592, kUntouched);
    EXPECT_FALSE(
        sensorline::ArrangeSensorLineByResolution(line.data(), 2592, packed.data(), work.data(), 2400, 1, 300));
    EXPECT_EQ(Written(line), 0u);
  }
  {
    // Enough raw samples, but the output is said to hold 2551, one less than the layout writes.
    const std::vector<uint8_t> packed = CountingLine(2592);
    std::vector<uint16_t> line(2592, kUntouched);
    EXPECT_FALSE(
        sensorline::ArrangeSensorLineByResolution(line.data(), 2551, packed.data(), work.data(), 2592, 1, 300));
    EXPECT_EQ(Written(line), 0u);
  }
  {
    // The two-sided form needs 2 * 2592 = 5184 raw samples. The buffers hold them; only the count
    // passed, 5000, is short, so the refusal must come from the count.
    const std::vector<uint8_t> packed = CountingLine(5184);
    std::vector<uint16_t> first(2592, kUntouched), second(2592, kUntouched), wide(5184);
    EXPECT_FALSE(sensorline::SeparateSensorLineByResolution(first.data(), second.data(), 2592, packed.data(),
                                                            wide.data(), 5000, 2, 300));
    EXPECT_EQ(Written(first) + Written(second), 0u);
  }
}

TEST(SensorLines, ResolutionWithoutALayoutWritesNothing) {
  const std::vector<uint8_t> packed = CountingLine(1728);
  std::vector<uint16_t> line(1728, kUntouched), work(1728);
  // True here does not mean that the line was filled: false is kept for a layout that does not
  // fit, and 200 dpi has no layout at all.
  EXPECT_TRUE(sensorline::ArrangeSensorLineByResolution(line.data(), 1728, packed.data(), work.data(), 1728, 1, 200));
  EXPECT_EQ(Written(line), 0u);
}

TEST(SensorLines, SeparateWithoutDummiesTurnsTheFrontOnly) {
  const std::vector<uint8_t> packed = CountingLine(6);
  uint16_t first[3] = {}, second[3] = {}, work[6] = {};
  // The count covers both sides. Even raw positions go to the first line from its end backwards,
  // odd ones to the second in reading order.
  sensorline::SeparateSensorLine(first, second, packed.data(), work, 6);
  EXPECT_EQ(std::vector<uint16_t>(first, first + 3), (std::vector<uint16_t>{4, 2, 0}));
  EXPECT_EQ(std::vector<uint16_t>(second, second + 3), (std::vector<uint16_t>{1, 3, 5}));
}

TEST(SensorLines, SeparateKindZeroTakesGroupsOfSix) {
  // Half a 300 dpi line per side keeps every raw position below 4096.
  const uint32_t side = 1296;
  const uint32_t n = 2 * side;
  const std::vector<uint8_t> packed = CountingLine(n);
  std::vector<uint16_t> first(side, kUntouched), second(side, kUntouched), work(n);
  sensorline::SeparateSensorLineKind0(first.data(), second.data(), side, packed.data(), work.data(), n, 11, 234, 11);
  EXPECT_EQ(Written(first), side - 256);
  EXPECT_EQ(Written(second), side - 256);
  // The last position written on a side is 1296 - 256 - 1 = 1039. It holds the sample of group 11,
  // the first group after the left dummies.
  EXPECT_EQ(first[side - 257], 6 * 11 + 4);
  EXPECT_EQ(second[side - 257], 6 * 11);
  // In each group of six the first side owns offsets 2, 4 and 5 and the second 0, 1 and 3. A
  // sample that strayed to the other side shows by its remainder.
  for (uint16_t v : first) EXPECT_TRUE(v == kUntouched || v % 6 == 2 || v % 6 == 4 || v % 6 == 5) << v;
  for (uint16_t v : second) EXPECT_TRUE(v == kUntouched || v % 6 == 0 || v % 6 == 1 || v % 6 == 3) << v;
}

// ExpectFastEqualsReference relies on this limit: it turns the arranged part of the front and
// needs the zeros behind it left where they are.
TEST(SensorLines, ReverseTurnsOnlyTheCountedSamples) {
  std::vector<uint16_t> line = {1, 2, 3, 4, 5};
  sensorline::ReverseSamples(line.data(), 3);
  EXPECT_EQ(line, (std::vector<uint16_t>{3, 2, 1, 4, 5}));
}

}  // namespace

// ------------------------------------------------------------ fast forms

namespace {

struct FastCase {
  uint32_t kind;
  uint32_t resolution;
  uint32_t side;  // samples per side
};

// The reference routine on zeroed lines, the front then turned over its
// arranged part, and the fast form on lines full of other data.
void ExpectFastEqualsReference(const FastCase& c) {
  const uint32_t n = 2 * c.side;
  std::vector<uint16_t> raw(n);
  // The shift keeps the top 12 bits of the 32-bit product. The values are scrambled, so a
  // misplaced sample is unlikely to match its neighbour, and they do not simply repeat after 4096
  // as a counting line does.
  for (uint32_t i = 0; i < n; ++i) raw[i] = static_cast<uint16_t>((i * 2654435761u) >> 20);
  const std::vector<uint8_t> packed = scansim::PackSamples12(raw);
  const uint32_t left = c.kind == 0 ? (c.resolution == 300 ? 11 : 22) : 0;
  const uint32_t middle = c.kind == 0 ? (c.resolution == 300 ? 234 : 468) : 0;
  const uint32_t right = c.kind == 0 ? left : 0;
  // Kinds 1 and 2 both have 40 dummies at 300 dpi and 80 at 600.
  const uint32_t dummies = c.kind == 0 ? left + middle + right : (c.resolution == 300 ? 40 : 80);
  // Without the comparison a side narrower than its dummies would wrap: 100 samples with 256
  // dummies must give 0.
  const uint32_t turned = c.side > dummies ? c.side - dummies : 0;

  std::vector<uint16_t> refFront(c.side, 0), refBack(c.side, 0), work(n);
  // The reference leaves positions behind the arranged part alone, so its lines start as zeros.
  // The fast lines start with other data and can only match if the fast form clears that rest
  // itself.
  std::vector<uint16_t> fastFront(c.side, 0xABC), fastBack(c.side, 0xDEF);
  if (c.kind == 0) {
    sensorline::SeparateSensorLineKind0(refFront.data(), refBack.data(), c.side, packed.data(), work.data(), n, left,
                                        middle, right);
    sensorline::SeparateSensorLineKind0Fast(fastFront.data(), fastBack.data(), c.side, packed.data(), n, left, middle,
                                            right);
  } else {
    ASSERT_TRUE(sensorline::SeparateSensorLineByResolution(refFront.data(), refBack.data(), c.side, packed.data(),
                                                           work.data(), n, c.kind, c.resolution));
    ASSERT_TRUE(sensorline::SeparateSensorLineByResolutionFast(fastFront.data(), fastBack.data(), c.side, packed.data(),
                                                               n, c.kind, c.resolution, turned));
  }
  // The fast form delivers the front already turned, the reference does not.
  sensorline::ReverseSamples(refFront.data(), turned);
  EXPECT_EQ(fastFront, refFront);
  EXPECT_EQ(fastBack, refBack);
}

}  // namespace

TEST(SensorLinesFast, SameLinesAsTheReferenceForEveryKind) {
  // Besides the exact widths there are sides that three does not divide (1297, 5000), one narrower
  // than its dummies (100) and some wider than the fixed layout (2600, 5190).
  for (const FastCase& c :
       {FastCase{0, 300, 2592}, FastCase{0, 600, 5184}, FastCase{0, 300, 1297}, FastCase{0, 300, 100},
        FastCase{0, 600, 5000}, FastCase{1, 300, 2592}, FastCase{1, 300, 2600}, FastCase{1, 600, 5184},
        FastCase{2, 300, 2592}, FastCase{2, 600, 5190}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.resolution << ", " << c.side);
    ExpectFastEqualsReference(c);
  }
}

TEST(SensorLinesFast, PlainSeparationAsTheReference) {
  for (uint32_t n : {6u, 7u, 2000u}) {
    std::vector<uint16_t> raw(n);
    // 37 is odd, so the products stay different modulo 4096 for all 2000 samples. With n = 7 each
    // side gets 3 and the last raw sample belongs to neither.
    for (uint32_t i = 0; i < n; ++i) raw[i] = static_cast<uint16_t>(i * 37 % 4096);
    const std::vector<uint8_t> packed = scansim::PackSamples12(raw);
    std::vector<uint16_t> refFirst(n / 2), refSecond(n / 2), work(n), fastFirst(n / 2, 1), fastSecond(n / 2, 1);
    sensorline::SeparateSensorLine(refFirst.data(), refSecond.data(), packed.data(), work.data(), n);
    sensorline::SeparateSensorLineFast(fastFirst.data(), fastSecond.data(), packed.data(), n);
    EXPECT_EQ(fastFirst, refFirst) << n;
    EXPECT_EQ(fastSecond, refSecond) << n;
  }
}

TEST(SensorLinesFast, FixedLayoutRefusesWhatDoesNotFit) {
  const std::vector<uint8_t> packed = CountingLine(2 * 2592);
  std::vector<uint16_t> first(2592, kUntouched), second(2592, kUntouched);
  // First the raw count is short, 5000 instead of 5184. Then the count is right, but the front is
  // to be turned over 2500 samples where the layout arranges 2552.
  EXPECT_FALSE(sensorline::SeparateSensorLineByResolutionFast(first.data(), second.data(), 2592, packed.data(),
                                                              2 * 2500, 1, 300, 2552));
  EXPECT_FALSE(sensorline::SeparateSensorLineByResolutionFast(first.data(), second.data(), 2592, packed.data(),
                                                              2 * 2592, 1, 300, 2500));
  EXPECT_EQ(Written(first) + Written(second), 0u);
}
