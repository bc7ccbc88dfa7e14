// The worker threads of a batch and the queues between them.
//
// A batch starts its threads on the host's thread, inside SCAN, and they
// end on their own when their loops see batch-done. Nothing here waits with
// a time limit: a thread that never ends blocks the next SCAN and the
// destroy path, which is what keeps a thread from outliving the object it
// works on. Handles are logged with ThreadLogIdentity, at full width (a
// 64-bit handle printed with %08X would lose its upper half).
#include <cinttypes>

#include "foundation/buffers/VyrLargeBlockPool.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVS.h"

namespace plat = vyr::platform;

// ---------------------------------------------------------------- queues

void CVyrVS::DeleteQueuedMessages(std::initializer_list<CVyrMsgQueue*> queues) {
  // Flush pops what is stored now and deletes it; no thread pushes here.
  for (CVyrMsgQueue* queue : queues) queue->Flush();
}

bool CVyrVS::CreateQueueSemaphores() {
  // Each pair: items (0 of N), free slots (N of N). Create closes the pair
  // a queue held before.
  struct QueueSlots {
    CVyrMsgQueue* queue;
    uint32_t slots;
  };
  const QueueSlots order[] = {{&m_qEditImage, kStageQueueSlots},
                              {&m_qEditPageImage, kStageQueueSlots},
                              {&m_qPreprocImage, kStageQueueSlots},
                              {&m_qScanImage, kScanQueueSlots}};
  for (const QueueSlots& entry : order) {
    if (!entry.queue->Create(entry.slots)) {
      LogError("CVyrVS::Initialize, the semaphores of a queue cannot be created");
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- starting a batch

bool CVyrVS::StartThread() {
  std::lock_guard<std::mutex> hold(m_BatchLock);
  // Never empty queues under threads that still push into them, nor lose
  // the handles of an earlier batch.
  if (HasThreadHandles()) WaitVSThreads();
  // Messages of an aborted batch must not reach the new one.
  DeleteQueuedMessages({&m_qEditImage, &m_qPreprocImage, &m_qScanImage, &m_qEditPageImage});

  if (!StartOneThread(SCAN_THREAD, &ScanThreadProc, "Scanner")) return false;
  if (!plat::RaiseThreadPriority(m_hThread[SCAN_THREAD])) {
    LogError("CVyrVS::StartThread, the priority of the scanner thread cannot be raised (%u)",
             plat::GetLastErrorValue());
    return false;
  }
  if (!StartOneThread(PREPROC_THREAD, &PreprocessThreadProc, "Preprocess")) return false;
  if (IsEditImageThreadNeeded() && !StartOneThread(EDIT_THREAD, &BandThreadProc, "Band")) return false;
  return StartOneThread(PAGE_THREAD, &PageThreadProc, "Page");
}

bool CVyrVS::StartOneThread(int32_t index, plat::ThreadProc proc, const char* name) {
  static constexpr const char* kIndexNames[kThreadCount] = {"SCAN_THREAD", "PREPROC_THREAD", "PAGE_THREAD",
                                                            "EDIT_THREAD"};
  // Marked before it runs, so that Initialize never sees a started thread
  // as gone.
  m_bThreadRunning[index] = true;
  m_hThread[index] = plat::StartThread(proc, this);
  CLogFile::Printf("CVyrVS::StartThread m_hThread[%s] = 0x%08" PRIX64, kIndexNames[index],
                   plat::ThreadLogIdentity(m_hThread[index]));
  if (m_hThread[index] == nullptr) {
    m_bThreadRunning[index] = false;
    LogError("CVyrVS::StartThread, the %s thread cannot be started (%u)", name, plat::GetLastErrorValue());
    return false;
  }
  // For debuggers and the system's tools; the log has its own name.
  plat::SetThreadName(m_hThread[index], name);
  return true;
}

// ---------------------------------------------------------------- entry procedures

uint32_t CVyrVS::ScanThreadProc(void* argument) {
  return RunThread(argument, SCAN_THREAD, "Scanner", &CVyrVS::ScanImageThread);
}

uint32_t CVyrVS::PreprocessThreadProc(void* argument) {
  return RunThread(argument, PREPROC_THREAD, "Preprocess", &CVyrVS::PreprocImageThread);
}

uint32_t CVyrVS::BandThreadProc(void* argument) {
  return RunThread(argument, EDIT_THREAD, "Band", &CVyrVS::EditImageThread);
}

uint32_t CVyrVS::PageThreadProc(void* argument) {
  return RunThread(argument, PAGE_THREAD, "Page", &CVyrVS::EditPageImageThread);
}

uint32_t CVyrVS::RunThread(void* argument, int32_t index, const char* name, ThreadBody body) {
  if (argument == nullptr) return static_cast<uint32_t>(kVyrErrorFailed);
  CVyrVS* object = static_cast<CVyrVS*>(argument);
  // While any thread of a batch runs, the large blocks its pages give back
  // are kept for the next pages; the last thread to end gives them back.
  rst::CVyrLargeBlockPool::Scope pool;
  // The log keeps the thread's last-error value.
  CLogFile::SetThreadName(name);
  try {
    (object->*body)();
  } catch (...) {
    LogError("unKnown throw error");
  }
  CLogFile::RemoveThreadName();
  // The last touch of the object: from here on it may be re-initialised.
  object->m_bThreadRunning[index] = false;
  return 0;
}

// ---------------------------------------------------------------- ending a batch

plat::ThreadHandle CVyrVS::GetThreadHandle(int32_t index) {
  if (index < 0 || index >= kThreadCount) return nullptr;
  return m_hThread[index];
}

bool CVyrVS::IsAnyThreadRunning() const {
  for (const std::atomic<bool>& running : m_bThreadRunning) {
    if (running.load()) return true;
  }
  return false;
}

bool CVyrVS::HasThreadHandles() const {
  for (plat::ThreadHandle thread : m_hThread) {
    if (thread != nullptr) return true;
  }
  return false;
}

int32_t CVyrVS::ResetThreadHandles() {
  for (plat::ThreadHandle& thread : m_hThread) thread = nullptr;
  return 0;
}

void CVyrVS::EndRunningBatch() {}

void CVyrVS::WaitVSThreads() {
  CLogFile::Printf("CVyrVS::WaitVSThreads start");
  plat::ThreadHandle running[kThreadCount] = {};
  int count = 0;
  for (int32_t index = 0; index < kThreadCount; ++index) {
    if (plat::ThreadHandle thread = GetThreadHandle(index)) running[count++] = thread;
  }
  CLogFile::Printf("CVyrVS::WaitVSThreads, %d threads running", count);
  if (count == 0) return;

  CLogFile::Printf("CVyrVS::WaitVSThreads, before WaitForMultipleObjects");
  if (!plat::WaitForThreads(running, static_cast<size_t>(count))) {
    LogError("CVyrVS::WaitVSThreads, WaitForMultipleObjects failed (%u)", plat::GetLastErrorValue());
  }
  CLogFile::Printf("CVyrVS::WaitVSThreads, after WaitForMultipleObjects");
  for (int i = 0; i < count; ++i) {
    CLogFile::Printf("CVyrVS::WaitVSThreads hThread=0x%08" PRIX64 " closed", plat::ThreadLogIdentity(running[i]));
    plat::CloseThread(running[i]);
  }
  ResetThreadHandles();
  CLogFile::Printf("CVyrVS::WaitVSThreads end");
}
