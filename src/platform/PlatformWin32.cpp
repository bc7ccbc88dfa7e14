// Win32 implementation of the platform layer: thin forwards to the system.
#ifdef _WIN32

#include <shlobj.h>
#include <tlhelp32.h>
#include <windows.h>

// The layer's own names match some of the system's A/W macros; the layer
// calls the A functions by their full names.
#undef RegCreateKey
#undef RegOpenKey
#undef RegQueryValue
#undef RegSetValue
#undef RegDeleteValue
#undef RegEnumKey
#undef RegDeleteKey
#undef GetModuleFileName

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/Platform.h"

namespace vyr::platform {

// The system keeps this value per thread and later calls may overwrite it, so read it directly
// after the call that failed and on the same thread.
uint32_t GetLastErrorValue() { return ::GetLastError(); }
void SetLastErrorValue(uint32_t value) { ::SetLastError(value); }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// A folder counts as existing too, since only the lack of attributes is tested. A path whose
// attributes can't be read gives false.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool RemoveFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

// Creates the missing parents first by calling itself on ever shorter paths, then the folder
// itself. A path that already exists gives true only if it is a folder.
bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::string parent = FolderOf(path);
  while (!parent.empty() && IsPathSeparator(parent.back())) parent.pop_back();
  // A parent such as "C:\" has been cut to "C:" by now, and the colon ends the recursion at the
  // drive. The comparison with path stops endless recursion when no shorter parent is left. The
  // parent's result is ignored because the create below fails anyway if the parent is missing.
  if (!parent.empty() && parent.back() != ':' && parent != path) CreateFolders(parent);
  // Another thread or process may create the folder after the check above, so an existing name
  // counts as success here.
  return ::CreateDirectoryA(path.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// Makes one level only and, unlike CreateFolders, returns false when the folder already exists.
bool CreateFolder(const std::string& path) { return !path.empty() && ::CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool ReplaceFileWith(const std::string& source, const std::string& target) {
  // Without the copy flag a move to another volume fails, so source and target have to be on the
  // same one. Write-through delays the return until the move has reached the disk.
  return ::MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string GetEnvironment(const char* name) {
  char buffer[32768];
  DWORD n = ::GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  // On success n excludes the terminator; when the buffer is too small it is the size needed,
  // which is why n can reach the buffer size. A missing variable and an empty one both give an
  // empty string.
  if (n == 0 || n >= sizeof(buffer)) return {};
  return std::string(buffer, n);
}

namespace {
// One argument quoted by the rules the C runtime uses to split a command
// line: backslashes are doubled only where they come before a quote.
std::string QuoteArgument(const std::string& argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // The count is known only once the next other character arrives. Before a quote, n backslashes
    // become 2n+1: one backslash and a quote turn into three backslashes and a quote, read back as
    // the original two characters. Before anything else they stay as they are, so C:\dir keeps its
    // single backslash.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes come before the closing quote, so they are doubled; otherwise the last
  // one would escape that quote and the next argument would run into this one.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}
}  // namespace

// Blocks without a time limit until the process ends and returns its exit code. A failed start or
// an unreadable code gives -1, the same value a child yields by exiting with 0xFFFFFFFF.
int RunProcessAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  // The program's path goes first on the line because the child expects its own name as argument
  // zero.
  std::string line = QuoteArgument(program);
  for (const std::string& argument : arguments) {
    line += ' ';
    line += QuoteArgument(argument);
  }
  // CreateProcessA takes a non-const, terminated command line, hence the copy into a writable
  // buffer.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Since the program is passed separately from the line, the system doesn't search the PATH
  // folders for it. No handles are inherited.
  if (!::CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return -1;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  bool known = ::GetExitCodeProcess(process.hProcess, &code) != 0;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return known ? static_cast<int>(code) : -1;
}

bool SetEnvironment(const char* name, const char* value) {
  // Both the process block (GetEnvironmentVariable) and the C runtime's copy.
  bool ok = ::SetEnvironmentVariableA(name, value) != 0;
  // The call stands left of the && so that the runtime's copy is updated even if the first step
  // failed. An empty text makes _putenv_s remove the variable, which is how a null value deletes
  // it.
  ok = (_putenv_s(name, value ? value : "") == 0) && ok;
  return ok;
}

// ---------------------------------------------------------------- registry
RegKey HiveCurrentUser() { return reinterpret_cast<RegKey>(HKEY_CURRENT_USER); }
RegKey HiveLocalMachine() { return reinterpret_cast<RegKey>(HKEY_LOCAL_MACHINE); }
RegKey HiveClassesRoot() { return reinterpret_cast<RegKey>(HKEY_CLASSES_ROOT); }

// Callers' access masks go to the system unconverted, so the layer's constants must equal the
// Windows ones.
static_assert(kKeyRead == KEY_READ && kKeyAllAccess == KEY_ALL_ACCESS);

namespace {
// Overloaded further down for ThreadHandle. The argument type picks the version, so RegKey and
// ThreadHandle must stay distinct types.
HKEY H(RegKey key) { return reinterpret_cast<HKEY>(key); }

std::atomic<RegOpenObserver> g_regOpenObserver{nullptr};

void NoteRegOpen(RegKey parent, const char* subKey, uint32_t access) {
  // Loaded once into a local, so that clearing the observer on another thread can't turn it null
  // between the test and the call.
  if (RegOpenObserver observer = g_regOpenObserver.load()) observer(parent, subKey, access);
}
}  // namespace

void SetRegOpenObserverForTesting(RegOpenObserver observer) { g_regOpenObserver.store(observer); }

// Opens the key or creates it if missing. On failure neither result nor created is written; on
// success the caller owns the key and closes it with RegCloseKey.
int32_t RegCreateKey(RegKey parent, const char* subKey, RegKey* result, bool* created, uint32_t access) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  // Reported before the system call, so the observer also hears of attempts that fail, but not of
  // calls rejected for a null result.
  NoteRegOpen(parent, subKey, access);
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG code = ::RegCreateKeyExA(H(parent), subKey ? subKey : "", 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                &key, &disposition);
  if (code != ERROR_SUCCESS) return code;
  *result = reinterpret_cast<RegKey>(key);
  if (created) *created = disposition == REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

// Like RegCreateKey, but a missing key is an error. A null subKey becomes an empty one, which
// opens the parent again under a new handle.
int32_t RegOpenKey(RegKey parent, const char* subKey, RegKey* result, uint32_t access) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  NoteRegOpen(parent, subKey, access);
  HKEY key = nullptr;
  LONG code = ::RegOpenKeyExA(H(parent), subKey ? subKey : "", 0, access, &key);
  if (code != ERROR_SUCCESS) return code;
  *result = reinterpret_cast<RegKey>(key);
  return ERROR_SUCCESS;
}

int32_t RegCloseKey(RegKey key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  return ::RegCloseKey(H(key));
}

// With null data and a size pointer the system reports just the size needed, so callers can ask
// first and then read. If the buffer is too small the code is ERROR_MORE_DATA and size again holds
// the need.
int32_t RegQueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  DWORD t = 0;
  DWORD n = size ? *size : 0;
  LONG code = ::RegQueryValueExA(H(key), name, nullptr, &t, static_cast<BYTE*>(data), size ? &n : nullptr);
  // Both outputs are written even when the query failed, so the returned code has to be checked
  // before they are used.
  if (type) *type = t;
  if (size) *size = n;
  return code;
}

// The size is in bytes and, for text types, must count the terminating zero.
int32_t RegSetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
  return ::RegSetValueExA(H(key), name, 0, type, static_cast<const BYTE*>(data), size);
}

int32_t RegDeleteValue(RegKey key, const char* name) { return ::RegDeleteValueA(H(key), name); }

// Raise index from 0 until ERROR_NO_MORE_ITEMS comes back. Deleting subkeys during such a loop
// shifts the indexes of those left. nameSize includes room for the terminator, and the length of
// the name isn't handed back.
int32_t RegEnumKey(RegKey key, uint32_t index, char* name, uint32_t nameSize) {
  DWORD n = nameSize;
  return ::RegEnumKeyExA(H(key), index, name, &n, nullptr, nullptr, nullptr, nullptr);
}

// The system refuses to delete a key that still has subkeys, so these have to go first.
int32_t RegDeleteKey(RegKey parent, const char* subKey) { return ::RegDeleteKeyA(H(parent), subKey); }

// ---------------------------------------------------------------- modules
std::string NativeLibraryName(const std::string& name) { return name; }

// Finds the module by the address of this very function, so code linked into a DLL gets the DLL
// and not the executable. The reference count isn't raised: don't pass the result to FreeLibrary.
ModuleHandle ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// A result equal to size means the path was cut. With size 10 and a longer path, n is 10 and the
// buffer holds nine characters and a terminator. A null module stands for the executable of the
// process.
uint32_t GetModuleFileName(ModuleHandle module, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  DWORD n = ::GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
  if (n >= size) buffer[size - 1] = '\0';  // older systems leave a cut text unterminated
  return n;
}

ModuleHandle LoadLibraryPath(const char* path) { return ::LoadLibraryA(path); }

ModuleHandle LoadLibrarySafeSearch(const char* name) {
  // The application folder and the system folders, never the current one.
  HMODULE module = ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // Systems without the safe-search flags: the process-wide safe search
    // mode still keeps the current folder out of the early places.
    module = ::LoadLibraryA(name);
  }
  return module;
}

// A successful find has to be paired with FreeLibrary, or the module stays loaded.
ModuleHandle FindLoadedModule(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  HMODULE module = nullptr;
  // Without the unchanged-count flag the module's count is raised for the caller.
  if (!::GetModuleHandleExA(0, name, &module)) return nullptr;
  return module;
}

bool IsModuleLoaded(const char* name) {
  // GetModuleHandleA takes no reference, so another thread may unload the module right after the
  // answer.
  return name != nullptr && *name != '\0' && ::GetModuleHandleA(name) != nullptr;
}

void* GetProcAddress(ModuleHandle module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

bool FreeLibrary(ModuleHandle module) { return module && ::FreeLibrary(static_cast<HMODULE>(module)) != 0; }

// ---------------------------------------------------------------- folders
namespace {
using ShellFolderProc = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);

// Only looks at a Shell32 that is already in the process and never loads it. The pointer is valid
// only as long as the library stays loaded.
ShellFolderProc ShellLookup() {
  HMODULE shell = ::GetModuleHandleA("Shell32.dll");
  if (shell == nullptr) return nullptr;
  return reinterpret_cast<ShellFolderProc>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetSpecialFolderPathA")));
}
}  // namespace

bool ShellFolderLookupAvailable() { return ShellLookup() != nullptr; }

// Doesn't create a missing folder, and leaves path untouched on failure.
bool ShellGetSpecialFolder(int csidl, std::string& path) {
  ShellFolderProc lookup = ShellLookup();
  if (lookup == nullptr) return false;
  char buffer[MAX_PATH + 1] = {};
  if (!lookup(nullptr, buffer, csidl, FALSE)) return false;
  path = buffer;
  return true;
}

// The shell library is loaded for this one call from the system folder and
// freed again: the library search asks the shell only when the process has
// it loaded, but the application-data folder is always wanted.
bool SystemApplicationDataFolder(std::string& path) {
  constexpr int kAppData = 0x001A;  // CSIDL_APPDATA
  HMODULE shell = ::LoadLibraryExA("Shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Systems that don't know the search flag reject it as an invalid parameter; only then is the
  // plain load tried.
  if (shell == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) shell = ::LoadLibraryA("Shell32.dll");
  if (shell == nullptr) return false;
  const auto lookup =
      reinterpret_cast<ShellFolderProc>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetSpecialFolderPathA")));
  char buffer[MAX_PATH + 1] = {};
  // TRUE lets the system create the folder if it is missing. The text lands in the local buffer,
  // so it outlives the FreeLibrary below, while lookup must not be called after it.
  const bool found = lookup != nullptr && lookup(nullptr, buffer, kAppData, TRUE) && buffer[0] != '\0';
  ::FreeLibrary(shell);
  if (!found) return false;
  path = buffer;
  return true;
}

// Program and application-data folders come from environment variables, so a change to the
// environment changes the answer. On failure path is overwritten with an empty string.
bool GetSpecialFolder(SpecialFolder folder, std::string& path) {
  const char* variable = nullptr;
  switch (folder) {
    case SpecialFolder::ProgramFiles:
      variable = "ProgramFiles";
      break;
    case SpecialFolder::CommonFiles:
      variable = "CommonProgramFiles";
      break;
    case SpecialFolder::AppData:
      variable = "APPDATA";
      break;
    case SpecialFolder::Temp:
      path = TempFolder();
      // TempFolder ends in a separator, but this method returns the folder without it: "C:\Temp\"
      // becomes "C:\Temp".
      if (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
      return !path.empty();
  }
  path = GetEnvironment(variable);
  return !path.empty();
}

std::string TempFolder() {
  char buffer[MAX_PATH + 2] = {};
  DWORD n = ::GetTempPathA(sizeof(buffer), buffer);
  // As with GetEnvironment, n at or above the buffer size means the text didn't fit. The fallback
  // also ends in a backslash, so callers see the same form.
  if (n == 0 || n >= sizeof(buffer)) return "C:\\Windows\\Temp\\";
  return std::string(buffer, n);
}

// The zero passed as number makes the system choose an unused name and create an empty file under
// it, which reserves the name. The caller has to remove that file. At most the first three
// characters of prefix are used.
bool CreateTempFileName(const std::string& folder, const char* prefix, std::string& path) {
  char buffer[MAX_PATH] = {};
  std::string base = folder.empty() ? TempFolder() : folder;
  if (::GetTempFileNameA(base.c_str(), prefix ? prefix : "", 0, buffer) == 0) return false;
  path = buffer;
  return true;
}

// ---------------------------------------------------------------- memory
void* VirtualAllocate(size_t size) {
  // A null result thus means either an empty request or a failed one. Fresh pages are filled with
  // zeros.
  if (size == 0) return nullptr;
  return ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

// The size is ignored because MEM_RELEASE demands 0 and frees the whole reservation. The address
// must be the exact start returned by VirtualAllocate.
void VirtualRelease(void* address, size_t) {
  if (address) ::VirtualFree(address, 0, MEM_RELEASE);
}

size_t VirtualPageSize() {
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  return system.dwPageSize;
}

// A block is released only whole on this system, and its pages cannot be
// moved to another block: the pool serves from whole blocks alone.
bool CanMoveVirtualPages() { return false; }
bool VirtualMove(void*, size_t, void*) { return false; }

// ---------------------------------------------------------------- process
uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }
uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

// True for the caller that created the name, false for later ones and on failure. It doesn't wait
// for anything, unlike RunNamedOnce.
bool CreateNamedOnceGuard(const char* name) {
  // The handle is kept for the life of the process: the guard is the mutex.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return false;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return false;
  }
  return true;
}

namespace {
std::atomic<OnceWaitObserver> g_onceWaitObserver{nullptr};
}  // namespace

void SetOnceWaitObserverForTesting(OnceWaitObserver observer) { g_onceWaitObserver.store(observer); }

// Returns true only to the caller that ran body. Others wait for that run to end and get false,
// and false also means that the mutex couldn't be opened, in which case body hasn't run.
bool RunNamedOnce(const char* name, const std::function<void()>& body) {
  // Created owned: whoever creates the mutex holds it from that moment, so
  // no caller can see the name without the run being under way or done.
  HANDLE mutex = ::CreateMutexA(nullptr, TRUE, name);
  if (mutex == nullptr) return false;
  if (::GetLastError() != ERROR_ALREADY_EXISTS) {
    // The handle stays open for the life of the process: the name must last.
    struct Release {
      HANDLE mutex;
      // A destructor does the release so that waiters are let go even if body throws. The name
      // stays taken in that case too, so later callers don't run body again.
      ~Release() { ::ReleaseMutex(mutex); }
    } release{mutex};
    body();
    return true;
  }
  // Held while the run is under way: waiting for it is waiting for its end.
  // The thread of the run itself owns it already and passes at once.
  if (OnceWaitObserver observer = g_onceWaitObserver.load()) observer(name);
  const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
  // A successful wait gives this thread one more hold on the mutex, which must be given back. For
  // a nested call from within body this undoes just the inner hold. An abandoned mutex is owned as
  // well: its former holder ended without releasing it.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  return false;
}

struct MachineMutex::Impl {
  HANDLE mutex = nullptr;
  // Set while this object has the mutex, so that repeated Acquire calls don't pile up system holds
  // that a single Release wouldn't undo.
  bool held = false;
};

MachineMutex::MachineMutex(const std::string& name) : m_impl(std::make_unique<Impl>()) {
  std::string objectName = "Global\\VyrVS_mutex_" + name;
  m_impl->mutex = ::CreateMutexA(nullptr, FALSE, objectName.c_str());
  if (m_impl->mutex == nullptr) {
    objectName = "Local\\VyrVS_mutex_" + name;  // no right to the global namespace
    m_impl->mutex = ::CreateMutexA(nullptr, FALSE, objectName.c_str());
  }
}

// The hold is given up before the handle is closed, since closing alone doesn't release a mutex.
MachineMutex::~MachineMutex() {
  Release();
  if (m_impl->mutex) ::CloseHandle(m_impl->mutex);
}

// A timeout of 0 only tests, and 0xFFFFFFFF waits without limit. The system ties ownership to the
// thread, so Release has to be called on the thread that acquired. After a failed construction the
// result is false at once.
bool MachineMutex::Acquire(uint32_t timeoutMs) {
  if (m_impl->mutex == nullptr) return false;
  if (m_impl->held) return true;
  DWORD result = ::WaitForSingleObject(m_impl->mutex, timeoutMs == 0xFFFFFFFFu ? INFINITE : timeoutMs);
  // An abandoned mutex counts as acquired, but the data it guards may have been left half changed
  // by the holder that ended.
  m_impl->held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  return m_impl->held;
}

void MachineMutex::Release() {
  if (m_impl && m_impl->held) {
    ::ReleaseMutex(m_impl->mutex);
    m_impl->held = false;
  }
}

// ---------------------------------------------------------------- threads
// A thread handle is the system's own handle. The name calls exist from
// Windows 10 on and are looked up at run time, so older systems run without
// thread names.
namespace {

std::atomic<bool> g_raiseFails{false};

// Carries the two values through the single pointer a system thread receives. It belongs to
// StartThread until the thread is created, then to ThreadTrampoline.
struct StartBlock {
  ThreadProc proc;
  void* argument;
};

DWORD WINAPI ThreadTrampoline(LPVOID raw) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
  const ThreadProc proc = block->proc;
  void* const argument = block->argument;
  // Freed before proc runs, so the block doesn't leak if proc ends the thread without returning.
  block.reset();
  return proc(argument);
}

HANDLE H(ThreadHandle thread) { return reinterpret_cast<HANDLE>(thread); }

using SetDescriptionProc = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescriptionProc = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <typename Proc>
Proc KernelProc(const char* name) {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<Proc>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

ThreadHandle StartThread(ThreadProc proc, void* argument) {
  if (proc == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* block = new StartBlock{proc, argument};
  HANDLE thread = ::CreateThread(nullptr, 0, &ThreadTrampoline, block, 0, nullptr);
  if (thread == nullptr) {
    // Saved and put back because freeing the block may change the last error the caller wants to
    // read.
    const DWORD error = ::GetLastError();
    delete block;
    ::SetLastError(error);
  }
  return reinterpret_cast<ThreadHandle>(thread);
}

// Null entries are skipped, and with no handles left the result is true at once. The handles stay
// open; CloseThread is still needed for each. The system rejects a group that holds the same
// handle twice.
bool WaitForThreads(const ThreadHandle* threads, size_t count) {
  if (threads == nullptr && count != 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::vector<HANDLE> handles;
  for (size_t i = 0; i < count; ++i) {
    if (threads[i] != nullptr) handles.push_back(H(threads[i]));
  }
  // One wait takes at most MAXIMUM_WAIT_OBJECTS handles; waiting for all of
  // every group in turn is waiting for all.
  for (size_t first = 0; first < handles.size(); first += MAXIMUM_WAIT_OBJECTS) {
    // With the limit of 64, 130 handles are waited for in groups of 64, 64 and 2.
    const DWORD group = static_cast<DWORD>(std::min<size_t>(handles.size() - first, MAXIMUM_WAIT_OBJECTS));
    const DWORD result = ::WaitForMultipleObjects(group, handles.data() + first, TRUE, INFINITE);
    // Success codes lie from WAIT_OBJECT_0 up to group - 1 above it. WAIT_FAILED is far larger and
    // lands here, leaving later groups unwaited.
    if (result >= WAIT_OBJECT_0 + group) return false;
  }
  return true;
}

bool CloseThread(ThreadHandle thread) {
  if (thread == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ::CloseHandle(H(thread)) != 0;
}

// The handle's value, not the system's thread id. The system may reuse it once the handle is
// closed.
uint64_t ThreadLogIdentity(ThreadHandle thread) { return reinterpret_cast<uintptr_t>(thread); }

bool SetThreadName(ThreadHandle thread, const char* name) {
  // Looked up once, on the first call, and kept for the process, even when the result is null.
  static const auto setDescription = KernelProc<SetDescriptionProc>("SetThreadDescription");
  if (thread == nullptr || name == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (setDescription == nullptr) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  // A length of -1 makes the count include the terminator, so "io" needs 3 and the vector ends up
  // terminated.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(length));
  ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
  return SUCCEEDED(setDescription(H(thread), wide.data()));
}

std::string GetThreadName(ThreadHandle thread) {
  static const auto getDescription = KernelProc<GetDescriptionProc>("GetThreadDescription");
  if (thread == nullptr || getDescription == nullptr) return {};
  PWSTR wide = nullptr;
  if (FAILED(getDescription(H(thread), &wide)) || wide == nullptr) return {};
  std::string name;
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The length includes the terminator: "abc" gives 4, the text is written with its zero and then
  // cut to 3. A length of 1 is an empty name, and 0 a failed conversion; both return an empty
  // string.
  if (length > 1) {
    name.resize(static_cast<size_t>(length));
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, name.data(), length, nullptr, nullptr);
    name.resize(static_cast<size_t>(length - 1));
  }
  ::LocalFree(wide);
  return name;
}

bool RaiseThreadPriority(ThreadHandle thread) {
  if (thread == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Test switch: fails the way a refused request would, without touching the thread. A null handle
  // is still reported as such, as it is checked first.
  if (g_raiseFails.load()) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return ::SetThreadPriority(H(thread), THREAD_PRIORITY_HIGHEST) != 0;
}

void SetThreadRaiseFailsForTesting(bool fails) { g_raiseFails.store(fails); }

}  // namespace vyr::platform

#endif  // _WIN32
