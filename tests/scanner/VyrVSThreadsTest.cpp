// The scanner object's queues and worker threads: Initialize's semaphores,
// StartThread with its four entry procedures, WaitVSThreads and the
// destroy path, with thread bodies of the test's own on the object's real
// queues.
//
// Bodies that a test looks at wait at a gate until it has looked, so no
// check depends on timing; a thread is known to have ended once
// WaitVSThreads has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/diagnostics/DiagnosticsSetup.h"
#include "foundation/messages/VyrProcess.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"
#include "runtime/vyrjournal/VyrJournalApi.h"
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrVS.h"
#include "scanner/VyrVSLumo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace plat = vyr::platform;

namespace {

// ---------------------------------------------------------------- helpers

// A door that bodies wait at until the test opens it.
class Gate {
 public:
  // The gate never closes again, so a body that comes after Open passes at once. All waiters are
  // woken because up to four bodies wait at the same gate.
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> hold(m_lock);
    // The condition is checked before the first wait and after each wakeup, so neither an early
    // Open nor a spurious wakeup breaks the wait.
    m_changed.wait(hold, [this] { return m_open; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
};

// Counts the threads that have come, for a test to wait until all have.
class Arrivals {
 public:
  void Arrive() {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_count;
    m_changed.notify_all();
  }
  // The test is "at least" rather than "equal", since further threads may arrive before the waiter
  // gets the lock again.
  void WaitFor(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] { return m_count >= count; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_count = 0;
};

// Tells a waiting test when a log line with a given text is written, by
// whichever thread writes it.
class LineWatcher {
 public:
  // The sink is set in the constructor body, when all members are already built, because a line
  // may come in from another thread at once. Lines written before construction are not seen, so a
  // watcher must exist before the action it watches.
  explicit LineWatcher(std::string text) : m_text(std::move(text)) {
    CLogFile::SetLineSinkForTesting(&LineWatcher::Receive, this);
  }
  // Unhooks the sink so that later lines are not delivered through a pointer to a dead watcher.
  ~LineWatcher() { CLogFile::SetLineSinkForTesting(nullptr, nullptr); }
  LineWatcher(const LineWatcher&) = delete;
  LineWatcher& operator=(const LineWatcher&) = delete;

  // False only when the line never came: a guard against a hang, never
  // reached by a passing test.
  bool Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    // On a timeout wait_for returns the predicate's last value, so the result is m_seen in both
    // cases.
    return m_changed.wait_for(hold, std::chrono::minutes(2), [this] { return m_seen; });
  }

 private:
  // Static because the sink is a plain function pointer; the object comes back through the context
  // given at registration. It runs on the thread that writes the line, hence the lock, and the
  // whole text must match, not a part of it.
  static void Receive(void* context, uint32_t, const char* text) {
    auto* self = static_cast<LineWatcher*>(context);
    std::lock_guard<std::mutex> hold(self->m_lock);
    if (self->m_text == text) {
      self->m_seen = true;
      self->m_changed.notify_all();
    }
  }

  std::string m_text;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_seen = false;
};

// Counts how many of its kind were deleted.
class CountedMsg : public CVyrMsg {
 public:
  // Shared by the whole process and never reset, so tests take its value first and compare
  // differences. It is atomic because worker threads may delete messages too.
  static std::atomic<int> s_deleted;
  explicit CountedMsg(int number = 0) : CVyrMsg(VYR_MSG_NEXT_PAGE), m_number(number) {}
  ~CountedMsg() override { ++s_deleted; }
  int Number() const { return m_number; }

 private:
  int m_number;
};
std::atomic<int> CountedMsg::s_deleted{0};

// The two platforms count in opposite directions: a larger value is a higher priority on Windows,
// a smaller nice value is a higher one elsewhere. Callers must compare with that in mind.
int OwnPriority() {
#ifdef _WIN32
  return ::GetThreadPriority(::GetCurrentThread());
#else
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(plat::CurrentThreadId()));
#endif
}

// The calling thread's name in the log library, asked through a handle of
// the test's own ("" when the thread has none).
std::string LogLibraryThreadName() {
  // Each path after a successful lookup gives the module handle back through FreeLibrary, the
  // early return for absent entry points included.
  plat::ModuleHandle journal = plat::FindLoadedModule("vyrjournal.dll");
  if (journal == nullptr) return "<no log library>";
  auto create = reinterpret_cast<PFN_VyrInfoCreateInfoHandle>(plat::GetProcAddress(journal, "VyrInfoCreateInfoHandle"));
  auto release =
      reinterpret_cast<PFN_VyrInfoReleaseInfoHandle>(plat::GetProcAddress(journal, "VyrInfoReleaseInfoHandle"));
  auto get = reinterpret_cast<PFN_VyrInfoGetThreadNameA>(plat::GetProcAddress(journal, "VyrInfoGetThreadNameA"));
  if (create == nullptr || release == nullptr || get == nullptr) {
    plat::FreeLibrary(journal);
    return "<no entry points>";
  }
  void* handle = create(plat::ThisModule());
  char name[64] = {};
  const uint32_t length = get(handle, name, sizeof name, 0);
  release(handle);
  plat::FreeLibrary(journal);
  // The string is built from the returned length, and length zero gives the empty string that the
  // tests read as "no name".
  return length != 0 ? std::string(name, length) : std::string();
}

// Scanner objects whose four thread bodies are functions of the test,
// with the object's queues in reach.
template <class Base>
class BodyScanner : public Base {
 public:
  using Body = std::function<void(BodyScanner&)>;
  // A body left empty makes its thread end at once. Bodies must be set before StartThread, because
  // the worker threads read them without a lock.
  Body scan, preprocess, band, page;
  // Also to be set before StartThread; with false, the band body is never run, even when it is
  // set.
  bool bandNeeded = true;

  // The base depends on the template parameter, so its members are found only through "this->".
  CVyrMsgQueue& ScanQueue() { return this->m_qScanImage; }
  CVyrMsgQueue& BandQueue() { return this->m_qPreprocImage; }
  CVyrMsgQueue& PageQueue() { return this->m_qEditImage; }
  CVyrMsgQueue& OutputQueue() { return this->m_qEditPageImage; }
  // The order is scan, band, page, output. Tests pair it by index with their slot counts of 100,
  // 40, 40 and 40, so both must change together.
  std::vector<CVyrMsgQueue*> Queues() { return {&ScanQueue(), &BandQueue(), &PageQueue(), &OutputQueue()}; }

  void ScanImageThread() override { Run(scan); }
  void PreprocImageThread() override { Run(preprocess); }
  void EditImageThread() override { Run(band); }
  bool IsEditImageThreadNeeded() override { return bandNeeded; }
  void EditPageImageThread() override { Run(page); }

 private:
  void Run(Body& body) {
    if (body) body(*this);
  }
};
using ThreadScanner = BodyScanner<CVyrVS>;

// Which bodies ran, in a slot per thread index.
struct Ran {
  // Flags tell which bodies ran, the count tells how many runs there were: two full batches leave
  // four flags set but a count of 8.
  std::atomic<bool> body[CVyrVS::kThreadCount] = {};
  std::atomic<int> count{0};
  void Mark(int index) {
    body[index] = true;
    ++count;
  }
};

// Every body marks itself and then waits at the gate, when there is one.
void MarkAndWait(ThreadScanner& object, Ran& ran, Gate* gate) {
  // The gate pointer is copied because this function's parameter is gone when the body runs. Ran
  // is held by reference, so it has to outlive the threads; tests declare it before the scanner
  // object.
  object.scan = [&ran, gate](ThreadScanner&) {
    ran.Mark(CVyrVS::SCAN_THREAD);
    if (gate) gate->Pass();
  };
  object.preprocess = [&ran, gate](ThreadScanner&) {
    ran.Mark(CVyrVS::PREPROC_THREAD);
    if (gate) gate->Pass();
  };
  object.band = [&ran, gate](ThreadScanner&) {
    ran.Mark(CVyrVS::EDIT_THREAD);
    if (gate) gate->Pass();
  };
  object.page = [&ran, gate](ThreadScanner&) {
    ran.Mark(CVyrVS::PAGE_THREAD);
    if (gate) gate->Pass();
  };
}

// Keeps the raise seam on for a scope.
struct RaiseFails {
  // The seam is a global switch, so the destructor turns it off even when a fatal check leaves the
  // scope early.
  RaiseFails() { plat::SetThreadRaiseFailsForTesting(true); }
  ~RaiseFails() { plat::SetThreadRaiseFailsForTesting(false); }
};

std::string HandleText(plat::ThreadHandle thread) {
  char text[32];
  // Pads to at least eight upper-case digits, as the log lines do: an identity of 0x1A4 gives
  // "0x000001A4". Wider values keep all their digits, and 32 characters hold even a full 64-bit
  // one.
  std::snprintf(text, sizeof text, "0x%08" PRIX64, plat::ThreadLogIdentity(thread));
  return text;
}

class ThreadsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitRegistryKeyFormat();
    // Thread names reach the log library only once it is bound.
    ConnectDiagnostics();
  }

  // A member of the fixture, so the sandbox is already in place when SetUp runs and stays until
  // the test object is destroyed.
  vyrtest::RegistrySandbox m_sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
};

// ---------------------------------------------------------------- Initialize

TEST_F(ThreadsFixture, EachQueueTakesItsSlotsAfterInitializeAndRefusesOneMore) {
  ThreadScanner object;
  for (CVyrMsgQueue* queue : object.Queues()) {
    auto* early = new CountedMsg;
    const bool stored = queue->Push(early, 0);
    EXPECT_FALSE(stored) << "no semaphores before Initialize";
    // A refused Push does not take the message over, so the caller still owns it and has to delete
    // it. A stored one belongs to the queue.
    if (!stored) delete early;
  }
  ASSERT_TRUE(object.Initialize());
  const uint32_t slots[] = {100, 40, 40, 40};
  const auto queues = object.Queues();
  for (size_t q = 0; q < queues.size(); ++q) {
    SCOPED_TRACE("queue " + std::to_string(q));
    for (uint32_t i = 0; i < slots[q]; ++i) ASSERT_TRUE(queues[q]->Push(new CountedMsg, 0)) << i;
    auto* extra = new CountedMsg;
    // The zero timeout makes a full queue refuse at once; with an infinite one this call would
    // block, since nobody pops.
    EXPECT_FALSE(queues[q]->Push(extra, 0));
    delete extra;
    EXPECT_EQ(queues[q]->GetCount(), static_cast<int32_t>(slots[q]));
  }
}

TEST_F(ThreadsFixture, ASecondInitializeDeletesWhatTheQueuesHoldAndGivesFreshSlots) {
  ThreadScanner object;
  ASSERT_TRUE(object.Initialize());
  for (CVyrMsgQueue* queue : object.Queues()) {
    // Thirty messages fit into each queue, the smallest having 40 slots, and leave free slots
    // behind for the check further down.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(queue->Push(new CountedMsg, 0));
  }
  const int deleted = CountedMsg::s_deleted;
  ASSERT_TRUE(object.Initialize());
  EXPECT_EQ(CountedMsg::s_deleted - deleted, 4 * 30);
  const uint32_t slots[] = {100, 40, 40, 40};
  const auto queues = object.Queues();
  for (size_t q = 0; q < queues.size(); ++q) {
    SCOPED_TRACE("queue " + std::to_string(q));
    EXPECT_EQ(queues[q]->GetCount(), 0);
    for (uint32_t i = 0; i < slots[q]; ++i) ASSERT_TRUE(queues[q]->Push(new CountedMsg, 0)) << i;
    auto* extra = new CountedMsg;
    // With 30 of its 100 slots taken, the scan queue has 70 free ones. Were they added to the
    // fresh 100, it would take 170 messages and this extra one would be stored.
    EXPECT_FALSE(queues[q]->Push(extra, 0)) << "the old free slots are not added to the new";
    delete extra;
  }
}

TEST_F(ThreadsFixture, InitializeIsRefusedWhileTheThreadsOfABatchRunAndChangesNothing) {
  Gate gate;
  Ran ran;
  ThreadScanner object;
  MarkAndWait(object, ran, &gate);
  ASSERT_TRUE(object.Initialize());
  ASSERT_TRUE(object.StartThread());
  // None of the bodies touches the queues, so this message can vanish only through Initialize,
  // which makes it the proof that the refused call left the queues alone.
  ASSERT_TRUE(object.OutputQueue().Push(new CountedMsg(7), 0));  // a page the host has not fetched
  const int deleted = CountedMsg::s_deleted;
  {
    vyrtest::LogCapture log;
    EXPECT_FALSE(object.Initialize());
    EXPECT_TRUE(log.Contains("CVyrVS::Initialize, refused while the threads of a batch run"));
  }
  EXPECT_EQ(CountedMsg::s_deleted, deleted);
  EXPECT_EQ(object.OutputQueue().GetCount(), 1);
  // The gate must open before WaitVSThreads, or the bodies would never end and the wait would
  // never return.
  gate.Open();
  object.WaitVSThreads();
  EXPECT_TRUE(object.Initialize()) << "once they have ended";
  EXPECT_EQ(object.OutputQueue().GetCount(), 0);
}

// ---------------------------------------------------------------- StartThread

TEST_F(ThreadsFixture, EachBodyRunsUnderItsNameInTheLogLibrary) {
  ThreadScanner object;
  std::string names[CVyrVS::kThreadCount];
  // Each body writes only its own element, and the test reads them after WaitVSThreads, so the
  // strings need no lock.
  object.scan = [&](ThreadScanner&) { names[CVyrVS::SCAN_THREAD] = LogLibraryThreadName(); };
  object.preprocess = [&](ThreadScanner&) { names[CVyrVS::PREPROC_THREAD] = LogLibraryThreadName(); };
  object.band = [&](ThreadScanner&) { names[CVyrVS::EDIT_THREAD] = LogLibraryThreadName(); };
  object.page = [&](ThreadScanner&) { names[CVyrVS::PAGE_THREAD] = LogLibraryThreadName(); };
  ASSERT_TRUE(object.Initialize());
  ASSERT_TRUE(object.StartThread());
  object.WaitVSThreads();
  EXPECT_EQ(names[CVyrVS::SCAN_THREAD], "Scanner");
  EXPECT_EQ(names[CVyrVS::PREPROC_THREAD], "Preprocess");
  EXPECT_EQ(names[CVyrVS::EDIT_THREAD], "Band");
  EXPECT_EQ(names[CVyrVS::PAGE_THREAD], "Page");
}

// Each entry procedure run on a thread of the test's: the name is there
// while the body runs and gone when the procedure has returned.
TEST_F(ThreadsFixture, AnEntryProcedureNamesItsThreadForTheBodyAlone) {
  struct Case {
    plat::ThreadProc proc;
    const char* name;
  };
  const Case cases[] = {{&CVyrVS::ScanThreadProc, "Scanner"},
                        {&CVyrVS::PreprocessThreadProc, "Preprocess"},
                        {&CVyrVS::BandThreadProc, "Band"},
                        {&CVyrVS::PageThreadProc, "Page"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadScanner object;
    std::string during;
    auto body = [&](ThreadScanner&) { during = LogLibraryThreadName(); };
    // All four bodies are the same here, so the check works whichever of them the procedure calls.
    object.scan = object.preprocess = object.band = object.page = body;
    std::string before, after;
    // Starts at a value other than the expected 0, so that the final check proves the procedure's
    // result was stored.
    uint32_t code = 1;
    // A new thread for each case starts without a name, and the test's own thread keeps its name
    // untouched.
    std::thread([&] {
      before = LogLibraryThreadName();
      code = c.proc(&object);
      after = LogLibraryThreadName();
    }).join();
    EXPECT_EQ(before, "");
    EXPECT_EQ(during, c.name);
    EXPECT_EQ(after, "");
    EXPECT_EQ(code, 0u);
  }
}

TEST_F(ThreadsFixture, OnlyTheScannerThreadIsRaised) {
  Gate gate;
  ThreadScanner object;
  std::atomic<int> priority[CVyrVS::kThreadCount] = {};
  auto recordAt = [&](int index) {
    // The index is captured by value because it is a parameter of the outer lambda and is gone by
    // the time the body runs; the gate and the array are locals of the test and outlive the
    // threads.
    return [&, index](ThreadScanner&) {
      gate.Pass();  // the raise has been made by then
      priority[index] = OwnPriority();
    };
  };
  object.scan = recordAt(CVyrVS::SCAN_THREAD);
  object.preprocess = recordAt(CVyrVS::PREPROC_THREAD);
  object.band = recordAt(CVyrVS::EDIT_THREAD);
  object.page = recordAt(CVyrVS::PAGE_THREAD);
  ASSERT_TRUE(object.Initialize());
  // Read before the threads start, as the value that the three threads without a raise are
  // expected to have.
  const int host = OwnPriority();
  ASSERT_TRUE(object.StartThread());
  gate.Open();
  object.WaitVSThreads();
#ifdef _WIN32
  EXPECT_EQ(priority[CVyrVS::SCAN_THREAD].load(), THREAD_PRIORITY_HIGHEST);
#else
  // Nice values, lower is higher: an unprivileged process may not raise,
  // and then the thread keeps the host's.
  if (::geteuid() == 0) {
    // -20 is the end of the nice range with the highest priority, which root may set.
    EXPECT_EQ(priority[CVyrVS::SCAN_THREAD].load(), -20);
  } else {
    EXPECT_LE(priority[CVyrVS::SCAN_THREAD].load(), host);
  }
#endif
  for (int index : {CVyrVS::PREPROC_THREAD, CVyrVS::EDIT_THREAD, CVyrVS::PAGE_THREAD}) {
    EXPECT_EQ(priority[index].load(), host) << index;
  }
}

TEST_F(ThreadsFixture, WithoutABandThreadThreeThreadsRunAndWaitVSThreadsClosesThree) {
  Ran ran;
  ThreadScanner object;
  // With no gate the bodies end at once. That does no harm to the handle checks below, since
  // handles stay open until WaitVSThreads closes them.
  MarkAndWait(object, ran, nullptr);
  object.bandNeeded = false;
  ASSERT_TRUE(object.Initialize());
  vyrtest::LogCapture log;
  ASSERT_TRUE(object.StartThread());
  EXPECT_EQ(object.GetThreadHandle(CVyrVS::EDIT_THREAD), nullptr);
  // Scan, preprocess, page is the order in which both StartThread and WaitVSThreads are expected
  // to log the threads, so the array order matters for the comparisons.
  plat::ThreadHandle handles[] = {object.GetThreadHandle(CVyrVS::SCAN_THREAD),
                                  object.GetThreadHandle(CVyrVS::PREPROC_THREAD),
                                  object.GetThreadHandle(CVyrVS::PAGE_THREAD)};
  for (plat::ThreadHandle handle : handles) ASSERT_NE(handle, nullptr);
  const std::vector<std::string> started = {"CVyrVS::StartThread m_hThread[SCAN_THREAD] = " + HandleText(handles[0]),
                                            "CVyrVS::StartThread m_hThread[PREPROC_THREAD] = " + HandleText(handles[1]),
                                            "CVyrVS::StartThread m_hThread[PAGE_THREAD] = " + HandleText(handles[2])};
  // Logged before WaitVSThreads closes the handles (whose identities may
  // then be reused).
  const std::vector<std::string> closed = {"CVyrVS::WaitVSThreads hThread=" + HandleText(handles[0]) + " closed",
                                           "CVyrVS::WaitVSThreads hThread=" + HandleText(handles[1]) + " closed",
                                           "CVyrVS::WaitVSThreads hThread=" + HandleText(handles[2]) + " closed"};
  // The whole list is compared, not single lines, so an extra line for the band thread would fail
  // the test as well.
  EXPECT_EQ(log.Texts(), started);
  log.Clear();
  object.WaitVSThreads();
  std::vector<std::string> waited = {"CVyrVS::WaitVSThreads start", "CVyrVS::WaitVSThreads, 3 threads running",
                                     "CVyrVS::WaitVSThreads, before WaitForMultipleObjects",
                                     "CVyrVS::WaitVSThreads, after WaitForMultipleObjects"};
  waited.insert(waited.end(), closed.begin(), closed.end());
  waited.push_back("CVyrVS::WaitVSThreads end");
  EXPECT_EQ(log.Texts(), waited);
  EXPECT_FALSE(ran.body[CVyrVS::EDIT_THREAD]);
  EXPECT_EQ(ran.count, 3);
  for (int index = 0; index < CVyrVS::kThreadCount; ++index) EXPECT_EQ(object.GetThreadHandle(index), nullptr);
}

TEST_F(ThreadsFixture, AFailedRaiseStartsNoOtherThreadAndTheScannerThreadIsStillWaitedFor) {
  Gate gate;
  Ran ran;
  ThreadScanner object;
  MarkAndWait(object, ran, &gate);
  ASSERT_TRUE(object.Initialize());
  {
    // The seam covers StartThread alone. The scanner thread already exists when its raise fails,
    // so StartThread returns false with one handle still set.
    RaiseFails seam;
    EXPECT_FALSE(object.StartThread());
  }
  EXPECT_NE(object.GetThreadHandle(CVyrVS::SCAN_THREAD), nullptr);
  for (int index : {CVyrVS::PREPROC_THREAD, CVyrVS::PAGE_THREAD, CVyrVS::EDIT_THREAD}) {
    EXPECT_EQ(object.GetThreadHandle(index), nullptr) << index;
  }
  // Only now may the scanner body go on. Until here it waited at the gate, so the handle checks
  // above looked at a thread that was still running.
  gate.Open();
  vyrtest::LogCapture log;
  object.WaitVSThreads();
  EXPECT_TRUE(log.Contains("CVyrVS::WaitVSThreads, 1 threads running"));
  EXPECT_TRUE(ran.body[CVyrVS::SCAN_THREAD]) << "the scanner thread ran on";
  EXPECT_EQ(ran.count, 1);
}

TEST_F(ThreadsFixture, MessagesOfAnAbortedBatchAreDeletedBeforeTheNewThreadsStart) {
  ThreadScanner object;
  ASSERT_TRUE(object.Initialize());
  // Counts the messages over all queues: four queues with five each give 20, the number that every
  // body must find deleted.
  int left = 0;
  for (CVyrMsgQueue* queue : object.Queues()) {
    for (int i = 0; i < 5; ++i, ++left) ASSERT_TRUE(queue->Push(new CountedMsg, 0));
  }
  const int deleted = CountedMsg::s_deleted;
  std::atomic<int> deletedAtStart[CVyrVS::kThreadCount];
  std::atomic<int> heldAtStart[CVyrVS::kThreadCount];
  // The bodies themselves take the numbers, as only they can show that the queues were emptied
  // before they ran; after WaitVSThreads the test could no longer tell. No body pushes, so the
  // held count must be 0 for all four.
  auto look = [&](int index) {
    return [&, index](ThreadScanner& self) {
      deletedAtStart[index] = CountedMsg::s_deleted - deleted;
      int held = 0;
      for (CVyrMsgQueue* queue : self.Queues()) held += queue->GetCount();
      heldAtStart[index] = held;
    };
  };
  object.scan = look(CVyrVS::SCAN_THREAD);
  object.preprocess = look(CVyrVS::PREPROC_THREAD);
  object.band = look(CVyrVS::EDIT_THREAD);
  object.page = look(CVyrVS::PAGE_THREAD);
  ASSERT_TRUE(object.StartThread());
  object.WaitVSThreads();
  for (int index = 0; index < CVyrVS::kThreadCount; ++index) {
    EXPECT_EQ(deletedAtStart[index].load(), left) << index;
    EXPECT_EQ(heldAtStart[index].load(), 0) << index;
  }
}

TEST_F(ThreadsFixture, AThrowingBodyIsLoggedAndItsThreadEnds) {
  Ran ran;
  ThreadScanner object;
  MarkAndWait(object, ran, nullptr);
  // Replaces the marking body, so a full run counts three marks instead of four. An exception
  // leaving the thread's function would end the process, so reaching the checks shows that it was
  // caught on the way.
  object.preprocess = [](ThreadScanner&) { throw -4996; };
  ASSERT_TRUE(object.Initialize());
  vyrtest::LogCapture log;
  ASSERT_TRUE(object.StartThread());
  object.WaitVSThreads();
  size_t thrown = 0;
  for (const auto& line : log.Lines()) {
    if (line.text == "unKnown throw error") {
      ++thrown;
      EXPECT_EQ(line.level, CLogFile::kLevelError);
    }
  }
  EXPECT_EQ(thrown, 1u);
  EXPECT_EQ(ran.count, 3) << "the other bodies ran as usual";
  // Initialize is refused while a batch runs, so its success here shows that the thread that threw
  // was waited for like the others.
  EXPECT_TRUE(object.Initialize()) << "no thread counts as running";
}

TEST_F(ThreadsFixture, AnEarlierBatchNobodyWaitedForIsWaitedForFirst) {
  Ran first;
  ThreadScanner object;
  MarkAndWait(object, first, nullptr);
  ASSERT_TRUE(object.Initialize());
  ASSERT_TRUE(object.StartThread());
  // The capture begins after the first StartThread, so the first line it holds comes from the
  // second call.
  vyrtest::LogCapture log;
  ASSERT_TRUE(object.StartThread());
  const auto texts = log.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "CVyrVS::WaitVSThreads start");
  // The bodies have no gate and may have ended long before, yet all four count until their handles
  // have been waited for and closed.
  EXPECT_TRUE(log.Contains("CVyrVS::WaitVSThreads, 4 threads running"));
  object.WaitVSThreads();
  // Both batches use the same bodies and the same counter: four runs each make 8.
  EXPECT_EQ(first.count, 8);
}

TEST_F(ThreadsFixture, EntryProceduresRefuseANullArgument) {
  for (plat::ThreadProc proc :
       {&CVyrVS::ScanThreadProc, &CVyrVS::PreprocessThreadProc, &CVyrVS::BandThreadProc, &CVyrVS::PageThreadProc}) {
    // The cast gives the unsigned thread result its sign back; as an unsigned 32-bit number, -4996
    // would read 4294962300.
    EXPECT_EQ(static_cast<int32_t>(proc(nullptr)), -4996);
  }
}

TEST_F(ThreadsFixture, HandlesOutsideTheFourAreNullAndResetForgetsWithoutClosing) {
  Gate gate;
  Ran ran;
  ThreadScanner object;
  MarkAndWait(object, ran, &gate);
  ASSERT_TRUE(object.Initialize());
  ASSERT_TRUE(object.StartThread());
  // Valid indexes run from 0 to 3, so 4 and -1 are the nearest values outside on either side.
  EXPECT_EQ(object.GetThreadHandle(4), nullptr);
  EXPECT_EQ(object.GetThreadHandle(-1), nullptr);
  plat::ThreadHandle held[CVyrVS::kThreadCount];
  // The handles must be copied before the reset, which leaves no other way to reach them. From
  // then on the test owns them and has to wait for the threads before its locals go away.
  for (int index = 0; index < CVyrVS::kThreadCount; ++index) held[index] = object.GetThreadHandle(index);
  EXPECT_EQ(object.ResetThreadHandles(), 0);
  for (int index = 0; index < CVyrVS::kThreadCount; ++index) EXPECT_EQ(object.GetThreadHandle(index), nullptr);
  // The handles still work: the test waits for the threads and closes them.
  gate.Open();
  EXPECT_TRUE(plat::WaitForThreads(held, CVyrVS::kThreadCount));
  for (plat::ThreadHandle handle : held) EXPECT_TRUE(plat::CloseThread(handle));
  EXPECT_EQ(ran.count, 4);
}

// ---------------------------------------------------------------- a batch through the stages

class StageBatchTest : public ThreadsFixture, public ::testing::WithParamInterface<bool> {};

// Pass-through stages on the object's queues carry every message of a
// batch, in order, to the output queue; without a band thread the
// preprocess stage feeds the page queue itself. The batch is longer than
// any queue, so every stage also waits for room.
TEST_P(StageBatchTest, PassThroughStagesCarryABatchThroughTheQueues) {
  const bool band = GetParam();
  // All four queues together hold 220 messages, so the scan body cannot finish its 500 before the
  // loop below starts to take pages out.
  constexpr int kMessages = 500;
  ThreadScanner object;
  object.bandNeeded = band;
  std::atomic<uint32_t> errorWord{0};
  // Runs one stage on the calling worker thread until the batch is through. The stages share one
  // error word, which lives in the test and so outlasts their threads.
  auto stage = [&errorWord](CVyrMsgQueue& in, CVyrMsgQueue& out) {
    CVyrProcess process(&in, &out);
    process.SetErrorThreadIdPointer(&errorWord);
    process.ExecuteProcess();
  };
  object.scan = [](ThreadScanner& self) {
    for (int i = 0; i < kMessages; ++i) self.ScanQueue().Push(new CountedMsg(i), VYR_INFINITE);
    // Goes in last, behind all counted messages, because the receiving loop ends only at this
    // message; a stage that did not pass it on would leave the loop waiting.
    self.ScanQueue().Push(new CVyrMsg(VYR_MSG_BATCH_DONE), VYR_INFINITE);
  };
  object.preprocess = [&, band](ThreadScanner& self) {
    // The choice of output has to agree with bandNeeded: messages put in the band queue would stay
    // there if no band thread ran.
    stage(self.ScanQueue(), band ? self.BandQueue() : self.PageQueue());
  };
  object.band = [&](ThreadScanner& self) { stage(self.BandQueue(), self.PageQueue()); };
  object.page = [&](ThreadScanner& self) { stage(self.PageQueue(), self.OutputQueue()); };
  ASSERT_TRUE(object.Initialize());
  ASSERT_TRUE(object.StartThread());
  std::vector<int> received;
  for (;;) {
    // Declared inside the loop so that each Pop gets an empty pointer.
    CVyrAutoPtr<CVyrMsg> message;
    ASSERT_TRUE(object.OutputQueue().Pop(message));
    if (message->GetType() == VYR_MSG_BATCH_DONE) break;
    // Yields null for a message of another class, so a stage that replaced messages instead of
    // passing them on would be noticed.
    auto* counted = dynamic_cast<CountedMsg*>(message.Get());
    ASSERT_NE(counted, nullptr);
    received.push_back(counted->Number());
  }
  object.WaitVSThreads();
  ASSERT_EQ(received.size(), static_cast<size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) ASSERT_EQ(received[i], i);
  // Shows that nothing is left behind, the end message included, whichever way the batch went.
  for (CVyrMsgQueue* queue : object.Queues()) EXPECT_EQ(queue->GetCount(), 0);
}

// Bool gives false and true, so each run covers the path without a band thread and the one with
// it.
INSTANTIATE_TEST_SUITE_P(BandThread, StageBatchTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "with_band" : "without_band"); });

// ---------------------------------------------------------------- the destroy path

// A family whose bodies keep reading its own members and its settings
// model until told to stop, and which notes at its destruction whether any
// body was still running.
class ReadingFamily : public BodyScanner<CVyrVSLumo> {
 public:
  ReadingFamily(std::atomic<bool>& stop, std::atomic<int>& running, Arrivals& arrived,
                std::atomic<int>& runningAtDestruction)
      : m_samples(4096, 1), m_running(running), m_runningAtDestruction(runningAtDestruction) {
    SetWindowCountAndCreateSettingClasses(CVyrSetting::FRONT, 2, 0);
    // The lambda captures the test's atomics and not "this"; each body reaches the object through
    // the argument, and the cast down holds because only a ReadingFamily gets this body.
    auto read = [&stop, &running, &arrived](BodyScanner<CVyrVSLumo>& self) {
      // Raised before Arrive, so that once WaitFor has seen four arrivals the running count is
      // already 4.
      ++running;
      arrived.Arrive();
      auto& family = static_cast<ReadingFamily&>(self);
      uint64_t sum = 0;
      while (!stop.load()) {
        for (int value : family.m_samples) sum += static_cast<uint64_t>(value);
        sum += family.GetWindowCount(CVyrSetting::DRIVER, CVyrSetting::FRONT);
      }
      // Storing the sum gives the reads a visible result, and it is the body's last access to the
      // object. Only then does the running count go down, so a count of 0 means that no body
      // touches the object any more.
      family.m_sums.fetch_add(sum);
      --running;
    };
    scan = preprocess = band = page = read;
  }
  // The most derived destructor runs first, before members and bases are taken apart, so its value
  // tells whether the threads had ended before any destruction began.
  ~ReadingFamily() override { m_runningAtDestruction = m_running.load(); }

 private:
  std::vector<int> m_samples;
  std::atomic<uint64_t> m_sums{0};
  std::atomic<int>& m_running;
  std::atomic<int>& m_runningAtDestruction;
};

TEST_F(ThreadsFixture, TheDestroyPathEndsTheThreadsBeforeAnyPartIsDestroyed) {
  // Removes a scanner object that an earlier test may have left, so that GetVirtualScan below has
  // to make a new one.
  RemoveVirtualScan();
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  // -1 stands for "destructor never ran" and cannot be mistaken for the expected 0.
  std::atomic<int> runningAtDestruction{-1};
  Arrivals arrived;
  ReadingFamily* made = nullptr;
  vyrtest::MakeNextScannerWith(
      [&]() -> CVyrVS* { return made = new ReadingFamily(stop, running, arrived, runningAtDestruction); });
  {
    // The reference ends with this block, so the test holds none when the destroyer thread removes
    // the object.
    VyrScannerRef object = GetVirtualScan();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->Initialize());
    ASSERT_TRUE(made->StartThread());
  }
  // All four bodies must be reading before the destruction starts, or the count taken below could
  // be less than four.
  arrived.WaitFor(CVyrVS::kThreadCount);
  // Set up before the destroyer starts, since it would miss a line written earlier.
  LineWatcher watcher("CVyrVS::WaitVSThreads, before WaitForMultipleObjects");
  // RemoveVirtualScan waits for the bodies, and they wait for the stop flag that this thread sets,
  // so calling it from here would hang.
  std::thread destroyer([] { RemoveVirtualScan(); });
  // The bodies are still reading when the destroy path starts to wait.
  const bool waiting = watcher.Wait();
  const int readingThen = running.load();
  // The bodies are released and the destroyer is joined before any fatal check: an ASSERT that
  // returned with the thread still joinable would end the process.
  stop = true;
  destroyer.join();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(readingThen, CVyrVS::kThreadCount);
  EXPECT_EQ(runningAtDestruction.load(), 0);
  EXPECT_EQ(FindVirtualScan(), nullptr);
}

}  // namespace
