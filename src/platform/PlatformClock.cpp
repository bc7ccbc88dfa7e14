// The tick count: a monotonic millisecond clock from the standard library,
// so both builds measure time the same way.
#include <atomic>
#include <chrono>

#include "platform/Platform.h"

namespace vyr::platform {

namespace {

std::atomic<TickSource> g_tickSource{nullptr};

}  // namespace

uint32_t TickCount() {
  if (TickSource source = g_tickSource.load()) return source();
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  // Wraps as the system tick does, every 49.7 days.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetTickSourceForTesting(TickSource source) { g_tickSource.store(source); }

}  // namespace vyr::platform
