// The machine-wide lock library: within one process and against a second one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "foundation/system/VyrLibrary.h"
#include "foundation/system/VyrLockUser.h"
#include "runtime/vyrgate/VyrGateApi.h"

namespace plat = vyr::platform;

namespace {

// Ids of their own, apart from the lock 0 that the engines use.
constexpr uint32_t kLock = 7100;
constexpr uint32_t kOtherLock = 7101;

// Loads the lock library by its full path and calls it through two looked-up entry points. Threads
// of this process use them directly, while Probe has a helper process try the same lock ids.
class VyrGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = plat::LoadLibraryPath(vyrtest::BuiltLibrary("", "vyrgate.dll").c_str());
    ASSERT_NE(m_module, nullptr);
    enter = reinterpret_cast<PFN_VyrEnterCriticalSection>(plat::GetProcAddress(m_module, "VyrEnterCriticalSection"));
    leave = reinterpret_cast<PFN_VyrLeaveCriticalSection>(plat::GetProcAddress(m_module, "VyrLeaveCriticalSection"));
    ASSERT_TRUE(enter && leave);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the module may be null here.
    if (m_module != nullptr) plat::FreeLibrary(m_module);
  }

  // What a second process gets when it tries the lock within the time-out.
  std::string Probe(uint32_t lockId, uint32_t timeoutMs) {
    // The running number gives each probe a file of its own, so a second probe cannot read the
    // answer of the first. A helper that writes nothing yields an empty text, which matches
    // neither "timeout" nor "acquired".
    const std::string result = m_folder.File("probe-" + std::to_string(m_probes++) + ".txt");
    vyrtest::RunProgram(vyrtest::HelperProgram("gate_probe"),
                        {"gate", std::to_string(lockId), std::to_string(timeoutMs), result});
    return vyrtest::ReadFile(result);
  }

  PFN_VyrEnterCriticalSection enter = nullptr;
  PFN_VyrLeaveCriticalSection leave = nullptr;
  plat::ModuleHandle m_module = nullptr;
  vyrtest::TempFolder m_folder;
  int m_probes = 0;
};

struct CrossProcessCase {
  const char* what;
  bool holdLock;  // this process holds kLock while the other one tries
  uint32_t probedLock;
  const char* expected;
};

// Joins the fixture with the parameter interface, so the cases use the same entry points and Probe
// as the plain tests.
class GateCrossProcessTest : public VyrGateTest, public ::testing::WithParamInterface<CrossProcessCase> {};

TEST_P(GateCrossProcessTest, SecondProcessIsExcludedOnlyFromAHeldLock) {
  const CrossProcessCase& c = GetParam();
  if (c.holdLock) {
    ASSERT_NE(enter(kLock, 1000), 0u);
  }
  // The helper gives up after 300 ms, so a lock that is held makes the case end with "timeout" and
  // not hang.
  EXPECT_EQ(Probe(c.probedLock, 300), c.expected);
  if (c.holdLock) {
    EXPECT_NE(leave(kLock), 0u);
    // Released: the other process gets it now.
    EXPECT_EQ(Probe(c.probedLock, 3000), "acquired");
  }
}

// With 7100 held, a probe of 7100 times out but a probe of 7101 succeeds, so each id is a lock of
// its own. The last row shows that 7100 can be had when nobody holds it.
const CrossProcessCase kCrossProcessCases[] = {
    {"held_lock_excludes", true, kLock, "timeout"},
    {"other_lock_is_free", true, kOtherLock, "acquired"},
    {"free_lock", false, kLock, "acquired"},
};
INSTANTIATE_TEST_SUITE_P(Locks, GateCrossProcessTest, ::testing::ValuesIn(kCrossProcessCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(VyrGateTest, ReenteredLockIsReleasedByTheLastLeaveOnly) {
  ASSERT_NE(enter(kLock, 1000), 0u);
  // A time-out of 0 leaves no room for waiting, so success means the holder is recognised.
  ASSERT_NE(enter(kLock, 0), 0u);  // the holder gets in at once
  ASSERT_NE(leave(kLock), 0u);
  // Two enters and one leave: the lock is still held once.
  EXPECT_EQ(Probe(kLock, 200), "timeout");
  ASSERT_NE(leave(kLock), 0u);
  EXPECT_EQ(Probe(kLock, 3000), "acquired");
  EXPECT_EQ(leave(kLock), 0u);  // nothing held any more
}

TEST_F(VyrGateTest, ThreadsOfOneProcessExcludeEachOther) {
  ASSERT_NE(enter(kLock, 1000), 0u);
  // Both start at 1 because 0 is the expected failure result; it must come from the calls
  // themselves.
  uint32_t timedOut = 1;
  uint32_t leaveByStranger = 1;
  std::thread stranger([&] {
    timedOut = enter(kLock, 100);
    leaveByStranger = leave(kLock);  // a thread that does not hold it
  });
  // The join comes before the reads, which is why plain variables are enough here. The flag below
  // is read while its thread may be running and is therefore atomic.
  stranger.join();
  EXPECT_EQ(timedOut, 0u);
  EXPECT_EQ(leaveByStranger, 0u);

  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    if (enter(kLock, kVyrGateInfinite) != 0) {
      entered = true;
      leave(kLock);
    }
  });
  // Gives the waiter time to reach the lock. If it starts late the next check still holds, so a
  // slow machine causes no false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(entered.load());  // still ours
  ASSERT_NE(leave(kLock), 0u);
  waiter.join();
  EXPECT_TRUE(entered.load());
}

TEST_F(VyrGateTest, CriticalSectionsOfManyThreadsNeverOverlap) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> entries{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        // A failed enter must not be followed by a leave. The skipped round shows up as a total
        // below 300.
        if (enter(kLock, kVyrGateInfinite) == 0) continue;
        // fetch_add answers the count before the addition, so anything but 0 means another thread
        // was already inside.
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++entries;
        std::this_thread::yield();
        // The count must drop before the lock is released, or the next thread could enter, still
        // see 1 and report an overlap that never happened.
        inside.fetch_sub(1);
        leave(kLock);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(entries.load(), 6 * 50);
  EXPECT_EQ(overlaps.load(), 0);
}

// The wrapper the engines use takes lock 0 for good: a second process waits.
TEST(VyrLockUserGateTest, LockExcludesASecondProcessUntilUnlock) {
  // Clears the override folder for this test, so that the setting of the calling shell does not
  // decide which lock library is loaded.
  vyrtest::ScopedEnvironment noSeam("VYRVS_LIBRARY_PATH", nullptr);
  vyrtest::TempFolder folder;
  // This test has no fixture, so the caller names a separate result file for each probe.
  const auto probe = [&](const char* file) {
    const std::string result = folder.File(file);
    vyrtest::RunProgram(vyrtest::HelperProgram("gate_probe"), {"gate", "0", "300", result});
    return vyrtest::ReadFile(result);
  };
  CVyrLockUser lockUser;
  ASSERT_TRUE(lockUser.Init());
  lockUser.Lock();
  EXPECT_EQ(probe("locked.txt"), "timeout");
  lockUser.Unlock();
  EXPECT_EQ(probe("unlocked.txt"), "acquired");
}

}  // namespace
