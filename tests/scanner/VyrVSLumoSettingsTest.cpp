// Feed settings, window counts and the fed-sheet count of the family object.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LumoTestSupport.h"
#include "common/LogCapture.h"
#include "scanner/VyrPublicApi.h"

namespace {

using vyrtest::CountStartingWith;
using vyrtest::HostRecord;
using Feed = vyrapi::SCANFEEDSETTINGS;
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;
constexpr uint32_t D = CVyrSetting::DRIVER;

// A full host feed record with a distinct value in every field.
Feed FullFeed() {
  Feed feed{};
  feed.cbSize = sizeof(feed);
  feed.nManualFeed = 1;
  feed.lpfnManualFeedYieldProc = reinterpret_cast<vyrapi::VYRVS_MANUAL_FEED_YIELD_PROC>(uintptr_t{0x123456789ABCDEF0});
  feed.lpManualFeedParam = reinterpret_cast<void*>(uintptr_t{0x0FEDCBA987654321});
  feed.nContinueScan = 2;
  feed.nAutoFeedWaitTime = 3;
  feed.nAutoFeedWaitTimeFor2ndFeeder = 4;
  feed.nAutoNewFile = 5;
  feed.nScanPanelMode = 6;
  feed.dwSpecifiedResolutionFlags = 3;
  feed.nSpecifiedXResolution = 300;
  feed.nSpecifiedYResolution = 600;
  feed.nScanType = 7;
  feed.nBlankPageBatchSep = 8;
  feed.nSkewDetectLevel = 9;
  feed.nFeedErrorDetectionLevel = 10;
  feed.nCarrierSheet = 1;
  // Lies past byte 84, so only a record of 88 bytes or more carries it into the stored copy.
  feed.dwReserved54 = 0xFFFF;
  return feed;
}

// The host's record in exactly `allocated` bytes: the first of `full`.
HostRecord<SCANFEEDSETTINGS> FeedRecord(const Feed& full, size_t allocated, uint64_t cbSize) {
  // The two sizes are separate: the buffer has `allocated` bytes, while cbSize may claim more, as
  // 200 does over 120 real bytes.
  HostRecord<SCANFEEDSETTINGS> record(allocated, cbSize);
  std::memcpy(record.get(), &full, std::min(allocated, sizeof(full)));
  // The copy above has put the full record's own size, 88, in the first eight bytes, so the size
  // under test is written after it.
  record.Set<uint64_t>(0, cbSize);
  return record;
}

Feed Stored(CVyrVSLumo& lumo) {
  const SCANFEEDSETTINGS own = lumo.GetScanFeedSettings();
  Feed feed;
  // The bytes go unchanged from the object's structure into the public one, and the tests compare
  // them as they are, so both must have the same layout.
  std::memcpy(&feed, &own, sizeof(feed));
  return feed;
}

using FeedSettings = vyrtest::LumoFixture;

TEST_F(FeedSettings, ARecordIsTakenUpToTheLastSizeStepItCompletes) {
  struct Case {
    uint64_t cbSize;
    size_t taken;  // bytes the stored copy holds from the host
  };
  const Feed full = FullFeed();
  // The steps seen here end at 8, 64, 68, 72, 84 and 88 bytes. A size between two steps falls back
  // to the lower one: 70 gives 68, 79 gives 72 and 87 gives 84. A size of 40 keeps only the size
  // field, and 200 stops at 88.
  for (const Case c : {Case{40, 8}, Case{64, 64}, Case{70, 68}, Case{72, 72}, Case{79, 72}, Case{84, 84}, Case{87, 84},
                       Case{88, 88}, Case{200, 88}}) {
    SCOPED_TRACE("cbSize " + std::to_string(c.cbSize));
    HostRecord<SCANFEEDSETTINGS> host =
        FeedRecord(full, static_cast<size_t>(std::min<uint64_t>(c.cbSize, 120)), c.cbSize);
    ASSERT_EQ(lumo.SetScanFeedSettings(host.get()), 0);
    const Feed stored = Stored(lumo);
    EXPECT_EQ(stored.cbSize, 88u);
    // Beginning from zeros makes the comparison cover the part not taken too: it must be cleared,
    // not left over from the case before. The stored cbSize is 88 whatever the host said.
    Feed expected{};
    std::memcpy(&expected, &full, c.taken);
    expected.cbSize = 88;
    EXPECT_EQ(std::memcmp(&stored, &expected, sizeof(stored)), 0);
  }
}

TEST_F(FeedSettings, An84ByteRecordKeepsTheCarrierSheetAndNoReservedWord) {
  HostRecord<SCANFEEDSETTINGS> host = FeedRecord(FullFeed(), 84, 84);
  ASSERT_EQ(lumo.SetScanFeedSettings(host.get()), 0);
  EXPECT_EQ(lumo.GetCarrierSheet(), 1u);
  EXPECT_EQ(Stored(lumo).dwReserved54, 0u);
  // The shorter record follows the longer one, so the carrier sheet 1 stored before has to go back
  // to 0 and not survive.
  HostRecord<SCANFEEDSETTINGS> shorter = FeedRecord(FullFeed(), 64, 64);
  ASSERT_EQ(lumo.SetScanFeedSettings(shorter.get()), 0);
  EXPECT_EQ(lumo.GetCarrierSheet(), 0u);
}

TEST_F(FeedSettings, TheTracePrintsTheFieldsTheRecordHas) {
  struct Case {
    uint64_t cbSize;
    size_t valueLines;
    bool scanType;
    bool carrierSheet;
  };
  // Longer records add lines: 64 bytes print 11, 68 add the scan type for 12, and 84 add four more
  // for 16. With 40 only the size field is complete, so cbSize is the one line printed.
  for (const Case c :
       {Case{64, 11, false, false}, Case{68, 12, true, false}, Case{84, 16, true, true}, Case{40, 1, false, false}}) {
    SCOPED_TRACE("cbSize " + std::to_string(c.cbSize));
    HostRecord<SCANFEEDSETTINGS> host = FeedRecord(FullFeed(), static_cast<size_t>(c.cbSize), c.cbSize);
    vyrtest::LogCapture log;
    ASSERT_EQ(lumo.SetScanFeedSettings(host.get()), 0);
    std::vector<std::string> trace =
        vyrtest::LinesBetween(log.Texts(), "---- SetScanFeedSettings start ----", "---- SetScanFeedSettings end ----");
    ASSERT_FALSE(trace.empty());
    // The last line returned is no value line; without dropping it the counts would be one too
    // high.
    trace.pop_back();
    EXPECT_EQ(trace.size(), c.valueLines);
    EXPECT_EQ(trace.front(), "cbSize = " + std::to_string(c.cbSize));
    EXPECT_EQ(CountStartingWith(trace, "nScanType = "), c.scanType ? 1u : 0u);
    EXPECT_EQ(CountStartingWith(trace, "nCarrierSheet = "), c.carrierSheet ? 1u : 0u);
    EXPECT_EQ(CountStartingWith(trace, "dwSpecified"), 0u);
    if (c.cbSize >= 64) {
      EXPECT_EQ(CountStartingWith(trace, "lpfnManualFeedYieldProc = 123456789ABCDEF0"), 1u) << "all 64 bits";
      EXPECT_EQ(CountStartingWith(trace, "lpManualFeedParam = 0FEDCBA987654321"), 1u);
    }
  }
}

TEST_F(FeedSettings, AHostRecordGetsTheStoredBytesAndZerosUpToItsSize) {
  HostRecord<SCANFEEDSETTINGS> set = FeedRecord(FullFeed(), 88, 88);
  ASSERT_EQ(lumo.SetScanFeedSettings(set.get()), 0);
  for (size_t size : {size_t{16}, size_t{64}, size_t{88}, size_t{120}, size_t{4096}}) {
    SCOPED_TRACE("cbSize " + std::to_string(size));
    HostRecord<SCANFEEDSETTINGS> host(size);
    // The filler lets the loop below tell a written zero from an untouched byte.
    std::memset(host.get(), 0xEE, size);
    host.Set<uint64_t>(0, size);
    ASSERT_EQ(lumo.GetScanFeedSettings(host.get()), 0);
    EXPECT_EQ(host.Get<uint64_t>(0), size);
    const Feed full = FullFeed();
    // For a size of 120 the first 88 bytes come from the store and bytes 88 to 119 must be zero;
    // for 16 only 16 are copied. The comparison skips the first eight bytes, as cbSize keeps the
    // host's value.
    const size_t copied = std::min(size, sizeof(Feed));
    EXPECT_EQ(std::memcmp(host.Bytes() + 8, reinterpret_cast<const uint8_t*>(&full) + 8, copied - 8), 0)
        << "the callback and its parameter come back as the host gave them";
    for (size_t i = copied; i < size; ++i) ASSERT_EQ(host.Bytes()[i], 0) << "byte " << i;
  }
}

TEST_F(FeedSettings, NullAndOversizedRecords) {
  HostRecord<SCANFEEDSETTINGS> set = FeedRecord(FullFeed(), 88, 88);
  ASSERT_EQ(lumo.SetScanFeedSettings(set.get()), 0);
  EXPECT_EQ(lumo.GetScanFeedSettings(nullptr), -4501);
  // 4097 is one above 4096, the largest size the test before has accepted. Only 16 bytes are
  // behind it, so filling a record of that size would run past the buffer.
  HostRecord<SCANFEEDSETTINGS> huge(16, 4097);
  huge.Set<uint64_t>(8, 0x5555);
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.GetScanFeedSettings(huge.get()), -4996);
  EXPECT_EQ(huge.Get<uint64_t>(8), 0x5555u) << "nothing written";
  EXPECT_EQ(CountStartingWith(log.Texts(), "CVyrVSLumo::GetScanFeedSettings, cbSize(4097)"), 1u);
  // The setter accepts a null record and empties the settings, while the getter refuses null with
  // -4501.
  EXPECT_EQ(lumo.SetScanFeedSettings(nullptr), 0);
  const Feed emptied = Stored(lumo);
  EXPECT_EQ(emptied.cbSize, 88u);
  EXPECT_EQ(emptied.nManualFeed, 0);
  EXPECT_EQ(emptied.lpfnManualFeedYieldProc, nullptr);
  EXPECT_EQ(lumo.ReleaseScanFeedSettings(nullptr), 0);
}

// ------------------------------------------------------------ window counts

struct WindowCounts : vyrtest::LumoFixture {
  // Marks a window's stored filter settings, to see whether it survives.
  void Mark(uint32_t side, uint32_t window, uint32_t deskew) {
    CVyrFilterSettingsElement* element = lumo.FilterSettingsAt(D, side, window);
    ASSERT_NE(element, nullptr);
    element->SetDeskew(deskew);
  }
  // A rebuilt window reads 0 here, so the tests mark with values other than 0.
  uint32_t MarkOf(uint32_t side, uint32_t window) { return lumo.Stored(side, window).GetDeskew(); }
  void ExpectCounts(uint32_t front, uint32_t back) {
    EXPECT_EQ(lumo.GetWindowCount(D, F), front);
    EXPECT_EQ(lumo.GetWindowCount(D, B), back);
    EXPECT_EQ(lumo.GetWindowCount(CVyrSetting::RESAMPLING, F), front);
    // The scanner's settings are expected to hold a single window for a back in use, however many
    // the driver has, and none for a back without windows.
    EXPECT_EQ(lumo.GetWindowCount(CVyrSetting::SCANNER, B), back != 0 ? 1u : 0u);
  }
};

TEST_F(WindowCounts, TheSameCountsAgainKeepEverySidesSettings) {
  for (uint32_t count : {1u, 2u}) {
    SCOPED_TRACE(count);
    ASSERT_TRUE(lumo.SetWindowCount(count, count));
    for (uint32_t window = 0; window < count; ++window) {
      // Each side and window gets its own value, 10, 11, 20 and 21 for two windows, so windows
      // that had changed places would show too.
      Mark(F, window, 10 + window);
      Mark(B, window, 20 + window);
    }
    vyrtest::LogCapture log;
    ASSERT_TRUE(lumo.SetWindowCount(count, count));
    EXPECT_EQ(CountStartingWith(log.Texts(),
                                "CVyrVSLumo::SetWindowCountCoreSide exit since current, required and "
                                "unchange count are same"),
              2u);
    for (uint32_t window = 0; window < count; ++window) {
      EXPECT_EQ(MarkOf(F, window), 10 + window);
      EXPECT_EQ(MarkOf(B, window), 20 + window);
    }
    EXPECT_EQ(lumo.GetHostWindowCount(F), count);
  }
}

TEST_F(WindowCounts, ACountThatChangesRebuildsTheSide) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 1));
  Mark(F, 1, 5);
  ASSERT_TRUE(lumo.SetWindowCount(3, 1));
  ExpectCounts(3, 1);
  EXPECT_EQ(MarkOf(F, 1), 0u) << "a fresh window";
  EXPECT_EQ(lumo.GetHostWindowCount(F), 3u);
  EXPECT_EQ(lumo.GetHostWindowCount(B), 1u);
}

TEST_F(WindowCounts, AnUnchangeCountKeepsTheLeadingWindows) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  Mark(F, 0, 7);
  Mark(F, 1, 8);
  vyrtest::LogCapture log;
  // Asks for 3 windows and keeps 1 of the 2 there are: window 0 keeps its mark, window 1 is made
  // anew although it existed, and window 2 is added.
  ASSERT_TRUE(lumo.SetWindowCountCoreSide(F, 3, 1));
  EXPECT_EQ(lumo.GetWindowCount(D, F), 3u);
  EXPECT_EQ(MarkOf(F, 0), 7u);
  EXPECT_EQ(MarkOf(F, 1), 0u);
  EXPECT_EQ(MarkOf(F, 2), 0u);
  EXPECT_EQ(lumo.Stored(F, 2).Record()->cbSize, 320u);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SetWindowCountCoreSide start (side=Front, count=3, unchange=1)"));
  // More windows kept than there are: cut to the current count.
  ASSERT_TRUE(lumo.SetWindowCountCoreSide(F, 4, 4));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SetWindowCountCoreSide, unchange(4) is too large(current=3)"));
  EXPECT_EQ(MarkOf(F, 0), 7u);
}

TEST_F(WindowCounts, RefusedRequestsChangeNoCount) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 1));
  Mark(F, 1, 4);
  vyrtest::LogCapture log;
  EXPECT_FALSE(lumo.SetWindowCountCoreSide(F, 1, 2));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SetWindowCountCoreSide, unchange(2) is too large(required=1)"));
  // The back's unchange count of 2 is more than the count it asks for, while the front's request
  // alone could be met.
  EXPECT_FALSE(lumo.SetWindowCountCore(3, 1, 0, 2)) << "the back's request is checked before the front changes";
  EXPECT_FALSE(lumo.SetWindowCount(3, CVyrSetting::kMaxWindowCount + 1));
  ExpectCounts(2, 1);
  EXPECT_EQ(MarkOf(F, 1), 4u);
  EXPECT_EQ(lumo.GetHostWindowCount(F), 2u);
  EXPECT_EQ(lumo.GetHostWindowCount(B), 1u);
}

// The side whose arrays cannot be had keeps its counts and windows, and the
// host counts stay until both sides are rebuilt.
TEST_F(WindowCounts, AFailedRebuildLeavesThatSideAndTheHostCounts) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 2));
  Mark(F, 1, 3);
  Mark(B, 1, 6);
  // The probe below is a lambda without captures, so it can read this variable only because its
  // storage is static.
  static uint32_t s_refused;
  struct Case {
    uint32_t refused;  // the array length that cannot be had
    uint32_t front;    // the front's count afterwards
  };
  // The front is rebuilt first. Refusing length 4 stops it there with its 2 windows; refusing 5
  // lets the front go to 4 and stops the back. The second case relies on the first having changed
  // nothing.
  for (const Case c : {Case{4, 2}, Case{5, 4}}) {
    SCOPED_TRACE("refused length " + std::to_string(c.refused));
    s_refused = c.refused;
    CVyrSetting::SetAllocationProbeForTesting([](uint32_t elements) { return elements != s_refused; });
    vyrtest::LogCapture log;
    const bool result = lumo.SetWindowCount(4, 5);
    // The probe is set on the class, not on this object, so it is taken out before the checks;
    // left in, it would go on refusing arrays in later tests.
    CVyrSetting::SetAllocationProbeForTesting(nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(CountStartingWith(log.Texts(), "CVyrVSLumo::SetWindowCountCore, CreateSettingClasses("), 1u);
    EXPECT_EQ(lumo.GetWindowCount(D, F), c.front);
    EXPECT_EQ(lumo.GetWindowCount(D, B), 2u);
    EXPECT_EQ(MarkOf(B, 1), 6u);
    EXPECT_EQ(lumo.GetHostWindowCount(F), 2u);
    EXPECT_EQ(lumo.GetHostWindowCount(B), 2u);
  }
  EXPECT_EQ(MarkOf(F, 1), 0u) << "the front was rebuilt in the second case";
}

// ------------------------------------------------------------ fed sheets and the family defaults

TEST_F(FeedSettings, TheFedSheetCountAddsTheScannerThreadsSheetsToTheHostsPreset) {
  vyrtest::LogCapture log;
  EXPECT_TRUE(lumo.SetFedSheetCount(5));
  // The increments add to the preset instead of replacing it: 5 + 3 = 8.
  for (int i = 0; i < 3; ++i) lumo.IncrementFedSheetCount();
  EXPECT_EQ(lumo.GetFedSheetCount(), 8u);
  EXPECT_TRUE(lumo.SupportFedSheetCount());
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SetFedSheetCount called(5)"));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::GetFedSheetCount called(8)"));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SupportFedSheetCount called"));
  EXPECT_TRUE(lumo.AllWindowFinished());
  EXPECT_TRUE(lumo.NotifyMessage(1, 0));
}

TEST_F(FeedSettings, IncrementsFromOtherThreadsAreNeverLost) {
  lumo.SetFedSheetCount(5);
  constexpr int kThreads = 4;
  constexpr int kSheets = 2000;
  std::vector<std::thread> feeders;
  for (int t = 0; t < kThreads; ++t) {
    feeders.emplace_back([&] {
      for (int i = 0; i < kSheets; ++i) lumo.IncrementFedSheetCount();
    });
  }
  uint32_t last = 0;
  bool decreased = false;
  for (int i = 0; i < 200; ++i) {
    // Reads while the feeders may still be counting; no value may be lower than the one read
    // before it.
    const uint32_t now = lumo.GetFedSheetCount();
    decreased = decreased || now < last;
    last = now;
  }
  // The total is final only after every feeder has been joined: 5 + 4 * 2000 = 8005.
  for (std::thread& feeder : feeders) feeder.join();
  EXPECT_FALSE(decreased);
  EXPECT_EQ(lumo.GetFedSheetCount(), 5u + kThreads * kSheets);
}

}  // namespace
