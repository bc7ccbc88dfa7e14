// CVyrProcess: the base of every stage of the scan pipeline.
//
// A stage pops messages from its input queue and dispatches each by type to
// one virtual handler; every default handler passes the message on to the
// output queue, so a stage overrides only the types it acts on. A handler owns
// the message it is given.
//
// Stopping on failure: all stages of a scan share one word holding the thread
// id of the stage that failed (0 while none has). Once it is set every stage
// deletes what it pops, except batch-done (which still ends every loop) and
// error messages (which still reach every error handler and so the host).
// The scanner thread reads the same word and stops feeding sheets. The word is
// read and written by several threads without a lock, hence atomic.
//
// Ending on the host's abort: while the host ends a batch early (its unload,
// the destroy of the object) it sets a flag the stages are given. A stage
// that waits for anything but its queues (the user's answer to a question,
// a poll) stops waiting when it sees the flag and answers as a cancel does;
// its queue waits end because the host drains the output meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/messages/VyrMsg.h"
#include "foundation/messages/VyrMsgQueue.h"

class CVyrSetting;
class CVyrRequestSenseData;

class CVyrProcess {
 public:
  CVyrProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue);
  virtual ~CVyrProcess() = default;
  CVyrProcess(const CVyrProcess&) = delete;
  CVyrProcess& operator=(const CVyrProcess&) = delete;

  // The thread body: Reset, then ProcessMessage until batch-done. Whatever a
  // step throws ends the loop through UnknownErrorProcess.
  virtual void ExecuteProcess();
  virtual void Reset();
  virtual void SetSetting(CVyrSetting* setting);

  // Handlers, one per message type. Each owns `msg` from the call on and
  // answers true on success.
  virtual bool OnBatchStart(CVyrMsg* msg);
  virtual bool OnPreImageInformation(CVyrMsg* msg);
  virtual bool OnImageStart(CVyrMsg* msg);
  virtual bool OnImageData(CVyrMsg* msg);
  virtual bool OnImageDone(CVyrMsg* msg);
  virtual bool OnBatchDone(CVyrMsg* msg);
  virtual bool OnErrorMsg(CVyrMsg* msg);
  virtual bool OnNextInformation(CVyrMsg* msg);
  virtual bool OnNextPage(CVyrMsg* msg);
  virtual bool OnPointer(CVyrMsg* msg);
  virtual bool OnTagLong(CVyrMsg* msg);
  virtual bool OnAbort(CVyrMsg* msg);
  virtual bool OnSemaphore(CVyrMsg* msg);
  virtual bool OnImageInfoStart(CVyrMsg* msg);
  virtual bool OnImageInfoEnd(CVyrMsg* msg);
  virtual bool OnScanningResult(CVyrMsg* msg);
  virtual bool OnShadingData(CVyrMsg* msg);
  virtual bool OnBackgroundImageData(CVyrMsg* msg);

  // The owner sets the shared word before the first ProcessMessage.
  void SetErrorThreadIdPointer(std::atomic<uint32_t>* word) { m_pErrorThreadId = word; }
  std::atomic<uint32_t>* GetErrorThreadIdPointer() const { return m_pErrorThreadId; }
  // Records a failure: the given thread id, or the calling thread's.
  void SetErrorThreadId(uint32_t threadId);
  void SetErrorThreadId();
  bool IsPipelineFailed() const;
  // The owner sets the host's abort flag before the first ProcessMessage;
  // without one no abort is ever seen.
  void SetAbortFlagPointer(const std::atomic<bool>* flag) { m_pAbortFlag = flag; }
  bool IsAbortRequested() const { return m_pAbortFlag != nullptr && m_pAbortFlag->load(); }

  // One step of the loop: the type code handled, or VYR_MSG_BATCH_DONE when
  // the loop must end.
  uint32_t ProcessMessage();
  // Deletes what arrives up to the next batch-done, which goes to OnBatchDone.
  bool PopUntilBatchDone();

  // Report this stage's failure downstream and record it in the shared word.
  void SendAbortError();
  void SendInnerError();
  void SendSenseError(const CVyrRequestSenseData& sense);
  // What ExecuteProcess does when a step throws.
  void UnknownErrorProcess();

  // Takes the side, window and feeding type of the image that a pre-image
  // information carries, for the messages that follow it. A side that is
  // neither front nor back cannot index a stage's per-side stores: the
  // message is deleted with an error line naming `stage`, what follows of
  // the side is dropped (m_bDroppingSide) until the next pre-image
  // information, the page fails with an inner error, and false.
  bool TakeImageKeys(CVyrMsg* msg, const char* stage);

  bool IsBatchEnded() const { return m_bBatchEnded; }
  bool IsErrorSeen() const { return m_bErrorSeen; }
  bool IsImageDone() const { return m_bImageDone; }

 protected:
  // Pushes to the output queue without time-out. A message that could not be
  // stored is still ours, so it is deleted here; callers never touch `msg`
  // again in either case.
  bool Forward(CVyrMsg* msg);

  CVyrMsgQueue* m_PopQueue;
  CVyrMsgQueue* m_PushQueue;
  // Of the image being processed, for the derived stages.
  uint32_t m_nSide = 0;
  uint32_t m_nWindowId = 0;
  uint32_t m_nFeedingType = 0;
  // The side's messages are dropped (its side was not front or back).
  bool m_bDroppingSide = false;
  uint32_t m_nStageState = 0;
  CVyrSetting* m_pSetting = nullptr;
  bool m_bErrorSeen = false;
  std::atomic<uint32_t>* m_pErrorThreadId = nullptr;
  const std::atomic<bool>* m_pAbortFlag = nullptr;
  bool m_bBatchEnded = true;
  bool m_bImageDone = false;

 private:
  enum class PresetError { Abort, Inner };
  void SendPresetError(PresetError which);
  bool Dispatch(uint32_t type, CVyrMsg* msg);
  // Drains the input after a failure; the closing batch-done is deleted when
  // this stage has already sent its own downstream.
  void DrainAfterFailure(bool batchDoneSent);
};
