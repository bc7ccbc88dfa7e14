// The one-time start-up that every export runs first.
#include "scanner/VyrStartup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/base/InstanceHandle.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"

namespace {

namespace platform = vyr::platform;

void Capture(void* context, uint32_t level, const char* text) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(level) + " " + text);
}

// The start-up runs once per process, so one test covers it: the first call
// writes the start-up lines, every later call does nothing.
TEST(VyrStartup, FirstCallWritesTheStartUpLinesAndLaterCallsNothing) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  std::vector<std::string> lines;
  CLogFile::SetLineSinkForTesting(&Capture, &lines);
  InitializeOnce();
  InitializeOnce();
  CLogFile::SetLineSinkForTesting(nullptr, nullptr);

  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1 " + std::string(47, '-'));
  EXPECT_EQ(lines[1], "1 Name = scanner_tests");
  EXPECT_EQ(lines[2].rfind("1 Module = ", 0), 0u);
  EXPECT_EQ(lines[2].size(), std::string("1 Module = ").size() + 16 + 1) << "the handle at its full width";
  EXPECT_NE(GetInstanceHandle(), nullptr);
  char path[260];
  EXPECT_STREQ(GetProgramKeyPath(path), "Software\\Quorvel\\VyrVScan\\scanner_tests");
}

// The start-up races a second thread. It runs once per process, so the race
// runs in a child process of its own: this test starts the test program
// again with only itself selected and the variable below set.
constexpr const char* kRaceChildVariable = "VYRVS_STARTUP_RACE_CHILD";

struct Race {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;
  bool secondWaits = false;
  bool secondReturned = false;
  size_t linesWhenSecondReturned = 0;
} g_race;

// The first start-up line stops the start-up until the second thread either
// waits for it or has come back without waiting.
void HoldFirstLine(void*, uint32_t level, const char* text) {
  std::unique_lock<std::mutex> lock(g_race.mutex);
  g_race.lines.push_back(std::to_string(level) + " " + text);
  g_race.changed.notify_all();
  if (g_race.lines.size() == 1) {
    g_race.changed.wait(lock, [] { return g_race.secondWaits || g_race.secondReturned; });
  }
}

void SecondWaits(const char*) {
  std::lock_guard<std::mutex> lock(g_race.mutex);
  g_race.secondWaits = true;
  g_race.changed.notify_all();
}

TEST(VyrStartup, SecondThreadWaitsUntilTheStartUpIsDone) {
  if (platform::GetEnvironment(kRaceChildVariable) != "1") {
    char self[platform::kMaxPath];
    const uint32_t length = platform::GetModuleFileName(platform::ThisModule(), self, sizeof(self));
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, sizeof(self));
    vyrtest::ScopedEnvironment child(kRaceChildVariable, "1");
    std::fflush(nullptr);
    EXPECT_EQ(platform::RunProcessAndWait(self, {"--gtest_filter=VyrStartup.SecondThreadWaitsUntilTheStartUpIsDone"}),
              0)
        << "the race failed in the child process (its output is above)";
    return;
  }
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  CLogFile::SetLineSinkForTesting(&HoldFirstLine, nullptr);
  platform::SetOnceWaitObserverForTesting(&SecondWaits);
  std::thread first([] { InitializeOnce(); });
  {
    std::unique_lock<std::mutex> lock(g_race.mutex);
    g_race.changed.wait(lock, [] { return !g_race.lines.empty(); });  // the first is inside
  }
  InitializeOnce();
  {
    std::lock_guard<std::mutex> lock(g_race.mutex);
    g_race.linesWhenSecondReturned = g_race.lines.size();
    g_race.secondReturned = true;
    g_race.changed.notify_all();
  }
  first.join();
  platform::SetOnceWaitObserverForTesting(nullptr);
  CLogFile::SetLineSinkForTesting(nullptr, nullptr);

  EXPECT_TRUE(g_race.secondWaits);
  EXPECT_EQ(g_race.linesWhenSecondReturned, 3u) << "the second thread came back before the start-up was done";
  ASSERT_EQ(g_race.lines.size(), 3u);
  EXPECT_EQ(g_race.lines[1], "1 Name = scanner_tests");
  char path[260];
  EXPECT_STREQ(GetProgramKeyPath(path), "Software\\Quorvel\\VyrVScan\\scanner_tests");
}

}  // namespace
