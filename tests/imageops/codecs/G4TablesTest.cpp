// The code tables against the standard: the lookup's telling rows, its
// counts of non-run entries, and the coder's codes read back through it.
#include <gtest/gtest.h>

#include <algorithm>

#include "imageops/codecs/G4Tables.h"

namespace {

// A lookup index holds the coming stream bits with the first one lowest. White and black are the
// expected entries: a run length, or a negative marker where the bits are no run.
struct LookupRow {
  uint32_t index;
  int32_t white;
  int32_t black;
};

TEST(G4TablesTest, LookupRowsMatchTheCodes) {
  // Index 3 is the bits 1, 1, 0, 0: white 5 by its four bits, black 2 by the first two. Index 2048
  // is eleven zeros and a one, the EOL, and 6144 is the same with the next bit set.
  const LookupRow rows[] = {
      {0, -2, -2},        {1, 3, 3},      {2, 11, 1},     {3, 5, 2},      {6, 1664, 4},   {960, 30, 64},
      {3968, 2560, 2560}, {2048, -1, -1}, {6144, -1, -1}, {3840, -3, -3}, {4096, -2, -2},
  };
  for (const LookupRow& row : rows) {
    EXPECT_EQ(g4::kRunLookup[g4::kColorWhite][row.index], row.white) << "index " << row.index;
    EXPECT_EQ(g4::kRunLookup[g4::kColorBlack][row.index], row.black) << "index " << row.index;
  }
}

// The 12-bit EOL leaves one bit of the index free, so it fills two entries.
TEST(G4TablesTest, EachLookupHasTwoEolsTwoUncompressedEntriesAndTwentyEightInvalid) {
  for (int color : {g4::kColorWhite, g4::kColorBlack}) {
    const auto& table = g4::kRunLookup[color];
    EXPECT_EQ(std::count(table.begin(), table.end(), g4::kLookupEol), 2) << color;
    EXPECT_EQ(std::count(table.begin(), table.end(), g4::kLookupUncompressed), 2) << color;
    EXPECT_EQ(std::count(table.begin(), table.end(), g4::kLookupInvalid), 28) << color;
  }
}

TEST(G4TablesTest, CodeLengthsOfTheStandard) {
  EXPECT_EQ(g4::kTerminatingLengths[g4::kColorWhite][0], 8);
  EXPECT_EQ(g4::kTerminatingLengths[g4::kColorBlack][0], 10);
  EXPECT_EQ(g4::kMakeUpLengths[g4::kColorWhite][1], 5);
  EXPECT_EQ(g4::kMakeUpLengths[g4::kColorBlack][1], 10);
  // Make-up tables are indexed by the run divided by 64, so 1792 is entry 28 and 2560 is entry 40.
  EXPECT_EQ(g4::kMakeUpLengths[g4::kColorWhite][1792 / 64], 11);
  EXPECT_EQ(g4::kMakeUpLengths[g4::kColorBlack][2560 / 64], 12);
  // A run of 0 has no make-up code, so its entry holds a negative marker instead of a length.
  EXPECT_EQ(g4::kMakeUpLengths[g4::kColorWhite][0], -2);
}

// Every code the coder writes is read back by the decoder's lookup as its
// run, whatever bits follow it.
TEST(G4TablesTest, CoderCodesReadBackThroughTheLookup) {
  for (int color : {g4::kColorWhite, g4::kColorBlack}) {
    for (uint32_t run = 0; run < 64; ++run) {
      const g4::Code code = g4::kTerminatingCodes[color][run];
      // The bits after the code are tried as all zeros and as all ones. White 3 has bits 1 and
      // length 4, so the zero tail gives index 1; the mask drops the tail bits above the index.
      for (uint32_t tail : {0u, 0x1FFFu}) {
        const uint32_t index = (code.bits | (tail << code.length)) & (g4::kLookupSize - 1);
        EXPECT_EQ(g4::kRunLookup[color][index], int32_t(run)) << color << " run " << run;
      }
      EXPECT_EQ(g4::kTerminatingLengths[color][run], code.length);
    }
    for (uint32_t unit = 1; unit <= 40; ++unit) {
      const g4::Code code = g4::kMakeUpCodes[color][unit];
      EXPECT_EQ(g4::kRunLookup[color][code.bits], int32_t(unit * 64)) << color << " make-up " << unit * 64;
      EXPECT_EQ(g4::kMakeUpLengths[color][unit], code.length);
    }
  }
}

TEST(G4TablesTest, ByteRunsAndReversal) {
  // 0x5A is 01011010, read from the highest bit as alternating runs that begin with white; the 0
  // follows the last run.
  const uint8_t expected[] = {1, 1, 1, 2, 1, 1, 1, 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), g4::kByteRuns[0x5A].begin()));
  // A byte that starts black has a white run of 0 first, which keeps the colours in step.
  EXPECT_EQ(g4::kByteRuns[0xFF][0], 0);
  EXPECT_EQ(g4::kByteRuns[0xFF][1], 8);
  EXPECT_EQ(g4::kByteRuns[0x00][0], 8);
  EXPECT_EQ(g4::kByteRuns[0x00][1], 0);
  EXPECT_EQ(g4::kReversedBits[0x01], 0x80);
  EXPECT_EQ(g4::kReversedBits[0x5A], 0x5A);
  EXPECT_EQ(g4::kReversedBits[0x1E], 0x78);
}

}  // namespace
