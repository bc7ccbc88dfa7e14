// The process's single scanner object: made once however many threads ask
// first, held by whoever still runs on it, and waited for before it goes.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "scanner/VyrScannerObject.h"

namespace {

using vyrtest::CountedScanner;

// Follows the process-wide scanner object from its making to its deletion: GetVirtualScan makes it
// or hands it out, FindVirtualScan looks without making one, and RemoveVirtualScan drops it. The
// object outlives a test, so SetUp and TearDown both remove it and a test starts with none. The
// CountedScanner totals run on from test to test, so the tests compare against a value taken
// beforehand.
struct ScannerObjectFixture : ::testing::Test {
  void SetUp() override { RemoveVirtualScan(); }
  void TearDown() override { RemoveVirtualScan(); }
};

TEST_F(ScannerObjectFixture, SixteenThreadsAskingFirstGetOneObject) {
  const int created = CountedScanner::s_created;
  std::vector<VyrScannerRef> seen(16);
  std::vector<std::thread> threads;
  // The vector has its full size before a thread starts and a thread writes its own element, so no
  // lock is needed. The index is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = GetVirtualScan(); });
  for (std::thread& thread : threads) thread.join();
  std::set<CVyrVS*> objects;
  for (const VyrScannerRef& object : seen) objects.insert(object.get());
  EXPECT_EQ(objects.size(), 1u);
  // Sixteen null answers would also collapse into one set entry, so the size check alone does not
  // prove that an object was made.
  EXPECT_NE(*objects.begin(), nullptr);
  EXPECT_EQ(CountedScanner::s_created - created, 1);
}

TEST_F(ScannerObjectFixture, RemovingWithoutAnObjectAnswersZero) {
  EXPECT_EQ(FindVirtualScan(), nullptr);
  EXPECT_EQ(RemoveVirtualScan(), 0);
}

TEST_F(ScannerObjectFixture, RemovingWaitsForTheThreadsAndThenDeletesTheObject) {
  ASSERT_NE(GetVirtualScan(), nullptr);
  const int destroyed = CountedScanner::s_destroyed;
  vyrtest::LogCapture log;
  EXPECT_EQ(RemoveVirtualScan(), 1);
  EXPECT_EQ(CountedScanner::s_destroyed - destroyed, 1);
  // The destroy path waits before any part is destroyed; the destructor of
  // CVyrVS waits once more and finds nothing left.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"CVyrVS::WaitVSThreads start", "CVyrVS::WaitVSThreads, 0 threads running",
                                      "CountedScanner destroyed", "CVyrVS::WaitVSThreads start",
                                      "CVyrVS::WaitVSThreads, 0 threads running"}));
  EXPECT_EQ(FindVirtualScan(), nullptr);
}

TEST_F(ScannerObjectFixture, ACallerStillRunningOnTheObjectKeepsItUntilItLetsGo) {
  VyrScannerRef running = GetVirtualScan();
  const int destroyed = CountedScanner::s_destroyed;
  // The answer is 1 although the object lives on: the process gives up its own reference, and
  // `running` holds the last one.
  EXPECT_EQ(RemoveVirtualScan(), 1);
  EXPECT_EQ(CountedScanner::s_destroyed, destroyed) << "still held";
  EXPECT_EQ(FindVirtualScan(), nullptr);
  VyrScannerRef fresh = GetVirtualScan();
  // The old object is still alive here, so the new one cannot have been given its address and
  // comparing the pointers is sound.
  EXPECT_NE(fresh.get(), running.get()) << "a later call makes a new object";
  running.reset();
  EXPECT_EQ(CountedScanner::s_destroyed - destroyed, 1);
}

TEST_F(ScannerObjectFixture, AnObjectThatCannotBeMadeLeavesNoneAndTheNextCallTriesAgain) {
  for (int failure : {1, 2}) {
    SCOPED_TRACE(failure == 1 ? "null" : "thrown");
    CountedScanner::s_nextCreation = failure;
    vyrtest::LogCapture log;
    EXPECT_EQ(GetVirtualScan(), nullptr);
    EXPECT_TRUE(log.Contains("GetVirtualScan, the scanner object cannot be created"));
    EXPECT_NE(GetVirtualScan(), nullptr);
    // Without this the second round would get the object of the first, and the throwing creation
    // would not be reached.
    RemoveVirtualScan();
  }
}

TEST_F(ScannerObjectFixture, AFailedPanelClearingStillRemovesTheObjectButAnswersZero) {
  ASSERT_NE(GetVirtualScan(), nullptr);
  const int destroyed = CountedScanner::s_destroyed;
  CountedScanner::s_clearResult = -4996;
  EXPECT_EQ(RemoveVirtualScan(), 0);
  // The result stays in force until it is set back, so it must not leak into the tests that
  // follow.
  CountedScanner::s_clearResult = 0;
  EXPECT_EQ(CountedScanner::s_destroyed - destroyed, 1);
  EXPECT_EQ(FindVirtualScan(), nullptr);
}

}  // namespace
