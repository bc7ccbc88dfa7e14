/*
 * Prepares the process for the end-to-end tests and gives them their batches. A global environment
 * sets the log folder and log levels before the first fixture asks for the shared host, and that
 * host then serves every fixture. Batch cases turn into specs that run either in this process,
 * through a simulator, or in a child program whose report and output are read back from files.
 * Registry values a test sets are recorded and deleted when its scope ends.
 */
#include "endtoend/EndToEndSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "endtoend/ChildProcess.h"
#include "platform/Platform.h"
#include "tools/vyrhost/SettingsStore.h"

namespace platform = vyr::platform;

namespace endtoend {

namespace {

// Set before any test runs and kept to the end of the program: the product
// reads its program key and binds the log once per process.
class ProductEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_folder = std::make_unique<vyrtest::TempFolder>();
    const std::string title = platform::FileTitle(vyrhost::Host::ProductPath());
    // The part before the last dot names the key, so "a.b.dll" gives "a.b"; a title without a dot
    // is kept whole. The sandbox must stand before LogFolder is written below.
    m_sandbox = std::make_unique<vyrtest::RegistrySandbox>(
        std::vector<std::string>{"HKCU\\Software\\Quorvel\\VyrVScan\\" + title.substr(0, title.rfind('.')),
                                 "HKCU\\Software\\Quorvel\\VyrJournal"});
    platform::RegKey key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), "Software\\Quorvel\\VyrJournal", &key), 0);
    const std::string folder = m_folder->Path();
    // The size counts the terminating null, which belongs to the data of a REG_SZ value.
    platform::RegSetValue(key, "LogFolder", platform::kRegSz, folder.c_str(), static_cast<uint32_t>(folder.size() + 1));
    platform::RegCloseKey(key);
    vyrhost::SetProductLog(false);
  }
  // Reverse of the set-up: the sandbox goes first, while the folder that LogFolder names still
  // exists.
  void TearDown() override {
    m_sandbox.reset();
    m_folder.reset();
  }

 private:
  std::unique_ptr<vyrtest::TempFolder> m_folder;
  std::unique_ptr<vyrtest::RegistrySandbox> m_sandbox;
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS. GoogleTest takes ownership and
// deletes the object.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ProductEnvironment);

}  // namespace

vyrhost::BatchSpec BatchCase::Spec() const {
  vyrhost::BatchSpec spec;
  spec.sheets = sheets;
  spec.duplex = duplex;
  spec.bitsPerPixel = bitsPerPixel;
  spec.compression = compression;
  spec.binarisedInScanner = binarisedInScanner;
  spec.quality = 75;
  spec.resolution = 300;
  spec.widthMm = 210;
  spec.heightMm = sheets == kLongBatchSheets ? 60 : 100;
  return spec;
}

std::string BatchCase::Name() const {
  // The name must differ for each case, as GoogleTest rejects duplicate parameter names. Depths
  // other than 1 and 8 read as Colour24, and the scanner flag shows only at 1 bit.
  const char* form = bitsPerPixel == 1   ? (binarisedInScanner ? "ScannerBw1" : "Bw1")
                     : bitsPerPixel == 8 ? "Gray8"
                                         : "Colour24";
  const char* code = compression == vyrhost::kCompressionJpeg ? "Jpeg"
                     : compression == vyrhost::kCompressionG4 ? "G4"
                                                              : "Raw";
  return std::string(duplex ? "Duplex" : "Simplex") + std::to_string(sheets) + form + code;
}

std::string BatchCaseName(const ::testing::TestParamInfo<BatchCase>& info) { return info.param.Name(); }

// Gives 40 cases: 2 sheet counts x 2 side modes x 8 forms make 32, and the long batches add 8.
std::vector<BatchCase> AllBatchCases() {
  struct Form {
    uint32_t bits;
    uint32_t compression;
    bool binarisedInScanner;
  };
  const Form forms[] = {{1, vyrhost::kCompressionNone, true},  {1, vyrhost::kCompressionG4, true},
                        {8, vyrhost::kCompressionNone, false}, {24, vyrhost::kCompressionNone, false},
                        {8, vyrhost::kCompressionJpeg, false}, {24, vyrhost::kCompressionJpeg, false},
                        {1, vyrhost::kCompressionNone, false}, {1, vyrhost::kCompressionG4, false}};
  std::vector<BatchCase> cases;
  for (uint32_t sheets : {1u, 2u}) {
    for (bool duplex : {false, true}) {
      for (const Form& form : forms)
        cases.push_back({sheets, duplex, form.bits, form.compression, form.binarisedInScanner});
    }
  }
  // The long batches: each form once, simplex or duplex in turn.
  bool duplex = false;
  // Sides follow the position in the table: forms 0, 2, 4 and 6 run simplex, the others duplex.
  // Inserting a form flips those after it and so renames their cases.
  for (const Form& form : forms) {
    cases.push_back({kLongBatchSheets, duplex, form.bits, form.compression, form.binarisedInScanner});
    duplex = !duplex;
  }
  return cases;
}

// The stream is declared after the folder, so it closes before the folder goes. Without a report
// the figures stay 0 and only the exit code tells what happened.
ScanRun RunScanProgram(const std::vector<std::string>& words) {
  vyrtest::TempFolder folder;
  const std::string report = folder.File("report.txt");
  std::vector<std::string> arguments = {"scan", "--report", report};
  arguments.insert(arguments.end(), words.begin(), words.end());
  ScanRun run;
  run.exitCode = platform::RunProcessAndWait(vyrhost::Host::ProgramPath("vyrhost"), arguments);
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    unsigned pages = 0;
    unsigned long long bytes = 0;
    // A line that doesn't match leaves the figure alone; if several match, the last one counts.
    if (std::sscanf(line.c_str(), "batch %u pages", &pages) == 1) run.pages = pages;
    if (std::sscanf(line.c_str(), "peak resident %llu bytes", &bytes) == 1) run.peakResidentBytes = bytes;
    run.report.push_back(line);
  }
  return run;
}

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Lines as written, whatever line end the C runtime of the system adds.
  std::string lines = text.str();
  lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
  return lines;
}

}  // namespace

// The report path is only read here: the caller must also pass it in the arguments for the program
// to write it.
ProgramRun RunHostProgram(const std::vector<std::string>& arguments, const std::string& reportPath) {
  vyrtest::TempFolder folder;
  ProgramRun run;
  run.exitCode =
      RunWithOutputTo(vyrhost::Host::ProgramPath("vyrhost"), arguments, folder.File("out.txt"), folder.File("err.txt"));
  run.out = FileText(folder.File("out.txt"));
  run.err = FileText(folder.File("err.txt"));
  if (!reportPath.empty()) {
    std::ifstream in(reportPath);
    for (std::string line; std::getline(in, line);) run.report.push_back(line);
  }
  return run;
}

// Created on first use, when a fixture is constructed and the environment is already set up. It is
// never deleted, so no destructor runs at program exit.
vyrhost::Host& ProductFixture::Product() {
  static vyrhost::Host* host = new vyrhost::Host();
  return *host;
}

void ProductFixture::SetUp() {
  ASSERT_TRUE(host.IsReady()) << host.Error();
  host->DestroyVirtualScan();
}

void ProductFixture::TearDown() { host->DestroyVirtualScan(); }

// Expectations don't stop the function, so after a failure it may return fewer pages; callers
// check the count before indexing.
std::vector<vyrhost::ScannedPage> ScanBatch(vyrhost::Host& host, const vyrhost::BatchSpec& spec) {
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  EXPECT_EQ(batch.Prepare(spec), "");
  EXPECT_EQ(batch.Feed(spec), "");
  std::vector<vyrhost::ScannedPage> pages;
  const vyrhost::BatchOutcome outcome =
      batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { pages.push_back(scanned); });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.ended);
  return pages;
}

std::string ScopedProductValues::KeyPath(const std::string& key) const {
  return "Software\\Quorvel\\VyrVScan\\" + m_host.ModuleTitle() + "\\" + key;
}

bool ScopedProductValues::Set(const char* key, const char* name, uint32_t value) {
  // Recorded before the write, so the destructor also covers a write that failed.
  m_set.emplace_back(key, name);
  return vyrhost::SettingsStore::SetUserDword(KeyPath(key), name, value);
}

// Values are deleted, not restored to what they held before. A key that can't be opened is skipped
// and the rest still go.
ScopedProductValues::~ScopedProductValues() {
  for (const auto& [key, name] : m_set) {
    platform::RegKey handle = nullptr;
    if (platform::RegCreateKey(platform::HiveCurrentUser(), KeyPath(key).c_str(), &handle) != 0) continue;
    platform::RegDeleteValue(handle, name.c_str());
    platform::RegCloseKey(handle);
  }
}

}  // namespace endtoend
