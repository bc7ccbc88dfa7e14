// A counting semaphore whose handle can be duplicated.
//
// A semaphore handle is a reference to shared state. Duplicating it gives
// another reference to the same semaphore; closing one reference leaves the
// others usable, and the semaphore lives until its last reference is closed.
// That is what lets every page message carry its own reference to the
// page-limit semaphore and close it independently when it is deleted.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/base/VyrTimeout.h"

class CVyrSemaphore {
 public:
  CVyrSemaphore() = default;
  ~CVyrSemaphore() { close(); }
  CVyrSemaphore(const CVyrSemaphore&) = delete;
  CVyrSemaphore& operator=(const CVyrSemaphore&) = delete;
  CVyrSemaphore(CVyrSemaphore&& other) noexcept = default;
  CVyrSemaphore& operator=(CVyrSemaphore&& other) noexcept = default;

  // A new unnamed semaphore; false for a maximum below 1 or an initial count
  // outside 0..maximum. A handle already held is closed first.
  bool create(int32_t initialCount, int32_t maximumCount);
  // True only when a unit was taken within the time-out.
  bool wait(uint32_t timeoutMs);
  // Raises the count by one; false without a handle or when the count is
  // already at its maximum (the count is then unchanged).
  bool release();
  // Drops this reference; other duplicates stay usable.
  void close();

  // Another reference to the same semaphore in `target` (whose own handle is
  // closed first); false when this object holds none.
  bool Duplicate(CVyrSemaphore& target) const;

  bool IsValid() const { return m_pState != nullptr; }
  // The current count, for tests and diagnostics (-1 without a handle).
  int32_t GetCount() const;
  // Identity of the shared semaphore, for log lines.
  const void* GetHandle() const { return m_pState.get(); }

 private:
  struct State;
  std::shared_ptr<State> m_pState;
};
