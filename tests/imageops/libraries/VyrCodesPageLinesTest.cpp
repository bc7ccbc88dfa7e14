// The barcode library's line reader: the fast loop, one line or many side
// by side, gives the runs of the plain one, sample for sample, on seeded
// 1-bit and gray pages, along the lines of every angle the library reads
// (every 15 degrees), at spacings that put lines on half pixels, and along
// lines that leave the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "runtime/vyrcodes/PageLines.h"

namespace {

using namespace vyrcodes;

struct SeededPage {
  std::vector<uint8_t> bytes;
  PageBits bits;
  SeededPage(uint32_t width, uint32_t height, bool bilevel, uint32_t seed) {
    std::mt19937 random(seed);
    bits.bilevel = bilevel;
    bits.width = width;
    bits.height = height;
    bits.stride = bilevel ? (width + 7) / 8 + 1 : width + 3;
    bytes.resize(bits.stride * height);
    // Runs of a few pixels, as bars are, rather than noise.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 3 == 0 ? random() : (random() % 2) * 0xFF);
    bits.data = bytes.data();
  }
};

void ExpectSameRuns(const PageBits& page, const Line& line) {
  LineRuns fast, plain;
  ReadAlong(page, line, fast);
  ReadAlongReference(page, line, plain);
  ASSERT_EQ(fast.widths, plain.widths);
  ASSERT_EQ(fast.starts, plain.starts);
}

TEST(VyrCodesPageLines, TheFastReadAlongGivesThePlainLoopsRuns) {
  for (const bool bilevel : {true, false}) {
    const SeededPage page(301, 203, bilevel, bilevel ? 40 : 41);
    const Area area{3, 5, 298, 200};
    uint32_t lines = 0;
    for (int angle = 0; angle < 180; angle += 15) {
      for (const uint32_t spacing : {1u, 3u, 4u}) {
        SCOPED_TRACE(testing::Message() << (bilevel ? "1-bit" : "gray") << ", " << angle << " degrees, spacing "
                                        << spacing);
        const std::vector<Line> across = LinesAcross(area, angle, spacing);
        std::vector<LineRuns> sideBySide(across.size());
        ReadAlongEach(page.bits, across.data(), across.size(), sideBySide.data());
        for (size_t i = 0; i < across.size(); ++i) {
          ExpectSameRuns(page.bits, across[i]);
          LineRuns plain;
          ReadAlongReference(page.bits, across[i], plain);
          ASSERT_EQ(sideBySide[i].widths, plain.widths) << "line " << i;
          ASSERT_EQ(sideBySide[i].starts, plain.starts) << "line " << i;
          ++lines;
        }
      }
    }
    EXPECT_GT(lines, 1000u);
    // Lines partly or wholly off the page, and on exact half pixels.
    const Line outside[] = {{{-20.5, 10.5}, {1, 0}, 400},    {{150.5, -30}, {0, 1}, 300},
                            {{-0.5, -0.5}, {0.6, 0.8}, 500}, {{300.5, 202.5}, {-0.8, -0.6}, 500},
                            {{2.5, 7.5}, {1, 0}, 0},         {{1000, 1000}, {1, 0}, 20}};
    for (const Line& line : outside) ExpectSameRuns(page.bits, line);
    // Lines of different lengths read side by side.
    std::vector<LineRuns> mixed(std::size(outside));
    ReadAlongEach(page.bits, outside, std::size(outside), mixed.data());
    for (size_t i = 0; i < std::size(outside); ++i) {
      LineRuns plain;
      ReadAlongReference(page.bits, outside[i], plain);
      EXPECT_EQ(mixed[i].widths, plain.widths) << "line " << i;
      EXPECT_EQ(mixed[i].starts, plain.starts) << "line " << i;
    }
  }
}

}  // namespace
