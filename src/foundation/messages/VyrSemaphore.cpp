/*
 * Implements the semaphore as a count guarded by a mutex and a condition variable, held in shared
 * state that duplicated handles point to. Waiting takes a unit, releasing adds one and wakes a
 * waiter.
 */
#include "foundation/messages/VyrSemaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct CVyrSemaphore::State {
  std::mutex mutex;
  std::condition_variable available;
  int32_t count = 0;
  int32_t maximum = 0;
};

bool CVyrSemaphore::create(int32_t initialCount, int32_t maximumCount) {
  close();
  if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) return false;
  auto state = std::make_shared<State>();
  state->count = initialCount;
  state->maximum = maximumCount;
  m_pState = std::move(state);
  return true;
}

bool CVyrSemaphore::wait(uint32_t timeoutMs) {
  if (!m_pState) return false;
  // This reference does not keep the state alive, so the handle must not be closed while a thread
  // waits through it.
  State& s = *m_pState;
  std::unique_lock<std::mutex> lock(s.mutex);
  auto hasUnit = [&s] { return s.count > 0; };
  if (timeoutMs == VYR_INFINITE) {
    // The predicate is checked again after each wake-up, so a spurious one takes no unit.
    s.available.wait(lock, hasUnit);
  } else if (!s.available.wait_for(lock, std::chrono::milliseconds(timeoutMs), hasUnit)) {
    return false;
  }
  --s.count;
  return true;
}

bool CVyrSemaphore::release() {
  if (!m_pState) return false;
  State& s = *m_pState;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.count >= s.maximum) return false;
    ++s.count;
  }
  s.available.notify_one();
  return true;
}

void CVyrSemaphore::close() { m_pState.reset(); }

bool CVyrSemaphore::Duplicate(CVyrSemaphore& target) const {
  // Without this test, closing the target would drop our own reference before it is copied.
  if (&target == this) return IsValid();
  target.close();
  if (!m_pState) return false;
  target.m_pState = m_pState;
  return true;
}

int32_t CVyrSemaphore::GetCount() const {
  if (!m_pState) return -1;
  std::lock_guard<std::mutex> lock(m_pState->mutex);
  return m_pState->count;
}
