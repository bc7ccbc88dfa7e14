// Keeps the calling thread's last-error value across a scope, also when an
// exception leaves it: diagnostics must never change what a caller reads.
#pragma once

#include <cstdint>

class CLastErrorGuard {
 public:
  CLastErrorGuard();
  ~CLastErrorGuard();
  CLastErrorGuard(const CLastErrorGuard&) = delete;
  CLastErrorGuard& operator=(const CLastErrorGuard&) = delete;

 private:
  uint32_t m_dwLastError;
};
