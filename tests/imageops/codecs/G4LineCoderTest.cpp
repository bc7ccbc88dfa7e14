// The word-at-a-time finder of changing elements against the byte-at-a-time
// one, on lines whose widths end inside a byte and inside a word, whose
// bytes past the width are set (they must not count), and whose changes
// fall on and next to word boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imageops/codecs/G4LineCoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Elements = std::vector<uint32_t>;

Elements Found(size_t (*finder)(const uint8_t*, uint32_t, uint32_t*), const Bytes& line, uint32_t width) {
  Elements elements(g4::ElementListSize(width), 0xDEADBEEF);
  const size_t count = finder(line.data(), width, elements.data());
  elements.resize(count + 4);  // the changes and the four copies of the width
  return elements;
}

// A line of random runs of mean length `meanRun`, in bytes just long
// enough for `width`, with every bit past the width set.
Bytes RunsLine(uint32_t width, uint32_t meanRun, uint32_t seed) {
  std::mt19937 random(seed);
  std::geometric_distribution<uint32_t> runLength(1.0 / meanRun);
  Bytes line((size_t{width} + 7) / 8, 0xFF);
  uint32_t at = 0;
  bool black = random() % 2 == 0;
  while (at < width) {
    const uint32_t end = std::min(width, at + 1 + runLength(random));
    for (; at < end; ++at) {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (at % 8));
      line[at / 8] = static_cast<uint8_t>(black ? line[at / 8] | bit : line[at / 8] & ~bit);
    }
    black = !black;
  }
  return line;
}

struct FinderCase {
  uint32_t width;
  uint32_t meanRun;
};

class ChangingElements : public ::testing::TestWithParam<FinderCase> {};

TEST_P(ChangingElements, TheWordFinderAnswersAsTheByteFinder) {
  const FinderCase c = GetParam();
  for (uint32_t seed = 0; seed < 20; ++seed) {
    const Bytes line = RunsLine(c.width, c.meanRun, seed);
    const Elements expected = Found(g4::FindChangingElementsByBytes, line, c.width);
    ASSERT_EQ(Found(g4::FindChangingElements, line, c.width), expected) << "seed " << seed;
    ASSERT_EQ(expected.back(), c.width);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ChangingElements,
                         ::testing::Values(FinderCase{1, 1}, FinderCase{7, 1}, FinderCase{8, 2}, FinderCase{63, 3},
                                           FinderCase{64, 3}, FinderCase{65, 3}, FinderCase{127, 1},
                                           FinderCase{1728, 1}, FinderCase{1728, 40}, FinderCase{2480, 200},
                                           FinderCase{2481, 9}));

TEST(ChangingElementsAt, WordEdges) {
  // One black pixel at each side of each word boundary, and lines all black.
  const uint32_t width = 200;
  for (uint32_t place : {0u, 62u, 63u, 64u, 65u, 127u, 128u, 191u, 199u}) {
    Bytes line(25, 0);
    line[place / 8] = static_cast<uint8_t>(0x80 >> (place % 8));
    const Elements expected = Found(g4::FindChangingElementsByBytes, line, width);
    EXPECT_EQ(Found(g4::FindChangingElements, line, width), expected) << "black at " << place;
  }
  const Bytes black(25, 0xFF);
  EXPECT_EQ(Found(g4::FindChangingElements, black, width), (Elements{0, width, width, width, width}));
  EXPECT_EQ(Found(g4::FindChangingElements, black, 130), (Elements{0, 130, 130, 130, 130}));
}

}  // namespace
