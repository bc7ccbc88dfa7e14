// How an entry point of the punch-hole library runs an operation: no
// exception leaves the library (each becomes a code), and in the test
// builds of tests/imageops/fixtures an observer sees every call and may
// fail it or change its answer (PUNCHFIX_ENTRY_OBSERVER; the shipped
// library is built without it).
#pragma once

#include <cstdint>
#include <new>

#include "runtime/punchfix/PunchfixApi.h"

#ifndef PUNCHFIX_ENTRY_OBSERVER
#define PUNCHFIX_ENTRY_OBSERVER 0
#endif

namespace punchfix {

#if PUNCHFIX_ENTRY_OBSERVER
// Asked before the operation runs; a nonzero answer is the call's and the
// operation does not run.
int32_t ObserveCall(const char* entry, uint64_t handle);
// Told after it, with its answer and the handle it took or gave; answers
// what the entry point answers.
int32_t ObserveReturn(const char* entry, int32_t answer, uint64_t handle);
#endif

// `handle`: the handle the call takes, or where it puts the one it gives
// (read after the operation); null for none.
template <class Operation>
int32_t RunEntry(const char* entry, const uint64_t* handle, Operation operation) noexcept {
  int32_t answer = 0;
#if PUNCHFIX_ENTRY_OBSERVER
  answer = ObserveCall(entry, handle != nullptr ? *handle : 0);
  if (answer != 0) return answer;
#else
  (void)entry;
  (void)handle;
#endif
  try {
    answer = operation();
  } catch (const std::bad_alloc&) {
    answer = PUNCHFIX_E_MEMORY;
  } catch (...) {
    answer = PUNCHFIX_E_INTERNAL;
  }
#if PUNCHFIX_ENTRY_OBSERVER
  answer = ObserveReturn(entry, answer, handle != nullptr ? *handle : 0);
#endif
  return answer;
}

}  // namespace punchfix
