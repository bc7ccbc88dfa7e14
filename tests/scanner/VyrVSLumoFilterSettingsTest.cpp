// The host's filter settings through the family object: where a record is
// stored, what is refused, what a host record receives and who frees it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "FailingAllocations.h"
#include "LumoTestSupport.h"
#include "common/LogCapture.h"
#include "scanner/VyrHostFilterSettings.h"

namespace {

using vyrtest::CountStartingWith;
using vyrtest::HostRecord;
using Record = HostRecord<SCANFILTERSETTINGS>;
// Two ways of naming a side meet in these tests. SetSideAndWindowIDOfFollowingSettings takes 0 for
// front and 1 for back with window IDs from 1, while GetScanFilterSettings takes 1 for front and 0
// for back with window indexes from 0. F and B go to Stored, which also counts windows from 0.
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;
// The tests reach the fields of a host record by offset, because a record may be shorter than the
// whole structure and a plain member access could then read past its end.
constexpr size_t kDropout = offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutColor);
constexpr size_t kDropoutNew = offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutNewColor);
constexpr size_t kBarcode = offsetof(SCANFILTERSETTINGS, lpDetectBarcodeInfo);
// The owner byte tells that the array behind the matching pointer was allocated by the library and
// not by the host.
constexpr size_t kOwnDropout = offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutColor);

// A host record of `size` bytes with the host's own arrays.
struct HostFilter {
  // The values all differ, so a check of one element also shows that order and index survived the
  // copy.
  uint32_t dropout[3] = {0x112233, 0x445566, 0x778899};
  uint32_t dropoutNew[3] = {1, 2, 3};
  DETECTBARCODEINFO barcode{};
  SCANFILTERSETTINGS full{};
  Record record;

  // The record holds the addresses of this object's own arrays. A HostFilter must therefore stay
  // where it was built, and live at least as long as the call that reads the record.
  explicit HostFilter(size_t size, uint32_t deskew = 0) : record(size) {
    // A nested record states its size in a cbSize of its own, separate from the size of the record
    // that points to it.
    barcode.cbSize = sizeof(barcode);
    full.nDeskew = deskew;
    full.lpcrCustomDropoutColor = dropout;
    full.lpcrCustomDropoutNewColor = dropoutNew;
    // One count serves both dropout arrays, the old colours and the new ones.
    full.nCustomDropoutColorCount = 3;
    full.lpDetectBarcodeInfo = &barcode;
    // Built last, when every field of `full` has its value. The first `record(size)` only gives
    // the member something to start from.
    record = Record(full, size, size);
  }
};

struct FilterSettings : vyrtest::LumoFixture {
  // Stores a record at (side, window id) through the host's two calls.
  void StoreAt(int32_t side, uint32_t windowId, const SCANFILTERSETTINGS* record) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on with nothing stored.
    ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(side, windowId));
    ASSERT_EQ(lumo.SetScanFilterSettings(record, 0, 0), 0);
  }
  // Frees what a fill placed into the record: a fill from a window without
  // arrays leaves nothing behind.
  void ReleaseFilled(Record& record, uint32_t emptySide, uint32_t emptyWindow) {
    // Works because a fill first frees what the last fill placed and then finds no arrays to copy.
    // The window named here must exist and must never have had a record stored, which is why the
    // callers ask for two front windows and use only the first.
    EXPECT_EQ(lumo.GetScanFilterSettings(record.get(), emptySide == F ? 1 : 0, emptyWindow), 0);
  }
};

TEST_F(FilterSettings, ARecordLandsAtTheWindowOfTheFollowingSettings) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  HostFilter host(228, 7);
  vyrtest::LogCapture log;
  StoreAt(0, 2, host.record.get());
  // Window ID 2 is index 1. The log line counts in the same way as Stored, so it says (Front, 1)
  // for the host's window 2.
  EXPECT_EQ(lumo.Stored(F, 1).Record()->nDeskew, 7u);
  // The neighbouring window still has its initial value, so the record went to one window only.
  EXPECT_EQ(lumo.Stored(F, 0).Record()->nDeskew, 0u);
  EXPECT_TRUE(log.Contains("---- SetScanFilterSettings start (Front, 1) ----"));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SetScanFilterSettings end"));
}

TEST_F(FilterSettings, TheStoredCopyOwnsEveryArrayAndOutlivesTheHostsOwn) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  {
    // The inner block ends the host's record and arrays before anything is read back. A stored
    // pointer that still led to the host's memory would show 0xEEEEEEEE, or freed stack, instead
    // of 0x778899.
    HostFilter host(320, 1);
    StoreAt(0, 1, host.record.get());
    std::memset(host.dropout, 0xEE, sizeof(host.dropout));  // the host reuses its memory
  }
  const SCANFILTERSETTINGS& stored = *lumo.Stored(F, 0).Record();
  ASSERT_NE(stored.lpcrCustomDropoutColor, nullptr);
  EXPECT_EQ(stored.lpcrCustomDropoutColor[2], 0x778899u);
  EXPECT_EQ(stored.lpcrCustomDropoutNewColor[0], 1u);
  EXPECT_NE(stored.lpDetectBarcodeInfo, nullptr);
  // The host left this byte at 0. The store sets it, because the array in the stored record is the
  // library's own copy.
  EXPECT_EQ(stored.bOwnCustomDropoutColor, 1);
}

TEST_F(FilterSettings, TheWindowOfTheFollowingSettingsIsCheckedAndKeptOnFailure) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 1));
  // Gives the pair a value that differs from the starting one (front, index 0), so a failed call
  // that reset it would be noticed.
  ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(1, 1));
  struct Case {
    int32_t side;
    uint32_t windowId;
    const char* message;
  };
  // Sides other than 0 and 1 are refused by name. Window ID 0 is refused because IDs start at 1,
  // and ID 3 because the back side has one window here; the next test gets ID 3 accepted with
  // three front windows.
  for (const Case c : {Case{2, 1, "side"}, Case{0, 0, "windowID"}, Case{1, 3, "windowID"}, Case{-1, 1, "side"}}) {
    SCOPED_TRACE(std::to_string(c.side) + ", " + std::to_string(c.windowId));
    vyrtest::LogCapture log;
    EXPECT_FALSE(lumo.SetSideAndWindowIDOfFollowingSettings(c.side, c.windowId));
    EXPECT_TRUE(log.Contains(std::string("CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings, invalid input value: ") +
                             c.message));
    // The pair set before the loop is still there after each refusal: side 1, and ID 1 kept as
    // index 0.
    EXPECT_EQ(lumo.GetFollowingSettings().side, 1);
    EXPECT_EQ(lumo.GetFollowingSettings().windowIndex, 0u);
  }
}

TEST_F(FilterSettings, APairMadeStaleByAWindowCountStoresNothing) {
  ASSERT_TRUE(lumo.SetWindowCount(3, 0));
  // ID 3 is valid while the front has three windows. Lowering the count to two does not correct
  // the remembered pair, so validity has to be judged again when a record is stored.
  ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(0, 3));
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  HostFilter host(228, 9);
  vyrtest::LogCapture log;
  // The host gets 0 although nothing was stored. Only the log tells, and it names the window by
  // its ID, 3, not by its index, 2.
  EXPECT_EQ(lumo.SetScanFilterSettings(host.record.get(), 0, 0), 0);
  for (uint32_t window = 0; window < 2; ++window) EXPECT_EQ(lumo.Stored(F, window).Record()->nDeskew, 0u);
  EXPECT_EQ(CountStartingWith(log.Texts(), "CVyrVSLumo::SetScanFilterSettings, window 3 of the Front side"), 1u);
  EXPECT_FALSE(log.Contains("---- SetScanFilterSettings end ----"));
}

TEST_F(FilterSettings, ANullRecordEmptiesTheStoredOneAndANullTargetIsRefused) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  HostFilter host(320, 3);
  StoreAt(0, 1, host.record.get());
  vyrtest::LogCapture log;
  // No new pair is set, so the null record goes to the same front window as the record stored
  // before it.
  EXPECT_EQ(lumo.SetScanFilterSettings(nullptr, 0, 0), 0);
  const SCANFILTERSETTINGS& stored = *lumo.Stored(F, 0).Record();
  // Emptied means back to a full-size record of zeros: the size stays 320 while values and array
  // pointers are gone.
  EXPECT_EQ(stored.cbSize, 320u);
  EXPECT_EQ(stored.nDeskew, 0u);
  EXPECT_EQ(stored.lpcrCustomDropoutColor, nullptr);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SetScanFilterSettings lpSettings is null"));
  // A null source is a request to empty, but a null target leaves nowhere to write, so it has an
  // error code of its own.
  EXPECT_EQ(lumo.GetScanFilterSettings(nullptr, 1, 0), -4501);
}

// ------------------------------------------------------------ refused records

struct Refusal {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from row to row.
  const char* name;
  // Spoils a 320-byte host record that is otherwise fine.
  void (*spoil)(SCANFILTERSETTINGS& record, DETECTBARCODEINFO& barcode, DETECTBARCODESUBINFO& sub);
  const char* field;  // named by the error line
};

// Each row spoils one thing in a record that would otherwise be stored, so the refusal can have no
// other cause. The bounds are written out as numbers here and must be changed by hand if the
// limits change.
const Refusal kRefusals[] = {
    {"DropoutCountOfFFFFFFFF",
     [](SCANFILTERSETTINGS& r, DETECTBARCODEINFO&, DETECTBARCODESUBINFO&) { r.nCustomDropoutColorCount = 0xFFFFFFFF; },
     "nCustomDropoutColorCount"},
    {"EmphasisCountAboveItsBound",
     [](SCANFILTERSETTINGS& r, DETECTBARCODEINFO&, DETECTBARCODESUBINFO&) {
       // A count is judged only beside an array; the last test of this file stores 0xFFFFFFFF
       // without one and gets 0. The array borrowed here has a single colour, so the 4097 must be
       // refused before any element is read.
       r.lpcrCustomEmphasisNewColor = r.lpcrCustomDropoutColor;
       r.nCustomEmphasisColorCount = 4097;
     },
     "nCustomEmphasisColorCount"},
    {"FolioCountAboveItsBound",
     [](SCANFILTERSETTINGS& r, DETECTBARCODEINFO&, DETECTBARCODESUBINFO&) {
       // Static, because the record is read after this function has returned and the pointer must
       // still lead to something.
       static FOLIOSETTING folio;
       r.lpFolioSetting = &folio;
       r.nFolioSettingCount = 257;
     },
     "nFolioSettingCount"},
    {"BarcodeItemCountAboveItsBound",
     [](SCANFILTERSETTINGS&, DETECTBARCODEINFO& b, DETECTBARCODESUBINFO&) {
       static DETECTBARCODEITEM item;
       b.lpItems = &item;
       b.nItemCount = 4097;
     },
     "lpDetectBarcodeInfo item count"},
    {"SubRecordLengthOf2To40",
     [](SCANFILTERSETTINGS&, DETECTBARCODEINFO& b, DETECTBARCODESUBINFO& sub) {
       static uint8_t data[4];
       sub.lpData = data;
       // 2 to the 40th has zeros in its low 32 bits. A check that first cut the length to 32 bits
       // would see 0 and let it pass.
       sub.nDataLength = uint64_t{1} << 40;
       // `sub` belongs to the test body, so unlike `data` it needs no static storage.
       b.lpSubInfo = &sub;
     },
     "lpDetectBarcodeInfo data length"},
};

// Built on LumoFixture directly, so StoreAt is not available and the test relies on the starting
// pair.
class RefusedRecords : public vyrtest::LumoFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedRecords, AnswerMinus4996AndKeepTheStoredRecord) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  HostFilter before(320, 5);
  // No pair was chosen, so the record lands at the starting one, front index 0, as the later
  // checks through Stored confirm.
  ASSERT_EQ(lumo.SetScanFilterSettings(before.record.get(), 0, 0), 0);
  // Kept to compare addresses later. Equal contents alone would not show whether the stored record
  // had been freed and built anew.
  const uint32_t* storedColors = lumo.Stored(F, 0).Record()->lpcrCustomDropoutColor;

  uint32_t colors[1] = {0xABCDEF};
  DETECTBARCODEINFO barcode{};
  barcode.cbSize = sizeof(barcode);
  DETECTBARCODESUBINFO sub{};
  sub.cbSize = sizeof(sub);
  SCANFILTERSETTINGS full{};
  // Differs from the 5 already stored, as the colour below differs from 0x112233, so a partly
  // stored record would show.
  full.nDeskew = 6;
  full.lpcrCustomDropoutColor = colors;
  full.nCustomDropoutColorCount = 1;
  full.lpDetectBarcodeInfo = &barcode;
  // Must come before the host record is built, since that takes its values from `full`. Changes to
  // `barcode` and `sub` are seen through the pointers.
  GetParam().spoil(full, barcode, sub);
  Record record(full, 320, 320);

  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.SetScanFilterSettings(record.get(), 0, 0), -4996);
  EXPECT_EQ(CountStartingWith(log.Texts(), std::string("CVyrVSLumo::SetScanFilterSettings, ") + GetParam().field), 1u);
  // The checks come before the trace starts, so a refused record leaves an error line and no trace
  // of its fields.
  EXPECT_FALSE(log.Contains("---- SetScanFilterSettings start (Front, 0) ----"));
  const SCANFILTERSETTINGS& stored = *lumo.Stored(F, 0).Record();
  EXPECT_EQ(stored.nDeskew, 5u);
  EXPECT_EQ(stored.lpcrCustomDropoutColor, storedColors) << "the stored arrays are the same";
  // Reading through the pointer also shows that the old array was not freed when the new record
  // was refused.
  EXPECT_EQ(stored.lpcrCustomDropoutColor[0], 0x112233u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRecords, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(FilterSettings, TheBarcodeTextIsReadOnlyUpToItsBound) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  constexpr uint32_t kBound = VyrHostFilterLimits::kMaxBarcodeTextLength;
  // Exactly the bound's characters and no end: read to the last byte, refused.
  std::vector<char> endless(kBound + 1, 'A');
  HostRecord<char> text(kBound + 1, 0);
  std::memcpy(text.get(), endless.data(), endless.size());
  DETECTBARCODEINFO barcode{};
  barcode.cbSize = sizeof(barcode);
  barcode.lpszText = text.get();
  SCANFILTERSETTINGS full{};
  full.lpDetectBarcodeInfo = &barcode;
  Record record(full, 228, 228);
  EXPECT_EQ(lumo.SetScanFilterSettings(record.get(), 0, 0), -4996);

  // The bound's characters and the end: taken.
  HostRecord<char> fits(kBound + 1, 0);
  std::memset(fits.get(), 'B', kBound);
  // The terminator takes the last of the kBound + 1 characters, so the longest accepted text has
  // exactly kBound characters before it.
  fits.Set<char>(kBound, '\0');
  barcode.lpszText = fits.get();
  // `full` itself has not changed. It points to `barcode`, and the new text is found through that.
  Record accepted(full, 228, 228);
  EXPECT_EQ(lumo.SetScanFilterSettings(accepted.get(), 0, 0), 0);
  const DETECTBARCODEINFO* stored = lumo.Stored(F, 0).Record()->lpDetectBarcodeInfo;
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored->lpszText, nullptr);
  // The text arrives whole; nothing is cut to fit.
  EXPECT_EQ(std::strlen(stored->lpszText), kBound);
}

TEST_F(FilterSettings, CountsAtTheirBoundsAreTaken) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  // The counterpart to the refused counts: the bound itself still passes. The size comes from the
  // constant and follows it, unlike the numbers in kRefusals.
  std::vector<uint32_t> colors(VyrHostFilterLimits::kMaxCustomColorCount, 0x010203);
  SCANFILTERSETTINGS full{};
  full.lpcrCustomDropoutColor = colors.data();
  full.nCustomDropoutColorCount = static_cast<uint32_t>(colors.size());
  Record record(full, 228, 228);
  EXPECT_EQ(lumo.SetScanFilterSettings(record.get(), 0, 0), 0);
  EXPECT_EQ(lumo.Stored(F, 0).Record()->nCustomDropoutColorCount, colors.size());
}

TEST_F(FilterSettings, AFailedAllocationAnswersMinus4997AndKeepsTheStoredRecord) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  HostFilter before(320, 5);
  ASSERT_EQ(lumo.SetScanFilterSettings(before.record.get(), 0, 0), 0);
  // Copies the structure with its pointers but not the arrays behind them. The later memcmp
  // therefore compares addresses as well and fails if an array was replaced by an equal one.
  const SCANFILTERSETTINGS copyBefore = *lumo.Stored(F, 0).Record();
  // The record brings three blocks to copy: two colour arrays and the barcode record. Allowing 0,
  // 1 and then 2 allocations makes the first, second and third fail in turn, so the clean-up is
  // tried with none, one and two copies already made.
  for (int32_t allowed = 0; allowed < 3; ++allowed) {
    SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
    // Built before allocations start to fail, so that its own memory does not use up the
    // allowance.
    HostFilter after(320, 8);
    int32_t code = 0;
    int32_t refused = 0;
    {
      // Lives only in this block. The checks after it build strings of their own and need
      // allocations to work again.
      vyrtest::FailingAllocations failing(allowed);
      code = lumo.SetScanFilterSettings(after.record.get(), 0, 0);
      refused = failing.Refused();
    }
    // Shows that an allocation really was refused, so the code was not returned for some other
    // reason.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(code, -4997);
    const SCANFILTERSETTINGS& stored = *lumo.Stored(F, 0).Record();
    EXPECT_EQ(std::memcmp(&stored, &copyBefore, sizeof(stored)), 0) << "the same record, arrays and all";
  }
}

// ------------------------------------------------------------ copies into host records

TEST_F(FilterSettings, AHostRecordReceivesTheChosenSidesWindowAsFarAsItsSizeReaches) {
  // The front gets a second window that stays empty; ReleaseFilled needs it at the end of each
  // round.
  ASSERT_TRUE(lumo.SetWindowCount(2, 1));
  HostFilter front(320, 1);
  HostFilter back(320, 2);
  StoreAt(0, 1, front.record.get());
  StoreAt(1, 1, back.record.get());
  for (size_t size : {size_t{228}, size_t{320}}) {
    SCOPED_TRACE("cbSize " + std::to_string(size));
    Record record(size);
    // Here 1 means the front and 0 is the first window's index, the same window StoreAt named as
    // (0, 1).
    ASSERT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 0), 0);
    EXPECT_EQ(record.Get<uint32_t>(offsetof(SCANFILTERSETTINGS, nDeskew)), 1u);
    EXPECT_EQ(record.Get<uint64_t>(0), size) << "the record keeps its size";
    const auto* colors = record.Get<const uint32_t*>(kDropout);
    ASSERT_NE(colors, nullptr);
    EXPECT_NE(colors, lumo.Stored(F, 0).Record()->lpcrCustomDropoutColor) << "a copy of its own";
    EXPECT_EQ(colors[1], 0x445566u);
    EXPECT_EQ(record.Get<uint8_t>(kOwnDropout), 1);
    // The barcode record's owner byte lies at 256: a shorter record gets none.
    EXPECT_EQ(record.Get<const void*>(kBarcode) != nullptr, size == 320);
    // The same record is filled again, now from the back. The fill frees the front's copies before
    // it places new ones, so no release is needed in between.
    ASSERT_EQ(lumo.GetScanFilterSettings(record.get(), 0, 0), 0);
    EXPECT_EQ(record.Get<uint32_t>(offsetof(SCANFILTERSETTINGS, nDeskew)), 2u);
    ReleaseFilled(record, F, 1);
  }
}

TEST_F(FilterSettings, AWindowTheSideDoesNotHaveLeavesTheRecordUntouched) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 1));
  Record record(320);
  // A mark that a fill or a clearing of the record would overwrite.
  record.Set<uint32_t>(offsetof(SCANFILTERSETTINGS, nDeskew), 0x5A5A);
  const std::vector<uint8_t> before(record.Bytes(), record.Bytes() + record.Size());
  vyrtest::LogCapture log;
  // The back has one window, so index 1 is the first it lacks; for the front, with two, it is
  // index 2.
  EXPECT_EQ(lumo.GetScanFilterSettings(record.get(), 0, 1), -4996);
  EXPECT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 2), -4996);
  EXPECT_EQ(std::vector<uint8_t>(record.Bytes(), record.Bytes() + record.Size()), before);
  EXPECT_EQ(CountStartingWith(log.Texts(), "CVyrVSLumo::GetScanFilterSettings, window index"), 2u);
}

// What a fill placed in the host's record goes back with the release (the
// host had no other way to give it back than to ask again), and with the
// next fill of the same record.
TEST_F(FilterSettings, TheReleaseAndTheNextFillFreeWhatTheLastFillPlaced) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  HostFilter host(320, 1);
  StoreAt(0, 1, host.record.get());
  Record record(320);
  ASSERT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 0), 0);
  // After the release this address is only a key for the lookup and must not be read through.
  const uint32_t* released = record.Get<const uint32_t*>(kDropout);
  // The library keeps its own list of what it placed, found by the record's address, the field's
  // offset and the pointer together. The test asks that list, since it cannot look at freed
  // memory.
  ASSERT_TRUE(IsPlacedInHostFilterRecord(record.get(), kDropout, released));

  EXPECT_EQ(lumo.ReleaseScanFilterSettings(record.get()), 0);
  EXPECT_EQ(record.Get<const uint32_t*>(kDropout), nullptr);
  EXPECT_FALSE(IsPlacedInHostFilterRecord(record.get(), kDropout, released)) << "freed by the release";
  EXPECT_EQ(lumo.ReleaseScanFilterSettings(record.get()), 0) << "a second release finds nothing to free";

  ASSERT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 0), 0);
  const uint32_t* first = record.Get<const uint32_t*>(kDropout);
  ASSERT_TRUE(IsPlacedInHostFilterRecord(record.get(), kDropout, first));
  EXPECT_EQ(first[0], 0x112233u);
  // Filled again without a release. The second fill has to free the first one's arrays, or they
  // would be lost once the pointer is overwritten.
  ASSERT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 0), 0);
  const uint32_t* second = record.Get<const uint32_t*>(kDropout);
  // The allocator may hand the freed block out again for the second fill.
  if (second != first) {
    EXPECT_FALSE(IsPlacedInHostFilterRecord(record.get(), kDropout, first)) << "freed by the second fill";
  }
  EXPECT_TRUE(IsPlacedInHostFilterRecord(record.get(), kDropout, second));
  // Filling from an empty window does the same as a release: the pointer is cleared and the entry
  // is gone.
  ReleaseFilled(record, F, 1);
  EXPECT_EQ(record.Get<const void*>(kDropout), nullptr);
  EXPECT_FALSE(IsPlacedInHostFilterRecord(record.get(), kDropout, second));
}

// A record handed back with a smaller size than the fill saw: what was
// placed where the record no longer reaches is freed all the same, the
// record not touched there.
TEST_F(FilterSettings, WhatAFillPlacedBeyondTheSizeTheRecordStatesLaterIsFreedToo) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  HostFilter host(320, 1);
  StoreAt(0, 1, host.record.get());
  struct Case {
    uint64_t size;
    bool release;
  };
  // At 100 the record ends before the dropout pointer, so the old address stays in its bytes. At
  // 200 it reaches the pointer but not the owner byte, so the pointer is cleared, and a new fill
  // places no array it could not mark as owned.
  for (const Case c : {Case{100, false}, Case{100, true}, Case{200, false}, Case{200, true}}) {
    const uint64_t size = c.size;
    const bool release = c.release;
    SCOPED_TRACE(std::string(release ? "released" : "filled again") + " at " + std::to_string(size));
    Record record(320);
    ASSERT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 0), 0);
    const uint32_t* placed = record.Get<const uint32_t*>(kDropout);
    ASSERT_TRUE(IsPlacedInHostFilterRecord(record.get(), kDropout, placed));
    record.Set<uint64_t>(0, size);  // short of the owner bytes (at 100 of the arrays too)
    if (release) {
      EXPECT_EQ(lumo.ReleaseScanFilterSettings(record.get()), 0);
    } else {
      EXPECT_EQ(lumo.GetScanFilterSettings(record.get(), 1, 0), 0);
    }
    // Holds at both sizes and on both ways, because the library's own list tells what to free, not
    // the pointer and owner byte in the record.
    EXPECT_FALSE(IsPlacedInHostFilterRecord(record.get(), kDropout, placed)) << "freed";
    // Beyond the record's size nothing is written; a pointer it still
    // holds no longer points to what was freed.
    EXPECT_EQ(record.Get<const uint32_t*>(kDropout), size == 100 ? placed : nullptr);
  }
}

TEST_F(FilterSettings, AnOwnerByteBesideAPointerThisLibraryDidNotPlaceIsLeftAlone) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  HostFilter host(320, 1);
  StoreAt(0, 1, host.record.get());

  // The host's own array behind a set owner byte: freeing it would be fatal.
  uint32_t hostArray[2] = {7, 8};
  // The bytes claim that the library owns this array. The fill trusts its own list, finds no
  // entry, logs one line and writes its own pointer over the host's without freeing it.
  Record forged(320);
  forged.Set<uint32_t*>(kDropout, hostArray);
  forged.Set<uint8_t>(kOwnDropout, 1);
  vyrtest::LogCapture log;
  ASSERT_EQ(lumo.GetScanFilterSettings(forged.get(), 1, 0), 0);
  EXPECT_EQ(CountStartingWith(log.Texts(), "CVyrVSLumo::GetScanFilterSettings, lpcrCustomDropoutColor ("), 1u);
  EXPECT_EQ(hostArray[0], 7u);

  // A record the host copied from a filled one: the copy's bytes are not
  // the library's record, so its fill frees nothing of the original's.
  Record filled(320);
  ASSERT_EQ(lumo.GetScanFilterSettings(filled.get(), 1, 0), 0);
  Record copied(320);
  // Copies the pointers and the owner bytes, so both records now name the same arrays. Only
  // `filled` has entries for them, since the list goes by the record's address.
  std::memcpy(copied.get(), filled.get(), 320);
  ASSERT_EQ(lumo.GetScanFilterSettings(copied.get(), 1, 0), 0);
  const uint32_t* original = filled.Get<const uint32_t*>(kDropout);
  // The fill of `copied` came before this read. Had it freed the array it found in its bytes, this
  // would be a read of freed memory.
  EXPECT_EQ(original[2], 0x778899u) << "the original's array is still allocated";
  EXPECT_TRUE(IsPlacedInHostFilterRecord(filled.get(), kDropout, original));
  // Each of the three records has its own placed arrays by now, so each is released once.
  for (Record* r : {&forged, &filled, &copied}) ReleaseFilled(*r, F, 1);
}

TEST_F(FilterSettings, AFillThatRunsOutOfMemoryAnswersMinus4997AndLeavesNoneOfItsMemory) {
  ASSERT_TRUE(lumo.SetWindowCount(2, 0));
  HostFilter host(320, 1);
  StoreAt(0, 1, host.record.get());
  // Failures at 0 to 2 hit the copying of the arrays, those at 3 to 5 the entries in the list of
  // placed memory. A copy without an entry could never be freed later, so a missing entry has to
  // undo the whole fill.
  for (int32_t allowed = 0; allowed < 6; ++allowed) {  // three copies, then three entries
    SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
    Record record(320);
    int32_t code = 0;
    {
      vyrtest::FailingAllocations failing(allowed);
      code = lumo.GetScanFilterSettings(record.get(), 1, 0);
    }
    EXPECT_EQ(code, -4997);
    // All or nothing: even when the first copies succeeded, none of their pointers reaches the
    // record.
    for (size_t offset : {kDropout, kDropoutNew, kBarcode}) {
      EXPECT_EQ(record.Get<const void*>(offset), nullptr) << offset;
    }
  }
}

// ------------------------------------------------------------ the trace

TEST_F(FilterSettings, TheTracePrintsTheCheckedCopy) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  uint32_t dropout[3] = {0xA1, 0xB2, 0xC3};
  DETECTIONBYSPECIFIEDIMAGE detection{};
  detection.nResolution = 300;
  SCANFILTERSETTINGS full{};
  full.lpcrCustomDropoutColor = dropout;
  full.nCustomDropoutColorCount = 3;
  full.lpDetectionBySpecifiedImage = &detection;
  // 281 bytes reach the folio count and the specified-image pointer, so both are traced; the
  // 228-byte record in the next test has no folio group.
  Record record(full, 281, 281);
  vyrtest::LogCapture log;
  ASSERT_EQ(lumo.SetScanFilterSettings(record.get(), 0, 0), 0);
  // The start line is left out and the end line is kept, as the checks of the first and last line
  // show.
  const std::vector<std::string> trace = vyrtest::LinesBetween(
      log.Texts(), "---- SetScanFilterSettings start (Front, 0) ----", "---- SetScanFilterSettings end ----");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), "cbSize = 281");
  EXPECT_EQ(trace.back(), "---- SetScanFilterSettings end ----");
  EXPECT_EQ(CountStartingWith(trace, "lpcrCustomDropoutColor["), 3u);
  EXPECT_EQ(CountStartingWith(trace, "lpcrCustomDropoutNewColor["), 0u) << "its array is null";
  // Compares whole lines, where CountStartingWith looks only at how a line begins.
  auto has = [&](const std::string& line) { return std::find(trace.begin(), trace.end(), line) != trace.end(); };
  EXPECT_TRUE(has("lpcrCustomDropoutColor[2] = 0x000000c3"));
  EXPECT_TRUE(has("nCustomDropoutColorCount = 3"));
  EXPECT_TRUE(has("nFolioSettingCount = 0"));
  EXPECT_TRUE(has("lpDetectionBySpecifiedImage->resolution = 300"));
  char address[64];
  // The expected address is the host's, not that of the stored copy. The two pointers are printed
  // differently: small hex digits without a prefix here, capitals after 0x for the colour array
  // below.
  std::snprintf(address, sizeof(address), "lpDetectionBySpecifiedImage = %016llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&detection)));
  EXPECT_TRUE(has(address)) << "the pointer at its full width";
  std::snprintf(address, sizeof(address), "lpcrCustomDropoutColor = 0x%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(dropout)));
  EXPECT_TRUE(has(address));
  EXPECT_TRUE(has("lpDetectBarcodeInfo = 0"));
  EXPECT_EQ(CountStartingWith(trace, "nCoverOpenScan"), 1u);
  // The owner bytes are the library's own bookkeeping and do not appear in the trace.
  EXPECT_EQ(CountStartingWith(trace, "bOwn"), 0u);
}

TEST_F(FilterSettings, TheTraceNeverLoopsOverAHostCountWithoutArray) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  SCANFILTERSETTINGS full{};
  full.nCustomEmphasisColorCount = 0xFFFFFFFF;  // no array: nothing is sized by it
  Record record(full, 228, 228);
  vyrtest::LogCapture log;
  ASSERT_EQ(lumo.SetScanFilterSettings(record.get(), 0, 0), 0);
  // The trace prints the count as a signed number, so 0xFFFFFFFF appears as -1.
  EXPECT_TRUE(log.Contains("nCustomEmphasisColorCount = -1"));
  EXPECT_EQ(CountStartingWith(log.Texts(), "lpcrCustomEmphasis"), 2u) << "the two pointer lines only";
  EXPECT_FALSE(log.Contains("nFolioSettingCount = 0")) << "a 228-byte record has no folio group";
}

}  // namespace
