// The manual feed: the answer of a failed wait repeated for 2000 ms, the
// new-file mark of a manually fed sheet.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"
#include "common/LogCapture.h"

#include <chrono>
#include <thread>
#include <tuple>

namespace acqtest {
namespace {

// Adds one helper that fills the feed settings these tests vary.
class ManualFeedTest : public ScanFixture {
 protected:
  // wait1 belongs to the first feeder and wait2 to the second, both in ms. Fields without a
  // parameter go in as zero, continue-scan among them.
  void Feed(uint32_t manualFeed, uint32_t autoNewFile = 0, uint32_t wait1 = 0, uint32_t wait2 = 0,
            vyrapi::VYRVS_MANUAL_FEED_YIELD_PROC yield = nullptr, void* param = nullptr, uint32_t scanType = 5) {
    vyrapi::SCANFEEDSETTINGS feed{};
    feed.cbSize = sizeof(feed);
    feed.nManualFeed = static_cast<int32_t>(manualFeed);
    feed.nAutoNewFile = static_cast<int32_t>(autoNewFile);
    feed.nAutoFeedWaitTime = static_cast<int32_t>(wait1);
    feed.nAutoFeedWaitTimeFor2ndFeeder = static_cast<int32_t>(wait2);
    feed.lpfnManualFeedYieldProc = yield;
    feed.lpManualFeedParam = param;
    feed.nScanType = static_cast<int32_t>(scanType);
    ASSERT_EQ(scan->SetScanFeedSettings(reinterpret_cast<const SCANFEEDSETTINGS*>(&feed)), 0);
  }
};

// ---------------------------------------------------------------- the no-page timer

struct TimerCase {
  const char* name;
  int32_t lastResult;
  uint32_t after;  // ms after the wait ended
  int32_t expected;
  const char* line;
};

class NoPageTimer : public ManualFeedTest, public ::testing::WithParamInterface<TimerCase> {};

// Records a wait's result at tick 50000, moves the clock by the row's time and asks the timer what
// to answer now.
TEST_P(NoPageTimer, RepeatsAFailedWaitFor2000Ms) {
  const TimerCase& row = GetParam();
  // Set before recording, since the timer measures from the moment the result is recorded.
  VirtualClock::Set(50000);
  scan->RecordManualFeedResult(row.lastResult);
  VirtualClock::Set(50000 + row.after);
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->HandleNoPageTimer(), row.expected);
  EXPECT_TRUE(log.Contains(row.line));
}

// The limit is inclusive: after exactly 2000 ms the code is still repeated, and one millisecond
// later the answer is 0. The code itself doesn't matter, as 2 is repeated just like -4526, while a
// result of 0 leaves nothing to repeat.
INSTANTIATE_TEST_SUITE_P(
    Times, NoPageTimer,
    ::testing::Values(TimerCase{"AtOnce", -4526, 0, -4526, "CVyrVSKorrix::HandleNoPageTimer() end (-4526)"},
                      TimerCase{"At2000", -4526, 2000, -4526, "CVyrVSKorrix::HandleNoPageTimer() end (-4526)"},
                      TimerCase{"At2001", -4526, 2001, 0, "CVyrVSKorrix::HandleNoPageTimer() end (0); already timeout"},
                      TimerCase{"AnotherCode", 2, 1500, 2, "CVyrVSKorrix::HandleNoPageTimer() end (2)"},
                      TimerCase{"AfterASheet", 0, 0, 0, "CVyrVSKorrix::HandleNoPageTimer() end (0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManualFeedTest, TheTimerForgetsTheFailureOnceItRanOut) {
  VirtualClock::Set(1000);
  scan->RecordManualFeedResult(-4526);
  // 3001 - 1000 is 2001 ms, the first moment at which the failure is no longer repeated.
  VirtualClock::Set(3001);
  EXPECT_EQ(scan->HandleNoPageTimer(), 0);
  VirtualClock::Set(3002);
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->HandleNoPageTimer(), 0);
  EXPECT_TRUE(log.Contains("CVyrVSKorrix::HandleNoPageTimer() end (0)"));
}

TEST_F(ManualFeedTest, TheTimerSurvivesTheTickCountWrapping) {
  VirtualClock::Set(0xFFFFFF00u);
  scan->RecordManualFeedResult(-4526);
  // Unsigned subtraction gives 0x100 - 0xFFFFFF00 = 0x200, which is 512 and within the limit. A
  // signed or widened difference would go wrong here.
  VirtualClock::Set(0x00000100u);  // 512 ms later
  EXPECT_EQ(scan->HandleNoPageTimer(), -4526);
}

// ---------------------------------------------------------------- new file

struct NewFileCase {
  const char* name;
  uint32_t autoNewFile;
  uint8_t eventByte1;
  bool expected;
};

// Checks the new-file mark for each mode of nAutoNewFile, with and without the panel event.
class AutoNewFile : public ManualFeedTest, public ::testing::WithParamInterface<NewFileCase> {};

TEST_P(AutoNewFile, MarksTheSheetAndClearsThePanelState) {
  Feed(1, GetParam().autoNewFile);
  // A zero byte presses nothing, so those rows run with an untouched panel.
  if (GetParam().eventByte1 != 0) scanner.PressPanel({0, GetParam().eventByte1, 0, 0, 0, 0, 0, 0});
  // Non-zero values are planted first so that the clearing can be seen. It is expected in each
  // row, also where the sheet isn't marked.
  scan->Panel().SetState(0, 1);
  scan->Panel().SetState(2, 7);
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->HandleAutoNewFile(), GetParam().expected);
  EXPECT_EQ(scan->IsNewFile(), GetParam().expected);
  // The three values are joined with OR, so one left standing would make the result non-zero.
  EXPECT_EQ(scan->Panel().GetState()[0] | scan->Panel().GetState()[1] | scan->Panel().GetState()[2], 0);
  EXPECT_TRUE(log.Contains(std::string("HandleAutoNewFile return ") + (GetParam().expected ? "1" : "0")));
}

// Mode 0 ignores the event and mode 1 needs none. Mode 2 depends on bit 0 of the event byte alone:
// 0x01 marks the sheet, 0x10 does not.
INSTANTIATE_TEST_SUITE_P(Modes, AutoNewFile,
                         ::testing::Values(NewFileCase{"Off", 0, 0x01, false}, NewFileCase{"EverySheet", 1, 0, true},
                                           NewFileCase{"OnTheEvent", 2, 0x01, true},
                                           NewFileCase{"WithoutTheEvent", 2, 0, false},
                                           NewFileCase{"OtherBitsAreNoEvent", 2, 0x10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the wait

const Bytes kLoad = {0x31, 0x01};
// The feeder detection read, one per poll in the detecting modes, so counting it counts the polls.
const Bytes kDetect = {0x28, 0x00, 0x8B};
// A single byte is enough to match the SCAN command.
const Bytes kScan = {0x1B};

// Outlives each test, so a test that counts calls has to set it to zero first.
uint32_t g_yieldCalls = 0;
// A non-zero return ends the wait; the count shows how many polls were made before that.
int32_t StopAtOnce(int32_t, void*) {
  ++g_yieldCalls;
  return 1;
}

// A timetable for feeders and buttons, with the way the wait should end. Times are in ms from its
// start; the lower bound is inclusive and the upper one exclusive.
struct WaitCase {
  const char* name;
  uint32_t mode;
  uint32_t wait1;
  uint32_t wait2;
  // Feeder stacks (first, second) from a time after the wait began.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> feeders;
  uint32_t startAt;  // 0: the start button is not pressed
  int32_t expected;
  // 0 is the first feeder and 2 the second. It is compared only when the wait ends with 0.
  uint32_t feeder;
  uint32_t endsAfterAtLeast;  // ms
  uint32_t endsBefore;        // ms
};

class WaitModes : public ManualFeedTest, public ::testing::WithParamInterface<WaitCase> {};

// Plays the row's timetable on the virtual clock and checks the result, the feeder chosen and how
// long the wait took.
TEST_P(WaitModes, EndAsTheModeAsks) {
  const WaitCase& row = GetParam();
  Feed(row.mode, 0, row.wait1, row.wait2);
  scanner.SetFeederSheets(0, 0);
  const uint32_t begin = 200000;
  // The scheduled changes below take absolute ticks, so the clock is set to the same start before
  // they are entered.
  VirtualClock::Set(begin);
  for (const auto& [at, first, second] : row.feeders) scanner.SetFeederSheetsAt(begin + at, first, second);
  if (row.startAt != 0) scanner.PressPanelAtTick(begin + row.startAt, {0x80, 0, 0, 0, 0, 0, 0, 0});
  // A wait that never ends is stopped by the stop button after a minute.
  scanner.PressPanelAtTick(begin + 60000, {0x40, 0, 0, 0, 0, 0, 0, 0});
  // No feeder has this number, so a successful wait that left the variable untouched would be
  // noticed.
  uint32_t feeder = 99;
  EXPECT_EQ(scan->WaitForManualFeed(feeder), row.expected);
  const uint32_t waited = VirtualClock::Tick() - begin;
  EXPECT_GE(waited, row.endsAfterAtLeast);
  // The upper bound matters too: a wait that ended only through the later stop button, or counted
  // its time twice, would exceed it.
  EXPECT_LT(waited, row.endsBefore);
  if (row.expected == 0) {
    EXPECT_EQ(feeder, row.feeder);
  }
  EXPECT_EQ(scanner.PanelData()[2] & 0x01, 0) << "the panel no longer shows the wait";
}

// The end is the last start of detection plus that feeder's wait. After a removal at 600 and a
// return at 1000, 2000 ms more end at 3000; a change to the second feeder at 1000 with its 500 ms
// ends at 1500. In mode 2 a sheet in the second feeder at 100 with 700 ms ends at 800. The start
// button cuts in earlier, at 900 in spite of a 99999 ms wait. Rows that expect -4526 run into the
// stop button at 60000.
INSTANTIATE_TEST_SUITE_P(
    Modes, WaitModes,
    ::testing::Values(
        // Mode 1 loads at every poll: the sheet put in at 350 ms loads at the next poll.
        WaitCase{"Mode1LoadsAtEachPoll", 1, 0, 0, {{350, 1, 0}}, 0, 0, 0, 350, 500},
        // Mode 3: two seconds of detection in the first feeder.
        WaitCase{"Mode3TwoSeconds", 3, 2000, 0, {{100, 1, 0}}, 0, 0, 0, 2100, 2300},
        WaitCase{"Mode3RemovalRestarts", 3, 2000, 0, {{100, 1, 0}, {600, 0, 0}, {1000, 1, 0}}, 0, 0, 0, 3000, 3200},
        WaitCase{"Mode3FeederChangeRestarts", 3, 2000, 500, {{100, 1, 0}, {1000, 0, 1}}, 0, 0, 2, 1500, 1700},
        WaitCase{"Mode4AsMode3", 4, 300, 0, {{100, 1, 0}}, 0, 0, 0, 400, 600},
        // Mode 2: the first feeder keeps it waiting; the second ends it.
        WaitCase{"Mode2FirstFeederWaitsOn", 2, 0, 0, {{100, 1, 0}}, 0, -4526, 0, 60000, 60200},
        WaitCase{"Mode2SecondFeeder", 2, 0, 700, {{100, 0, 1}}, 0, 0, 2, 800, 1000},
        WaitCase{"Mode2StartButton", 2, 0, 0, {{100, 1, 0}}, 1500, 0, 0, 1500, 1700},
        WaitCase{"StartLoadsFromTheSecondFeeder", 2, 0, 99999, {{100, 0, 2}}, 900, 0, 2, 900, 1100},
        WaitCase{"OtherModesWaitForTheButtons", 7, 0, 0, {{100, 1, 0}}, 2000, 0, 0, 2000, 2200},
        WaitCase{"StopButton", 3, 2000, 0, {}, 0, -4526, 0, 60000, 60200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManualFeedTest, ThePanelShowsTheWaitWhileItRuns) {
  Feed(1);
  scanner.SetFeederSheets(0, 0);
  // The sheet arrives late, so the wait has to poll for a while and has a time in which to show
  // itself on the panel.
  scanner.SetFeederSheetsAt(VirtualClock::Tick() + 300, 1, 0);
  bool shownWhileWaiting = false;
  scanner.Answer({0x28, 0x00, 0x8B}, {0x01});
  uint32_t feeder = 0;
  // The panel bit is on after the wait's first panel write.
  ASSERT_EQ(scan->WaitForManualFeed(feeder), 0);
  // The panel is already back to normal when the wait returns, so the waiting bit is looked for
  // among the logged commands. The size checks come first because commands and data differ in
  // length.
  for (const scansim::Command& command : scanner.Log()) {
    if (command.direction == scansim::Direction::Write && command.cdb.size() > 2 && command.cdb[2] == 0x84 &&
        command.dataOut.size() == 8 && (command.dataOut[2] & 0x01) != 0)
      shownWhileWaiting = true;
  }
  EXPECT_TRUE(shownWhileWaiting);
  EXPECT_EQ(scanner.PanelData()[2] & 0x01, 0);
}

// An empty feeder is 3Ah/00h with sense key 3 or 5: the wait goes on.
class NoPaperKeys : public ManualFeedTest, public ::testing::WithParamInterface<uint8_t> {};

// A sheet is present, but the first load is made to report an empty feeder. That must count as a
// reason to poll again, not as a failure.
TEST_P(NoPaperKeys, LetTheLoadingWaitGoOn) {
  Feed(1);
  scanner.SetFeederSheets(1, 0);
  scanner.Fail(kLoad, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(GetParam(), 0x3A, 0x00));
  uint32_t feeder = 9;
  EXPECT_EQ(scan->WaitForManualFeed(feeder), 0);
  // One load that failed and one that took the sheet; the scripted failure is used up by the
  // first.
  EXPECT_EQ(CountCommands(kLoad), 2) << "the next poll loads the sheet";
  EXPECT_EQ(feeder, 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, NoPaperKeys, ::testing::Values(3, 5));

TEST_F(ManualFeedTest, AnotherLoadFailureEndsTheWaitWithItsCode) {
  Feed(1);
  // Anything but the empty-feeder sense ends the wait at once. The result is the command's own
  // status, which a caller can tell from the -4526 of a stopped wait.
  scanner.Fail(kLoad, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x80, 0x00));
  uint32_t feeder = 0;
  EXPECT_EQ(scan->WaitForManualFeed(feeder), ScannerSimulator::kCheckCondition);
}

TEST_F(ManualFeedTest, TheYieldCallbackStopsTheWaitAfterOnePoll) {
  g_yieldCalls = 0;
  // With 2000 ms of detection still to run and empty feeders, only the callback can end this wait
  // so early.
  Feed(3, 0, 2000, 0, StopAtOnce);
  scanner.SetFeederSheets(0, 0);
  uint32_t feeder = 0;
  EXPECT_EQ(scan->WaitForManualFeed(feeder), -4526);
  EXPECT_EQ(g_yieldCalls, 1u);
  // One detection read and one callback: the feeder is looked at before the callback is asked.
  EXPECT_EQ(CountCommands(kDetect), 1);
}

TEST_F(ManualFeedTest, TheHostsAbortAndAFailedStageStopTheWait) {
  Feed(3, 0, 2000, 0);
  scanner.SetFeederSheets(0, 0);
  uint32_t feeder = 0;
  scan->SetAbort(true);
  EXPECT_EQ(scan->WaitForManualFeed(feeder), -4526);
  // Taken back so that the second wait has only the error word as a reason to stop.
  scan->SetAbort(false);
  scan->SetErrorWord(9);
  EXPECT_EQ(scan->WaitForManualFeed(feeder), -4526);
}

TEST_F(ManualFeedTest, AFailedDetectReadEndsTheWaitWithItsCode) {
  Feed(3, 0, 2000, 0);
  // Unlike an empty feeder, a detection read that fails isn't tried again.
  scanner.Fail(kDetect, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(4, 0x44, 0));
  uint32_t feeder = 0;
  EXPECT_EQ(scan->WaitForManualFeed(feeder), ScannerSimulator::kCheckCondition);
}

// ---------------------------------------------------------------- the feed around the sheets

// Records the order of the family's calibration steps and the traffic
// count when each ran.
class FeedUnderTest : public ScanUnderTest {
 public:
  // Each entry is the step's name, "@" and the number of commands sent so far, for instance
  // "PushAdjustData@12". The number places the step within the scanner's log.
  std::vector<std::string> steps;
  // Not owned, and used without a check by Note, so it has to be set before a calibration step can
  // run.
  scansim::ScannerSimulator* scanner = nullptr;
  int32_t AdjustImageSensor() override { return Note("AdjustImageSensor"); }
  int32_t PushAdjustData() override { return Note("PushAdjustData"); }
  int32_t GetBackgroundImage() override { return Note("GetBackgroundImage"); }
  int32_t PushBackgroundImageData() override { return Note("PushBackgroundImageData"); }
  using CVyrVSLumoScan::HandleManualFeed;

 private:
  // Returns 0, which counts as success, and sends nothing, so the steps leave no commands of their
  // own in the traffic.
  int32_t Note(const char* step) {
    steps.push_back(step + std::string("@") + std::to_string(scanner->CommandCount()));
    return 0;
  }
};

// Tests HandleManualFeed as a whole: with false it begins with SCAN, with true it loads the next
// sheet between two others.
class FeedTest : public ManualFeedTest {
 protected:
  void SetUp() override {
    auto object = std::make_unique<FeedUnderTest>();
    // Set while the pointer still has the derived type; after the move, scan is reached through
    // its base.
    object->scanner = &scanner;
    scan = std::move(object);
    ManualFeedTest::SetUp();
    ScanSettings settings;
    settings.composition = CVyrWindowData::kCompositionGray;
    ApplyScanSettings(*scan, settings);
  }
  FeedUnderTest& Object() { return static_cast<FeedUnderTest&>(*scan); }
  bool HostSenseIs(uint32_t key, uint32_t asc, uint32_t ascq) const {
    const CVyrRequestSenseData sense = scan->HostSense();
    // The fallbacks 99 and 999 match none of the values asked for, so a missing field makes the
    // comparison fail instead of passing as zero.
    return sense.GetValueOr(CVyrRequestSenseData::SenseKey, 99) == key &&
           sense.GetValueOr(CVyrRequestSenseData::ASC, 999) == asc &&
           sense.GetValueOr(CVyrRequestSenseData::ASCQ, 999) == ascq;
  }
};

TEST_F(FeedTest, ASheetInTheFeederIsScannedAtOnceWithoutAWait) {
  Feed(3, 0, 2000);
  scanner.SetFeederSheets(1, 0);
  EXPECT_EQ(Object().HandleManualFeed(false), 0);
  // The whole traffic is one SCAN: with a sheet ready there is no detection, no new settings and
  // no calibration.
  EXPECT_EQ(Traffic(), std::vector<std::string>{"W 1B 00 00 00 01 00 | 00"});
  EXPECT_TRUE(Object().steps.empty());
}

TEST_F(FeedTest, AfterAWaitTheSettingsTheCalibrationAndThenScan) {
  Feed(3, 1, 500);
  scanner.SetFeederSheets(0, 0);
  // The empty feeder reported by this first SCAN is what starts the wait; the SCAN after the wait
  // then succeeds.
  scanner.Fail(kScan, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x3A, 0));
  scanner.SetFeederSheetsAt(VirtualClock::Tick() + 200, 1, 0);
  ASSERT_EQ(Object().HandleManualFeed(false), 0);
  const std::vector<scansim::Command> log = scanner.Log();
  ASSERT_EQ(Object().steps.size(), 4u);
  const char* order[] = {"AdjustImageSensor@", "PushAdjustData@", "GetBackgroundImage@", "PushBackgroundImageData@"};
  // rfind from position 0 finds the text only at the very start, so the command count behind "@"
  // doesn't disturb the comparison.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Object().steps[i].rfind(order[i], 0), 0u) << Object().steps[i];
  // The scan settings went before the calibration, SCAN after it.
  const size_t calibratedAt = std::stoul(Object().steps[0].substr(Object().steps[0].find('@') + 1));
  bool settingsBefore = false;
  // The count noted at the first step is also the index of the next command in the log: with 12,
  // entries 0 to 11 were sent before it. One of them must be SET WINDOW (24h).
  for (size_t i = 0; i < calibratedAt && i < log.size(); ++i)
    settingsBefore |= !log[i].cdb.empty() && log[i].cdb[0] == 0x24;
  EXPECT_TRUE(settingsBefore) << "the feeding setup sends the windows again";
  // Guards the back() below, which is undefined on an empty log.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().cdb[0], 0x1B);
  EXPECT_TRUE(scan->IsNewFile()) << "nAutoNewFile 1 marks the manual sheet";
}

TEST_F(FeedTest, AStoppedWaitEndsWithNoMorePaperAndIsAnsweredAgainFor2000Ms) {
  g_yieldCalls = 0;
  Feed(3, 0, 2000, 0, StopAtOnce);
  scanner.SetFeederSheets(0, 0);
  scanner.Fail(kScan, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x3A, 0));
  const uint32_t begin = VirtualClock::Tick();
  // The caller sees -4999, not the wait's -4526, and the host finds the usual no-paper sense,
  // 5/3Ah/00h.
  EXPECT_EQ(Object().HandleManualFeed(false), -4999);
  EXPECT_TRUE(HostSenseIs(5, 0x3A, 0x00));
  EXPECT_EQ(g_yieldCalls, 1u);
  // Within 2000 ms: the same answer at once, no new wait.
  VirtualClock::Set(VirtualClock::Tick() + 1500);
  EXPECT_EQ(Object().HandleManualFeed(false), -4999);
  // An unchanged count proves that the answer came from the recorded result and that no new wait
  // was begun.
  EXPECT_EQ(g_yieldCalls, 1u);
  EXPECT_EQ(CountCommands(kScan), 1) << "not even the SCAN is tried";
  // From 2001 ms on a new wait.
  VirtualClock::Set(begin + 2001 + 0);
  // The earlier failure was used up by the first SCAN, so another is needed to send this call into
  // a wait again.
  scanner.Fail(kScan, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x3A, 0));
  EXPECT_EQ(Object().HandleManualFeed(false), -4999);
  EXPECT_EQ(g_yieldCalls, 2u);
}

TEST_F(FeedTest, BetweenSheetsALoadedSheetGoesOnAtOnce) {
  Feed(1);
  scanner.SetFeederSheets(1, 0);
  EXPECT_EQ(Object().HandleManualFeed(true), 0);
  // Between sheets a single load replaces the SCAN of a batch's start.
  EXPECT_EQ(Traffic(), std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"});
}

TEST_F(FeedTest, BetweenSheetsAnotherLoadFailureIsAScannerError) {
  Feed(1);
  scanner.Fail(kLoad, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x80, 0x00));
  EXPECT_EQ(Object().HandleManualFeed(true), ScannerSimulator::kCheckCondition);
  // Here the failure also goes through the error path and reaches the host as a message with the
  // sense of the failed load.
  const std::vector<Seen> seen = DrainQueue(scan->ScanQueue());
  ASSERT_EQ(TypesOf(seen), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_EQ(SenseText(seen[0].sense), "3/80h/00h");
}

TEST_F(FeedTest, TheStopButtonInBatchModeEndsTheFeedBeforeAnyWait) {
  Feed(3, 0, 2000);
  scanner.SetFeederSheets(0, 0);
  scan->SetScanStop(true);
  EXPECT_EQ(Object().HandleManualFeed(false), -4999);
  EXPECT_TRUE(HostSenseIs(5, 0x3A, 0x00));
  // Taking the flag back matters for the next call, which would otherwise end in the same way.
  EXPECT_FALSE(scan->IsScanStop()) << "the stop is taken";
  EXPECT_TRUE(Traffic().empty()) << "neither SCAN nor a wait";
}

// The host's OBJECT POSITION 0 sets the abort flag while its AbortProcess
// waits for the batch's end: a wait between sheets must end on it.
TEST_F(FeedTest, AnAbortEndsTheWaitBetweenSheetsAndTheBatch) {
  Feed(3, 0, 2000);
  ScanSettings settings;
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.maxDocuments = 5;
  ApplyScanSettings(*scan, settings);
  // One sheet for up to five documents: after it the batch has to wait for a second that doesn't
  // come.
  scanner.AddSheet(ScannerSimulator::GeneratedSheet(2480 * 10));
  ASSERT_TRUE(scan->StartThread());
  // The second sheet's wait polls the feeder; the host aborts meanwhile.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (scanner.DetectDocumentReadCount() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  // Remembered rather than asserted at once. The abort below must be set in either case, or a
  // batch still running on its own thread would have nothing to end it.
  const bool waiting = scanner.DetectDocumentReadCount() > 0;
  scan->SetAbort(true);
  ASSERT_TRUE(waiting) << "the wait did not begin";
  ASSERT_TRUE(scan->WaitForBatchDone()) << "the wait hangs the batch";
  // Ends the threads before the sense is read, so nothing else is working on the object at that
  // point.
  scan->WaitVSThreads();
  EXPECT_TRUE(HostSenseIs(5, 0x3A, 0x00)) << "no more paper for the host";
}

struct BetweenCase {
  const char* name;
  uint32_t manualFeed;
  bool between;
};

class BetweenSheets : public ManualFeedTest, public ::testing::WithParamInterface<BetweenCase> {};

// Modes 1 to 3 wait between sheets; 0 and 4 do not. Mode 4 differs from mode 3 here, although
// WaitForManualFeed itself times both in the same way.
TEST_P(BetweenSheets, RunForEveryModeButFour) {
  Feed(GetParam().manualFeed);
  EXPECT_EQ(scan->IsManualFeedBetweenSheets(), GetParam().between);
}

INSTANTIATE_TEST_SUITE_P(Modes, BetweenSheets,
                         ::testing::Values(BetweenCase{"Off", 0, false}, BetweenCase{"Mode1", 1, true},
                                           BetweenCase{"Mode2", 2, true}, BetweenCase{"Mode3", 3, true},
                                           BetweenCase{"Mode4", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acqtest
