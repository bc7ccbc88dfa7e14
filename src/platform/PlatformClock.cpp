// The tick count: a monotonic millisecond clock from the standard library,
// so both builds measure time the same way, and the sleep on it.
//
// Tests replace the clock by a virtual one: the source answers the virtual
// time and every sleep advances it instead of waiting, so code that polls
// with pauses runs its whole time-out at once and exactly.
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/Platform.h"

namespace vyr::platform {

namespace {

// A test sets its clock before it starts threads and removes it after they
// ended: the advance is stored before the source and cleared after it.
std::atomic<TickSource> g_tickSource{nullptr};
std::atomic<ClockAdvance> g_clockAdvance{nullptr};

}  // namespace

uint32_t TickCount() {
  if (TickSource source = g_tickSource.load()) return source();
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  // Wraps as the system tick does, every 49.7 days.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SleepMilliseconds(uint32_t milliseconds) {
  if (g_tickSource.load() != nullptr) {
    if (ClockAdvance advance = g_clockAdvance.load()) advance(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetTickSourceForTesting(TickSource source, ClockAdvance advance) {
  if (source != nullptr) {
    g_clockAdvance.store(advance);
    g_tickSource.store(source);
  } else {
    g_tickSource.store(nullptr);
    g_clockAdvance.store(nullptr);
  }
}

DateTime LocalDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millisecond = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // The reentrant conversions: the shared result of localtime would need a
  // lock of its own.
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return {static_cast<uint32_t>(local.tm_year + 1900), static_cast<uint32_t>(local.tm_mon + 1),
          static_cast<uint32_t>(local.tm_mday),
          {static_cast<uint32_t>(local.tm_hour), static_cast<uint32_t>(local.tm_min),
           static_cast<uint32_t>(local.tm_sec), static_cast<uint32_t>(millisecond)}};
}

TimeOfDay LocalTimeOfDay() { return LocalDateTime().time; }

}  // namespace vyr::platform
