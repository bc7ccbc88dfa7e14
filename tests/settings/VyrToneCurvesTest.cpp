// Tone-curve generators: every reference level must match exactly, since
// the host's pages show these numbers directly.
#include "settings/VyrToneCurves.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Generator = void (*)(uint8_t*, int32_t, int32_t, int32_t);

struct NamedGenerator {
  const char* name;
  Generator make;
};

constexpr NamedGenerator kBinary{"Binary", &MakeGammaCurve_Binary};
constexpr NamedGenerator kBinary3{"Binary_SensorVer3", &MakeGammaCurve_Binary_SensorVer3};
constexpr NamedGenerator kHalftone{"Halftone", &MakeGammaCurve_Halftone};
constexpr NamedGenerator kHalftone3{"Halftone_SensorVer3", &MakeGammaCurve_Halftone_SensorVer3};
constexpr NamedGenerator kGray{"Gray", &MakeGammaCurve_Gray};
constexpr NamedGenerator kGray3{"Gray_SensorVer3", &MakeGammaCurve_Gray_SensorVer3};
constexpr NamedGenerator kColor{"Color", &MakeGammaCurve_Color};
constexpr NamedGenerator kColor3{"Color_SensorVer3", &MakeGammaCurve_Color_SensorVer3};

std::vector<uint8_t> Make(const NamedGenerator& g, int32_t nBr, int32_t nCr, int32_t length = 256) {
  // Guard bytes after the table catch a generator that writes past length.
  std::vector<uint8_t> table(static_cast<size_t>(length > 0 ? length : 0) + 8, 0xA5);
  g.make(table.data(), length, nBr, nCr);
  return table;
}

// Worked values at entries 0, 16, 32, 64, 128, 192 and 255.
struct WorkedCase {
  NamedGenerator generator;
  int32_t nBr;
  int32_t nCr;
  std::array<int, 7> levels;
};

constexpr std::array<int, 7> kProbe = {0, 16, 32, 64, 128, 192, 255};

const WorkedCase kWorked[] = {
    {kBinary, 128, 4, {0, 8, 24, 56, 120, 184, 247}},      {kBinary, 200, 2, {0, 0, 0, 8, 56, 137, 247}},
    {kBinary3, 128, 4, {0, 16, 31, 63, 125, 188, 250}},    {kBinary3, 200, 2, {0, 1, 4, 16, 63, 142, 250}},
    {kHalftone, 128, 4, {0, 40, 79, 132, 205, 255, 255}},  {kHalftone, 200, 2, {62, 146, 177, 219, 255, 255, 255}},
    {kHalftone3, 128, 4, {0, 45, 84, 137, 210, 255, 255}}, {kHalftone3, 200, 2, {67, 151, 182, 224, 255, 255, 255}},
    {kGray, 128, 4, {0, 24, 48, 109, 192, 255, 255}},      {kGray, 200, 2, {136, 154, 170, 199, 248, 255, 255}},
    {kGray3, 128, 4, {0, 26, 55, 116, 198, 255, 255}},     {kGray3, 200, 2, {142, 160, 177, 205, 254, 255, 255}},
    {kColor, 128, 4, {0, 21, 51, 108, 185, 243, 255}},     {kColor, 200, 2, {133, 149, 165, 192, 236, 255, 255}},
    {kColor3, 128, 4, {0, 28, 64, 118, 191, 246, 255}},    {kColor3, 200, 2, {142, 158, 172, 197, 240, 255, 255}},
};

class ToneCurveWorkedValues : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(ToneCurveWorkedValues, MatchReferenceLevels) {
  const WorkedCase& c = GetParam();
  const std::vector<uint8_t> table = Make(c.generator, c.nBr, c.nCr);
  for (size_t k = 0; k < kProbe.size(); ++k) {
    EXPECT_EQ(static_cast<int>(table[static_cast<size_t>(kProbe[k])]), c.levels[k])
        << c.generator.name << " nBr=" << c.nBr << " nCr=" << c.nCr << " entry " << kProbe[k];
  }
  for (size_t k = 256; k < table.size(); ++k) {
    EXPECT_EQ(table[k], 0xA5) << "wrote past the table end";
  }
}

INSTANTIATE_TEST_SUITE_P(AllGenerators, ToneCurveWorkedValues, ::testing::ValuesIn(kWorked),
                         [](const ::testing::TestParamInfo<WorkedCase>& info) {
                           return std::string(info.param.generator.name) + "_Br" + std::to_string(info.param.nBr) +
                                  "_Cr" + std::to_string(info.param.nCr);
                         });

// Exact runs of levels around the places where a curve changes its shape.
struct RunCase {
  const char* what;
  NamedGenerator generator;
  int32_t nBr;
  int32_t nCr;
  int first;
  std::vector<int> levels;
};

class ToneCurveRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(ToneCurveRuns, MatchLevels) {
  const RunCase& c = GetParam();
  const std::vector<uint8_t> table = Make(c.generator, c.nBr, c.nCr);
  for (size_t k = 0; k < c.levels.size(); ++k) {
    EXPECT_EQ(static_cast<int>(table[static_cast<size_t>(c.first) + k]), c.levels[k])
        << c.what << ": entry " << (c.first + static_cast<int>(k));
  }
}

const RunCase kRuns[] = {
    // Neutral gray: the toe reaches entry 33 exactly (limit 33.0), ending at E = 50.
    {"GrayNeutralToeEnd", kGray, 128, 4, 30, {45, 46, 48, 50, 53, 55, 57, 59}},
    // Brightness 255: no toe, entry 0 already on the curve.
    {"GrayBrightNoToe", kGray, 255, 4, 0, {192, 194, 195, 196}},
    // Brightness 0, contrast 7: toe ends at 185 (value 36), curve from 186 (40).
    {"GrayDarkToeEnd", kGray, 0, 7, 185, {36, 40}},
    {"GrayDarkLastEntry", kGray, 0, 7, 255, {188}},
    // The colour sensor-3 curve at contrast 1 starts above zero.
    {"Color3Contrast1Start", kColor3, 128, 1, 0, {38}},
    // Neutral halftone: 0 up to entry 5, 2 at entry 6, saturated from 185.
    {"HalftoneNeutralStart", kHalftone, 128, 4, 0, {0, 0, 0, 0, 0, 0, 2}},
    {"HalftoneNeutralSaturated", kHalftone, 128, 4, 185, {255, 255, 255}},
};

INSTANTIATE_TEST_SUITE_P(ShapeChanges, ToneCurveRuns, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.what); });

TEST(ToneCurveShape, HalftoneSaturatesFrom185OnAndDarkGrayToeIsMonotone) {
  const std::vector<uint8_t> halftone = Make(kHalftone, 128, 4);
  EXPECT_LT(halftone[184], 255);
  for (int i = 185; i < 256; ++i) {
    EXPECT_EQ(halftone[static_cast<size_t>(i)], 255) << i;
  }
  // Every curve of these forms rises (or stays) with the input level.
  const std::vector<uint8_t> dark = Make(kGray, 0, 7);
  for (int i = 1; i < 256; ++i) {
    EXPECT_GE(dark[static_cast<size_t>(i)], dark[static_cast<size_t>(i - 1)]) << i;
  }
}

TEST(ToneCurveShape, BiLevelFormIgnoresBrightness) {
  for (const NamedGenerator& g : {kBinary, kBinary3}) {
    for (int32_t nCr = 1; nCr <= 7; ++nCr) {
      EXPECT_EQ(Make(g, 0, nCr), Make(g, 255, nCr)) << g.name << " nCr=" << nCr;
    }
  }
  // ...while the other forms react to it.
  EXPECT_NE(Make(kHalftone, 0, 4), Make(kHalftone, 255, 4));
  EXPECT_NE(Make(kColor, 0, 4), Make(kColor, 255, 4));
}

TEST(ToneCurveShape, ContrastStepChangesTheCurve) {
  for (const NamedGenerator& g : {kBinary, kBinary3, kHalftone, kHalftone3, kGray, kGray3, kColor, kColor3}) {
    EXPECT_NE(Make(g, 128, 1), Make(g, 128, 7)) << g.name;
  }
}

TEST(ToneCurveLength, WritesExactlyLengthEntries) {
  for (const NamedGenerator& g : {kBinary, kBinary3, kHalftone, kHalftone3, kGray, kGray3, kColor, kColor3}) {
    for (int32_t length : {0, -5}) {
      std::array<uint8_t, 16> table{};
      table.fill(0x5A);
      // Brightness 0 gives Form C its longest toe: still nothing may be written.
      g.make(table.data(), length, 0, 7);
      for (uint8_t b : table) {
        EXPECT_EQ(b, 0x5A) << g.name << " length " << length;
      }
    }
    // A short table holds the prefix of the full table and nothing more.
    const std::vector<uint8_t> full = Make(g, 0, 7);
    const std::vector<uint8_t> part = Make(g, 0, 7, 40);
    for (size_t i = 0; i < 40; ++i) {
      EXPECT_EQ(part[i], full[i]) << g.name << " entry " << i;
    }
    for (size_t i = 40; i < part.size(); ++i) {
      EXPECT_EQ(part[i], 0xA5) << g.name << " wrote entry " << i;
    }
  }
}

TEST(ToneCurveContrast, StepsOutsideTheRangeAreClampedNotReadOutOfBounds) {
  for (const NamedGenerator& g : {kBinary, kHalftone, kGray, kColor3}) {
    EXPECT_EQ(Make(g, 128, 0), Make(g, 128, 1)) << g.name;
    EXPECT_EQ(Make(g, 128, -3), Make(g, 128, 1)) << g.name;
    EXPECT_EQ(Make(g, 128, 8), Make(g, 128, 7)) << g.name;
    EXPECT_EQ(Make(g, 128, 1000), Make(g, 128, 7)) << g.name;
  }
}

}  // namespace
