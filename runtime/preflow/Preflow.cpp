// The scan-ahead counter: how many passes of each identifier are under way.
//
// One count per identifier, kept in a map under one lock; an identifier
// whose count falls back to zero leaves the map, so the table holds only
// what is entered right now. The four settings are single words, stored and
// exchanged atomically. Every call is a few instructions under the lock;
// nothing waits.
#define VYR_PREFLOW_IMPLEMENTATION
#include "runtime/preflow/PreflowApi.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>

namespace {

// Set when the library's statics are destroyed, so a call that still comes
// in while the process unloads the library is turned away. A plain atomic
// flag outlives them all.
std::atomic<bool> g_countsGone{false};

struct Counts {
  std::mutex lock;
  std::map<PreflowId, int32_t> entered;
  ~Counts() { g_countsGone = true; }
};

Counts g_counts;

std::atomic<uint32_t> g_maxCount{0};
std::atomic<uint32_t> g_entranceId{0};
std::atomic<uint32_t> g_exitId{0};
std::atomic<uint32_t> g_timeOut{0};

}  // namespace

VYR_PREFLOW_API int32_t EnterThread(PreflowId identifier) {
  if (g_countsGone) return kPreflowRefused;
  std::lock_guard<std::mutex> hold(g_counts.lock);
  int32_t& count = g_counts.entered.insert({identifier, 0}).first->second;
  if (count == std::numeric_limits<int32_t>::max()) return kPreflowRefused;
  return ++count;
}

VYR_PREFLOW_API int32_t LeaveThread(PreflowId identifier) {
  if (g_countsGone) return kPreflowRefused;
  std::lock_guard<std::mutex> hold(g_counts.lock);
  const auto found = g_counts.entered.find(identifier);
  if (found == g_counts.entered.end()) return kPreflowRefused;
  const int32_t count = --found->second;
  if (count == 0) g_counts.entered.erase(found);
  return count;
}

VYR_PREFLOW_API uint32_t SetMaxCount(uint32_t count) { return g_maxCount.exchange(count); }
VYR_PREFLOW_API uint32_t SetEntranceId(PreflowId identifier) { return g_entranceId.exchange(identifier); }
VYR_PREFLOW_API uint32_t SetExitId(PreflowId identifier) { return g_exitId.exchange(identifier); }
VYR_PREFLOW_API uint32_t SetTimeOut(uint32_t milliseconds) { return g_timeOut.exchange(milliseconds); }
