// CVyrResCon: its step tables (small and past 32 bits), the routines
// across the line it chooses and what they write, the reduction and
// enlargement paths down the page, 1-bit lines, lines past the announced
// count, and the "Filter" key it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "imageops/algorithms/VyrResCon.h"
#include "platform/Platform.h"

namespace {

// The program key is cleared after each test on every platform (a value a
// test writes must not reach the next one).
struct Sandbox : vyrtest::RegistrySandbox {
  Sandbox() : RegistrySandbox({"HKCU\\" + ProgramKeyPath()}) {}
};

std::vector<uint32_t> Table(int32_t m, int32_t n) {
  std::vector<uint32_t> table(static_cast<size_t>(n), 99);
  CVyrResCon::FillStepTable(table.data(), m, n);
  return table;
}

// The rule in 32-bit arithmetic, as long as m x n stays below 2^31.
std::vector<uint32_t> Table32(int32_t m, int32_t n) {
  std::vector<uint32_t> table(static_cast<size_t>(n), 0);
  if (m == n) return std::vector<uint32_t>(static_cast<size_t>(n), 1);
  int32_t a = 0, b = 0;
  if (m > n) {
    for (int32_t k = 0, j = 0; k < m; ++k) {
      if (j < n) ++table[static_cast<size_t>(j)];
      a += n - 1;
      if (a - b >= m - n) b += m - 1, ++j;
    }
    return table;
  }
  for (int32_t i = 0; i < n; ++i) {
    a += m - 1;
    if (a - b >= n - m) ++table[static_cast<size_t>(i)], b += n - 1;
  }
  if (n >= 2 * m) ++table.back();
  return table;
}

uint64_t Sum(const std::vector<uint32_t>& table) {
  uint64_t sum = 0;
  for (uint32_t entry : table) sum += entry;
  return sum;
}

TEST(ResConStepTable, TheTablesOfSmallRatios) {
  struct Case {
    int32_t m, n;
    std::vector<uint32_t> table;
  };
  const Case cases[] = {{3, 2, {1, 2}},
                        {2, 3, {1, 0, 1}},
                        {7, 3, {2, 3, 2}},
                        {3, 7, {0, 1, 0, 0, 1, 0, 1}},
                        {5, 5, {1, 1, 1, 1, 1}},
                        {1, 4, {0, 0, 0, 1}}};
  for (const Case& c : cases) EXPECT_EQ(Table(c.m, c.n), c.table) << c.m << " from " << c.n;

  const std::vector<uint32_t> table = Table(600, 150);
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t expected = i == 49 || i == 99 ? 5 : i == 149 ? 2 : 4;
    EXPECT_EQ(table[i], expected) << i;
  }
}

TEST(ResConStepTable, SixtyFourBitSumsKeepTheRuleForAnySize) {
  std::mt19937 random(35);
  std::uniform_int_distribution<int32_t> count(1, 3000);
  for (int i = 0; i < 300; ++i) {
    const int32_t m = count(random);
    const int32_t n = count(random);
    ASSERT_EQ(Table(m, n), Table32(m, n)) << m << " from " << n;
    ASSERT_EQ(Sum(Table(m, n)), uint64_t(m)) << m << " from " << n;
  }
  // Past m x n = 2^31 the running values would wrap in 32 bits.
  EXPECT_EQ(Table(70000, 35000), std::vector<uint32_t>(35000, 2));
  const std::vector<uint32_t> reduced = Table(33000, 66000);
  EXPECT_EQ(Sum(reduced), 33000u);
  EXPECT_EQ(reduced.back(), 1u);
  for (size_t i = 0; i < reduced.size(); ++i) ASSERT_EQ(reduced[i], i % 2) << i;
  EXPECT_EQ(Sum(Table(66000, 33001)), 66000u);
}

TEST(ResConStepTable, SumEntriesWrapsIn32Bits) {
  const uint32_t table[] = {0xFFFFFFFFu, 2u, 7u};
  EXPECT_EQ(CVyrResCon::SumEntries(table, 2), 1u);
  EXPECT_EQ(CVyrResCon::SumEntries(table, 3), 8u);
  EXPECT_EQ(CVyrResCon::SumEntries(table, 0), 0u);
  EXPECT_EQ(CVyrResCon::SumEntries(table, -1), 0u);
}

// ------------------------------------------------------------ converting

// A converter for (destination, source) pixels and lines, the format, and
// a destination buffer exactly as large as the announced lines (a write
// past it trips the address sanitizer), prefilled with 0xEE.
struct Conversion {
  CVyrResCon converter;
  std::vector<uint8_t> out;
  uint32_t lineBytes = 0;

  bool Set(uint32_t bits, uint32_t samples, int32_t dstWidth, int32_t srcWidth, int32_t dstLines, int32_t srcLines) {
    if (!converter.SetImageFormat(bits, samples) || !converter.SetXRatio(dstWidth, srcWidth) ||
        !converter.SetYRatio(dstLines, srcLines))
      return false;
    lineBytes = bits == 1 ? (uint32_t(dstWidth) + 7) / 8 : uint32_t(dstWidth) * samples;
    out.assign(size_t{lineBytes} * uint32_t(dstLines), 0xEE);
    converter.SetLine(out.data());
    converter.SetLineStride(int32_t(lineBytes));
    converter.Reset();
    return true;
  }
  // Every line of `source` (`width` pixels, `sync` bytes apart) fed down
  // the path the line counts choose; the results.
  std::vector<int32_t> Feed(const std::vector<uint8_t>& source, int32_t width, uint32_t sync) {
    std::vector<int32_t> results;
    const bool reducing = converter.GetDstLines() < converter.GetSrcLines();
    for (size_t at = 0; at + sync <= source.size(); at += sync) {
      results.push_back(reducing ? converter.WriteReductLine(source.data() + at, width)
                                 : converter.WriteStretchLine(source.data() + at, width));
    }
    return results;
  }
};

TEST(ResConAcrossTheLine, TwoThirdsOnTheEnlargementPathInterpolatesUnlessCancelled) {
  Sandbox sandbox;
  const std::vector<uint8_t> line = {10, 20, 40, 80, 100, 120};
  {
    vyrtest::LogCapture log;
    Conversion c;
    ASSERT_TRUE(c.Set(8, 1, 4, 6, 1, 1));
    EXPECT_TRUE(log.Contains("CVyrResCon::SetXRatio StretchFix2_3Data was selected."));
    EXPECT_EQ(c.Feed(line, 6, 6), std::vector<int32_t>{1});
    // (171 a + 85 b) >> 8 and (171 c + 85 b) >> 8, then the rest linearly.
    EXPECT_EQ(c.out, (std::vector<uint8_t>{13, 33, 80, 120}));
  }
  {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser((vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(1, "CancelNewResCon"), 0);
    vyrtest::LogCapture log;
    Conversion c;
    ASSERT_TRUE(c.Set(8, 1, 4, 6, 1, 1));
    EXPECT_TRUE(log.Contains("CVyrResCon::SetXRatio StretchData was selected."));
    c.Feed(line, 6, 6);
    // Table 1 0 1 1 0 1: the truncated means of the groups it closes.
    EXPECT_EQ(c.out, (std::vector<uint8_t>{10, 30, 80, 110}));
  }
}

TEST(ResConAcrossTheLine, ColourTwoThirdsWorksOnEachSampleAndThreeToTwoWritesNothing) {
  Sandbox sandbox;
  Conversion colour;
  ASSERT_TRUE(colour.Set(8, 3, 4, 6, 1, 1));
  std::vector<uint8_t> pixels;
  for (uint8_t value : {10, 20, 40, 80, 100, 120}) pixels.insert(pixels.end(), {value, uint8_t(255 - value), 7});
  colour.Feed(pixels, 6, 18);
  EXPECT_EQ(colour.out, (std::vector<uint8_t>{13, 241, 7, 33, 221, 7, 80, 175, 7, 120, 135, 7}));

  Conversion tiny;
  ASSERT_TRUE(tiny.Set(8, 1, 2, 3, 1, 1));
  EXPECT_EQ(tiny.Feed({1, 2, 3}, 3, 3), std::vector<int32_t>{1});
  EXPECT_EQ(tiny.out, (std::vector<uint8_t>{0xEE, 0xEE}));
}

TEST(ResConDownThePage, ReductionBoxAveragesBothWaysAndNeverInterpolates) {
  Sandbox sandbox;
  // 6 x 6 to 4 x 4: tables 1 0 1 1 0 1 both ways.
  std::vector<uint8_t> source(36);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7);
  Conversion c;
  ASSERT_TRUE(c.Set(8, 1, 4, 6, 4, 6));
  EXPECT_EQ(c.Feed(source, 6, 6), (std::vector<int32_t>{1, 0, 1, 1, 0, 1}));
  const auto at = [&](int x, int y) { return uint32_t(source[size_t(y) * 6 + size_t(x)]); };
  EXPECT_EQ(c.out[0], at(0, 0));
  EXPECT_EQ(c.out[1], (at(1, 0) + at(2, 0)) / 2);
  EXPECT_EQ(c.out[4], (at(0, 1) + at(0, 2)) / 2);
  EXPECT_EQ(c.out[5], (at(1, 1) + at(2, 1) + at(1, 2) + at(2, 2)) / 4);
  EXPECT_EQ(c.out[15], (at(4, 4) + at(5, 4) + at(4, 5) + at(5, 5)) / 4);
}

TEST(ResConDownThePage, SixHundredLinesToOneHundredFiftyEmitsExactlyThoseLines) {
  Sandbox sandbox;
  std::vector<uint8_t> source(600);
  for (size_t y = 0; y < source.size(); ++y) source[y] = uint8_t(y % 256);
  Conversion c;
  ASSERT_TRUE(c.Set(8, 1, 1, 1, 150, 600));
  const std::vector<int32_t> results = c.Feed(source, 1, 1);
  std::vector<size_t> closing;
  for (size_t y = 0; y < results.size(); ++y) {
    if (results[y] == 1) closing.push_back(y);
  }
  ASSERT_EQ(closing.size(), 150u);
  size_t previous = SIZE_MAX;
  for (size_t y : closing) {
    const size_t group = y - previous;
    const size_t expected = y == 200 || y == 401 ? 5 : y == 599 ? 2 : 4;
    EXPECT_EQ(group, expected) << "group closing at " << y;
    previous = y;
  }
  EXPECT_EQ(c.out.back(), (598 % 256 + 599 % 256) / 2);  // the last two lines
}

TEST(ResConDownThePage, EnlargementRepeatsPixelsAndLines) {
  Sandbox sandbox;
  Conversion c;
  ASSERT_TRUE(c.Set(8, 1, 7, 3, 5, 2));
  EXPECT_EQ(c.Feed({1, 2, 3, 4, 5, 6}, 3, 3), (std::vector<int32_t>{3, 2}));  // table 3 2 for 5 from 2
  const std::vector<uint8_t> first = {1, 1, 2, 2, 2, 3, 3};  // table 2 3 2 for 7 from 3
  const std::vector<uint8_t> second = {4, 4, 5, 5, 5, 6, 6};
  std::vector<uint8_t> expected;
  for (const auto* line : {&first, &first, &first, &second, &second}) expected.insert(expected.end(), line->begin(), line->end());
  EXPECT_EQ(c.out, expected);
}

// A gray image that grows across and shrinks down: the lines are averaged
// and the pixels repeated.
TEST(ResConDownThePage, GrowingAcrossWhileShrinkingDownRepeatsAndAverages) {
  Sandbox sandbox;
  Conversion c;
  ASSERT_TRUE(c.Set(8, 1, 4, 2, 1, 2));
  EXPECT_EQ(c.Feed({10, 20, 30, 41}, 2, 2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(c.out, (std::vector<uint8_t>{20, 20, 30, 30}));
}

TEST(ResConBinary, OneBitLinesRepeatAndShrinkAcrossButNotDown) {
  Sandbox sandbox;
  Conversion grow;
  ASSERT_TRUE(grow.Set(1, 1, 16, 8, 2, 1));
  EXPECT_EQ(grow.Feed({0xA5}, 8, 1), std::vector<int32_t>{2});
  EXPECT_EQ(grow.out, (std::vector<uint8_t>{0xCC, 0x33, 0xCC, 0x33}));

  // 16 to 8 across, lines kept: a pair is 1 only when both are.
  Conversion across;
  ASSERT_TRUE(across.Set(1, 1, 8, 16, 1, 1));
  across.Feed({0xF3, 0x69}, 16, 2);
  EXPECT_EQ(across.out, (std::vector<uint8_t>{0xD0}));

  // Down the page the first line that completes an output line fails.
  Conversion down;
  ASSERT_TRUE(down.Set(1, 1, 8, 8, 2, 4));
  EXPECT_EQ(down.Feed({0xFF, 0xFF, 0xFF}, 8, 1), (std::vector<int32_t>{0, -1, -1}));
  EXPECT_EQ(down.converter.FlushReductLine(), -1);
}

TEST(ResConBadInput, LinesPastTheCountAreRefusedAndNothingIsWrittenPastTheDestination) {
  Sandbox sandbox;
  {
    vyrtest::LogCapture log;
    Conversion c;
    ASSERT_TRUE(c.Set(8, 1, 2, 2, 2, 4));
    EXPECT_EQ(c.Feed({1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11}, 2, 2), (std::vector<int32_t>{0, 1, 0, 1, 0, 0}));
    int overruns = 0;
    for (const std::string& text : log.Texts()) overruns += text == "WriteReductLine detects overrun error.";
    EXPECT_EQ(overruns, 2);
    EXPECT_EQ(c.out, (std::vector<uint8_t>{2, 2, 6, 6}));
  }
  {
    vyrtest::LogCapture log;
    Conversion c;
    ASSERT_TRUE(c.Set(8, 1, 2, 2, 2, 1));
    EXPECT_EQ(c.Feed({1, 2, 3, 4, 5, 6}, 2, 2), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(c.out, (std::vector<uint8_t>{1, 2, 1, 2}));
    EXPECT_FALSE(log.Contains("WriteReductLine detects overrun error."));
  }
}

TEST(ResConBadInput, CountsBelowOneFormatsAndWidthsItWasNotSetForAreRefused) {
  Sandbox sandbox;
  CVyrResCon converter;
  EXPECT_FALSE(converter.SetXRatio(0, 5));
  EXPECT_FALSE(converter.SetXRatio(5, -1));
  EXPECT_FALSE(converter.SetYRatio(3, 0));
  EXPECT_FALSE(converter.SetImageFormat(16, 1));
  EXPECT_FALSE(converter.SetImageFormat(8, 2));
  EXPECT_EQ(converter.GetMode(), uint32_t{CVyrResCon::kModeGray});
  uint8_t line[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(converter.WriteStretchLine(line, 4), -1) << "no routine yet";

  Conversion c;
  ASSERT_TRUE(c.Set(8, 1, 2, 4, 1, 2));
  const std::vector<uint8_t> wide(8, 9);
  EXPECT_EQ(c.converter.WriteReductLine(wide.data(), 8), -1);
  EXPECT_EQ(c.out, (std::vector<uint8_t>{0xEE, 0xEE}));
  c.converter.SetLine(nullptr);
  EXPECT_EQ(c.converter.WriteReductLine(wide.data(), 4), -1);
  EXPECT_EQ(c.converter.FlushReductLine(), -1);
  EXPECT_FALSE(c.converter.NextLine());
}

TEST(ResConDownThePage, FlushWritesThePendingSumsWhereTheLineStands) {
  Sandbox sandbox;
  Conversion c;
  ASSERT_TRUE(c.Set(8, 1, 1, 1, 1, 4));
  EXPECT_EQ(c.converter.FlushReductLine(), 0) << "nothing pending";
  c.Feed({10, 21}, 1, 1);
  EXPECT_EQ(c.converter.GetPendingLineCount(), 2);
  EXPECT_EQ(c.converter.FlushReductLine(), 1);
  EXPECT_EQ(c.out[0], 15);
  EXPECT_EQ(c.converter.GetPendingLineCount(), 0);
  EXPECT_EQ(c.converter.GetLine(), c.out.data()) << "the line does not move on";
}

// Before the start-up has set the program key (the image API may come
// first), the converter still reads the program key's own "Filter" key
// and never makes one at the registry's root.
TEST(ResConFilterKey, TheFilterKeyIsTheProgramKeysEvenBeforeTheStartUp) {
  Sandbox sandbox;
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser((vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
  ASSERT_EQ(key.SetDWORDValue(1, "CancelNewResCon"), 0);
  vyrtest::LogCapture log;
  CVyrResCon converter;
  ASSERT_TRUE(converter.SetXRatio(200, 300));
  EXPECT_TRUE(log.Contains("CVyrResCon::SetXRatio StretchData was selected."));
  vyr::platform::RegKey root = nullptr;
  EXPECT_NE(vyr::platform::RegOpenKey(vyr::platform::HiveCurrentUser(), "Filter", &root, vyr::platform::kKeyRead),
            vyr::platform::kErrorSuccess);
  if (root != nullptr) vyr::platform::RegCloseKey(root);
}

}  // namespace
