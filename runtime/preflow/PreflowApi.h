// Entry points of the scan-ahead counter library (preflow.dll / libpreflow.so).
//
// The library is bound at run time by name, so these C names and signatures
// are the contract; the pointer types below are what the binder stores.
// A scanner thread enters the counter with its identifier for each sheet it
// works on and leaves it as often when the sheet's pass ends. The counter
// keeps one count per identifier across everything in the process that has
// bound this copy of the library.
#pragma once

#include <cstdint>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

// The identifier a thread enters and leaves with.
using PreflowId = uint32_t;
static_assert(sizeof(PreflowId) == 4, "the counter's identifiers are 32 bits wide");

// The answer of a leave for an identifier that was not entered, and of an
// enter whose count cannot grow any further.
constexpr int32_t kPreflowRefused = -1;

#ifdef VYR_PREFLOW_IMPLEMENTATION
#define VYR_PREFLOW_API VYR_RUNTIME_EXPORT
#else
#define VYR_PREFLOW_API extern "C"
#endif

// Counts one more entry of `identifier`; answers the count after it.
VYR_PREFLOW_API int32_t EnterThread(PreflowId identifier);
// Counts one entry of `identifier` as left; answers the count after it, or
// kPreflowRefused (changing nothing) when the identifier is not entered.
VYR_PREFLOW_API int32_t LeaveThread(PreflowId identifier);
// Settings kept for the callers; each call stores its value and answers
// the one stored before (0 at first).
VYR_PREFLOW_API uint32_t SetMaxCount(uint32_t count);
VYR_PREFLOW_API uint32_t SetEntranceId(PreflowId identifier);
VYR_PREFLOW_API uint32_t SetExitId(PreflowId identifier);
VYR_PREFLOW_API uint32_t SetTimeOut(uint32_t milliseconds);

using PFN_EnterThread = int32_t (*)(PreflowId identifier);
using PFN_LeaveThread = int32_t (*)(PreflowId identifier);
using PFN_SetMaxCount = uint32_t (*)(uint32_t count);
using PFN_SetEntranceId = uint32_t (*)(PreflowId identifier);
using PFN_SetExitId = uint32_t (*)(PreflowId identifier);
using PFN_SetTimeOut = uint32_t (*)(uint32_t milliseconds);
