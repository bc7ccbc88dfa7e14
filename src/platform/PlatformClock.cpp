// The tick count: a monotonic millisecond clock from the standard library,
// so both builds measure time the same way, and the sleep on it; and the
// local date and time, of day and in seconds since 1601.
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
std::atomic<LocalSecondsSource> g_localSeconds{nullptr};

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar
// (the civil-from-days inverse of H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Seconds from 1601 to 1970, the distance between the two epochs.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

std::tm LocalCalendarTime(std::time_t seconds) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return local;
}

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
  const std::tm local = LocalCalendarTime(seconds);
  return {static_cast<uint32_t>(local.tm_year + 1900), static_cast<uint32_t>(local.tm_mon + 1),
          static_cast<uint32_t>(local.tm_mday),
          {static_cast<uint32_t>(local.tm_hour), static_cast<uint32_t>(local.tm_min),
           static_cast<uint32_t>(local.tm_sec), static_cast<uint32_t>(millisecond)}};
}

TimeOfDay LocalTimeOfDay() { return LocalDateTime().time; }

// The local calendar date and time of day counted as seconds, as the
// system's local file time counts them.
uint64_t LocalTimeInSeconds() {
  if (LocalSecondsSource source = g_localSeconds.load()) return source();
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm local = LocalCalendarTime(now);
  const int64_t days = DaysFromCivil(int64_t{local.tm_year} + 1900, int64_t{local.tm_mon} + 1, local.tm_mday);
  const int64_t seconds = days * 86400 + int64_t{local.tm_hour} * 3600 + int64_t{local.tm_min} * 60 + local.tm_sec;
  return static_cast<uint64_t>(seconds + kSecondsFrom1601To1970);
}

void SetLocalSecondsSourceForTesting(LocalSecondsSource source) { g_localSeconds.store(source); }

}  // namespace vyr::platform
