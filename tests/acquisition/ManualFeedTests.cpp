// The manual feed: the answer of a failed wait repeated for 2000 ms, the
// new-file mark of a manually fed sheet.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"
#include "common/LogCapture.h"

namespace acqtest {
namespace {

class ManualFeedTest : public ScanFixture {
 protected:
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

TEST_P(NoPageTimer, RepeatsAFailedWaitFor2000Ms) {
  const TimerCase& row = GetParam();
  VirtualClock::Set(50000);
  scan->RecordManualFeedResult(row.lastResult);
  VirtualClock::Set(50000 + row.after);
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->HandleNoPageTimer(), row.expected);
  EXPECT_TRUE(log.Contains(row.line));
}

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

class AutoNewFile : public ManualFeedTest, public ::testing::WithParamInterface<NewFileCase> {};

TEST_P(AutoNewFile, MarksTheSheetAndClearsThePanelState) {
  Feed(1, GetParam().autoNewFile);
  if (GetParam().eventByte1 != 0) scanner.PressPanel({0, GetParam().eventByte1, 0, 0, 0, 0, 0, 0});
  scan->Panel().SetState(0, 1);
  scan->Panel().SetState(2, 7);
  vyrtest::LogCapture log;
  EXPECT_EQ(scan->HandleAutoNewFile(), GetParam().expected);
  EXPECT_EQ(scan->IsNewFile(), GetParam().expected);
  EXPECT_EQ(scan->Panel().GetState()[0] | scan->Panel().GetState()[1] | scan->Panel().GetState()[2], 0);
  EXPECT_TRUE(log.Contains(std::string("HandleAutoNewFile return ") + (GetParam().expected ? "1" : "0")));
}

INSTANTIATE_TEST_SUITE_P(Modes, AutoNewFile,
                         ::testing::Values(NewFileCase{"Off", 0, 0x01, false}, NewFileCase{"EverySheet", 1, 0, true},
                                           NewFileCase{"OnTheEvent", 2, 0x01, true},
                                           NewFileCase{"WithoutTheEvent", 2, 0, false},
                                           NewFileCase{"OtherBitsAreNoEvent", 2, 0x10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acqtest
