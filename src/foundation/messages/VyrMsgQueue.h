// The message queues of the scan pipeline.
//
// CVyrMsgQueue owns the messages it holds (its destructor deletes them), puts
// an abort in front of everything that waits and traces every push and pop
// into the log. The description of a message comes from the tracer the
// start-up installs (the message dump of the diagnostics, which sit above
// the messages); without one only the push and pop lines are written. CVyrMsgNullQueue is the output queue of the
// output stage, whose messages nobody consumes: it deletes what it is given.
//
// A push that answers false has not stored the message: the caller still owns
// it and deletes it. A pop hands over every message it took, also when it
// answers false because the queue's slot accounting failed afterwards.
#pragma once

#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrMsg.h"
#include "foundation/messages/VyrQueue.h"

class CVyrMsgQueue : public CVyrQueue<CVyrMsg*> {
 public:
  CVyrMsgQueue() = default;
  ~CVyrMsgQueue() override;

  // Writes the trace line of one message, titled "Push(in)", "Pop(out)", ...
  using MessageTracer = bool (*)(const char* title, CVyrMsg* message);
  // Process-wide; null removes it.
  static void SetMessageTracer(MessageTracer tracer);

  // Stage-local temporary queues are not traced.
  void DisableTrace() { m_bTrace = false; }
  bool IsTraced() const { return m_bTrace; }

  // Pops what is stored now and deletes it (before a new batch).
  void Flush();

  bool Pop(CVyrMsg*& out, uint32_t timeoutMs) override;
  // Waits without limit; on success `out` owns the message taken (and has
  // deleted what it owned before). `out` is also given a message that was
  // taken when the result is false.
  bool Pop(CVyrAutoPtr<CVyrMsg>& out);
  // An abort goes to the front; a null message is refused.
  bool Push(CVyrMsg* message, uint32_t timeoutMs) override;

 protected:
  // Deletes every stored message, without waiting.
  void DeleteStored();

 private:
  void TraceMessage(const char* title, CVyrMsg* message) const;

  bool m_bTrace = true;
};

class CVyrMsgNullQueue : public CVyrMsgQueue {
 public:
  CVyrMsgNullQueue() = default;
  ~CVyrMsgNullQueue() override;

  // Deletes the message and answers true; nothing is stored or traced.
  bool Push(CVyrMsg* message, uint32_t timeoutMs) override;
};
