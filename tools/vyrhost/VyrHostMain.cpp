// vyrhost: runs exports of the product in a fresh process, as a scanner
// driver would, and writes what they answered.
//
//   vyrhost [--library PATH] [--report FILE] [--registry PLACE] STEP...
//   vyrhost scan ...          a batch of sheets (BatchCommand.h)
//   vyrhost --help            the usage (Usage.h)
//
// The steps are those of HostScript.h. The report (standard output without
// --report) has one line per step. The settings store is a private one
// unless --registry names one (SettingsStore.h). Exit code: 0 when every
// step ran, 1 for a step that is unknown or does not parse, 2 for no step
// at all (the usage is printed) or when the library cannot be loaded or
// lacks an export.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vyrhost/BatchCommand.h"
#include "tools/vyrhost/HostScript.h"
#include "tools/vyrhost/SettingsStore.h"
#include "tools/vyrhost/Usage.h"
#include "tools/vyrhost/VyrHost.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "scan")
    return vyrhost::RunBatchCommand(std::vector<std::string>(argv + 2, argv + argc));
  std::string library = vyrhost::Host::ProductPath();
  std::string reportPath;
  std::string registry;
  std::vector<std::string> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(vyrhost::Usage().c_str(), stdout);
      return 0;
    }
    if ((argument == "--library" || argument == "--report" || argument == "--registry") && i + 1 < argc) {
      (argument == "--library" ? library : argument == "--report" ? reportPath : registry) = argv[++i];
    } else if (argument.rfind("--", 0) == 0) {
      std::fprintf(stderr, "vyrhost: unknown option %s\n\n%s", argument.c_str(), vyrhost::Usage().c_str());
      return 1;
    } else {
      steps.push_back(argument);
    }
  }
  if (steps.empty()) {
    std::fputs(vyrhost::Usage().c_str(), stderr);
    return 2;
  }

  const vyrhost::SettingsStore store(registry);
  if (!store.IsReady()) {
    std::fprintf(stderr, "vyrhost: %s\n", store.Error().c_str());
    return 2;
  }
  vyrhost::Host host(library);
  if (!host.IsReady()) {
    std::fprintf(stderr, "vyrhost: %s\n", host.Error().c_str());
    return 2;
  }
  vyrhost::HostScript script(host);
  int status = 0;
  for (const std::string& step : steps) {
    if (!script.Run(step)) {
      std::fprintf(stderr, "vyrhost: cannot run %s\n\n%s", step.c_str(), vyrhost::Usage().c_str());
      status = 1;
      break;
    }
  }

  std::FILE* out = reportPath.empty() ? stdout : std::fopen(reportPath.c_str(), "w");
  if (out == nullptr) return 2;
  for (const std::string& line : script.Report()) std::fprintf(out, "%s\n", line.c_str());
  if (out != stdout) std::fclose(out);
  return status;
}
