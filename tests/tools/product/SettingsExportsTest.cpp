// The host's filter and feed records through the loaded product, as a driver
// hands them over: each host record and everything it points to allocated
// at exactly its size, and freed by the host as soon as its call returns.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProductEnvironment.h"
#include "common/HostRecord.h"

namespace {

using vyrtest::HostRecord;
using Filter = HostRecord<SCANFILTERSETTINGS>;

// What a host points its filter record at, each block of its exact size.
struct HostWorld {
  // The last element of each array is distinct, so reading index 2 back as 0x101112 or 3 shows
  // that the whole array was copied and not just its start.
  std::unique_ptr<uint32_t[]> dropout{new uint32_t[3]{0x0A0B0C, 0x0D0E0F, 0x101112}};
  std::unique_ptr<uint32_t[]> dropoutNew{new uint32_t[3]{1, 2, 3}};
  std::unique_ptr<uint32_t[]> emphasis{new uint32_t[2]{0xFF0000, 0x00FF00}};
  std::unique_ptr<uint32_t[]> emphasisNew{new uint32_t[2]{4, 5}};
  std::unique_ptr<FOLIOSETTING[]> folio{new FOLIOSETTING[2]};
  std::unique_ptr<uint8_t[]> data{new uint8_t[5]{9, 8, 7, 6, 5}};
  std::unique_ptr<DETECTBARCODESUBINFO> sub{new DETECTBARCODESUBINFO()};
  std::unique_ptr<char[]> text{new char[7]{'C', 'O', 'D', 'E', '3', '9', '\0'}};
  std::unique_ptr<DETECTBARCODEITEM[]> items{new DETECTBARCODEITEM[2]{{{1, 2, 3}}, {{4, 5, 6}}}};
  std::unique_ptr<DETECTBARCODEINFO> barcode{new DETECTBARCODEINFO()};
  std::unique_ptr<DETECTIONBYSPECIFIEDIMAGE> detection{new DETECTIONBYSPECIFIEDIMAGE()};
  // These two blocks are passed as untyped pointers, so each carries its own length in its first
  // eight bytes, filled in by the constructor.
  std::unique_ptr<uint8_t[]> additional{new uint8_t[1064]()};
  std::unique_ptr<uint8_t[]> ocr{new uint8_t[40]()};

  HostWorld() {
    for (uint32_t i = 0; i < 2; ++i) {
      // The elements differ in feeder type, binding and angle (1, 0, 90 and 2, 1, 180), so a copy
      // that repeats or swaps them fails the later byte comparison.
      folio[i] = FOLIOSETTING{};
      folio[i].cbSize = 32;
      folio[i].nFeederType = i + 1;
      folio[i].bDoBind = static_cast<uint8_t>(i);
      folio[i].nRotateAngleRightSide = 90 * static_cast<int32_t>(i + 1);
    }
    sub->cbSize = sizeof(*sub);
    sub->lpData = data.get();
    // Must match the five bytes allocated for data, since the library copies by this length.
    sub->nDataLength = 5;
    barcode->cbSize = sizeof(*barcode);
    barcode->lpSubInfo = sub.get();
    barcode->lpszText = text.get();
    barcode->nItemCount = 2;
    barcode->lpItems = items.get();
    barcode->nAreaLeft = 17;
    detection->cbSize = sizeof(*detection);
    detection->resolution = 200;
    detection->bUseForBlankPageDetection = 1;
    const uint64_t additionalSize = 1064;
    std::memcpy(additional.get(), &additionalSize, 8);
    // A mark in the very last byte: it reads back as 0x63 only if all 1064 bytes were copied. The
    // 40-byte block gets the same treatment with 0x39 at index 39.
    additional[1063] = 0x63;
    const uint64_t ocrSize = 40;
    std::memcpy(ocr.get(), &ocrSize, 8);
    ocr[39] = 0x39;
  }

  // The returned record only borrows pointers into this HostWorld, so the world must live until
  // the call that takes the record has returned. cbSize stays 0 here; the Filter built from the
  // record states the size. The deskew value serves as a tag that tells one stored record from
  // another.
  SCANFILTERSETTINGS Full(int32_t deskew) const {
    SCANFILTERSETTINGS full{};
    full.nDeskew = deskew;
    full.lpDetectBarcodeInfo = barcode.get();
    full.lpcrCustomDropoutColor = dropout.get();
    full.lpcrCustomDropoutNewColor = dropoutNew.get();
    full.nCustomDropoutColorCount = 3;
    full.lpcrCustomEmphasisColor = emphasis.get();
    full.lpcrCustomEmphasisNewColor = emphasisNew.get();
    full.nCustomEmphasisColorCount = 2;
    full.lpFolioSetting = folio.get();
    full.nFolioSettingCount = 2;
    full.nScannerTransferType = 2;
    full.nCoverOpenScan = 1;
    full.lpDetectionBySpecifiedImage = detection.get();
    full.lpAdditionalInfo = additional.get();
    full.lpDetectOcrInfo = ocr.get();
    return full;
  }
};

struct SettingsExports : ::testing::Test {
  vyrhost::Host& host = vyrtest::ProductHost();

  void SetUp() override {
    ASSERT_TRUE(host.IsReady()) << host.Error();
    host->DestroyVirtualScan();
    // Two front windows: the first receives the records, the second stays
    // empty, and a fill from it frees what a fill placed in a record.
    ASSERT_EQ(host->SetWindowCount(2, 0), 1);
    // Window IDs count from 1 here, while the last argument of GetScanFilterSettings counts from
    // 0: the records set below go to ID 1 and are read back with index 0.
    ASSERT_EQ(host->SetSideAndWindowIDOfFollowingSettings(0, 1), 1);
  }
  void TearDown() override { host->DestroyVirtualScan(); }

  // Fills the record from the empty second window, so that the library frees the arrays it placed
  // there earlier. Call it after the last read through the record's pointers, and leave cbSize as
  // it was for the fill.
  void ReleaseFilled(Filter& record) { EXPECT_EQ(host->GetScanFilterSettings(record.get(), 1, 1), 0); }
  // The in-process log's lines from `from` on.
  static std::vector<std::string> LogFrom(size_t from) {
    std::vector<std::string> lines = vyrtest::ReadLines(vyrtest::InProcessLogPath());
    // Clamped so that a start beyond the end gives an empty list and not an invalid iterator: with
    // from 10 and 7 lines, all 7 are erased.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
    return lines;
  }
  // Take this before the call under test and pass it to LogFrom, so that lines logged by earlier
  // calls are not counted.
  static size_t LogLength() { return vyrtest::ReadLines(vyrtest::InProcessLogPath()).size(); }
};

class FilterRecordSizes : public SettingsExports, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(FilterRecordSizes, TheStoredCopyOwnsWhatTheRecordsSizeReachesAndOutlivesTheHost) {
  const uint64_t size = GetParam();
  // Kept outside the inner scope because the world's own folio array is gone by the time the
  // stored copy is compared.
  FOLIOSETTING folioSent[2];
  {
    HostWorld world;
    std::memcpy(static_cast<void*>(folioSent), world.folio.get(), sizeof(folioSent));
    // Allocated at exactly the stated size, so 228 cuts the record short and 400 goes beyond its
    // 320 bytes. The size doubles as the deskew tag checked after the read.
    Filter record(world.Full(static_cast<int32_t>(size)), static_cast<size_t>(size), size);
    ASSERT_EQ(host->SetScanFilterSettings(record.get(), 0, 0), 0);
  }  // the host frees its record and everything it pointed to

  // Always a full 320 bytes, whatever size was set, so a member the set record did not reach must
  // come back as null or zero and not just be left out.
  Filter out(320);
  ASSERT_EQ(host->GetScanFilterSettings(out.get(), 1, 0), 0);
  const SCANFILTERSETTINGS* r = out.get();
  EXPECT_EQ(r->cbSize, 320u);
  EXPECT_EQ(r->nDeskew, static_cast<int32_t>(size));

  ASSERT_NE(r->lpcrCustomDropoutColor, nullptr);
  EXPECT_EQ(r->lpcrCustomDropoutColor[2], 0x101112u);
  ASSERT_NE(r->lpcrCustomDropoutNewColor, nullptr);
  EXPECT_EQ(r->lpcrCustomDropoutNewColor[2], 3u);
  ASSERT_NE(r->lpcrCustomEmphasisNewColor, nullptr);
  EXPECT_EQ(r->lpcrCustomEmphasisNewColor[1], 5u);
  // Expected at every size, 228 included: storing needs only the pointer to lie within the record.
  // Filling a host's record also needs room for the owner byte, which is why a 228-byte output
  // gets null in a later test.
  const DETECTBARCODEINFO* barcode = r->lpDetectBarcodeInfo;
  ASSERT_NE(barcode, nullptr);
  EXPECT_EQ(barcode->cbSize & 0xFFFFFFFFu, 72u);
  EXPECT_EQ(barcode->nAreaLeft, 17);
  ASSERT_NE(barcode->lpSubInfo, nullptr);
  ASSERT_NE(barcode->lpSubInfo->lpData, nullptr);
  EXPECT_EQ(barcode->lpSubInfo->lpData[4], 5);
  ASSERT_NE(barcode->lpszText, nullptr);
  EXPECT_STREQ(barcode->lpszText, "CODE39");
  ASSERT_NE(barcode->lpItems, nullptr);
  EXPECT_EQ(barcode->lpItems[1].dwValue[2], 6u);

  // From here on each member appears only once the set size reaches it. A size of 257 brings the
  // folio array and the transfer type, while cover-open, detection, additional and OCR members
  // stay zero or null.
  const bool folio = size >= 245;
  EXPECT_EQ(r->lpFolioSetting != nullptr, folio);
  if (r->lpFolioSetting != nullptr) {
    ASSERT_EQ(r->nFolioSettingCount, 2u);
    EXPECT_EQ(std::memcmp(r->lpFolioSetting, folioSent, sizeof(folioSent)), 0) << "both copied whole";
  }
  EXPECT_EQ(r->nScannerTransferType, size >= 257 ? 2 : 0);
  EXPECT_EQ(r->nCoverOpenScan, size >= 268 ? 1 : 0);
  EXPECT_EQ(r->lpDetectionBySpecifiedImage != nullptr, size >= 281);
  if (r->lpDetectionBySpecifiedImage != nullptr) {
    EXPECT_EQ(r->lpDetectionBySpecifiedImage->resolution, 200u);
  }
  EXPECT_EQ(r->lpAdditionalInfo != nullptr, size >= 297);
  if (r->lpAdditionalInfo != nullptr) {
    EXPECT_EQ(static_cast<const uint8_t*>(r->lpAdditionalInfo)[1063], 0x63);
  }
  // The pointer sits at 0x130, which is 304, and fills bytes 304 to 311; its owner byte is 312. A
  // size of 312 therefore holds the whole pointer and still yields null, and 313 is the first that
  // yields a copy.
  EXPECT_EQ(r->lpDetectOcrInfo != nullptr, size >= 313) << "the pointer and its owner byte";
  if (r->lpDetectOcrInfo != nullptr) {
    EXPECT_EQ(static_cast<const uint8_t*>(r->lpDetectOcrInfo)[39], 0x39);
  }
  ReleaseFilled(out);
}

// Each threshold tested above is here, with 228 below them all, 312 one byte short of the last,
// 320 for the whole record and 400 for a size larger than the library's record.
INSTANTIATE_TEST_SUITE_P(Sizes, FilterRecordSizes,
                         ::testing::Values(228u, 245u, 257u, 268u, 281u, 297u, 312u, 313u, 320u, 400u),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                           // Test name suffixes must be unique and alphanumeric, so 245 becomes
                           // cbSize245.
                           return "cbSize" + std::to_string(info.param);
                         });

TEST_F(SettingsExports, AValueBeyondTheRecordsSizeIsNotRead) {
  HostWorld world;
  // The host's memory goes on past the stated size, with a pointer at 0x130.
  Filter record(world.Full(1), 320, 297);
  ASSERT_EQ(host->SetScanFilterSettings(record.get(), 0, 0), 0);
  Filter out(320);
  ASSERT_EQ(host->GetScanFilterSettings(out.get(), 1, 0), 0);
  // 297 is the first size that includes the additional info, so that block arrives while the OCR
  // pointer, though valid and readable in memory, must be ignored.
  EXPECT_NE(out.get()->lpAdditionalInfo, nullptr);
  EXPECT_EQ(out.get()->lpDetectOcrInfo, nullptr);
  ReleaseFilled(out);
}

TEST_F(SettingsExports, ARecordOf228BytesReceivesNothingPastItsEnd) {
  {
    HostWorld world;
    // Stored at full size, so the library has values for the members past 228 that it must hold
    // back when filling the short record.
    Filter record(world.Full(3), 320, 320);
    ASSERT_EQ(host->SetScanFilterSettings(record.get(), 0, 0), 0);
  }
  Filter out(228);
  ASSERT_EQ(host->GetScanFilterSettings(out.get(), 1, 0), 0);
  EXPECT_EQ(out.get()->nDeskew, 3);
  EXPECT_EQ(out.Get<uint64_t>(0), 228u);
  ASSERT_NE(out.get()->lpcrCustomEmphasisColor, nullptr);
  EXPECT_EQ(out.get()->lpcrCustomEmphasisColor[0], 0xFF0000u);
  EXPECT_EQ(out.get()->lpDetectBarcodeInfo, nullptr) << "its owner byte lies past 228";
  ReleaseFilled(out);
}

TEST_F(SettingsExports, TheTraceListsTheColoursOfTheArraysThatExist) {
  HostWorld world;
  SCANFILTERSETTINGS full = world.Full(0);
  // The counts stay at 3 and 2 while these arrays are null, so the trace must go by the pointer
  // and not by the count alone.
  full.lpcrCustomDropoutNewColor = nullptr;
  full.lpcrCustomEmphasisColor = nullptr;
  full.lpcrCustomEmphasisNewColor = nullptr;
  Filter record(full, 228, 228);
  // Measured before the call so that only this call's lines are counted.
  const size_t from = LogLength();
  ASSERT_EQ(host->SetScanFilterSettings(record.get(), 0, 0), 0);
  const std::vector<std::string> log = LogFrom(from);
  EXPECT_EQ(vyrtest::CountContaining(log, "---- SetScanFilterSettings start (Front, 0) ----"), 1u);
  EXPECT_EQ(vyrtest::CountContaining(log, "lpcrCustomDropoutColor["), 3u);
  EXPECT_EQ(vyrtest::CountContaining(log, "lpcrCustomDropoutColor[1] = 0x000d0e0f"), 1u);
  EXPECT_EQ(vyrtest::CountContaining(log, "lpcrCustomDropoutNewColor["), 0u);
  EXPECT_EQ(vyrtest::CountContaining(log, "---- SetScanFilterSettings end ----"), 1u);
}

TEST_F(SettingsExports, CountsAndLengthsOutOfBoundsAreRefusedAndTheStoredRecordKept) {
  HostWorld world;
  Filter first(world.Full(11), 320, 320);
  ASSERT_EQ(host->SetScanFilterSettings(first.get(), 0, 0), 0);

  SCANFILTERSETTINGS colours = world.Full(12);
  // The array still has three elements, so the count has to be refused before anything is read
  // through the pointer.
  colours.nCustomDropoutColorCount = 0xFFFFFFFF;
  Filter refusedColours(colours, 320, 320);
  EXPECT_EQ(host->SetScanFilterSettings(refusedColours.get(), 0, 0), -4996);

  // Changes the block that every record from this world points to. The first record is unaffected
  // because the library already holds its own copy, which is why a length of 5 is still expected
  // below.
  world.sub->nDataLength = uint64_t{1} << 40;
  Filter refusedLength(world.Full(13), 320, 320);
  EXPECT_EQ(host->SetScanFilterSettings(refusedLength.get(), 0, 0), -4996);

  Filter out(320);
  ASSERT_EQ(host->GetScanFilterSettings(out.get(), 1, 0), 0);
  // 11 is the first record's tag; 12 or 13 would mean that a refused call had replaced part of the
  // stored record.
  EXPECT_EQ(out.get()->nDeskew, 11);
  EXPECT_EQ(out.get()->lpDetectBarcodeInfo->lpSubInfo->nDataLength, 5u);
  ReleaseFilled(out);
}

TEST_F(SettingsExports, FeedRecordsTravelByTheirSizeSteps) {
  SCANFEEDSETTINGS full{};
  full.nManualFeed = 1;
  // Only an address to recognise: the test compares it afterwards and does not read through it.
  full.lpManualFeedParam = &full;
  full.nSpecifiedYResolution = 300;
  full.nScanType = 4;
  // 64 bytes hold the manual feed members and the Y resolution but end before nScanType, so its
  // value of 4 is neither traced nor stored.
  HostRecord<SCANFEEDSETTINGS> set(full, 64, 64);
  const size_t from = LogLength();
  ASSERT_EQ(host->SetScanFeedSettings(set.get()), 0);
  const std::vector<std::string> trace = LogFrom(from);
  EXPECT_EQ(vyrtest::CountContaining(trace, "---- SetScanFeedSettings start ----"), 1u);
  EXPECT_EQ(vyrtest::CountContaining(trace, "nScanType = "), 0u);

  HostRecord<SCANFEEDSETTINGS> out(120);
  // Filled with a non-zero pattern so that bytes the library leaves untouched differ from bytes it
  // clears. This also overwrites the size, which has to be set again before the call.
  std::memset(out.get(), 0xEE, 120);
  out.Set<uint64_t>(0, 120);
  ASSERT_EQ(host->GetScanFeedSettings(out.get()), 0);
  EXPECT_EQ(out.Get<uint64_t>(0), 120u);
  EXPECT_EQ(out.get()->nManualFeed, 1);
  EXPECT_EQ(out.get()->lpManualFeedParam, &full);
  EXPECT_EQ(out.get()->nSpecifiedYResolution, 300);
  EXPECT_EQ(out.get()->nScanType, 0) << "beyond the 64 bytes that were set";
  // The bytes past the 88-byte record must have been cleared up to the stated 120; an untouched
  // one would still read 0xEE.
  for (size_t i = 88; i < 120; ++i) ASSERT_EQ(out.Bytes()[i], 0) << "byte " << i;
}

// As a driver in a process of its own: the window counts, the following
// settings and the fed-sheet count, with the lines they log.
TEST(SettingsExportsInAHost, WindowsFollowingSettingsAndFedSheets) {
  // The steps run in order and share state. With two front windows and one back window, (0,2) is
  // valid, (2,1) names a side that does not exist, and (1,2) asks for a second back window.
  const vyrtest::HostRun run =
      vyrtest::RunHost({"SetWindowCount(2,1)", "SetSideAndWindowIDOfFollowingSettings(0,2)",
                        "SetSideAndWindowIDOfFollowingSettings(2,1)", "SetSideAndWindowIDOfFollowingSettings(1,2)",
                        "SetWindowCount(2,1)", "SetFedSheetCount(5)", "GetFedSheetCount", "Threads(4,GetFedSheetCount)",
                        "SupportFedSheetCount", "AllWindowFinished", "NotifyMessage(1,0)"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ResultOf("SetSideAndWindowIDOfFollowingSettings(0,2)"), "1");
  EXPECT_EQ(run.ResultOf("SetSideAndWindowIDOfFollowingSettings(2,1)"), "0");
  EXPECT_EQ(run.ResultOf("SetSideAndWindowIDOfFollowingSettings(1,2)"), "0");
  EXPECT_EQ(run.ResultOf("GetFedSheetCount"), "5");
  // Four threads each read the count set earlier, and all must see 5.
  EXPECT_EQ(run.ResultOf("Threads(4,GetFedSheetCount)"), "5,5,5,5");
  EXPECT_EQ(run.ResultOf("AllWindowFinished"), "1");
  EXPECT_EQ(run.ResultOf("NotifyMessage(1,0)"), "1");
  EXPECT_EQ(
      vyrtest::CountContaining(run.log, "CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings, invalid input value: side"),
      1u);
  EXPECT_EQ(vyrtest::CountContaining(
                run.log, "CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings, invalid input value: windowID"),
            1u);
  EXPECT_EQ(vyrtest::CountContaining(run.log, "exit since current, required and unchange count are same"), 2u)
      << "the second SetWindowCount, for both sides";
  EXPECT_EQ(vyrtest::CountContaining(run.log, "CVyrVSLumo::SetFedSheetCount called(5)"), 1u);
}

}  // namespace
