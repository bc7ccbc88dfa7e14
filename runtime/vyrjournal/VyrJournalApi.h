// Entry points of the log writer library (vyrjournal.dll / libvyrjournal.so).
//
// The library is never linked: the program loads it at run time and binds
// these seven entry points by name, so their C names and signatures are the
// contract. The function-pointer types below are what the binder stores.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define VYR_RUNTIME_EXPORT extern "C" __declspec(dllexport)
#else
#define VYR_RUNTIME_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Bit set in the level of a write with a null text: the call then only asks
// whether lines of that level are recorded (nonzero) or not (0).
constexpr uint32_t kVyrJournalLevelQuery = 0x40000000u;

// The size of the buffer the program hands to VyrInfoGetLogPathA.
constexpr uint32_t kVyrJournalPathSize = 260;

// The library defines VYR_JOURNAL_IMPLEMENTATION before including this file
// so that the prototypes export; a binder sees plain C declarations, which
// it never calls directly (it goes through the pointer types below).
#ifdef VYR_JOURNAL_IMPLEMENTATION
#define VYR_JOURNAL_API VYR_RUNTIME_EXPORT
#else
#define VYR_JOURNAL_API extern "C"
#endif

// A handle for the module whose instance is given; null on failure.
VYR_JOURNAL_API void* VyrInfoCreateInfoHandle(void* moduleInstance);
VYR_JOURNAL_API void VyrInfoReleaseInfoHandle(void* handle);
// text == nullptr and level | kVyrJournalLevelQuery: nonzero when recorded.
// Otherwise records `text` (as data) at `level`; 0 when accepted.
VYR_JOURNAL_API uint32_t VyrInfoWriteLogA(void* handle, const char* text, uint32_t level);
// Copies the log folder into the buffer; nonzero on success.
VYR_JOURNAL_API uint32_t VyrInfoGetLogPathA(char* buffer, uint32_t size);
// Names the calling thread; nonzero on success.
VYR_JOURNAL_API uint32_t VyrInfoSetThreadNameA(void* handle, const char* name, uint32_t reserved);
// The calling thread's name. With a null buffer: nonzero when it has one.
// With a buffer: the name's length when it fit (terminated), else 0.
VYR_JOURNAL_API uint32_t VyrInfoGetThreadNameA(void* handle, char* buffer, uint32_t size, uint32_t reserved);
// Forgets the calling thread's name; nonzero when it had one.
VYR_JOURNAL_API uint32_t VyrInfoRemoveThreadName(void* handle, uint32_t reserved);

using PFN_VyrInfoCreateInfoHandle = void* (*)(void* moduleInstance);
using PFN_VyrInfoReleaseInfoHandle = void (*)(void* handle);
using PFN_VyrInfoWriteLogA = uint32_t (*)(void* handle, const char* text, uint32_t level);
using PFN_VyrInfoGetLogPathA = uint32_t (*)(char* buffer, uint32_t size);
using PFN_VyrInfoSetThreadNameA = uint32_t (*)(void* handle, const char* name, uint32_t reserved);
using PFN_VyrInfoGetThreadNameA = uint32_t (*)(void* handle, char* buffer, uint32_t size, uint32_t reserved);
using PFN_VyrInfoRemoveThreadName = uint32_t (*)(void* handle, uint32_t reserved);
