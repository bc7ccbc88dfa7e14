// The pipeline's critical section, which logs its entry and exit, and the
// guard that holds it for a scope.
#pragma once

#include <mutex>

class CVyrCriticalSection {
 public:
  CVyrCriticalSection() = default;
  CVyrCriticalSection(const CVyrCriticalSection&) = delete;
  CVyrCriticalSection& operator=(const CVyrCriticalSection&) = delete;

  void Lock();
  void Unlock();

 private:
  std::mutex m_Mutex;
};

class CVyrCriticalSectionGuard {
 public:
  explicit CVyrCriticalSectionGuard(CVyrCriticalSection* section) : m_pSection(section) {
    if (m_pSection) m_pSection->Lock();
  }
  ~CVyrCriticalSectionGuard() {
    if (m_pSection) m_pSection->Unlock();
  }
  CVyrCriticalSectionGuard(const CVyrCriticalSectionGuard&) = delete;
  CVyrCriticalSectionGuard& operator=(const CVyrCriticalSectionGuard&) = delete;

 private:
  CVyrCriticalSection* m_pSection;
};
