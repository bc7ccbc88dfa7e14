// The entry point of the product module, compiled into the product alone.
#include "platform/ModuleEntry.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      VyrModuleProcessAttach(instance);
      break;
    case DLL_THREAD_DETACH:
      VyrModuleThreadDetach();
      break;
    case DLL_PROCESS_DETACH:
      VyrModuleThreadDetach();
      VyrModuleProcessDetach();
      break;
    default:
      break;
  }
  return TRUE;
}

#else

namespace {

// POSIX has no thread-detach notification: a worker thread's log name stays
// with the log library until the process unloads the module.
__attribute__((constructor)) void OnLoad() { VyrModuleProcessAttach(vyr::platform::ThisModule()); }

__attribute__((destructor)) void OnUnload() {
  VyrModuleThreadDetach();
  VyrModuleProcessDetach();
}

}  // namespace

#endif
