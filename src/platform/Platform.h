// The one place that knows the operating system.
//
// Everything above this layer is portable C++20. The layer speaks the Win32
// vocabulary (registry result codes, module handles, last-error values) on
// both platforms, so the callers' logic is the same on Windows and POSIX:
// a Win32 implementation (PlatformWin32.cpp) forwards to the system, and a
// POSIX implementation (PlatformPosix.cpp) emulates what the system needs
// (a file-backed registry, dlopen-based modules, a thread-local last error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyr::platform {

// ---------------------------------------------------------------- errors
// Win32 error codes, used as results on both platforms.
constexpr int32_t kErrorSuccess = 0;
constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorNotEnoughMemory = 8;
constexpr int32_t kErrorInvalidParameter = 87;
constexpr int32_t kErrorInsufficientBuffer = 122;
constexpr int32_t kErrorModNotFound = 126;
constexpr int32_t kErrorProcNotFound = 127;
constexpr int32_t kErrorAlreadyExists = 183;
constexpr int32_t kErrorMoreData = 234;
constexpr int32_t kErrorNoMoreItems = 259;

// The calling thread's last-error value (GetLastError / SetLastError).
uint32_t GetLastErrorValue();
void SetLastErrorValue(uint32_t value);

// ---------------------------------------------------------------- paths
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif
constexpr size_t kMaxPath = 260;

// True for every character that separates folders on this platform
// ('\\' and '/' on Windows, '/' on POSIX).
bool IsPathSeparator(char c);
bool ContainsPathSeparator(const char* path);
// The file part of a path ("C:\\a\\b.c.dll" -> "b.c.dll").
std::string FileTitle(const std::string& path);
// The folder part of a path with its trailing separator ("" when none).
std::string FolderOf(const std::string& path);
// folder + separator + name, adding the separator only when missing.
std::string JoinPath(const std::string& folder, const std::string& name);
bool FileExists(const std::string& path);
bool RemoveFile(const std::string& path);
bool CreateFolders(const std::string& path);
// Creates one folder whose parent exists; false when it cannot be made
// (also when something of that name is already there).
bool CreateFolder(const std::string& path);
// Puts `source` in the place of `target`, replacing a file of that name in
// one step, so a reader finds either the old file or the new one whole.
bool ReplaceFileWith(const std::string& source, const std::string& target);

// ---------------------------------------------------------------- registry
using RegKey = struct RegKeyImpl*;

RegKey HiveCurrentUser();
RegKey HiveLocalMachine();
RegKey HiveClassesRoot();

enum RegType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

// The access asked for a key, as the system's access masks. A key opened
// for reading refuses to set or delete values and to create sub-keys
// (kErrorAccessDenied); a caller that only reads asks for reading, which a
// machine-wide key grants to a host that does not run elevated.
constexpr uint32_t kKeyRead = 0x20019;       // KEY_READ
constexpr uint32_t kKeyAllAccess = 0xF003F;  // KEY_ALL_ACCESS

// Open the sub-key, creating it (and its parents) when missing. `created`
// (optional) tells whether the key did not exist before.
int32_t RegCreateKey(RegKey parent, const char* subKey, RegKey* result, bool* created = nullptr,
                     uint32_t access = kKeyAllAccess);
// Open an existing sub-key; kErrorFileNotFound when it is missing.
int32_t RegOpenKey(RegKey parent, const char* subKey, RegKey* result, uint32_t access = kKeyAllAccess);
// Test seam: told of every key that RegCreateKey or RegOpenKey is about to
// open, with the access mask handed to the system. Null: nobody.
using RegOpenObserver = void (*)(RegKey parent, const char* subKey, uint32_t access);
void SetRegOpenObserverForTesting(RegOpenObserver observer);
int32_t RegCloseKey(RegKey key);
// Reads a value. With data == nullptr only type and size are answered.
// When the buffer is too small: kErrorMoreData and *size = the size needed.
// Value names are case-insensitive; nullptr or "" names the default value.
int32_t RegQueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size);
int32_t RegSetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size);
int32_t RegDeleteValue(RegKey key, const char* name);
// Name of the sub-key at `index` (sorted); kErrorNoMoreItems past the end.
int32_t RegEnumKey(RegKey key, uint32_t index, char* name, uint32_t nameSize);
// Deletes a sub-key that has no sub-keys of its own.
int32_t RegDeleteKey(RegKey parent, const char* subKey);

// ---------------------------------------------------------------- modules
using ModuleHandle = void*;

// The module (DLL / shared object / executable) that contains this code.
ModuleHandle ThisModule();
// Full path of a module; 0 on failure, else the length written (a result of
// `size` or more means the buffer was too small and the text was cut).
uint32_t GetModuleFileName(ModuleHandle module, char* buffer, uint32_t size);
// Loads a library by path, or by bare name through the system's search
// order. A ".dll" name is mapped to "lib<title>.so" on POSIX.
ModuleHandle LoadLibraryPath(const char* path);
// Loads a bare name through the system's search order with the safe search
// flags (no current directory) where the platform has them.
ModuleHandle LoadLibrarySafeSearch(const char* name);
// The module of that file name when it is already loaded, else null. The
// handle carries a reference of the caller's own, taken while the module is
// found, so another thread that unloads its copy meanwhile cannot leave the
// caller with the handle of a module that is gone; FreeLibrary gives it back.
ModuleHandle FindLoadedModule(const char* name);
// Whether a module of that file name is loaded now: a probe that keeps
// nothing (its answer may be out of date as soon as it is given).
bool IsModuleLoaded(const char* name);
void* GetProcAddress(ModuleHandle module, const char* name);
bool FreeLibrary(ModuleHandle module);
// The file name the system uses on disk for a library named as on Windows
// ("vyrjournal.dll" -> "libvyrjournal.so" on POSIX, unchanged on Windows).
std::string NativeLibraryName(const std::string& name);

// ---------------------------------------------------------------- folders
enum class SpecialFolder { ProgramFiles, CommonFiles, AppData, Temp };
// Program files, common files and application data come from the
// environment on POSIX (VYRVS_PROGRAM_FILES, VYRVS_COMMON_FILES,
// VYRVS_APPDATA, with folders under the home directory as fallback).
bool GetSpecialFolder(SpecialFolder folder, std::string& path);
// The shell's special-folder lookup, only when the shell library is already
// loaded in the process (never on POSIX). `csidl` is the shell's folder id.
bool ShellFolderLookupAvailable();
bool ShellGetSpecialFolder(int csidl, std::string& path);
// The user's application-data folder, made when it is missing. Windows
// loads the shell library for the call and asks it (CSIDL_APPDATA, folder
// creation on); POSIX takes VYRVS_APPDATA, else $XDG_DATA_HOME, else
// ~/.local/share. False, with `path` untouched, when there is none.
bool LookupApplicationDataFolder(std::string& path);
// The system's answer alone, without the test seam below.
bool SystemApplicationDataFolder(std::string& path);
// Test seam: while set, LookupApplicationDataFolder answers what `lookup`
// answers. Null restores the system's lookup.
using ApplicationDataLookup = bool (*)(std::string& path);
void SetApplicationDataLookupForTesting(ApplicationDataLookup lookup);
// The temporary folder, with its trailing separator.
std::string TempFolder();
// Creates a new empty file with a unique name in `folder` and answers its
// path (GetTempFileName rules: prefix of at most three characters).
bool CreateTempFileName(const std::string& folder, const char* prefix, std::string& path);

// ---------------------------------------------------------------- memory
// Large blocks straight from the system's virtual memory (zero-filled).
void* VirtualAllocate(size_t size);
void VirtualRelease(void* address, size_t size);
// The system's page size: blocks from VirtualAllocate span whole pages.
size_t VirtualPageSize();
// Whether VirtualMove can move pages on this system.
bool CanMoveVirtualPages();
// Moves the pages of [from, from + size) to [to, to + size), both
// page-aligned, `size` a whole number of pages, inside blocks from
// VirtualAllocate: the memory keeps what it holds (nothing is copied or
// faulted in again), what was at `to` goes, and `from` is no longer mapped.
// False when the system refused (or cannot move pages): the pages of
// `from` may then be partly moved, so the caller gives that range back
// with VirtualRelease; `to` stays usable memory either way.
bool VirtualMove(void* from, size_t size, void* to);

// ---------------------------------------------------------------- process
uint32_t CurrentProcessId();
uint32_t CurrentThreadId();
// A process-wide named guard for one-time start-up. True when this call
// created it; false when a guard of that name already existed.
bool CreateNamedOnceGuard(const char* name);
// A process-wide one-time run under a name, as std::call_once does it: the
// first caller runs `body`; a caller on another thread that comes while the
// body runs waits until it has finished, and every later caller returns at
// once. A call from within the body on its own thread returns at once too.
// True for the caller that ran the body. On Windows the guard is a named
// mutex held while the body runs, shared by every module of the process; a
// name taken by CreateNamedOnceGuard counts as run.
bool RunNamedOnce(const char* name, const std::function<void()>& body);
// Test seam: told the name when a caller of RunNamedOnce finds the run taken
// by another caller and is about to wait for its end (on Windows also when
// the run has already ended: the mutex does not tell). Null: nobody.
using OnceWaitObserver = void (*)(const char* name);
void SetOnceWaitObserverForTesting(OnceWaitObserver observer);

// One machine-wide mutual exclusion of a name: a named kernel mutex on
// Windows, a lock file held with flock on POSIX. Locks taken by threads of
// one process on one name exclude each other as well.
class MachineMutex {
 public:
  explicit MachineMutex(const std::string& name);
  ~MachineMutex();
  MachineMutex(const MachineMutex&) = delete;
  MachineMutex& operator=(const MachineMutex&) = delete;

  // Waits at most `timeoutMs` (0xFFFFFFFF: no limit); true once held.
  bool Acquire(uint32_t timeoutMs);
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Starts a program with the given arguments (no command interpreter in
// between) and waits for it to end: its exit code, or -1 when it could not
// be started.
int RunProcessAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Reads an environment variable; empty when unset.
std::string GetEnvironment(const char* name);
// Sets a variable of this process; a null value removes it.
bool SetEnvironment(const char* name, const char* value);

// ---------------------------------------------------------------- clock
// Milliseconds since an arbitrary start, wrapping at 32 bits like the
// system's tick count: callers compare two ticks by unsigned difference.
uint32_t TickCount();
// Suspends the calling thread for at least that many milliseconds of the
// same clock.
void SleepMilliseconds(uint32_t milliseconds);
// Test seam, a virtual clock: while a source is set, TickCount answers what
// it gives and SleepMilliseconds passes no time of its own but hands its
// milliseconds to `advance` (which moves the virtual clock on; without one
// a sleep returns at once). Null restores the system clock.
using TickSource = uint32_t (*)();
using ClockAdvance = void (*)(uint32_t milliseconds);
void SetTickSourceForTesting(TickSource source, ClockAdvance advance = nullptr);

// The local time of day, for names of files a person looks for.
struct TimeOfDay {
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  uint32_t millisecond;
};
TimeOfDay LocalTimeOfDay();
// The local date and time of day, for time stamps a person reads. Safe to
// call from any thread at once.
struct DateTime {
  uint32_t year;
  uint32_t month;  // 1 to 12
  uint32_t day;    // 1 to 31
  TimeOfDay time;
};
DateTime LocalDateTime();
// The local date and time in whole seconds since 1 January 1601, the
// system's file-time epoch (file time / 10^7): what a stamp is compared
// with when it must outlast the process.
uint64_t LocalTimeInSeconds();
// Test seam: while set, LocalTimeInSeconds answers what `source` gives.
// Null restores the system's clock.
using LocalSecondsSource = uint64_t (*)();
void SetLocalSecondsSourceForTesting(LocalSecondsSource source);

// ---------------------------------------------------------------- threads
// A thread started by this layer. It stays valid until CloseThread, also
// after the thread has ended.
using ThreadHandle = struct ThreadImpl*;
// The body of a thread; what it answers is the thread's exit code.
using ThreadProc = uint32_t (*)(void* argument);

// Starts `proc(argument)` at once on a new thread with the system's default
// stack and security; null (and the last error set) when it cannot start.
ThreadHandle StartThread(ThreadProc proc, void* argument);
// Waits without a time limit until every given thread has ended, including
// its thread-exit work; null entries are skipped. False when a handle cannot
// be waited for (a thread waiting for itself, a broken handle).
bool WaitForThreads(const ThreadHandle* threads, size_t count);
// Releases the handle. A thread that still runs goes on unwaited.
bool CloseThread(ThreadHandle thread);
// The value that stands for the thread in log lines: the handle itself on
// Windows; on POSIX, which has no handles, the kernel's thread id, the one
// the log's records show for that thread.
uint64_t ThreadLogIdentity(ThreadHandle thread);
// The name the system's tools and debuggers show for the thread (POSIX
// keeps its first 15 characters, and has none left once it has ended).
// Empty when it has none, or where the system cannot name threads.
bool SetThreadName(ThreadHandle thread, const char* name);
std::string GetThreadName(ThreadHandle thread);
// Raises the thread to the highest priority of the ordinary scheduler, never
// to a real-time class. On POSIX, where an unprivileged process may not
// raise a thread, the highest priority it may set is taken, possibly the one
// the thread has, and that counts as success. A thread that has already
// ended has nothing left to raise: success as well.
bool RaiseThreadPriority(ThreadHandle thread);
// Test seam: while set, every raise fails with kErrorAccessDenied.
void SetThreadRaiseFailsForTesting(bool fails);

// ---------------------------------------------------------------- file chooser
// The system's dialog in which a user picks an existing file to open, and
// its message box, both modal and without an owner window. POSIX has
// neither: no file is ever chosen there, and a message goes to the error
// stream. Tests put a chooser of their own in place of both.
struct FileTypeFilter {
  std::string description;  // "log files"
  std::string pattern;      // "*.log"
};
struct OpenFileRequest {
  std::string title;
  std::vector<FileTypeFilter> filters;
  std::string proposedName;  // offered in the name field; no initial folder
};
// True with the chosen path. False when no file was chosen, with the
// dialog's extended error code (0 when the user cancelled).
bool ChooseFileToOpen(const OpenFileRequest& request, std::string& path, uint32_t& errorCode);
void ShowMessageBox(const std::string& text);
// The system's message text for an error code, without its line end
// (empty when the system has none).
std::string SystemMessageText(uint32_t code);

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual bool ChooseFileToOpen(const OpenFileRequest& request, std::string& path, uint32_t& errorCode) = 0;
  virtual void ShowMessageBox(const std::string& text) = 0;
};
// Test seam: while set, `chooser` answers in place of the system's dialog
// and message box. Null restores them.
void SetFileChooserForTesting(FileChooser* chooser);

}  // namespace vyr::platform
