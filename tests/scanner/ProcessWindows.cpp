/*
 * Counts top-level windows by comparing each one's process id with the caller's, and looks up
 * window classes by name against the program's own module.
 */
#ifdef _WIN32

#include "scanner/ProcessWindows.h"

#include <windows.h>

namespace vyrtest {

int TopLevelWindowsOfThisProcess() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM counter) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) ++*reinterpret_cast<int*>(counter);
        // Returning FALSE would end the enumeration early.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

bool WindowClassRegistered(const char* name) {
  WNDCLASSA info{};
  return GetClassInfoA(GetModuleHandleA(nullptr), name, &info) != 0;
}

}  // namespace vyrtest

#endif
