// The scanner object's life as a driver sees it, each case in a fresh
// process of the vyrhost program: the first call of any export makes the
// object, there is only ever one, and the one-time start-up logs as the
// program key says.
#include <gtest/gtest.h>

#include "ProductEnvironment.h"
#include "common/OpenTraffic.h"

namespace {

using vyrtest::CountContaining;
using vyrtest::RunHost;

constexpr const char* kCreated = "GetVirtualScan, scanner object created";
// The destroy path waits for the object's threads, and its destructor again.
constexpr const char* kWaited = "CVyrVS::WaitVSThreads, 0 threads running";

std::string Joined(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& command : commands) text += (text.empty() ? "" : "; ") + command;
  return text;
}

TEST(Lifecycle, AnyExportCalledFirstMakesTheObject) {
  const vyrtest::HostRun run = RunHost({"SetWindowCount(1,0)", "DestroyVirtualScan"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ResultOf("SetWindowCount(1,0)"), "1");
  EXPECT_EQ(run.ResultOf("DestroyVirtualScan"), "0") << "without a driver record the panel cannot be cleared";
  EXPECT_EQ(CountContaining(run.log, kCreated), 1u);
  EXPECT_EQ(CountContaining(run.log, kWaited), 2u) << "there was an object to destroy";
}

TEST(Lifecycle, CreateVirtualScanTwiceKeepsTheOneObject) {
  const vyrtest::HostRun run =
      RunHost({"CreateVirtualScan", "SetSimulationMode(1)", "CreateVirtualScan", "IsSimulationMode"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report[0], "CreateVirtualScan = 1");
  EXPECT_EQ(run.report[2], "CreateVirtualScan = 1");
  EXPECT_EQ(run.ResultOf("IsSimulationMode"), "1");
  EXPECT_EQ(CountContaining(run.log, kCreated), 1u);
}

TEST(Lifecycle, DestroyWithoutAnObjectAnswersZeroAndAFreshObjectStartsOver) {
  const vyrtest::HostRun run =
      RunHost({"DestroyVirtualScan", "SetSimulationMode(1)", "SetNotifyErrorInfo()", "SetDriverInformation()",
               "DestroyVirtualScan", "IsSimulationMode", "ExecNone(000000000000)", "Notifications()", "Traffic()"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report[0], "DestroyVirtualScan = 0");
  EXPECT_EQ(run.ResultOf("SetDriverInformation()"), "1");
  EXPECT_EQ(run.report[4], "DestroyVirtualScan = 1");
  EXPECT_EQ(run.ResultOf("IsSimulationMode"), "0") << "the simulation flag starts at 0";
  EXPECT_EQ(run.ResultOf("ExecNone(000000000000)"), "-1") << "no driver record";
  EXPECT_EQ(run.ResultOf("Notifications()"), "") << "no notification pair";
  // The ready and the open, then the panel read of the destroy.
  std::vector<std::string> traffic = vyrtest::ReadyAndOpenTraffic();
  traffic.push_back("R 28 00 84 00 00 00 00 00 08 00");
  EXPECT_EQ(run.ResultOf("Traffic()"), Joined(traffic));
  EXPECT_EQ(CountContaining(run.log, kCreated), 2u);
  // One object destroyed: the destroy path's wait and its destructor's.
  EXPECT_EQ(CountContaining(run.log, kWaited), 2u);
}

TEST(Lifecycle, ASecondSetDriverInformationPreparesTheObjectAgain) {
  const vyrtest::HostRun run =
      RunHost({"SetDriverInformation()", "SetDriverInformation()", "Traffic()", "DestroyVirtualScan"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report[0], "SetDriverInformation() = 1");
  EXPECT_EQ(run.report[1], "SetDriverInformation() = 1");
  std::vector<std::string> twice = vyrtest::ReadyAndOpenTraffic();
  for (const std::string& command : vyrtest::ReadyAndOpenTraffic()) twice.push_back(command);
  EXPECT_EQ(run.ResultOf("Traffic()"), Joined(twice));
  EXPECT_EQ(run.ResultOf("DestroyVirtualScan"), "1");
  EXPECT_EQ(CountContaining(run.log, "CVyrVS::Initialize, refused"), 0u);
}

TEST(Lifecycle, SixteenThreadsFirstCallsMakeOneObject) {
  // ReserveScanner runs the start-up without making the object.
  const vyrtest::HostRun run =
      RunHost({"ReserveScanner", "Threads(16,SetWindowCount,1,0)", "DestroyVirtualScan", "DestroyVirtualScan"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ResultOf("Threads(16,SetWindowCount,1,0)"), "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
  // Without a driver record neither destroy can clear a panel: the log
  // tells that only the first found an object.
  EXPECT_EQ(run.report[2], "DestroyVirtualScan = 0");
  EXPECT_EQ(run.report[3], "DestroyVirtualScan = 0");
  EXPECT_EQ(CountContaining(run.log, kCreated), 1u);
  EXPECT_EQ(CountContaining(run.log, kWaited), 2u) << "one object destroyed";
}

TEST(Lifecycle, WriteLogTwoSkipsTheLogSetUpAndAnythingElseKeepsIt) {
  const std::string dashes(47, '-');
  const vyrtest::HostRun silent = RunHost({"CreateVirtualScan"}, 2);
  ASSERT_EQ(silent.exitCode, 0);
  EXPECT_EQ(CountContaining(silent.log, "] [Base] "), 0u) << "no thread is named";
  EXPECT_EQ(CountContaining(silent.log, dashes), 0u);
  EXPECT_EQ(CountContaining(silent.log, "Name = "), 0u);
  EXPECT_EQ(CountContaining(silent.log, "Module = "), 0u);
  EXPECT_EQ(CountContaining(silent.log, "CreateVirtualScan"), 1u) << "the log itself still writes";

  for (uint32_t writeLog : {0u, 1u}) {
    SCOPED_TRACE("WriteLog " + std::to_string(writeLog));
    const vyrtest::HostRun logged = RunHost({"CreateVirtualScan"}, writeLog);
    ASSERT_EQ(logged.exitCode, 0);
    ASSERT_GE(logged.log.size(), 4u);
    EXPECT_NE(logged.log[0].find("] [Base] L1 " + dashes), std::string::npos) << logged.log[0];
    EXPECT_NE(logged.log[1].find("] [Base] L1 Name = " + vyrtest::ProductTitle()), std::string::npos) << logged.log[1];
    EXPECT_NE(logged.log[2].find("] [Base] L1 Module = "), std::string::npos) << logged.log[2];
    EXPECT_EQ(CountContaining(logged.log, "] [Base] L1 CreateVirtualScan"), 1u);
  }
}

}  // namespace
