// The platform layer's threads: start with an argument, wait for many,
// close, the log identity, the system's name and the priority raise.
//
// Threads are held on a gate while a test looks at them, so nothing here
// depends on timing: every check is made while the thread is known to run,
// or after it is known to have ended.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace platform = vyr::platform;

namespace {

// A door that threads wait at until the test opens it.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_open; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
};

// What one started thread saw of itself.
struct Worker {
  Gate* gate = nullptr;
  std::atomic<uint32_t> threadId{0};
  std::atomic<int> priority{0};
  std::atomic<bool> ended{false};
  std::atomic<int>* endedCount = nullptr;
};

int OwnPriority() {
#ifdef _WIN32
  return ::GetThreadPriority(::GetCurrentThread());
#else
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(platform::CurrentThreadId()));
#endif
}

uint32_t WorkerBody(void* argument) {
  auto* worker = static_cast<Worker*>(argument);
  worker->threadId = platform::CurrentThreadId();
  if (worker->gate != nullptr) worker->gate->Pass();
  worker->priority = OwnPriority();
  if (worker->endedCount != nullptr) ++*worker->endedCount;
  worker->ended = true;
  return 7;
}

// Starts a thread on a worker; when the test ends, pass or fail, opens the
// worker's gate, waits for the thread and closes it.
class StartedThread {
 public:
  explicit StartedThread(Worker& worker, platform::ThreadProc body = &WorkerBody)
      : m_gate(worker.gate), m_handle(platform::StartThread(body, &worker)) {}
  ~StartedThread() {
    if (m_gate != nullptr) m_gate->Open();
    if (m_handle == nullptr) return;
    platform::WaitForThreads(&m_handle, 1);
    platform::CloseThread(m_handle);
  }
  StartedThread(const StartedThread&) = delete;
  StartedThread& operator=(const StartedThread&) = delete;
  platform::ThreadHandle Get() const { return m_handle; }
  bool Wait() { return platform::WaitForThreads(&m_handle, 1); }

 private:
  Gate* m_gate;
  platform::ThreadHandle m_handle;
};

TEST(PlatformThreads, BodyRunsOnItsOwnThreadWithTheArgument) {
  Worker worker;
  StartedThread thread(worker);
  ASSERT_NE(thread.Get(), nullptr);
  ASSERT_TRUE(thread.Wait());
  EXPECT_TRUE(worker.ended);
  EXPECT_NE(worker.threadId.load(), 0u);
  EXPECT_NE(worker.threadId.load(), platform::CurrentThreadId());
#ifndef _WIN32
  // The log's records show the kernel's thread id; the identity matches it.
  EXPECT_EQ(platform::ThreadLogIdentity(thread.Get()), worker.threadId.load());
#endif
  // A second wait for an ended thread returns at once.
  EXPECT_TRUE(thread.Wait());
}

TEST(PlatformThreads, WaitReturnsOnlyWhenEveryThreadHasEnded) {
  // More threads than one system wait takes, and null entries among them.
  constexpr int kThreads = 70;
  Gate gate;
  std::atomic<int> ended{0};
  std::vector<Worker> workers(kThreads);
  std::vector<std::unique_ptr<StartedThread>> threads;
  std::vector<platform::ThreadHandle> handles;
  for (Worker& worker : workers) {
    worker.gate = &gate;
    worker.endedCount = &ended;
    threads.push_back(std::make_unique<StartedThread>(worker));
    handles.push_back(threads.back()->Get());
    ASSERT_NE(handles.back(), nullptr);
    if (handles.size() % 10 == 0) handles.push_back(nullptr);
  }
  std::atomic<int> endedWhenWaitReturned{-1};
  std::atomic<bool> waitResult{false};
  std::thread waiter([&] {
    waitResult = platform::WaitForThreads(handles.data(), handles.size());
    endedWhenWaitReturned = ended.load();
  });
  gate.Open();
  waiter.join();
  EXPECT_TRUE(waitResult);
  EXPECT_EQ(endedWhenWaitReturned.load(), kThreads);
}

TEST(PlatformThreads, IdentitiesOfRunningThreadsDiffer) {
  Gate gate;
  Worker first;
  Worker second;
  first.gate = second.gate = &gate;
  StartedThread a(first);
  StartedThread b(second);
  ASSERT_NE(a.Get(), nullptr);
  ASSERT_NE(b.Get(), nullptr);
  EXPECT_NE(platform::ThreadLogIdentity(a.Get()), 0u);
  EXPECT_NE(platform::ThreadLogIdentity(a.Get()), platform::ThreadLogIdentity(b.Get()));
}

// A worker that says when it has ended, for a thread nobody waits for.
struct ReportingWorker : Worker {
  std::mutex lock;
  std::condition_variable changed;
  bool reported = false;
};

uint32_t ReportingBody(void* argument) {
  auto* worker = static_cast<ReportingWorker*>(argument);
  WorkerBody(worker);
  std::lock_guard<std::mutex> hold(worker->lock);
  worker->reported = true;
  worker->changed.notify_all();
  return 0;
}

TEST(PlatformThreads, ClosedThreadRunsOn) {
  Gate gate;
  ReportingWorker worker;
  worker.gate = &gate;
  platform::ThreadHandle handle = platform::StartThread(&ReportingBody, &worker);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(platform::CloseThread(handle));
  gate.Open();
  std::unique_lock<std::mutex> hold(worker.lock);
  worker.changed.wait(hold, [&] { return worker.reported; });
  EXPECT_TRUE(worker.ended);
}

TEST(PlatformThreads, SystemNameIsSetAndRead) {
  Gate gate;
  Worker worker;
  worker.gate = &gate;
  StartedThread thread(worker);
  ASSERT_NE(thread.Get(), nullptr);
  ASSERT_TRUE(platform::SetThreadName(thread.Get(), "Scanner"));
  EXPECT_EQ(platform::GetThreadName(thread.Get()), "Scanner");
  // A name longer than the kernel keeps on POSIX is cut, never refused.
  const std::string longName = "Preprocess stage of the batch";
  ASSERT_TRUE(platform::SetThreadName(thread.Get(), longName.c_str()));
  const std::string kept = platform::GetThreadName(thread.Get());
  EXPECT_GE(kept.size(), 15u);
  EXPECT_EQ(longName.rfind(kept, 0), 0u) << kept;
}

TEST(PlatformThreads, RaiseGivesTheHighestPriorityThatMayBeSet) {
  Gate gate;
  Worker worker;
  worker.gate = &gate;
  StartedThread thread(worker);
  ASSERT_NE(thread.Get(), nullptr);
  const int before = OwnPriority();
  ASSERT_TRUE(platform::RaiseThreadPriority(thread.Get()));
  gate.Open();
  ASSERT_TRUE(thread.Wait());
#ifdef _WIN32
  EXPECT_EQ(worker.priority.load(), THREAD_PRIORITY_HIGHEST);
#else
  // Nice values: lower is higher. A privileged process reaches the top; an
  // unprivileged one never ends lower than it was.
  if (::geteuid() == 0)
    EXPECT_EQ(worker.priority.load(), -20);
  else
    EXPECT_LE(worker.priority.load(), before);
#endif
  // The raise was the worker's alone.
  EXPECT_EQ(OwnPriority(), before);
  Worker next;
  StartedThread later(next);
  ASSERT_TRUE(later.Wait());
  EXPECT_EQ(next.priority.load(), before);
}

TEST(PlatformThreads, EndedThreadCanStillBeRaised) {
  Worker worker;
  StartedThread thread(worker);
  ASSERT_NE(thread.Get(), nullptr);
  ASSERT_TRUE(thread.Wait());
  EXPECT_TRUE(platform::RaiseThreadPriority(thread.Get()));
}

TEST(PlatformThreads, RaiseFailsThroughTheSeamAndTheThreadRunsOn) {
  Gate gate;
  Worker worker;
  worker.gate = &gate;
  StartedThread thread(worker);
  ASSERT_NE(thread.Get(), nullptr);
  const int before = OwnPriority();
  platform::SetThreadRaiseFailsForTesting(true);
  platform::SetLastErrorValue(0);
  const bool raised = platform::RaiseThreadPriority(thread.Get());
  const uint32_t error = platform::GetLastErrorValue();
  platform::SetThreadRaiseFailsForTesting(false);
  EXPECT_FALSE(raised);
  EXPECT_EQ(error, static_cast<uint32_t>(platform::kErrorAccessDenied));
  gate.Open();
  ASSERT_TRUE(thread.Wait());
  EXPECT_TRUE(worker.ended);
  EXPECT_EQ(worker.priority.load(), before);
}

TEST(PlatformThreads, NullHandlesAndBodiesAreRefused) {
  EXPECT_EQ(platform::StartThread(nullptr, nullptr), nullptr);
  platform::ThreadHandle none[2] = {nullptr, nullptr};
  EXPECT_TRUE(platform::WaitForThreads(none, 2));
  EXPECT_TRUE(platform::WaitForThreads(nullptr, 0));
  EXPECT_FALSE(platform::CloseThread(nullptr));
  EXPECT_FALSE(platform::RaiseThreadPriority(nullptr));
  EXPECT_FALSE(platform::SetThreadName(nullptr, "x"));
  EXPECT_EQ(platform::GetThreadName(nullptr), "");
  EXPECT_EQ(platform::ThreadLogIdentity(nullptr), 0u);
}

}  // namespace
