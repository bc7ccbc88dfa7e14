// The local binarisation's moving window makes exactly the bits of the
// summed-area reference: on pages of random patches and gradients, at
// window sizes from a pixel to wider than the page, at every edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "runtime/vyrpix/LocalThreshold.h"

namespace {

using vyrpix::LocalRule;
using vyrpix::LocalThreshold;

struct Page {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> grays;
  const uint8_t* Line(uint32_t y) const { return grays.data() + size_t{y} * width; }
};

// Light ground with a slow gradient, dark strokes and flat patches: windows
// of low and high contrast, and grays right at their thresholds.
Page RandomPage(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Page page{width, height, std::vector<uint8_t>(size_t{width} * height)};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) page.grays[size_t{y} * width + x] = static_cast<uint8_t>(180 + (x + y) % 60);
  }
  for (int n = 0; n < 40; ++n) {
    const uint32_t x0 = random() % width, y0 = random() % height;
    const uint32_t w = 1 + random() % 12, h = 1 + random() % 12;
    const uint8_t level = static_cast<uint8_t>(random() % 2 == 0 ? random() % 90 : random());
    for (uint32_t y = y0; y < std::min(height, y0 + h); ++y) {
      for (uint32_t x = x0; x < std::min(width, x0 + w); ++x) page.grays[size_t{y} * width + x] = level;
    }
  }
  return page;
}

struct Case {
  const char* name;
  uint32_t width;
  uint32_t height;
  int32_t resolution;  // sets the window: a twelfth of an inch
  LocalRule rule;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<uint8_t> Bits(const LocalThreshold& local, const Page& page, bool reference) {
  const size_t lineBytes = (size_t{page.width} + 7) / 8;
  std::vector<uint8_t> bits(lineBytes * page.height, 0xA5);
  const auto grays = [&](uint32_t y) { return page.Line(y); };
  const auto out = [&](uint32_t y) { return bits.data() + lineBytes * y; };
  reference ? local.RunReference(grays, out) : local.Run(grays, out);
  return bits;
}

class LocalThresholdTest : public ::testing::TestWithParam<Case> {};

TEST_P(LocalThresholdTest, TheMovingWindowMakesTheReferencesBits) {
  const Case& c = GetParam();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Page page = RandomPage(c.width, c.height, seed);
    const LocalThreshold local(c.width, c.height, c.resolution, c.rule);
    const std::vector<uint8_t> reference = Bits(local, page, true);
    EXPECT_EQ(Bits(local, page, false), reference) << c.name << ", seed " << seed;
    // Not a page of one colour: the comparison has dark and light pixels to tell apart.
    size_t set = 0;
    for (uint8_t byte : reference) set += static_cast<size_t>(__builtin_popcount(byte));
    EXPECT_GT(set, 0u) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LocalThresholdTest,
    ::testing::Values(Case{"ContrastAt300Dpi", 301, 97, 300, {true, 127, 0}},
                      Case{"ContrastWeightedAt600Dpi", 200, 150, 600, {true, 160, 255}},
                      Case{"MeanOffsetAt200Dpi", 129, 64, 200, {false, 127, 40}},
                      Case{"MeanDarkerThreshold", 64, 64, 300, {false, 0, 0}},
                      Case{"NoResolutionCountsAs300", 90, 70, 0, {true, 127, 20}},
                      Case{"SmallestWindow", 33, 17, 12, {false, 127, 0}},
                      Case{"WindowWiderThanThePage", 40, 30, 2400, {true, 127, 0}},
                      Case{"HugeResolution", 24, 9, 0x7FFFFFFF, {false, 200, 8}},
                      Case{"OneLine", 77, 1, 300, {true, 127, 0}},
                      Case{"OneColumn", 1, 50, 300, {false, 127, 0}},
                      Case{"WidthNotAWholeByte", 13, 40, 100, {true, 90, 100}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LocalThreshold, TheWindowIsATwelfthOfAnInchOddAndAtLeastThreePixels) {
  EXPECT_EQ(LocalThreshold(10, 10, 300, {}).HalfWindow(), 12u);  // 25 pixels
  EXPECT_EQ(LocalThreshold(10, 10, 600, {}).HalfWindow(), 25u);  // 50 made 51
  EXPECT_EQ(LocalThreshold(10, 10, 0, {}).HalfWindow(), 12u);
  EXPECT_EQ(LocalThreshold(10, 10, 12, {}).HalfWindow(), 1u);
}

}  // namespace
