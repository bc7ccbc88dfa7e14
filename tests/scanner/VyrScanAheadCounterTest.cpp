// The scan-ahead counter: where its library is found, and the records that
// hold it.
//
// The search runs in a fresh helper process (counter_probe) started from a
// folder of the test's own, so the test program's own copy of the counter,
// which lies beside it, is never found by mistake, and the system's search
// can be given a folder: the helper's folder on Windows, where the system
// looks beside the program, and the same folder through LD_LIBRARY_PATH on
// POSIX. Copies of the counter are put into the places of the search; the
// folder of the copy that is loaded tells which step found it.
#include "scanner/VyrScanAheadCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "foundation/system/VyrLibrary.h"
#include "platform/Platform.h"

namespace plat = vyr::platform;
using plat::ModuleHandle;

namespace {

constexpr const char* kCounter = CVyrScanAheadCounter::kLibraryName;
constexpr const char* kAnchor = "vyranchor.dll";
constexpr const char* kSharedFilesKey = "SOFTWARE\\Quorvel\\Shared Files";
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The places a copy of the counter can be put.
enum Place : unsigned {
  kLoadedCopy = 1u << 0,     // a copy the host loaded by its path before
  kModuleFolder = 1u << 1,   // beside the module that asks
  kSharedValue = 1u << 2,    // the shared-files value named "preflow.dll"
  kSharedDefault = 1u << 3,  // the shared-files key's default value, a folder
  kProgramFiles = 1u << 4,   // <program files>\Quorvel\Shared Files
  kCommonFiles = 1u << 5,    // <common files>\Quorvel
  kSystemSearch = 1u << 6,   // where the system's own search looks
  kLastPlace = kSystemSearch,
};

int32_t SetMachineString(const char* subKey, const char* name, const std::string& text) {
  CRegistryKey key;
  const int32_t result = key.CreateLocalMachine(subKey);
  return result != 0 ? result : key.SetStringValue(text.c_str(), name);
}

bool ReadMachineString(const char* subKey, const char* name, std::string& text) {
  CRegistryKey key;
  return key.CreateLocalMachine(subKey) == 0 && key.QueryStringValue(name, text) == 0 && !text.empty();
}

class CounterLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(plat::IsModuleLoaded(kCounter)) << "a counter of an earlier test is still loaded";
    m_counterSource = vyrtest::BuiltLibrary("", kCounter);
    ASSERT_TRUE(std::filesystem::exists(m_counterSource)) << m_counterSource;
    ASSERT_TRUE(vyrtest::PlaceLibrary(vyrtest::FixtureLibrary("anchor", kAnchor), FolderOf(kModuleFolder), kAnchor));
    m_anchorPath = plat::JoinPath(FolderOf(kModuleFolder), plat::NativeLibraryName(kAnchor));
    m_anchor = plat::LoadLibraryPath(m_anchorPath.c_str());
    ASSERT_NE(m_anchor, nullptr);
    PrepareInstallFolders();
  }

  void TearDown() override {
    if (m_anchor != nullptr) plat::FreeLibrary(m_anchor);
    std::error_code ec;
    for (const std::string& path : m_placedOutside) std::filesystem::remove(path, ec);
  }

  std::string Folder(const std::string& name) const { return plat::JoinPath(m_root.Path(), name); }

  // The program-files and common-files folders named in the registry: made
  // up in the sandbox on POSIX, the machine's own on Windows (the copies put
  // there are removed afterwards).
  void PrepareInstallFolders() {
    if (!ReadMachineString(kCurrentVersionKey, "ProgramFilesDir", m_programFiles)) {
      m_programFiles = Folder("programs");
      ASSERT_EQ(SetMachineString(kCurrentVersionKey, "ProgramFilesDir", m_programFiles), 0);
    }
    if (!ReadMachineString(kCurrentVersionKey, "CommonFilesDir", m_commonFiles)) {
      m_commonFiles = Folder("common");
      ASSERT_EQ(SetMachineString(kCurrentVersionKey, "CommonFilesDir", m_commonFiles), 0);
    }
  }

  std::string FolderOf(Place place) const {
    switch (place) {
      case kLoadedCopy:
        return Folder("host");
      case kModuleFolder:
        return Folder("module");
      case kSharedValue:
        return Folder("shared-value");
      case kSharedDefault:
        return Folder("shared-default");
      case kProgramFiles:
        return plat::JoinPath(plat::JoinPath(m_programFiles, "Quorvel"), "Shared Files");
      case kCommonFiles:
        return plat::JoinPath(m_commonFiles, "Quorvel");
      case kSystemSearch:
        return Folder("app");
    }
    return {};
  }

  std::string CopyIn(Place place) const { return plat::JoinPath(FolderOf(place), plat::NativeLibraryName(kCounter)); }

  void PlaceCopies(unsigned places, const std::string& source) {
    for (unsigned bit = 1; bit <= kLastPlace; bit <<= 1) {
      if ((places & bit) == 0) continue;
      const Place place = static_cast<Place>(bit);
      ASSERT_TRUE(vyrtest::PlaceLibrary(source, FolderOf(place), kCounter)) << FolderOf(place);
      if (place == kProgramFiles || place == kCommonFiles) m_placedOutside.push_back(CopyIn(place));
    }
    if (places & kSharedValue) {
      ASSERT_EQ(SetMachineString(kSharedFilesKey, kCounter, CopyIn(kSharedValue)), 0);
    }
    if (places & kSharedDefault) {
      ASSERT_EQ(SetMachineString(kSharedFilesKey, nullptr, FolderOf(kSharedDefault)), 0);
    }
  }
  void PlaceCopies(unsigned places) { PlaceCopies(places, m_counterSource); }

  // Runs the helper from the folder the system's search looks in; answers
  // what it wrote, or a text that names the failure.
  std::string RunProbe(std::vector<std::string> arguments) {
    const std::string folder = FolderOf(kSystemSearch);
    const std::string program = plat::JoinPath(folder, plat::FileTitle(vyrtest::HelperProgram("counter_probe")));
    if (!std::filesystem::exists(program)) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (!std::filesystem::copy_file(vyrtest::HelperProgram("counter_probe"), program, ec)) return "no helper";
    }
    const std::string result = m_root.File("result.txt");
    std::error_code ec;
    std::filesystem::remove(result, ec);
    arguments.push_back(result);
#ifndef _WIN32
    vyrtest::ScopedEnvironment searchPath("LD_LIBRARY_PATH", folder.c_str());
#endif
    std::fflush(nullptr);
    const int code = plat::RunProcessAndWait(program, arguments);
    if (code != 0) return "helper failed with " + std::to_string(code);
    return vyrtest::ReadFile(result);
  }

  vyrtest::RegistrySandbox m_registry{{std::string("HKLM\\") + kSharedFilesKey}};
  vyrtest::ScopedEnvironment m_noSeam{"VYRVS_LIBRARY_PATH", nullptr};
#ifndef _WIN32
  vyrtest::ScopedEnvironment m_noSearchPath{"LD_LIBRARY_PATH", nullptr};
#endif
  vyrtest::TempFolder m_root;
  std::string m_counterSource;
  std::string m_anchorPath;
  std::string m_programFiles;
  std::string m_commonFiles;
  std::vector<std::string> m_placedOutside;
  ModuleHandle m_anchor = nullptr;
};

// ---------------------------------------------------------------- search

struct SearchCase {
  const char* what;
  unsigned places;
  unsigned besideModule;  // found by LoadLibraryBesideModule; 0: nothing
  unsigned shared;        // found by LoadSharedLibrary; 0: nothing
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.what; }

class CounterSearchTest : public CounterLibraryTest, public ::testing::WithParamInterface<SearchCase> {};

// Each case runs both loaders and a record, each given the module (which
// they search beside) and given none (which leaves the shared places alone).
TEST_P(CounterSearchTest, TheFirstPlaceThatHoldsTheCounterWins) {
  const SearchCase& c = GetParam();
  PlaceCopies(c.places);
  const std::string preload = (c.places & kLoadedCopy) ? CopyIn(kLoadedCopy) : std::string("-");
  struct Run {
    const char* loader;
    bool withModule;
    unsigned expected;
  };
  const Run runs[] = {{"beside", true, c.besideModule},
                      {"beside", false, c.shared},
                      {"shared", false, c.shared},
                      {"record", true, c.besideModule},
                      {"record", false, c.shared}};
  for (const Run& run : runs) {
    SCOPED_TRACE(std::string(run.loader) + (run.withModule ? " with the module" : " without a module"));
    const std::string found = RunProbe({"load", run.loader, run.withModule ? m_anchorPath : "-", preload});
    if (run.expected == 0) {
      EXPECT_EQ(found, "none");
      continue;
    }
    EXPECT_TRUE(vyrtest::FileInFolder(found, FolderOf(static_cast<Place>(run.expected))));
    EXPECT_EQ(plat::FileTitle(found), plat::NativeLibraryName(kCounter)) << found;
  }
}

constexpr unsigned kEverySharedPlace = kSharedValue | kSharedDefault | kProgramFiles | kCommonFiles | kSystemSearch;

const SearchCase kSearchCases[] = {
    {"loaded_copy_by_its_path", kLoadedCopy | kModuleFolder | kEverySharedPlace, kLoadedCopy, kSharedValue},
    {"beside_the_module", kModuleFolder | kEverySharedPlace, kModuleFolder, kSharedValue},
    {"shared_files_value", kEverySharedPlace, kSharedValue, kSharedValue},
    {"shared_files_default_folder", kSharedDefault | kProgramFiles | kCommonFiles | kSystemSearch, kSharedDefault,
     kSharedDefault},
    {"program_files", kProgramFiles | kCommonFiles | kSystemSearch, kProgramFiles, kProgramFiles},
    {"common_files", kCommonFiles | kSystemSearch, kCommonFiles, kCommonFiles},
    {"bare_name", kSystemSearch, kSystemSearch, kSystemSearch},
    {"nowhere", 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Places, CounterSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CounterLibraryTest, PathNameIsLoadedAsGivenByBothLoaders) {
  PlaceCopies(kModuleFolder | kSharedDefault);
  const std::string elsewhere = Folder("elsewhere");
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_counterSource, elsewhere, kCounter));
  const std::string path = plat::JoinPath(elsewhere, plat::NativeLibraryName(kCounter));
  for (ModuleHandle found : {LoadLibraryBesideModule(path.c_str(), m_anchor), LoadSharedLibrary(path.c_str())}) {
    EXPECT_TRUE(vyrtest::LoadedFrom(found, elsewhere));
    if (found != nullptr) plat::FreeLibrary(found);
  }
}

TEST_F(CounterLibraryTest, EmptyNameIsRefused) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    plat::SetLastErrorValue(0);
    EXPECT_EQ(LoadSharedLibrary(name), nullptr);
    EXPECT_EQ(plat::GetLastErrorValue(), static_cast<uint32_t>(plat::kErrorInvalidParameter));
    EXPECT_EQ(LoadLibraryBesideModule(name, m_anchor), nullptr);
  }
}

// ---------------------------------------------------------------- records

TEST_F(CounterLibraryTest, FiveRecordsHoldOneCopyUntilTheLastGoes) {
  PlaceCopies(kModuleFolder | kSharedDefault);
  std::vector<std::unique_ptr<CVyrScanAheadCounter>> records;
  for (int i = 0; i < 5; ++i) records.push_back(std::make_unique<CVyrScanAheadCounter>(m_anchor));
  for (const auto& record : records) {
    EXPECT_TRUE(record->IsLoaded());
    EXPECT_EQ(record->GetModule(), records.front()->GetModule());
    EXPECT_EQ(record->GetIdentifier(), 0u);
  }
  EXPECT_TRUE(vyrtest::LoadedFrom(records.front()->GetModule(), FolderOf(kModuleFolder)));
  // Each record holds a reference of its own: the copy stays until the last
  // record is gone, freed last first as the scanner object frees them.
  while (records.size() > 1) {
    records.pop_back();
    EXPECT_TRUE(plat::IsModuleLoaded(kCounter)) << records.size() << " records left";
  }
  records.pop_back();
  EXPECT_FALSE(plat::IsModuleLoaded(kCounter));
}

TEST_F(CounterLibraryTest, RecordsAsMembersFreeTheCopyWithTheirHolder) {
  PlaceCopies(kModuleFolder);
  struct Holder {
    explicit Holder(ModuleHandle module)
        : counters{CVyrScanAheadCounter(module), CVyrScanAheadCounter(module), CVyrScanAheadCounter(module),
                   CVyrScanAheadCounter(module), CVyrScanAheadCounter(module)} {}
    CVyrScanAheadCounter counters[5];
  };
  {
    Holder holder(m_anchor);
    ASSERT_TRUE(holder.counters[4].IsLoaded());
    EXPECT_TRUE(plat::IsModuleLoaded(kCounter));
  }
  EXPECT_FALSE(plat::IsModuleLoaded(kCounter));
}

TEST_F(CounterLibraryTest, EnterAndLeaveThroughRecordsReachTheCopyTheyHold) {
  PlaceCopies(kModuleFolder);
  CVyrScanAheadCounter scanner(m_anchor);
  CVyrScanAheadCounter sameIdentifier(m_anchor);
  CVyrScanAheadCounter other(m_anchor);
  ASSERT_TRUE(scanner.IsLoaded());
  scanner.SetIdentifier(1);
  sameIdentifier.SetIdentifier(1);
  other.SetIdentifier(8);

  EXPECT_EQ(scanner.Enter(), 1);
  EXPECT_EQ(sameIdentifier.Enter(), 2);  // one count per identifier in the one copy
  EXPECT_EQ(other.Enter(), 1);
  // The copy itself counts what came through the records.
  auto enter = reinterpret_cast<PFN_EnterThread>(plat::GetProcAddress(scanner.GetModule(), "EnterThread"));
  auto leave = reinterpret_cast<PFN_LeaveThread>(plat::GetProcAddress(scanner.GetModule(), "LeaveThread"));
  ASSERT_NE(enter, nullptr);
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(enter(1), 3);
  EXPECT_EQ(leave(1), 2);

  EXPECT_EQ(scanner.Leave(), 1);
  EXPECT_EQ(sameIdentifier.Leave(), 0);
  EXPECT_EQ(scanner.Leave(), kPreflowRefused);  // more leaves than enters change nothing
  EXPECT_EQ(other.Leave(), 0);
  EXPECT_EQ(other.Enter(), 1);
  EXPECT_EQ(other.Leave(), 0);
}

TEST_F(CounterLibraryTest, SettingsAreStoredInTheCopy) {
  PlaceCopies(kModuleFolder);
  CVyrScanAheadCounter first(m_anchor);
  CVyrScanAheadCounter second(m_anchor);
  ASSERT_TRUE(first.IsLoaded());
  // Each call answers the value stored before it, whichever record set it.
  EXPECT_EQ(first.SetMaxCount(5), 0u);
  EXPECT_EQ(second.SetMaxCount(6), 5u);
  EXPECT_EQ(first.SetEntranceId(1), 0u);
  EXPECT_EQ(second.SetEntranceId(2), 1u);
  EXPECT_EQ(first.SetExitId(9), 0u);
  EXPECT_EQ(second.SetExitId(3), 9u);
  EXPECT_EQ(first.SetTimeOut(120000), 0u);
  EXPECT_EQ(second.SetTimeOut(0), 120000u);
}

TEST_F(CounterLibraryTest, MissingEntryPointsAreSkipped) {
  PlaceCopies(kModuleFolder, vyrtest::FixtureLibrary("partialpreflow", kCounter));
  CVyrScanAheadCounter record(m_anchor);
  ASSERT_TRUE(record.IsLoaded());
  record.SetIdentifier(2);
  EXPECT_EQ(record.Enter(), 1002);  // the partial library's own answer
  EXPECT_EQ(record.SetMaxCount(1), 77u);
  EXPECT_EQ(record.Leave(), std::nullopt);
  EXPECT_EQ(record.SetEntranceId(1), std::nullopt);
  EXPECT_EQ(record.SetExitId(1), std::nullopt);
  EXPECT_EQ(record.SetTimeOut(1), std::nullopt);
}

TEST_F(CounterLibraryTest, CallsAfterTheLibraryIsFreedAreSkipped) {
  PlaceCopies(kModuleFolder);
  CVyrScanAheadCounter record(m_anchor);
  ASSERT_TRUE(record.IsLoaded());
  record.SetIdentifier(1);
  ASSERT_EQ(record.Enter(), 1);
  record.FreeLibrary();
  EXPECT_FALSE(plat::IsModuleLoaded(kCounter));
  EXPECT_EQ(record.Leave(), std::nullopt);
  EXPECT_EQ(record.Enter(), std::nullopt);
  EXPECT_EQ(record.SetMaxCount(1), std::nullopt);
}

// The records of a scanner object in a host process, built for the
// program's own module, with and without a copy beside the program.
struct CountCase {
  const char* what;
  bool copyBesideProgram;
  const char* expected;        // five records on their own
  const char* expectedObject;  // the five records of a scanner object
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.what; }

class CounterRecordsInAHostTest : public CounterLibraryTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CounterRecordsInAHostTest, EnterAndLeaveAreCountedOrSkipped) {
  const CountCase& c = GetParam();
  if (c.copyBesideProgram) PlaceCopies(kSystemSearch);
  EXPECT_EQ(RunProbe({"count"}), c.expected);
}

// A scanner object's records hold one copy, reach it and free it with the
// object; without a copy every call is skipped and nothing fails.
TEST_P(CounterRecordsInAHostTest, AScannerObjectsRecordsHoldOneCopyUntilTheObjectGoes) {
  const CountCase& c = GetParam();
  if (c.copyBesideProgram) PlaceCopies(kSystemSearch);
  EXPECT_EQ(RunProbe({"object"}), c.expectedObject);
}

const CountCase kCountCases[] = {
    {"copy_beside_the_program", true, "loaded=5 enter=1,2 leave=1",
     "loaded=5 one=yes enter=1 copy=2 leave=0 after=unloaded"},
    {"no_copy_anywhere", false, "loaded=0 enter=skipped,skipped leave=skipped",
     "loaded=0 one=yes enter=skipped copy=none leave=skipped after=unloaded"},
};
INSTANTIATE_TEST_SUITE_P(Hosts, CounterRecordsInAHostTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
