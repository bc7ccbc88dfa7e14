/*
 * Checks a counting semaphore with a fixed maximum: which start counts are accepted, how wait and
 * release move the count, and what happens without a handle. The last case shows that duplicates
 * work on one shared count while each object is closed on its own.
 */
#include "foundation/messages/VyrSemaphore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct CreateCase {
  int32_t initial;
  int32_t maximum;
  bool ok;
};

class VyrSemaphoreCreateTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(VyrSemaphoreCreateTest, AcceptsOnlyCountsWithinTheMaximum) {
  const CreateCase& c = GetParam();
  CVyrSemaphore s;
  EXPECT_EQ(s.create(c.initial, c.maximum), c.ok);
  EXPECT_EQ(s.IsValid(), c.ok);
  if (c.ok) {
    EXPECT_EQ(s.GetCount(), c.initial);
  }
}

// The accepted pairs include a start count equal to the maximum. The refused ones have a maximum
// of zero, a negative start, and a start of 3 above a maximum of 2.
INSTANTIATE_TEST_SUITE_P(Counts, VyrSemaphoreCreateTest,
                         ::testing::Values(CreateCase{0, 1, true}, CreateCase{3, 3, true}, CreateCase{0, 0, false},
                                           CreateCase{-1, 2, false}, CreateCase{3, 2, false}));

TEST(VyrSemaphoreTest, WaitTakesUnitsAndTimesOutWhenEmpty) {
  CVyrSemaphore s;
  ASSERT_TRUE(s.create(2, 2));
  EXPECT_TRUE(s.wait(0));
  EXPECT_TRUE(s.wait(0));
  EXPECT_FALSE(s.wait(0));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.wait(30));
  // The bound is 25 ms for a wait of 30 ms, so a timer that ends slightly early still passes.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_EQ(s.GetCount(), 0);
}

TEST(VyrSemaphoreTest, ReleaseStopsAtTheMaximum) {
  CVyrSemaphore s;
  ASSERT_TRUE(s.create(1, 2));
  EXPECT_TRUE(s.release());
  EXPECT_FALSE(s.release());
  EXPECT_EQ(s.GetCount(), 2);
}

TEST(VyrSemaphoreTest, WithoutHandleEveryOperationFails) {
  CVyrSemaphore s;
  EXPECT_FALSE(s.wait(0));
  EXPECT_FALSE(s.release());
  CVyrSemaphore copy;
  EXPECT_FALSE(s.Duplicate(copy));
  EXPECT_FALSE(copy.IsValid());
}

TEST(VyrSemaphoreTest, InfiniteWaitReturnsWhenAnotherThreadReleases) {
  CVyrSemaphore s;
  ASSERT_TRUE(s.create(0, 1));
  std::thread releaser([&s] {
    // The delay makes it likely that the main thread is already blocked. If it isn't, the released
    // unit stays in the count and the wait still succeeds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.release();
  });
  EXPECT_TRUE(s.wait(VYR_INFINITE));
  releaser.join();
}

TEST(VyrSemaphoreTest, DuplicatesShareTheCountAndCloseIndependently) {
  CVyrSemaphore original;
  ASSERT_TRUE(original.create(0, 5));
  CVyrSemaphore dup1;
  CVyrSemaphore dup2;
  ASSERT_TRUE(original.Duplicate(dup1));
  ASSERT_TRUE(original.Duplicate(dup2));
  EXPECT_EQ(dup1.GetHandle(), original.GetHandle());

  EXPECT_TRUE(dup1.release());
  dup1.close();
  EXPECT_FALSE(dup1.IsValid());
  // The unit released through dup1 outlives its close, so the later release through dup2 brings
  // the count to 2.
  EXPECT_EQ(original.GetCount(), 1);

  original.close();  // the duplicate still reaches the semaphore
  EXPECT_TRUE(dup2.release());
  EXPECT_EQ(dup2.GetCount(), 2);
  EXPECT_TRUE(dup2.wait(0));
}

}  // namespace
