/*
 * Gives the product tests one registry sandbox and one temporary log folder, and runs the host
 * program in child processes that share that registry. The environment object is registered with
 * googletest during static initialization and fills both members before the first test, so
 * whatever asks g_environment for a folder works only between its SetUp and TearDown. RunHost
 * hands settings to its child through the registry: it changes them, waits for the child, reads
 * the files it left and puts the settings back. Two runs must therefore not overlap.
 */
#include "ProductEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "common/TestSupport.h"
#include "platform/Platform.h"

namespace platform = vyr::platform;

namespace vyrtest {

namespace {

// Set before any test runs and kept to the end of the program.
class ProductEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_logRoot = std::make_unique<TempFolder>();
    m_sandbox = std::make_unique<RegistrySandbox>(
        std::vector<std::string>{"HKCU\\" + ProductProgramKey(), "HKCU\\" + JournalKey()});
    // Needs both members: the folder supplies the path, and the sandbox must already cover
    // JournalKey() when the value is written.
    SetLogFolder(InProcessLogFolder());
  }
  void TearDown() override {
    m_sandbox.reset();
    m_logRoot.reset();
  }

  std::string InProcessLogFolder() const { return m_logRoot->File("inprocess"); }
  // The counter rises before use, giving run1, run2 and so on, so no two runs share a report or a
  // log.
  std::string NewRunFolder() { return m_logRoot->File("run" + std::to_string(++m_runs)); }

  static void SetLogFolder(const std::string& folder) {
    platform::RegKey key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), JournalKey().c_str(), &key), 0);
    // The size counts the terminating null, which a registry string includes.
    EXPECT_EQ(platform::RegSetValue(key, "LogFolder", platform::kRegSz, folder.c_str(),
                                    static_cast<uint32_t>(folder.size() + 1)),
              0);
    platform::RegCloseKey(key);
  }

 private:
  std::unique_ptr<TempFolder> m_logRoot;
  std::unique_ptr<RegistrySandbox> m_sandbox;
  int m_runs = 0;
};

// googletest owns the object and deletes it; this pointer only borrows it.
ProductEnvironment* const g_environment =
    static_cast<ProductEnvironment*>(::testing::AddGlobalTestEnvironment(new ProductEnvironment));

void SetWriteLog(uint32_t value) {
  platform::RegKey key = nullptr;
  ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), ProductProgramKey().c_str(), &key), 0);
  if (value != 0) {
    EXPECT_EQ(platform::RegSetValue(key, "WriteLog", platform::kRegDword, &value, sizeof(value)), 0);
  } else {
    // The result is ignored because the value may already be absent.
    platform::RegDeleteValue(key, "WriteLog");
  }
  platform::RegCloseKey(key);
}

}  // namespace

std::string ProductTitle() {
  std::string title = platform::FileTitle(vyrhost::Host::ProductPath());
  return title.substr(0, title.rfind('.'));
}
std::string ProductProgramKey() { return "Software\\Quorvel\\VyrVScan\\" + ProductTitle(); }
std::string JournalKey() { return "Software\\Quorvel\\VyrJournal"; }

vyrhost::Host& ProductHost() {
  // Created at the first call and never deleted, so no destructor of it runs at program exit.
  static vyrhost::Host* host = new vyrhost::Host();
  return *host;
}

std::string InProcessLogPath() {
  return platform::JoinPath(g_environment->InProcessLogFolder(), ProductTitle() + ".log");
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  size_t count = 0;
  for (const std::string& line : lines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

std::string SharedRegistryPlace() {
#ifdef _WIN32
  return "HKCU";
#else
  return platform::GetEnvironment("VYRVS_REGISTRY_DIR");
#endif
}

std::string HostRun::ResultOf(const std::string& step) const {
  // The " = " ends the step's name, so a longer step with the same beginning does not match. A
  // step that ran twice yields its first result; later ones must be read from the report itself.
  const std::string prefix = step + " = ";
  for (const std::string& line : report) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "<missing>";
}

HostRun RunHost(const std::vector<std::string>& steps, uint32_t writeLog) {
  const std::string folder = g_environment->NewRunFolder();
  platform::CreateFolders(folder);
  const std::string reportPath = platform::JoinPath(folder, "report.txt");
  // Must precede the child's start, as the product binds its log once per process.
  ProductEnvironment::SetLogFolder(folder);
  SetWriteLog(writeLog);

  std::vector<std::string> arguments = {"--report", reportPath, "--registry", SharedRegistryPlace()};
  arguments.insert(arguments.end(), steps.begin(), steps.end());
  HostRun run;
  run.exitCode = platform::RunProcessAndWait(vyrhost::Host::ProgramPath("vyrhost"), arguments);
  run.report = ReadLines(reportPath);
  run.log = ReadLines(platform::JoinPath(folder, ProductTitle() + ".log"));

  SetWriteLog(0);
  ProductEnvironment::SetLogFolder(g_environment->InProcessLogFolder());
  return run;
}

}  // namespace vyrtest
