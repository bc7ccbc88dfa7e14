// Calls that must return, and a clock that must not run away.
//
// A fault that makes the library wait for ever would otherwise show only as
// a test program that never ends. WithinSeconds runs the call on a thread
// of its own and waits at most that long for it; a call still running then
// can be neither stopped nor waited for, so the program ends at once with
// the call's name on stderr and a failing exit code.
//
// BoundedTestClock is the platform's virtual clock for a test: every pause
// of the library advances it instead of passing real time, so a wait with a
// time-out runs its whole span at once. A wait that never ends would
// advance it for ever; past its bound the clock ends the program the same
// way, naming the bound.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <utility>

#include "platform/Platform.h"

namespace vyrtest {

[[noreturn]] inline void EndProgramAsHung(const std::string& what) {
  std::fprintf(stderr, "\nFAILED: %s\n", what.c_str());
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(3);
}

// A sanitizer's build runs many times slower, and more so on a loaded
// machine: the bound that tells a hung call from a slow one grows with it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerSlowdown = 6.0;
#else
constexpr double kSanitizerSlowdown = 1.0;
#endif

template <class Call>
auto WithinSeconds(const std::string& what, double seconds, Call&& call) -> decltype(call()) {
  seconds *= kSanitizerSlowdown;
  auto running = std::async(std::launch::async, std::forward<Call>(call));
  if (running.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
    EndProgramAsHung(what + " did not return within " + std::to_string(seconds) + " s");
  }
  return running.get();
}

// One per test at a time: the platform has one clock.
class BoundedTestClock {
 public:
  explicit BoundedTestClock(uint32_t boundMs, uint32_t startTick = 1000) {
    s_start.store(startTick);
    s_now.store(startTick);
    s_bound.store(boundMs);
    vyr::platform::SetTickSourceForTesting(&Now, &AdvanceBy);
  }
  ~BoundedTestClock() { vyr::platform::SetTickSourceForTesting(nullptr); }
  BoundedTestClock(const BoundedTestClock&) = delete;
  BoundedTestClock& operator=(const BoundedTestClock&) = delete;

  // Virtual milliseconds since the clock was set.
  uint32_t Elapsed() const { return s_now.load() - s_start.load(); }
  void Advance(uint32_t milliseconds) const { AdvanceBy(milliseconds); }

 private:
  static uint32_t Now() { return s_now.load(); }
  static void AdvanceBy(uint32_t milliseconds) {
    const uint32_t now = s_now.fetch_add(milliseconds) + milliseconds;
    if (now - s_start.load() > s_bound.load()) {
      EndProgramAsHung("a wait ran past the bound of the test clock (" + std::to_string(s_bound.load()) +
                       " virtual ms)");
    }
  }

  static inline std::atomic<uint32_t> s_start{0};
  static inline std::atomic<uint32_t> s_now{0};
  static inline std::atomic<uint32_t> s_bound{0};
};

}  // namespace vyrtest
