/*
 * Runs one scan command from its arguments to an exit code. The arguments become an Options, whose
 * BatchSpec is checked once as typed and again after the user's own images have set its sheet
 * count and size. Control then passes through the settings store, the output folder, the loaded
 * product and a simulated scanner to the batch, which hands each page to a PageWriter. The
 * writer's failure text doubles as a stop signal for the batch, and the closing step turns outcome
 * and failure text into the exit code. Log settings are put in place before the product is loaded.
 */
#include "tools/vyrhost/BatchCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/Platform.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/Interrupt.h"
#include "tools/vyrhost/ProcessMemory.h"
#include "tools/vyrhost/SettingsStore.h"
#include "tools/vyrhost/SheetFiles.h"
#include "tools/vyrhost/Usage.h"

namespace platform = vyr::platform;

namespace vyrhost {

namespace {

struct Options {
  std::string library = Host::ProductPath();
  std::string folder;
  std::string name = "page";
  std::string report;
  std::string registry;
  bool progress = false;
  // Set by an explicit sheets= word, since the count in spec alone cannot tell a typed value from
  // the default.
  bool sheetsNamed = false;
  BatchSpec spec;
};

// SetLogFolder writes the LogFolder value under this key and ProductLogPath reads it back, so both
// must use the same key.
constexpr const char* kJournalKey = "Software\\Quorvel\\VyrJournal";
// The product's error lines a failure is told with.
constexpr size_t kErrorLinesShown = 4;

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

// Sheet 3, side 1, window 1 of an uncompressed page named "page" gives page-0003-back-window2.bmp.
// The sheet number is padded to four digits but not cut, so sheet 12345 keeps all five.
std::string PageFileName(const std::string& name, const ScannedPage& scanned) {
  char number[16];
  std::snprintf(number, sizeof(number), "%04u", scanned.sheet);
  // A second window's page carries its window.
  const std::string window = scanned.window == 0 ? "" : "-window" + std::to_string(scanned.window + 1);
  return name + "-" + number + (scanned.side == 0 ? "-front" : "-back") + window + "." +
         PageFileExtension(scanned.page);
}

bool IsScanOption(const std::string& argument) {
  for (const ScanOption& option : ScanOptions())
    if (argument == option.option) return true;
  return false;
}

// Anything not starting with "--" is a batch word. Returns false with `error` set at the first
// argument it cannot use; `options` may then be partly filled.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.rfind("--", 0) != 0) {
      if (!ParseBatchWord(argument, options.spec, error)) return false;
      options.sheetsNamed = options.sheetsNamed || argument.rfind("sheets=", 0) == 0;
      continue;
    }
    if (!IsScanOption(argument)) {
      error = "unknown option " + argument;
      return false;
    }
    // Must come before the check for a following value, because this option takes none.
    if (argument == "--progress") {
      options.progress = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      error = argument + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, even if it starts with "--"; the
    // increment keeps the loop from reading it again as an option.
    const std::string& value = arguments[++i];
    if (argument == "--sheet") {
      if (!SheetFilesOf(value, options.spec.sheetFiles, error)) return false;
    } else {
      // A repeated option overwrites the earlier value. The registry place is the fallback of this
      // chain, so a new option with a value needs its own branch or it would land there.
      std::string& field = argument == "--library"  ? options.library
                           : argument == "--out"    ? options.folder
                           : argument == "--name"   ? options.name
                           : argument == "--report" ? options.report
                                                    : options.registry;
      field = value;
    }
  }
  // Tested after the loop so that the order of the arguments does not matter. ReadOwnSheets later
  // derives the sheet count from the files and would overwrite a typed one.
  if (options.sheetsNamed && !options.spec.sheetFiles.empty()) {
    error = "sheets= counts sample sheets; with --sheet the files are the sheets";
    return false;
  }
  error = CheckBatchSpec(options.spec);
  return error.empty();
}

// The product's log file in this run's settings: its log folder, else the
// temporary folder.
std::string ProductLogPath(const Host& host) {
  // Stays in force when the key is missing or its LogFolder is absent, empty or not a string.
  std::string folder = platform::TempFolder();
  platform::RegKey key = nullptr;
  if (platform::RegOpenKey(platform::HiveCurrentUser(), kJournalKey, &key, platform::kKeyRead) ==
      platform::kErrorSuccess) {
    char value[platform::kMaxPath * 4] = {};
    // One byte less than the zeroed buffer, so the text is terminated even if the stored value
    // lacks its own end.
    uint32_t size = sizeof(value) - 1;
    uint32_t type = 0;
    if (platform::RegQueryValue(key, "LogFolder", &type, value, &size) == platform::kErrorSuccess &&
        type == platform::kRegSz && value[0] != '\0')
      folder = value;
    platform::RegCloseKey(key);
  }
  return platform::JoinPath(folder, host.ModuleTitle() + ".log");
}

// The last error lines (level 3) of the product's log, the record's text
// after its level.
std::vector<std::string> LastErrorLines(const Host& host) {
  std::vector<std::string> lines;
  std::FILE* log = std::fopen(ProductLogPath(host).c_str(), "r");
  // No log yields no lines, so a failure is still told, just without product errors.
  if (log == nullptr) return lines;
  char line[2048];
  while (std::fgets(line, sizeof(line), log) != nullptr) {
    std::string text = line;
    const size_t level = text.find("] L3 ");
    if (level == std::string::npos) continue;
    // The marker "] L3 " is five characters long; what follows it is the message.
    text = text.substr(level + 5);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
    // Keeps a sliding window: the fifth line pushes out the oldest, leaving the last four in log
    // order.
    if (lines.size() > kErrorLinesShown) lines.erase(lines.begin());
  }
  std::fclose(log);
  return lines;
}

// A line for the user (standard error) and, when the report is a file of
// its own, for whoever reads it.
void Tell(std::FILE* out, const std::string& line) {
  std::fprintf(stderr, "vyrhost scan: %s\n", line.c_str());
  // With the report on standard output the line goes to standard error alone, so a terminal does
  // not show it twice.
  if (out != stdout) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
  }
}

void TellFailure(std::FILE* out, const Host& host, const std::string& failure) {
  Tell(out, "failed: " + failure);
  for (const std::string& line : LastErrorLines(host)) Tell(out, "product error: " + line);
}

void SetLogFolder(const std::string& folder) {
  platform::RegKey key = nullptr;
  if (platform::RegCreateKey(platform::HiveCurrentUser(), kJournalKey, &key) != platform::kErrorSuccess) return;
  // The size counts the terminating zero, hence the + 1.
  platform::RegSetValue(key, "LogFolder", platform::kRegSz, folder.c_str(), static_cast<uint32_t>(folder.size() + 1));
  platform::RegCloseKey(key);
}

uint64_t SizeOnDisk(const std::string& file) {
  // With an error code, file_size reports a failure here instead of throwing; the size is then
  // told as 0.
  std::error_code code;
  const uintmax_t size = std::filesystem::file_size(file, code);
  return code ? 0 : static_cast<uint64_t>(size);
}

// Each page as it arrives: its file written (under a temporary name, then
// renamed), its line in the report, and, at the end of a sheet, a line of
// progress. A page that cannot be written is not listed; its reason stops
// the batch.
class PageWriter {
 public:
  // The clock starts here, so the pages per second include the wait for the first page. The
  // options are kept by reference and must outlive the writer.
  PageWriter(std::FILE* out, const Options& options, bool progress)
      : m_out(out), m_options(options), m_progress(progress), m_start(std::chrono::steady_clock::now()) {}

  void Take(const ScannedPage& scanned) {
    // Counts the page before it is written, so one whose write fails is included.
    ++m_pages;
    std::string file = "-";
    uint64_t bytes = scanned.page.data.size();
    if (!m_options.folder.empty()) {
      file = platform::JoinPath(m_options.folder, PageFileName(m_options.name, scanned));
      std::string reason;
      if (!WritePageFile(scanned.page, file, reason)) {
        m_failure = "cannot write " + file + ": " + reason;
        return;
      }
      bytes = SizeOnDisk(file);
    }
    std::fprintf(m_out, "page %u %s %ux%u %u-bit %llu bytes %s\n", scanned.sheet, scanned.side == 0 ? "front" : "back",
                 scanned.page.width, scanned.page.height, scanned.page.bitsPerPixel,
                 static_cast<unsigned long long>(bytes), file.c_str());
    std::fflush(m_out);
    const BatchSpec& spec = m_options.spec;
    // True only for the last side and last window of a sheet, both counted from 0: with duplex and
    // two windows that is side 1, window 1, the sheet's fourth page.
    if (m_progress && scanned.side + 1 == (spec.duplex ? 2u : 1u) && scanned.window + 1 == WindowsPerSide(spec)) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
      std::fprintf(stderr, "sheet %u of %u, %u pages, %.2f pages/s\n", scanned.sheet, spec.sheets, m_pages,
                   seconds > 0 ? m_pages / seconds : 0.0);
    }
  }

  // Why the last page could not be written; empty while all were.
  const std::string& Failure() const { return m_failure; }

 private:
  std::FILE* m_out;
  const Options& m_options;
  bool m_progress;
  std::chrono::steady_clock::time_point m_start;
  uint32_t m_pages = 0;
  std::string m_failure;
};

// The batch's summary lines and its exit code.
int Conclude(std::FILE* out, const Host& host, const BatchSpec& spec, const BatchOutcome& outcome,
             const std::string& writeFailure) {
  const uint32_t sides = (spec.duplex ? 2 : 1) * WindowsPerSide(spec);  // pages a sheet
  // Divided as a double so that a part sheet counts: 3 pages of a duplex batch with one window are
  // 1.5 sheets.
  const double sheets = static_cast<double>(outcome.pages) / sides;
  std::fprintf(out, "batch %u pages %llu bytes %.2f s %.2f sheets/s\n", outcome.pages,
               static_cast<unsigned long long>(outcome.bytes), outcome.seconds,
               outcome.seconds > 0 ? sheets / outcome.seconds : 0.0);
  std::fprintf(out, "peak resident %llu bytes\n", static_cast<unsigned long long>(PeakResidentBytes()));
  // Must come before the test for an interruption: a write failure ends the batch through the same
  // stop test as Ctrl-C and could otherwise be told as one.
  if (!writeFailure.empty()) {
    Tell(out, "failed: " + writeFailure + "; the batch stopped after " + std::to_string(outcome.pages - 1) +
                  " pages written");
    return 1;
  }
  if (outcome.stopped) {
    std::fprintf(out, "interrupted after %u pages\n", outcome.pages);
    std::fflush(out);
    std::fprintf(stderr,
                 "vyrhost scan: interrupted: %u pages delivered and kept; the scanner unloaded (OBJECT POSITION 0 "
                 "answered %d)\n",
                 outcome.pages, outcome.unloadCode);
    return kInterruptedExitCode;
  }
  if (!outcome.failure.empty()) {
    TellFailure(out, host, outcome.failure);
    return 1;
  }
  // Reached only without a reported failure, to catch a batch that ended short: 10 duplex sheets
  // with one window must give 20 pages.
  if (outcome.pages != spec.sheets * sides) {
    Tell(out, "failed: " + std::to_string(outcome.pages) + " pages of " + std::to_string(spec.sheets * sides));
    return 1;
  }
  if (!outcome.ended) {
    Tell(out, "failed: no batch end after the last page");
    return 1;
  }
  return 0;
}

int Scan(std::FILE* out, const Options& options, const SettingsStore& store) {
  const BatchSpec& spec = options.spec;
  SetProductLogLevels(spec.log ? 0xFFFFFFFFu : kLogErrorLevels);
  // Errors only, into the run's own folder; the full log goes where the
  // store says, for the developer who asked for it.
  if (store.IsPrivate() && !spec.log) SetLogFolder(platform::JoinPath(store.ScratchFolder(), "log"));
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
    TellFailure(out, host, failure);
    return 1;
  }
  PageWriter writer(out, options, options.progress || StandardErrorIsTerminal());
  // Set before Run, and the one place where Ctrl-C and a failed write meet. The writer is held by
  // reference, so the test must not be called after Scan returns.
  batch.StopWhen([&writer] { return InterruptRequested() || !writer.Failure().empty(); });
  const BatchOutcome outcome = batch.Run(spec, [&writer](const ScannedPage& scanned) { writer.Take(scanned); });
  return Conclude(out, host, spec, outcome, writer.Failure());
}

int PrepareAndScan(std::FILE* out, Options& options) {
  // Every own sheet is read before anything is scanned.
  std::string error = ReadOwnSheets(options.spec);
  // Checked again because ReadOwnSheets has changed the spec: four files in duplex make 2 sheets,
  // and without a size= word the sheet takes the largest width and height found.
  if (error.empty()) error = CheckBatchSpec(options.spec);
  if (!error.empty()) {
    Tell(out, "failed: " + error + "; nothing was scanned");
    return 1;
  }
  WatchForInterrupt();
  // Lives until Scan has returned, so the settings stay in place for the whole batch.
  const SettingsStore store(options.registry);
  if (!store.IsReady()) {
    Tell(out, "failed: " + store.Error());
    return 1;
  }
  if (!options.folder.empty() && !platform::CreateFolders(options.folder)) {
    Tell(out, "failed: cannot create " + options.folder);
    return 1;
  }
  return Scan(out, options, store);
}

}  // namespace

const std::vector<ScanOption>& ScanOptions() {
  static const std::vector<ScanOption> options = {
      {"--sheet", "FILE|FOLDER",
       "an own page image (PNG, JPEG, PNM; TIFF natively) as one side of a sheet, or a folder's image files in "
       "name order; again for more (duplex: front, back, front, ...)"},
      {"--out", "FOLDER", "where the page files go (nothing is written without it)"},
      {"--name", "NAME", "the page files' names: NAME-0001-front.bmp (default page)"},
      {"--report", "FILE", "the report's lines go there (default: standard output)"},
      {"--library", "PATH", "the product to load (default: the one beside vyrhost)"},
      {"--registry", "PLACE", SettingsStore::UsageText()},
      {"--progress", "", "progress lines on standard error also when it is not a terminal"},
      {"--help", "", "this text"},
  };
  return options;
}

int RunBatchCommand(const std::vector<std::string>& arguments) {
  // Looked for ahead of any parsing, so help is shown even beside a faulty argument, and nothing
  // is scanned.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(ScanUsage().c_str(), stdout);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!ParseOptions(arguments, options, error)) {
    std::fprintf(stderr, "vyrhost scan: %s\n\n%s", error.c_str(), ScanUsage().c_str());
    return 1;
  }
  // Opening with "w" empties an existing report, so this waits until the arguments are accepted; a
  // mistyped command leaves the old report as it was.
  std::FILE* out = options.report.empty() ? stdout : std::fopen(options.report.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "vyrhost scan: cannot write %s\n", options.report.c_str());
    return 1;
  }
  const int status = PrepareAndScan(out, options);
  if (out != stdout) std::fclose(out);
  return status;
}

}  // namespace vyrhost
