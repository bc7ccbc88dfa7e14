// The local binarisation's moving window makes exactly the bits of the
// summed-area reference: on pages of random patches and gradients, at
// window sizes from a pixel to wider than the page, at every edge; its
// narrow kernel those of the wide one too, on shaded text pages with grays
// right at their thresholds.
#include <gtest/gtest.h>

#include <algorithm>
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

// A shaded page of text: the ground darkening down the page, strokes and
// rules darker than it, and noise or flat patches. The flat patches at 100
// make windows whose thresholds the grays meet exactly: for the mean method
// at t1 143 (the mean itself), for the contrast method at t1 147 (90% of the
// mean plus 10), and black patches those of the contrast method at t1 127.
Page ShadedPage(uint32_t width, uint32_t height, uint32_t noise, uint32_t seed) {
  std::mt19937 random(seed);
  Page page{width, height, std::vector<uint8_t>(size_t{width} * height)};
  for (uint32_t y = 0; y < height; ++y) {
    const int ground = 240 - static_cast<int>(120 * y / std::max(1u, height - 1));
    for (uint32_t x = 0; x < width; ++x) {
      const bool stroke = ((x / 3) % 5 == 0 && (y / 11) % 2 == 0) || (y % 17 < 2 && x % 9 < 6);
      int gray = ground - (stroke ? 40 : 0);
      if (noise > 0) gray += static_cast<int>(random() % (2 * noise + 1)) - static_cast<int>(noise);
      page.grays[size_t{y} * width + x] = static_cast<uint8_t>(std::clamp(gray, 0, 255));
    }
  }
  for (int n = 0; n < 6; ++n) {
    const uint32_t x0 = random() % width, y0 = random() % height;
    const uint8_t level = n % 3 == 0 ? 0 : 100;
    for (uint32_t y = y0; y < std::min(height, y0 + 40); ++y) {
      for (uint32_t x = x0; x < std::min(width, x0 + 60); ++x) page.grays[size_t{y} * width + x] = level;
    }
  }
  return page;
}

std::vector<uint8_t> WideBits(const LocalThreshold& local, const Page& page) {
  const size_t lineBytes = (size_t{page.width} + 7) / 8;
  std::vector<uint8_t> bits(lineBytes * page.height, 0x5A);
  local.RunWide([&](uint32_t y) { return page.Line(y); }, [&](uint32_t y) { return bits.data() + lineBytes * y; });
  return bits;
}

struct KernelCase {
  const char* name;
  uint32_t width;
  uint32_t height;
  int32_t resolution;
  uint32_t noise;
};

void PrintTo(const KernelCase& c, std::ostream* out) { *out << c.name; }

class NarrowKernelTest : public ::testing::TestWithParam<KernelCase> {};

// The narrow kernel (32-bit sums, the whole windows settled in vector lanes,
// the others and the undecided by the threshold) against the wide one and
// the reference, for both methods over the thresholds' whole ranges.
TEST_P(NarrowKernelTest, MakesTheWideKernelsAndTheReferencesBits) {
  const KernelCase& c = GetParam();
  const Page page = ShadedPage(c.width, c.height, c.noise, c.width + c.noise);
  const LocalRule rules[] = {{true, 127, 0},  {true, 127, 255}, {true, 0, 40},    {true, 256, 128},
                             {true, 147, 0},  {false, 127, 0},  {false, 143, 0},  {false, 0, 255},
                             {false, 256, 7}, {false, 200, 100}};
  for (const LocalRule& rule : rules) {
    SCOPED_TRACE(testing::Message() << c.name << ", contrast " << rule.contrast << ", t1 " << rule.threshold1
                                    << ", t2 " << rule.threshold2);
    const LocalThreshold local(c.width, c.height, c.resolution, rule);
    ASSERT_TRUE(local.FitsNarrow());
    const std::vector<uint8_t> narrow = Bits(local, page, false);
    EXPECT_EQ(narrow, WideBits(local, page));
    EXPECT_EQ(narrow, Bits(local, page, true));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, NarrowKernelTest,
                         ::testing::Values(KernelCase{"OddWidthAt300Dpi", 613, 131, 300, 0},
                                           KernelCase{"NoisyAt300Dpi", 257, 97, 300, 3},
                                           KernelCase{"NoisyAt200Dpi", 199, 60, 200, 12},
                                           KernelCase{"At600Dpi", 301, 120, 600, 1},
                                           KernelCase{"NarrowerThanTheWindow", 20, 70, 300, 2},
                                           // 181 pixels a side, the largest sums 32 bits hold.
                                           KernelCase{"LargestNarrowWindow", 203, 190, 2172, 0}),
                         [](const ::testing::TestParamInfo<KernelCase>& info) { return std::string(info.param.name); });

TEST(LocalThreshold, WindowsOverAHundredAndEightyOnePixelsTakeTheWideKernel) {
  EXPECT_TRUE(LocalThreshold(10, 10, 2172, {}).FitsNarrow());    // 181
  EXPECT_FALSE(LocalThreshold(10, 10, 2184, {}).FitsNarrow());   // 182 made 183
  // A white page with a black square: the largest sums of squares.
  Page page{190, 190, std::vector<uint8_t>(190 * 190, 255)};
  for (uint32_t y = 80; y < 110; ++y) std::fill_n(page.grays.begin() + y * 190 + 80, 30, 0);
  for (const int32_t resolution : {2172, 2184}) {
    const LocalThreshold local(190, 190, resolution, {true, 127, 255});
    EXPECT_EQ(Bits(local, page, false), Bits(local, page, true)) << resolution;
  }
}

TEST(LocalThreshold, TheWindowIsATwelfthOfAnInchOddAndAtLeastThreePixels) {
  EXPECT_EQ(LocalThreshold(10, 10, 300, {}).HalfWindow(), 12u);  // 25 pixels
  EXPECT_EQ(LocalThreshold(10, 10, 600, {}).HalfWindow(), 25u);  // 50 made 51
  EXPECT_EQ(LocalThreshold(10, 10, 0, {}).HalfWindow(), 12u);
  EXPECT_EQ(LocalThreshold(10, 10, 12, {}).HalfWindow(), 1u);
}

}  // namespace
