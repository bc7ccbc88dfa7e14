// Run-time library search and holders.
//
// Every path is composed in a std::string and refused when it would not fit
// the system's path limit (259 characters and the terminating zero), and
// every registry string is read with a 260-byte limit, accepted only as a
// plain string and terminated here, so a value without its terminating zero
// can never run into the bytes behind it. The search never logs: the log
// binds its own library through it.
#include "foundation/system/VyrLibrary.h"

#include <cstring>
#include <string>

#include "foundation/base/InstanceHandle.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"

namespace plat = vyr::platform;
using plat::ModuleHandle;

namespace {

constexpr const char* kLibraryPathVariable = "VYRVS_LIBRARY_PATH";
constexpr const char* kJournalLibrary = "vyrjournal.dll";
constexpr const char* kSharedFilesKey = "SOFTWARE\\Quorvel\\Shared Files";
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr int kShellProgramFiles = 0x26;
constexpr int kShellCommonFiles = 0x2B;

bool FitsPath(const std::string& path) { return !path.empty() && path.size() < plat::kMaxPath; }

// Loads a composed path, or nothing when it does not fit.
ModuleHandle LoadComposedPath(const std::string& path) {
  if (!FitsPath(path)) {
    plat::SetLastErrorValue(static_cast<uint32_t>(plat::kErrorInsufficientBuffer));
    return nullptr;
  }
  return plat::LoadLibraryPath(path.c_str());
}

// The full path of a module, or empty when it cannot be had in 259 characters.
std::string ModulePath(ModuleHandle module) {
  char path[plat::kMaxPath];
  const uint32_t length = plat::GetModuleFileName(module, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  return std::string(path, length);
}

// The folder beside a module's file, with its separator; empty when unknown.
std::string ModuleFolder(ModuleHandle module) {
  const std::string path = ModulePath(module);
  return path.empty() ? std::string() : plat::FolderOf(path);
}

// Takes the text of a string value read with its size; refuses a value that
// fills the whole limit without a terminating zero, and an empty one.
bool TerminatedText(const char* bytes, uint32_t size, std::string& text) {
  const void* zero = std::memchr(bytes, '\0', size);
  if (zero == nullptr && size >= plat::kMaxPath) return false;
  const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
  text.assign(bytes, length);
  return !text.empty();
}

// A plain string value of a local-machine key. The key is opened the way the
// installers expect it to exist: created when missing, and a key that was
// only just created holds no values. It is opened for reading only: a host
// that does not run elevated may read the machine's keys, not write them.
bool ReadMachineString(const char* subKey, const char* valueName, std::string& text) {
  plat::RegKey key = nullptr;
  bool created = false;
  if (plat::RegCreateKey(plat::HiveLocalMachine(), subKey, &key, &created, plat::kKeyRead) != plat::kErrorSuccess)
    return false;
  bool found = false;
  if (!created) {
    char bytes[plat::kMaxPath];
    uint32_t type = plat::kRegNone;
    uint32_t size = sizeof bytes;
    if (plat::RegQueryValue(key, valueName, &type, bytes, &size) == plat::kErrorSuccess && type == plat::kRegSz &&
        size <= sizeof bytes)
      found = TerminatedText(bytes, size, text);
  }
  plat::RegCloseKey(key);
  return found;
}

std::string Join(const std::string& folder, std::initializer_list<const char*> parts) {
  std::string path = folder;
  for (const char* part : parts) path = plat::JoinPath(path, part);
  return path;
}

// The folder named by the test seam, when one is set.
ModuleHandle LoadFromOverrideFolder(const char* name) {
  const std::string folder = plat::GetEnvironment(kLibraryPathVariable);
  if (folder.empty()) return nullptr;
  return LoadComposedPath(plat::JoinPath(folder, name));
}

ModuleHandle SearchBareName(const char* name, ModuleHandle module) {
  if (ModuleHandle loaded = ReloadLoadedModule(name)) return loaded;
  if (ModuleHandle loaded = LoadLibraryFromModuleFolder(name, module)) return loaded;
  return SearchSharedFilesLibrary(name);
}

}  // namespace

ModuleHandle SafeLoadLibrary(const char* name, ModuleHandle module) {
  if (name == nullptr || *name == '\0') {
    plat::SetLastErrorValue(static_cast<uint32_t>(plat::kErrorInvalidParameter));
    return nullptr;
  }
  if (plat::ContainsPathSeparator(name)) return plat::LoadLibraryPath(name);
  if (ModuleHandle loaded = LoadFromOverrideFolder(name)) return loaded;
  return SearchBareName(name, module);
}

ModuleHandle SafeLoadLibrary(const char* name) { return SafeLoadLibrary(name, OwnModuleHandle()); }

// The search above is this loader's order, step for step.
ModuleHandle LoadLibraryBesideModule(const char* name, ModuleHandle module) {
  // Without a module the folder step would look beside the program instead.
  if (module == nullptr) return LoadSharedLibrary(name);
  return SafeLoadLibrary(name, module);
}

ModuleHandle LoadSharedLibrary(const char* name) {
  if (name == nullptr || *name == '\0') {
    plat::SetLastErrorValue(static_cast<uint32_t>(plat::kErrorInvalidParameter));
    return nullptr;
  }
  if (plat::ContainsPathSeparator(name)) return plat::LoadLibraryPath(name);
  if (ModuleHandle loaded = LoadFromOverrideFolder(name)) return loaded;
  return SearchSharedFilesLibrary(name);
}

ModuleHandle ReloadLoadedModule(const char* name) {
  // The lookup takes one more reference, so the holder may free it without
  // unloading the host's copy, and a host thread that frees its copy
  // meanwhile unloads nothing under the holder.
  return plat::FindLoadedModule(name);
}

ModuleHandle LoadLibraryFromModuleFolder(const char* name, ModuleHandle module) {
  const std::string folder = ModuleFolder(module);
  // Without a folder the name would go to the system's search unchanged.
  if (folder.empty()) return nullptr;
  return LoadComposedPath(folder + name);
}

ModuleHandle SearchSharedFilesLibrary(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  if (plat::ContainsPathSeparator(name)) return plat::LoadLibraryPath(name);

  const bool shellLookup = plat::ShellFolderLookupAvailable();
  ModuleHandle loaded = nullptr;
  std::string text;

  // A value named like the library holds its full path. A text without a
  // folder would hand the name to the system's search, so it is refused.
  if (ReadMachineString(kSharedFilesKey, name, text) && plat::ContainsPathSeparator(text.c_str()))
    loaded = LoadComposedPath(text);
  // The key's default value names the shared-files folder itself.
  if (loaded == nullptr && ReadMachineString(kSharedFilesKey, nullptr, text))
    loaded = LoadComposedPath(plat::JoinPath(text, name));

  std::string folder;
  if (loaded == nullptr && shellLookup && plat::ShellGetSpecialFolder(kShellProgramFiles, folder))
    loaded = LoadComposedPath(Join(folder, {"Quorvel", "Shared Files", name}));
  if (loaded == nullptr && ReadMachineString(kCurrentVersionKey, "ProgramFilesDir", text))
    loaded = LoadComposedPath(Join(text, {"Quorvel", "Shared Files", name}));
  if (loaded == nullptr && shellLookup && plat::ShellGetSpecialFolder(kShellCommonFiles, folder))
    loaded = LoadComposedPath(Join(folder, {"Quorvel", name}));
  if (loaded == nullptr && ReadMachineString(kCurrentVersionKey, "CommonFilesDir", text))
    loaded = LoadComposedPath(Join(text, {"Quorvel", name}));

  // A host may rely on the system's own search; it runs without the
  // current folder wherever the platform allows that.
  if (loaded == nullptr) loaded = plat::LoadLibrarySafeSearch(name);
  return loaded;
}

ModuleHandle LoadJournalLibrary() {
  if (ModuleHandle loaded = LoadFromOverrideFolder(kJournalLibrary)) return loaded;
  char path[plat::kMaxPath + 1];
  const uint32_t length = plat::GetModuleFileName(OwnModuleHandle(), path, sizeof path);
  if (length > 0 && length < sizeof path) {
    const std::string folder = plat::FolderOf(std::string(path, length));
    if (!folder.empty()) {
      if (ModuleHandle loaded = LoadComposedPath(folder + kJournalLibrary)) return loaded;
    }
  }
  return SearchBareName(kJournalLibrary, OwnModuleHandle());
}

// ---------------------------------------------------------------- CVyrLibrary

CVyrLibrary::~CVyrLibrary() { FreeLibrary(); }

bool CVyrLibrary::LoadLibrary(ModuleHandle module, const char* name) {
  CLogFile::Printf("CVyrLibrary::LoadLibrary start, hModue = %p, szLibFileName = %s", module,
                   name != nullptr ? name : "(null)");
  if (name == nullptr || *name == '\0') {
    plat::SetLastErrorValue(static_cast<uint32_t>(plat::kErrorInvalidParameter));
    LogError("LoadLibrary(\"%s\") failed. (%d)", "", static_cast<int>(plat::GetLastErrorValue()));
    return false;
  }
  const bool bareName = !plat::ContainsPathSeparator(name);
  if (bareName) {
    if (ModuleHandle loaded = LoadFromOverrideFolder(name)) {
      m_hModule = loaded;
      return true;
    }
  }
  if (module != nullptr && bareName) {
    char path[plat::kMaxPath];
    const uint32_t length = plat::GetModuleFileName(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
      LogError("CVyrLibrary::LoadLibrary GetMoudleFileName failed, hModule is %p", module);
    } else {
      size_t separator = length;
      while (separator > 0 && !plat::IsPathSeparator(path[separator - 1])) --separator;
      if (separator == 0) {
        CLogFile::Printf("CVyrLibrary::LoadLibrary lpLastPathSep == NULL");
      } else if (std::strlen(name) + separator >= plat::kMaxPath) {
        CLogFile::Printf("CVyrLibrary::LoadLibrary MAX_PATH < lstrlen(szLibFileName) + lstrlen( lpModulePath )");
      } else {
        const std::string beside = std::string(path, separator) + name;
        if (ModuleHandle loaded = plat::LoadLibraryPath(beside.c_str())) {
          m_hModule = loaded;
          return true;
        }
      }
    }
  }
  m_hModule = SafeLoadLibrary(name, OwnModuleHandle());
  if (m_hModule == nullptr) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", name, static_cast<int>(plat::GetLastErrorValue()));
    return false;
  }
  return true;
}

bool CVyrLibrary::LoadLibrary(const char* name) {
  m_hModule = SafeLoadLibrary(name, OwnModuleHandle());
  if (m_hModule == nullptr) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", name != nullptr ? name : "",
             static_cast<int>(plat::GetLastErrorValue()));
    return false;
  }
  return true;
}

void CVyrLibrary::FreeLibrary() {
  if (m_hModule != nullptr) {
    plat::FreeLibrary(m_hModule);
    m_hModule = nullptr;
  }
}

bool CVyrLibrary::Attach(ModuleHandle module) {
  FreeLibrary();
  m_hModule = module;
  return true;
}

void* CVyrLibrary::GetProcAddress(const char* name) const {
  return m_hModule != nullptr ? plat::GetProcAddress(m_hModule, name) : nullptr;
}
