// The host's manual-feed yield callback as the host double scripts it: it
// lets a wait go on for a number of polls and then stops it, counting the
// calls.
#pragma once

#include <cstdint>
#include <mutex>

namespace vyrhost {

class HostCallbacks {
 public:
  // The process's one set (the program runs one script per process).
  static HostCallbacks& Process();

  // lpfnManualFeedYieldProc: 0 for the first `polls` calls, then 1.
  static int32_t Yield(int32_t reserved, void* param);

  void SetYieldPolls(uint32_t polls);
  uint32_t YieldCalls() const;

 private:
  mutable std::mutex m_lock;
  uint32_t m_yieldPolls = 0;
  uint32_t m_yieldCalls = 0;
};

}  // namespace vyrhost
