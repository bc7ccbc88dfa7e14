#include "tools/vyrhost/BatchCommand.h"

#include <cstdio>

#include "platform/Platform.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ProcessMemory.h"

namespace platform = vyr::platform;

namespace vyrhost {

namespace {

struct Options {
  std::string library = Host::ProductPath();
  std::string folder;
  std::string name = "page";
  std::string report;
  BatchSpec spec;
};

std::string PageFileName(const std::string& name, const ScannedPage& scanned) {
  char number[16];
  std::snprintf(number, sizeof(number), "%04u", scanned.sheet);
  return name + "-" + number + (scanned.side == 0 ? "-front." : "-back.") + PageFileExtension(scanned.page);
}

bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string* value = argument == "--library"  ? &options.library
                         : argument == "--out"    ? &options.folder
                         : argument == "--name"   ? &options.name
                         : argument == "--report" ? &options.report
                                                  : nullptr;
    if (value != nullptr) {
      if (i + 1 >= arguments.size()) {
        error = argument + " needs a value";
        return false;
      }
      *value = arguments[++i];
    } else if (!ParseBatchWord(argument, options.spec, error)) {
      return false;
    }
  }
  error = CheckBatchSpec(options.spec);
  return error.empty();
}

int Scan(std::FILE* out, const Options& options) {
  const BatchSpec& spec = options.spec;
  SetProductLog(spec.log);
  Host host(options.library);
  if (!host.IsReady()) {
    std::fprintf(stderr, "vyrhost: %s\n", host.Error().c_str());
    return 2;
  }
  scansim::ScannerSimulator scanner;
  HostBatch batch(host, scanner);
  std::string failure = batch.Prepare(spec);
  if (failure.empty()) failure = batch.Feed(spec);
  if (!failure.empty()) {
    std::fprintf(stderr, "vyrhost scan: %s\n", failure.c_str());
    return 1;
  }
  bool written = true;
  const BatchOutcome outcome = batch.Run(spec, [&](const ScannedPage& scanned) {
    std::string file = "-";
    if (!options.folder.empty()) {
      file = platform::JoinPath(options.folder, PageFileName(options.name, scanned));
      if (!WritePageFile(scanned.page, file)) {
        std::fprintf(stderr, "vyrhost scan: cannot write %s\n", file.c_str());
        written = false;
      }
    }
    std::fprintf(out, "page %u %s %ux%u %u-bit %zu bytes %s\n", scanned.sheet, scanned.side == 0 ? "front" : "back",
                 scanned.page.width, scanned.page.height, scanned.page.bitsPerPixel, scanned.page.data.size(),
                 file.c_str());
    std::fflush(out);
  });
  const uint32_t sides = spec.duplex ? 2 : 1;
  const double sheets = static_cast<double>(outcome.pages) / sides;
  std::fprintf(out, "batch %u pages %llu bytes %.2f s %.2f sheets/s\n", outcome.pages,
               static_cast<unsigned long long>(outcome.bytes), outcome.seconds,
               outcome.seconds > 0 ? sheets / outcome.seconds : 0.0);
  std::fprintf(out, "peak resident %llu bytes\n", static_cast<unsigned long long>(PeakResidentBytes()));
  if (!outcome.failure.empty()) std::fprintf(stderr, "vyrhost scan: %s\n", outcome.failure.c_str());
  if (outcome.pages != spec.sheets * sides) {
    std::fprintf(stderr, "vyrhost scan: %u pages of %u\n", outcome.pages, spec.sheets * sides);
    return 1;
  }
  if (!outcome.ended) std::fprintf(stderr, "vyrhost scan: no batch end after the last page\n");
  return outcome.failure.empty() && outcome.ended && written ? 0 : 1;
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& arguments) {
  Options options;
  std::string error;
  if (!ParseOptions(arguments, options, error)) {
    std::fprintf(stderr, "vyrhost scan: %s\n", error.c_str());
    return 1;
  }
  if (!options.folder.empty() && !platform::CreateFolders(options.folder)) {
    std::fprintf(stderr, "vyrhost scan: cannot create %s\n", options.folder.c_str());
    return 1;
  }
  std::FILE* out = options.report.empty() ? stdout : std::fopen(options.report.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "vyrhost scan: cannot write %s\n", options.report.c_str());
    return 1;
  }
  const int status = Scan(out, options);
  if (out != stdout) std::fclose(out);
  return status;
}

}  // namespace vyrhost
