#include "foundation/messages/VyrProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "MsgTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrSemaphoreMsg.h"
#include "platform/Platform.h"

namespace {

using vyrtest::CountedMsg;
using vyrtest::SerialOf;

// Records which handler slots ran, then does what the base does.
class RecordingStage : public CVyrProcess {
 public:
  using CVyrProcess::CVyrProcess;
  bool OnErrorMsg(CVyrMsg* msg) override {
    calls.push_back("OnErrorMsg");
    return CVyrProcess::OnErrorMsg(msg);
  }
  bool OnBatchDone(CVyrMsg* msg) override {
    calls.push_back("OnBatchDone");
    return CVyrProcess::OnBatchDone(msg);
  }
  bool OnImageData(CVyrMsg* msg) override {
    calls.push_back("OnImageData");
    return CVyrProcess::OnImageData(msg);
  }
  bool OnAbort(CVyrMsg* msg) override {
    calls.push_back("OnAbort");
    return CVyrProcess::OnAbort(msg);
  }
  bool OnSemaphore(CVyrMsg* msg) override {
    calls.push_back("OnSemaphore");
    return CVyrProcess::OnSemaphore(msg);
  }
  std::vector<std::string> calls;
};

uint32_t SenseKeyOf(const CVyrMsg* msg) {
  auto* error = dynamic_cast<const CVyrErrorMsg*>(msg);
  return error ? error->GetSenseData().GetValue(CVyrRequestSenseData::SenseKey) : 0xFFFFFFFFu;
}
uint32_t AscOf(const CVyrMsg* msg) {
  auto* error = dynamic_cast<const CVyrErrorMsg*>(msg);
  return error ? error->GetSenseData().GetValue(CVyrRequestSenseData::ASC) : 0xFFFFFFFFu;
}

// One stage between two untraced queues, driven message by message.
class VyrProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_in.DisableTrace();
    m_out.DisableTrace();
    ASSERT_TRUE(m_in.Create(16));
    ASSERT_TRUE(m_out.Create(16));
    m_stage.SetErrorThreadIdPointer(&m_errorWord);
    m_stage.Reset();
  }
  CountedMsg* Make(uint32_t type, int serial = 0) { return new CountedMsg(type, &m_deleted, serial); }
  void Feed(CVyrMsg* msg) { ASSERT_TRUE(m_in.Push(msg, 0)); }
  std::vector<CVyrMsg*> Drain() {
    std::vector<CVyrMsg*> out;
    CVyrMsg* msg = nullptr;
    while (m_out.Pop(msg, 0)) out.push_back(msg);
    return out;
  }
  static void DeleteAll(std::vector<CVyrMsg*>& msgs) {
    for (CVyrMsg* m : msgs) delete m;
    msgs.clear();
  }

  CVyrMsgQueue m_in;
  CVyrMsgQueue m_out;
  std::atomic<uint32_t> m_errorWord{0};
  std::atomic<int> m_deleted{0};
  RecordingStage m_stage{&m_in, &m_out};
};

TEST_F(VyrProcessTest, FailedPipelineDiscardsAllButErrorAndBatchDone) {
  CVyrSemaphore pageLimit;
  ASSERT_TRUE(pageLimit.create(0, 5));
  CVyrSemaphore dup;
  ASSERT_TRUE(pageLimit.Duplicate(dup));
  m_errorWord = 1234;
  Feed(Make(VYR_MSG_ABORT, 1));
  Feed(Make(VYR_MSG_IMAGE, 2));
  Feed(new CVyrSemaphoreMsg(std::move(dup)));
  Feed(new CVyrErrorMsg());
  Feed(Make(VYR_MSG_BATCH_DONE, 5));
  m_stage.ExecuteProcess();

  EXPECT_EQ(m_stage.calls, (std::vector<std::string>{"OnErrorMsg", "OnBatchDone"}));
  EXPECT_EQ(m_deleted.load(), 2);      // abort and image
  EXPECT_EQ(pageLimit.GetCount(), 1);  // the discarded semaphore message gave its slot back
  std::vector<CVyrMsg*> out = Drain();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->GetType(), VYR_MSG_ERROR);
  EXPECT_EQ(SerialOf(out[1]), 5);
  EXPECT_TRUE(m_stage.IsBatchEnded());
  DeleteAll(out);
}

TEST_F(VyrProcessTest, TypesWithoutSlotTravelOnUnchanged) {
  for (uint32_t type : {11u, 25u}) {
    CountedMsg* msg = Make(type);
    Feed(msg);
    EXPECT_EQ(m_stage.ProcessMessage(), type);
    std::vector<CVyrMsg*> out = Drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], msg);
    DeleteAll(out);
  }
  EXPECT_TRUE(m_stage.calls.empty());
}

TEST_F(VyrProcessTest, AbortIsForwardedAndTheRestOfTheBatchDeleted) {
  Feed(Make(VYR_MSG_ABORT, 1));
  Feed(Make(VYR_MSG_IMAGE, 2));
  Feed(Make(VYR_MSG_IMAGE, 3));
  Feed(Make(VYR_MSG_BATCH_DONE, 4));
  Feed(Make(VYR_MSG_IMAGE, 5));  // next batch: untouched
  EXPECT_EQ(m_stage.ProcessMessage(), VYR_MSG_ABORT);
  EXPECT_EQ(m_stage.calls, (std::vector<std::string>{"OnAbort", "OnBatchDone"}));
  EXPECT_EQ(m_deleted.load(), 2);
  EXPECT_EQ(m_in.GetCount(), 1);
  std::vector<CVyrMsg*> out = Drain();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(SerialOf(out[0]), 1);
  EXPECT_EQ(SerialOf(out[1]), 4);
  DeleteAll(out);
}

TEST_F(VyrProcessTest, ImageFlagsFollowStartAndDone) {
  Feed(Make(VYR_MSG_IMAGE_START));
  m_stage.ProcessMessage();
  EXPECT_FALSE(m_stage.IsImageDone());
  Feed(Make(VYR_MSG_IMAGE_DONE));
  m_stage.ProcessMessage();
  EXPECT_TRUE(m_stage.IsImageDone());
  Feed(new CVyrErrorMsg());
  m_stage.ProcessMessage();
  EXPECT_TRUE(m_stage.IsErrorSeen());
  Feed(Make(VYR_MSG_PRE_IMAGE_INFORMATION));
  m_stage.ProcessMessage();
  EXPECT_FALSE(m_stage.IsErrorSeen());
  std::vector<CVyrMsg*> out = Drain();
  EXPECT_EQ(out.size(), 4u);
  DeleteAll(out);
}

TEST_F(VyrProcessTest, SendSenseErrorDeliversACopyAndRecordsTheThread) {
  CVyrRequestSenseData sense;
  ASSERT_TRUE(sense.SetErrorPaperJam());
  m_stage.SendSenseError(sense);
  ASSERT_TRUE(sense.SetNoSense());  // the caller reuses its object at once
  std::vector<CVyrMsg*> out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(SenseKeyOf(out[0]), 3u);
  EXPECT_EQ(AscOf(out[0]), 0x80u);
  EXPECT_EQ(m_errorWord.load(), vyr::platform::CurrentThreadId());
  DeleteAll(out);
}

struct PresetCase {
  const char* name;
  void (CVyrProcess::*send)();
  uint32_t key;
  uint32_t asc;
};

class VyrProcessPresetTest : public VyrProcessTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(VyrProcessPresetTest, SendsItsSenseAndRecordsTheThread) {
  (m_stage.*GetParam().send)();
  std::vector<CVyrMsg*> out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(SenseKeyOf(out[0]), GetParam().key);
  EXPECT_EQ(AscOf(out[0]), GetParam().asc);
  EXPECT_EQ(m_errorWord.load(), vyr::platform::CurrentThreadId());
  DeleteAll(out);
}

INSTANTIATE_TEST_SUITE_P(Presets, VyrProcessPresetTest,
                         ::testing::Values(PresetCase{"Abort", &CVyrProcess::SendAbortError, 0x0B, 0x00},
                                           PresetCase{"Inner", &CVyrProcess::SendInnerError, 0x07, 0x01}),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

TEST_F(VyrProcessTest, SendWhoseFailedPushLeavesTheWordAndLeaksNothing) {
  CVyrMsgQueue neverCreated;
  RecordingStage stage(&m_in, &neverCreated);
  stage.SetErrorThreadIdPointer(&m_errorWord);
  vyrtest::LogCapture log;
  stage.SendInnerError();
  EXPECT_EQ(m_errorWord.load(), 0u);
  EXPECT_TRUE(log.Contains("m_PushQueue.Push error (SendInnerError)"));
  // A forwarded message that cannot be stored is deleted by the sender.
  Feed(Make(VYR_MSG_IMAGE));
  stage.ProcessMessage();
  EXPECT_EQ(m_deleted.load(), 1);
}

TEST_F(VyrProcessTest, InputQueueWithoutSemaphoresEndsTheLoopAtOnce) {
  CVyrMsgQueue neverCreated;
  RecordingStage stage(&neverCreated, &m_out);
  stage.SetErrorThreadIdPointer(&m_errorWord);
  stage.ExecuteProcess();
  EXPECT_TRUE(stage.calls.empty());
  EXPECT_TRUE(m_out.IsEmpty());
}

// Breaks the slot accounting of its queue on purpose.
class BreakableMsgQueue : public CVyrMsgQueue {
 public:
  void OverfillFreeSlots() {
    while (m_FreeSlots.release()) {
    }
  }
};

TEST_F(VyrProcessTest, MessageTakenDespiteAFailedPopIsStillHandled) {
  BreakableMsgQueue in;
  in.DisableTrace();
  ASSERT_TRUE(in.Create(2));
  RecordingStage stage(&in, &m_out);
  stage.SetErrorThreadIdPointer(&m_errorWord);
  CountedMsg* msg = Make(VYR_MSG_IMAGE, 9);
  ASSERT_TRUE(in.Push(msg, 0));
  in.OverfillFreeSlots();
  EXPECT_EQ(stage.ProcessMessage(), VYR_MSG_IMAGE);
  std::vector<CVyrMsg*> out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], msg);
  DeleteAll(out);
}

// ---------------------------------------------------------------- threaded chain

// Fails on one image: by reporting an inner error, or by throwing.
class FailingStage : public CVyrProcess {
 public:
  enum class Mode { None, Report, Throw };
  FailingStage(CVyrMsgQueue* in, CVyrMsgQueue* out, Mode mode, int failAt)
      : CVyrProcess(in, out), m_mode(mode), m_failAt(failAt) {}
  bool OnImageData(CVyrMsg* msg) override {
    if (m_mode != Mode::None && SerialOf(msg) == m_failAt) {
      delete msg;
      if (m_mode == Mode::Throw) throw std::runtime_error("boom");
      SendInnerError();
      return false;
    }
    return CVyrProcess::OnImageData(msg);
  }

 private:
  Mode m_mode;
  int m_failAt;
};

const ::testing::TestInfo* CurrentTest() { return ::testing::UnitTest::GetInstance()->current_test_info(); }

// Scanner thread -> three stages -> output, over small real queues so that
// every producer really blocks while its consumer lags.
class VyrPipelineChainTest : public ::testing::Test {
 protected:
  static constexpr int kStages = 3;

  void Start(FailingStage::Mode mode, int failAt) {
    for (auto& q : m_queues) ASSERT_TRUE(q.Create(3));
    for (int i = 0; i < kStages; ++i) {
      FailingStage::Mode stageMode = (i == 1) ? mode : FailingStage::Mode::None;
      m_stages.push_back(std::make_unique<FailingStage>(&m_queues[i], &m_queues[i + 1], stageMode, failAt));
      m_stages.back()->SetErrorThreadIdPointer(&m_errorWord);
    }
    for (auto& stage : m_stages) m_threads.emplace_back([s = stage.get()] { s->ExecuteProcess(); });
  }
  // Pushes like the scanner thread: it stops feeding images once a stage has
  // failed, but always ends the batch.
  void Produce(int images, bool errorFirst = false) {
    CVyrMsgQueue& in = m_queues[0];
    ASSERT_TRUE(in.Push(Make(VYR_MSG_BATCH_START, -1), VYR_INFINITE));
    if (errorFirst) {
      ASSERT_TRUE(in.Push(new CVyrErrorMsg(), VYR_INFINITE));
    }
    for (int i = 0; i < images; ++i) {
      if (m_errorWord.load() != 0 && m_stopFeedingOnError) break;
      ASSERT_TRUE(in.Push(Make(VYR_MSG_IMAGE, i), VYR_INFINITE));
      ASSERT_TRUE(in.Push(new CVyrSemaphoreMsg(PageSlot()), VYR_INFINITE));
    }
    ASSERT_TRUE(in.Push(Make(VYR_MSG_BATCH_DONE, -2), VYR_INFINITE));
  }
  CVyrSemaphore PageSlot() {
    CVyrSemaphore dup;
    m_pageLimit.Duplicate(dup);
    return dup;
  }
  // The output side: pops until batch-done, deleting what it read.
  std::vector<std::pair<uint32_t, int>> Consume() {
    std::vector<std::pair<uint32_t, int>> seen;
    for (;;) {
      CVyrAutoPtr<CVyrMsg> msg;
      if (!m_queues[kStages].Pop(msg)) break;
      const uint32_t type = msg->GetType();
      seen.emplace_back(type, type == VYR_MSG_ERROR ? static_cast<int>(SenseKeyOf(msg.Get()) * 256 + AscOf(msg.Get()))
                                                    : SerialOf(msg.Get()));
      if (type == VYR_MSG_BATCH_DONE) break;
    }
    return seen;
  }
  void Join() {
    for (auto& t : m_threads) t.join();
  }
  CountedMsg* Make(uint32_t type, int serial) { return new CountedMsg(type, &m_deleted, serial); }
  // After the batch every queue is empty: no stage left a stray message
  // (a second batch-done above all) where nobody reads any more.
  void ExpectAllQueuesEmpty() {
    for (int i = 0; i <= kStages; ++i) {
      EXPECT_TRUE(m_queues[i].IsEmpty()) << "queue " << i << " holds " << m_queues[i].GetCount() << " message(s)";
    }
  }

  void SetUp() override {
    for (auto& q : m_queues) q.DisableTrace();
    ASSERT_TRUE(m_pageLimit.create(0, 1000));
  }

  // Constructed first and destroyed last: it also watches the fixture's
  // own clean-up.
  vyrtest::HangWatchdog m_watchdog{std::string(CurrentTest()->test_suite_name()) + "." + CurrentTest()->name()};
  CVyrMsgQueue m_queues[kStages + 1];
  std::vector<std::unique_ptr<FailingStage>> m_stages;
  std::vector<std::thread> m_threads;
  std::atomic<uint32_t> m_errorWord{0};
  std::atomic<int> m_deleted{0};
  CVyrSemaphore m_pageLimit;
  bool m_stopFeedingOnError = true;
};

TEST_F(VyrPipelineChainTest, MessagesArriveInOrder) {
  Start(FailingStage::Mode::None, -100);
  std::thread producer([this] { Produce(50); });
  std::vector<std::pair<uint32_t, int>> seen = Consume();
  producer.join();
  Join();
  ASSERT_EQ(seen.size(), 2u + 2 * 50);
  EXPECT_EQ(seen.front(), std::make_pair(VYR_MSG_BATCH_START, -1));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(seen[1 + 2 * i], std::make_pair(VYR_MSG_IMAGE, i));
    EXPECT_EQ(seen[2 + 2 * i].first, VYR_MSG_SEMAPHORE);
  }
  EXPECT_EQ(seen.back(), std::make_pair(VYR_MSG_BATCH_DONE, -2));
  EXPECT_EQ(m_pageLimit.GetCount(), 50);  // every page slot came back
  EXPECT_EQ(m_errorWord.load(), 0u);
  ExpectAllQueuesEmpty();
}

TEST_F(VyrPipelineChainTest, AbortJumpsTheQueue) {
  // Fill the first queue before any stage runs: the abort pushed last must be
  // the first message the stages see, and the rest of the batch is deleted.
  for (auto& q : m_queues) ASSERT_TRUE(q.Create(8));
  CVyrMsgQueue& in = m_queues[0];
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(in.Push(Make(VYR_MSG_IMAGE, i), 0));
  ASSERT_TRUE(in.Push(Make(VYR_MSG_BATCH_DONE, -2), 0));
  ASSERT_TRUE(in.Push(Make(VYR_MSG_ABORT, 99), 0));
  for (int i = 0; i < kStages; ++i) {
    m_stages.push_back(std::make_unique<FailingStage>(&m_queues[i], &m_queues[i + 1], FailingStage::Mode::None, -100));
    m_stages.back()->SetErrorThreadIdPointer(&m_errorWord);
  }
  for (auto& stage : m_stages) m_threads.emplace_back([s = stage.get()] { s->ExecuteProcess(); });
  std::vector<std::pair<uint32_t, int>> seen;
  for (int n = 0; n < 2; ++n) {
    CVyrAutoPtr<CVyrMsg> msg;
    ASSERT_TRUE(m_queues[kStages].Pop(msg));
    seen.emplace_back(msg->GetType(), SerialOf(msg.Get()));
  }
  Join();
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int>>{{VYR_MSG_ABORT, 99}, {VYR_MSG_BATCH_DONE, -2}}));
  EXPECT_EQ(m_deleted.load(), 5 + 2);  // the five images, then the two popped above
  ExpectAllQueuesEmpty();
}

TEST_F(VyrPipelineChainTest, FailingStageMakesTheOthersDiscardAllButErrorAndBatchDone) {
  m_stopFeedingOnError = false;  // keep feeding: everything after the failure must be discarded
  Start(FailingStage::Mode::Report, 10);
  std::thread producer([this] { Produce(200); });
  std::vector<std::pair<uint32_t, int>> seen = Consume();
  producer.join();
  Join();
  // The failing stage's thread, not the test's, is recorded.
  EXPECT_NE(m_errorWord.load(), 0u);
  EXPECT_NE(m_errorWord.load(), vyr::platform::CurrentThreadId());
  // Nothing after the error but the batch-done; no image past the failing one.
  auto error = std::find_if(seen.begin(), seen.end(), [](auto& s) { return s.first == VYR_MSG_ERROR; });
  ASSERT_NE(error, seen.end());
  EXPECT_EQ(error->second, 0x07 * 256 + 0x01);
  ASSERT_EQ(std::next(error) + 1, seen.end());
  EXPECT_EQ(std::next(error)->first, VYR_MSG_BATCH_DONE);
  for (auto it = seen.begin(); it != error; ++it)
    if (it->first == VYR_MSG_IMAGE) {
      EXPECT_LT(it->second, 10);
    }
  // Every page slot came back, whether delivered or discarded.
  EXPECT_EQ(m_pageLimit.GetCount(), 200);
  ExpectAllQueuesEmpty();
}

// Whether or not an error message passed the stage before its handler threw.
class VyrPipelineThrowTest : public VyrPipelineChainTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VyrPipelineThrowTest, InternalErrorThenBatchDoneAndNoProducerBlocked) {
  const bool errorFirst = GetParam();
  m_stopFeedingOnError = false;  // the producer goes on pushing far more than the queues hold
  vyrtest::LogCapture log;
  Start(FailingStage::Mode::Throw, 5);
  std::thread producer([this, errorFirst] { Produce(300, errorFirst); });
  std::vector<std::pair<uint32_t, int>> seen = Consume();
  producer.join();  // would hang if the failed stage stopped draining its input
  Join();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], std::make_pair(VYR_MSG_ERROR, 0x07 * 256 + 0x01));
  // The stage's own batch-done (not the producer's counted one).
  EXPECT_EQ(seen.back(), std::make_pair(VYR_MSG_BATCH_DONE, -1));
  for (size_t i = 0; i + 2 < seen.size(); ++i)
    if (seen[i].first == VYR_MSG_IMAGE) {
      EXPECT_LT(seen[i].second, 5);
    }
  // The failure is recorded so that the scanner thread stops feeding sheets,
  // and the stage that failed sent exactly one batch-done downstream.
  EXPECT_NE(m_errorWord.load(), 0u);
  EXPECT_TRUE(m_queues[kStages].IsEmpty());
  EXPECT_TRUE(m_queues[0].IsEmpty());
  ExpectAllQueuesEmpty();
  EXPECT_TRUE(log.Contains("ExecuteProcess catched error boom"));
  EXPECT_EQ(m_pageLimit.GetCount(), 300);
}

INSTANTIATE_TEST_SUITE_P(ErrorPassedBefore, VyrPipelineThrowTest, ::testing::Bool());

TEST_F(VyrPipelineChainTest, ScannerStopsFeedingOnceAStageHasThrown) {
  Start(FailingStage::Mode::Throw, 3);
  std::thread producer([this] { Produce(10000); });
  std::vector<std::pair<uint32_t, int>> seen = Consume();
  producer.join();
  Join();
  EXPECT_EQ(seen.back().first, VYR_MSG_BATCH_DONE);
  // The word stopped the feeding long before all sheets were pushed.
  EXPECT_LT(m_pageLimit.GetCount(), 10000);
  ExpectAllQueuesEmpty();
}

}  // namespace
