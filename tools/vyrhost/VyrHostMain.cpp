// vyrhost: runs exports of the product in a fresh process, as a scanner
// driver would, and writes what they answered.
//
//   vyrhost [--library PATH] [--report FILE] STEP...
//   vyrhost scan ...          a batch of sample sheets (BatchCommand.h)
//
// The steps are those of HostScript.h. The report (standard output without
// --report) has one line per step. Exit code: 0 when every step ran, 1 for
// a step that is unknown or does not parse, 2 when the library cannot be
// loaded or lacks an export.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vyrhost/BatchCommand.h"
#include "tools/vyrhost/HostScript.h"
#include "tools/vyrhost/VyrHost.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "scan")
    return vyrhost::RunBatchCommand(std::vector<std::string>(argv + 2, argv + argc));
  std::string library = vyrhost::Host::ProductPath();
  std::string reportPath;
  std::vector<std::string> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--library" && i + 1 < argc) {
      library = argv[++i];
    } else if (argument == "--report" && i + 1 < argc) {
      reportPath = argv[++i];
    } else {
      steps.push_back(argument);
    }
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
      std::fprintf(stderr, "vyrhost: cannot run %s\n", step.c_str());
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
