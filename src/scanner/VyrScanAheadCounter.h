// The scan-ahead counter record: one reference to the counter library
// (preflow), its six entry points and the identifier its holder counts with.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "foundation/system/VyrLibrary.h"
#include "runtime/preflow/PreflowApi.h"

// The scanner object holds five of these. Each loads the counter library on
// its own, so each holds one reference to the copy it found. A library or an
// entry point that is missing leaves its pointer null, and a call through it
// is skipped, as is every call once the library is freed: scanning goes on
// the same without a counter.
class CVyrScanAheadCounter : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "preflow.dll";

  // Loads the counter beside this library's own module.
  CVyrScanAheadCounter();
  // Beside `module` when one is given, else from the shared places alone.
  explicit CVyrScanAheadCounter(vyr::platform::ModuleHandle module);
  ~CVyrScanAheadCounter() override = default;

  bool IsLoaded() const { return GetModule() != nullptr; }
  void SetIdentifier(PreflowId identifier) { m_Identifier = identifier; }
  PreflowId GetIdentifier() const { return m_Identifier; }

  // Enter and leave with this record's identifier. Each answers what the
  // library answered, or nothing when the call was skipped.
  std::optional<int32_t> Enter() const;
  std::optional<int32_t> Leave() const;
  // The library's settings, skipped the same way.
  std::optional<uint32_t> SetMaxCount(uint32_t count) const;
  std::optional<uint32_t> SetEntranceId(PreflowId identifier) const;
  std::optional<uint32_t> SetExitId(PreflowId identifier) const;
  std::optional<uint32_t> SetTimeOut(uint32_t milliseconds) const;

 private:
  void BindEntryPoints();
  // A call through an entry point that may be missing, and whose library
  // may have been freed since it was bound.
  template <typename Function, typename... Arguments>
  auto CallIfLoaded(Function function, Arguments... arguments) const
      -> std::optional<decltype(function(arguments...))> {
    if (function == nullptr || !IsLoaded()) return std::nullopt;
    return function(arguments...);
  }

  PFN_SetMaxCount m_pfnSetMaxCount = nullptr;
  PFN_SetEntranceId m_pfnSetEntranceId = nullptr;
  PFN_SetExitId m_pfnSetExitId = nullptr;
  PFN_SetTimeOut m_pfnSetTimeOut = nullptr;
  PFN_EnterThread m_pfnEnterThread = nullptr;
  PFN_LeaveThread m_pfnLeaveThread = nullptr;
  // Set by the thread that counts with the record, read by whoever enters.
  std::atomic<PreflowId> m_Identifier{0};
};
