// The Korrix output stage: the page's side and window, the scanned length,
// the kept slant and paper-size results and the scanned-area READ.
#include <gtest/gtest.h>

#include <array>

#include "OutputStageTestSupport.h"
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrVS.h"

namespace {

using stagetest::MakeImage;
using stagetest::NotifyRecorder;
using stagetest::PointerMessage;

// Drives the output stage by hand: a test queues messages, steps them with ProcessMessage or lets
// a read pump the queue, then checks what the stage reports. The queue, the stage and the window
// data are shared through the fixture. SetUpWindows has to run before ReadArea wherever the reply
// should describe a window, because offsets and width are taken from the window while the length
// comes from the scanned lines. The side and window in force are those of the last message that
// named them, so that message goes in ahead of the results or the READ.
class KorrixStage : public stagetest::StageFixture {
 protected:
  // A front window and two back windows; the back's second window asks
  // AutoSize when `autoSize`.
  void SetUpWindows(bool autoSize) {
    SetMUD(1200);
    SetCount(CVyrSetting::FRONT, 1);
    SetCount(CVyrSetting::BACK, 2);
    // The three windows differ in offset (120, 240, 360) and width (10200, 9000, 8000), so a reply
    // shows by its numbers which window it was built from.
    MakeWindow(*Model().WindowDataAt(CVyrSetting::DRIVER, 0, 0), 300, 300, 0, 120, 10200, 14000);
    MakeWindow(*Model().WindowDataAt(CVyrSetting::DRIVER, 1, 0), 300, 300, 0, 240, 9000, 14000);
    MakeWindow(*Model().WindowDataAt(CVyrSetting::DRIVER, 1, 1), 300, 300, 0, 360, 8000, 14000);
    for (uint32_t side = 0; side < 2; ++side) {
      for (uint32_t w = 0; w < (side == 0 ? 1u : 2u); ++w) {
        CVyrDefineScanModeData& page = *Model().ReadControlAt(CVyrSetting::DRIVER, side, w);
        MakePage(page, CVyrDefineScanModeData::kPageReadControl);
        // All three windows get the same AutoSize value. A failed ASSERT here leaves only this
        // helper; the calling test runs on.
        ASSERT_TRUE(page.SetValue(CVyrDefineScanModeData::AutoSize, autoSize ? 1 : 0));
      }
    }
  }

  // Returns the whole 16-byte buffer even for a shorter transfer, and the stage's return code
  // through `code`. The 0xEE fill makes bytes the stage did not write stand out from zeros it did
  // write.
  std::array<uint8_t, 16> ReadArea(int32_t& code, uint32_t length = 16) {
    std::array<uint8_t, 16> reply;
    reply.fill(0xEE);
    code = m_stage->ReadScannedArea(reply.data(), length);
    return reply;
  }

  // Reads a big-endian 32-bit field: 00 00 27 D8 gives 10200. The bytes are widened before the
  // shift because a byte of 80h or more shifted by 24 would not fit a signed int. `at` may be 12
  // at most.
  static uint32_t Field(const std::array<uint8_t, 16>& reply, size_t at) {
    return uint32_t{reply[at]} << 24 | uint32_t{reply[at + 1]} << 16 | uint32_t{reply[at + 2]} << 8 | reply[at + 3];
  }
};

struct LengthCase {
  int32_t lines;
  int32_t xres;
  int32_t yres;
  uint32_t length;
};

// The parameter comes in through WithParamInterface because KorrixStage already is a test fixture;
// TestWithParam would bring in a second Test base.
class ScannedLength : public KorrixStage, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ScannedLength, LinesBecomeLengthThroughTheResolutionDownThePage) {
  const LengthCase c = GetParam();
  SetMUD(1200);
  // Two chunks of the page; the length is their sum.
  Push(new CVyrMsg(VYR_MSG_IMAGE_START));
  Push(stagetest::ImageMessage(VYR_MSG_IMAGE, MakeImage(8, c.lines / 2, 8, 1, 0, 0, c.xres, c.yres)));
  // Subtracting the first half, instead of halving again, keeps the sum equal to c.lines for an
  // odd count too.
  Push(stagetest::ImageMessage(VYR_MSG_IMAGE, MakeImage(8, c.lines - c.lines / 2, 8, 2, 0, 0, c.xres, c.yres)));
  uint8_t byte = 0;
  ASSERT_EQ(m_stage->raw_ReadImage(&byte, 1), 0);  // starts the page and pumps its first chunk
  // The one-byte read is satisfied by the first chunk, so the second is still queued and needs its
  // own step before the sum is complete.
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetScannedLength(), c.length);
  Push(new CVyrMsg(VYR_MSG_IMAGE_START));
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetScannedLength(), 0u) << "each page starts at 0";
}

// The length is lines * 1200 / yres: 600 * 1200 / 300 = 2400, and 1200 at 600. The third row
// doubles only xres and stays at 2400. A yres of 0 has to give 0 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(Rows, ScannedLength,
                         ::testing::Values(LengthCase{600, 300, 300, 2400}, LengthCase{600, 300, 600, 1200},
                                           LengthCase{600, 600, 300, 2400}, LengthCase{600, 300, 0, 0}));

TEST_F(KorrixStage, SideAndWindowComeFromThePreImageInformation) {
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1, 1, 1)}, 1, 1));
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetCurrentSide(), 1u);
  EXPECT_EQ(m_stage->GetCurrentWindowId(), 1u);
}

TEST_F(KorrixStage, SlantAndPaperSizeAreKeptUntilThePageEnds) {
  // The result messages below name no side, so this tag decides that they are filed under side 1
  // and that side 0 stays empty.
  Push(new CVyrTagLongMsg(VYR_SCANSIDE, 1));
  Push(PointerMessage(VYR_DETECT_SLANT_RESULT, new DETECTSLANTRESULT()));
  Push(PointerMessage(VYR_DETECT_PAPER_SIZE_RESULT, new PAPERSIZERESULT()));
  Push(PointerMessage(VYR_AUTO_SIZE_RESULT, new AUTOSIZERESULT()));
  // One step for each queued message: the side tag and three results.
  for (int i = 0; i < 4; ++i) m_stage->ProcessMessage();
  EXPECT_NE(m_stage->GetSlantResult(1), nullptr);
  EXPECT_EQ(m_stage->GetSlantResult(0), nullptr);
  EXPECT_NE(m_stage->GetPaperSizeResult(), nullptr);
  EXPECT_NE(m_stage->GetAutoSizeResult(1), nullptr) << "the base's results are kept as well";
  Push(new CVyrImageInfoEndMsg());
  m_stage->ProcessMessage();
  EXPECT_EQ(m_stage->GetSlantResult(1), nullptr);
  EXPECT_EQ(m_stage->GetPaperSizeResult(), nullptr);
  EXPECT_EQ(m_stage->GetAutoSizeResult(1), nullptr);

  Push(PointerMessage(VYR_DETECT_SLANT_RESULT, new DETECTSLANTRESULT()));
  Push(PointerMessage(VYR_DETECT_PAPER_SIZE_RESULT, new PAPERSIZERESULT()));
  m_stage->ProcessMessage();
  m_stage->ProcessMessage();
  PushBatchDone();
  // The second way results are dropped: the abort has to clear them although no end-of-page
  // message came.
  m_stage->AbortProcess();
  EXPECT_EQ(m_stage->GetSlantResult(1), nullptr);
  EXPECT_EQ(m_stage->GetPaperSizeResult(), nullptr);
}

TEST_F(KorrixStage, WithAutoSizeOffTheReplyIsZerosAtOnce) {
  SetUpWindows(false);
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1)}));
  const int32_t queued = m_queue.GetCount();
  // Starts at a value the test does not expect, so the 0 checked below must come from the call.
  int32_t code = -1;
  const std::array<uint8_t, 16> reply = ReadArea(code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(reply, (std::array<uint8_t, 16>{}));
  EXPECT_EQ(m_queue.GetCount(), queued) << "the queue is left alone";
}

TEST_F(KorrixStage, AWindowWithoutHostBlocksCountsAsAutoSizeOff) {
  SetUpWindows(true);
  // Window 7 was never set up. AutoSize is on in the windows that were, so a zero reply can only
  // come from the lookup of this one.
  PushSide(stagetest::SideOf({MakeImage(8, 2, 8, 1, 1, 7)}, 1, 7));
  m_stage->ProcessMessage();  // the pre-image information names window 7
  const int32_t queued = m_queue.GetCount();
  int32_t code = -1;
  EXPECT_EQ(ReadArea(code), (std::array<uint8_t, 16>{}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(m_queue.GetCount(), queued);
}

TEST_F(KorrixStage, WithAutoSizeTheReplyDescribesTheBackWindowAndThePageStaysWhole) {
  SetUpWindows(true);
  CVyrImageRasterAndInformation* image = MakeImage(16, 600, 8, 5, 1, 1);
  // Copied before the image goes into the queue, to compare with the page fetched after the READ.
  const std::vector<uint8_t> bytes = stagetest::BytesOf(*image);
  // The scanner's results travel inside the page's image.
  PAPERSIZERESULT paper;
  image->SetPaperSizeResult(&paper);
  MARGINRESULT margin;
  image->SetMarginResult(&margin);
  PushSide(stagetest::SideOf({image}, 1, 1));
  m_stage->ProcessMessage();  // pre-image information: back, window 1

  int32_t code = -1;
  const std::array<uint8_t, 16> reply = ReadArea(code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Field(reply, 0), 0u);
  // 360 and 8000 belong to the back's window 1; its window 0 would give 240 and 9000.
  EXPECT_EQ(Field(reply, 4), 360u);
  EXPECT_EQ(Field(reply, 8), 8000u);
  EXPECT_EQ(Field(reply, 12), 2400u);
  ASSERT_NE(m_stage->GetCurrentImage(), nullptr);
  EXPECT_FALSE(m_stage->GetCurrentImage()->IsStored()) << "the READ stopped once the results were in";

  // The READ has already pumped part of this page, yet the fetch must still deliver all its bytes
  // from the first one.
  IVSImageData* page = Fetch();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetSize(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(std::vector<uint8_t>(page->GetBuffer(), page->GetBuffer() + page->GetSize()), bytes);
  page->Release();
}

TEST_F(KorrixStage, TaggedResultsCountAndAShortTransferGetsTheFieldsThatFit) {
  SetUpWindows(true);
  Push(new CVyrMsg(VYR_MSG_IMAGE_START));
  Push(stagetest::ImageMessage(VYR_MSG_IMAGE, MakeImage(8, 300, 8, 1)));
  // Here the results come as messages of their own behind the image, not inside it.
  Push(PointerMessage(VYR_DETECT_PAPER_SIZE_RESULT, new PAPERSIZERESULT()));
  Push(PointerMessage(VYR_MARGIN_RESULT, new MARGINRESULT()));
  int32_t code = -1;
  // Ten bytes hold the first two fields and half of the third.
  const std::array<uint8_t, 16> reply = ReadArea(code, 10);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Field(reply, 4), 120u);
  EXPECT_EQ(reply[8], 0x00);
  EXPECT_EQ(reply[9], 0x00);  // the first half of the width 10200 (0000 27D8h)
  EXPECT_EQ(reply[10], 0xEE) << "nothing beyond the transfer";
  // The READ had to take all four messages, since the margin result it waits for is the last.
  EXPECT_EQ(m_queue.GetCount(), 0);
}

TEST_F(KorrixStage, ThePageCompleteWithoutResultsEndsTheWait) {
  SetUpWindows(true);
  PushSide(stagetest::SideOf({MakeImage(8, 150, 8, 1)}));
  int32_t code = -1;
  const std::array<uint8_t, 16> reply = ReadArea(code);
  EXPECT_EQ(code, 0);
  // 150 lines give 150 * 1200 / 300 = 600; the length is reported even though no results arrived.
  EXPECT_EQ(Field(reply, 12), 600u);
  IVSImageData* page = Fetch();
  ASSERT_NE(page, nullptr) << "the page READ collected is handed over";
  EXPECT_EQ(page->GetHeight(), 150);
  page->Release();
}

TEST_F(KorrixStage, TheBatchEndingFirstGivesNoPaperAndTellsTheHost) {
  SetUpWindows(true);
  NotifyRecorder recorder;
  VyrScannerRef object = GetVirtualScan();
  ASSERT_NE(object, nullptr);
  object->SetNotifyErrorInfo(&NotifyRecorder::Callback, &recorder);
  PushBatchDone();
  int32_t code = 0;
  ReadArea(code);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(SenseIs(3, 0x3A, 0x00));
  // The host is told exactly once.
  EXPECT_EQ(recorder.codes, std::vector<int32_t>{-4999});
  // The recorder lives on this test's stack, so the callback is detached before it goes; the
  // reference is dropped before the scanner object is removed.
  object->SetNotifyErrorInfo(nullptr, nullptr);
  object.reset();
  RemoveVirtualScan();
}

TEST_F(KorrixStage, AnErrorFirstKeepsItsSenseData) {
  SetUpWindows(true);
  Push(stagetest::ErrorMessage(3, 0x8107));
  int32_t code = 0;
  ReadArea(code);
  EXPECT_EQ(code, -4999);
  // The code 8107h is split into its high byte 81h and low byte 07h. The return code is the same
  // as for a batch that ended, so only the sense data tells the two apart.
  EXPECT_TRUE(SenseIs(3, 0x81, 0x07));
}

}  // namespace
