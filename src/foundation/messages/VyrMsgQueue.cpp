/*
 * Adds message ownership, tracing and abort priority to the blocking queue. The base queue does
 * the waiting and locking; this layer writes trace lines around it. One atomic tracer pointer
 * serves all queues in the process.
 */
#include "foundation/messages/VyrMsgQueue.h"

#include <atomic>

#include "foundation/log/LogFile.h"

namespace {
std::atomic<CVyrMsgQueue::MessageTracer> g_messageTracer{nullptr};
}  // namespace

void CVyrMsgQueue::SetMessageTracer(MessageTracer tracer) { g_messageTracer.store(tracer); }

void CVyrMsgQueue::TraceMessage(const char* title, CVyrMsg* message) const {
  if (!m_bTrace) return;
  if (MessageTracer tracer = g_messageTracer.load()) tracer(title, message);
}

CVyrMsgQueue::~CVyrMsgQueue() { DeleteStored(); }

void CVyrMsgQueue::DeleteStored() {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CVyrMsg* message = nullptr;
    // The qualified call bypasses the tracing override. With time-out 0 it gives up instead of
    // waiting, and deleting the null message then does nothing.
    CVyrQueue<CVyrMsg*>::Pop(message, 0);
    delete message;
  }
}

void CVyrMsgQueue::Flush() {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CVyrMsg* message = nullptr;
    // The count was read once and each Pop waits without limit, so no other thread may consume
    // meanwhile.
    Pop(message, VYR_INFINITE);
    delete message;
  }
}

bool CVyrMsgQueue::Pop(CVyrMsg*& out, uint32_t timeoutMs) {
  if (m_bTrace) CLogFile::Printf("Pop(in)");
  CVyrMsg* taken = nullptr;
  const bool released = CVyrQueue<CVyrMsg*>::Pop(taken, timeoutMs);
  if (taken == nullptr) return false;  // nothing taken: `out` stays as it was
  out = taken;
  if (!released) LogError("CVyrMsgQueue::Pop, message taken but the free-slots release failed");
  TraceMessage("Pop(out)", taken);
  return released;
}

bool CVyrMsgQueue::Pop(CVyrAutoPtr<CVyrMsg>& out) {
  CVyrMsg* taken = nullptr;
  const bool released = Pop(taken, VYR_INFINITE);
  if (taken != nullptr) out.reset(taken);
  return released;
}

bool CVyrMsgQueue::Push(CVyrMsg* message, uint32_t timeoutMs) {
  if (message == nullptr) return false;
  // A queue holding A, B becomes abort, A, B; the abort still has to wait for a free slot.
  if (message->GetType() == VYR_MSG_ABORT) {
    // Traced before the push, because a consumer may already have deleted the message when the
    // push returns.
    TraceMessage("Push(in) Top", message);
    const bool stored = PushTop(message, timeoutMs);
    if (m_bTrace) CLogFile::Printf("Push(out) Top");
    return stored;
  }
  TraceMessage("Push(in)", message);
  const bool stored = CVyrQueue<CVyrMsg*>::Push(message, timeoutMs);
  if (m_bTrace) CLogFile::Printf("Push(out)");
  return stored;
}

CVyrMsgNullQueue::~CVyrMsgNullQueue() { DeleteStored(); }

bool CVyrMsgNullQueue::Push(CVyrMsg* message, uint32_t /*timeoutMs*/) {
  delete message;
  return true;
}
