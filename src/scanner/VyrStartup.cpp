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

void InitializeOnce() {
  char guardName[64];
  std::snprintf(guardName, sizeof(guardName), "VyrVS_initialize_%x", platform::CurrentProcessId());
  if (!platform::CreateNamedOnceGuard(guardName)) return;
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
