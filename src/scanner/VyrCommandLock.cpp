/*
 * Lock and Unlock log before and after the mutex call, so an Entering line without its Entered
 * line marks a thread still waiting.
 */
#include "scanner/VyrCommandLock.h"

#include "foundation/log/LogFile.h"

void CVyrCommandLock::Lock() {
  CLogFile::Printf("Entering CriticalSection...");
  m_Mutex.lock();
  CLogFile::Printf("Entered CriticalSection.");
}

void CVyrCommandLock::Unlock() {
  CLogFile::Printf("Leaving CriticalSection...");
  m_Mutex.unlock();
  CLogFile::Printf("Left CriticalSection.");
}

bool CVyrCommandLock::TryLockQuietly() { return m_Mutex.try_lock(); }

void CVyrCommandLock::UnlockQuietly() { m_Mutex.unlock(); }
