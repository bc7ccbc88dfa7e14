// The preprocess stage's message flow: what leaves the stage for a simplex
// page and for both sides of a duplex sheet, in which order, which side is
// dropped, and what the stage does without its filter.
#include <gtest/gtest.h>

#include "pipeline/PreprocTestSupport.h"

namespace {

using namespace preproctest;

const std::vector<uint32_t> kSideSet = {
    VYR_MSG_PRE_IMAGE_INFORMATION, VYR_MSG_IMAGE_START,  VYR_MSG_TAG_LONG, VYR_MSG_IMAGE, VYR_MSG_IMAGE_DONE,
    VYR_MSG_IMAGEINFO_START,       VYR_MSG_IMAGEINFO_END};

std::vector<uint32_t> Repeat(const std::vector<uint32_t>& set, int times, std::vector<uint32_t> tail = {}) {
  std::vector<uint32_t> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), set.begin(), set.end());
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

struct FlowTest : ::testing::Test {
  // 200 dpi: the sensor reorder has no ranges there, so pixels stay where
  // the blocks put them.
  void SetUp() override {
    setup.dpi = 200;
    PrepareWindows(m, setup);
  }

  // The blocks of one page (`lines` each), image done, the results' frame
  // and image-info end.
  void SendBody(StageRun& run, const std::vector<int32_t>& blockLines, bool combined, uint8_t seed = 0) {
    for (int32_t lines : blockLines) {
      const VYRIMAGEINFO record = BlockRecord(setup, lines, combined);
      run.Send(BlockMessage(record, Counting(static_cast<size_t>(lines) * record.lSync, seed)));
      seed = static_cast<uint8_t>(seed + lines * record.lSync);
    }
    run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  }
  void SendResultGroup(StageRun& run, bool scannerError = false) {
    run.Send(PlainMessage(VYR_MSG_IMAGEINFO_START));
    run.Send(ResultMessage(VYR_MARGIN_RESULT, BigEndian({1, 2, 3, 4})));
    run.Send(InfoEndMessage(scannerError));
  }
  // A combined duplex sheet: both page starts, the blocks, two result groups.
  void SendDuplexSheet(StageRun& run) {
    const VYRIMAGEINFO record = BlockRecord(setup, 4, true);
    run.SendPageStart(record, 0);
    run.SendPageStart(record, 1);
    SendBody(run, {4, 4}, true);
    SendResultGroup(run);
  }

  FilterModel m;
  PageSetup setup;
};

class SimplexBlocks : public FlowTest, public ::testing::WithParamInterface<std::vector<int32_t>> {};

// Pre-image information, image start, scan side, one image with the whole
// side, image done, image-info start, image-info end, then the semaphore,
// however many blocks the page came in.
TEST_P(SimplexBlocks, APageLeavesAsItsSevenMessagesWithOneImage) {
  StageRun run(m);
  run.SendFilter();
  run.SendPageStart(BlockRecord(setup, 1, false), 0);
  SendBody(run, GetParam(), false);
  SendResultGroup(run);
  run.Send(SemaphoreMessage());
  run.Process();

  const auto out = run.Output();
  EXPECT_EQ(TypesOf(out), Repeat(kSideSet, 1, {VYR_MSG_SEMAPHORE}));
  ASSERT_FALSE(run.Failed());
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 1u);
  int32_t lines = 0;
  for (int32_t block : GetParam()) lines += block;
  const ByteList expected = Counting(static_cast<size_t>(lines) * setup.pixels);
  ASSERT_GE(pages[0]->GetSize(), expected.size());
  EXPECT_EQ(ByteList(pages[0]->GetPtr(), pages[0]->GetPtr() + expected.size()), expected);
  EXPECT_EQ(pages[0]->GetRealImageHeight(), static_cast<uint32_t>(lines));
  EXPECT_EQ(SideOf(*pages[0]), 0);
  EXPECT_FALSE(pages[0]->IsNullMarginResult()) << "the results travel inside the image";
  EXPECT_EQ(run.Script()->coreCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(BlockCounts, SimplexBlocks,
                         ::testing::Values(std::vector<int32_t>{10}, std::vector<int32_t>{3, 3, 3, 1},
                                           std::vector<int32_t>{7, 7, 7}));

// Lines lose their padding while they are copied, and the blank lines the
// scanner thread adds after a short page count as image lines nowhere.
TEST_F(FlowTest, BlocksArePackedAndAddedLinesAreNotCountedAsReal) {
  StageRun run(m);
  run.SendFilter();
  VYRIMAGEINFO padded = BlockRecord(setup, 3, false);
  padded.lSync = static_cast<int32_t>(setup.pixels) + 4;
  run.SendPageStart(padded, 0);
  run.Send(BlockMessage(padded, Counting(3 * static_cast<size_t>(padded.lSync))));
  VYRIMAGEINFO added = padded;
  added.lHeight = 2;
  run.Send(BlockMessage(added, ByteList(2 * static_cast<size_t>(padded.lSync), 0xEE), true));
  run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  SendResultGroup(run);
  run.Process();

  const auto out = run.Output();
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 1u);
  const uint8_t* data = pages[0]->GetPtr();
  const ByteList sent = Counting(3 * static_cast<size_t>(padded.lSync));
  for (uint32_t line = 0; line < 3; ++line) {
    const uint8_t* from = sent.data() + line * padded.lSync;
    EXPECT_EQ(ByteList(data + line * setup.pixels, data + (line + 1) * setup.pixels),
              ByteList(from, from + setup.pixels))
        << "line " << line;
  }
  EXPECT_EQ(ByteList(data + 3 * setup.pixels, data + 5 * setup.pixels), ByteList(2 * setup.pixels, 0xEE));
  EXPECT_EQ(pages[0]->GetRealImageHeight(), 3u);
  EXPECT_EQ(pages[0]->GetHeight(), setup.lines) << "the page keeps the window's height";
}

// A result that arrives before its side's image start makes the page image;
// the image start then sizes it and the result stays.
TEST_F(FlowTest, AResultBeforeImageStartCreatesThePageImage) {
  StageRun run(m);
  run.SendFilter();
  run.Send(PreImageMessage(BlockRecord(setup, 1, false)));
  run.Send(ResultMessage(VYR_DETECT_PAPER_SIZE_RESULT, BigEndian({0, 0, 100, 0x7FFFFFFF})));
  run.Process();
  ASSERT_TRUE(run.Stage().m_PageImage[0].IsValid());
  run.Send(ImageStartMessage());
  run.Send(ScanSideMessage(0));
  SendBody(run, {10}, false);
  SendResultGroup(run);
  run.Process();

  const auto out = run.Output();
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 1u);
  const PAPERSIZERESULT* paper = pages[0]->GetPaperSizeResult();
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->Width, 100);
  EXPECT_EQ(paper->Length, 0x7FFFFFFF) << "an undecided length is kept as it came";
  EXPECT_EQ(pages[0]->GetHeight(), setup.lines);
}

// Until the preprocess filter arrives, image start, image and image done
// pass unchanged; an image-info end without it is an internal error.
TEST_F(FlowTest, WithoutItsFilterTheStagePassesBlocksAndFailsAtTheImageInfoEnd) {
  StageRun run(m);
  run.SendPageStart(BlockRecord(setup, 1, false), 0);
  SendBody(run, {10}, false);
  SendResultGroup(run);
  run.Process();

  const auto out = run.Output();
  EXPECT_EQ(TypesOf(out),
            (std::vector<uint32_t>{VYR_MSG_IMAGE_START, VYR_MSG_IMAGE, VYR_MSG_IMAGE_DONE, VYR_MSG_ERROR}));
  EXPECT_EQ(SenseOf(*out.back()), std::make_pair(7u, 1u));
  EXPECT_TRUE(run.Failed());
}

// A filter object that is not a preprocess filter could not preprocess any
// page: it is refused when it arrives.
TEST_F(FlowTest, ABandFilterAsPreprocessObjectIsRefused) {
  StageRun run(m);
  run.Send(FilterMessage(new TestFilter(&m.Model())));
  run.Process();
  const auto out = run.Output();
  ASSERT_EQ(TypesOf(out), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_TRUE(run.Stage().GetErrorThreadIdPointer()->load() != 0);
}

// Other pointer messages (the band and page filters) travel on.
TEST_F(FlowTest, TheBandAndPageFilterMessagesPassOn) {
  StageRun run(m);
  run.Send(new CVyrTagPtrMsg<CVyrFilter>(VYR_FILTER_OBJECT, new TestFilter(&m.Model())));
  run.Send(new CVyrTagPtrMsg<CVyrFilter>(VYR_PAGEFILTER_OBJECT, new TestFilter(&m.Model())));
  run.Process();
  EXPECT_EQ(TypesOf(run.Output()), (std::vector<uint32_t>{VYR_MSG_TAG_POINTER, VYR_MSG_TAG_POINTER}));
}

// Both sides of a sheet processed together: nothing leaves at the FIRST
// image-info end, then both sides' seven messages, the host's front first,
// also when the scanner read the back first.
struct JointCase {
  const char* name;
  bool hostBackFirst;
};

class JointDuplex : public FlowTest, public ::testing::WithParamInterface<JointCase> {};

TEST_P(JointDuplex, BothSidesLeaveAtTheSecondImageInfoEndFrontFirst) {
  MakeCombinedDuplex(m);
  if (GetParam().hostBackFirst) {
    SetHostScanSide(m, 3);
  } else {
    SetFeedWords(m, 1, 0);  // the continue-scan question joins the sides
  }
  StageRun run(m);
  run.SendFilter();
  SendDuplexSheet(run);
  run.Process();
  EXPECT_TRUE(run.Output().empty()) << "the FIRST side waits for the SECOND";

  SendResultGroup(run);
  run.Send(SemaphoreMessage());
  run.Process();
  const auto out = run.Output();
  EXPECT_EQ(TypesOf(out), Repeat(kSideSet, 2, {VYR_MSG_SEMAPHORE}));
  EXPECT_FALSE(run.Failed());
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(SideOf(*pages[0]), 0);
  EXPECT_EQ(SideOf(*pages[1]), 1);
  EXPECT_EQ(run.Script()->duplexCalls, 1);
  EXPECT_EQ(run.Stage().m_QueueSide, 0) << "the next sheet starts with FIRST again";
}

INSTANTIATE_TEST_SUITE_P(Orders, JointDuplex,
                         ::testing::Values(JointCase{"FrontFirst", false}, JointCase{"BackFirst", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without joint processing each side leaves at its own image-info end.
TEST_F(FlowTest, ASheetWithoutJointProcessingLeavesSideBySide) {
  MakeCombinedDuplex(m);
  StageRun run(m);
  run.SendFilter();
  SendDuplexSheet(run);
  run.Process();
  auto out = run.Output();
  EXPECT_EQ(TypesOf(out), kSideSet);
  ASSERT_EQ(PagesOf(out).size(), 1u);
  EXPECT_EQ(SideOf(*PagesOf(out)[0]), 0);

  SendResultGroup(run);
  run.Process();
  out = run.Output();
  EXPECT_EQ(TypesOf(out), kSideSet);
  ASSERT_EQ(PagesOf(out).size(), 1u);
  EXPECT_EQ(SideOf(*PagesOf(out)[0]), 1);
  EXPECT_EQ(run.Script()->duplexCalls, 0);
}

// The host scans one side but the scanner had to read both (here: the host
// asks its back, ScanSide 1, which is the scanner's first side) and no
// duplex filter step needs both: the order that carries the host's window,
// the FIRST, is forwarded as the host's back; the other goes, messages and
// image alike.
TEST_F(FlowTest, AOneSidedBackScanReadDuplexForwardsTheOrderOfTheHostsWindow) {
  MakeCombinedDuplex(m);
  m.SetScanData(D, false);
  SetHostScanSide(m, 1);
  StageRun run(m);
  run.SendFilter();
  SendDuplexSheet(run);
  SendResultGroup(run);
  run.Process();

  const auto out = run.Output();
  EXPECT_EQ(TypesOf(out), kSideSet);
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(run.Script()->sides.size(), 2u) << "both orders went through the filter";
  EXPECT_EQ(SideOf(*pages[0]), run.Script()->sides[0]) << "the FIRST order is the one forwarded";
  EXPECT_EQ(SideOf(*pages[0]), 1) << "as the host's back";
  EXPECT_FALSE(run.Failed());
}

// A sheet's new-file mark belongs to its first side; when the host scans
// the back first the marks change places, so the host's front keeps it.
class NewFileMark : public FlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewFileMark, TheMarkGoesWithTheHostsFront) {
  MakeCombinedDuplex(m);
  SetFeedWords(m, 1, 1);
  if (GetParam()) SetHostScanSide(m, 3);
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 4, true);
  run.SendPageStart(record, 0);
  run.SendPageStart(record, 1);
  CVyrMsg* block = BlockMessage(record, Counting(4 * static_cast<size_t>(record.lSync)));
  DETECTPATCHCODERESULT mark;
  mark.nDetectedAutoNewFile = 1;
  dynamic_cast<CVyrImgMsg*>(block)->Get()->SetPatchcodeResult(&mark);
  run.Send(block);
  run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  SendResultGroup(run);
  SendResultGroup(run);
  run.Process();

  const auto out = run.Output();
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 2u);
  for (CVyrImageRasterAndInformation* page : pages) {
    ASSERT_NE(page->GetPatchcodeResult(), nullptr);
    EXPECT_EQ(page->GetPatchcodeResult()->nDetectedAutoNewFile, SideOf(*page) == 0 ? 1 : 0) << "side " << SideOf(*page);
  }
}

INSTANTIATE_TEST_SUITE_P(HostBackFirst, NewFileMark, ::testing::Bool());

// A page the scanner delivers although it reported an error carries the
// error-page mark; outside folio mode the back never does.
TEST_F(FlowTest, AScannerErrorMarksTheFrontOfTheSheetOnly) {
  MakeCombinedDuplex(m);
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 4, true);
  run.SendPageStart(record, 0);
  run.SendPageStart(record, 1);
  SendBody(run, {4}, true);
  SendResultGroup(run, true);
  SendResultGroup(run, true);
  run.Process();

  const auto out = run.Output();
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]->m_AssistantInformation.bRequestSense, 1);
  EXPECT_EQ(pages[1]->m_AssistantInformation.bRequestSense, 0);
}

// Without the scanner's measurement unit no page can be sized: the image
// start is an internal error.
TEST_F(FlowTest, APageCannotStartWithoutTheMeasurementUnit) {
  m.SetMud(0);
  StageRun run(m);
  run.SendFilter();
  run.SendPageStart(BlockRecord(setup, 1, false), 0);
  run.Process();
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_FALSE(run.Stage().GetImageWidthHeight(0, width, height));
  const auto out = run.Output();
  ASSERT_EQ(TypesOf(out), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_EQ(SenseOf(*out[0]), std::make_pair(7u, 1u));
}

// The filter's failure is the page's: an internal error, and no image.
TEST_F(FlowTest, AFailingFilterEndsThePageInAnInternalError) {
  StageRun run(m);
  run.Script()->coreResult = false;
  run.SendFilter();
  run.SendPageStart(BlockRecord(setup, 1, false), 0);
  SendBody(run, {10}, false);
  SendResultGroup(run);
  run.Process();
  const auto out = run.Output();
  ASSERT_EQ(TypesOf(out), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_EQ(SenseOf(*out[0]), std::make_pair(7u, 1u));
}

// A stream that never ends its pages cannot fill the held queue: the push
// that would wait forever on the stage's own thread fails instead.
TEST_F(FlowTest, AStreamThatOverfillsTheHeldQueueFailsInsteadOfBlocking) {
  StageRun run(m);
  run.SendFilter();
  run.Send(PreImageMessage(BlockRecord(setup, 1, false)));
  for (uint32_t i = 0; i < CVyrPreprocImageProcess::kHeldMessages; ++i) run.Send(ScanSideMessage(0));
  run.Process();
  const auto out = run.Output();
  ASSERT_EQ(TypesOf(out), std::vector<uint32_t>{VYR_MSG_ERROR});
}

}  // namespace
