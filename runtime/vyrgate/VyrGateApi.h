// Entry points of the machine-wide lock library (vyrgate.dll / libvyrgate.so).
//
// The library is bound at run time by name; the pointer types below are what
// the binder stores. One lock id is one mutual exclusion across every thread
// of every process on the machine.
#pragma once

#include <cstdint>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

// A time-out that never ends.
constexpr uint32_t kVyrGateInfinite = 0xFFFFFFFFu;

#ifdef VYR_GATE_IMPLEMENTATION
#define VYR_GATE_API VYR_RUNTIME_EXPORT
#else
#define VYR_GATE_API extern "C"
#endif

// Returns nonzero once the calling thread holds lock `lockId`, 0 when the
// time-out passed first. A thread that already holds the lock enters again
// at once; it must leave as often as it entered.
VYR_GATE_API uint32_t VyrEnterCriticalSection(uint32_t lockId, uint32_t timeoutMs);
// Leaves one level of the calling thread's hold; nonzero when it held it.
VYR_GATE_API uint32_t VyrLeaveCriticalSection(uint32_t lockId);

using PFN_VyrEnterCriticalSection = uint32_t (*)(uint32_t lockId, uint32_t timeoutMs);
using PFN_VyrLeaveCriticalSection = uint32_t (*)(uint32_t lockId);
