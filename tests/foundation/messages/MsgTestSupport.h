// Messages that count their own deletions, for the queue and stage tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/messages/VyrMsg.h"

namespace vyrtest {

class CountedMsg : public CVyrMsg {
 public:
  CountedMsg(uint32_t type, std::atomic<int>* deletions, int serial = 0)
      : CVyrMsg(type), m_deletions(deletions), m_serial(serial) {}
  ~CountedMsg() override {
    if (m_deletions) ++*m_deletions;
  }
  int Serial() const { return m_serial; }

 private:
  std::atomic<int>* m_deletions;
  int m_serial;
};

inline int SerialOf(const CVyrMsg* msg) {
  auto* counted = dynamic_cast<const CountedMsg*>(msg);
  return counted ? counted->Serial() : -1;
}

// A timed join for tests that run real pipeline threads: when the test has
// not finished within the limit, the program ends at once with a failure
// that names the test, instead of waiting for the test runner's time-out.
// A hung thread cannot be joined or stopped, so ending the process is the
// only way out.
class HangWatchdog {
 public:
  explicit HangWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
      : m_thread([this, what = std::move(what), limit] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_finished.wait_for(lock, limit, [this] { return m_done; })) return;
          std::fprintf(stderr, "%s: still running after %lld s; a stage or the producer hangs\n", what.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::abort();
        }) {}
  ~HangWatchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_finished.notify_all();
    m_thread.join();
  }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_finished;
  bool m_done = false;
  std::thread m_thread;  // last: starts once the members above exist
};

}  // namespace vyrtest
