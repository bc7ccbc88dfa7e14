/*
 * Wraps a mutex so that the log shows a waiting thread as an "Entering" line without its "Entered"
 * line.
 */
#include "foundation/messages/VyrCriticalSection.h"

#include "foundation/log/LogFile.h"

void CVyrCriticalSection::Lock() {
  CLogFile::Printf("Entering CriticalSection...");
  m_Mutex.lock();
  CLogFile::Printf("Entered CriticalSection.");
}

void CVyrCriticalSection::Unlock() {
  CLogFile::Printf("Leaving CriticalSection...");
  m_Mutex.unlock();
  CLogFile::Printf("Left CriticalSection.");
}
