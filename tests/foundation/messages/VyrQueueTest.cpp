/*
 * Exercises a bounded queue built on two counting semaphores, one for free slots and one for
 * waiting items. A push takes a free slot and signals an item; a pop takes an item and gives the
 * slot back, so either side blocks when its count is zero. Most cases use timeout 0 on one thread
 * to check results and order, while two use real threads to check blocking and completeness.
 * BreakableQueue drives a semaphore to its maximum so that the release inside a push or pop fails.
 */
#include "foundation/messages/VyrQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "MsgTestSupport.h"

namespace {

// Reaches the semaphores to break the slot accounting on purpose, which is
// the only way a semaphore release inside the queue can fail.
template <class T>
class BreakableQueue : public CVyrQueue<T> {
 public:
  // Releases until the semaphore refuses at its maximum, so the next Pop can't give its slot back.
  // The explicit this is needed because the member belongs to a base that depends on T.
  void OverfillFreeSlots() {
    while (this->m_FreeSlots.release()) {
    }
  }
  void OverfillItems() {
    while (this->m_Items.release()) {
    }
  }
};

TEST(VyrQueueTest, CreateRefusesCapacityZero) {
  CVyrQueue<int> q;
  EXPECT_FALSE(q.Create(0));
  int out = 7;
  EXPECT_FALSE(q.Push(1, 0));
  EXPECT_FALSE(q.Pop(out, 0));
  EXPECT_EQ(out, 7);
  EXPECT_EQ(q.GetCount(), 0);
}

// The infinite timeouts matter: an operation that waited on a queue without semaphores would hang
// here instead of returning false.
TEST(VyrQueueTest, WithoutCreateEveryOperationFailsAtOnce) {
  CVyrQueue<int> q;
  int out = 7;
  EXPECT_FALSE(q.Push(1, VYR_INFINITE));
  EXPECT_FALSE(q.PushTop(1, VYR_INFINITE));
  EXPECT_FALSE(q.Pop(out, VYR_INFINITE));
  EXPECT_EQ(out, 7);
}

TEST(VyrQueueTest, CapacityBoundsPushesAndPopFreesASlot) {
  CVyrQueue<int> q;
  ASSERT_TRUE(q.Create(2));
  EXPECT_TRUE(q.Push(1, 0));
  EXPECT_TRUE(q.Push(2, 0));
  EXPECT_FALSE(q.Push(3, 0));
  EXPECT_FALSE(q.PushTop(3, 0));
  EXPECT_EQ(q.GetCount(), 2);
  int out = 0;
  EXPECT_TRUE(q.Pop(out, 0));
  EXPECT_EQ(out, 1);
  EXPECT_TRUE(q.Push(3, 0));
  EXPECT_TRUE(q.Pop(out, 0));
  EXPECT_EQ(out, 2);
  EXPECT_TRUE(q.Pop(out, 0));
  EXPECT_EQ(out, 3);
  EXPECT_TRUE(q.IsEmpty());
}

TEST(VyrQueueTest, PushTopGoesInFrontOfWaitingItems) {
  CVyrQueue<int> q;
  ASSERT_TRUE(q.Create(4));
  ASSERT_TRUE(q.Push(1, 0));
  ASSERT_TRUE(q.Push(2, 0));
  ASSERT_TRUE(q.PushTop(9, 0));
  int out = 0;
  for (int expected : {9, 1, 2}) {
    ASSERT_TRUE(q.Pop(out, 0));
    EXPECT_EQ(out, expected);
  }
}

TEST(VyrQueueTest, PopOnEmptyQueueLeavesTheOutputUntouched) {
  CVyrQueue<int> q;
  ASSERT_TRUE(q.Create(1));
  int out = 42;
  EXPECT_FALSE(q.Pop(out, 0));
  EXPECT_EQ(out, 42);
}

TEST(VyrQueueTest, FullQueueBlocksTheProducerUntilTheConsumerPops) {
  CVyrQueue<int> q;
  ASSERT_TRUE(q.Create(1));
  ASSERT_TRUE(q.Push(1, 0));
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    EXPECT_TRUE(q.Push(2, VYR_INFINITE));
    pushed = true;
  });
  // The pause gives the producer time to reach its blocking Push. A late start can't fail the next
  // check, since the flag is then still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pushed.load());
  int out = 0;
  EXPECT_TRUE(q.Pop(out, VYR_INFINITE));
  producer.join();
  EXPECT_TRUE(pushed.load());
  EXPECT_TRUE(q.Pop(out, 0));
  EXPECT_EQ(out, 2);
}

TEST(VyrQueueTest, PopHandsOverTheItemEvenWhenTheSlotReleaseFails) {
  BreakableQueue<int> q;
  ASSERT_TRUE(q.Create(2));
  ASSERT_TRUE(q.Push(5, 0));
  // One of the two slots is in use, so a single release fills the count to 2 and the one inside
  // Pop fails. The false result therefore comes with a valid item, and a caller that ignored the
  // output would lose it.
  q.OverfillFreeSlots();
  int out = 0;
  EXPECT_FALSE(q.Pop(out, 0));
  EXPECT_EQ(out, 5);
  EXPECT_TRUE(q.IsEmpty());
}

TEST(VyrQueueTest, PushThatCannotSignalLeavesNothingStored) {
  BreakableQueue<int> q;
  ASSERT_TRUE(q.Create(2));
  q.OverfillItems();
  EXPECT_FALSE(q.Push(5, 0));
  EXPECT_FALSE(q.PushTop(6, 0));
  // The item stays with the caller: nothing is stored and no slot is lost.
  EXPECT_TRUE(q.IsEmpty());
}

TEST(VyrQueueTest, BaseQueueDeletesNoItemOnDestruction) {
  std::atomic<int> deleted{0};
  auto* msg = new vyrtest::CountedMsg(VYR_MSG_IMAGE, &deleted);
  {
    CVyrQueue<CVyrMsg*> q;
    ASSERT_TRUE(q.Create(1));
    ASSERT_TRUE(q.Push(msg, 0));
  }
  EXPECT_EQ(deleted.load(), 0);
  delete msg;
}

TEST(VyrQueueTest, ManyProducersAndConsumersLoseNothing) {
  CVyrQueue<int> q;
  ASSERT_TRUE(q.Create(3));
  constexpr int kPerProducer = 500;
  std::atomic<long> sum{0};
  std::atomic<int> popped{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < 2; ++p)
    threads.emplace_back([&q, p] {
      for (int i = 1; i <= kPerProducer; ++i) q.Push(p * 10000 + i, VYR_INFINITE);
    });
  for (int c = 0; c < 2; ++c)
    threads.emplace_back([&] {
      // Both sides handle 2 * 500 items, so no consumer is left waiting once all pushes succeed.
      // Capacity 3 makes the threads wait for one another.
      for (int i = 0; i < kPerProducer; ++i) {
        int v = 0;
        if (q.Pop(v, VYR_INFINITE)) {
          sum += v;
          ++popped;
        }
      }
    });
  for (auto& t : threads) t.join();
  // The ranges 1 to 500 and 10001 to 10500 don't overlap, and their sum is 5250500.
  long expected = 0;
  for (int p = 0; p < 2; ++p)
    for (int i = 1; i <= kPerProducer; ++i) expected += p * 10000 + i;
  EXPECT_EQ(popped.load(), 2 * kPerProducer);
  EXPECT_EQ(sum.load(), expected);
  EXPECT_TRUE(q.IsEmpty());
}

}  // namespace
