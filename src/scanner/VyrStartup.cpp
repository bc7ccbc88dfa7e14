// Process attach, thread and process detach, and the one-time start-up.
#include "scanner/VyrStartup.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "foundation/base/InstanceHandle.h"
#include "foundation/diagnostics/DiagnosticsSetup.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"
#include "platform/ModuleEntry.h"

namespace platform = vyr::platform;

namespace {
std::atomic<platform::ModuleHandle> g_attachedModule{nullptr};

// Writes the start-up lines of the log; the log file name is the module
// title with ".log" and the scanner model appended.
void SetUpLog(const char* title) {
  CLogFile* log = CLogFile::GetInstance();
  CLogFile::SetThreadName("Base");
  if (log) {
    std::string fileName = std::string(title) + ".log" + "(TK-R370)";
    log->SetLogPath(fileName.c_str());
  }
  CLogFile::Printf("-----------------------------------------------");
  CLogFile::Printf("Name = %s", title);
  CLogFile::Printf("Module = %016" PRIXPTR "h", reinterpret_cast<uintptr_t>(GetInstanceHandle()));
}
}  // namespace

void VyrModuleProcessAttach(platform::ModuleHandle module) { g_attachedModule.store(module); }

void VyrModuleThreadDetach() { CLogFile::RemoveThreadName(); }

void VyrModuleProcessDetach() { CLogFile::DeleteInstance(); }

platform::ModuleHandle GetAttachedModuleHandle() { return g_attachedModule.load(); }

namespace {
// Set once the start-up has run in this process, so later exports skip the
// guard. The start-up's own thread must not take that short cut while it
// is still inside the start-up.
std::atomic<bool> g_startedUp{false};
thread_local bool t_inStartUp = false;

void StartUp() {
  t_inStartUp = true;
  struct Leave {
    ~Leave() { t_inStartUp = false; }
  } leave;
  ConnectDiagnostics();

  platform::ModuleHandle module = GetAttachedModuleHandle();
  SetInstanceHandle(module ? module : platform::ThisModule());
  InitRegistryKeyFormat();

  char keyPath[platform::kMaxPath];
  GetProgramKeyPath(keyPath);
  CRegistryKey programKey;
  programKey.CreateCurrentUser(keyPath);
  if (programKey.QueryDWORDValue("WriteLog", 0) == 2) return;

  char title[platform::kMaxPath];
  SetUpLog(GetModuleTitle(title));
}
}  // namespace

void InitializeOnce() {
  if (g_startedUp.load(std::memory_order_acquire)) return;
  char guardName[64];
  std::snprintf(guardName, sizeof(guardName), "VyrVS_initialize_%x", platform::CurrentProcessId());
  // A second thread waits here until the first has finished the start-up,
  // so nothing logs before the log is bound or reads the program key
  // before it is set.
  platform::RunNamedOnce(guardName, &StartUp);
  if (!t_inStartUp) g_startedUp.store(true, std::memory_order_release);
}
