/*
 * Release comes before close because it needs the open handle, and a failed release still closes
 * it.
 */
#include "foundation/messages/VyrSemaphoreMsg.h"

#include "foundation/log/LogFile.h"

CVyrSemaphoreMsg::~CVyrSemaphoreMsg() {
  if (!m_Semaphore.IsValid()) return;
  if (!m_Semaphore.release()) LogError("CVyrSemaphoreMsg::~CVyrSemaphoreMsg, release failed");
  m_Semaphore.close();
  CLogFile::Printf("ScanPage close handle end(semaphore)");
}
