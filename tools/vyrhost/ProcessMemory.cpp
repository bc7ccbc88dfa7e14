// The host double is a test program, not part of the product, so it asks
// the system directly instead of widening the product's platform layer.
#include "tools/vyrhost/ProcessMemory.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <cstdio>
#include <cstring>
#endif

namespace vyrhost {

#ifdef _WIN32

uint64_t PeakResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return counters.PeakWorkingSetSize;
}

#else

// "VmHWM:    123456 kB" of /proc/self/status.
uint64_t PeakResidentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kib = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof(line), status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) found = std::sscanf(line + 6, "%llu", &kib) == 1;
  }
  std::fclose(status);
  return found ? kib * 1024ull : 0;
}

#endif

}  // namespace vyrhost
