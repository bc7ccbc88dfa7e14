// The message that carries the page-limit semaphore to the output stage.
#pragma once

#include "foundation/messages/VyrMsg.h"
#include "foundation/messages/VyrSemaphore.h"

// Carries a reference to the page-limit semaphore. Deleting the message gives
// the scanner thread one more page slot: it releases the semaphore by one and
// closes this message's own reference.
class CVyrSemaphoreMsg : public CVyrMsg {
 public:
  explicit CVyrSemaphoreMsg(CVyrSemaphore&& semaphore)
      : CVyrMsg(VYR_MSG_SEMAPHORE), m_Semaphore(static_cast<CVyrSemaphore&&>(semaphore)) {}
  ~CVyrSemaphoreMsg() override;

  const CVyrSemaphore& GetSemaphore() const { return m_Semaphore; }

 private:
  CVyrSemaphore m_Semaphore;
};
