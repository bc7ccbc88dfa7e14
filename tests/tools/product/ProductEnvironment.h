// What the tests through the loaded product share: one registry sandbox and
// log folder for the whole program (the product binds its log once per
// process), the product loaded once as a driver loads it, and the fresh
// processes of the vyrhost program.
#pragma once

#include <string>
#include <vector>

#include "tools/vyrhost/VyrHost.h"

namespace vyrtest {

// The product's module title ("libvyrvs" on Linux, "vyrvs" on Windows),
// which names its program key and its log file.
std::string ProductTitle();
// "Software\Quorvel\VyrVScan\<title>" and the log library's settings key.
std::string ProductProgramKey();
std::string JournalKey();

// The product loaded into this process.
vyrhost::Host& ProductHost();
// The log this process's product writes to.
std::string InProcessLogPath();

// The lines of a text file (none when it does not exist).
std::vector<std::string> ReadLines(const std::string& path);
size_t CountContaining(const std::vector<std::string>& lines, const std::string& text);

// The --registry place that makes a vyrhost child use this program's
// registry (its sandbox folder on POSIX, the prefix's own registry on
// Windows) instead of a private one.
std::string SharedRegistryPlace();

// One run of the vyrhost program in a fresh process.
struct HostRun {
  int exitCode = -1;
  std::vector<std::string> report;  // "step = result" per step
  std::vector<std::string> log;     // the product's log of that process
  // The result of the step written exactly so, or "<missing>".
  std::string ResultOf(const std::string& step) const;
};
// Runs the steps in a fresh process whose product logs into a folder of its
// own. `writeLog` sets the program key's "WriteLog" for that run (0: absent).
HostRun RunHost(const std::vector<std::string>& steps, uint32_t writeLog = 0);

}  // namespace vyrtest
