// The command lock: recursive for its holder, exclusive for every other
// thread, four lines around each hold.
#include <gtest/gtest.h>

#include <thread>

#include "common/LogCapture.h"
#include "scanner/VyrCommandLock.h"

namespace {

// Tries the lock on a thread of its own, since its holder would be let in again. A successful try
// is undone on that same thread, and the join comes before taken is read.
bool TakenFromAnotherThread(CVyrCommandLock& lock) {
  bool taken = false;
  std::thread other([&] {
    taken = lock.TryLockQuietly();
    if (taken) lock.UnlockQuietly();
  });
  other.join();
  return taken;
}

TEST(VyrCommandLock, IsRecursiveForItsHolderAndExclusiveForOthers) {
  CVyrCommandLock lock;
  vyrtest::LogCapture log;
  {
    CVyrCommandLockGuard outer(lock);
    {
      CVyrCommandLockGuard inner(lock);
      EXPECT_FALSE(TakenFromAnotherThread(lock));
    }
    EXPECT_FALSE(TakenFromAnotherThread(lock)) << "still held by the outer guard";
  }
  EXPECT_TRUE(TakenFromAnotherThread(lock));
  const std::vector<std::string> hold = {"Entering CriticalSection...", "Entered CriticalSection."};
  const std::vector<std::string> release = {"Leaving CriticalSection...", "Left CriticalSection."};
  std::vector<std::string> expected;
  // Each guard logs its own pair on entry and on exit, so two nested holds give 2 + 2 + 2 + 2 = 8
  // lines. The quiet tries made in between add none.
  for (const auto* part : {&hold, &hold, &release, &release})
    expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(log.Texts(), expected);
}

TEST(VyrCommandLock, IsLeftWithItsLinesWhenAnExceptionLeavesTheScope) {
  CVyrCommandLock lock;
  vyrtest::LogCapture log;
  try {
    CVyrCommandLockGuard hold(lock);
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(TakenFromAnotherThread(lock));
  EXPECT_EQ(log.Texts().back(), "Left CriticalSection.");
}

}  // namespace
