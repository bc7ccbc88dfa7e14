// The full-colour drop's fast line form gives the plain loop's bytes: rules
// of drop-out and emphasis over hue ranges from none to the whole circle,
// the least saturation and value at their ends, widths that leave every
// tail after the 16-pixel steps, pages of random colours and of a form's
// few (paper, text, red and blue rules), and every colour of a coarse cube.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "runtime/vyrpix/ColorDropKernel.h"

namespace {

using vyrpix::FullColorDropRule;

FullColorDropRule RuleOf(bool dropOut, uint32_t targetHue, uint32_t range, uint32_t saturation, uint32_t value) {
  FullColorDropRule rule;
  rule.dropOut = dropOut;
  rule.leastSaturation = saturation;
  rule.leastValue = value;
  for (uint32_t hue = 0; hue < 360; ++hue) {
    const uint32_t d = hue > targetHue ? hue - targetHue : targetHue - hue;
    if ((d > 180 ? 360 - d : d) <= range / 2) rule.hues.set(hue);
  }
  return rule;
}

std::vector<FullColorDropRule> Rules() {
  return {RuleOf(true, 0, 60, 16, 0),       RuleOf(false, 0, 60, 16, 0), RuleOf(true, 240, 30, 100, 100),
          RuleOf(false, 120, 360, 16, 127), RuleOf(true, 359, 0, 16, 0), RuleOf(true, 200, 90, 255, 255),
          RuleOf(false, 60, 120, 300, 0),   RuleOf(true, 0, 60, 16, 300)};
}

void ExpectFastIsPlain(const std::vector<uint8_t>& pixels, uint32_t width) {
  for (const FullColorDropRule& rule : Rules()) {
    SCOPED_TRACE(testing::Message() << "width " << width << ", drop-out " << rule.dropOut << ", saturation "
                                    << rule.leastSaturation << ", value " << rule.leastValue);
    std::vector<uint8_t> plain(width, 0x5A);
    std::vector<uint8_t> fast(width, 0xA5);
    vyrpix::FullColorDropLinePlain(pixels.data(), plain.data(), width, rule);
    vyrpix::FullColorDropLine(pixels.data(), fast.data(), width, rule);
    ASSERT_EQ(fast, plain);
  }
}

TEST(ColorDropKernel, RandomColoursOfEveryTailLength) {
  std::mt19937 random(1737);
  for (uint32_t width : {0u, 1u, 15u, 16u, 17u, 33u, 48u, 63u, 1000u}) {
    std::vector<uint8_t> pixels(3 * size_t{width});
    for (uint8_t& sample : pixels) sample = static_cast<uint8_t>(random());
    ExpectFastIsPlain(pixels, width);
  }
}

TEST(ColorDropKernel, AFormsFewColoursInRuns) {
  // Paper 240, text 30, red (200, 40, 40) and blue (40, 40, 200) rules and
  // a pale red (240, 200, 200), in runs as a form's lines hold them.
  const uint8_t inks[][3] = {{240, 240, 240}, {30, 30, 30}, {200, 40, 40}, {40, 40, 200}, {240, 200, 200}};
  std::mt19937 random(44);
  std::vector<uint8_t> pixels;
  while (pixels.size() < 3 * 2480) {
    const auto& ink = inks[random() % 5];
    for (uint32_t run = 1 + random() % 40; run > 0; --run) pixels.insert(pixels.end(), ink, ink + 3);
  }
  pixels.resize(3 * 2480);
  ExpectFastIsPlain(pixels, 2480);
}

TEST(ColorDropKernel, EveryColourOfACoarseCube) {
  // Steps of 3 in each channel (0 to 255): 681472 pixels, one line; the
  // value and saturation tests' edges fall between the steps' neighbours.
  std::vector<uint8_t> cube;
  for (int r = 0; r <= 255; r += 3) {
    for (int g = 0; g <= 255; g += 3) {
      for (int b = 0; b <= 255; b += 3) cube.insert(cube.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    }
  }
  ExpectFastIsPlain(cube, static_cast<uint32_t>(cube.size() / 3));
}

TEST(ColorDropKernel, TheRuleSelectsAsTheLibraryDescribes) {
  // Red drop-out: (200, 50, 10) takes its strongest channel, emphasis its
  // weakest; gray (200, 210, 220) and an unsaturated pink keep the
  // weighted gray; a pale red of value 170 at least value 100 is taken.
  const std::vector<uint8_t> pixels = {200, 50, 10, 200, 210, 220, 200, 190, 190, 170, 90, 90};
  std::vector<uint8_t> gray(4);
  vyrpix::FullColorDropLine(pixels.data(), gray.data(), 4, RuleOf(true, 0, 60, 40, 100));
  EXPECT_EQ(gray, (std::vector<uint8_t>{200, 208, 192, 170}));
  vyrpix::FullColorDropLine(pixels.data(), gray.data(), 4, RuleOf(false, 0, 60, 40, 100));
  EXPECT_EQ(gray, (std::vector<uint8_t>{10, 208, 192, 90}));
}

}  // namespace
