// Enters a scan-ahead counter for the length of a scope.
//
// The scanner thread counts every side of the sheet it works on. Leaving
// in the destructor keeps the enters and leaves equal also when the pass is
// left by an exception. Calls are skipped while the counter's library is
// not loaded (CVyrScanAheadCounter).
#pragma once

#include <cstdint>

#include "scanner/VyrScanAheadCounter.h"

class CThreadCounterGuard {
 public:
  // Enters `counter` with its identifier `count` times.
  CThreadCounterGuard(const CVyrScanAheadCounter& counter, uint32_t count);
  // Leaves it as often.
  ~CThreadCounterGuard();
  CThreadCounterGuard(const CThreadCounterGuard&) = delete;
  CThreadCounterGuard& operator=(const CThreadCounterGuard&) = delete;

 private:
  const CVyrScanAheadCounter& m_Counter;
  uint32_t m_nCount;
};
