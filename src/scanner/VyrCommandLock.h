// The command lock of the scanner object: it serialises the host's commands
// and most settings calls against each other.
//
// It is recursive, so a handler may call an operation that takes it again
// on the same thread, and it writes four lines around every hold, also
// when the holder leaves through an exception.
#pragma once

#include <mutex>

class CVyrCommandLock {
 public:
  CVyrCommandLock() = default;
  CVyrCommandLock(const CVyrCommandLock&) = delete;
  CVyrCommandLock& operator=(const CVyrCommandLock&) = delete;

  // "Entering CriticalSection...", the wait, "Entered CriticalSection.".
  void Lock();
  // "Leaving CriticalSection...", the release, "Left CriticalSection.".
  void Unlock();
  // Without waiting and without lines; true when now held (for tests that
  // ask whether another thread holds the lock).
  bool TryLockQuietly();
  void UnlockQuietly();

 private:
  std::recursive_mutex m_Mutex;
};

// Holds the command lock for a scope.
class CVyrCommandLockGuard {
 public:
  explicit CVyrCommandLockGuard(CVyrCommandLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
  ~CVyrCommandLockGuard() { m_Lock.Unlock(); }
  CVyrCommandLockGuard(const CVyrCommandLockGuard&) = delete;
  CVyrCommandLockGuard& operator=(const CVyrCommandLockGuard&) = delete;

 private:
  CVyrCommandLock& m_Lock;
};
