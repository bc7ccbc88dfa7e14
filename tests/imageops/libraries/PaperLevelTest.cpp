// The paper's level of the background flattening: the blocks of running
// largest values give exactly the levels of the queue reference, for gray
// and colour pages, windows from one sample to wider than the page (and than
// a strip), spans of doubling length that meet the window exactly or not,
// and pages narrower than one strip of columns or not a whole number of
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/vyrpix/PaperLevel.h"

namespace {

struct Case {
  const char* name;
  uint32_t width;
  uint32_t height;
  uint32_t channels;
  uint32_t half;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PaperLevelTest : public ::testing::TestWithParam<Case> {};

TEST_P(PaperLevelTest, TheBlocksGiveTheQueuesLevels) {
  const Case& c = GetParam();
  std::mt19937 random(c.width * 131 + c.height);
  // Lines padded beyond their samples, the padding never read as paper.
  const size_t stride = size_t{c.width} * c.channels + 5;
  std::vector<uint8_t> pixels(stride * c.height);
  for (uint8_t& v : pixels) v = static_cast<uint8_t>(random() % 4 == 0 ? random() : 40 + random() % 30);
  for (size_t y = 0; y < c.height; ++y) {
    for (size_t p = size_t{c.width} * c.channels; p < stride; ++p) pixels[y * stride + p] = 255;
  }
  vyrrt::RasterView view;
  view.data = pixels.data();
  view.width = c.width;
  view.height = c.height;
  view.stride = stride;
  view.channels = c.channels;
  view.bits = 8;
  std::vector<uint8_t> fast, reference;
  vyrpix::PaperLevels(view, c.half, fast);
  vyrpix::PaperLevelsReference(view, c.half, reference);
  ASSERT_EQ(fast.size(), size_t{c.width} * c.channels * c.height);
  EXPECT_EQ(fast, reference) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pages, PaperLevelTest,
                         ::testing::Values(Case{"GrayWindowOf3", 200, 60, 1, 1},
                                           Case{"GrayWindowOf97", 300, 250, 1, 48},
                                           Case{"ColourWindowOf13", 90, 70, 3, 6},
                                           Case{"NarrowerThanAStrip", 20, 40, 1, 4},
                                           Case{"StripsNotWhole", 130, 33, 3, 10},
                                           Case{"WindowWiderThanThePage", 17, 11, 1, 40},
                                           Case{"OneLine", 64, 1, 3, 5},
                                           Case{"OneColumn", 1, 64, 1, 5},
                                           // The strips of columns: 128 pixels of the page's samples each.
                                           Case{"WindowOf1", 131, 9, 3, 0},
                                           Case{"ColourOddWidthManyStrips", 397, 57, 3, 7},
                                           Case{"GrayOneSampleInTheLastStrip", 257, 40, 1, 9},
                                           Case{"WindowWiderThanAStrip", 389, 45, 1, 150},
                                           Case{"ColourWindowWiderThanAStrip", 300, 23, 3, 140},
                                           Case{"WindowOf2Pow6Plus1", 260, 70, 1, 32},
                                           Case{"WindowOf2Pow6Less1", 260, 70, 3, 31},
                                           // A line at a time while the window fits the page, else strips.
                                           Case{"WindowAsTallAsThePage", 150, 41, 1, 20},
                                           Case{"WindowALineTallerThanThePage", 150, 40, 3, 20},
                                           Case{"BlocksNotWhole", 77, 250, 3, 48}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
