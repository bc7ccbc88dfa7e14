// POSIX implementation of the platform layer.
//
// The registry is a file-backed store: one text file per hive in a folder
// chosen by VYRVS_REGISTRY_DIR (falling back to the user's configuration
// folder), in the line format of a registry export. Every change rewrites
// the file atomically (temporary file, then rename) under an exclusive
// flock, and readers take a shared flock, so two processes can use one
// store. A parsed copy is kept per file and used again only while the
// stamp that every save writes into the file is unchanged.
#ifndef _WIN32

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/RegistryStore.h"

namespace vyr::platform {

// ---------------------------------------------------------------- errors
// The calling thread's last error. It lives in the static TLS block
// (initial-exec), not in a block the loader makes on a thread's first use:
// every library built on this layer (the product, the journal, the gate)
// carries one, and hosts load and free those libraries scan after scan, so
// a dynamic block would leave the host's threads a TLS vector entry of a
// freed module, which the leak checker then scans as a garbage range at
// exit. Four bytes of the loader's reserve per library.
namespace {
thread_local uint32_t t_lastError __attribute__((tls_model("initial-exec"))) = 0;
}

uint32_t GetLastErrorValue() { return t_lastError; }
void SetLastErrorValue(uint32_t value) { t_lastError = value; }

// ---------------------------------------------------------------- paths
bool IsPathSeparator(char c) { return c == '/'; }

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec && std::filesystem::is_directory(path, ec);
}

bool CreateFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool ReplaceFileWith(const std::string& source, const std::string& target) {
  return ::rename(source.c_str(), target.c_str()) == 0;
}

std::string GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

int RunProcessAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SetEnvironment(const char* name, const char* value) {
  return value ? ::setenv(name, value, 1) == 0 : ::unsetenv(name) == 0;
}

// ---------------------------------------------------------------- registry
namespace {

std::string RegistryFolder() {
  std::string folder = GetEnvironment("VYRVS_REGISTRY_DIR");
  if (!folder.empty()) return folder;
  std::string config = GetEnvironment("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::string home = GetEnvironment("HOME");
    config = (home.empty() ? std::string("/tmp") : home) + "/.config";
  }
  return config + "/vyrvs/registry";
}

// An exclusive or shared flock on the hive's lock file for one operation.
class HiveFileLock {
 public:
  HiveFileLock(const std::string& lockPath, bool exclusive) {
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
      while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~HiveFileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// A hive file carries a stamp that changes with every save: a generation
// that counts the saves and a random number that tells apart files saved
// anew after one was deleted. A parsed copy is used again only while the
// file's stamp is the one it was parsed from, which no timestamp, size or
// reused inode can fake.
struct CachedHive {
  std::string stamp;  // empty: the file has none (never trusted)
  bool present = false;
  RegistryStore store;
};

std::mutex g_registryMutex;
std::map<std::string, CachedHive> g_hiveCache;  // by file path

const char* const kHiveNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT"};

}  // namespace

struct RegKeyImpl {
  int hive;
  std::string path;  // "" for the hive itself
  uint32_t access = kKeyAllAccess;
};

namespace {
RegKeyImpl g_hives[3] = {{0, ""}, {1, ""}, {2, ""}};

bool IsHive(RegKey key) { return key >= &g_hives[0] && key <= &g_hives[2]; }

// The rights of a key handle, as the system checks them.
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
bool MaySetValues(RegKey key) { return (key->access & kKeySetValue) != 0; }
bool MayCreateSubKeys(RegKey key) { return (key->access & kKeyCreateSubKey) != 0; }

std::atomic<RegOpenObserver> g_regOpenObserver{nullptr};

void NoteRegOpen(RegKey parent, const char* subKey, uint32_t access) {
  if (RegOpenObserver observer = g_regOpenObserver.load()) observer(parent, subKey, access);
}

struct HivePaths {
  std::string folder;
  std::string file;
  std::string lock;
};

HivePaths PathsOf(int hive) {
  HivePaths paths;
  paths.folder = RegistryFolder();
  paths.file = paths.folder + "/" + kHiveNames[hive] + ".reg";
  paths.lock = paths.folder + "/" + kHiveNames[hive] + ".lock";
  return paths;
}

// The stamp at the head of a hive file; empty when it has none.
std::string ReadStamp(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char head[256];
  const ssize_t n = ::read(fd, head, sizeof(head));
  ::close(fd);
  return n > 0 ? RegistryStore::StampOf(std::string(head, static_cast<size_t>(n))) : std::string();
}

// The stamp of the save after the one stamped `previous`.
std::string NextStamp(const std::string& previous) {
  static std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(::getpid()),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  const unsigned long long generation = std::strtoull(previous.c_str(), nullptr, 16) + 1;
  char stamp[40];
  std::snprintf(stamp, sizeof(stamp), "%016llx-%016llx", generation, static_cast<unsigned long long>(random()));
  return stamp;
}

// The current content of a hive; the caller holds g_registryMutex and the
// hive's file lock.
RegistryStore& LoadHive(const HivePaths& paths) {
  CachedHive& cached = g_hiveCache[paths.file];
  const bool present = FileExists(paths.file);
  if (present == cached.present && (!present || (!cached.stamp.empty() && ReadStamp(paths.file) == cached.stamp))) {
    return cached.store;
  }
  cached.store = RegistryStore();
  cached.stamp.clear();
  if (present) {
    std::ifstream in(paths.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    cached.store.Parse(text.str());
    cached.stamp = RegistryStore::StampOf(text.str());
  }
  cached.present = present;
  return cached.store;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the hive to a temporary file, flushes it to the disk and renames it
// over the hive, so a crash leaves the old hive or the new one, never an
// empty or half one.
int32_t SaveHive(const HivePaths& paths, const RegistryStore& store) {
  CachedHive& cached = g_hiveCache[paths.file];
  const std::string stamp = NextStamp(cached.stamp);
  const std::string text = store.Serialize(stamp);
  const std::string temp = paths.file + ".tmp." + std::to_string(::getpid()) + "." +
                           std::to_string(static_cast<unsigned long>(::syscall(SYS_gettid)));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return kErrorAccessDenied;
  bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temp.c_str(), paths.file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return kErrorAccessDenied;
  }
  // The folder's entry too, so the rename itself outlasts a crash.
  const int folder = ::open(paths.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  cached.present = true;
  cached.stamp = stamp;
  if (&cached.store != &store) cached.store = store;
  return kErrorSuccess;
}

// Runs `op` on the hive of `key` under the locks; `write` rewrites the file
// when `op` answers success and says it changed something. An `op` that
// fails changes nothing.
template <typename Op>
int32_t WithHive(RegKey key, bool write, Op op) {
  if (key == nullptr) return kErrorInvalidHandle;
  HivePaths paths = PathsOf(key->hive);
  std::lock_guard<std::mutex> guard(g_registryMutex);
  if (write && !CreateFolders(paths.folder)) return kErrorAccessDenied;
  if (!write && !FileExists(paths.file)) {
    RegistryStore empty;
    bool changed = false;
    return op(empty, changed);
  }
  HiveFileLock lock(paths.lock, write);
  if (!lock.Held()) return kErrorAccessDenied;
  RegistryStore& store = LoadHive(paths);
  bool changed = false;
  const int32_t result = op(store, changed);
  if (!write || !changed) return result;
  const int32_t saved = result == kErrorSuccess ? SaveHive(paths, store) : result;
  if (saved != kErrorSuccess) {
    // The parsed copy holds a change that the file does not: read the file
    // again next time.
    g_hiveCache.erase(paths.file);
  }
  return saved;
}

std::string ChildPath(RegKey parent, const char* subKey) {
  std::string sub = subKey ? subKey : "";
  return RegistryStore::JoinKeyPath(parent->path, sub);
}

}  // namespace

void SetRegOpenObserverForTesting(RegOpenObserver observer) { g_regOpenObserver.store(observer); }

RegKey HiveCurrentUser() { return &g_hives[0]; }
RegKey HiveLocalMachine() { return &g_hives[1]; }
RegKey HiveClassesRoot() { return &g_hives[2]; }

int32_t RegCreateKey(RegKey parent, const char* subKey, RegKey* result, bool* created, uint32_t access) {
  if (parent == nullptr || result == nullptr) return kErrorInvalidParameter;
  NoteRegOpen(parent, subKey, access);
  std::string path = ChildPath(parent, subKey);
  if (path.empty()) {  // the hive itself
    *result = new RegKeyImpl{parent->hive, path, access};
    if (created) *created = false;
    return kErrorSuccess;
  }
  // A path the store cannot hold is refused before anything is written.
  if (int32_t check = RegistryStore::CheckKeyPath(path); check != kErrorSuccess) return check;
  // Most calls open a key that exists: that needs no exclusive lock.
  bool exists = false;
  WithHive(parent, false, [&](RegistryStore& store, bool&) {
    exists = store.HasKey(path) && (parent->path.empty() || store.HasKey(parent->path));
    return kErrorSuccess;
  });
  if (exists) {
    *result = new RegKeyImpl{parent->hive, path, access};
    if (created) *created = false;
    return kErrorSuccess;
  }
  bool wasCreated = false;
  int32_t code = WithHive(parent, true, [&](RegistryStore& store, bool& changed) {
    if (!parent->path.empty() && !store.HasKey(parent->path)) return kErrorInvalidHandle;
    if (!store.HasKey(path)) {
      if (!MayCreateSubKeys(parent)) return kErrorAccessDenied;
      store.CreateKey(path);
      wasCreated = true;
      changed = true;
    }
    return kErrorSuccess;
  });
  if (code != kErrorSuccess) return code;
  *result = new RegKeyImpl{parent->hive, path, access};
  if (created) *created = wasCreated;
  return kErrorSuccess;
}

int32_t RegOpenKey(RegKey parent, const char* subKey, RegKey* result, uint32_t access) {
  if (parent == nullptr || result == nullptr) return kErrorInvalidParameter;
  NoteRegOpen(parent, subKey, access);
  std::string path = ChildPath(parent, subKey);
  int32_t code = WithHive(parent, false, [&](RegistryStore& store, bool&) {
    return (path.empty() || store.HasKey(path)) ? kErrorSuccess : kErrorFileNotFound;
  });
  if (code != kErrorSuccess) return code;
  *result = new RegKeyImpl{parent->hive, path, access};
  return kErrorSuccess;
}

int32_t RegCloseKey(RegKey key) {
  if (key == nullptr) return kErrorInvalidHandle;
  if (!IsHive(key)) delete key;
  return kErrorSuccess;
}

int32_t RegQueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  return WithHive(key, false, [&](RegistryStore& store, bool&) {
    const RegistryStore::Value* value = nullptr;
    int32_t code = store.FindValue(key->path, name ? name : "", value);
    if (code != kErrorSuccess) return code;
    if (type) *type = value->type;
    uint32_t needed = static_cast<uint32_t>(value->bytes.size());
    if (size == nullptr) return data ? kErrorInvalidParameter : kErrorSuccess;
    if (data == nullptr) {
      *size = needed;
      return kErrorSuccess;
    }
    if (*size < needed) {
      *size = needed;
      return kErrorMoreData;
    }
    if (needed) std::memcpy(data, value->bytes.data(), needed);
    *size = needed;
    return kErrorSuccess;
  });
}

int32_t RegSetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
  if (data == nullptr && size != 0) return kErrorInvalidParameter;
  if (key != nullptr && !MaySetValues(key)) return kErrorAccessDenied;
  return WithHive(key, true, [&](RegistryStore& store, bool& changed) {
    if (!store.HasKey(key->path)) return key->path.empty() ? kErrorAccessDenied : kErrorInvalidHandle;
    const auto* bytes = static_cast<const uint8_t*>(data);
    store.SetValue(key->path, name ? name : "", type, std::vector<uint8_t>(bytes, bytes + size));
    changed = true;
    return kErrorSuccess;
  });
}

int32_t RegDeleteValue(RegKey key, const char* name) {
  if (key != nullptr && !MaySetValues(key)) return kErrorAccessDenied;
  return WithHive(key, true, [&](RegistryStore& store, bool& changed) {
    int32_t code = store.DeleteValue(key->path, name ? name : "");
    changed = code == kErrorSuccess;
    return code;
  });
}

int32_t RegEnumKey(RegKey key, uint32_t index, char* name, uint32_t nameSize) {
  if (name == nullptr || nameSize == 0) return kErrorInvalidParameter;
  return WithHive(key, false, [&](RegistryStore& store, bool&) {
    if (!key->path.empty() && !store.HasKey(key->path)) return kErrorInvalidHandle;
    std::vector<std::string> children = store.SubKeys(key->path);
    if (index >= children.size()) return kErrorNoMoreItems;
    const std::string& child = children[index];
    if (child.size() + 1 > nameSize) return kErrorMoreData;
    std::memcpy(name, child.c_str(), child.size() + 1);
    return kErrorSuccess;
  });
}

int32_t RegDeleteKey(RegKey parent, const char* subKey) {
  if (subKey == nullptr || *subKey == '\0') return kErrorInvalidParameter;
  std::string path = ChildPath(parent, subKey);
  return WithHive(parent, true, [&](RegistryStore& store, bool& changed) {
    if (!store.HasKey(path)) return kErrorFileNotFound;
    if (!store.SubKeys(path).empty()) return kErrorAccessDenied;
    store.DeleteKey(path);
    changed = true;
    return kErrorSuccess;
  });
}

// ---------------------------------------------------------------- modules
namespace {

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

std::string SelfExecutablePath() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  buffer[n] = '\0';
  return buffer;
}

void SetDlError(int32_t code) { SetLastErrorValue(static_cast<uint32_t>(code)); }

}  // namespace

std::string NativeLibraryName(const std::string& name) {
  if (!EndsWithNoCase(name, ".dll")) return name;
  std::string folder = FolderOf(name);
  std::string title = FileTitle(name);
  std::string stem = title.substr(0, title.size() - 4);
  return folder + "lib" + stem + ".so";
}

ModuleHandle ThisModule() {
  static ModuleHandle self = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ThisModule), &info) == 0 || info.dli_fname == nullptr) {
      return ::dlopen(nullptr, RTLD_LAZY);
    }
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) handle = ::dlopen(nullptr, RTLD_LAZY);  // the main program
    return handle;
  }();
  return self;
}

uint32_t GetModuleFileName(ModuleHandle module, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) {
    SetDlError(kErrorInsufficientBuffer);
    return 0;
  }
  std::string path;
  if (module == nullptr) {
    path = SelfExecutablePath();
  } else {
    struct link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
      SetDlError(kErrorModNotFound);
      return 0;
    }
    path = (map->l_name && *map->l_name) ? std::string(map->l_name) : SelfExecutablePath();
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec) path = canonical.string();
  }
  if (path.empty()) {
    SetDlError(kErrorModNotFound);
    return 0;
  }
  // Win32 rules: a text cut to fit answers the buffer size.
  if (path.size() + 1 > size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetDlError(kErrorInsufficientBuffer);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

ModuleHandle LoadLibraryPath(const char* path) {
  if (path == nullptr || *path == '\0') {
    SetDlError(kErrorInvalidParameter);
    return nullptr;
  }
  std::string native = NativeLibraryName(path);
  void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) SetDlError(kErrorModNotFound);
  return handle;
}

// dlopen never searches the current directory for a bare name, so the
// ordinary search is already the safe one.
ModuleHandle LoadLibrarySafeSearch(const char* name) { return LoadLibraryPath(name); }

ModuleHandle FindLoadedModule(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  const std::string native = NativeLibraryName(name);
  // The reference this takes is the caller's.
  return ::dlopen(native.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

bool IsModuleLoaded(const char* name) {
  ModuleHandle handle = FindLoadedModule(name);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

void* GetProcAddress(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) {
    SetDlError(kErrorInvalidHandle);
    return nullptr;
  }
  void* address = ::dlsym(module, name);
  if (address == nullptr) SetDlError(kErrorProcNotFound);
  return address;
}

bool FreeLibrary(ModuleHandle module) { return module != nullptr && ::dlclose(module) == 0; }

// ---------------------------------------------------------------- folders
namespace {
std::string HomeFolder() {
  std::string home = GetEnvironment("HOME");
  return home.empty() ? std::string("/tmp") : home;
}
}  // namespace

bool GetSpecialFolder(SpecialFolder folder, std::string& path) {
  switch (folder) {
    case SpecialFolder::ProgramFiles:
      path = GetEnvironment("VYRVS_PROGRAM_FILES");
      if (path.empty()) path = "/opt";
      return true;
    case SpecialFolder::CommonFiles:
      path = GetEnvironment("VYRVS_COMMON_FILES");
      if (path.empty()) path = "/usr/local/lib";
      return true;
    case SpecialFolder::AppData:
      path = GetEnvironment("VYRVS_APPDATA");
      if (path.empty()) path = GetEnvironment("XDG_DATA_HOME");
      if (path.empty()) path = HomeFolder() + "/.local/share";
      return true;
    case SpecialFolder::Temp: {
      path = TempFolder();
      if (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
      return true;
    }
  }
  return false;
}

bool SystemApplicationDataFolder(std::string& path) {
  std::string folder;
  if (!GetSpecialFolder(SpecialFolder::AppData, folder) || folder.empty() || !CreateFolders(folder)) return false;
  path = folder;
  return true;
}

// There is no shell library on POSIX, so the lookup is never available.
bool ShellFolderLookupAvailable() { return false; }
bool ShellGetSpecialFolder(int, std::string&) { return false; }

std::string TempFolder() {
  std::string folder = GetEnvironment("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  if (!IsPathSeparator(folder.back())) folder += '/';
  return folder;
}

bool CreateTempFileName(const std::string& folder, const char* prefix, std::string& path) {
  std::string base = folder.empty() ? TempFolder() : folder;
  if (!IsPathSeparator(base.back())) base += '/';
  std::string pattern = base + std::string(prefix ? prefix : "").substr(0, 3) + "XXXXXX.tmp";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkstemps(buffer.data(), 4);
  if (fd < 0) {
    SetLastErrorValue(kErrorAccessDenied);
    return false;
  }
  ::close(fd);
  path.assign(buffer.data());
  return true;
}

// ---------------------------------------------------------------- memory
void* VirtualAllocate(size_t size) {
  if (size == 0) return nullptr;
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) {
    SetLastErrorValue(kErrorNotEnoughMemory);
    return nullptr;
  }
  return address;
}

void VirtualRelease(void* address, size_t size) {
  if (address != nullptr) ::munmap(address, size);
}

size_t VirtualPageSize() {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

#if defined(__linux__)
bool CanMoveVirtualPages() { return true; }

bool VirtualMove(void* from, size_t size, void* to) {
  if (size == 0) return true;
  if (::mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED) return true;
  // Pages gathered from several blocks stay separate mappings, and a
  // system may move only one mapping a call: the range goes in halves
  // until each part lies in one.
  const size_t page = VirtualPageSize();
  if (errno != EFAULT || size <= page) return false;
  const size_t half = size / page / 2 * page;
  return VirtualMove(from, half, to) &&
         VirtualMove(static_cast<uint8_t*>(from) + half, size - half, static_cast<uint8_t*>(to) + half);
}
#else
bool CanMoveVirtualPages() { return false; }
bool VirtualMove(void*, size_t, void*) { return false; }
#endif

// ---------------------------------------------------------------- process
uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }
uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

namespace {

// The one-time runs of this process by name. A run's state stays in the map
// for the life of the process, so its address is stable.
struct OnceRun {
  bool done = false;
  std::thread::id runner;
};

struct OnceRuns {
  std::mutex mutex;
  std::condition_variable finished;
  std::map<std::string, OnceRun> runs;
};

OnceRuns& Runs() {
  static OnceRuns runs;
  return runs;
}

std::atomic<OnceWaitObserver> g_onceWaitObserver{nullptr};

}  // namespace

void SetOnceWaitObserverForTesting(OnceWaitObserver observer) { g_onceWaitObserver.store(observer); }

bool CreateNamedOnceGuard(const char* name) {
  OnceRuns& runs = Runs();
  std::lock_guard<std::mutex> guard(runs.mutex);
  return runs.runs.try_emplace(name ? name : "", OnceRun{true, {}}).second;
}

bool RunNamedOnce(const char* name, const std::function<void()>& body) {
  OnceRuns& runs = Runs();
  std::unique_lock<std::mutex> lock(runs.mutex);
  auto [entry, first] = runs.runs.try_emplace(name ? name : "");
  OnceRun& run = entry->second;
  if (!first) {
    if (run.done || run.runner == std::this_thread::get_id()) return false;
    if (OnceWaitObserver observer = g_onceWaitObserver.load()) {
      lock.unlock();
      observer(name);
      lock.lock();
    }
    runs.finished.wait(lock, [&run] { return run.done; });
    return false;
  }
  run.runner = std::this_thread::get_id();
  lock.unlock();
  // Done even when the body throws: the waiters must not wait for ever.
  struct Finish {
    OnceRuns& runs;
    OnceRun& run;
    ~Finish() {
      {
        std::lock_guard<std::mutex> guard(runs.mutex);
        run.done = true;
      }
      runs.finished.notify_all();
    }
  } finish{runs, run};
  body();
  return true;
}

struct MachineMutex::Impl {
  std::string path;
  int fd = -1;
};

MachineMutex::MachineMutex(const std::string& name) : m_impl(std::make_unique<Impl>()) {
  std::string safe;
  for (char c : name) safe += std::isalnum(uint8_t(c)) ? c : '_';
  m_impl->path = TempFolder() + "vyrvs-mutex-" + safe + ".lock";
}

MachineMutex::~MachineMutex() { Release(); }

bool MachineMutex::Acquire(uint32_t timeoutMs) {
  if (m_impl->fd >= 0) return true;
  int fd = ::open(m_impl->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (timeoutMs == 0xFFFFFFFFu) {
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      ::close(fd);
      return false;
    }
  } else {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  m_impl->fd = fd;
  return true;
}

void MachineMutex::Release() {
  if (m_impl && m_impl->fd >= 0) {
    ::flock(m_impl->fd, LOCK_UN);
    ::close(m_impl->fd);
    m_impl->fd = -1;
  }
}

// ---------------------------------------------------------------- threads
// A thread is a joinable pthread. Waiting joins it once (under a lock, so
// several waiters may wait for one thread), which also waits for its
// thread-exit work; closing a thread never waited for detaches it. What the
// thread and its handle both use lives in a shared state, so neither
// outlives the other's last access.
namespace {

// Nice values of the ordinary scheduler, from the highest priority.
constexpr int kHighestNice = -20;
constexpr int kLowestNice = 19;

std::atomic<bool> g_raiseFails{false};

struct ThreadState {
  std::atomic<pid_t> tid{0};  // published by the thread before it runs its body
  std::mutex lifeLock;        // held while the thread is told apart from an ended one
  bool running = true;
};

struct StartBlock {
  ThreadProc proc;
  void* argument;
  std::shared_ptr<ThreadState> state;
};

void* ThreadTrampoline(void* raw) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
  const std::shared_ptr<ThreadState> state = std::move(block->state);
  const ThreadProc proc = block->proc;
  void* const argument = block->argument;
  block.reset();
  state->tid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
  state->tid.notify_all();
  const uint32_t code = proc(argument);
  {
    std::lock_guard<std::mutex> hold(state->lifeLock);
    state->running = false;
  }
  return reinterpret_cast<void*>(static_cast<uintptr_t>(code));
}

// The lowest nice value this process may give its threads without
// privilege (RLIMIT_NICE: 20 - limit); privileged processes may go further.
int LowestPermittedNice() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NICE, &limit) != 0) return kLowestNice;
  if (limit.rlim_cur == RLIM_INFINITY) return kHighestNice;
  const long lowest = 20 - static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 40));
  return static_cast<int>(std::clamp<long>(lowest, kHighestNice, kLowestNice));
}

int32_t ErrorOf(int posixError) {
  switch (posixError) {
    case EAGAIN:
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EPERM:
    case EACCES:
      return kErrorAccessDenied;
    case ESRCH:
    case EINVAL:
      return kErrorInvalidHandle;
    default:
      return kErrorInvalidParameter;
  }
}

}  // namespace

struct ThreadImpl {
  pthread_t thread{};
  std::shared_ptr<ThreadState> state;
  std::mutex joinLock;
  bool joined = false;
};

ThreadHandle StartThread(ThreadProc proc, void* argument) {
  if (proc == nullptr) {
    SetLastErrorValue(kErrorInvalidParameter);
    return nullptr;
  }
  auto impl = std::make_unique<ThreadImpl>();
  impl->state = std::make_shared<ThreadState>();
  auto* block = new StartBlock{proc, argument, impl->state};
  const int result = ::pthread_create(&impl->thread, nullptr, &ThreadTrampoline, block);
  if (result != 0) {
    delete block;
    SetLastErrorValue(static_cast<uint32_t>(ErrorOf(result)));
    return nullptr;
  }
  // The thread's kernel id names it in log lines and is what a raise acts
  // on, so it is known before the caller gets the handle.
  for (pid_t tid = impl->state->tid.load(); tid == 0; tid = impl->state->tid.load()) impl->state->tid.wait(0);
  return impl.release();
}

bool WaitForThreads(const ThreadHandle* threads, size_t count) {
  if (threads == nullptr && count != 0) {
    SetLastErrorValue(kErrorInvalidParameter);
    return false;
  }
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    ThreadImpl* impl = threads[i];
    if (impl == nullptr) continue;
    std::lock_guard<std::mutex> hold(impl->joinLock);
    if (impl->joined) continue;
    const int result = ::pthread_join(impl->thread, nullptr);
    if (result != 0) {
      SetLastErrorValue(static_cast<uint32_t>(ErrorOf(result)));
      all = false;
      continue;
    }
    impl->joined = true;
  }
  return all;
}

bool CloseThread(ThreadHandle thread) {
  if (thread == nullptr) {
    SetLastErrorValue(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(thread->joinLock);
    if (!thread->joined) ::pthread_detach(thread->thread);
  }
  delete thread;
  return true;
}

uint64_t ThreadLogIdentity(ThreadHandle thread) {
  return thread != nullptr ? static_cast<uint64_t>(thread->state->tid.load()) : 0;
}

bool SetThreadName(ThreadHandle thread, const char* name) {
  if (thread == nullptr || name == nullptr) {
    SetLastErrorValue(kErrorInvalidParameter);
    return false;
  }
  // The kernel keeps 15 characters and the terminating zero.
  char shortName[16] = {};
  std::strncpy(shortName, name, sizeof shortName - 1);
  std::lock_guard<std::mutex> hold(thread->state->lifeLock);
  const int result = thread->state->running ? ::pthread_setname_np(thread->thread, shortName) : ESRCH;
  if (result != 0) SetLastErrorValue(static_cast<uint32_t>(ErrorOf(result)));
  return result == 0;
}

std::string GetThreadName(ThreadHandle thread) {
  if (thread == nullptr) return {};
  char name[16] = {};
  std::lock_guard<std::mutex> hold(thread->state->lifeLock);
  if (!thread->state->running || ::pthread_getname_np(thread->thread, name, sizeof name) != 0) return {};
  return name;
}

bool RaiseThreadPriority(ThreadHandle thread) {
  if (thread == nullptr) {
    SetLastErrorValue(kErrorInvalidHandle);
    return false;
  }
  if (g_raiseFails.load()) {
    SetLastErrorValue(kErrorAccessDenied);
    return false;
  }
  // The lock keeps the thread from ending, and its id from being reused by
  // another thread, while its priority changes.
  ThreadState& state = *thread->state;
  std::lock_guard<std::mutex> hold(state.lifeLock);
  if (!state.running) return true;
  const auto who = static_cast<id_t>(state.tid.load());
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, who);
  if (current == -1 && errno != 0) {
    SetLastErrorValue(static_cast<uint32_t>(ErrorOf(errno)));
    return false;
  }
  for (const int nice : {kHighestNice, LowestPermittedNice()}) {
    if (nice < current && ::setpriority(PRIO_PROCESS, who, nice) == 0) return true;
  }
  return true;  // the highest priority it may set is the one it has
}

void SetThreadRaiseFailsForTesting(bool fails) { g_raiseFails.store(fails); }

}  // namespace vyr::platform

#endif  // !_WIN32
