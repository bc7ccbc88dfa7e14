// The binding of the log library: it loads vyrjournal, resolves its seven
// entry points by name and holds the information handle the library hands
// out for this module. The write path of one line lives here too, so that
// a binding can be tested against entry points of the test's own.
//
// The log sits below the library loader (the loader logs), so it does not
// search for vyrjournal itself: the start-up hands it the loader.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "foundation/log/LogFile.h"
#include "platform/Platform.h"
#include "runtime/vyrjournal/VyrJournalApi.h"

class CTrace {
 public:
  // Looks an entry point up by name; null when missing. `Load` answers
  // false when there is no library at all.
  struct EntryPointSource {
    virtual ~EntryPointSource() = default;
    // False while the source cannot try yet; the one attempt to bind waits.
    virtual bool IsReady() const { return true; }
    virtual bool Load() = 0;
    virtual void* Resolve(const char* name) = 0;
  };

  // Finds vyrjournal; null when it cannot be loaded.
  using JournalLoader = vyr::platform::ModuleHandle (*)();
  // The loader of the process-wide binding; until one is set, nothing binds
  // and lines are not written.
  static void SetJournalLoader(JournalLoader loader);
  static JournalLoader GetJournalLoader();

  // Binds vyrjournal, found by the loader set above.
  CTrace();
  // Binds the entry points of `source` (not owned).
  explicit CTrace(EntryPointSource* source);
  virtual ~CTrace();
  CTrace(const CTrace&) = delete;
  CTrace& operator=(const CTrace&) = delete;

  // True when bound. The binding is attempted once: a library that is
  // missing is not searched for again on every line of every thread.
  bool Init();
  bool IsBound() const { return m_hInfo.load(std::memory_order_acquire) != nullptr; }

  // Whether lines of the level are recorded; true while nothing is bound,
  // so the first line of a process is always formatted.
  bool IsLevelEnabled(uint32_t level);
  // One line: level question, formatting into 1024 bytes on the stack,
  // binding, naming an unnamed thread "Driver", writing.
  bool VWriteLine(uint32_t level, const char* format, va_list args) VYR_PRINTF_FORMAT(3, 0);
  bool WriteText(uint32_t level, const char* text);
  bool SetThreadName(const char* name);
  bool RemoveThreadName();
  // The library's log folder; false when it cannot tell.
  bool GetLogFolder(char* buffer, uint32_t size);

 private:
  class ModuleSource;
  void Bind();
  bool Deliver(uint32_t level, const char* text);
  template <typename T>
  bool Resolve(T& slot, const char* name) {
    slot = reinterpret_cast<T>(m_source->Resolve(name));
    return slot != nullptr;
  }

  EntryPointSource* m_source;
  EntryPointSource* m_ownedSource = nullptr;
  std::once_flag m_once;
  std::atomic<void*> m_hInfo{nullptr};

  PFN_VyrInfoCreateInfoHandle m_pfnCreateInfoHandle = nullptr;
  PFN_VyrInfoReleaseInfoHandle m_pfnReleaseInfoHandle = nullptr;
  PFN_VyrInfoWriteLogA m_pfnWriteLog = nullptr;
  PFN_VyrInfoGetLogPathA m_pfnGetLogPath = nullptr;
  PFN_VyrInfoSetThreadNameA m_pfnSetThreadName = nullptr;
  PFN_VyrInfoGetThreadNameA m_pfnGetThreadName = nullptr;
  PFN_VyrInfoRemoveThreadName m_pfnRemoveThreadName = nullptr;
};
