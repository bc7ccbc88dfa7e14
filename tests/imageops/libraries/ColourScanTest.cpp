// The colour scan of the image-processing library: its line kernel (flags in
// vector code, then column runs and blocks) counts exactly what the plain
// reference loop counts, line after line, on pages of random patches.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/vyrpix/ColourScan.h"

namespace {

using vyrpix::ColourCounts;
using vyrpix::ColourRule;
using vyrpix::ColourScan;
using vyrpix::ToneRule;

// Lines of random patches: runs of one colour, some chromatic, some mid-tone,
// so that blocks, fringes and corners all occur.
std::vector<std::vector<uint8_t>> RandomPage(uint32_t width, uint32_t lines, uint32_t channels, uint32_t seed) {
  // A fixed seed gives the same page on each run, so a line reported as differing can be
  // reproduced.
  std::mt19937 random(seed);
  std::vector<std::vector<uint8_t>> page(lines, std::vector<uint8_t>(size_t{width} * channels));
  std::vector<uint8_t> previous;
  for (auto& line : page) {
    // The first line has nothing above it and is drawn fresh; later ones repeat the line above two
    // times in three, with up to 20 samples overwritten. Without these repeats hardly any colour
    // would last over several lines, and the column runs would stay untested.
    if (!previous.empty() && random() % 3 != 0) {
      line = previous;  // patches grow downwards
      for (int n = 0; n < 20; ++n) line[random() % line.size()] = static_cast<uint8_t>(random());
    } else {
      for (uint32_t x = 0; x < width;) {
        const uint32_t run = 1 + random() % 9;
        const uint8_t r = static_cast<uint8_t>(random()), g = static_cast<uint8_t>(random()),
                      b = static_cast<uint8_t>(random());
        // The inner loop also advances x, which is why the outer one has no step; a run that would
        // pass the right edge is cut at the width.
        for (uint32_t i = 0; i < run && x < width; ++i, ++x) {
          uint8_t* p = line.data() + size_t{x} * channels;
          p[0] = r;
          if (channels == 3) {
            p[1] = g;
            p[2] = b;
          }
        }
      }
    }
    previous = line;
  }
  return page;
}

struct Setting {
  const char* what;
  uint32_t channels;
  bool table;
  uint8_t fixed;
  ToneRule tone;
  uint32_t left;
  uint32_t right;
};

TEST(ColourScan, TheKernelCountsWhatTheReferenceLoopCounts) {
  // The spans are 1007, 995, 990, 15 and 1005 pixels, none a multiple of 8, so steps of 8 or 16
  // pixels leave a remainder in each setting. The third setting has equal lower and upper tones,
  // the fourth a span shorter than 16.
  const Setting settings[] = {
      {"fixed threshold", 3, false, 56, {99, 176, 255}, 0, 1007},
      {"table", 3, true, 0, {99, 176, 200}, 5, 1000},
      {"no mid-tones", 3, false, 20, {136, 136, 255}, 17, 1007},
      {"narrow", 3, false, 92, {20, 240, 255}, 3, 18},
      {"gray", 1, false, 0, {99, 176, 230}, 1, 1006},
  };
  std::vector<uint8_t> table(256);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i / 3);
  for (const Setting& setting : settings) {
    const auto page = RandomPage(1007, 60, setting.channels, 17);
    ColourRule rule;
    rule.fixed = setting.fixed;
    if (setting.table) rule.table = table.data();
    // The column state carries over from line to line, so each scan needs its own, and both start
    // from zero.
    std::vector<uint8_t> fastColumns(1007, 0), plainColumns(1007, 0);
    ColourScan fast(rule, setting.tone, fastColumns);
    ColourScan plain(rule, setting.tone, plainColumns);
    ColourCounts fastCounts, plainCounts;
    // Comparing after each line names the first one that differs, before later lines can hide or
    // pile up the error.
    for (size_t y = 0; y < page.size(); ++y) {
      fast.AddLine(page[y].data(), setting.channels, setting.left, setting.right, fastCounts);
      plain.AddLineReference(page[y].data(), setting.channels, setting.left, setting.right, plainCounts);
      ASSERT_EQ(fastCounts.colourPixels, plainCounts.colourPixels) << setting.what << ", line " << y;
      ASSERT_EQ(fastCounts.midTones, plainCounts.midTones) << setting.what << ", line " << y;
      ASSERT_EQ(fastCounts.colourLines, plainCounts.colourLines) << setting.what << ", line " << y;
      ASSERT_EQ(fastColumns, plainColumns) << setting.what << ", line " << y;
    }
    EXPECT_EQ(fastCounts.areaPixels, plainCounts.areaPixels);
    // Equal counts of zero would prove nothing, so the reference must find colour. Gray pages and
    // the narrow setting with threshold 92 are exempt.
    if (setting.channels == 3 && setting.fixed < 92) {
      EXPECT_GT(plainCounts.colourPixels, 0u) << setting.what;
    }
    if (setting.tone.lower < setting.tone.upper) {
      EXPECT_GT(plainCounts.midTones, 0u) << setting.what;
    }
  }
}

TEST(ColourScan, ASolidPatchCountsAllButItsFirstTwoLinesAndColumns) {
  std::vector<uint8_t> line(3 * 40, 240);
  for (uint32_t x = 10; x < 30; ++x) {
    line[3 * x] = 200;
    line[3 * x + 1] = line[3 * x + 2] = 40;
  }
  std::vector<uint8_t> columns(40, 0);
  ColourRule rule;
  rule.fixed = 56;
  ColourScan scan(rule, ToneRule{}, columns);
  ColourCounts counts;
  // The red patch covers columns 10 to 29 on all ten lines. Less its first two columns and lines
  // that leaves 18 by 8, or 144 pixels, while the area is the whole 40 by 10.
  for (int y = 0; y < 10; ++y) scan.AddLine(line.data(), 3, 0, 40, counts);
  EXPECT_EQ(counts.colourPixels, 18u * 8u);
  EXPECT_EQ(counts.colourLines, 8u);
  EXPECT_EQ(counts.areaPixels, 400u);
}

}  // namespace
