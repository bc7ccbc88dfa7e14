// The machine-wide lock: one mutual exclusion per lock id across every thread
// of every process on the machine.
//
// Each lock id has one machine-wide mutex (a named kernel mutex on Windows, a
// lock file held with flock on POSIX) and, in front of it, an in-process gate
// that lets one thread of this process at a time go on to the machine-wide
// wait. So the threads of one process queue here and only one of them holds
// the machine-wide mutex, which is also the thread that releases it (a
// kernel mutex belongs to the thread that took it).
//
// Re-entrancy: a thread that holds a lock id and enters it again is let in at
// once and must leave as often as it entered; only its last leave releases
// the lock. This is what a kernel mutex does on Windows, kept the same on
// POSIX, where a second flock from one process would not count. A leave from
// a thread that does not hold the lock changes nothing and answers 0.
#define VYR_GATE_IMPLEMENTATION
#include "runtime/vyrgate/VyrGateApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Platform.h"

namespace {

struct GateLock {
  std::mutex lock;
  std::condition_variable released;
  std::thread::id owner;  // the default id: nobody
  uint32_t depth = 0;
  std::unique_ptr<vyr::platform::MachineMutex> machine;
};

// Set when the library's statics are destroyed, so a call that still comes
// in at process exit is turned away. A plain atomic flag outlives them all.
std::atomic<bool> g_tableGone{false};

struct GateTable {
  std::mutex lock;
  std::map<uint32_t, std::unique_ptr<GateLock>> locks;
  ~GateTable() { g_tableGone = true; }
};

GateTable g_table;

// Null only while the process unloads the library.
GateLock* LockFor(uint32_t lockId) {
  if (g_tableGone) return nullptr;
  std::lock_guard<std::mutex> hold(g_table.lock);
  std::unique_ptr<GateLock>& entry = g_table.locks[lockId];
  if (!entry) {
    entry = std::make_unique<GateLock>();
    entry->machine = std::make_unique<vyr::platform::MachineMutex>("VyrGate_Lock_" + std::to_string(lockId));
  }
  return entry.get();
}

GateLock* ExistingLock(uint32_t lockId) {
  if (g_tableGone) return nullptr;
  std::lock_guard<std::mutex> hold(g_table.lock);
  auto found = g_table.locks.find(lockId);
  return found != g_table.locks.end() ? found->second.get() : nullptr;
}

uint32_t RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
}

}  // namespace

VYR_GATE_API uint32_t VyrEnterCriticalSection(uint32_t lockId, uint32_t timeoutMs) {
  GateLock* entry = LockFor(lockId);
  if (entry == nullptr) return 0;
  GateLock& gate = *entry;
  const std::thread::id self = std::this_thread::get_id();
  const bool unlimited = timeoutMs == kVyrGateInfinite;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);

  std::unique_lock<std::mutex> hold(gate.lock);
  if (gate.owner == self) {
    ++gate.depth;
    return 1;
  }
  const auto free = [&gate] { return gate.owner == std::thread::id(); };
  if (unlimited) {
    gate.released.wait(hold, free);
  } else if (!gate.released.wait_until(hold, deadline, free)) {
    return 0;
  }
  // Claimed in this process; the other threads wait above while this one
  // waits for the other processes without holding the gate's own lock.
  gate.owner = self;
  hold.unlock();
  const bool acquired = gate.machine->Acquire(unlimited ? kVyrGateInfinite : RemainingMs(deadline));
  hold.lock();
  if (!acquired) {
    gate.owner = std::thread::id();
    gate.released.notify_one();
    return 0;
  }
  gate.depth = 1;
  return 1;
}

VYR_GATE_API uint32_t VyrLeaveCriticalSection(uint32_t lockId) {
  GateLock* gate = ExistingLock(lockId);
  if (gate == nullptr) return 0;
  std::lock_guard<std::mutex> hold(gate->lock);
  if (gate->owner != std::this_thread::get_id() || gate->depth == 0) return 0;
  if (--gate->depth == 0) {
    gate->machine->Release();
    gate->owner = std::thread::id();
    gate->released.notify_one();
  }
  return 1;
}
