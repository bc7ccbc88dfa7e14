/*
 * Runs one pipeline stage: a loop pops a message, picks its handler by type and, unless a derived
 * stage overrides that handler, pushes the message to the output queue. Ownership moves with the
 * message, so each path ends in a successful push or a delete. The loop ends on batch-done, on a
 * pop that yields nothing, or on an exception, which is turned into an error message and a
 * batch-done for the next stage. A failed stage also marks the word shared with the others and
 * empties its input so that its producer is not left blocked.
 */
#include "foundation/messages/VyrProcess.h"

#include <exception>
#include <new>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImageKeys.h"
#include "platform/Platform.h"

CVyrProcess::CVyrProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue)
    : m_PopQueue(popQueue), m_PushQueue(pushQueue) {}

void CVyrProcess::ExecuteProcess() {
  // Cleared before Reset so that a Reset that throws still drains the input.
  m_bBatchEnded = false;
  try {
    Reset();
    // The flag is needed besides the return value: an abort step returns the abort type although
    // its handler has already consumed the input up to batch-done. Without the flag the loop would
    // wait for messages of a batch that is over.
    while (!m_bBatchEnded) {
      if (ProcessMessage() == VYR_MSG_BATCH_DONE) break;
    }
    return;
  } catch (const std::exception& e) {
    LogError("ExecuteProcess catched error %s", e.what());
  } catch (...) {
  }
  // The recovery allocates and pushes, so it can throw as well; a second exception ends in a log
  // line and does not leave this function.
  try {
    UnknownErrorProcess();
  } catch (...) {
    LogError("CVyrProcess::ExecuteProcess, UnknownErrorProcess failed");
  }
}

void CVyrProcess::Reset() {
  m_bBatchEnded = false;
  m_bErrorSeen = false;
}

void CVyrProcess::SetSetting(CVyrSetting* setting) { m_pSetting = setting; }

bool CVyrProcess::Forward(CVyrMsg* msg) {
  if (msg == nullptr) return false;
  // After a successful push the message belongs to the consumer, which may already have deleted
  // it. It is read again only on the failure path, where it is still ours; a stage without an
  // output queue takes that path too.
  if (m_PushQueue != nullptr && m_PushQueue->Push(msg, VYR_INFINITE)) return true;
  LogError("CVyrProcess::Forward, m_PushQueue->Push failed (type=%u)", msg->GetType());
  delete msg;
  return false;
}

bool CVyrProcess::OnBatchStart(CVyrMsg* msg) { return Forward(msg); }

bool CVyrProcess::OnPreImageInformation(CVyrMsg* msg) {
  // An error counts against the current image only, so the flag is cleared when the next one
  // begins.
  m_bErrorSeen = false;
  return Forward(msg);
}

bool CVyrProcess::OnImageStart(CVyrMsg* msg) {
  m_bErrorSeen = false;
  return Forward(msg);
}

bool CVyrProcess::OnImageData(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnImageDone(CVyrMsg* msg) { return Forward(msg); }

bool CVyrProcess::OnBatchDone(CVyrMsg* msg) {
  // Set before forwarding, so that an exception from the push does not make UnknownErrorProcess
  // wait for a batch-done that has already been taken.
  m_bBatchEnded = true;
  return Forward(msg);
}

bool CVyrProcess::OnErrorMsg(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnNextInformation(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnNextPage(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnPointer(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnTagLong(CVyrMsg* msg) { return Forward(msg); }

bool CVyrProcess::OnAbort(CVyrMsg* msg) {
  // The abort goes out before the drain, so the next stage learns of it without waiting for the
  // rest of this input. With abort, image, image-done, batch-done waiting, the output receives
  // just abort and batch-done.
  const bool forwarded = Forward(msg);
  PopUntilBatchDone();
  return forwarded;
}

bool CVyrProcess::OnSemaphore(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnImageInfoStart(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnImageInfoEnd(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnScanningResult(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnShadingData(CVyrMsg* msg) { return Forward(msg); }
bool CVyrProcess::OnBackgroundImageData(CVyrMsg* msg) { return Forward(msg); }

void CVyrProcess::SetErrorThreadId(uint32_t threadId) {
  // Without a shared word a failure is not recorded, and IsPipelineFailed stays false.
  if (m_pErrorThreadId != nullptr) m_pErrorThreadId->store(threadId);
}

void CVyrProcess::SetErrorThreadId() { SetErrorThreadId(vyr::platform::CurrentThreadId()); }

bool CVyrProcess::IsPipelineFailed() const { return m_pErrorThreadId != nullptr && m_pErrorThreadId->load() != 0; }

uint32_t CVyrProcess::ProcessMessage() {
  CVyrMsg* msg = nullptr;
  const bool popped = m_PopQueue != nullptr && m_PopQueue->Pop(msg, VYR_INFINITE);
  // No message means no input queue or a failed wait. Answering batch-done ends the loop, which
  // would otherwise spin on the same failure.
  if (msg == nullptr) return VYR_MSG_BATCH_DONE;
  // A message that was taken although the queue reported a failure is still
  // a valid message; it is handled rather than lost.
  if (!popped) LogError("CVyrProcess::ProcessMessage, m_PopQueue->Pop reported failure after taking a message");

  // The type is read now because the handler owns the message and may have deleted it by the time
  // the type is returned.
  const uint32_t type = msg->GetType();
  if (type == VYR_MSG_BATCH_DONE) {
    // Set here as well as in OnBatchDone, so the loop ends even when an override does not call the
    // base handler.
    m_bBatchEnded = true;
    OnBatchDone(msg);
    return VYR_MSG_BATCH_DONE;
  }
  if (type == VYR_MSG_ERROR) {
    m_bErrorSeen = true;
    OnErrorMsg(msg);
    return VYR_MSG_ERROR;
  }
  // Tested after batch-done and error, which must still get through. An abort is discarded here
  // like other messages; its handler does not run, and the loop itself deletes what follows up to
  // batch-done.
  if (IsPipelineFailed()) {
    CLogFile::Printf("discard message");
    delete msg;  // a semaphore message thereby releases its page slot
    return type;
  }
  if (!Dispatch(type, msg)) {
    // A type without a handler slot travels on unchanged.
    Forward(msg);
  }
  return type;
}

// Calls the handler slot of `type`; false when the type has none (the
// message is then still the caller's).
bool CVyrProcess::Dispatch(uint32_t type, CVyrMsg* msg) {
  switch (type) {
    case VYR_MSG_ABORT:
      OnAbort(msg);
      return true;
    case VYR_MSG_BATCH_START:
      OnBatchStart(msg);
      return true;
    case VYR_MSG_PRE_IMAGE_INFORMATION:
      OnPreImageInformation(msg);
      return true;
    case VYR_MSG_IMAGE_START:
      // Changed before the handler runs, so the handler already sees the new state; the same holds
      // for image-done below.
      m_bImageDone = false;
      OnImageStart(msg);
      return true;
    case VYR_MSG_IMAGE:
      OnImageData(msg);
      return true;
    case VYR_MSG_IMAGE_DONE:
      m_bImageDone = true;
      OnImageDone(msg);
      return true;
    case VYR_MSG_NEXT_INFORMATION:
      OnNextInformation(msg);
      return true;
    case VYR_MSG_NEXT_PAGE:
      OnNextPage(msg);
      return true;
    case VYR_MSG_TAG_LONG:
      OnTagLong(msg);
      return true;
    case VYR_MSG_TAG_POINTER:
      OnPointer(msg);
      return true;
    case VYR_MSG_SEMAPHORE:
      OnSemaphore(msg);
      return true;
    case VYR_MSG_IMAGEINFO_START:
      OnImageInfoStart(msg);
      return true;
    case VYR_MSG_IMAGEINFO_END:
      OnImageInfoEnd(msg);
      return true;
    case VYR_MSG_SCANNING_RESULT:
      OnScanningResult(msg);
      return true;
    case VYR_MSG_SHADING_DATA:
      OnShadingData(msg);
      return true;
    case VYR_MSG_BACKGROUND_IMAGE_DATA:
      OnBackgroundImageData(msg);
      return true;
    default:
      return false;
  }
}

bool CVyrProcess::PopUntilBatchDone() {
  for (;;) {
    CVyrMsg* msg = nullptr;
    // The result is ignored on purpose: a message may have been taken even when Pop answers false,
    // so the pointer decides.
    if (m_PopQueue != nullptr) m_PopQueue->Pop(msg, VYR_INFINITE);
    if (msg == nullptr) {
      CLogFile::Printf("PopUntilBatchDone !m_PopQueue.Pop(msg) || msg == NULL");
      return false;
    }
    if (msg->GetType() == VYR_MSG_BATCH_DONE) return OnBatchDone(msg);
    delete msg;
  }
}

void CVyrProcess::DrainAfterFailure(bool batchDoneSent) {
  if (!batchDoneSent) {
    PopUntilBatchDone();
    return;
  }
  // The next stage has already received a batch-done from this one, so the one from the input is
  // deleted; forwarding it would put a second end of batch into the output.
  for (;;) {
    CVyrMsg* msg = nullptr;
    if (m_PopQueue != nullptr) m_PopQueue->Pop(msg, VYR_INFINITE);
    if (msg == nullptr) {
      CLogFile::Printf("PopUntilBatchDone !m_PopQueue.Pop(msg) || msg == NULL");
      return;
    }
    const bool last = msg->GetType() == VYR_MSG_BATCH_DONE;
    delete msg;
    if (last) {
      m_bBatchEnded = true;
      return;
    }
  }
}

void CVyrProcess::SendPresetError(PresetError which) {
  const bool abort = which == PresetError::Abort;
  LogError(abort ? "Abort error" : "Inner error");
  CVyrErrorMsg* errMsg = new (std::nothrow) CVyrErrorMsg();
  if (errMsg == nullptr) {
    LogError(abort ? "memory error (SendAbortError)" : "memory error (SendInnerError)");
    return;
  }
  CVyrRequestSenseData sense;
  const bool preset = abort ? sense.SetAbortError() : sense.SetUnKnownError();
  if (!preset) {
    LogError(abort ? "SetAbortError error (SendAbortError)" : "SetUnKnownError error (SendInnerError)");
    // Not yet given to Forward, so it is deleted here. After Forward it must not be touched,
    // whatever the result.
    delete errMsg;
    return;
  }
  errMsg->SetSenseData(sense);
  if (Forward(errMsg)) {
    // The failure is recorded only once the error message is in the output queue.
    SetErrorThreadId();
  } else {
    LogError(abort ? "m_PushQueue.Push error (SendAbortError)" : "m_PushQueue.Push error (SendInnerError)");
  }
}

bool CVyrProcess::TakeImageKeys(CVyrMsg* msg, const char* stage) {
  const vyrstage::ImageKeys keys = vyrstage::ImageKeysOf(msg);
  if (!keys.IsKnownSide()) {
    LogError("%s, side %d is neither front nor back; the page fails", stage, keys.side);
    delete msg;
    // The members for side, window and feeding type keep the previous image's values, so a derived
    // stage must check this flag before using them. The message is gone on this path; on success
    // it still belongs to the caller.
    m_bDroppingSide = true;
    SendInnerError();
    return false;
  }
  m_bDroppingSide = false;
  m_nSide = static_cast<uint32_t>(keys.side);
  m_nWindowId = static_cast<uint32_t>(keys.window);
  m_nFeedingType = static_cast<uint32_t>(keys.feedingType);
  return true;
}

void CVyrProcess::SendAbortError() { SendPresetError(PresetError::Abort); }
void CVyrProcess::SendInnerError() { SendPresetError(PresetError::Inner); }

void CVyrProcess::SendSenseError(const CVyrRequestSenseData& sense) {
  LogError("CVyrProcess::SendSenseError() start");
  CVyrErrorMsg* errMsg = new (std::nothrow) CVyrErrorMsg();
  if (errMsg == nullptr) {
    LogError("memory error");
    SendInnerError();
    return;
  }
  errMsg->SetSenseData(sense);
  if (Forward(errMsg)) {
    SetErrorThreadId();
    LogError("CVyrProcess::SendSenseError() end");
  } else {
    LogError("m_PushQueue.Push error");
    // Forward has already deleted the first message, so this is a fresh attempt with a new one
    // carrying the preset sense data.
    SendInnerError();
  }
}

// Each step runs even if the one before failed: report the error, mark the shared word, send
// batch-done, drain the input. Unlike SendPresetError, the word is set even when no error message
// could be sent.
void CVyrProcess::UnknownErrorProcess() {
  LogError("throw error: UnknownErrorProcess");
  CVyrErrorMsg* errMsg = new (std::nothrow) CVyrErrorMsg();
  if (errMsg != nullptr) {
    CVyrRequestSenseData sense;
    if (sense.SetUnKnownError()) {
      errMsg->SetSenseData(sense);
      Forward(errMsg);
    } else {
      delete errMsg;
    }
  }
  // The scanner thread must stop feeding sheets into a pipeline that has lost
  // a stage, and the other stages must let pages go.
  SetErrorThreadId();

  // Remembers whether the next stage has its end of batch. If the push fails, the drain hands the
  // input's own batch-done to OnBatchDone, which gives the output another chance to receive one.
  bool batchDoneSent = false;
  CVyrMsg* batchDone = new (std::nothrow) CVyrMsg(VYR_MSG_BATCH_DONE);
  if (batchDone != nullptr) batchDoneSent = Forward(batchDone);
  if (!batchDoneSent) LogError("CVyrProcess::UnknownErrorProcess error");

  // Whether or not an error has passed, the producer feeding this stage must
  // not be left blocked on a full queue.
  if (!m_bBatchEnded) DrainAfterFailure(batchDoneSent);
}
