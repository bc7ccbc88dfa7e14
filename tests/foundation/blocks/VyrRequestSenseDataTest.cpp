// Sense data: the exact bytes of every preset and the predicates on the
// codes the scanner reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/blocks/VyrRequestSenseData.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Sense = CVyrRequestSenseData;

Bytes BytesOf(const CVyrCdbData& block) {
  const uint8_t* p = block.GetData();
  // An empty block becomes an empty vector, so comparisons cover the length as well as the
  // content.
  return p == nullptr ? Bytes{} : Bytes(p, p + block.GetSize());
}

// F0h, then byte 2 (ILI and key), bytes 12 and 13 (ASC, ASCQ); the rest 0.
Bytes SenseBytes(uint8_t byte2, uint8_t asc, uint8_t ascq) {
  // The 14 bytes end with ASCQ. Byte 7 stays 0, as the library's own presets leave it.
  return {0xF0, 0x00, byte2, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, asc, ascq};
}

struct PresetCase {
  const char* name;
  // A pointer to member lets one test body run every preset.
  bool (Sense::*preset)();
  Bytes expected;
};

// The names also become test names, so they must be unique and contain only letters and digits.
const PresetCase kPresets[] = {
    {"NoSense", &Sense::SetNoSense, SenseBytes(0x00, 0x00, 0x00)},
    {"MediumNotPresent", &Sense::SetErrorMediumNotPresent, SenseBytes(0x03, 0x3A, 0x00)},
    {"PaperJam", &Sense::SetErrorPaperJam, SenseBytes(0x03, 0x80, 0x00)},
    {"DoubleFeed", &Sense::SetErrorDoubleFeed, SenseBytes(0x03, 0x81, 0x01)},
    {"VersionMismatch", &Sense::SetErrorVersionMismatch, SenseBytes(0x04, 0x80, 0x04)},
    {"CommandSequence", &Sense::SetErrorCommandSequence, SenseBytes(0x05, 0x2C, 0x00)},
    {"NoMorePaper", &Sense::SetErrorNoMorePaper, SenseBytes(0x05, 0x3A, 0x00)},
    {"OutOfMemory", &Sense::SetErrorOutOfMemory, SenseBytes(0x05, 0x55, 0x00)},
    {"UnKnownError", &Sense::SetUnKnownError, SenseBytes(0x07, 0x01, 0x00)},
    {"WifiOn", &Sense::SetErrorWifiOn, SenseBytes(0x07, 0x02, 0x01)},
    {"WifiOff", &Sense::SetErrorWifiOff, SenseBytes(0x07, 0x02, 0x02)},
    {"Abort", &Sense::SetAbortError, SenseBytes(0x0B, 0x00, 0x00)},
};

class VyrRequestSensePresetTest : public testing::TestWithParam<PresetCase> {};

TEST_P(VyrRequestSensePresetTest, SerialisesExactBytes) {
  Sense sense;
  // The inner parentheses are required, since a call binds tighter than the .* operator.
  ASSERT_TRUE((sense.*GetParam().preset)());
  EXPECT_EQ(BytesOf(sense), GetParam().expected);

  // A preset over another preset with ILI and information set replaces ILI,
  // key, ASC and ASCQ but keeps the information bytes.
  Sense used;
  ASSERT_TRUE(used.SetInformationBytes(0x0A0B0C0D));
  // This leaves key 3, ASC 81h and ASCQ 01h behind. A following preset with zeros in those places,
  // such as SetAbortError, therefore has to write them and cannot rely on a fresh block.
  ASSERT_TRUE(used.SetErrorDoubleFeed());
  ASSERT_TRUE((used.*GetParam().preset)());
  Bytes expected = GetParam().expected;
  // The information value lies high byte first in bytes 3 to 6.
  expected[3] = 0x0A, expected[4] = 0x0B, expected[5] = 0x0C, expected[6] = 0x0D;
  EXPECT_EQ(BytesOf(used), expected);
}

INSTANTIATE_TEST_SUITE_P(Presets, VyrRequestSensePresetTest, testing::ValuesIn(kPresets),
                         [](const testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST(VyrRequestSense, FreshObjectIsF0AndZeros) {
  Sense sense;
  EXPECT_EQ(BytesOf(sense), SenseBytes(0x00, 0x00, 0x00));
  // F0h splits into the top bit, which is 1, and the remaining seven bits, which are 70h.
  EXPECT_EQ(sense.GetValue(Sense::Valid), 1u);
  EXPECT_EQ(sense.GetValue(Sense::ResponseCode), 0x70u);
  EXPECT_EQ(sense.GetAuxiliaryValue(), 0u);
}

TEST(VyrRequestSense, ShortReadSetsIliAndResidue) {
  Sense sense;
  ASSERT_TRUE(sense.SetErrorPaperJam());
  // Setting the information also sets ILI (20h in byte 2) and wipes the key, ASC and ASCQ of the
  // paper jam, so the block now describes a short read and no longer an error.
  ASSERT_TRUE(sense.SetInformationBytes(0x01020304));
  EXPECT_EQ(BytesOf(sense), (Bytes{0xF0, 0x00, 0x20, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(sense.IsILISet());
  EXPECT_FALSE(sense.IsError());
  EXPECT_TRUE(sense.IsNoSense());  // ILI is ignored
  EXPECT_EQ(sense.GetValue(Sense::Information), 0x01020304u);

  // The opposite direction: byte 2 goes from 20h to 0Bh, so ILI is gone, but the residue stays in
  // bytes 3 to 6. A reader should look at ILI before using it.
  ASSERT_TRUE(sense.SetAbortError());
  EXPECT_FALSE(sense.IsILISet());
  EXPECT_TRUE(sense.IsError());
  EXPECT_EQ(BytesOf(sense), (Bytes{0xF0, 0x00, 0x0B, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(VyrRequestSense, SetSenseCodeMatchesPresets) {
  struct Case {
    uint32_t key;
    // ASC in the high byte and ASCQ in the low byte, so 8101h stands for 81h and 01h.
    uint32_t code;
    bool (Sense::*preset)();
  } cases[] = {
      {5, 0x2C00, &Sense::SetErrorCommandSequence},
      {3, 0x8101, &Sense::SetErrorDoubleFeed},
      {7, 0x0202, &Sense::SetErrorWifiOff},
      {0x0B, 0x0000, &Sense::SetAbortError},
  };
  for (const Case& c : cases) {
    Sense bySetter;
    Sense byPreset;
    ASSERT_TRUE(bySetter.SetInformationBytes(9));  // ILI to be cleared
    ASSERT_TRUE(byPreset.SetInformationBytes(9));
    ASSERT_TRUE(bySetter.SetSenseCode(c.key, c.code));
    ASSERT_TRUE((byPreset.*c.preset)());
    EXPECT_EQ(BytesOf(bySetter), BytesOf(byPreset)) << c.key << "/" << c.code;
    // The start values differ from every expected result, so a getter that returned true without
    // writing would be caught.
    uint8_t key = 0xFF;
    uint16_t code = 0xFFFF;
    EXPECT_TRUE(bySetter.GetSenseCode(key, code));
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(bySetter.IsSenseCode(c.key, c.code));
    // Flipping the lowest bit changes ASCQ only, for example 8101h to 8100h, so the qualifier must
    // take part in the comparison.
    EXPECT_FALSE(bySetter.IsSenseCode(c.key, c.code ^ 1));
  }
}

// Which predicates hold for the sense data the scanner and the library report.
enum Predicate : unsigned {
  // One bit per predicate. A case joins the ones that must be true, and every bit it leaves out is
  // an expected false.
  kNoSense = 1u << 0,
  kMediumNotPresent = 1u << 1,
  kNoMorePaper = 1u << 2,
  kPowerOnReset = 1u << 3,
  kIli = 1u << 4,
  kError = 1u << 5,
  kPaperJam = 1u << 6,
  kCoverOpen = 1u << 7,
  kDoubleFeed = 1u << 8,
  kSkew = 1u << 9,
  kStaple = 1u << 10,
  kFeedError = 1u << 11,
};

struct PredicateCase {
  const char* name;
  uint8_t key;
  uint8_t asc;
  uint8_t ascq;
  bool ili;
  // The complete set of true predicates, not just the interesting ones.
  unsigned holds;
};

// Some rows mark the borders of IsError. It is false for no sense, for the two paper-out codes,
// for the power-on reset and whenever ILI is set, yet IsPaperJam still holds with ILI. The key
// counts as well: 3Ah is missing medium under key 3, no more paper under key 5 and a plain error
// under key 2. Key 0 with a nonzero code is an error too.
const PredicateCase kPredicateCases[] = {
    {"NoSense", 0, 0x00, 0x00, false, kNoSense},
    {"NoSenseWithIli", 0, 0x00, 0x00, true, kNoSense | kIli},
    {"PaperJam", 3, 0x80, 0x00, false, kError | kPaperJam},
    {"CoverOpen", 3, 0x80, 0x01, false, kError | kCoverOpen},
    {"DoubleFeed", 3, 0x81, 0x01, false, kError | kDoubleFeed},
    {"Skew", 3, 0x81, 0x02, false, kError | kSkew},
    {"Staple", 3, 0x81, 0x04, false, kError | kStaple},
    {"FeedError", 3, 0x81, 0x07, false, kError | kFeedError},
    {"OtherVendorCode", 3, 0x81, 0x03, false, kError},
    {"PaperJamWithIli", 3, 0x80, 0x00, true, kIli | kPaperJam},
    {"JamCodeUnderOtherKey", 4, 0x80, 0x00, false, kError},
    {"MediumNotPresent", 3, 0x3A, 0x00, false, kMediumNotPresent},
    {"NoMorePaper", 5, 0x3A, 0x00, false, kNoMorePaper},
    {"NoPaperWrongKey", 2, 0x3A, 0x00, false, kError},
    {"PowerOnReset", 6, 0x29, 0x00, false, kPowerOnReset},
    {"UnitAttentionOther", 6, 0x2A, 0x00, false, kError},
    {"PowerOnResetQualifier", 6, 0x29, 0x01, false, kError},
    {"CommandSequence", 5, 0x2C, 0x00, false, kError},
    {"Abort", 0x0B, 0x00, 0x00, false, kError},
    {"NoSenseKeyWithCode", 0, 0x00, 0x01, false, kError},
};

class VyrRequestSensePredicateTest : public testing::TestWithParam<PredicateCase> {};

TEST_P(VyrRequestSensePredicateTest, OnScannerCodes) {
  const PredicateCase& c = GetParam();
  // As the scanner sends it: fixed format with its own additional length.
  const uint8_t answer[14] = {
      0xF0, 0x00, static_cast<uint8_t>(c.key | (c.ili ? 0x20 : 0x00)), 0, 0, 0, 0x10, 0x06, 0, 0, 0, 0, c.asc, c.ascq};
  Sense sense;
  // Copy replaces the preset bytes of the fresh object. Byte 7 now holds 06h, where the presets
  // leave 0, and the predicates must not depend on it.
  ASSERT_TRUE(sense.Copy(answer, sizeof(answer)));
  const unsigned h = c.holds;
  // Comparing with the bit tests both directions, so a predicate that is true too often fails just
  // like one that is missing.
  EXPECT_EQ(sense.IsNoSense(), (h & kNoSense) != 0);
  EXPECT_EQ(sense.IsMediumNotPresent(), (h & kMediumNotPresent) != 0);
  EXPECT_EQ(sense.IsNoMorePaper(), (h & kNoMorePaper) != 0);
  EXPECT_EQ(sense.IsPowerOnReset(), (h & kPowerOnReset) != 0);
  EXPECT_EQ(sense.IsILISet(), (h & kIli) != 0);
  EXPECT_EQ(sense.IsError(), (h & kError) != 0);
  EXPECT_EQ(sense.IsPaperJam(), (h & kPaperJam) != 0);
  EXPECT_EQ(sense.IsCoverOpen(), (h & kCoverOpen) != 0);
  EXPECT_EQ(sense.IsDoubleFeed(), (h & kDoubleFeed) != 0);
  EXPECT_EQ(sense.IsSkew(), (h & kSkew) != 0);
  EXPECT_EQ(sense.IsStaple(), (h & kStaple) != 0);
  EXPECT_EQ(sense.IsFeedError(), (h & kFeedError) != 0);
  // The information is 10h in every row, also where ILI is off, so IsILISet must go by the flag
  // and not by a nonzero residue.
  EXPECT_EQ(sense.GetValue(Sense::Information), 0x10u);
}

INSTANTIATE_TEST_SUITE_P(Codes, VyrRequestSensePredicateTest, testing::ValuesIn(kPredicateCases),
                         [](const testing::TestParamInfo<PredicateCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(VyrRequestSense, CloneAndAssignCarryTheBytes) {
  Sense sense;
  ASSERT_TRUE(sense.SetInformationBytes(77));
  // The order matters: the preset keeps the 77, while setting the information last would wipe the
  // paper jam. The block now has both for the copies to carry.
  ASSERT_TRUE(sense.SetErrorPaperJam());
  // The copy belongs to the caller, and the cast below checks that it kept its class.
  std::unique_ptr<CVyrCdbData> copy(sense.Clone());
  auto* clone = dynamic_cast<Sense*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(BytesOf(*clone), BytesOf(sense));
  EXPECT_TRUE(clone->IsPaperJam());

  Sense assigned;
  assigned = sense;
  EXPECT_EQ(BytesOf(assigned), BytesOf(sense));
  // CreateNew takes over neither the paper jam nor the 77; it gives a new object in its starting
  // state.
  std::unique_ptr<Sense> fresh(sense.CreateNew());
  EXPECT_EQ(BytesOf(*fresh), SenseBytes(0, 0, 0));
}

}  // namespace
