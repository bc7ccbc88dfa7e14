/*
 * Pairs a counter's repeated enters with equally many leaves.
 */
#include "acquisition/ThreadCounterGuard.h"

// Only a reference is kept, so the counter must outlive the guard.
CThreadCounterGuard::CThreadCounterGuard(const CVyrScanAheadCounter& counter, uint32_t count)
    : m_Counter(counter), m_nCount(count) {
  for (uint32_t i = 0; i < m_nCount; ++i) m_Counter.Enter();
}

CThreadCounterGuard::~CThreadCounterGuard() {
  for (uint32_t i = 0; i < m_nCount; ++i) m_Counter.Leave();
}
