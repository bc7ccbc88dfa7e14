// The adjustment cache on the test's clock: when the next scan may reuse
// the last adjustment, per paper path and scan conditions, and the
// SET ADJUST DATA block the scanner is given.
#include <gtest/gtest.h>

#include "CalibrationTestSupport.h"
#include "common/LogCapture.h"

namespace vyrtest::calibration {
namespace {

using scansettings::HostWindow;
using scansettings::SetRegistryValue;
// LoadAdjustInfo logs a different line for the different ways it ends, so a test can tell why a
// scan was refused and not just that it was. The texts are matched against the log and have to
// follow its wording.
constexpr const char* kNoCache = "CVyrVSKorrix::LoadAdjustInfo m_pAdjSensorInfo == NULL return false";
constexpr const char* kDue = "CVyrVSKorrix::LoadAdjustInfo m_pAdjSensorInfo->IsAdjustTiming() return false";
constexpr const char* kNoMatch = "CVyrVSKorrix::LoadAdjustInfo !m_pAdjSensorInfo->GetInfo(adj) return false";
constexpr const char* kPreviousError = "CVyrVSKorrix::LoadAdjustInfo this->m_bErrorInPreviousBatch == true";
constexpr const char* kReuse = "CVyrVSKorrix::LoadAdjustInfo returns true";

// A test saves an adjustment for one scan with AdjustFor, may move the clock or change the object,
// then asks with Reuses whether the next scan gets that block back.
struct AdjustCacheFixture : CalibrationFixture {
  // An adjustment's block: a byte pattern no other block has.
  static CVyrStrandelAdjustData Adjustment(uint8_t seed) {
    CVyrStrandelAdjustData adj;
    EXPECT_TRUE(adj.SetSize(40));
    // Seed 7 gives the bytes 7 to 46, so comparing blocks shows which adjustment came back.
    for (uint32_t i = 0; i < 40; ++i) adj.At(i) = static_cast<uint8_t>(seed + i);
    return adj;
  }
  // Saves an adjustment of the scan, as the end of a full adjustment does.
  void AdjustFor(const HostScan& scan, uint8_t seed = 1) {
    // The save is handed just the block; the conditions it is stored under come from the settings
    // the object holds, so the scan is translated first.
    Translate(scan);
    ASSERT_EQ(korrix.SaveAdjustSensorInfo(Adjustment(seed)), 0);
  }
  // What the next scan's sequence is told, and the one line it logs.
  bool Reuses(const HostScan& scan, const char* line, CVyrStrandelAdjustData* filled = nullptr) {
    Translate(scan);
    // Created after Translate, so the capture is about the load alone.
    LogCapture log;
    CVyrStrandelAdjustData adj;
    EXPECT_TRUE(adj.SetSize(40));
    const bool reused = korrix.LoadAdjustInfo(adj);
    EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, line)) << line;
    // Copied out on a refusal too, because a refused load can still have filled the block.
    if (filled != nullptr) *filled = adj;
    return reused;
  }
};

TEST_F(AdjustCacheFixture, TheFirstScanOfAnObjectHasNoCache) {
  EXPECT_FALSE(Reuses(Simplex(), kNoCache));
  // A refused load must not create the cache.
  EXPECT_TRUE(Members::Cache(korrix).IsNull());
}

TEST_F(AdjustCacheFixture, AnEntryIsFreshForThreeHundredSecondsLessOne) {
  AdjustFor(Simplex(), 7);
  clock.Advance(299);
  CVyrStrandelAdjustData filled;
  EXPECT_TRUE(Reuses(Simplex(), kReuse, &filled));
  EXPECT_EQ(AdjustBytes(filled), AdjustBytes(Adjustment(7))) << "the stored block";
  // 299 + 1 = 300 seconds is already due. The successful load at 299 did not restart the span.
  clock.Advance(1);
  EXPECT_FALSE(Reuses(Simplex(), kDue));
}

TEST_F(AdjustCacheFixture, TheRegistryNamesTheSpan) {
  SetRegistryValue("ReAdjustmentTimeSpan", 10);
  AdjustFor(Simplex());
  clock.Advance(9);
  EXPECT_TRUE(Reuses(Simplex(), kReuse));
  clock.Advance(1);
  EXPECT_FALSE(Reuses(Simplex(), kDue));
}

TEST_F(AdjustCacheFixture, AClockSetBackMakesTheEntryDue) {
  AdjustFor(Simplex());
  // The elapsed time is now negative, which must not pass as less than the span.
  clock.Advance(-3600);
  EXPECT_FALSE(Reuses(Simplex(), kDue));
}

TEST_F(AdjustCacheFixture, ASimplexScanReusesADuplexAdjustmentOfTheSameFront) {
  AdjustFor(Duplex());
  EXPECT_TRUE(Reuses(Simplex(), kReuse));
}

TEST_F(AdjustCacheFixture, ADuplexScanAfterASimplexAdjustmentFindsNoBack) {
  AdjustFor(Simplex());
  // The entry is still fresh, so the refusal is a mismatch and not a due adjustment.
  EXPECT_FALSE(Reuses(Duplex(), kNoMatch));
}

TEST_F(AdjustCacheFixture, AnAdjustmentOnOnePaperPathMakesTheOtherDue) {
  // Reuses does not fit here, as the platen mark has to be set between Translate and the load.
  const auto loadOnPlaten = [this](bool platen, const char* line) {
    Translate(Simplex());
    // A flatbed scan: the feeding set-up marks the host's windows so.
    SetDriverPlaten(platen);
    LogCapture log;
    CVyrStrandelAdjustData adj;
    const bool reused = korrix.LoadAdjustInfo(adj);
    EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, line)) << line;
    return reused;
  };
  AdjustFor(Simplex());
  EXPECT_FALSE(loadOnPlaten(true, kDue)) << "the platen has no entry";
  // Saved directly, without AdjustFor's new Translate: the object still carries the platen mark
  // from the load above, which directs this block to the platen entry.
  ASSERT_EQ(korrix.SaveAdjustSensorInfo(Adjustment(2)), 0);
  EXPECT_TRUE(Members::Cache(korrix)->PlatenEntry().conditions.valid[0]);
  EXPECT_FALSE(Members::Cache(korrix)->FeederEntry().conditions.valid[0]);
  EXPECT_TRUE(loadOnPlaten(true, kReuse));
  // A cleared entry is reported as due, not as a mismatch.
  EXPECT_FALSE(loadOnPlaten(false, kDue)) << "the platen's adjustment cleared the feeder's";
}

// A colour scan compares no drop-out colour; a gray one does, and its
// resolution and width count for both.
TEST_F(AdjustCacheFixture, WhatTheScanConditionsCompare) {
  struct Case {
    std::string name;
    HostScan adjusted;
    HostScan next;
    bool reused;
  };
  const auto dropOut = [](HostScan scan, uint8_t colour) {
    scan.EachWindow([colour](HostWindow& w) { w.filterControl.Byte(11, colour); });
    return scan;
  };
  const auto resolution = [](HostScan scan, uint16_t dpi) {
    scan.EachWindow([dpi](HostWindow& w) { w.window.Resolution(dpi, dpi); });
    return scan;
  };
  const std::vector<Case> cases = {
      {"colour, drop-out changed", dropOut(Colored(Simplex()), 0), dropOut(Colored(Simplex()), 1), true},
      {"gray, drop-out changed", dropOut(Simplex(), 0), dropOut(Simplex(), 1), false},
      {"gray, the same drop-out", dropOut(Simplex(), 2), dropOut(Simplex(), 2), true},
      {"gray, then colour", Simplex(), Colored(Simplex()), false},
      {"another resolution", Simplex(), resolution(Simplex(), 600), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, an entry left by the row before could decide the result.
    Members::Cache(korrix).reset(nullptr);
    AdjustFor(c.adjusted);
    // The clock stands still in all rows, so a refusal has to come from the conditions, which
    // kNoMatch confirms.
    EXPECT_EQ(Reuses(c.next, c.reused ? kReuse : kNoMatch), c.reused);
  }
}

TEST_F(AdjustCacheFixture, AnErrorInThePreviousBatchAdjustsAnewWithTheBlockFilled) {
  AdjustFor(Simplex(), 9);
  Members::ErrorInPreviousBatch(korrix).store(true);
  CVyrStrandelAdjustData filled;
  // The block is filled although the answer is false, so a caller has to go by the return value
  // and not by the block's contents.
  EXPECT_FALSE(Reuses(Simplex(), kPreviousError, &filled));
  EXPECT_EQ(AdjustBytes(filled), AdjustBytes(Adjustment(9)));
}

TEST_F(AdjustCacheFixture, AMeasurementUnitOfZeroMatchesNothing) {
  AdjustFor(Simplex());
  // Zeroed after the save, and loaded without Reuses, whose Translate would come in between.
  ASSERT_TRUE(korrix.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, 0));
  LogCapture log;
  // Left without a size, so that a size of 0 afterwards shows the load wrote nothing.
  CVyrStrandelAdjustData adj;
  EXPECT_FALSE(korrix.LoadAdjustInfo(adj));
  EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, kNoMatch));
  EXPECT_EQ(adj.GetSize(), 0u) << "untouched";
}

TEST_F(AdjustCacheFixture, TheKorrixBlockGoesOutWithItsFortyBytes) {
  Translate(Duplex());
  CVyrPivexSetAdjustDataCDB cdb;
  CVyrStrandelAdjustData adj;
  ASSERT_TRUE(adj.SetSize(cdb.GetDataContent(CVyrPivexSetAdjustDataCDB::ParameterListLength)));
  ASSERT_TRUE(adj.SetGain(CVyrAdjustDataCore::FRONT, 0x21));
  ASSERT_TRUE(adj.SetLEDPowerBlue(CVyrAdjustDataCore::BACK, 0x0456));
  ASSERT_EQ(korrix.ExecWrite(cdb, adj), 0);
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 1u);
  // 28h in byte 8 is the 40 bytes of the block, the length the block was sized from above.
  EXPECT_EQ(log[0].cdb, scansettings::Hex("E1 00 00 00 00 03 00 00 28 00"));
  EXPECT_EQ(log[0].dataOut.size(), 40u);
  // The block is two halves of 20 bytes, front first.
  EXPECT_EQ(scanner.AdjustDataOf(0), Bytes(adj.GetData(), adj.GetData() + 20));
  EXPECT_EQ(scanner.AdjustDataOf(1), Bytes(adj.GetData() + 20, adj.GetData() + 40));
  // The high byte of 0456h comes first, at byte 12 of the back's half, which is byte 32 of the
  // whole block.
  EXPECT_EQ(scanner.AdjustDataOf(1)[12], 0x04);
}

}  // namespace
}  // namespace vyrtest::calibration
