// The band stage: sides in, one message set per window out, with the band
// filter's common and individual parts between.
#include "pipeline/VyrEditImageProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "pipeline/stages/StageDoubles.h"
#include "pipeline/stages/StageTestSupport.h"

namespace {

using namespace stagetest;

// The stage with its image status open to the tests.
class BandStage : public CVyrEditImageProcess {
 public:
  using CVyrEditImageProcess::CVyrEditImageProcess;
  // The tests compare this with zero and with kCompleteImage, to see whether the common part of
  // the filter has left its mark on the stage or a page passed without one.
  uint32_t ImageStatus() const { return m_nStageState; }
};

// Prepare has to come first in a test: Stage() and SendFilter() both take the setting out of the
// model and would dereference a null pointer without it. Messages are then fed in the order the
// stage should see them, and Run() gives back what came out. The filter and its adapter write into
// one shared call log, so a test can check the order of filter work as well as the output.
class BandStageTest : public ::testing::Test {
 protected:
  // Front and back windows; the host asks both sides when `hostDuplex`.
  void Prepare(uint32_t front, uint32_t back, bool hostDuplex) {
    // The last argument is fixed at true here, so these tests vary what the host asks for and
    // never the scanner's own duplex setting.
    model = std::make_unique<StageModel>(front, back, hostDuplex, true);
  }
  // The stage is built on first use and kept, so a test can still ask the same object for its
  // status or stored count after Run().
  BandStage& Stage() {
    if (!stage) {
      stage = std::make_unique<BandStage>(&queues.input, &queues.output);
      stage->SetSetting(&model->Model());
    }
    return *stage;
  }
  // The filter travels to the stage inside an adapter inside a message, so where a test calls this
  // between two Feed calls decides which messages meet a stage without a filter. The returned
  // pointer is for scripting a failure or reading back what the filter kept; the fixture never
  // deletes it.
  ScriptedBandFilter* SendFilter() {
    auto* filter = new ScriptedBandFilter(&model->Model(), calls);
    queues.Feed(BandFilterMessage(new RecordingBandAdapter(filter, calls)));
    return filter;
  }
  // No test of this fixture feeds a batch end, yet the outputs close with "batchdone": the run
  // itself brings the stage to its end, and expected lists have to count that extra message.
  Messages Run() {
    queues.RunToEnd(Stage());
    return queues.Take();
  }
  // One side's output is seven texts, and the index arithmetic in the tests rests on that: in a
  // set starting at n, the pre-image information is at n, the image at n + 3 and the image info
  // end at n + 6. The keys name side and window, so Set("F1", 0) begins with "pre F1" and holds
  // "image F1".
  static std::vector<std::string> Set(const std::string& keys, uint32_t side) {
    return {"pre " + keys, "start", "side " + std::to_string(side), "image " + keys, "done", "istart", "iend"};
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  vyrtest::LogCapture log;
  std::unique_ptr<StageModel> model;
  StageQueues queues;
  CallLog calls;
  // Declared last and therefore destroyed first: the stage was given pointers to the queues and to
  // the model's setting, and these must still exist while it is torn down.
  std::unique_ptr<BandStage> stage;
};

TEST_F(BandStageTest, BeforeTheFilterArrivesASideGoesOnUnchangedAndInOrder) {
  Prepare(1, 0, false);
  // The raw pointers are kept after feeding so that the output can be compared by identity. Equal
  // texts alone would not tell a forwarded message from a copy of it.
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x5A);
  const CVyrImageRasterAndInformation* page = ImageIn(set[3]);
  queues.Feed(set);
  const Messages out = Run();

  EXPECT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}}));
  for (size_t i = 0; i < set.size(); ++i) EXPECT_EQ(out[i].get(), set[i]) << "message " << i << " is the one sent";
  ASSERT_EQ(ImageIn(out[3].get()), page);
  // The test page is 32 bytes wide and 8 lines high, so 256 bytes of the fill value show that no
  // pixel was touched.
  EXPECT_EQ(Bytes(*ImageIn(out[3].get())), std::vector<uint8_t>(32 * 8, 0x5A));
  EXPECT_EQ(Stage().ImageStatus(), 0u) << "no filter: the image start leaves the status alone";
}

// Fan-out of one side to three windows: 3 sets of 7 messages and the batch end make 22 outputs.
// Windows 0 and 1 need copies because the stored originals can be sent just once, and they go with
// window 2. The distinct compression pairs show that each window gets its own values from the
// setting.
TEST_F(BandStageTest, ThreeWindowsGiveThreeSetsOnlyTheLastOfThemTheStoredMessages) {
  Prepare(3, 0, false);
  model->SetCompression(F, 0, 0, 0);
  model->SetCompression(F, 1, 3, 0);
  model->SetCompression(F, 2, 128, 80);
  SendFilter();
  // A feeding type other than zero makes the stored pre-image information distinguishable from a
  // freshly made one, which holds zero there.
  const uint32_t feeding = 2;
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x33, feeding);
  queues.Feed(set);
  const Messages out = Run();

  // This has to be an ASSERT: the checks below index up to out[20], which exists only if the list
  // has its full length.
  ASSERT_EQ(Describe(out), Join({Set("F0", 0), Set("F1", 0), Set("F2", 0), {"batchdone"}}));
  // The last set carries the stored messages themselves, the image aside.
  for (size_t i : {0u, 1u, 2u, 4u, 5u, 6u}) {
    EXPECT_NE(out[i].get(), set[i]) << "window 0 gets copies";
    // The offset 14 is two whole sets of seven, so out[14 + i] is message i of window 2. Index 3,
    // the image, is left out of the loop because the filter supplies it.
    EXPECT_EQ(out[14 + i].get(), set[i]) << "window 2 gets message " << i << " itself";
  }
  const int32_t compression[3][2] = {{0, 0}, {3, 0}, {128, 80}};
  for (int window = 0; window < 3; ++window) {
    // The pre-image information of windows 0, 1 and 2 sits at 0, 7 and 14; the images read at the
    // end of the loop sit at 3, 10 and 17.
    const CVyrImageRasterAndInformation* pre = ImageIn(out[7 * window].get());
    ASSERT_NE(pre, nullptr);
    const ADDITIONALIMAGEINFORMATION* info = pre->GetAdditionalImageInformation();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nSide, 0);
    EXPECT_EQ(info->nWindowID, window);
    EXPECT_EQ(info->nfeedingType, window < 2 ? 0 : static_cast<int32_t>(feeding))
        << "fresh pre-image information has nothing but side and window";
    EXPECT_EQ(pre->m_vyrImageInfo.lCompType, compression[window][0]);
    EXPECT_EQ(pre->m_vyrImageInfo.lCompArgument, compression[window][1]);
    EXPECT_EQ(pre->m_vyrImageInfo.lWidth, 32) << "the copy keeps the stored record";
    EXPECT_EQ(pre->m_vyrImageInfo.lpData, nullptr) << "and points at no bytes it does not own";
    EXPECT_EQ(Bytes(*ImageIn(out[7 * window + 3].get())), std::vector<uint8_t>(32 * 8, 0x33));
  }
  EXPECT_EQ(Stage().ImageStatus(), BandStage::kCompleteImage);
  // The copies leave the side's input image for the last window to take.
  const CallLog expected = {"windows 3 0",        "attach F",           "common F status 3",
                            "window F0",          "individual F0 copy", "window F1",
                            "individual F1 copy", "window F2",          "individual F2 take"};
  // The whole log is compared, so an additional call fails the test too. The common part runs once
  // for the side, while the individual part runs per window, as "copy" for windows 0 and 1 and as
  // "take" for window 2.
  EXPECT_EQ(calls, expected);
}

// Fourteen messages go in and seven come out, besides the batch end. Both halves are needed for
// the filter's work, but the result leaves as a front, so the back's set must neither be sent nor
// remain in the store.
TEST_F(BandStageTest, AFolioScanDeletesTheBacksMessagesAndSendsTheJoinedFrontOnly) {
  Prepare(1, 1, true);
  model->SetFolio();
  SendFilter();
  queues.Feed(SideSet(F, 0, 0x10));
  queues.Feed(SideSet(B, 0, 0x20));
  const Messages out = Run();

  EXPECT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}}));
  // The front waits for the back; the back's image reaches the filter as
  // the front's partner, then is discarded.
  EXPECT_TRUE(Contains(calls, "common duplex B status 3"));
  // With folio the front gets no common run of its own. The pair is measured in one duplex call,
  // which can happen only once the back has arrived.
  EXPECT_FALSE(Contains(calls, "common F status 3"));
  EXPECT_LT(IndexOf(calls, "window B0"), IndexOf(calls, "individual F0 take"))
      << "in folio both halves are named for the window";
  // The back must outlive the front's individual part, which joins both halves; discarding it
  // earlier would leave the front without its partner.
  EXPECT_LT(IndexOf(calls, "individual F0 take"), IndexOf(calls, "discard B"));
  EXPECT_FALSE(Contains(calls, "individual B0 take"));
  EXPECT_FALSE(Contains(calls, "individual B0 copy"));
}

// Pairs measured together: a second front before the back of the first
// fails the page with its line instead of taking the waiting front's place
// (the waiting front stays in the filter); fronts and backs in turn are
// welcome sheet after sheet.
constexpr const char* kFrontStillWaits =
    "CVyrEditImageProcess::PushPieceImage, a front came while the last front still waits for its back; the page "
    "fails";

TEST_F(BandStageTest, AFrontWhileAFrontWaitsForItsBackFailsThePage) {
  Prepare(1, 1, true);
  model->SetFolio();
  SendFilter();
  queues.Feed(SideSet(F, 0, 0x10));
  queues.Feed(SideSet(F, 0, 0x11));
  const Messages out = Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, kFrontStillWaits));
  EXPECT_EQ(Find(out, "error 7/01").size(), 1u);
  // One attach for two fronts fed shows that the second was refused before it reached the filter,
  // not undone afterwards.
  EXPECT_EQ(Count(calls, "attach F"), 1) << "the waiting front was not replaced";
}

TEST_F(BandStageTest, FrontsAndBacksInTurnPairSheetAfterSheet) {
  Prepare(1, 1, true);
  model->SetFolio();
  SendFilter();
  // Two sheets are the least that can show the wait ending: if the first back did not release its
  // front, the second front would be taken for the error case. The two duplex runs counted below
  // confirm one measurement per sheet.
  for (uint32_t sheet = 0; sheet < 2; ++sheet) {
    queues.Feed(SideSet(F, 0, 0x10 + sheet));
    queues.Feed(SideSet(B, 0, 0x20 + sheet));
  }
  const Messages out = Run();
  EXPECT_FALSE(log.Has(CLogFile::kLevelError, kFrontStillWaits));
  EXPECT_EQ(Find(out, "error 7/01").size(), 0u);
  EXPECT_EQ(Count(calls, "common duplex B status 3"), 2);
}

// Hole removal also makes the front wait for the back, but unlike folio both sides are delivered:
// two windows on two sides give four sets. The front's last window works on a copy, where a lone
// side would hand over its input image, because the back's run still needs the front.
TEST_F(BandStageTest, WithHoleRemovalAndTwoHostWindowsTheFrontIsDiscardedAfterTheBacksRun) {
  Prepare(2, 2, true);
  model->SetHoleRemoval();
  SendFilter();
  queues.Feed(SideSet(F, 0, 0x10));
  queues.Feed(SideSet(B, 0, 0x20));
  const Messages out = Run();

  EXPECT_EQ(Describe(out), Join({Set("F0", 0), Set("F1", 0), Set("B0", 1), Set("B1", 1), {"batchdone"}}));
  const CallLog expectedTail = {"window F0",          "individual F0 copy", "window F1",
                                "individual F1 copy", "window B0",          "individual B0 copy",
                                "window B1",          "individual B1 take", "discard F"};
  // Without this guard, the subtraction below could step in front of the log's beginning if fewer
  // than nine calls were made.
  ASSERT_GE(calls.size(), expectedTail.size());
  EXPECT_EQ(CallLog(calls.end() - static_cast<long>(expectedTail.size()), calls.end()), expectedTail)
      << "the front works on copies and is discarded only after the back";
  // The front is measured on its own right after it is attached, so only its individual part waits
  // for the back.
  EXPECT_EQ(IndexOf(calls, "common F status 3"), IndexOf(calls, "attach F") + 1);
  EXPECT_LT(IndexOf(calls, "attach B"), IndexOf(calls, "window F0")) << "the front waits for the back";
}

TEST_F(BandStageTest, AnImageFoundInTheStoreIsReportedAndNotCopied) {
  Prepare(2, 0, false);
  // The image stored before the filter arrived stays with its side.
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x44);
  // The first four messages, image included, arrive while there is no filter, so the image is put
  // in the store like any other message. The image fed after the filter goes through the filter,
  // and the side then has both.
  queues.Feed({set[0], set[1], set[2], set[3]});
  SendFilter();
  queues.Feed(ImageMessage(Page(F, 0, 0x55)));
  queues.Feed({set[4], set[5], set[6]});
  const Messages out = Run();

  EXPECT_TRUE(log.Contains("CVyrEditImageProcess::CreateCopyAndPushMessage, case VYR_MSG_IMAGE occur"));
  // Window 0 has the usual seven messages, since the stored image is reported instead of copied.
  // Window 1 has eight: the stored messages move on themselves, so the old image, still keyed F0,
  // stands at index 10, just before the filtered "image F1" at 11.
  const std::vector<std::string> expected = {"pre F0", "start",  "side 0", "image F0", "done",     "istart",
                                             "iend",   "pre F1", "start",  "side 0",   "image F0", "image F1",
                                             "done",   "istart", "iend",   "batchdone"};
  ASSERT_EQ(Describe(out), expected);
  EXPECT_EQ(out[10].get(), set[3]) << "the last set moves the stored image on as it is";
}

TEST_F(BandStageTest, APageFilterOvertakesTheStoredPage) {
  Prepare(1, 0, false);
  SendFilter();
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x44);
  // These three wait in the store until the side ends. The page filter message fed next is not
  // stored with them, which is why "pointer 13" comes out ahead of the whole set.
  queues.Feed({set[0], set[1], set[2]});
  queues.Feed(PageFilterMessage(new CVyrPageFilterAdapter(nullptr)));
  queues.Feed({set[3], set[4], set[5], set[6]});
  const Messages out = Run();
  EXPECT_EQ(Describe(out), Join({{"pointer 13"}, Set("F0", 0), {"batchdone"}}));
}

TEST_F(BandStageTest, ResultsTheProcessStageConsumesAreDeletedWithAnErrorLine) {
  Prepare(1, 0, false);
  SendFilter();
  const std::pair<uint32_t, const char*> results[] = {
      {VYR_AUTO_SIZE_RESULT, "VYR_AUTO_SIZE_RESULT"},
      {VYR_MARGIN_RESULT, "VYR_MARGIN_RESULT"},
      {VYR_DETECT_COLOR_OR_GRAY_RESULT, "VYR_DETECT_COLOR_OR_GRAY_RESULT"},
      {VYR_DETECT_SLANT_RESULT, "VYR_DETECT_SLANT_RESULT"},
      {VYR_DETECT_PAPER_SIZE_RESULT, "VYR_DETECT_PAPER_SIZE_RESULT"}};
  // The payload type is the same for all tags, and also for the imprinted string below that is let
  // through, so the tag alone decides whether a pointer is deleted.
  for (const auto& [tag, name] : results) queues.Feed(new CVyrTagPtrMsg<AUTOSIZERESULT>(tag, new AUTOSIZERESULT));
  // Any other pointer travels with its side.
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x44);
  // Position 6 is just before the image info end, the message that closes the side; the pointer
  // keeps that place and shows up between "istart" and "iend".
  set.insert(set.begin() + 6, new CVyrTagPtrMsg<AUTOSIZERESULT>(VYR_IMPRINTED_STRING, new AUTOSIZERESULT));
  queues.Feed(set);
  const Messages out = Run();

  for (const auto& [tag, name] : results) {
    EXPECT_TRUE(
        log.Has(CLogFile::kLevelError, std::string("CVyrEditImageProcess::OnPointer, case ") + name + " occur"));
  }
  const std::vector<std::string> expected = {"pre F0", "start",     "side 0", "image F0", "done",
                                             "istart", "pointer 8", "iend",   "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

TEST_F(BandStageTest, ACopiedSetCopiesTheErrorOfItsImageInfoEnd) {
  Prepare(2, 0, false);
  SendFilter();
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x44, 0, ErrorMessage(3, 0x80, 0x01));
  queues.Feed(set);
  const Messages out = Run();
  std::vector<std::string> expected = Join({Set("F0", 0), Set("F1", 0), {"batchdone"}});
  // Indexes 6 and 13 are the ends of the two sets. The error is expected in both, although only
  // the second set carries the stored message itself.
  expected[6] = expected[13] = "iend error";
  ASSERT_EQ(Describe(out), expected);
  const auto* copy = dynamic_cast<const CVyrImageInfoEndMsg*>(out[6].get());
  ASSERT_NE(copy, nullptr);
  const auto* error = dynamic_cast<const CVyrErrorMsg*>(copy->GetErrMsg());
  ASSERT_NE(error, nullptr) << "the copy carries an error of its own";
  EXPECT_NE(copy, set[6]);
  EXPECT_EQ(error->GetSenseData().GetValue(CVyrRequestSenseData::SenseKey), 3u);
  EXPECT_EQ(error->GetSenseData().GetValue(CVyrRequestSenseData::ASC), 0x80u);
  EXPECT_EQ(error->GetSenseData().GetValue(CVyrRequestSenseData::ASCQ), 0x01u);
}

TEST_F(BandStageTest, ShadingAndBackgroundDataReachTheFilterAndGoOn) {
  Prepare(1, 1, true);
  ScriptedBandFilter* filter = SendFilter();
  auto* shading = new CVyrShadingDataMsg;
  CVyrImageRasterAndInformation black;
  CVyrImageRasterAndInformation white;
  ASSERT_TRUE(black.CreateImage(16, 1, 16));
  ASSERT_TRUE(white.CreateImage(16, 1, 16));
  std::memset(white.GetPtr(), 0x08, white.GetSize());
  ASSERT_TRUE(shading->SetFirstImage(0, black));
  ASSERT_TRUE(shading->SetSecondImage(0, white));
  const VYRBACKGROUNDAVERAGE average = {100, 110, 120, 130, 12};
  CVyrShadingDataMsg::Record record;
  // The record is filled as raw bytes, so VYRBACKGROUNDAVERAGE must be at least as large as
  // Record; otherwise the copy would read past its end.
  std::memcpy(&record, &average, sizeof(record));
  ASSERT_TRUE(shading->SetRecord(0, record));
  queues.Feed(shading);
  auto* background = new CVyrBackgroundImageDataMsg;
  CVyrImageRasterAndInformation backImage;
  ASSERT_TRUE(backImage.CreateImage(8, 4, 8));
  std::memset(backImage.GetPtr(), 0x77, backImage.GetSize());
  ASSERT_TRUE(background->SetImage(1, backImage));
  queues.Feed(background);
  const Messages out = Run();

  const std::vector<std::string> expected = {"shading", "background", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  // Shading was set for index 0 alone and background for index 1 alone, so one front entry and one
  // back entry are expected, even though the scan is duplex.
  const CallLog handed = {"shading F", "entry F", "background B", "release contours"};
  EXPECT_EQ(calls, handed) << "only the side whose images hold data";
  const VYRBACKGROUNDAVERAGE kept = filter->GetBackGroundAverage(0);
  EXPECT_EQ(std::memcmp(&kept, &average, sizeof(kept)), 0);
  EXPECT_EQ(Bytes(const_cast<CVyrImageRasterAndInformation&>(filter->GetBackgroundImageData(1))),
            std::vector<uint8_t>(32, 0x77));
}

// A side without a filter passes through, but these two messages do not: with nobody to hand the
// data to, the batch end is all that comes out.
TEST_F(BandStageTest, ShadingAndBackgroundDataWithoutAFilterAreDropped) {
  Prepare(1, 0, false);
  queues.Feed(new CVyrShadingDataMsg);
  queues.Feed(new CVyrBackgroundImageDataMsg);
  EXPECT_EQ(Describe(Run()), std::vector<std::string>{"batchdone"});
}

// ---------------------------------------------------------------- failures and bad input

TEST_F(BandStageTest, ASideOutsideFrontAndBackFailsThePage) {
  Prepare(1, 0, false);
  SendFilter();
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x44);
  // The key is overwritten in the finished set, so the messages are otherwise well formed and the
  // side number is the one thing wrong with them.
  SetKeys(*ImageIn(set[0]), 2, 0);
  queues.Feed(set);
  const Messages out = Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrEditImageProcess::OnPreImageInformation, side 2 is neither front nor back; the page fails"));
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected) << "the rest of the page is deleted";
  EXPECT_EQ(Stage().GetStoredCount(0), 0u);
}

TEST_F(BandStageTest, AFullStoreFailsThePageInsteadOfWaitingOnItself) {
  Prepare(1, 0, false);
  SendFilter();
  queues.Feed(PreImageInformation(F));
  // Together with the pre-image information this makes kStoreSlots + 1 messages before the side's
  // end, one more than fits. Waiting for a free slot would never finish, because the stage itself
  // is what empties the store.
  for (uint32_t i = 0; i < BandStage::kStoreSlots; ++i) {
    queues.Feed(new CVyrTagPtrMsg<AUTOSIZERESULT>(VYR_IMPRINTED_STRING, new AUTOSIZERESULT));
  }
  queues.Feed(ImageInfoEnd());
  const Messages out = Run();
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrEditImageProcess::Store, the Front store is full (100 messages), the page fails"));
}

// The first text must match the entry the scripted filter logs for the call, since that is how the
// filter knows which one to fail; the second is the exact log line expected from the stage.
struct FailingCall {
  const char* call;
  const char* line;
};

class BandStageFailureTest : public BandStageTest, public ::testing::WithParamInterface<FailingCall> {};

TEST_P(BandStageFailureTest, AFailingFilterCallFailsThePageWithItsLine) {
  Prepare(2, 0, false);
  SendFilter()->failing = GetParam().call;
  queues.Feed(SideSet(F, 0, 0x44));
  const Messages out = Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, GetParam().line)) << GetParam().line;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Find(out, "error 7/01").size(), 1u);
  EXPECT_EQ(Describe(out.back().get()), "batchdone");
  // The bound is two and not zero because the window 1 case fails after window 0 was processed, so
  // one complete set may already be out.
  EXPECT_LT(Find(out, "iend").size(), 2u) << "the failed window's set does not go out";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BandStageFailureTest,
    ::testing::Values(
        FailingCall{"common F status 3",
                    "CVyrEditImageProcess::PushPieceImage EditImageFilter_CommonPart_Simplex(m_ImageStatus, Front) is "
                    "failed"},
        FailingCall{"individual F0 copy",
                    "CVyrEditImageProcess::EditAndPushImageEx, EditImageFilter_IndividualPart(*pNewImg, "
                    "m_ImageStatus, Front, false) is failed"},
        FailingCall{"individual F1 take",
                    "CVyrEditImageProcess::EditAndPushImageEx, EditImageFilter_IndividualPart(*pImg, m_ImageStatus, "
                    "Front, TRUE) is failed"}));

// The scripted filter is replaced by the real one behind the real adapter. Only message order and
// page size are checked, as the pixel content is the filter's own matter.
TEST_F(BandStageTest, TheRealKorrixFilterTakesASideThroughBothParts) {
  Prepare(1, 0, false);
  queues.Feed(BandFilterMessage(new CVyrBandFilterAdapter(new CVyrKorrixFilter(&model->Model()))));
  queues.Feed(SideSet(F, 0, 0x44));
  const Messages out = Run();
  ASSERT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}}));
  const CVyrImageRasterAndInformation* page = ImageIn(out[3].get());
  EXPECT_EQ(page->GetWidth(), 32u);
  EXPECT_EQ(page->GetHeight(), 8u);
}

}  // namespace
