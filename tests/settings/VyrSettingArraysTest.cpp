// Per-window arrays: a rebuild must keep window 0 of every source and the
// first `unchange` DRIVER windows, size every family as its count says,
// and on failure leave counts and arrays exactly as they were.
#include <gtest/gtest.h>

#include <atomic>

#include "ModelTestSupport.h"

namespace {

using modeltest::ModelFixture;
using S = CVyrSetting;

// Expected data type words, indexed by send family, so their order must follow the family
// constants: entry 3 is the 2 of kSendGrayGamma and entry 6 the 60 of kSendCustomEmphasis. A new
// family needs an entry here, or ExpectSendWords reads past the end.
constexpr uint32_t kSendWords[] = {16, 8, 4, 2, 28, 29, 60};

// Fixture built on marking and reading back: MarkWindow writes one tag into several families of a
// window, ExpectMarked finds it again after a rebuild, and ExpectFresh recognises an element that
// was built anew. Giving each window and source its own tag also exposes an element that was moved
// or copied from the wrong place.
class SettingArraysTest : public ModelFixture {
 protected:
  // Marks window w of every family of DRIVER (and window 0 of the other
  // sources) with values derived from `tag`.
  void MarkWindow(uint32_t source, uint32_t side, uint32_t w, uint32_t tag) {
    // An ASSERT in a void helper leaves only the helper, not the test, so the caller goes on with
    // a window that is marked in part.
    CVyrWindowData* window = Model().WindowDataAt(source, side, w);
    ASSERT_NE(window, nullptr);
    MakeWindow(*window, 100 + tag, 200 + tag, 0, 0, 1000, 2000);
    CVyrDefineScanModeData* read = Model().ReadControlAt(source, side, w);
    ASSERT_NE(read, nullptr);
    // A fresh read control has size 0, so the page has to be made before a scan side can be stored
    // in it.
    MakePage(*read, 0x32);
    ASSERT_TRUE(read->SetScanSide(tag & 0xFF));
    CVyrSendData* gamma = Model().SendDataAt(S::kSendCustomEmphasis, source, side, w);
    ASSERT_NE(gamma, nullptr);
    // The send table holds bytes, so only the low 8 bits of the tag survive. A nonzero tag stands
    // out because the identity table starts with 0.
    gamma->At(0) = static_cast<uint8_t>(tag);
    SCANFILTERSETTINGS host{};
    // The stated size decides which fields of the record count; 228 reaches both the notch value
    // and the custom colours read back by ExpectMarked.
    host.cbSize = 228;
    host.nNotchIsolateComplement = tag;
    // This array ends with the helper, yet ExpectMarked asks for the first colour later, so the
    // check holds only if the model keeps its own copy of the colours.
    uint32_t colors[2] = {tag, tag + 1};
    host.lpcrCustomDropoutColor = colors;
    host.nCustomDropoutColorCount = 2;
    ASSERT_TRUE(Model().StoreScanFilterSettings(source, side, w, &host));
  }

  void ExpectMarked(uint32_t source, uint32_t side, uint32_t w, uint32_t tag) {
    SCOPED_TRACE(testing::Message() << "source " << source << " side " << side << " window " << w);
    EXPECT_EQ(Model().GetXResolution(source, side, w), 100 + tag);
    EXPECT_EQ(Model().GetScanSide(source, side, w), tag & 0xFF);
    ASSERT_NE(Model().SendDataAt(S::kSendCustomEmphasis, source, side, w), nullptr);
    EXPECT_EQ(Model().SendDataAt(S::kSendCustomEmphasis, source, side, w)->At(0), tag & 0xFF);
    EXPECT_EQ(Model().GetNotchIsolateComplement(source, side, w), tag);
    EXPECT_EQ(Model().GetFirstCustomDropoutColor(source, side, w), tag);
  }

  void ExpectFresh(uint32_t source, uint32_t side, uint32_t w) {
    SCOPED_TRACE(testing::Message() << "source " << source << " side " << side << " window " << w);
    ASSERT_NE(Model().WindowDataAt(source, side, w), nullptr);
    // Size 0 is what tells a new element from a marked one, whose blocks were sized by MakeWindow
    // and MakePage.
    EXPECT_EQ(Model().WindowDataAt(source, side, w)->GetSize(), 0u);
    EXPECT_EQ(Model().ReadControlAt(source, side, w)->GetSize(), 0u);
    const CVyrSendData* table = Model().SendDataAt(S::kSendCustomEmphasis, source, side, w);
    ASSERT_EQ(table->GetSize(), 256u);
    EXPECT_EQ(table->GetData()[7], 7);
    // A new record already states its full size although its fields are 0, unlike the 228 that
    // MarkWindow passes in.
    EXPECT_EQ(Model().FilterSettingsAt(source, side, w)->Record()->cbSize, 320u);
    EXPECT_EQ(Model().GetNotchIsolateComplement(source, side, w), 0u);
  }

  // Reads the array's real length, which may exceed the window count: going from 3 windows to 1
  // leaves a length of 3.
  uint32_t Length(uint32_t source, uint32_t side) const {
    return m_model->m_WindowData[S::FamilyIndex(source, side)].GetLength();
  }
  // One send array stands for the whole group, since the send families of a source and side are
  // sized together.
  uint32_t SendLength(uint32_t source, uint32_t side) const {
    return m_model->m_RedGamma[S::FamilyIndex(source, side)].GetLength();
  }

  // Every array of the side agrees with the family rule and every count
  // fits its arrays.
  void ExpectConsistent(uint32_t side) {
    const CVyrSetting& m = *m_model;
    for (uint32_t source = 0; source < S::kSourceCount; ++source) {
      const uint32_t f = S::FamilyIndex(source, side);
      const uint32_t length = m.m_WindowData[f].GetLength();
      EXPECT_LE(m.m_WindowCount[source][side], length);
      EXPECT_EQ(m.m_ReadControlData[f].GetLength(), length);
      EXPECT_EQ(m.m_FilterControlData[f].GetLength(), length);
      EXPECT_EQ(m.m_OptionControlData[f].GetLength(), length);
      EXPECT_EQ(m.m_ScanFilterSettings[f].GetLength(), length);
      for (uint32_t family = 0; family < S::kSendFamilyCount; ++family) {
        // The bound is the DRIVER count for the scanner too, because its send tables follow the
        // host's windows and not its own single window. If window 0 has no table the bound drops
        // to 0, and the check then fails for any nonzero count.
        EXPECT_LE(m.m_WindowCount[S::DRIVER][side],
                  Model().SendDataAt(family, source, side, 0) != nullptr ? SendLength(source, side) : 0u);
      }
    }
  }

  void ExpectSendWords(uint32_t side, uint32_t count) {
    for (uint32_t source = 0; source < S::kSourceCount; ++source) {
      for (uint32_t family = 0; family < S::kSendFamilyCount; ++family) {
        // A count of 0 still leaves one element in each array, so window 0 is checked even then.
        for (uint32_t w = 0; w < std::max(count, 1u); ++w) {
          const CVyrSendData* table = Model().SendDataAt(family, source, side, w);
          ASSERT_NE(table, nullptr) << family << "/" << source << "/" << w;
          EXPECT_EQ(table->GetDataTypeWord(), kSendWords[family]) << family << "/" << source << "/" << w;
        }
      }
    }
  }
};

TEST_F(SettingArraysTest, FreshModelHasOneElementEverywhere) {
  for (uint32_t side = 0; side < 2; ++side) {
    for (uint32_t source = 0; source < 3; ++source) {
      // No window is counted yet, but element 0 exists, so settings can be stored in window 0
      // before the first SetCount.
      EXPECT_EQ(Model().m_WindowCount[source][side], 0u);
      EXPECT_EQ(Length(source, side), 1u);
      EXPECT_EQ(SendLength(source, side), 1u);
      EXPECT_EQ(Model().WindowDataAt(source, side, 1), nullptr);
    }
    EXPECT_EQ(Model().m_HostWindowCount[side], 0u);
    ExpectSendWords(side, 1);
  }
  EXPECT_EQ(Model().m_nCurrentSide, 0u);
  EXPECT_EQ(Model().m_bMultiStream, 0);
  EXPECT_EQ(Model().GetScanFeedSettings().cbSize, 88u);
  EXPECT_FALSE(Model().IsAutoSizeInAnyWindow());
}

// The name becomes part of the test name and may hold only letters, digits and underscores. An
// unchange of 0 still keeps window 0, which makes 0 and 1 equivalent for DRIVER.
struct RebuildCase {
  const char* name;
  uint32_t before;    // count built first
  uint32_t count;     // the new count
  uint32_t unchange;  // DRIVER windows that keep their settings
};

class SettingArraysRebuildTest : public SettingArraysTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(SettingArraysRebuildTest, KeepsWindowZeroAndUnchangedWindows) {
  const RebuildCase& c = GetParam();
  const uint32_t side = S::BACK;
  SetCount(side, c.before);
  // With tags 10 + w, 50 and 60 no two marked elements share a value, so a window kept at the
  // wrong index or taken from another source shows up.
  for (uint32_t w = 0; w < std::max(c.before, 1u); ++w) MarkWindow(S::DRIVER, side, w, 10 + w);
  MarkWindow(S::SCANNER, side, 0, 50);
  MarkWindow(S::RESAMPLING, side, 0, 60);
  // Taken before the rebuild, because a new count of 0 or 1 is expected to leave the arrays at
  // this length.
  const uint32_t lengthBefore = Length(S::DRIVER, side);

  SetCount(side, c.count, c.unchange);

  ExpectConsistent(side);
  ExpectSendWords(side, c.count);
  EXPECT_EQ(Model().m_WindowCount[S::DRIVER][side], c.count);
  EXPECT_EQ(Model().m_WindowCount[S::SCANNER][side], c.count != 0 ? 1u : 0u);
  // Shrinking from 3 to 2 gives arrays of length 2, while going from 3 to 1 or 0 keeps the length
  // of 3 and changes only the count.
  const uint32_t expectedLength = c.count >= 2 ? c.count : lengthBefore;
  EXPECT_EQ(Length(S::DRIVER, side), expectedLength);
  EXPECT_EQ(Length(S::RESAMPLING, side), expectedLength);
  EXPECT_EQ(Length(S::SCANNER, side), 1u);  // the scanner gets one window per side
  // The scanner's window array and its send arrays part ways here: growing from 1 to 3 leaves one
  // scanner window but makes three send elements.
  EXPECT_EQ(SendLength(S::SCANNER, side), c.count >= 2 ? c.count : SendLength(S::DRIVER, side));

  ExpectMarked(S::DRIVER, side, 0, 10);
  ExpectMarked(S::SCANNER, side, 0, 50);
  ExpectMarked(S::RESAMPLING, side, 0, 60);
  // Window 0 was checked above. For 3 to 5 windows with unchange 3, windows 1 and 2 must still be
  // marked and windows 3 and 4 must be fresh.
  for (uint32_t w = 1; w < c.count; ++w) {
    if (w < c.unchange) {
      ExpectMarked(S::DRIVER, side, w, 10 + w);
    } else if (c.count >= 2) {
      ExpectFresh(S::DRIVER, side, w);
    }
  }
  // The other side is untouched.
  EXPECT_EQ(Length(S::DRIVER, S::FRONT), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SettingArraysRebuildTest,
    ::testing::Values(RebuildCase{"GrowFromOne", 1, 3, 1}, RebuildCase{"GrowKeepingNone", 1, 3, 0},
                      RebuildCase{"ShrinkThreeToTwo", 3, 2, 0}, RebuildCase{"KeepAllWhenUnchangeIsCount", 3, 5, 3},
                      RebuildCase{"UnchangeEqualsCount", 4, 4, 4}, RebuildCase{"DownToOneKeepsLength", 3, 1, 0},
                      RebuildCase{"DownToZeroKeepsLength", 3, 0, 0}, RebuildCase{"DetectionWindowsAdded", 2, 4, 2}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

// Fails the allocation with the given number, counting from 1.
std::atomic<int> g_allocationsLeft{0};
// The decrement comes first, so a start value of 2 lets two allocations pass (1, then 0) and
// refuses the third and all later ones.
bool FailAfterCountdown(uint32_t) { return --g_allocationsLeft >= 0; }

class SettingArraysFailureTest : public SettingArraysTest {
 protected:
  // The probe is static and outlives the model, so it is also removed here in case a test ends
  // before its own reset.
  ~SettingArraysFailureTest() override { CVyrSetting::SetAllocationProbeForTesting(nullptr); }
};

TEST_F(SettingArraysFailureTest, FailedRebuildLeavesCountsAndArraysAsTheyWere) {
  const uint32_t side = S::FRONT;
  SetCount(side, 2);
  MarkWindow(S::DRIVER, side, 0, 10);
  MarkWindow(S::DRIVER, side, 1, 11);
  // A rebuild to 4 windows makes 5 + 5 + 5 arrays for the three sources
  // of which two grow, then 21 send arrays; fail each allocation in turn.
  for (int failAt = 0; failAt < 31; ++failAt) {
    SCOPED_TRACE(testing::Message() << "failing allocation " << failAt + 1);
    // Two growing sources make 10 arrays and 7 families times 3 sources make 21, so failAt 0 to 30
    // hits each of the 31 allocations once. With a higher bound the rebuild would run through and
    // the EXPECT_FALSE below would fail.
    g_allocationsLeft = failAt;
    CVyrSetting::SetAllocationProbeForTesting(FailAfterCountdown);
    EXPECT_FALSE(Model().SetWindowCountAndCreateSettingClasses(side, 4, 2));
    // Removed before the checks, so that the probe acts on the one rebuild alone.
    CVyrSetting::SetAllocationProbeForTesting(nullptr);
    EXPECT_EQ(Model().m_WindowCount[S::DRIVER][side], 2u);
    EXPECT_EQ(Model().m_WindowCount[S::RESAMPLING][side], 2u);
    EXPECT_EQ(Model().m_WindowCount[S::SCANNER][side], 1u);
    EXPECT_EQ(Length(S::DRIVER, side), 2u);
    EXPECT_EQ(SendLength(S::DRIVER, side), 2u);
    ExpectConsistent(side);
    // Window 1 is the telling one, since window 0 is kept by every rebuild. Each round starts from
    // what the last failure left behind, so damage from an earlier round is caught as well.
    ExpectMarked(S::DRIVER, side, 1, 11);
  }
  // Once memory is back the same rebuild succeeds.
  SetCount(side, 4, 2);
  EXPECT_EQ(Length(S::DRIVER, side), 4u);
  ExpectMarked(S::DRIVER, side, 1, 11);
  ExpectFresh(S::DRIVER, side, 3);
}

TEST_F(SettingArraysTest, RefusesOutOfRangeSideAndCounts) {
  EXPECT_FALSE(Model().CreateSettingClasses(2, 1, 0));
  EXPECT_FALSE(Model().SetWindowCountAndCreateSettingClasses(7, 1, 0));
  // More windows than a one-byte window identifier can name.
  SetCount(S::FRONT, 3);
  // Starting from 3 windows makes the refusal visible: both the count and the length must still be
  // 3 afterwards.
  EXPECT_FALSE(Model().SetWindowCountAndCreateSettingClasses(S::FRONT, 100000, 0));
  EXPECT_EQ(Model().m_WindowCount[S::DRIVER][S::FRONT], 3u);
  EXPECT_EQ(Length(S::DRIVER, S::FRONT), 3u);
}

TEST_F(SettingArraysTest, OutOfRangeIndicesFindNoElement) {
  SetCount(S::FRONT, 2);
  struct Case {
    uint32_t source, side, window;
    bool sendTableExists;  // the scanner's send tables follow the host's count
  };
  // Each row puts one index just past its end; the fourth asks for scanner window 1, where no
  // window exists but a send table does. The source FFFFFFFFh checks that the index calculation
  // does not wrap back into the arrays.
  for (const Case& c : {Case{3, 0, 0, false}, Case{0, 2, 0, false}, Case{0, 0, 2, false}, Case{1, 0, 1, true},
                        Case{0xFFFFFFFF, 0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.source << "/" << c.side << "/" << c.window);
    EXPECT_EQ(Model().WindowDataAt(c.source, c.side, c.window), nullptr);
    EXPECT_EQ(Model().FilterSettingsAt(c.source, c.side, c.window), nullptr);
    EXPECT_EQ(Model().SendDataAt(S::kSendGrayGamma, c.source, c.side, c.window) != nullptr, c.sendTableExists);
    EXPECT_FALSE(Model().StoreScanFilterSettings(c.source, c.side, c.window, nullptr));
    EXPECT_EQ(Model().GetWidthInPixels(c.source, c.side, c.window), 0u);
    EXPECT_FALSE(Model().SetScanSide(c.source, c.side, c.window, 1));
    EXPECT_EQ(Model().GetDropOutColor(c.source, c.side, c.window), 0u);
  }
  EXPECT_EQ(Model().SendDataAt(S::kSendFamilyCount, 0, 0, 0), nullptr);
}

TEST_F(SettingArraysTest, ShortSendTablesAreRefused) {
  SetCount(S::FRONT, 1);
  uint8_t table[256];
  // The reversed table differs from the identity at entry 0 (255 against 0), so one byte tells
  // which of the two is stored.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  // Three separate grounds for refusal: one byte too short, no data, and window 1 where only
  // window 0 exists.
  EXPECT_FALSE(Model().StoreSendTable(S::kSendGrayGamma, S::DRIVER, S::FRONT, 0, table, 255));
  EXPECT_FALSE(Model().StoreSendTable(S::kSendGrayGamma, S::DRIVER, S::FRONT, 0, nullptr, 256));
  EXPECT_FALSE(Model().StoreSendTable(S::kSendGrayGamma, S::DRIVER, S::FRONT, 1, table, 256));
  const CVyrSendData* stored = Model().SendDataAt(S::kSendGrayGamma, S::DRIVER, S::FRONT, 0);
  EXPECT_EQ(stored->GetSize(), 256u);
  EXPECT_EQ(stored->GetData()[0], 0);  // still the identity
  EXPECT_TRUE(Model().StoreSendTable(S::kSendGrayGamma, S::DRIVER, S::FRONT, 0, table, 256));
  // Read through the pointer fetched before the store, so a successful store must fill the
  // existing element and not replace it.
  EXPECT_EQ(stored->GetData()[0], 255);
  EXPECT_EQ(stored->GetDataTypeWord(), 2u);
  // 99 is no family number, so the comparison below proves that the lookup wrote its result.
  uint32_t family = 99;
  EXPECT_TRUE(CVyrSetting::FindSendFamily(60, family));
  EXPECT_EQ(family, static_cast<uint32_t>(S::kSendCustomEmphasis));
  EXPECT_FALSE(CVyrSetting::FindSendFamily(3, family));
}

}  // namespace
