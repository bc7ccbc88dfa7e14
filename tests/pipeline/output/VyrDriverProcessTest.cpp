// The output stage: pages assembled from the page stage's messages and
// handed over through GetImageData and READ, the waits, the abort, the
// kept results and the READ dump.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "OutputStageTestSupport.h"
#include "common/TestSupport.h"
#include "foundation/image/VyrImageRaster.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrVSLumo.h"

namespace {

using stagetest::MakeImage;
using stagetest::NotifyRecorder;
using stagetest::PointerMessage;
using stagetest::SideSet;

// The batch has begun and the queue has room for 64 messages. Pushes do not wait, so what a test
// queues before it fetches must fit. A side with one chunk and no extra results takes 7: pre-image
// information, image start, scan side, image, image done, image-info start and image-info end.
class OutputStage : public stagetest::StageFixture {};

// The record goes straight into a pointer message, and the tests do not delete it afterwards.
template <class T>
T* Record() {
  return new T();
}

// ------------------------------------------------------------ GetImageData

TEST_F(OutputStage, NullPointerAnswersMinus4501AndPopsNothing) {
  // A complete page is queued first, so a call that popped anything would show in the count.
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1)}));
  const int32_t queued = m_queue.GetCount();
  EXPECT_EQ(m_stage->GetImageData(nullptr), -4501);
  EXPECT_EQ(m_queue.GetCount(), queued);
}

TEST_F(OutputStage, BetweenBatchesEveryCallAnswersAtOnce) {
  // A stage fresh from construction is between batches.
  CVyrDriverProcess idle(&m_queue, &Model(), &m_sense, nullptr);
  // The idle stage shares its queue with the fixture's stage. A page is ready there, so the
  // refusals below come from the stage's state and not from an empty queue.
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1)}));
  const int32_t queued = m_queue.GetCount();
  IVSImageData* page = nullptr;
  EXPECT_EQ(idle.GetImageData(&page), -4999);
  EXPECT_EQ(page, nullptr);
  EXPECT_TRUE(SenseIs(5, 0x2C, 0x00));
  uint8_t buffer[4] = {};
  // The sense is cleared so that the next check proves READ sets it by itself and does not merely
  // inherit it from GetImageData.
  m_sense.SetNoSense();
  EXPECT_EQ(idle.raw_ReadImage(buffer, sizeof(buffer)), -4999);
  EXPECT_TRUE(SenseIs(5, 0x2C, 0x00));
  // The wait has its own code for the end of a batch: -5000, where GetImageData and READ answer
  // -4999.
  EXPECT_EQ(idle.WaitForImageStart(), -5000);
  EXPECT_EQ(m_queue.GetCount(), queued) << "nothing is popped between batches";
}

TEST_F(OutputStage, BatchDoneEndsTheWaitWithCommandSequenceSense) {
  // Fetch would otherwise wait for a page; the batch's end is what lets it return without one.
  PushBatchDone();
  int32_t code = 0;
  EXPECT_EQ(Fetch(&code), nullptr);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(SenseIs(5, 0x2C, 0x00));
  EXPECT_EQ(m_stage->GetPageResults(), nullptr) << "the batch's end releases the page results";
}

TEST_F(OutputStage, APageOfSeveralChunksArrivesWholeWithTheResultsOfEveryChunk) {
  CVyrImageRasterAndInformation* chunks[] = {MakeImage(16, 3, 8, 1), MakeImage(16, 2, 8, 2), MakeImage(16, 4, 8, 3)};
  // The bytes are gathered before the push because the chunks then belong to their messages.
  std::vector<uint8_t> expected;
  for (CVyrImageRasterAndInformation* chunk : chunks) {
    const std::vector<uint8_t> bytes = stagetest::BytesOf(*chunk);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // Each chunk carries a different kind of result, so the page results are complete only if the
  // stage collects from the first, the middle and the last chunk.
  AUTOSIZERESULT autoSize;
  autoSize.Width = 111;
  chunks[0]->SetAutoSizeResult(&autoSize);
  MARGINRESULT margin;
  margin.TopMargin = 22;
  chunks[1]->SetMarginResult(&margin);
  PAPERSIZERESULT paper;
  paper.Length = 333;
  chunks[2]->SetPaperSizeResult(&paper);
  PushSide(stagetest::SideOf({chunks[0], chunks[1], chunks[2]}));

  IVSImageData* page = Fetch();
  ASSERT_NE(page, nullptr);
  // The chunks have 3, 2 and 4 lines, joined in the order they were sent.
  EXPECT_EQ(page->GetHeight(), 9);
  EXPECT_EQ(page->GetWidth(), 16);
  ASSERT_EQ(page->GetSize(), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(std::vector<uint8_t>(page->GetBuffer(), page->GetBuffer() + page->GetSize()), expected);
  const DETECTEDINFORMATION* results = m_stage->GetPageResults();
  ASSERT_NE(results, nullptr);
  ASSERT_NE(results->pAutoSizeResult, nullptr);
  ASSERT_NE(results->pMarginResult, nullptr);
  ASSERT_NE(results->pPaperSizeResult, nullptr);
  EXPECT_EQ(results->pAutoSizeResult->Width, 111);
  EXPECT_EQ(results->pMarginResult->TopMargin, 22);
  EXPECT_EQ(results->pPaperSizeResult->Length, 333);
  ASSERT_NE(results->pImageInfo, nullptr);
  // The image information describes the assembled page, not its last chunk. Its data pointer is
  // null, so pixels are reached through the page alone.
  EXPECT_EQ(results->pImageInfo->lHeight, 9);
  EXPECT_EQ(results->pImageInfo->lpData, nullptr);
  page->Release();
  EXPECT_EQ(m_stage->GetCurrentImage(), nullptr) << "the host owns the page";
}

TEST_F(OutputStage, ResultsSharedWithThePageSurviveItsRelease) {
  CVyrImageRasterAndInformation* image = MakeImage(8, 2, 8, 1);
  MARGINRESULT margin;
  margin.LeftMargin = 7;
  image->SetMarginResult(&margin);
  PushSide(stagetest::SideOf({image}));
  IVSImageData* page = Fetch();
  ASSERT_NE(page, nullptr);
  // The release comes before the results are read: the stage must keep its own hold on them after
  // the host has given the page back.
  page->Release();
  const DETECTEDINFORMATION* results = m_stage->GetPageResults();
  ASSERT_NE(results, nullptr);
  ASSERT_NE(results->pMarginResult, nullptr);
  EXPECT_EQ(results->pMarginResult->LeftMargin, 7);
}

// A row pairs the stored filter record with the page sent. cbSize is the length the record claims,
// and it decides whether the flavour byte counts: 282 just includes it, 281 just misses it.
struct FlavourCase {
  uint64_t cbSize;
  uint8_t flavourByte;
  int32_t bpp;
  int32_t side;
  int32_t window;
  bool inverted;
};

class Flavour : public stagetest::StageFixture, public ::testing::WithParamInterface<FlavourCase> {};

TEST_P(Flavour, OneBitPagesAreInvertedOnlyWhenTheirWindowAsksFlavourOne) {
  const FlavourCase c = GetParam();
  // The front has one window and the back two, so back window 1 exists, while side 5 and window 9
  // do not. Such a page must still arrive, not inverted.
  SetCount(CVyrSetting::FRONT, 1);
  SetCount(CVyrSetting::BACK, 2);
  SCANFILTERSETTINGS record{};
  record.cbSize = c.cbSize;
  record.bBinaryPixelFlavor1 = c.flavourByte;
  // The record is stored for back window 1 in every row. The rows change the side or window the
  // page names, which tests the lookup.
  ASSERT_TRUE(Model().StoreScanFilterSettings(CVyrSetting::DRIVER, CVyrSetting::BACK, 1, &record));
  CVyrImageRasterAndInformation* image = MakeImage(16, 2, c.bpp, 0x0F, c.side, c.window);
  const std::vector<uint8_t> original = stagetest::BytesOf(*image);
  PushSide(stagetest::SideOf({image}, c.side, c.window));

  IVSImageData* page = Fetch();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetSize(), static_cast<int32_t>(original.size()));
  const uint8_t* bytes = page->GetBuffer();
  for (size_t i = 0; i < original.size(); ++i) {
    // The first byte is 0x0F and becomes 0xF0 when inverted. The cast is needed because ~ works on
    // int: ~0x0F would be -16, which equals no byte.
    ASSERT_EQ(bytes[i], c.inverted ? static_cast<uint8_t>(~original[i]) : original[i]) << "byte " << i;
  }
  page->Release();
}

INSTANTIATE_TEST_SUITE_P(Rows, Flavour,
                         ::testing::Values(FlavourCase{320, 1, 1, 1, 1, true},     // the window asks flavour 1
                                           FlavourCase{282, 1, 1, 1, 1, true},     // the shortest record with the byte
                                           FlavourCase{281, 1, 1, 1, 1, false},    // the byte lies beyond the record
                                           FlavourCase{320, 0, 1, 1, 1, false},    // flavour 0 asked
                                           FlavourCase{320, 1, 8, 1, 1, false},    // gray pages have no flavour
                                           FlavourCase{320, 1, 1, 1, 0, false},    // another window's record
                                           FlavourCase{320, 1, 1, 5, 1, false},    // a side the model lacks
                                           FlavourCase{320, 1, 1, 1, 9, false}));  // a window the side lacks

TEST_F(OutputStage, AnAppendRefusedForMemoryGivesMinus4999WithSense5_55_00) {
  struct Refuse {
    static bool Append(CVyrImageRaster::AllocationStep step, uint32_t) {
      // Just the append step is refused. Creating the test image and the other allocation steps go
      // on as usual, so the failure arises where the stage joins a chunk to its page.
      return step != CVyrImageRaster::AllocationStep::AppendBlock;
    }
  };
  CVyrImageRaster::SetAllocationHookForTesting(&Refuse::Append);
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1)}));
  int32_t code = 0;
  EXPECT_EQ(Fetch(&code), nullptr);
  // The hook is global to the raster class, so it is removed before the test ends. The check above
  // it is not fatal, so this line is reached even if that fails.
  CVyrImageRaster::SetAllocationHookForTesting(nullptr);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(SenseIs(5, 0x55, 0x00));
}

TEST_F(OutputStage, AnImageMessageWithoutImageIsAnInternalError) {
  std::atomic<uint32_t> errorWord{0};
  m_stage->SetErrorThreadIdPointer(&errorWord);
  // The messages are pushed one by one because SideOf describes whole, well-formed sides.
  Push(stagetest::ImageMessage(VYR_MSG_IMAGE_START, nullptr));
  Push(stagetest::ImageMessage(VYR_MSG_IMAGE, nullptr));
  // The batch's end gives Fetch a way out of its wait, however the message without an image is
  // handled.
  PushBatchDone();
  int32_t code = 0;
  EXPECT_EQ(Fetch(&code), nullptr);
  EXPECT_EQ(code, -4999);
  EXPECT_NE(errorWord.load(), 0u) << "the stage recorded its failure";
}

TEST_F(OutputStage, AnImageWithoutPixelsIsNoPage) {
  PushSide(stagetest::SideOf({}));
  int32_t code = 0;
  EXPECT_EQ(Fetch(&code), nullptr);
  // A page without pixels has a code of its own, so a host can tell it from the end of the batch
  // or an error, which give -4999.
  EXPECT_EQ(code, -4996);
}

TEST_F(OutputStage, AnErrorFromAnotherStageGivesItsSenseData) {
  Push(stagetest::ErrorMessage(3, 0x8001));
  int32_t code = 0;
  EXPECT_EQ(Fetch(&code), nullptr);
  EXPECT_EQ(code, -4999);
  // The low byte of 0x8001 is the ASCQ, the high byte the ASC.
  EXPECT_TRUE(SenseIs(3, 0x80, 0x01));
}

// ------------------------------------------------------------ kept results

TEST_F(OutputStage, TaggedResultsAreKeptPerSideUntilTheirPageEnds) {
  auto* autoSize = Record<AUTOSIZERESULT>();
  autoSize->Width = 5;
  // The side comes first because results are filed under the side current at their arrival: the
  // auto-size result is then found for side 1 and not for side 0.
  Push(new CVyrTagLongMsg(VYR_SCANSIDE, 1));
  Push(PointerMessage(VYR_AUTO_SIZE_RESULT, autoSize));
  Push(PointerMessage(VYR_MARGIN_RESULT, Record<MARGINRESULT>()));
  Push(PointerMessage(VYR_DETECT_COLOR_OR_GRAY_RESULT, Record<COLORORGRAYRESULT>()));
  Push(PointerMessage<MARGINRESULT>(VYR_MARGIN_RESULT, nullptr));  // no payload: keeps nothing
  Push(new CVyrMsg(VYR_MSG_IMAGE_START));
  // Six messages were pushed and six are processed: the side, four results and the image start.
  // The start of an image therefore does not drop what was kept before it.
  for (int i = 0; i < 6; ++i) m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetCurrentSide(), 1u);
  ASSERT_NE(m_stage->GetAutoSizeResult(1), nullptr);
  EXPECT_EQ(m_stage->GetAutoSizeResult(1)->Width, 5);
  EXPECT_EQ(m_stage->GetAutoSizeResult(0), nullptr);
  // The margin result is asked for without a side, unlike the auto-size and colour results.
  EXPECT_NE(m_stage->GetMarginResult(), nullptr) << "a message without payload left the kept one";
  EXPECT_NE(m_stage->GetColorOrGrayResult(1), nullptr);

  // The end of the image information is the point where auto-size and margin results are dropped.
  Push(new CVyrImageInfoEndMsg());
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetAutoSizeResult(1), nullptr);
  EXPECT_EQ(m_stage->GetMarginResult(), nullptr);
  EXPECT_NE(m_stage->GetColorOrGrayResult(1), nullptr) << "colour results stay until the front comes again";
  Push(new CVyrTagLongMsg(VYR_SCANSIDE, 0));
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetColorOrGrayResult(1), nullptr);
}

TEST_F(OutputStage, ScanSideTwoLeavesTheSide) {
  // Each pair is the value sent and the side expected after it. The 2 is sent once after 1 and
  // once after 0, which shows that it keeps the side rather than setting a fixed one.
  for (const auto& [value, side] : {std::pair{1u, 1u}, std::pair{2u, 1u}, std::pair{0u, 0u}, std::pair{2u, 0u}}) {
    Push(new CVyrTagLongMsg(VYR_SCANSIDE, value));
    m_stage->ProcessMessage();
    EXPECT_EQ(m_stage->GetCurrentSide(), side) << "value " << value;
  }
}

TEST_F(OutputStage, TheContinueScanAnswerIsKeptAndClearedAtBatchStart) {
  SCANNINGRESULT answer;
  answer.dwAnswer = SCANNINGRESULT::kContinueScanSaveContinue;
  Push(new CVyrScanningResultMsg(&answer));
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetScanningResult().dwAnswer, SCANNINGRESULT::kContinueScanSaveContinue);
  EXPECT_EQ(m_stage->GetScanningResult().cbSize, 16u);
  // The new batch's start clears the answer, so a choice made for one batch does not carry over
  // into the next.
  Push(new CVyrMsg(VYR_MSG_BATCH_START));
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetScanningResult().dwAnswer, 0u);
}

// ------------------------------------------------------------ READ

std::vector<uint8_t> Read(CVyrDriverProcess& stage, uint32_t length, int32_t& code) {
  // The buffer is filled with 0xEE first, so bytes that were not delivered do not pass for zeros
  // of the page.
  std::vector<uint8_t> bytes(length, 0xEE);
  code = stage.raw_ReadImage(bytes.data(), length);
  return bytes;
}

TEST_F(OutputStage, ReadOfExactlyThePageThenResidueOfTheWholeLengthThenTheNextPage) {
  CVyrImageRasterAndInformation* first = MakeImage(10, 5, 8, 1);
  CVyrImageRasterAndInformation* second = MakeImage(10, 3, 8, 2);
  const std::vector<uint8_t> firstBytes = stagetest::BytesOf(*first);
  const std::vector<uint8_t> secondBytes = stagetest::BytesOf(*second);
  PushSide(stagetest::SideOf({first}));
  PushSide(stagetest::SideOf({second}));

  int32_t code = 0;
  // The page is 10 * 5 = 50 bytes. A READ that takes all of them succeeds and does not yet report
  // that the page is used up.
  EXPECT_EQ(Read(*m_stage, 50, code), firstBytes);
  EXPECT_EQ(code, 0);
  Read(*m_stage, 20, code);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(m_sense.IsILISet());
  // The second READ finds nothing left, so the whole 20 is residue. It also closes the page;
  // without it the third READ could not begin the second one.
  EXPECT_EQ(m_sense.GetValue(CVyrRequestSenseData::Information), 20u);
  EXPECT_EQ(Read(*m_stage, 30, code), secondBytes) << "the READ after the residue starts the next page";
  EXPECT_EQ(code, 0);
}

TEST_F(OutputStage, AShortReadDeliversTheRestWithItsResidueAndTellsTheHost) {
  NotifyRecorder recorder;
  VyrScannerRef object = GetVirtualScan();
  ASSERT_NE(object, nullptr);
  object->SetNotifyErrorInfo(&NotifyRecorder::Callback, &recorder);
  struct Clock {
    static uint32_t Now() { return 123456; }
  };
  // The tick source is fixed so that the time stored at the page's end can be compared exactly.
  vyr::platform::SetTickSourceForTesting(&Clock::Now);

  CVyrImageRasterAndInformation* image = MakeImage(20, 5, 8, 4);
  const std::vector<uint8_t> bytes = stagetest::BytesOf(*image);
  PushSide(stagetest::SideOf({image}));
  int32_t code = 0;
  Read(*m_stage, 40, code);
  ASSERT_EQ(code, 0);
  // Of 100 bytes 40 are gone, so this READ delivers 60 and leaves 40 of its length as residue. The
  // answer is -4999 although data came, so a host must look at the residue before it discards the
  // buffer.
  std::vector<uint8_t> rest = Read(*m_stage, 100, code);
  // The tick source is shared by the whole process and is put back as soon as the READ is done.
  vyr::platform::SetTickSourceForTesting(nullptr);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(std::equal(bytes.begin() + 40, bytes.end(), rest.begin()));
  EXPECT_TRUE(m_sense.IsILISet());
  EXPECT_EQ(m_sense.GetValue(CVyrRequestSenseData::Information), 40u);
  EXPECT_EQ(recorder.codes, std::vector<int32_t>{-4999});
  // The cast to a reference throws if the scanner object is of another type, which fails the test.
  EXPECT_EQ(dynamic_cast<CVyrVSLumo&>(*object).GetLastPageTime(), 123456u);
  // The callback holds the address of the local recorder and is cleared before that goes. The
  // test's own reference is given up before the object is removed.
  object->SetNotifyErrorInfo(nullptr, nullptr);
  object.reset();
  RemoveVirtualScan();
}

TEST_F(OutputStage, ReadAfterAnErrorGivesMinus4999) {
  Push(stagetest::ErrorMessage(3, 0x8000));
  int32_t code = 0;
  Read(*m_stage, 10, code);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(SenseIs(3, 0x80, 0x00));
}

// ------------------------------------------------------------ waits and abort

TEST_F(OutputStage, WaitForImageStartAnswersAtTheStartOfAPage) {
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1)}));
  // The wait consumes messages up to the image start and no further. The image itself stays queued
  // for the GetImageData or READ that follows.
  EXPECT_EQ(m_stage->WaitForImageStart(), 0);
  EXPECT_GT(m_queue.GetCount(), 0) << "the rest of the page waits in the queue";
}

TEST_F(OutputStage, WaitForImageStartAtTheEndOrAfterAnErrorTellsTheHost) {
  NotifyRecorder recorder;
  VyrScannerRef object = GetVirtualScan();
  ASSERT_NE(object, nullptr);
  object->SetNotifyErrorInfo(&NotifyRecorder::Callback, &recorder);
  PushBatchDone();
  EXPECT_EQ(m_stage->WaitForImageStart(), -5000);
  // The batch's end has put the stage between batches, where it answers -5000 without popping.
  // Reset begins a new batch so that the error message is read at all.
  m_stage->Reset();
  Push(stagetest::ErrorMessage(3, 0x8101));
  EXPECT_EQ(m_stage->WaitForImageStart(), -4999);
  EXPECT_TRUE(SenseIs(3, 0x81, 0x01));
  // Each failed wait notifies once, with the same code it returns.
  EXPECT_EQ(recorder.codes, (std::vector<int32_t>{-5000, -4999}));
  object->SetNotifyErrorInfo(nullptr, nullptr);
  object.reset();
  RemoveVirtualScan();
}

TEST_F(OutputStage, AbortLeavesNoPageResultOrMessage) {
  SCANNINGRESULT answer;
  answer.dwAnswer = 1;
  Push(new CVyrScanningResultMsg(&answer));
  Push(PointerMessage(VYR_MARGIN_RESULT, Record<MARGINRESULT>()));
  Push(PointerMessage(VYR_AUTO_SIZE_RESULT, Record<AUTOSIZERESULT>()));
  std::vector<CVyrMsg*> page = stagetest::Messages(stagetest::SideOf({MakeImage(8, 4, 8, 1)}));
  // The last two of the 7 messages, image-info start and end, are held back, so the page results
  // are still kept when the abort comes.
  for (size_t i = 0; i + 2 < page.size(); ++i) Push(page[i]);  // the page without its end
  // These two were not handed to the queue, so the test has to delete them itself.
  for (size_t i = page.size() - 2; i < page.size(); ++i) delete page[i];
  uint8_t buffer[8];
  // 8 of the page's 32 bytes are read, which leaves a half-served current page for the abort to
  // drop.
  ASSERT_EQ(m_stage->raw_ReadImage(buffer, sizeof(buffer)), 0);  // a page is being served
  // A second page and the batch's end stay unread, so the abort also has a queue to empty.
  PushSide(stagetest::SideOf({MakeImage(8, 4, 8, 2)}));
  PushBatchDone();

  m_stage->AbortProcess();
  EXPECT_EQ(m_queue.GetCount(), 0);
  EXPECT_EQ(m_stage->GetCurrentImage(), nullptr);
  EXPECT_EQ(m_stage->GetMarginResult(), nullptr);
  EXPECT_EQ(m_stage->GetAutoSizeResult(0), nullptr);
  EXPECT_EQ(m_stage->GetScanningResult().dwAnswer, 0u);
  EXPECT_EQ(m_stage->GetCurrentSide(), 0u);
  // After the abort the stage counts as between batches, so a new batch needs a Reset.
  EXPECT_TRUE(m_stage->IsBatchEnded());
}

// ------------------------------------------------------------ flow control

TEST_F(OutputStage, TheProducerWaitsForFreePageSlotsAndGoesOnOnePagePerFetch) {
  constexpr int kSlots = 2;
  constexpr int kPages = 5;
  CVyrSemaphore pageLimit;
  // The count starts at its maximum: both page slots are free.
  ASSERT_TRUE(pageLimit.create(kSlots, kSlots));
  std::atomic<int> produced{0};
  std::thread producer([&] {
    for (int n = 0; n < kPages; ++n) {
      ASSERT_TRUE(pageLimit.wait(VYR_INFINITE));
      // A page is 7 messages plus its semaphore message. Two pages make 16, well below the queue's
      // 64, so the producer is held back by the page slots and not by a full queue.
      for (CVyrMsg* msg : stagetest::Messages(stagetest::SideOf({MakeImage(8, 2, 8, static_cast<uint8_t>(n))}))) {
        ASSERT_TRUE(m_queue.Push(msg, VYR_INFINITE));
      }
      CVyrSemaphore slot;
      // The message carries its own handle to the same semaphore. The slot travels behind its page
      // and is given back when the stage processes it.
      ASSERT_TRUE(pageLimit.Duplicate(slot));
      ASSERT_TRUE(m_queue.Push(new CVyrSemaphoreMsg(std::move(slot)), VYR_INFINITE));
      produced.fetch_add(1);
    }
    // The end follows the last semaphore message, so the stage has returned that slot before it
    // reports the end of the batch.
    ASSERT_TRUE(m_queue.Push(new CVyrMsg(VYR_MSG_BATCH_DONE), VYR_INFINITE));
  });
  // The producer takes both slots, then waits: nothing frees one until a
  // page's semaphore message reaches the sink.
  while (pageLimit.GetCount() != 0) std::this_thread::yield();
  // The count may still be below 2 here, since it rises only after a page has been pushed
  // completely.
  EXPECT_LE(produced.load(), kSlots);
  for (int n = 0; n < kPages; ++n) {
    IVSImageData* page = Fetch();
    ASSERT_NE(page, nullptr) << "page " << n;
    // The pattern's first byte is its seed, here the page number, so this checks the order of the
    // pages.
    EXPECT_EQ(page->GetBuffer()[0], static_cast<uint8_t>(n));
    page->Release();
    // Each earlier page's semaphore message has reached the sink by now
    // (this page's comes with the next fetch): one more slot per page.
    EXPECT_LE(produced.load(), n + kSlots);
  }
  int32_t code = 0;
  // This last fetch also processes the semaphore message of page 4, which the final slot count
  // depends on.
  EXPECT_EQ(Fetch(&code), nullptr);
  EXPECT_EQ(code, -4999);
  // The join comes before the totals are read, so the producer can no longer change them.
  producer.join();
  EXPECT_EQ(produced.load(), kPages);
  EXPECT_EQ(pageLimit.GetCount(), kSlots) << "every slot came back";
}

// ------------------------------------------------------------ READ dump

class ReadDump : public stagetest::StageFixture {
 protected:
  // The value that switches the dump on is written before the base SetUp builds the stage.
  void SetUp() override {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser((vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(1, "DebugVSRawBinary"), 0);
    StageFixture::SetUp();
  }
  std::string Dump(int n) const { return m_temp.File("DebugVSRawBinary" + std::to_string(n) + ".qelo"); }
  // A file that cannot be opened gives an empty vector, so a missing dump shows up as a failed
  // comparison.
  static std::vector<uint8_t> Contents(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      // The character is an int so that a byte 0xFF is not mistaken for EOF.
      int c;
      while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(file);
    }
    return bytes;
  }

  // The folder precedes the variables that use its path, and is destroyed after they have been
  // restored.
  vyrtest::TempFolder m_temp;
  vyrtest::ScopedEnvironment m_tmpdir{"TMPDIR", m_temp.Path().c_str()};
  vyrtest::ScopedEnvironment m_tmp{"TMP", m_temp.Path().c_str()};
  vyrtest::ScopedEnvironment m_tempVar{"TEMP", m_temp.Path().c_str()};
};

TEST_F(ReadDump, EachReadWritesTheNextNumberedFile) {
  CVyrImageRasterAndInformation* image = MakeImage(10, 3, 8, 9);
  const std::vector<uint8_t> bytes = stagetest::BytesOf(*image);
  PushSide(stagetest::SideOf({image}));
  int32_t code = 0;
  Read(*m_stage, 12, code);
  Read(*m_stage, 18, code);
  // The page has 30 bytes. The first READ writes its 12 to number 0, the second its 18 to number
  // 1, so a dump holds what one READ delivered, not the whole page.
  EXPECT_EQ(Contents(Dump(0)), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
  EXPECT_EQ(Contents(Dump(1)), std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
  EXPECT_FALSE(vyr::platform::FileExists(Dump(2)));
}

TEST_F(ReadDump, WithEveryNumberTakenTheLastIsWrittenAfresh) {
  // Numbers run from 0 to 99, so this loop leaves no free one.
  for (int n = 0; n <= 99; ++n) {
    std::FILE* file = std::fopen(Dump(n).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("old content", file);
    std::fclose(file);
  }
  CVyrImageRasterAndInformation* image = MakeImage(4, 1, 8, 3);
  const std::vector<uint8_t> bytes = stagetest::BytesOf(*image);
  PushSide(stagetest::SideOf({image}));
  int32_t code = 0;
  Read(*m_stage, 4, code);
  // The old file had 11 bytes and the page has 4. Equality shows that the file was cut first:
  // neither appended to nor left with an old tail.
  EXPECT_EQ(Contents(Dump(99)), bytes);
  EXPECT_FALSE(vyr::platform::FileExists(Dump(100)));
}

TEST_F(ReadDump, ADumpThatCannotBeCreatedChangesNoAnswer) {
  // These stand in front of the fixture's own variables and end first, which brings the fixture's
  // values back. The folder they name does not exist, so no dump file can be opened in it.
  vyrtest::ScopedEnvironment gone("TMPDIR", (m_temp.Path() + "/missing/").c_str());
  vyrtest::ScopedEnvironment goneTmp("TMP", (m_temp.Path() + "\\missing\\").c_str());
  CVyrImageRasterAndInformation* image = MakeImage(4, 2, 8, 3);
  const std::vector<uint8_t> bytes = stagetest::BytesOf(*image);
  PushSide(stagetest::SideOf({image}));
  int32_t code = 0;
  // The READ still delivers all 4 * 2 = 8 bytes and answers 0: the dump is an aid whose failure
  // stays invisible to the host.
  EXPECT_EQ(Read(*m_stage, 8, code), bytes);
  EXPECT_EQ(code, 0);
}

}  // namespace
