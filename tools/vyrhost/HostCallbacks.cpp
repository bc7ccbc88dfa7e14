/*
 * Counts the polls of a manual-feed wait under one lock and answers 1 once the allowed number is
 * used up; setting that number starts the count again.
 */
#include "tools/vyrhost/HostCallbacks.h"

namespace vyrhost {

HostCallbacks& HostCallbacks::Process() {
  static HostCallbacks callbacks;
  return callbacks;
}

int32_t HostCallbacks::Yield(int32_t, void* param) {
  auto* self = static_cast<HostCallbacks*>(param);
  if (self == nullptr) return 0;
  std::lock_guard<std::mutex> hold(self->m_lock);
  ++self->m_yieldCalls;
  // With 2 polls allowed, successive calls answer 0, 0, 1.
  return self->m_yieldCalls > self->m_yieldPolls ? 1 : 0;
}

void HostCallbacks::SetYieldPolls(uint32_t polls) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_yieldPolls = polls;
  m_yieldCalls = 0;
}

uint32_t HostCallbacks::YieldCalls() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_yieldCalls;
}

}  // namespace vyrhost
