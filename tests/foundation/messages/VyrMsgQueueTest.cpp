/*
 * Exercises the bounded message queue: its order, its two semaphores for free slots and stored
 * items, and above all who owns a message after each outcome. A successful Push hands the message
 * to the queue, and Pop passes it on to an owning pointer; a refused Push leaves it with the
 * caller. CountedMsg raises a counter on deletion and carries a serial number, so the tests can
 * tell both how often messages die and which one came out. The remaining tests cover the null
 * queue, which stores nothing, a producer blocked on a full queue, and the trace lines.
 */
#include "foundation/messages/VyrMsgQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "MsgTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/diagnostics/DiagnosticsSetup.h"
#include "foundation/messages/VyrSemaphoreMsg.h"

namespace {

using vyrtest::CountedMsg;
using vyrtest::SerialOf;

class VyrMsgQueueTest : public ::testing::Test {
 protected:
  // The queues describe messages through the dump the diagnostics hand them.
  void SetUp() override { ConnectDiagnostics(); }
  // The caller owns the result until a Push succeeds, so tests that expect a failed Push delete
  // the message themselves.
  CountedMsg* Make(uint32_t type, int serial = 0) { return new CountedMsg(type, &m_deleted, serial); }
  std::atomic<int> m_deleted{0};
};

// Exposes the semaphores so that a test can break the slot accounting.
class BreakableMsgQueue : public CVyrMsgQueue {
 public:
  // Releases until the semaphore refuses, which leaves it at its maximum, so the release that Pop
  // makes after taking a message has to fail.
  void OverfillFreeSlots() {
    while (m_FreeSlots.release()) {
    }
  }
  // Does the same to the item count, so a Push finds its free slot but cannot signal the new item.
  void OverfillItems() {
    while (m_Items.release()) {
    }
  }
};

TEST_F(VyrMsgQueueTest, AbortIsTheNextMessagePopped) {
  CVyrMsgQueue q;
  ASSERT_TRUE(q.Create(4));
  ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE, 1), 0));
  ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE, 2), 0));
  ASSERT_TRUE(q.Push(Make(VYR_MSG_ABORT, 3), 0));
  CVyrAutoPtr<CVyrMsg> msg;
  // The abort was pushed last but comes out first, while the two images keep their own order:
  // pushed 1, 2, 3, popped 3, 1, 2.
  for (int expected : {3, 1, 2}) {
    ASSERT_TRUE(q.Pop(msg));
    EXPECT_EQ(SerialOf(msg.Get()), expected);
  }
}

TEST_F(VyrMsgQueueTest, AbortStillNeedsAFreeSlot) {
  CVyrMsgQueue q;
  ASSERT_TRUE(q.Create(1));
  ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE), 0));
  CountedMsg* abort = Make(VYR_MSG_ABORT);
  // Going to the front does not exempt an abort from the capacity: the one slot is taken and a
  // wait of 0 gives up at once.
  EXPECT_FALSE(q.Push(abort, 0));
  EXPECT_EQ(q.GetCount(), 1);
  delete abort;  // a failed push leaves the message with the caller
  EXPECT_EQ(m_deleted.load(), 1);
}

TEST_F(VyrMsgQueueTest, NullMessageIsRefused) {
  CVyrMsgQueue q;
  ASSERT_TRUE(q.Create(1));
  EXPECT_FALSE(q.Push(nullptr, 0));
  EXPECT_TRUE(q.IsEmpty());
}

TEST_F(VyrMsgQueueTest, DestructionDeletesEveryStoredMessageOnce) {
  {
    CVyrMsgQueue q;
    ASSERT_TRUE(q.Create(5));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE), 0));
  }
  EXPECT_EQ(m_deleted.load(), 3);
}

TEST_F(VyrMsgQueueTest, FlushEmptiesTheQueue) {
  CVyrMsgQueue q;
  ASSERT_TRUE(q.Create(5));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE), 0));
  q.Flush();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(m_deleted.load(), 4);
  // A Flush that emptied the list without giving back the slots would make this Push fail with a
  // wait of 0.
  EXPECT_TRUE(q.Push(Make(VYR_MSG_IMAGE), 0));  // all slots are free again
}

TEST_F(VyrMsgQueueTest, PopIntoOwningPointerReplacesWhatItHeld) {
  CVyrMsgQueue q;
  ASSERT_TRUE(q.Create(2));
  ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE, 7), 0));
  CVyrAutoPtr<CVyrMsg> msg(Make(VYR_MSG_IMAGE, 1));
  ASSERT_TRUE(q.Pop(msg));
  EXPECT_EQ(m_deleted.load(), 1);  // the old one
  EXPECT_EQ(SerialOf(msg.Get()), 7);
  EXPECT_TRUE(msg.IsOwner());
}

TEST_F(VyrMsgQueueTest, FailedPopLeavesTheOwningPointerUnchanged) {
  CVyrMsgQueue q;  // never created: the pop fails at once
  CVyrAutoPtr<CVyrMsg> msg(Make(VYR_MSG_IMAGE, 1));
  EXPECT_FALSE(q.Pop(msg));
  EXPECT_EQ(SerialOf(msg.Get()), 1);
  EXPECT_EQ(m_deleted.load(), 0);
}

TEST_F(VyrMsgQueueTest, MessageTakenDespiteAFailedReleaseIsHandedOver) {
  BreakableMsgQueue q;
  ASSERT_TRUE(q.Create(2));
  ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE, 4), 0));
  q.OverfillFreeSlots();
  CVyrAutoPtr<CVyrMsg> msg;
  // False does not always mean that nothing was popped. The message has left the queue before the
  // slot release fails, so it must reach the caller or it would leak.
  EXPECT_FALSE(q.Pop(msg));
  EXPECT_EQ(SerialOf(msg.Get()), 4);
  EXPECT_TRUE(msg.IsOwner());
  EXPECT_TRUE(q.IsEmpty());
  msg.Clear();
  EXPECT_EQ(m_deleted.load(), 1);
}

TEST_F(VyrMsgQueueTest, PushThatCannotSignalLeavesTheMessageWithTheCaller) {
  // A local counter declared outside the inner scope can still be read after the queue is gone,
  // which is when a second delete would show.
  std::atomic<int> deleted{0};
  {
    BreakableMsgQueue q;
    ASSERT_TRUE(q.Create(2));
    q.OverfillItems();
    auto* msg = new CountedMsg(VYR_MSG_IMAGE, &deleted);
    ASSERT_FALSE(q.Push(msg, 0));
    // The message must not stay in the list after the failed signal; otherwise the caller and the
    // queue would both delete it.
    EXPECT_TRUE(q.IsEmpty());
    delete msg;  // the caller's to delete; the queue must not delete it again
  }
  EXPECT_EQ(deleted.load(), 1);
}

TEST_F(VyrMsgQueueTest, NullQueueDeletesWhatItIsGiven) {
  CVyrMsgNullQueue q;
  ASSERT_TRUE(q.Create(1));
  EXPECT_TRUE(q.Push(Make(VYR_MSG_IMAGE), 0));
  EXPECT_TRUE(q.Push(Make(VYR_MSG_IMAGE), 0));  // nothing stored, so never full
  EXPECT_EQ(m_deleted.load(), 2);
  EXPECT_TRUE(q.IsEmpty());
}

TEST_F(VyrMsgQueueTest, NullQueuePushOfSemaphoreMessageReleasesTheSemaphore) {
  CVyrSemaphore pageLimit;
  // The count starts at 0, so the 1 read at the end can only come from the queue deleting the
  // message, whose destructor releases the duplicated handle.
  ASSERT_TRUE(pageLimit.create(0, 3));
  CVyrSemaphore dup;
  ASSERT_TRUE(pageLimit.Duplicate(dup));
  CVyrMsgNullQueue q;
  ASSERT_TRUE(q.Create(1));
  EXPECT_TRUE(q.Push(new CVyrSemaphoreMsg(std::move(dup)), 0));
  EXPECT_EQ(pageLimit.GetCount(), 1);
}

TEST_F(VyrMsgQueueTest, ProducerBlocksOnFullQueueUntilConsumerPops) {
  CVyrMsgQueue q;
  q.DisableTrace();
  ASSERT_TRUE(q.Create(2));
  constexpr int kCount = 200;
  std::thread producer([&] {
    // With 200 messages and 2 slots the producer has to wait whenever it gets two ahead of the
    // consumer, and the endless wait turns a full queue into a pause instead of a failure.
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(q.Push(Make(VYR_MSG_IMAGE, i), VYR_INFINITE));
  });
  for (int i = 0; i < kCount; ++i) {
    // Declared inside the loop so that each message is deleted at the end of its own round, which
    // makes the total complete by the time the producer is joined.
    CVyrAutoPtr<CVyrMsg> msg;
    ASSERT_TRUE(q.Pop(msg));
    EXPECT_EQ(SerialOf(msg.Get()), i);
    EXPECT_LE(q.GetCount(), 2);
  }
  producer.join();
  EXPECT_EQ(m_deleted.load(), kCount);
}

std::string Pointer(const void* p) {
  char text[32];
  // Pads to 16 hex digits whatever the pointer size, so 0x1234 becomes 0x0000000000001234, as the
  // trace prints it.
  std::snprintf(text, sizeof(text), "0x%016" PRIx64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

TEST_F(VyrMsgQueueTest, TracedPushAndPopWriteTheirLinesInOrder) {
  CVyrMsgQueue q;
  ASSERT_TRUE(q.Create(2));
  CountedMsg* start = Make(VYR_MSG_BATCH_START);
  CountedMsg* abort = Make(VYR_MSG_ABORT);
  // Starts after Create so that only lines from the pushes and the pop are captured. The raw
  // pointers are kept because the expected text contains their addresses.
  vyrtest::LogCapture log;
  ASSERT_TRUE(q.Push(start, 0));
  ASSERT_TRUE(q.Push(abort, 0));
  CVyrAutoPtr<CVyrMsg> msg;
  ASSERT_TRUE(q.Pop(msg));
  std::vector<std::string> traced;
  // The queue's lock writes log lines of its own between the trace lines, so these are dropped
  // before the order is compared.
  for (const std::string& text : log.Texts())
    if (text.find("CriticalSection") == std::string::npos) traced.push_back(text);
  const std::vector<std::string> expected = {
      "Push(in),(pMsg=" + Pointer(start) + ")VYR_MSG_BATCH_START",
      "Push(out)",
      "Push(in) Top,(pMsg=" + Pointer(abort) + ")VYR_MSG_ABORT",
      "Push(out) Top",
      "Pop(in)",
      "Pop(out),(pMsg=" + Pointer(abort) + ")VYR_MSG_ABORT",
  };
  EXPECT_EQ(traced, expected);
}

TEST_F(VyrMsgQueueTest, UntracedQueueWritesNoTraceLines) {
  CVyrMsgQueue q;
  q.DisableTrace();
  ASSERT_TRUE(q.Create(2));
  vyrtest::LogCapture log;
  ASSERT_TRUE(q.Push(Make(VYR_MSG_BATCH_START), 0));
  CVyrAutoPtr<CVyrMsg> msg;
  ASSERT_TRUE(q.Pop(msg));
  // DisableTrace silences the queue's own lines but not those of its lock, so the test allows lock
  // lines and rejects everything else.
  for (const std::string& text : log.Texts()) EXPECT_NE(text.find("CriticalSection"), std::string::npos) << text;
}

}  // namespace
