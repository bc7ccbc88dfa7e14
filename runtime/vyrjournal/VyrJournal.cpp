// The log writer: one record per accepted line, appended to a file per module.
//
// Settings (read from the current user's registry key
// "Software\Quorvel\VyrJournal" each time a handle is created):
//   "LogFolder"  string: the folder of the log files; when absent, the
//                platform's temporary folder. Created when missing.
//   "LevelMask"  DWORD: bit n switched on records level n (levels 0-31);
//                when absent 0x2A, i.e. levels 1 (information), 3 (error)
//                and 5 (image data dumps).
// The file of a handle is "<LogFolder>/<module title>.log", the title being
// the file name of the module instance handed to VyrInfoCreateInfoHandle
// without its last extension.
//
// Record: "YYYY-MM-DD hh:mm:ss.mmm [thread id] [thread name] L<level> <text>"
// and a line break. The text is copied as data, never read as a format.
//
// Nothing done under the library's lock may wait for the system's module
// loader, nor ask the C++ thread library who is calling: a module's
// thread-detach notification runs with the loader's lock held and removes
// the leaving thread's name here, so a writer that held this lock while it
// waited for the loader (a thread's first std::this_thread::get_id, the
// first localtime) would deadlock with it. Threads are known by the
// system's thread id, and a record's time stamp is made before the lock.
//
// Records stay whole and none is lost, also when several processes (hosts
// of one module title) write one file: one process-wide lock serialises the
// threads of this process, and a machine-wide lock named after the file's
// name (MachineMutex) is held around each record from the seek to the end until
// the record has been flushed. An append through the C runtime seeks and
// then writes, and a record longer than the stream's buffer leaves in more
// than one write, so without that lock two processes would overwrite or
// split each other's records.
#define VYR_JOURNAL_IMPLEMENTATION
#include "runtime/vyrjournal/VyrJournalApi.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/Platform.h"

namespace plat = vyr::platform;

namespace {

constexpr const char* kSettingsKey = "Software\\Quorvel\\VyrJournal";
constexpr const char* kFolderValue = "LogFolder";
constexpr const char* kMaskValue = "LevelMask";
constexpr uint32_t kDefaultLevelMask = 0x2A;
constexpr const char* kFallbackTitle = "VyrJournal";

struct JournalSettings {
  std::string folder;
  uint32_t levelMask = kDefaultLevelMask;
};

struct JournalHandle {
  JournalSettings settings;
  std::string filePath;
  std::FILE* file = nullptr;
  std::unique_ptr<plat::MachineMutex> fileLock;  // shared with every process writing the file
};

// The name of the machine-wide lock of a log file: a digest of its file
// name, case folded. Every process that writes a file takes its lock; files
// of one name in other folders share it, which costs a little waiting and
// keeps the number of locks (and of their lock files on POSIX) small.
std::string FileLockName(const std::string& path) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : plat::FileTitle(path)) {
    hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 0x100000001B3ull;
  }
  char name[40];
  std::snprintf(name, sizeof name, "VyrJournal_%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// Set when the library's statics are destroyed; a binder's own clean-up at
// process exit may still call in afterwards and is then turned away. A plain
// atomic flag outlives every object with a destructor.
std::atomic<bool> g_stateGone{false};

// Everything the library shares between threads, behind one lock.
struct JournalState {
  std::mutex lock;
  std::set<JournalHandle*> handles;
  std::map<uint32_t, std::string> threadNames;  // by the system's thread id

  ~JournalState() {
    g_stateGone = true;
    for (JournalHandle* handle : handles) {
      if (handle->file != nullptr) std::fclose(handle->file);
      delete handle;
    }
  }
};

JournalState g_state;

// Null once the library is being unloaded.
JournalState* State() { return g_stateGone ? nullptr : &g_state; }

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && plat::IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

JournalSettings ReadSettings() {
  JournalSettings settings;
  settings.folder = plat::TempFolder();
  plat::RegKey key = nullptr;
  if (plat::RegOpenKey(plat::HiveCurrentUser(), kSettingsKey, &key, plat::kKeyRead) == plat::kErrorSuccess) {
    char text[plat::kMaxPath];
    uint32_t type = plat::kRegNone;
    uint32_t size = sizeof text;
    if (plat::RegQueryValue(key, kFolderValue, &type, text, &size) == plat::kErrorSuccess && type == plat::kRegSz &&
        size > 0 && size <= sizeof text) {
      const void* zero = std::memchr(text, '\0', size);
      const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : size;
      // A value that fills the limit without its zero does not fit: default.
      if (length > 0 && (zero != nullptr || size < sizeof text)) settings.folder.assign(text, length);
    }
    uint32_t mask = 0;
    size = sizeof mask;
    if (plat::RegQueryValue(key, kMaskValue, &type, &mask, &size) == plat::kErrorSuccess && type == plat::kRegDword &&
        size == sizeof mask)
      settings.levelMask = mask;
    plat::RegCloseKey(key);
  }
  settings.folder = WithoutTrailingSeparator(settings.folder);
  return settings;
}

std::string ModuleTitle(void* moduleInstance) {
  char path[1024];
  const uint32_t length = plat::GetModuleFileName(moduleInstance, path, sizeof path);
  if (length == 0 || length >= sizeof path) return kFallbackTitle;
  std::string title = plat::FileTitle(std::string(path, length));
  const size_t dot = title.rfind('.');
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  return title.empty() ? std::string(kFallbackTitle) : title;
}

bool LevelEnabled(const JournalSettings& settings, uint32_t level) {
  return level < 32 && (settings.levelMask & (1u << level)) != 0;
}

// Called with the state lock held.
JournalHandle* FindHandle(JournalState& state, void* handle) {
  auto found = state.handles.find(static_cast<JournalHandle*>(handle));
  return found != state.handles.end() ? *found : nullptr;
}

// "YYYY-MM-DD hh:mm:ss.mmm", made before the state lock is taken.
std::string TimeStamp() {
  const plat::DateTime now = plat::LocalDateTime();
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.year, now.month, now.day, now.time.hour,
                now.time.minute, now.time.second, now.time.millisecond);
  return stamp;
}

// Called with the state lock held; `stamp` and `thread` were taken before it.
bool AppendRecord(JournalState& state, JournalHandle& handle, const char* text, uint32_t level,
                  const std::string& stamp, uint32_t thread) {
  if (handle.file == nullptr) {
    plat::CreateFolders(handle.settings.folder);
    handle.file = std::fopen(handle.filePath.c_str(), "ab");
    if (handle.file == nullptr) return false;
  }
  const auto name = state.threadNames.find(thread);
  std::string record = stamp;
  record += " [";
  record += std::to_string(thread);
  record += "] [";
  record += name != state.threadNames.end() ? name->second : std::string("-");
  record += "] L";
  record += std::to_string(level);
  record += ' ';
  record += text;
  record += '\n';
  // Without the machine-wide lock (it could not be made) the record is
  // still written: losing it would be worse than a rare interleaving.
  const bool locked = handle.fileLock->Acquire(0xFFFFFFFFu);
  const bool written = std::fwrite(record.data(), 1, record.size(), handle.file) == record.size();
  const bool flushed = std::fflush(handle.file) == 0;
  if (locked) handle.fileLock->Release();
  return flushed && written;
}

}  // namespace

VYR_JOURNAL_API void* VyrInfoCreateInfoHandle(void* moduleInstance) {
  auto handle = std::make_unique<JournalHandle>();
  handle->settings = ReadSettings();
  handle->filePath = plat::JoinPath(handle->settings.folder, ModuleTitle(moduleInstance) + ".log");
  handle->fileLock = std::make_unique<plat::MachineMutex>(FileLockName(handle->filePath));
  JournalState* state = State();
  if (state == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(state->lock);
  state->handles.insert(handle.get());
  return handle.release();
}

VYR_JOURNAL_API void VyrInfoReleaseInfoHandle(void* handle) {
  JournalState* shared = State();
  if (shared == nullptr) return;
  JournalState& state = *shared;
  std::lock_guard<std::mutex> hold(state.lock);
  JournalHandle* known = FindHandle(state, handle);
  if (known == nullptr) return;
  state.handles.erase(known);
  if (known->file != nullptr) std::fclose(known->file);
  delete known;
}

VYR_JOURNAL_API uint32_t VyrInfoWriteLogA(void* handle, const char* text, uint32_t level) {
  JournalState* shared = State();
  if (shared == nullptr) return text == nullptr ? 0 : 1;
  JournalState& state = *shared;
  const uint32_t thread = plat::CurrentThreadId();
  const std::string stamp = text != nullptr ? TimeStamp() : std::string();
  std::lock_guard<std::mutex> hold(state.lock);
  JournalHandle* known = FindHandle(state, handle);
  if (text == nullptr) {
    // Only a question is answered without a text; a write of nothing is
    // not accepted.
    if ((level & kVyrJournalLevelQuery) == 0) return 1;
    if (known == nullptr) return 0;
    return LevelEnabled(known->settings, level & ~kVyrJournalLevelQuery) ? 1 : 0;
  }
  if (known == nullptr || !LevelEnabled(known->settings, level)) return 1;
  return AppendRecord(state, *known, text, level, stamp, thread) ? 0 : 1;
}

VYR_JOURNAL_API uint32_t VyrInfoGetLogPathA(char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string folder = ReadSettings().folder;
  if (folder.size() + 1 > size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<uint32_t>(folder.size());
}

VYR_JOURNAL_API uint32_t VyrInfoSetThreadNameA(void* handle, const char* name, uint32_t reserved) {
  if (name == nullptr || *name == '\0') return 0;
  JournalState* shared = State();
  if (shared == nullptr) return 0;
  JournalState& state = *shared;
  const uint32_t thread = plat::CurrentThreadId();
  std::lock_guard<std::mutex> hold(state.lock);
  if (FindHandle(state, handle) == nullptr) return 0;
  state.threadNames[thread] = name;
  return 1;
}

VYR_JOURNAL_API uint32_t VyrInfoGetThreadNameA(void* handle, char* buffer, uint32_t size, uint32_t reserved) {
  JournalState* shared = State();
  if (shared == nullptr) return 0;
  JournalState& state = *shared;
  const uint32_t thread = plat::CurrentThreadId();
  std::lock_guard<std::mutex> hold(state.lock);
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (FindHandle(state, handle) == nullptr) return 0;
  const auto found = state.threadNames.find(thread);
  if (found == state.threadNames.end()) return 0;
  if (buffer == nullptr) return 1;
  const std::string& name = found->second;
  if (name.size() + 1 > size) return 0;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<uint32_t>(name.size());
}

VYR_JOURNAL_API uint32_t VyrInfoRemoveThreadName(void* handle, uint32_t reserved) {
  JournalState* shared = State();
  if (shared == nullptr) return 0;
  JournalState& state = *shared;
  const uint32_t thread = plat::CurrentThreadId();
  std::lock_guard<std::mutex> hold(state.lock);
  if (FindHandle(state, handle) == nullptr) return 0;
  return state.threadNames.erase(thread) != 0 ? 1 : 0;
}
