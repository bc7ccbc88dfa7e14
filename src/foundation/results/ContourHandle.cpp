#include "foundation/results/ContourHandle.h"

#include "foundation/log/LogFile.h"

CContourHandle::~CContourHandle() {
  if (m_nUseCount.load(std::memory_order_acquire) != 0) {
    ReleaseHandle();
  }
}

void CContourHandle::ReleaseHandle() {
  if (m_hHandle != nullptr && m_pfnRelease != nullptr && m_pfnRelease(m_hHandle) == 0) {
    LogError("CContourHandle::CloseHandle, RELEASEWARPCORRECTIONHANDLE failed");
  }
  m_hHandle = nullptr;
}

void CContourHandle::Drop(CContourHandle*& holder) {
  CContourHandle* dropped = holder;
  holder = nullptr;
  if (dropped == nullptr) {
    return;
  }
  // Decrement only a count above 0, and decide by the value this thread's
  // own decrement saw: re-reading the count afterwards would let two
  // threads both see 0 and both delete.
  uint32_t count = dropped->m_nUseCount.load(std::memory_order_relaxed);
  do {
    if (count == 0) {
      return;  // already released by its last holder
    }
  } while (!dropped->m_nUseCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                       std::memory_order_relaxed));
  if (count != 1) {
    return;
  }
  dropped->ReleaseHandle();
  delete dropped;
}
