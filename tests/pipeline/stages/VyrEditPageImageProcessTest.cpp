// The page stage: the page filter's runs, the prescan dialog and the
// continue-scan question of an error page, with a scripted controller, the
// real page filter and a scanner object over the simulator.
#include "pipeline/VyrEditPageImageProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/BoundedCall.h"
#include "common/LogCapture.h"
#include "pipeline/stages/StageDoubles.h"
#include "pipeline/stages/StageTestSupport.h"

namespace {

using namespace stagetest;

// On and off differ in a single byte, the third after the bar: 11 against 00. Comparing the full
// text also pins down the rest of the write.
const std::string kPanelOn = "W 2A 00 84 00 00 00 00 00 08 00 | 00 00 11 00 00 00 00 00";
const std::string kPanelOff = "W 2A 00 84 00 00 00 00 00 08 00 | 00 00 00 00 00 00 00 00";
const std::string kErrorClear = "N C7 00 00 00 00 00";
// The panel write first reads what the scanner shows.
const std::string kPanelRead = "R 28 00 84 00 00 00 00 00 08 00";

// The stage is wired on the first call of Stage(), usually from Run(). Fields that shape the
// wiring, such as countSleeps, must be set before that, and failingRun before the stage asks for
// its default filter. Answers, pauses and the host's abort are all scripted, so no dialog, device
// or real waiting is involved.
class PageStageTest : public ::testing::Test {
 protected:
  // 3600 * 1000 ms is one hour of counted pauses, not of real time.
  static constexpr uint32_t kPollBoundMs = 3600 * 1000;
  void Prepare(uint32_t front, uint32_t back, bool hostDuplex, bool scannerDuplex) {
    model = std::make_unique<StageModel>(front, back, hostDuplex, scannerDuplex);
  }
  CVyrEditPageImageProcess& Stage() {
    if (!stage) {
      stage = std::make_unique<CVyrEditPageImageProcess>(&queues.input, &queues.output);
      stage->SetSetting(&model->Model());
      stage->SetVirtualScan(&scanner);
      // The factory is the stage's way to a default filter, called when none was sent to it. It
      // also notes the adapter in the fixture, so a null `filter` after a run proves that no
      // default was made.
      stage->SetPageFilterFactory([this](CVyrSetting* setting) {
        filter = new RecordingPageAdapter(setting, calls);
        filter->failing = failingRun;
        return filter;
      });
      stage->SetPrescanControllerFactory([this](CVyrVS* object) -> CVyrPrescanController* {
        EXPECT_EQ(object, &scanner);
        return new ScriptedController(script, calls);
      });
      // The choice is made once, here. Clearing countSleeps after the stage exists would leave the
      // counting sleeper in place.
      if (countSleeps) {
        stage->SetSleeper([this](uint32_t ms) {
          slept += ms;
          // A poll that no answer ends fails the program instead of hanging it.
          if (slept > kPollBoundMs) vyrtest::EndProgramAsHung("the page stage polled for an hour of the test's time");
          // The hook runs inside the pause, between two polls, so a test can change the world at a
          // moment when the stage is known to be waiting for an answer.
          if (onSleep) onSleep();
        });
      }
      stage->SetAbortFlagPointer(&hostAborts);
    }
    return *stage;
  }
  Messages Run() {
    // Called for its side effect: the next line dereferences `stage`, which is null until the
    // first call.
    Stage();
    queues.RunToEnd(*stage);
    return queues.Take();
  }
  static std::vector<std::string> Set(const std::string& keys, uint32_t side) {
    return {"pre " + keys, "start", "side " + std::to_string(side), "image " + keys, "done", "istart", "iend"};
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  // Keeps the filter runs and drops dialog entries such as "show" or "busy" from the shared log.
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  std::vector<std::string> PageRuns() const {
    std::vector<std::string> runs;
    for (const std::string& call : calls)
      if (call.rfind("page ", 0) == 0 || call.rfind("duplex ", 0) == 0) runs.push_back(call);
    return runs;
  }

  vyrtest::LogCapture log;
  std::unique_ptr<StageModel> model;
  scansim::ScannerSimulator simulator;
  // The scanner is constructed from the simulator, so the simulator has to be declared above it.
  PanelScanner scanner{simulator};
  StageQueues queues;
  CallLog calls;
  ControllerScript script;
  std::string failingRun;
  RecordingPageAdapter* filter = nullptr;
  uint32_t slept = 0;
  std::function<void()> onSleep;
  // False: the stage's own pause, on the platform's clock.
  bool countSleeps = true;
  std::atomic<bool> hostAborts{false};
  // Destroyed before everything above it, as it holds the addresses of the queues, the scanner and
  // the abort flag, and factories that capture this fixture.
  std::unique_ptr<CVyrEditPageImageProcess> stage;
};

TEST_F(PageStageTest, APageWithoutPrescanIsFilteredOnceAndPushedInItsOrder) {
  Prepare(1, 0, false, false);
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x5A);
  queues.Feed(set);
  const Messages out = Run();

  ASSERT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}}));
  EXPECT_EQ(PageRuns(), std::vector<std::string>{"page F0 final"});
  EXPECT_EQ(script.created, 0) << "no dialog";
  EXPECT_EQ(Bytes(*ImageIn(out[3].get())), std::vector<uint8_t>(32 * 8, 0x5A));
  // The surrounding messages must be the very objects that were fed. The image at index 3 is
  // checked by its bytes instead.
  for (size_t i : {0u, 1u, 2u, 4u, 5u, 6u}) EXPECT_EQ(out[i].get(), set[i]);
  EXPECT_TRUE(Traffic(simulator).empty()) << "an ordinary page does not touch the panel";
  EXPECT_EQ(Stage().GetImageQueueCount(), 0u);
}

TEST_F(PageStageTest, AFilterSentDownThePipelineIsUsedInsteadOfTheDefault) {
  Prepare(1, 0, false, false);
  // A separate log for the sent adapter: a run by the default filter would land in `calls` and
  // could not be mistaken for this one.
  CallLog sentCalls;
  auto* sent = new RecordingPageAdapter(&model->Model(), sentCalls);
  queues.Feed(PageFilterMessage(sent));
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  EXPECT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}}));
  EXPECT_EQ(sentCalls, CallLog{"page F0 final"});
  EXPECT_EQ(filter, nullptr) << "no default filter was made";
}

TEST_F(PageStageTest, APrescanRunsAPreviewPerChangeThenOneFinalRunAfterTheDialogClosed) {
  Prepare(1, 1, false, false);
  model->SetPrescan(F);
  model->SetBrightnessContrast(F, 0, 128, 128);
  // Traced: a first preview, an idle answer costing one pause, 90/100 with a second preview,
  // 90/140 with a third, then the start button that ends the dialog. That gives three previews,
  // and the final run follows with 90/140.
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Values(90, 100), ScriptedAnswer::Values(90, 140),
                    ScriptedAnswer::Button(true, false, false, ScriptedAnswer::Dialog)};
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();

  const std::vector<std::string> runs = {"page F0 preview", "page F0 preview", "page F0 preview", "page F0 final"};
  EXPECT_EQ(PageRuns(), runs);
  EXPECT_EQ(script.created, 1);
  EXPECT_EQ(script.lastSettings.nBrightness, 128);
  EXPECT_EQ(script.lastSettings.nPrescanMode, 1u);
  EXPECT_EQ(script.lastSettings.nQuestion, 0u);
  const int close = IndexOf(calls, "close");
  // An index below zero would count as earlier than the final run in the comparison that follows,
  // so a missing close has to be ruled out first.
  ASSERT_GE(close, 0);
  EXPECT_LT(close, IndexOf(calls, "page F0 final")) << "the dialog is closed before the final run";
  EXPECT_EQ(Count(calls, "show F0"), 3);
  EXPECT_EQ(Count(calls, "busy"), 3) << "the view is disabled around every run shown";
  EXPECT_EQ(slept, CVyrEditPageImageProcess::kPollIntervalMs) << "one idle poll";
  // The page was a front, but the host has windows on both sides, and the values chosen in the
  // dialog apply to both.
  for (uint32_t side : {F, B}) {
    EXPECT_EQ(model->Brightness(side, 0), 90u);
    EXPECT_EQ(model->Contrast(side, 0), 140u) << "the last values in every host window";
  }
  EXPECT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}})) << "one push";
}

// A cancel is reported as an error message in place of the page: none of the seven stored messages
// is sent, and the final run does not take place.
TEST_F(PageStageTest, ACancelledPrescanAbortsAndPushesNothing) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  script.answers = {ScriptedAnswer::Button(false, true, false)};
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  const std::vector<std::string> expected = {"error B/00", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(PageRuns(), std::vector<std::string>{"page F0 preview"});
  EXPECT_TRUE(Contains(calls, "close"));
}

TEST_F(PageStageTest, ADuplexPrescanShowsOneDialogAtTheBacksEnd) {
  Prepare(1, 1, true, true);
  model->SetPrescan(F);
  model->SetHoleRemoval();  // both sides go through the page filter together
  script.answers = {ScriptedAnswer::Button(true, false, false)};
  std::vector<CVyrMsg*> front = SideSet(F, 0, 0x11);
  std::vector<CVyrMsg*> back = SideSet(B, 0, 0x22);
  queues.Feed(front);
  queues.Feed(back);
  Stage();
  // Exactly the seven front messages are processed by hand, which stops the stage between the two
  // sides, where the missing dialog and the empty output can be observed.
  for (size_t i = 0; i < front.size(); ++i) Stage().ProcessMessage();
  EXPECT_EQ(script.created, 0) << "the front's end only stores";
  EXPECT_TRUE(queues.output.IsEmpty());
  queues.RunToEnd(Stage());
  const Messages out = queues.Take();

  EXPECT_EQ(script.created, 1);
  // The pair is filtered as one: a single preview and a single final run cover both sides, and the
  // two sets leave after it.
  const std::vector<std::string> runs = {"duplex preview", "duplex final out"};
  EXPECT_EQ(PageRuns(), runs);
  EXPECT_EQ(Describe(out), Join({Set("F0", 0), Set("B0", 1), {"batchdone"}}));
}

// ---------------------------------------------------------------- error pages

TEST_F(PageStageTest, AnErrorPageLightsThePanelClearsTheErrorAndSwitchesTheLightOff) {
  Prepare(1, 0, false, false);
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Button(false, false, true)};
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  const Messages out = Run();

  // The order matters: the panel is lit before the question is asked, the scanner's error is
  // cleared while the light is on, and the light goes off at the end. Each panel write has its own
  // read in front of it.
  const std::vector<std::string> traffic = {kPanelRead, kPanelOn, kErrorClear, kPanelRead, kPanelOff};
  EXPECT_EQ(Traffic(simulator), traffic);
  EXPECT_EQ(scanner.clears, 1) << "pending panel events are cleared before the poll";
  EXPECT_EQ(script.lastSettings.nQuestion, 1u);
  EXPECT_EQ(script.lastSettings.nPrescanMode, 0u);
  std::vector<std::string> expected = Join({{"result 2"}, Set("F0", 0), {"batchdone"}});
  // The result message goes out ahead of the page and shifts the set by one, so the image info end
  // is at 7 instead of 6.
  expected[7] = "iend error";
  EXPECT_EQ(Describe(out), expected);
  const std::vector<std::string> runs = {"page F0 preview", "page F0 final"};
  EXPECT_EQ(PageRuns(), runs) << "a saved page is run again and delivered";
  EXPECT_TRUE(Stage().IsErrorPageSeen());
}

// `bits` is the number expected in the "result" text: 2 for save and continue, 4 for discard, 1
// for cancel.
struct AnswerCase {
  const char* name;
  ScriptedAnswer answer;
  uint32_t bits;
};

class ErrorPageAnswerTest : public PageStageTest, public ::testing::WithParamInterface<AnswerCase> {};

// All three answers meet the same input after the error page, so the difference lies in what the
// stage does with it. After a save, the page and the next sheet go out and the scanner's repeated
// error is swallowed. After a discard or cancel, the page, the semaphore and the next sheet are
// deleted, and that error is what gets through.
TEST_P(ErrorPageAnswerTest, TheAnswerGoesDownstreamAndDiscardOrCancelDrainToTheScannersError) {
  Prepare(1, 0, false, false);
  const AnswerCase& c = GetParam();
  script.answers = {c.answer};
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  // What the scanner thread sends after the error page: the page slot, the
  // next sheet, then the error it kept.
  queues.Feed(Plain(VYR_MSG_SEMAPHORE));
  queues.Feed(SideSet(F, 0, 0x66));
  queues.Feed(ErrorMessage(3, 0x80, 0x01));
  const Messages out = Run();

  const std::vector<std::string> texts = Describe(out);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "result " + std::to_string(c.bits));
  if (c.bits == SCANNINGRESULT::kContinueScanSaveContinue) {
    std::vector<std::string> expected = Join({{"result 2"}, Set("F0", 0), {"semaphore"}, Set("F0", 0), {"batchdone"}});
    expected[7] = "iend error";
    EXPECT_EQ(texts, expected) << "the next error is discarded";
    EXPECT_TRUE(log.Contains("CVyrEditPageImageProcess::OnErrorMsg discard pErrorMsg due to m_bDiscardErrorMessage"));
  } else {
    const std::vector<std::string> expected = {texts.front(), "error 3/80", "batchdone"};
    EXPECT_EQ(texts, expected) << "the page and what followed it are deleted";
    EXPECT_EQ(PageRuns(), std::vector<std::string>{"page F0 preview"});
  }
  // Whatever the answer, the last thing sent to the scanner must be the light going off.
  EXPECT_EQ(Traffic(simulator).back(), kPanelOff);
}

// The last argument turns the case name into part of the test name, so the names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorPageAnswerTest,
    ::testing::Values(AnswerCase{"save", ScriptedAnswer::Button(false, false, true), 2},
                      AnswerCase{"discard", ScriptedAnswer::Button(true, false, false), 4},
                      AnswerCase{"cancel", ScriptedAnswer::Button(false, true, false, ScriptedAnswer::Dialog), 1}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The counterpart to the save case above: there the error after a saved page is discarded, while
// in a batch scan it has to reach the output and no discard may remain armed.
TEST_F(PageStageTest, SavingInABatchScanWithoutPrescanLetsTheNextErrorPass) {
  Prepare(1, 0, false, false);
  model->SetBatch();
  script.answers = {ScriptedAnswer::Button(false, false, true)};
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  queues.Feed(ErrorMessage(3, 0x80, 0x01));
  const Messages out = Run();
  EXPECT_EQ(Find(out, "error 3/80").size(), 1u);
  EXPECT_FALSE(Stage().IsDiscardingErrorMessage());
}

TEST_F(PageStageTest, ABatchStartClearsAPendingDiscard) {
  Prepare(1, 0, false, false);
  script.answers = {ScriptedAnswer::Button(false, false, true)};
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  // Saving outside a batch scan arms the discard of the next error. The batch start comes between
  // the two, so the error fed after it belongs to a new batch and must pass.
  queues.Feed(Plain(VYR_MSG_BATCH_START));
  queues.Feed(ErrorMessage(3, 0x80, 0x01));
  const Messages out = Run();
  EXPECT_EQ(Find(out, "error 3/80").size(), 1u);
}

TEST_F(PageStageTest, ASecondErrorPageRunsAsANormalPage) {
  Prepare(1, 0, false, false);
  script.answers = {ScriptedAnswer::Button(false, false, true)};
  queues.Feed(SideSet(F, 0, 0x11, 0, ErrorMessage(3, 0x80, 0x01)));
  queues.Feed(SideSet(F, 0, 0x22, 0, ErrorMessage(3, 0x80, 0x01)));
  const Messages out = Run();
  EXPECT_EQ(script.created, 1) << "only the first error page is asked about";
  // The first page accounts for the preview and one final run. The second goes straight to its
  // final run, with no question and no second result message.
  const std::vector<std::string> runs = {"page F0 preview", "page F0 final", "page F0 final"};
  EXPECT_EQ(PageRuns(), runs);
  EXPECT_EQ(Find(out, "image F0").size(), 2u);
  EXPECT_EQ(Find(out, "result 2").size(), 1u);
}

TEST_F(PageStageTest, AStageFailingDuringThePollCancelsTheErrorPage) {
  Prepare(1, 0, false, false);
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Idle(), ScriptedAnswer::Idle()};
  // The failure is raised during the first pause, while two scripted idle answers are still left.
  // A total pause of one interval therefore shows that the stage did not go on using them up.
  onSleep = [this] { queues.errorWord.store(4242); };
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  // After the cancel the stage deletes its input until an error arrives; this one ends that and is
  // passed on.
  queues.Feed(ErrorMessage(7, 0x01));  // the failed stage's error
  const Messages out = Run();
  const std::vector<std::string> expected = {"result 1", "error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(slept, CVyrEditPageImageProcess::kPollIntervalMs) << "the next poll sees the failure";
}

TEST_F(PageStageTest, AStageFailingDuringThePollCancelsThePrescan) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Idle()};
  onSleep = [this] { queues.errorWord.store(4242); };
  queues.Feed(SideSet(F, 0, 0x5A));
  // Unlike on an error page, a cancelled prescan gives no result message, and the test feeds no
  // error to end a drain: the stage makes the cancel error itself.
  const Messages out = Run();
  const std::vector<std::string> expected = {"error B/00", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

// The host's abort during the poll (its unload, or the destroy of the
// object) is answered as a cancel: nobody will answer, and the host waits
// for the batch's end.
TEST_F(PageStageTest, TheHostsAbortDuringThePollCancelsTheErrorPage) {
  Prepare(1, 0, false, false);
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Idle(), ScriptedAnswer::Idle()};
  // The flag is set from inside the pause, so the abort comes after the dialog was opened and has
  // to be noticed by the poll, not at the start of the page.
  onSleep = [this] { hostAborts.store(true); };
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  queues.Feed(ErrorMessage(3, 0x80, 0x01));  // the error the scanner thread kept for its end
  const Messages out = Run();
  const std::vector<std::string> expected = {"result 1", "error 3/80", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(slept, CVyrEditPageImageProcess::kPollIntervalMs) << "the next poll sees the abort";
  EXPECT_TRUE(log.Contains("CVyrEditPageImageProcess::RunPageFilter, the host aborts the scan: cancel"));
}

TEST_F(PageStageTest, TheHostsAbortDuringThePollCancelsThePrescan) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Idle()};
  onSleep = [this] { hostAborts.store(true); };
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  const std::vector<std::string> expected = {"error B/00", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

// The poll's pause is the platform's clock, which a test replaces: five
// idle polls advance it by five pauses and pass no real time.
TEST_F(PageStageTest, ThePollPausesOnThePlatformsClock) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  // Must precede the first call of Stage(), which Run() makes; with it cleared, the stage keeps
  // its own sleeping function.
  countSleeps = false;
  script.answers = {ScriptedAnswer::Idle(), ScriptedAnswer::Idle(), ScriptedAnswer::Idle(),
                    ScriptedAnswer::Idle(), ScriptedAnswer::Idle(), ScriptedAnswer::Button(true, false, false)};
  // Has to be alive before Run() and until Elapsed() is read. It is built with a limit of 60000,
  // so a poll that never ends cannot run on without bound.
  const vyrtest::BoundedTestClock clock(60000);
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  EXPECT_EQ(clock.Elapsed(), 5 * CVyrEditPageImageProcess::kPollIntervalMs);
  EXPECT_EQ(Find(out, "image F0").size(), 1u) << "accepted with the start button";
}

// Discarding the error page starts the drain, which normally ends at the scanner's error. Here a
// batch end comes first: it must stop the drain and still be sent, as a host waiting for the end
// of the batch would otherwise never see it.
TEST_F(PageStageTest, TheDrainEndsAtTheBatchsEndAndPassesItOn) {
  Prepare(1, 0, false, false);
  script.answers = {ScriptedAnswer::Button(true, false, false)};
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  queues.Feed(SideSet(F, 0, 0x66));
  // The batch ends without the kept error: the drain must not swallow it.
  queues.Feed(Plain(VYR_MSG_BATCH_DONE));
  queues.Feed(ErrorMessage(3, 0x80, 0x01));
  const Messages out = Run();
  const std::vector<std::string> expected = {"result 4", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  // The two left over are the error fed last and the batch end that RunToEnd adds itself.
  EXPECT_EQ(queues.input.GetCount(), 2) << "the stage ended at the first batch-done";
}

TEST_F(PageStageTest, AFailedPanelReadForwardsTheScannersSense) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  script.answers = {{ScriptedAnswer::PanelFails}};
  // Fixed-format sense data: the sense key is in byte 2 and the additional sense code in byte 12.
  // 0x04 and 0x44 there become the "error 4/44" expected below, in place of the stage's own 7/01.
  const uint8_t sense[14] = {0xF0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x00};
  scanner.SetSenseData(sense, sizeof(sense));
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  const std::vector<std::string> expected = {"error 4/44", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

TEST_F(PageStageTest, ADialogThatCannotBeCreatedFailsThePage) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  script.failCreate = true;
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CreatePrescanDialog failed"));
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  // The dialog is created before the first preview, so a failure there leaves the filter unused.
  EXPECT_TRUE(PageRuns().empty());
}

TEST_F(PageStageTest, AFailingPanelClearFailsThePageWithAnError) {
  Prepare(1, 0, false, false);
  model->SetPrescan(F);
  // The value is returned by the scanner's panel clear and must turn up unchanged in the log line,
  // while the host receives the general page error.
  scanner.clearResult = -4999;
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  EXPECT_TRUE(
      log.Has(CLogFile::kLevelError,
              "CVyrEditPageImageProcess::RunPageFilter, ClearScanPanelBeforePrescanDialog failed (iErr=-4999)"));
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

TEST_F(PageStageTest, AFailingPageFilterFailsThePage) {
  Prepare(1, 0, false, false);
  // The text must equal the log entry of the run that should fail. It is set before the feeding
  // and Run() because the factory copies it into the adapter when that is made.
  failingRun = "page F0 final";
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrEditPageImageProcess::RunPageFilter PageFilter failed!!"));
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

// ---------------------------------------------------------------- bad input

TEST_F(PageStageTest, DialogValuesOutsideAByteAreNotWrittenIntoTheHostWindows) {
  Prepare(2, 0, false, false);
  model->SetPrescan(F);
  model->SetBrightnessContrast(F, 0, 128, 128);
  model->SetBrightnessContrast(F, 1, 128, 128);
  // The first answer is refused as a pair: 300 does not fit a byte, so the valid 90 is not written
  // either and both windows stay at 128/128. In the second, -1 leaves the brightness at the
  // dialog's 90 and the contrast becomes 70, so 90/70 is in range and is written.
  script.answers = {ScriptedAnswer::Values(90, 300), ScriptedAnswer::Values(-1, 70),
                    ScriptedAnswer::Button(true, false, false)};
  queues.Feed(SideSet(F, 1, 0x5A));
  Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrEditPageImageProcess::RunPageFilter, brightness 90 or contrast 300 is outside 0..255; the "
                      "host windows keep theirs"));
  // The page belongs to window 1, yet window 0 must change as well: the dialog's values go to all
  // the host's windows.
  for (uint32_t window : {0u, 1u}) {
    EXPECT_EQ(model->Brightness(F, window), 90u) << "the second answer is taken, whole";
    EXPECT_EQ(model->Contrast(F, window), 70u);
  }
}

TEST_F(PageStageTest, ASideOutsideFrontAndBackFailsThePage) {
  Prepare(1, 0, false, false);
  std::vector<CVyrMsg*> set = SideSet(F, 0, 0x5A);
  // Only the pre-image information is altered. The stage has to reject the side there, before it
  // would serve to choose a store, and the rest of the set is deleted.
  SetKeys(*ImageIn(set[0]), 5, 0);
  queues.Feed(set);
  const Messages out = Run();
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrEditPageImageProcess::OnPreImageInformation, side 5 is neither front nor back; the page "
                      "fails"));
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

TEST_F(PageStageTest, AFullStoreFailsThePageInsteadOfWaitingOnItself) {
  Prepare(1, 0, false, false);
  queues.Feed(PreImageInformation(F));
  // One message more than the store holds, counting the pre-image information. The fillers are
  // plain side messages, so it is their number and not their kind that fails the page.
  for (uint32_t i = 0; i < CVyrEditPageImageProcess::kStoreSlots; ++i) queues.Feed(ScanSide(0));
  queues.Feed(ImageInfoEnd());
  const Messages out = Run();
  const std::vector<std::string> expected = {"error 7/01", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

}  // namespace
