// The scan-pages loop seen from its queue: what a batch sends, in order,
// and how it ends.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"

namespace acqtest {
namespace {

constexpr uint32_t kGrayLine = 2480;       // bytes of a gray line at 300 dpi, 9920/1200 inch wide
// 1048576 / 2480 is 422.8, and a block holds whole lines only: 422 lines are 1046560 bytes.
constexpr uint32_t kGrayBlockLines = 422;  // lines of a 1 MiB block of them
const Bytes kObjectPositionLoad = {0x31, 0x01};
const Bytes kStopBatch = {0xD8, 0x00, 0x00, 0x00, 0x00, 0x00};
// The third byte, 00, keeps image reads apart from the detection results, which have 80 there.
const Bytes kImageRead = {0x28, 0x00, 0x00};

class ScanPagesTest : public ScanFixture {
 protected:
  ScanSettings settings;

  // Applies the settings at once, so a field changed after this call has no effect until
  // ApplyScanSettings runs again. A maximum of 0 means no limit.
  void Gray(uint16_t maxDocuments = 0) {
    settings.composition = CVyrWindowData::kCompositionGray;
    settings.maxDocuments = maxDocuments;
    ApplyScanSettings(*scan, settings);
  }
  // The byte count is for the whole sheet, so a duplex test must pass the bytes of both sides.
  void AddSheets(int count, uint64_t bytes) {
    for (int i = 0; i < count; ++i) scanner.AddSheet(ScannerSimulator::GeneratedSheet(bytes));
  }
  // Returns a copy, so a test that needs indexes or iterators into the list keeps one copy and
  // works on that.
  std::vector<Seen> Messages() { return scan->Recorded(); }
  int Count(uint32_t type) {
    int count = 0;
    for (const Seen& seen : Messages()) count += seen.type == type ? 1 : 0;
    return count;
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const Seen& seen : Messages())
      if (seen.type == VYR_MSG_ERROR) errors.push_back(SenseText(seen.sense));
    return errors;
  }
};

// The messages of one simplex sheet of two blocks, from its pre-image
// information to its semaphore.
const std::vector<uint32_t> kSimplexSheet = {VYR_MSG_PRE_IMAGE_INFORMATION,
                                             VYR_MSG_IMAGE_START,
                                             VYR_MSG_TAG_LONG,
                                             VYR_MSG_IMAGE,
                                             VYR_MSG_IMAGE,
                                             VYR_MSG_IMAGE_DONE,
                                             VYR_MSG_IMAGEINFO_START,
                                             VYR_MSG_TAG_POINTER,
                                             VYR_MSG_IMAGEINFO_END,
                                             VYR_MSG_SEMAPHORE};

TEST_F(ScanPagesTest, BatchOpensWithTheFilterMessagesAndEndsWithBatchDone) {
  Gray(2);
  // 600 lines are more than one block of 422 and less than two, which gives the two image messages
  // in kSimplexSheet.
  AddSheets(2, kGrayLine * 600);
  RunBatch();
  const std::vector<Seen> seen = Messages();
  std::vector<uint32_t> expected = {VYR_MSG_BATCH_START, VYR_MSG_TAG_POINTER, VYR_MSG_TAG_POINTER, VYR_MSG_TAG_POINTER};
  for (int sheet = 0; sheet < 2; ++sheet) expected.insert(expected.end(), kSimplexSheet.begin(), kSimplexSheet.end());
  expected.push_back(VYR_MSG_BATCH_DONE);
  // The fixed indexes below hold only if the whole order is right, so the test stops here when it
  // is not. The first sheet starts at index 4, after the batch start and three filters.
  ASSERT_EQ(TypesOf(seen), expected);
  EXPECT_EQ(seen[1].tag, VYR_PREPROC_OBJECT);
  EXPECT_EQ(seen[1].filterKind, "preproc");
  EXPECT_EQ(seen[2].tag, VYR_FILTER_OBJECT);
  EXPECT_TRUE(seen[2].hasPayload);
  EXPECT_EQ(seen[3].tag, VYR_PAGEFILTER_OBJECT);
  EXPECT_EQ(seen[3].filterKind, "page");
  // Scan side 0, a full block of 422 lines, the rest of 600 lines, and the margins.
  EXPECT_EQ(seen[6].tag, VYR_SCANSIDE);
  EXPECT_EQ(seen[6].value, 0u);
  EXPECT_EQ(seen[7].bytes, kGrayLine * kGrayBlockLines);
  // 600 - 422 leaves 178 lines, or 441440 bytes. The record's height must shrink with the block,
  // as a host that assumed 422 lines would read too far.
  EXPECT_EQ(seen[8].bytes, kGrayLine * (600 - kGrayBlockLines));
  EXPECT_EQ(seen[8].record.lHeight, static_cast<int32_t>(600 - kGrayBlockLines));
  EXPECT_EQ(seen[11].tag, VYR_MARGIN_RESULT);
  EXPECT_EQ(scan->GetFedSheetCount(), 2u);
}

TEST_F(ScanPagesTest, ResultsFollowTheSettingsAndADuplexSheetCopiesThemWithoutReading) {
  settings.duplex = true;
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.autoSize = true;
  settings.maxDocuments = 1;
  ApplyScanSettings(*scan, settings);
  // 100 lines for each side. Both sides together are 496000 bytes, which fit in one block, hence
  // the single image message below.
  ScannerSimulator::Sheet sheet = ScannerSimulator::GeneratedSheet(2 * kGrayLine * 100);
  sheet.autoSize.answer = BigEndian32({0, 0, 9920, 1200});
  scanner.AddSheet(sheet);
  RunBatch();
  const std::vector<Seen> seen = Messages();
  // The page opens with both sides, then two groups of results.
  std::vector<uint32_t> types = TypesOf(seen);
  // Drops the batch start and the three filter messages from the types only. The indexes into seen
  // further down still count them, so types[2] is seen[6].
  types.erase(types.begin(), types.begin() + 4);
  const std::vector<uint32_t> group = {VYR_MSG_IMAGEINFO_START, VYR_MSG_TAG_POINTER, VYR_MSG_TAG_POINTER,
                                       VYR_MSG_TAG_POINTER, VYR_MSG_IMAGEINFO_END};
  std::vector<uint32_t> expectedTypes = {
      VYR_MSG_PRE_IMAGE_INFORMATION, VYR_MSG_IMAGE_START, VYR_MSG_TAG_LONG, VYR_MSG_PRE_IMAGE_INFORMATION,
      VYR_MSG_IMAGE_START,           VYR_MSG_TAG_LONG,    VYR_MSG_IMAGE,    VYR_MSG_IMAGE_DONE};
  // One group for each side of the sheet.
  for (int copy = 0; copy < 2; ++copy) expectedTypes.insert(expectedTypes.end(), group.begin(), group.end());
  expectedTypes.push_back(VYR_MSG_SEMAPHORE);
  expectedTypes.push_back(VYR_MSG_BATCH_DONE);
  ASSERT_EQ(types, expectedTypes);
  // Indexes 6 and 9 are the scan side tags of the two page openings: side 0 first, then side 1.
  EXPECT_EQ(seen[6].value, 0u);
  EXPECT_EQ(seen[9].value, 1u);
  // Auto size, paper size and margins, the second group copies of the first.
  for (size_t first : {13u, 14u, 15u}) {
    EXPECT_EQ(seen[first].tag, seen[first + 5].tag);
    EXPECT_EQ(seen[first].result, seen[first + 5].result);
  }
  EXPECT_EQ(seen[13].tag, VYR_AUTO_SIZE_RESULT);
  EXPECT_EQ(seen[14].tag, VYR_DETECT_PAPER_SIZE_RESULT);
  EXPECT_EQ(seen[15].tag, VYR_MARGIN_RESULT);
  EXPECT_EQ(seen[13].result, BigEndian32({0, 0, 9920, 1200}));
  // One READ of each result for the sheet.
  EXPECT_EQ(CountCommands({0x28, 0x00, 0x80, 0x00, 0x00, 0x00}), 1);
  EXPECT_EQ(CountCommands({0x28, 0x00, 0x80, 0x00, 0x00, 0x01}), 1);
  // Sheets are counted, not sides, so a duplex sheet adds one.
  EXPECT_EQ(scan->GetFedSheetCount(), 1u);
}

struct BatchEndCase {
  const char* name;
  uint16_t maxDocuments;
  int sheets;
  // The smaller of maximum and sheets, or all the sheets when the maximum is 0.
  int expectedPages;
};

class BatchMaximumTest : public ScanPagesTest, public ::testing::WithParamInterface<BatchEndCase> {};

TEST_P(BatchMaximumTest, EndsAfterTheMaximumOrWhenTheFeederRunsOut) {
  const BatchEndCase& c = GetParam();
  Gray(c.maxDocuments);
  AddSheets(c.sheets, kGrayLine * 10);
  RunBatch();
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), c.expectedPages);
  EXPECT_EQ(Count(VYR_MSG_SEMAPHORE), c.expectedPages);
  EXPECT_EQ(static_cast<int>(scan->GetFedSheetCount()), c.expectedPages);
  EXPECT_EQ(Messages().back().type, VYR_MSG_BATCH_DONE);
  // A batch that ran out of paper ends with the scanner's error.
  const bool ranOut = c.maxDocuments == 0 || c.sheets < c.maxDocuments;
  EXPECT_EQ(Errors(), ranOut ? std::vector<std::string>{"3/3Ah/00h"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ends, BatchMaximumTest,
                         ::testing::Values(BatchEndCase{"maximum3", 3, 5, 3}, BatchEndCase{"maximum0", 0, 5, 5},
                                           BatchEndCase{"fewerThanMaximum", 4, 2, 2},
                                           BatchEndCase{"maximum1", 1, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanPagesTest, TheFedSheetCountRisesByOneASheetFromWhatTheHostSet) {
  Gray(3);
  // Set before the batch, which adds to the count and does not reset it: 40 + 3 = 43.
  ASSERT_TRUE(scan->SetFedSheetCount(40));
  AddSheets(3, kGrayLine * 10);
  RunBatch();
  EXPECT_EQ(scan->GetFedSheetCount(), 43u);
}

TEST_F(ScanPagesTest, TheFeedersEndGivesTheScannersErrorThenBatchDone) {
  Gray(0);
  AddSheets(1, kGrayLine * 10);
  RunBatch();
  const std::vector<Seen> seen = Messages();
  // Guards size() - 2, which is unsigned and would wrap to a huge index on a shorter list.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2].type, VYR_MSG_ERROR);
  EXPECT_EQ(SenseText(seen[seen.size() - 2].sense), "3/3Ah/00h");
  EXPECT_EQ(seen.back().type, VYR_MSG_BATCH_DONE);
  // The second pass loaded (no paper, which counts as data), then its READ failed.
  EXPECT_EQ(CountCommands(kObjectPositionLoad), 2);
  EXPECT_EQ(CountCommands(kImageRead), 2);
}

TEST_F(ScanPagesTest, NoPaperWithSenseKeyFiveCountsAsDataPresentToo) {
  Gray(0);
  AddSheets(1, kGrayLine * 10);
  // This sense differs from the feeder's usual 3/3Ah/00h only in its key, so the decision must
  // rest on the code 3Ah and not on key 3 alone.
  scanner.Fail(kObjectPositionLoad, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(5, 0x3A, 0));
  RunBatch();
  // The load said no paper, the READ still took the sheet.
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 1);
}

TEST_F(ScanPagesTest, AFailedLoadOtherThanNoPaperEndsTheBatchWithItsError) {
  Gray(0);
  AddSheets(1, kGrayLine * 10);
  // Key 3 again, as for no paper, but with another code. This one must stop the batch before any
  // image is read.
  scanner.Fail(kObjectPositionLoad, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x80, 0x01));
  RunBatch();
  EXPECT_EQ(Count(VYR_MSG_IMAGE), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"3/80h/01h"});
  EXPECT_EQ(Messages().back().type, VYR_MSG_BATCH_DONE);
}

TEST_F(ScanPagesTest, AScannerErrorMidPageEndsTheBatchWithIt) {
  Gray(0);
  // The second sheet is there to be left alone: if the batch went on after the error, it would
  // produce an image done and a semaphore.
  AddSheets(2, kGrayLine * 600);
  scanner.Fail(kImageRead, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x80, 0x02));
  RunBatch();
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 0);
  EXPECT_EQ(Count(VYR_MSG_SEMAPHORE), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"3/80h/02h"});
}

TEST_F(ScanPagesTest, AnyThrowGivesOneInternalErrorThenBatchDone) {
  Gray(0);
  AddSheets(1, kGrayLine * 10);
  // The throw comes while the first filter is prepared, after the batch start has been queued, so
  // no filter message stands between the start and the error.
  scan->preprocFilterThrows = true;
  RunBatch();
  EXPECT_EQ(TypesOf(Messages()), (std::vector<uint32_t>{VYR_MSG_BATCH_START, VYR_MSG_ERROR, VYR_MSG_BATCH_DONE}));
  EXPECT_EQ(Errors(), std::vector<std::string>{"7/01h/00h"});
  // The exception is turned into a message inside the scan thread, which then ends in the normal
  // way.
  EXPECT_FALSE(scan->IsScanThreadRunning());
}

struct BadGeometryCase {
  const char* name;
  // Each row sets one of these two to zero and leaves the other valid, so either zero alone must
  // be enough to fail the batch.
  uint32_t mud;
  uint32_t length;
};

class BadGeometryTest : public ScanPagesTest, public ::testing::WithParamInterface<BadGeometryCase> {};

TEST_P(BadGeometryTest, ThrowsAtBatchStart) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.mud = GetParam().mud;
  settings.length = GetParam().length;
  ApplyScanSettings(*scan, settings);
  AddSheets(1, kGrayLine * 10);
  RunBatch();
  EXPECT_EQ(Errors(), std::vector<std::string>{"7/01h/00h"});
  EXPECT_EQ(Count(VYR_MSG_IMAGE_START), 0);
  // The failure comes before the first image read, so no image data is taken from the scanner.
  EXPECT_EQ(CountCommands(kImageRead), 0);
  EXPECT_EQ(Messages().back().type, VYR_MSG_BATCH_DONE);
}

INSTANTIATE_TEST_SUITE_P(Ends, BadGeometryTest,
                         ::testing::Values(BadGeometryCase{"mud0", 0, 14032}, BadGeometryCase{"length0", 1200, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanPagesTest, AnErrorHeldFromBeforeTheBatchIsDropped) {
  // A maximum of one keeps the feeder's end error out of the list, so an empty list proves that
  // the held error is gone.
  Gray(1);
  AddSheets(1, kGrayLine * 10);
  CVyrRequestSenseData sense;
  // The code packs two bytes, 80h and 01h. If the error survived it would appear as 3/80h/01h.
  ASSERT_TRUE(sense.SetSenseCode(3, 0x8001));
  // As the continue-scan decision leaves it when the thread starts; the
  // thread clears it, so nothing is held.
  scan->HoldErrorForContinueScan(sense);
  RunBatch();
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ScanPagesTest, AStageErrorEndsTheBatchAfterTheSheet) {
  Gray(0);
  AddSheets(3, kGrayLine * 10);
  // Set before the batch starts and, unlike a held error, still in force when the first sheet is
  // done. That sheet completes with its semaphore, and the other two are not scanned.
  scan->SetErrorWord(8);
  RunBatch();
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 1);
  EXPECT_EQ(Count(VYR_MSG_SEMAPHORE), 1);
}

// ---------------------------------------------------------------- the stop button

struct StopCase {
  const char* name;
  bool batch;
  // One for each of the three passes in batch mode and none in single mode, though the stop flag
  // is set in both.
  int expectedStopBatch;
};

class StopButtonTest : public ScanPagesTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopButtonTest, StopBatchOncePerPassSeenInBatchModeOnly) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.batch = GetParam().batch;
  settings.maxDocuments = 3;
  ApplyScanSettings(*scan, settings);
  AddSheets(3, kGrayLine * 10);
  // Held through the batch: every pass sees it.
  scanner.HoldPanel({0x40, 0, 0, 0, 0, 0, 0, 0});
  // A known start time lets the stop tick be checked.
  clock.Set(777000);
  RunBatch();
  EXPECT_TRUE(scan->IsScanStop());
  // The subtraction is unsigned, so a tick from before 777000 wraps to a huge value and fails as
  // well. This one comparison checks both ends of the range.
  EXPECT_EQ(scan->ScanStopTick() - 777000u < 60000u, true);
  EXPECT_EQ(CountCommands(kStopBatch), GetParam().expectedStopBatch);
}

INSTANTIATE_TEST_SUITE_P(Modes, StopButtonTest,
                         ::testing::Values(StopCase{"batch", true, 3}, StopCase{"single", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanPagesTest, AStopPressedOnTheSecondSheetSendsStopBatchOnce) {
  Gray(3);
  AddSheets(3, kGrayLine * 10);
  // The panel shows the button for the second sheet only, while the stop flag stays set
  // afterwards. One command in three passes shows that sending follows the panel and not the flag.
  scanner.PressPanelAt(2, {0x40, 0, 0, 0, 0, 0, 0, 0});
  RunBatch();
  EXPECT_TRUE(scan->IsScanStop());
  EXPECT_EQ(CountCommands(kStopBatch), 1);
  // The pass goes on, and so does the batch: the scanner ends it.
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 3);
}

TEST_F(ScanPagesTest, NoStopButtonLeavesTheFlagClear) {
  Gray(2);
  AddSheets(2, kGrayLine * 10);
  RunBatch();
  EXPECT_FALSE(scan->IsScanStop());
  EXPECT_EQ(CountCommands(kStopBatch), 0);
}

// ---------------------------------------------------------------- the host's abort

TEST_F(ScanPagesTest, AnAbortMidPageGoesInFrontWithinOneBlock) {
  Gray(0);
  // Five blocks on the first sheet and another sheet behind it leave plenty still to read, so a
  // single image message can only come from the abort.
  AddSheets(2, static_cast<uint64_t>(kGrayLine) * kGrayBlockLines * 5);
  // The second image READ waits until the host has unloaded.
  std::shared_ptr<scansim::Latch> latch = scanner.Hold(kImageRead);
  // The thread is started directly, not through RunBatch, because the test has to act while the
  // batch is running. The hold must already be in place by then.
  ASSERT_TRUE(scan->StartThread());
  // Returns once the image read has reached the simulator, so the abort arrives during a read and
  // not before the page.
  ASSERT_TRUE(latch->WaitEntered());
  scan->SetAbort(true);
  // The abort must be set before the release. In the other order the loop could finish the block
  // and send another read before it saw the abort.
  latch->Release();
  ASSERT_TRUE(scan->WaitForBatchDone());
  // The threads have to be finished before the messages are examined, or the list could still be
  // growing.
  scan->WaitVSThreads();
  const std::vector<uint32_t> types = TypesOf(Messages());
  // The abort jumps the queue; the block read when it came is the page's
  // only one, no image done, no results, no semaphore, no second READ.
  EXPECT_EQ(std::count(types.begin(), types.end(), VYR_MSG_ABORT), 1);
  EXPECT_EQ(std::count(types.begin(), types.end(), VYR_MSG_IMAGE), 1);
  EXPECT_EQ(std::count(types.begin(), types.end(), VYR_MSG_IMAGE_DONE), 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), VYR_MSG_IMAGEINFO_START), 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), VYR_MSG_SEMAPHORE), 0);
  EXPECT_EQ(types.back(), VYR_MSG_BATCH_DONE);
  EXPECT_EQ(CountCommands(kImageRead), 1);
  EXPECT_TRUE(scan->IsBatchDone());
}

// ---------------------------------------------------------------- threads and counters

TEST_F(ScanPagesTest, APrescanRunsNoBandThreadAndAResamplingPageFilter) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.maxDocuments = 1;
  settings.prescanDriver = true;
  ApplyScanSettings(*scan, settings);
  // Both answers follow from the applied settings, so they can be asked before the batch starts.
  EXPECT_FALSE(scan->IsEditImageThreadNeeded());
  EXPECT_TRUE(scan->IsResamplingPageFilterNeeded());
  AddSheets(1, kGrayLine * 10);
  RunBatch();
  // Index 3 is the last of the opening messages. The resampling filter travels under the same tag
  // as the normal page filter, so the host's side sees no difference in the order.
  EXPECT_EQ(Messages()[3].tag, VYR_PAGEFILTER_OBJECT);
}

// Without its page filter a prescan's page could only go to the host
// unprocessed: the batch fails with an internal error before any sheet.
TEST_F(ScanPagesTest, APrescanWhosePageFilterCannotBeMadeFailsTheBatch) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.prescanDriver = true;
  ApplyScanSettings(*scan, settings);
  // Makes the creation of the filter fail while the settings still demand it.
  scan->noResamplingFilter = true;
  AddSheets(1, kGrayLine * 10);
  RunBatch();
  const std::vector<Seen> seen = Messages();
  for (const Seen& message : seen) {
    // A tag pointer message without its payload would pass the missing filter on unnoticed, so
    // neither an empty message nor a page filter message may be queued.
    EXPECT_FALSE(message.type == VYR_MSG_TAG_POINTER && !message.hasPayload) << "a message without its filter";
    EXPECT_FALSE(message.type == VYR_MSG_TAG_POINTER && message.tag == VYR_PAGEFILTER_OBJECT);
  }
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2].type, VYR_MSG_ERROR);
  EXPECT_EQ(SenseText(seen[seen.size() - 2].sense), "7/01h/00h");
  EXPECT_EQ(seen.back().type, VYR_MSG_BATCH_DONE);
  EXPECT_EQ(CountCommands(kImageRead), 0) << "no sheet is read";
}

TEST_F(ScanPagesTest, APrescanTheScannerDoesTakesTheNormalPageFilter) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.prescanDriver = true;
  // With both flags set the band thread stays off as in any prescan, but the resampling filter is
  // no longer needed. Only the driver flag on its own asks for it.
  settings.prescanScanner = true;
  ApplyScanSettings(*scan, settings);
  EXPECT_FALSE(scan->IsEditImageThreadNeeded());
  EXPECT_FALSE(scan->IsResamplingPageFilterNeeded());
}

TEST_F(ScanPagesTest, WithoutPrescanTheBandThreadRuns) {
  Gray(1);
  EXPECT_TRUE(scan->IsEditImageThreadNeeded());
  EXPECT_FALSE(scan->IsResamplingPageFilterNeeded());
}

TEST_F(ScanPagesTest, TheScanAheadCounterIsLeftAsOftenAsEnteredAlsoAfterAThrow) {
  if (!scan->ScannerCounter().IsLoaded()) GTEST_SKIP() << "the counter library is not beside the tests";
  // Enter returns the count after entering, so one less is the count before, and Leave puts it
  // back. With a count of 2, Enter gives 3 and the result is 2. If Enter gives no value the result
  // is -101, which no real count matches.
  const auto countNow = [this] {
    const std::optional<int32_t> after = scan->ScannerCounter().Enter();
    scan->ScannerCounter().Leave();
    return after.value_or(-100) - 1;
  };
  // Later counts are compared with this one and not with 0, so the test does not depend on the
  // counter starting empty.
  const int32_t before = countNow();
  settings.duplex = true;
  settings.composition = CVyrWindowData::kCompositionGray;
  ApplyScanSettings(*scan, settings);
  AddSheets(2, 2 * kGrayLine * 10);
  RunBatch();
  EXPECT_EQ(scan->ScannerCounter().GetIdentifier(), 1u);
  EXPECT_EQ(countNow(), before);
  // A pass that throws (its page-limit wait fails) leaves it too.
  scan = std::make_unique<ScanUnderTest>();
  Connect(*scan, scanner, maxTransferLength);
  ASSERT_TRUE(scan->Initialize());
  ApplyScanSettings(*scan, settings);
  scan->failPageWait = true;
  AddSheets(1, 2 * kGrayLine * 10);
  RunBatch();
  EXPECT_EQ(Errors(), std::vector<std::string>{"7/01h/00h"});
  // The count is back where it was before either batch, so the pass that threw also left the
  // counter on its way out. An entry left behind would make this one higher.
  EXPECT_EQ(countNow(), before);
}

}  // namespace
}  // namespace acqtest
