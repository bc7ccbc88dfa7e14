// The library search order, the library holder and the lock wrapper's Init.
//
// A fixture library ("vyrprobe.dll") is copied into the folders of the search
// order; the folder of the copy that is loaded tells which step found it.
#include "foundation/system/VyrLibrary.h"
#include "foundation/system/VyrLockUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/base/InstanceHandle.h"
#include "foundation/system/LibraryTestSupport.h"
#include "foundation/system/RegistryKey.h"

namespace plat = vyr::platform;
using plat::ModuleHandle;

namespace {

constexpr const char* kProbe = "vyrprobe.dll";
constexpr const char* kSharedFilesKey = "SOFTWARE\\Quorvel\\Shared Files";
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Drops a module reference when the test ends, pass or fail.
class ModuleReference {
 public:
  explicit ModuleReference(ModuleHandle module = nullptr) : m_module(module) {}
  ~ModuleReference() {
    if (m_module != nullptr) plat::FreeLibrary(m_module);
  }
  ModuleReference(const ModuleReference&) = delete;
  ModuleReference& operator=(const ModuleReference&) = delete;
  ModuleHandle Get() const { return m_module; }

 private:
  ModuleHandle m_module;
};

// Keeps the process-wide instance handle across a test.
class ScopedInstanceHandle {
 public:
  explicit ScopedInstanceHandle(ModuleHandle module) : m_previous(GetInstanceHandle()) { SetInstanceHandle(module); }
  ~ScopedInstanceHandle() { SetInstanceHandle(m_previous); }

 private:
  ModuleHandle m_previous;
};

int32_t SetMachineValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t size) {
  plat::RegKey key = nullptr;
  int32_t result = plat::RegCreateKey(plat::HiveLocalMachine(), subKey, &key);
  if (result != plat::kErrorSuccess) return result;
  result = plat::RegSetValue(key, name, type, data, size);
  plat::RegCloseKey(key);
  return result;
}

int32_t SetMachineString(const char* subKey, const char* name, const std::string& text, uint32_t type = plat::kRegSz) {
  return SetMachineValue(subKey, name, type, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

bool ReadMachineString(const char* subKey, const char* name, std::string& text) {
  plat::RegKey key = nullptr;
  if (plat::RegOpenKey(plat::HiveLocalMachine(), subKey, &key) != plat::kErrorSuccess) return false;
  char buffer[plat::kMaxPath] = {};
  uint32_t type = 0;
  uint32_t size = sizeof buffer - 1;
  const bool found =
      plat::RegQueryValue(key, name, &type, buffer, &size) == plat::kErrorSuccess && type == plat::kRegSz;
  plat::RegCloseKey(key);
  if (found) text = buffer;
  return found && !text.empty();
}

// The places a copy of the probe can be put.
enum Place : unsigned {
  kOverride = 1u << 0,       // the folder named by VYRVS_LIBRARY_PATH
  kModuleFolder = 1u << 1,   // beside the module that asks
  kSharedValue = 1u << 2,    // the shared-files value named like the library
  kSharedDefault = 1u << 3,  // the shared-files key's default folder
  kProgramFiles = 1u << 4,   // <ProgramFilesDir>\Quorvel\Shared Files
  kCommonFiles = 1u << 5,    // <CommonFilesDir>\Quorvel
};

class LibrarySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(plat::IsModuleLoaded(kProbe)) << "a probe of an earlier test is still loaded";
    m_probeSource = vyrtest::FixtureLibrary("probe", kProbe);
    ASSERT_TRUE(std::filesystem::exists(m_probeSource)) << m_probeSource;
    // The module on whose behalf the search runs lives in a folder of its own.
    const std::string anchorFolder = Folder("module");
    ASSERT_TRUE(
        vyrtest::PlaceLibrary(vyrtest::FixtureLibrary("anchor", "vyranchor.dll"), anchorFolder, "vyranchor.dll"));
    m_anchor = plat::LoadLibraryPath(plat::JoinPath(anchorFolder, "vyranchor.dll").c_str());
    ASSERT_NE(m_anchor, nullptr);
    ASSERT_TRUE(vyrtest::LoadedFrom(m_anchor, anchorFolder));
    PrepareInstallFolders();
  }

  void TearDown() override {
    if (m_anchor != nullptr) plat::FreeLibrary(m_anchor);
    std::error_code ec;
    for (const std::string& path : m_placedOutside) std::filesystem::remove(path, ec);
  }

  std::string Folder(const std::string& name) const { return plat::JoinPath(m_root.Path(), name); }

  // The program-files and common-files folders named in the registry. The
  // isolated registry of POSIX has none, so they are made up in the sandbox;
  // on Windows the machine's own are used, and the copies removed afterwards.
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
      case kOverride:
        return Folder("override");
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
    }
    return {};
  }

  void Place(unsigned places) {
    for (unsigned bit = 1; bit <= kCommonFiles; bit <<= 1) {
      if ((places & bit) == 0) continue;
      const std::string folder = FolderOf(static_cast<::Place>(bit));
      ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, folder, kProbe)) << folder;
      if (bit == kProgramFiles || bit == kCommonFiles)
        m_placedOutside.push_back(plat::JoinPath(folder, plat::NativeLibraryName(kProbe)));
    }
    if (places & kSharedValue) {
      ASSERT_EQ(SetMachineString(kSharedFilesKey, kProbe, plat::JoinPath(FolderOf(kSharedValue), kProbe)), 0);
    }
    if (places & kSharedDefault) {
      ASSERT_EQ(SetMachineString(kSharedFilesKey, nullptr, FolderOf(kSharedDefault)), 0);
    }
  }

  vyrtest::RegistrySandbox m_registry{{std::string("HKLM\\") + kSharedFilesKey}};
  vyrtest::ScopedEnvironment m_noOverride{"VYRVS_LIBRARY_PATH", nullptr};
  vyrtest::TempFolder m_root;
  std::string m_probeSource;
  std::string m_programFiles;
  std::string m_commonFiles;
  std::vector<std::string> m_placedOutside;
  ModuleHandle m_anchor = nullptr;
};

struct SearchCase {
  const char* what;
  unsigned places;
  unsigned expected;  // 0: nothing is found
};

class SearchOrderTest : public LibrarySearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchOrderTest, TheFirstPlaceThatHoldsTheLibraryWins) {
  const SearchCase& c = GetParam();
  Place(c.places);
  std::unique_ptr<vyrtest::ScopedEnvironment> seam;
  if (c.places & kOverride)
    seam = std::make_unique<vyrtest::ScopedEnvironment>("VYRVS_LIBRARY_PATH", FolderOf(kOverride).c_str());

  ModuleReference found(SafeLoadLibrary(kProbe, m_anchor));
  if (c.expected == 0) {
    EXPECT_EQ(found.Get(), nullptr);
    EXPECT_NE(plat::GetLastErrorValue(), 0u);
    return;
  }
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), FolderOf(static_cast<::Place>(c.expected))));
  EXPECT_NE(plat::GetProcAddress(found.Get(), "VyrProbeAnswer"), nullptr);
}

// Without the shell library loaded (never on POSIX, not in the test program
// on Windows) the program-files and common-files folders come from the
// registry values.
const SearchCase kSearchCases[] = {
    {"seam_folder_first", kOverride | kModuleFolder | kSharedValue, kOverride},
    {"module_folder_before_shared_files", kModuleFolder | kSharedValue | kSharedDefault | kProgramFiles, kModuleFolder},
    {"shared_value_beats_default_folder", kSharedValue | kSharedDefault | kProgramFiles | kCommonFiles, kSharedValue},
    {"shared_default_folder", kSharedDefault | kProgramFiles | kCommonFiles, kSharedDefault},
    {"program_files_from_registry", kProgramFiles | kCommonFiles, kProgramFiles},
    {"common_files_from_registry", kCommonFiles, kCommonFiles},
    {"nowhere", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Places, SearchOrderTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LibrarySearchTest, AlreadyLoadedModuleIsFoundBeforeAnyFolder) {
  Place(kModuleFolder | kSharedDefault);
  const std::string hostFolder = Folder("host");
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, hostFolder, kProbe));
  ModuleReference host(plat::LoadLibraryPath(plat::JoinPath(hostFolder, kProbe).c_str()));
  ASSERT_NE(host.Get(), nullptr);

  ModuleReference found(SafeLoadLibrary(kProbe, m_anchor));
  EXPECT_EQ(found.Get(), host.Get());
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), hostFolder));
}

TEST_F(LibrarySearchTest, ReloadTakesAReferenceOfItsOwn) {
  const std::string hostFolder = Folder("host");
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, hostFolder, kProbe));
  ModuleHandle host = plat::LoadLibraryPath(plat::JoinPath(hostFolder, kProbe).c_str());
  ASSERT_NE(host, nullptr);
  ModuleHandle again = ReloadLoadedModule(kProbe);
  ASSERT_EQ(again, host);
  plat::FreeLibrary(host);
  // The reload's own reference keeps the module loaded.
  EXPECT_TRUE(plat::IsModuleLoaded(kProbe));
  plat::FreeLibrary(again);
  EXPECT_FALSE(plat::IsModuleLoaded(kProbe));
}

// Found while another thread of the host unloads its copy: the finder's
// own reference, taken in the lookup, keeps the module until it lets go.
TEST_F(LibrarySearchTest, AFoundModuleStaysLoadedUntilTheFinderFreesIt) {
  const std::string hostFolder = Folder("host");
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, hostFolder, kProbe));
  ModuleHandle host = plat::LoadLibraryPath(plat::JoinPath(hostFolder, kProbe).c_str());
  ASSERT_NE(host, nullptr);
  ModuleHandle found = plat::FindLoadedModule(kProbe);
  ASSERT_EQ(found, host);
  plat::FreeLibrary(host);  // the host's unload
  ASSERT_TRUE(plat::IsModuleLoaded(kProbe));
  using Answer = uint32_t (*)();
  auto answer = reinterpret_cast<Answer>(plat::GetProcAddress(found, "VyrProbeAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42u);
  plat::FreeLibrary(found);
  EXPECT_FALSE(plat::IsModuleLoaded(kProbe));
}

// A reload that looks the module up while its holder on another thread
// frees it either finds it, with a reference of its own that keeps it
// loaded while it is used, or does not find it at all; never a module
// unloaded under it (a lookup that read the module's record after the
// holder's free was what the sanitizer builds caught).
TEST_F(LibrarySearchTest, AReloadRacingAHolderThatFreesTheModuleKeepsWhatItFinds) {
#if defined(__SANITIZE_THREAD__)
  // The loader's own lock is not seen by the thread sanitizer, which then
  // takes every load and free on two threads for a race of its records.
  GTEST_SKIP() << "loads and frees on two threads at once";
#endif
  const std::string hostFolder = Folder("host");
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, hostFolder, kProbe));
  const std::string path = plat::JoinPath(hostFolder, kProbe);
  std::atomic<bool> done{false};
  std::thread holder([&] {
    for (int round = 0; round < 300; ++round) {
      ModuleHandle loaded = plat::LoadLibraryPath(path.c_str());
      plat::FreeLibrary(loaded);
    }
    done = true;
  });
  int found = 0;
  while (!done) {
    if (ModuleHandle again = ReloadLoadedModule(kProbe)) {
      ++found;
      // The module answers while the reference is held.
      using Answer = uint32_t (*)();
      const auto answer = reinterpret_cast<Answer>(plat::GetProcAddress(again, "VyrProbeAnswer"));
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer(), 42u);
      plat::FreeLibrary(again);
    }
  }
  holder.join();
  EXPECT_FALSE(plat::IsModuleLoaded(kProbe)) << "every reference was given back (found " << found << ")";
}

TEST_F(LibrarySearchTest, ExpandableStringValueIsIgnored) {
  Place(kSharedDefault);
  const std::string valueFolder = FolderOf(kSharedValue);
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, valueFolder, kProbe));
  ASSERT_EQ(SetMachineString(kSharedFilesKey, kProbe, plat::JoinPath(valueFolder, kProbe), plat::kRegExpandSz), 0);

  ModuleReference found(SearchSharedFilesLibrary(kProbe));
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), FolderOf(kSharedDefault)));
}

TEST_F(LibrarySearchTest, NewlyCreatedSharedFilesKeyHoldsNoValuesAndIsLeftInPlace) {
  Place(kProgramFiles);
  ModuleReference found(SearchSharedFilesLibrary(kProbe));
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), FolderOf(kProgramFiles)));
  plat::RegKey key = nullptr;
  ASSERT_EQ(plat::RegOpenKey(plat::HiveLocalMachine(), kSharedFilesKey, &key), 0);
  plat::RegCloseKey(key);
}

// Every registry key the search opens, with the access asked for.
struct KeyOpen {
  bool machine;
  std::string subKey;
  uint32_t access;
};
std::vector<KeyOpen> g_keyOpens;

void RecordKeyOpen(plat::RegKey parent, const char* subKey, uint32_t access) {
  g_keyOpens.push_back({parent == plat::HiveLocalMachine(), subKey ? subKey : "", access});
}

// The search only reads the machine's keys, so it opens them for reading: a
// host that does not run elevated is refused write access there, and the
// shared-files and program-files steps would never succeed for it.
TEST_F(LibrarySearchTest, SearchOpensTheMachineKeysForReading) {
  Place(kCommonFiles);
  g_keyOpens.clear();
  plat::SetRegOpenObserverForTesting(&RecordKeyOpen);
  ModuleReference found(SafeLoadLibrary(kProbe, m_anchor));
  plat::SetRegOpenObserverForTesting(nullptr);
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), FolderOf(kCommonFiles)));
  bool sharedFiles = false, currentVersion = false;
  for (const KeyOpen& open : g_keyOpens) {
    EXPECT_TRUE(open.machine) << open.subKey;
    EXPECT_EQ(open.access, plat::kKeyRead) << open.subKey;
    sharedFiles = sharedFiles || open.subKey == kSharedFilesKey;
    currentVersion = currentVersion || open.subKey == kCurrentVersionKey;
  }
  EXPECT_TRUE(sharedFiles);
  EXPECT_TRUE(currentVersion);
}

// Registry strings are bounded and terminated here; what does not fit is
// refused and the search goes on.
TEST_F(LibrarySearchTest, SharedFolderStoredWithoutTerminatingZeroIsTerminated) {
  Place(kProgramFiles);
  const std::string folder = FolderOf(kSharedDefault);
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, folder, kProbe));
  // The bytes of the folder only, followed in the store by nothing.
  ASSERT_EQ(
      SetMachineValue(kSharedFilesKey, nullptr, plat::kRegSz, folder.data(), static_cast<uint32_t>(folder.size())), 0);
  ModuleReference found(SearchSharedFilesLibrary(kProbe));
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), folder));
}

struct OversizeCase {
  const char* what;
  size_t valueBytes;  // bytes of the stored default value
  bool withZero;      // stored with a terminating zero
};

class OversizedSharedFolderTest : public LibrarySearchTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizedSharedFolderTest, IsRefusedAndTheSearchGoesOn) {
  const OversizeCase& c = GetParam();
  Place(kProgramFiles);
  // A folder of the asked length made of real folders, holding a probe where
  // the file system allows it, so only the length check can refuse it.
  std::string folder = Folder("long");
  while (folder.size() + 10 < c.valueBytes) folder = plat::JoinPath(folder, "abcdefgh");
  folder.resize(c.valueBytes - (c.withZero ? 1 : 0), 'x');
  vyrtest::PlaceLibrary(m_probeSource, folder, kProbe);
  std::vector<char> bytes(folder.begin(), folder.end());
  if (c.withZero) bytes.push_back('\0');
  ASSERT_EQ(SetMachineValue(kSharedFilesKey, nullptr, plat::kRegSz, bytes.data(), static_cast<uint32_t>(bytes.size())),
            0);

  ModuleReference found(SearchSharedFilesLibrary(kProbe));
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(found.Get(), FolderOf(kProgramFiles)));
}

const OversizeCase kOversizeCases[] = {
    {"limit_filled_without_zero", 260, false},
    {"longer_than_the_limit", 300, true},
    {"fits_but_path_with_name_does_not", 255, true},
};
INSTANTIATE_TEST_SUITE_P(Values, OversizedSharedFolderTest, ::testing::ValuesIn(kOversizeCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LibrarySearchTest, ModuleFolderPathThatDoesNotFitIsNotTried) {
  // The file really is beside the module (where the file system allows the
  // name), so only the length check keeps it from being loaded.
  const std::string anchorFolder = FolderOf(kModuleFolder);
  const std::string name = std::string(plat::kMaxPath - anchorFolder.size(), 'n') + ".dll";
  vyrtest::PlaceLibrary(m_probeSource, anchorFolder, name);
  EXPECT_EQ(LoadLibraryFromModuleFolder(name.c_str(), m_anchor), nullptr);
  EXPECT_EQ(SafeLoadLibrary(name.c_str(), m_anchor), nullptr);
}

TEST_F(LibrarySearchTest, SeamFolderWinsForTheJournalLibrary) {
  const std::string folder = FolderOf(kOverride);
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, folder, "vyrjournal.dll"));
  vyrtest::ScopedEnvironment seam("VYRVS_LIBRARY_PATH", folder.c_str());
  ModuleReference journal(LoadJournalLibrary());
  ASSERT_NE(journal.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(journal.Get(), folder));
}

TEST(JournalLibraryTest, IsFoundBesideThisModule) {
  vyrtest::ScopedEnvironment noSeam("VYRVS_LIBRARY_PATH", nullptr);
  ModuleReference journal(LoadJournalLibrary());
  ASSERT_NE(journal.Get(), nullptr);
  EXPECT_TRUE(vyrtest::LoadedFrom(journal.Get(), vyrtest::ProgramFolder()));
  EXPECT_NE(plat::GetProcAddress(journal.Get(), "VyrInfoWriteLogA"), nullptr);
}

// ---------------------------------------------------------------- CVyrLibrary

enum class Given { kAnchor, kOther, kNone };

struct HolderCase {
  const char* what;
  Given given;            // the module handed to LoadLibrary
  bool instanceIsAnchor;  // the process-wide instance handle is the anchor
  bool fullPath;          // the name holds the path of the copy elsewhere
  const char* expected;   // folder of the copy that must be loaded
};

class LibraryHolderTest : public LibrarySearchTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(LibraryHolderTest, LoadsFromTheExpectedFolder) {
  const HolderCase& c = GetParam();
  Place(kModuleFolder);
  const std::string elsewhere = Folder("elsewhere");
  ASSERT_TRUE(vyrtest::PlaceLibrary(m_probeSource, elsewhere, kProbe));
  // A module whose folder holds no probe.
  const std::string emptyFolder = Folder("empty");
  ASSERT_TRUE(vyrtest::PlaceLibrary(vyrtest::FixtureLibrary("anchor", "vyranchor.dll"), emptyFolder, "vyranchor.dll"));
  ModuleReference other(plat::LoadLibraryPath(plat::JoinPath(emptyFolder, "vyranchor.dll").c_str()));
  ASSERT_NE(other.Get(), nullptr);
  ScopedInstanceHandle instance(c.instanceIsAnchor ? m_anchor : other.Get());

  const std::string name = c.fullPath ? plat::JoinPath(elsewhere, kProbe) : std::string(kProbe);
  ModuleHandle given = c.given == Given::kAnchor ? m_anchor : c.given == Given::kOther ? other.Get() : nullptr;
  CVyrLibrary library;
  ASSERT_TRUE(library.LoadLibrary(given, name.c_str()));
  EXPECT_TRUE(vyrtest::LoadedFrom(library.GetModule(), Folder(c.expected)));
}

const HolderCase kHolderCases[] = {
    {"path_name_skips_module_folder", Given::kAnchor, false, true, "elsewhere"},
    {"beside_the_given_module", Given::kAnchor, false, false, "module"},
    {"null_module_searches_for_the_instance", Given::kNone, true, false, "module"},
    {"given_folder_lacks_it_search_runs_for_the_instance", Given::kOther, true, false, "module"},
};
INSTANTIATE_TEST_SUITE_P(Modules, LibraryHolderTest, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LibrarySearchTest, FailedLoadLogsTheNameAndLastError) {
  vyrtest::LogCapture log;
  CVyrLibrary library;
  ScopedInstanceHandle instance(m_anchor);
  EXPECT_FALSE(library.LoadLibrary(m_anchor, kProbe));
  EXPECT_EQ(library.GetModule(), nullptr);
  const uint32_t error = plat::GetLastErrorValue();
  EXPECT_NE(error, 0u);
  EXPECT_TRUE(log.Has(3, "LoadLibrary(\"vyrprobe.dll\") failed. (" + std::to_string(error) + ")"));
}

TEST_F(LibrarySearchTest, AttachFreesTheHeldModuleFirst) {
  Place(kModuleFolder);
  CVyrLibrary library;
  ASSERT_TRUE(library.Attach(plat::LoadLibraryPath(plat::JoinPath(FolderOf(kModuleFolder), kProbe).c_str())));
  ASSERT_TRUE(plat::IsModuleLoaded(kProbe));
  EXPECT_TRUE(library.Attach(nullptr));
  EXPECT_FALSE(plat::IsModuleLoaded(kProbe));
  EXPECT_EQ(library.GetModule(), nullptr);
}

TEST_F(LibrarySearchTest, DestructorAndFreeLibraryDropTheReference) {
  Place(kModuleFolder);
  {
    CVyrLibrary library;
    ASSERT_TRUE(library.LoadLibrary(m_anchor, kProbe));
    ASSERT_TRUE(plat::IsModuleLoaded(kProbe));
  }
  EXPECT_FALSE(plat::IsModuleLoaded(kProbe));
  CVyrLibrary library;
  ASSERT_TRUE(library.LoadLibrary(m_anchor, kProbe));
  library.FreeLibrary();
  library.FreeLibrary();
  EXPECT_FALSE(plat::IsModuleLoaded(kProbe));
}

// ---------------------------------------------------------------- CVyrLockUser

TEST(VyrLockUserTest, LibraryWithoutLeaveEntryPointIsRefused) {
  vyrtest::ScopedEnvironment noSeam("VYRVS_LIBRARY_PATH", nullptr);
  const std::string fake = vyrtest::FixtureLibrary("fakegate", "vyrgate.dll");
  ModuleReference anchor(plat::LoadLibraryPath(fake.c_str()));
  ASSERT_NE(anchor.Get(), nullptr);
  ScopedInstanceHandle instance(anchor.Get());
  vyrtest::LogCapture log;
  {
    CVyrLockUser lockUser;
    EXPECT_FALSE(lockUser.Init());
    EXPECT_EQ(lockUser.GetModule(), anchor.Get());  // stays loaded until destruction
    lockUser.Lock();                                // must neither crash nor take a lock
    lockUser.Unlock();
  }
  EXPECT_TRUE(log.Has(1, "CVyrLockUser::Init module load succeeded"));
  EXPECT_TRUE(log.Has(1, "CVyrLockUser::Init GetProcAddress return NULL"));
  EXPECT_FALSE(log.Has(1, "CVyrLockUser::Init GetProcAddress succeeded"));
}

TEST(VyrLockUserTest, InitBindsTheLockLibraryBesideTheModule) {
  vyrtest::ScopedEnvironment noSeam("VYRVS_LIBRARY_PATH", nullptr);
  vyrtest::LogCapture log;
  CVyrLockUser lockUser;
  ASSERT_TRUE(lockUser.Init());
  EXPECT_TRUE(vyrtest::LoadedFrom(lockUser.GetModule(), vyrtest::ProgramFolder()));
  lockUser.Lock();
  lockUser.Unlock();
  const std::vector<std::string> order = {"CVyrLockUser::Init() start",
                                          "CVyrLockUser::Init module load succeeded",
                                          "CVyrLockUser::Init GetProcAddress succeeded",
                                          "CVyrLockUser::Lock start (this is not error)",
                                          "CVyrLockUser::Lock end (this is not error)",
                                          "CVyrLockUser::Unlock start (this is not error)",
                                          "CVyrLockUser::Unlock end (this is not error)"};
  int previous = -1;
  for (const std::string& text : order) {
    const int index = log.IndexOf(text);
    EXPECT_GT(index, previous) << text;
    previous = index;
  }
  EXPECT_TRUE(log.Has(3, "CVyrLockUser::Lock start (this is not error)"));
}

// A machine without the lock library: a copy of the helper program runs from
// a folder that holds only the log library, so no step of the search finds
// the lock library, and its log shows the failure with the last error.
TEST(VyrLockUserTest, InitWithoutLockLibraryFailsAndLogsTheLastError) {
  vyrtest::LonelyProgram probe("gate_probe");
  ASSERT_NO_FATAL_FAILURE(probe.Prepare());
  const std::string answer = probe.Run({"lockuser"});
  ASSERT_EQ(answer.rfind("init=0 error=", 0), 0u) << answer;
  const std::string error = answer.substr(std::string("init=0 error=").size());
  EXPECT_NE(error, "0");
  const std::string logText = probe.Log();
  EXPECT_NE(logText.find("LoadLibrary(\"vyrgate.dll\") failed. (" + error + ")"), std::string::npos) << logText;
  EXPECT_NE(logText.find("CVyrLockUser::Init() this->LoadLibrary(_T(\"vyrgate.dll\")) == FALSE : " + error),
            std::string::npos)
      << logText;
}

}  // namespace
