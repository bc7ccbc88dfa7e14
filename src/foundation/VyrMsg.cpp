/*
 * Signals and closes the semaphore a message carries when that message is destroyed.
 */
#include "foundation/VyrMsg.h"

#include "foundation/LogFile.h"

CVyrSemaphoreMsg::~CVyrSemaphoreMsg() {
  if (!m_Semaphore.IsValid()) return;
  // Release must precede close; if it fails, the handle is still closed.
  if (!m_Semaphore.release()) LogError("CVyrSemaphoreMsg::~CVyrSemaphoreMsg, release failed");
  m_Semaphore.close();
  CLogFile::Printf("ScanPage close handle end(semaphore)");
}
