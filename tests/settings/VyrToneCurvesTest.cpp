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

// Compares the tables written by eight tone-curve generators, four kinds each with a SensorVer3
// twin, with fixed reference levels. The generators share one signature, so a NamedGenerator can
// carry any of them together with the label used in test names and messages. Make runs one on a
// guarded buffer, and nearly all the tests work on the vector it returns. The parameterised tests
// pin probe levels, whole-table digests and short runs; the plain tests pin rules such as rising
// levels, clamped contrast steps and writing no more than the given length.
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

// The result is 8 bytes longer than the table, 264 for the default length, and comparing two
// results compares the guard bytes too. A length of 0 or less leaves only the guard bytes, but the
// generator still gets the length as passed.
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

// Both level arrays are read by position against this list, so changing an entry means new levels
// in every row of kWorked and kToneCurveRows.
constexpr std::array<int, 7> kProbe = {0, 16, 32, 64, 128, 192, 255};

// The first row can be followed by hand: at contrast 4 the kBinary levels are the entry less 8, so
// 16 gives 8, 128 gives 120 and 255 gives 247, while 0 is held at 0. The second row of each
// generator changes brightness and contrast together.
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
  // Entries 256 to 263 are the guard bytes from Make and must still hold their fill value.
  for (size_t k = 256; k < table.size(); ++k) {
    EXPECT_EQ(table[k], 0xA5) << "wrote past the table end";
  }
}

// Each generator appears twice, so brightness and contrast go into the name: gtest needs unique
// names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllGenerators, ToneCurveWorkedValues, ::testing::ValuesIn(kWorked),
                         [](const ::testing::TestParamInfo<WorkedCase>& info) {
                           return std::string(info.param.generator.name) + "_Br" + std::to_string(info.param.nBr) +
                                  "_Cr" + std::to_string(info.param.nCr);
                         });

// Every contrast step of every generator, from tone_curve_rows.py beside this
// file (which computes the tables apart from this code): the levels at the
// probe entries at brightness 128, and an FNV-1a digest of the whole table
// at brightness 128 and at 64, which together pin every per-step constant.
struct ToneCurveRow {
  NamedGenerator generator;
  int32_t nCr;
  std::array<int, 7> levels;
  // In the order of kDigestBrightness: 128 first, then 64.
  std::array<uint32_t, 2> digests;
};

constexpr std::array<int32_t, 2> kDigestBrightness = {128, 64};

// The xor comes before the multiplication, as FNV-1a requires, and the product wraps at 32 bits,
// which is defined for unsigned values. The length is passed apart from the vector so that the
// guard bytes stay out of the digest.
uint32_t Fnv1a(const std::vector<uint8_t>& table, size_t length) {
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ table[i]) * 0x01000193u;
  return hash;
}

// The bi-level rows carry the same digest twice because those forms ignore brightness. For gray
// and colour the contrast step turns the curve about entry 128: the kGray level there is 192 in
// all seven steps while entry 0 falls from 43 to 0. Halftone step 3 breaks the pattern, with 191
// at entry 128 against 205 in the other six, so a row cannot be derived from its neighbours.
const ToneCurveRow kToneCurveRows[] = {
    {kBinary, 1, {0, 0, 0, 0, 18, 91, 247}, {0xCBA49A65u, 0xCBA49A65u}},
    {kBinary, 2, {0, 0, 0, 8, 56, 137, 247}, {0xE71D3B74u, 0xE71D3B74u}},
    {kBinary, 3, {0, 0, 5, 27, 87, 162, 247}, {0x14AF8A91u, 0x14AF8A91u}},
    {kBinary, 4, {0, 8, 24, 56, 120, 184, 247}, {0x45508D6Du, 0x45508D6Du}},
    {kBinary, 5, {0, 22, 46, 83, 143, 193, 237}, {0xB6FFF211u, 0xB6FFF211u}},
    {kBinary, 6, {0, 37, 63, 101, 154, 194, 228}, {0x4D8D876Fu, 0x4D8D876Fu}},
    {kBinary, 7, {0, 69, 96, 129, 171, 200, 223}, {0x770A86F6u, 0x770A86F6u}},
    {kBinary3, 1, {0, 0, 0, 2, 25, 97, 250}, {0xC935F8C4u, 0xC935F8C4u}},
    {kBinary3, 2, {0, 1, 4, 16, 63, 142, 250}, {0x21B228D1u, 0x21B228D1u}},
    {kBinary3, 3, {0, 5, 13, 35, 93, 167, 250}, {0x4C301470u, 0x4C301470u}},
    {kBinary3, 4, {0, 16, 31, 63, 125, 188, 250}, {0x6A2B8E11u, 0x6A2B8E11u}},
    {kBinary3, 5, {0, 29, 53, 89, 148, 197, 240}, {0x2A10DCBBu, 0x2A10DCBBu}},
    {kBinary3, 6, {0, 44, 70, 106, 158, 198, 231}, {0x44883C7Eu, 0x44883C7Eu}},
    {kBinary3, 7, {0, 76, 102, 135, 176, 204, 227}, {0x13644CABu, 0x13644CABu}},
    {kHalftone, 1, {16, 90, 117, 154, 205, 244, 255}, {0xA8630727u, 0x3A1B807Cu}},
    {kHalftone, 2, {0, 73, 104, 147, 205, 249, 255}, {0x8ABC46A5u, 0xEE83B3DBu}},
    {kHalftone, 3, {0, 43, 78, 126, 191, 241, 255}, {0xBC6C955Eu, 0x1E24FA5Cu}},
    {kHalftone, 4, {0, 40, 79, 132, 205, 255, 255}, {0xC4FBD6A1u, 0x13D4C128u}},
    {kHalftone, 5, {0, 6, 53, 117, 205, 255, 255}, {0x915DD5D9u, 0x19040496u}},
    {kHalftone, 6, {0, 0, 28, 102, 205, 255, 255}, {0xFB12B81Fu, 0x30A499BFu}},
    {kHalftone, 7, {0, 0, 2, 88, 205, 255, 255}, {0x100E53DEu, 0x8E141F67u}},
    {kHalftone3, 1, {21, 95, 122, 159, 210, 249, 255}, {0xE62C3CE8u, 0xA70575DDu}},
    {kHalftone3, 2, {0, 78, 109, 152, 210, 254, 255}, {0xB96AFC98u, 0x043647C5u}},
    {kHalftone3, 3, {0, 48, 83, 131, 196, 246, 255}, {0x4C00DEA5u, 0x3747C112u}},
    {kHalftone3, 4, {0, 45, 84, 137, 210, 255, 255}, {0x0DB746FEu, 0x6E070072u}},
    {kHalftone3, 5, {0, 11, 58, 122, 210, 255, 255}, {0x43116BD6u, 0x366B0935u}},
    {kHalftone3, 6, {0, 0, 33, 107, 210, 255, 255}, {0xC10978C5u, 0xAA6F5A75u}},
    {kHalftone3, 7, {0, 0, 7, 93, 210, 255, 255}, {0x8F32A191u, 0x1B8C964Eu}},
    {kGray, 1, {43, 60, 91, 134, 192, 236, 255}, {0x55FB2EF8u, 0xEBAA922Eu}},
    {kGray, 2, {30, 49, 76, 125, 192, 242, 255}, {0x09EED096u, 0x13AC0651u}},
    {kGray, 3, {14, 36, 62, 117, 192, 248, 255}, {0xB88EE86Bu, 0x01BF55CBu}},
    {kGray, 4, {0, 24, 48, 109, 192, 255, 255}, {0x17B5DE0Fu, 0x0C99BA5Du}},
    {kGray, 5, {0, 0, 26, 92, 192, 255, 255}, {0x056E98FEu, 0x08816CFEu}},
    {kGray, 6, {0, 0, 2, 75, 192, 255, 255}, {0xA8FFEDACu, 0xF4166EDEu}},
    {kGray, 7, {0, 0, 0, 58, 192, 255, 255}, {0x2CE833E1u, 0xD45BB76Cu}},
    {kGray3, 1, {48, 67, 98, 140, 198, 242, 255}, {0xE1164EC3u, 0xB247ACE8u}},
    {kGray3, 2, {35, 56, 83, 132, 198, 248, 255}, {0x506877ECu, 0x08093A10u}},
    {kGray3, 3, {20, 44, 69, 123, 198, 253, 255}, {0xB8DC4A19u, 0xB45B58E0u}},
    {kGray3, 4, {0, 26, 55, 116, 198, 255, 255}, {0x62937375u, 0xAD335A6Fu}},
    {kGray3, 5, {0, 3, 35, 98, 198, 255, 255}, {0xF7DD62BCu, 0xD2D15FFBu}},
    {kGray3, 6, {0, 0, 11, 82, 198, 255, 255}, {0xFD7B6E3Cu, 0x52A9423Bu}},
    {kGray3, 7, {0, 0, 0, 66, 198, 255, 255}, {0x8668ACDFu, 0x698D1D02u}},
    {kColor, 1, {36, 63, 92, 131, 185, 226, 255}, {0xB8F6C0EDu, 0x45386B2Au}},
    {kColor, 2, {25, 45, 78, 123, 185, 231, 255}, {0x79A9E8DDu, 0x6830A5D6u}},
    {kColor, 3, {13, 32, 65, 116, 185, 237, 255}, {0x6E1BE760u, 0x5B18C157u}},
    {kColor, 4, {0, 21, 51, 108, 185, 243, 255}, {0xCF77C6A7u, 0xC04CE379u}},
    {kColor, 5, {0, 0, 25, 92, 185, 254, 255}, {0x78D16512u, 0xFAC4C807u}},
    {kColor, 6, {0, 0, 6, 77, 185, 255, 255}, {0xAEF2A9D0u, 0xAF10886Eu}},
    {kColor, 7, {0, 0, 0, 62, 185, 255, 255}, {0x587BE3B7u, 0xEECA122Fu}},
    {kColor3, 1, {38, 75, 102, 140, 191, 229, 255}, {0xB853DACBu, 0x0DC8643Bu}},
    {kColor3, 2, {27, 58, 90, 132, 191, 235, 255}, {0xFAF537EBu, 0x605CCE72u}},
    {kColor3, 3, {14, 42, 77, 125, 191, 240, 255}, {0xFD8B49ADu, 0x5CCAD346u}},
    {kColor3, 4, {0, 28, 64, 118, 191, 246, 255}, {0x0FB2157Eu, 0xC5F6DA2Cu}},
    {kColor3, 5, {0, 3, 39, 104, 191, 255, 255}, {0x3A2AD950u, 0x50C50A5Fu}},
    {kColor3, 6, {0, 0, 14, 88, 191, 255, 255}, {0xDC651894u, 0xF2676F2Eu}},
    {kColor3, 7, {0, 0, 0, 74, 191, 255, 255}, {0x3FF41ABBu, 0x6DB822DEu}},
};

class ToneCurveReferenceRows : public ::testing::TestWithParam<ToneCurveRow> {};

// The probe levels show where a curve went wrong; a digest mismatch tells only that some entry
// differs, perhaps one between the probes.
TEST_P(ToneCurveReferenceRows, MatchEveryContrastStep) {
  const ToneCurveRow& row = GetParam();
  const std::vector<uint8_t> table = Make(row.generator, 128, row.nCr);
  for (size_t k = 0; k < kProbe.size(); ++k) {
    EXPECT_EQ(static_cast<int>(table[static_cast<size_t>(kProbe[k])]), row.levels[k]) << "entry " << kProbe[k];
  }
  for (size_t b = 0; b < kDigestBrightness.size(); ++b) {
    EXPECT_EQ(Fnv1a(Make(row.generator, kDigestBrightness[b], row.nCr), 256), row.digests[b])
        << "whole table at brightness " << kDigestBrightness[b];
  }
}

INSTANTIATE_TEST_SUITE_P(AllSteps, ToneCurveReferenceRows, ::testing::ValuesIn(kToneCurveRows),
                         [](const ::testing::TestParamInfo<ToneCurveRow>& info) {
                           return std::string(info.param.generator.name) + "_Cr" + std::to_string(info.param.nCr);
                         });

// Exact runs of levels around the places where a curve changes its shape.
struct RunCase {
  const char* what;
  NamedGenerator generator;
  int32_t nBr;
  int32_t nCr;
  // Table index of the first level. This plus the number of levels must not exceed 256, or the
  // test would compare guard bytes.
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

// The toe values listed for neutral gray fit a straight line from 0 to level 50 at entry 33, cut
// to whole numbers: entry 31 gives 31 * 50 / 33 = 46.97, so 46. From entry 34 on, the curve proper
// takes over with 53.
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

// Entry 184 below 255 and entry 185 at 255 fix the exact start of saturation. Brightness 0 with
// contrast 7 is used for the monotone check because its toe meets the curve as high as entry 185,
// and a bad join would show as a falling level.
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

// Whole vectors are compared at brightness 0 and 255, so a single entry that moved with brightness
// would fail the test.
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

// Steps 1 and 7 are the two ends to which other steps are clamped. One differing entry is enough
// to pass; the exact levels are pinned by the reference rows.
TEST(ToneCurveShape, ContrastStepChangesTheCurve) {
  for (const NamedGenerator& g : {kBinary, kBinary3, kHalftone, kHalftone3, kGray, kGray3, kColor, kColor3}) {
    EXPECT_NE(Make(g, 128, 1), Make(g, 128, 7)) << g.name;
  }
}

TEST(ToneCurveLength, WritesExactlyLengthEntries) {
  for (const NamedGenerator& g : {kBinary, kBinary3, kHalftone, kHalftone3, kGray, kGray3, kColor, kColor3}) {
    // A negative length must count as nothing to write; taken as an unsigned count, -5 would
    // become a huge one.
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
    // A level depends on its index and is not scaled to the length, so the first 40 entries must
    // match those of the full table.
    const std::vector<uint8_t> part = Make(g, 0, 7, 40);
    for (size_t i = 0; i < 40; ++i) {
      EXPECT_EQ(part[i], full[i]) << g.name << " entry " << i;
    }
    for (size_t i = 40; i < part.size(); ++i) {
      EXPECT_EQ(part[i], 0xA5) << g.name << " wrote entry " << i;
    }
  }
}

// Steps 1 to 7 are the accepted range. A step below it gives the table of step 1 and a step above
// it that of step 7, so 0 and -3 act as 1, and 8 and 1000 as 7. One generator of each kind is
// tried.
TEST(ToneCurveContrast, StepsOutsideTheRangeAreClampedNotReadOutOfBounds) {
  for (const NamedGenerator& g : {kBinary, kHalftone, kGray, kColor3}) {
    EXPECT_EQ(Make(g, 128, 0), Make(g, 128, 1)) << g.name;
    EXPECT_EQ(Make(g, 128, -3), Make(g, 128, 1)) << g.name;
    EXPECT_EQ(Make(g, 128, 8), Make(g, 128, 7)) << g.name;
    EXPECT_EQ(Make(g, 128, 1000), Make(g, 128, 7)) << g.name;
  }
}

}  // namespace
