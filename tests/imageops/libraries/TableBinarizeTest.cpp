// The table binarisation's fast loop (32-bit sums, whole windows compared in
// vector lanes, a byte of bits at a time) writes exactly the bytes of its
// plain loop: areas at any bit of a byte and of any width, narrower than the
// window, lines longer than the area, offsets from far below to far above
// the levels, on shaded text pages with noise and flat patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/lutbin/TableBinarize.h"

namespace {

struct Case {
  const char* name;
  uint32_t stride;  // bytes of a gray line
  uint32_t height;
  uint32_t left, top, right, bottom;
  uint32_t noise;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Ground darkening down the page, strokes 40 levels darker, noise, and flat
// patches (windows whose mean a gray meets exactly).
std::vector<uint8_t> ShadedPage(const Case& c) {
  std::mt19937 random(c.stride * 31 + c.height);
  std::vector<uint8_t> page(size_t{c.stride} * c.height);
  for (uint32_t y = 0; y < c.height; ++y) {
    const int ground = 235 - static_cast<int>(110 * y / std::max(1u, c.height - 1));
    for (uint32_t x = 0; x < c.stride; ++x) {
      const bool stroke = ((x / 2) % 4 == 0 && (y / 9) % 2 == 0) || (y % 13 < 2 && x % 7 < 5);
      int gray = ground - (stroke ? 40 : 0);
      if (c.noise > 0) gray += static_cast<int>(random() % (2 * c.noise + 1)) - static_cast<int>(c.noise);
      page[size_t{y} * c.stride + x] = static_cast<uint8_t>(std::clamp(gray, 0, 255));
    }
  }
  for (int n = 0; n < 4; ++n) {
    const uint32_t x0 = random() % c.stride, y0 = random() % c.height;
    for (uint32_t y = y0; y < std::min(c.height, y0 + 25); ++y) {
      std::fill_n(page.begin() + y * c.stride + x0, std::min(c.stride - x0, 30u), static_cast<uint8_t>(120));
    }
  }
  return page;
}

class TableBinarizeTest : public ::testing::TestWithParam<Case> {};

TEST_P(TableBinarizeTest, TheFastLoopWritesThePlainLoopsBytes) {
  const Case& c = GetParam();
  const std::vector<uint8_t> page = ShadedPage(c);
  lutbin::GrayArea area;
  area.data = page.data();
  area.stride = c.stride;
  area.left = c.left;
  area.top = c.top;
  area.right = c.right;
  area.bottom = c.bottom;
  // Bit lines a few bytes longer than the page's pixels need.
  const uint32_t bitStride = (c.stride + 7) / 8 + 3;
  for (const int32_t offset : {12, 0, -1, 5, 40, -300, 300, -2147483647, 2147483647}) {
    std::vector<uint8_t> fast(size_t{bitStride} * c.height, 0x3C), plain(fast.size(), 0xC3);
    lutbin::BinarizeByLocalMean(area, offset, lutbin::BitLines{fast.data(), bitStride, c.height});
    lutbin::BinarizeByLocalMeanReference(area, offset, lutbin::BitLines{plain.data(), bitStride, c.height});
    EXPECT_EQ(fast, plain) << c.name << ", offset " << offset;
    if (offset == 12 && (c.right - c.left) * (c.bottom - c.top) >= 1000) {
      // The usual offset finds text and leaves paper: neither all white nor all black.
      size_t white = 0;
      for (uint8_t byte : plain) white += static_cast<size_t>(__builtin_popcount(byte));
      EXPECT_GT(white, 0u);
      EXPECT_LT(white, plain.size() * 8) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Areas, TableBinarizeTest,
                         ::testing::Values(Case{"WholePage", 301, 90, 0, 0, 301, 90, 0},
                                           Case{"NoisyWholePage", 256, 64, 0, 0, 256, 64, 6},
                                           Case{"AreaAtOddBits", 200, 80, 13, 7, 187, 71, 2},
                                           Case{"AreaWithinOneByte", 64, 40, 17, 3, 22, 30, 1},
                                           Case{"NarrowerThanTheWindow", 90, 50, 30, 0, 41, 50, 3},
                                           Case{"ShorterThanTheWindow", 120, 9, 5, 1, 117, 8, 2},
                                           Case{"OnePixel", 33, 20, 9, 9, 10, 10, 0},
                                           Case{"OneLine", 150, 1, 0, 0, 150, 1, 4}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
