// The process-wide log object and the binding of the log library.
//
// The library is bound once per process: the first operation that needs it
// loads vyrjournal and resolves its seven entry points. When the library is
// missing or incomplete the answer is remembered, so a process without it
// does not repeat the whole library search (registry reads included) on
// every line of every thread.
#include "foundation/LogFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "foundation/RegistryKey.h"
#include "foundation/VyrLibrary.h"
#include "platform/Platform.h"
#include "runtime/vyrjournal/VyrJournalApi.h"

namespace platform = vyr::platform;

namespace {

// Binds the log library at run time and holds what it handed out.
class CTrace {
 public:
  CTrace() = default;
  virtual ~CTrace();

  // True when bound. The binding is attempted once per process.
  bool Init();
  bool IsBound() const { return m_hInfo.load(std::memory_order_acquire) != nullptr; }
  void* Handle() const { return m_hInfo.load(std::memory_order_acquire); }

  PFN_VyrInfoCreateInfoHandle m_pfnCreateInfoHandle = nullptr;
  PFN_VyrInfoReleaseInfoHandle m_pfnReleaseInfoHandle = nullptr;
  PFN_VyrInfoWriteLogA m_pfnWriteLog = nullptr;
  PFN_VyrInfoGetLogPathA m_pfnGetLogPath = nullptr;
  PFN_VyrInfoSetThreadNameA m_pfnSetThreadName = nullptr;
  PFN_VyrInfoGetThreadNameA m_pfnGetThreadName = nullptr;
  PFN_VyrInfoRemoveThreadName m_pfnRemoveThreadName = nullptr;

 private:
  void Bind();
  template <typename T>
  bool Resolve(T& slot, const char* name) {
    slot = reinterpret_cast<T>(platform::GetProcAddress(m_hModule, name));
    return slot != nullptr;
  }

  std::once_flag m_once;
  platform::ModuleHandle m_hModule = nullptr;
  std::atomic<void*> m_hInfo{nullptr};
};

CTrace g_trace;
std::atomic<CLogFile*> g_instance{nullptr};
std::mutex g_instanceMutex;

struct TestSink {
  std::atomic<CLogFile::LineSink> sink{nullptr};
  std::atomic<void*> context{nullptr};
} g_testSink;

CTrace::~CTrace() {
  void* handle = m_hInfo.exchange(nullptr);
  if (handle && m_pfnReleaseInfoHandle) m_pfnReleaseInfoHandle(handle);
  if (m_hModule) platform::FreeLibrary(m_hModule);
}

bool CTrace::Init() {
  std::call_once(m_once, [this] { Bind(); });
  return IsBound();
}

void CTrace::Bind() {
  m_hModule = LoadJournalLibrary();
  if (m_hModule == nullptr) return;
  // The ones resolved before a missing one stay set.
  if (!Resolve(m_pfnCreateInfoHandle, "VyrInfoCreateInfoHandle") ||
      !Resolve(m_pfnReleaseInfoHandle, "VyrInfoReleaseInfoHandle") ||
      !Resolve(m_pfnRemoveThreadName, "VyrInfoRemoveThreadName") || !Resolve(m_pfnWriteLog, "VyrInfoWriteLogA") ||
      !Resolve(m_pfnGetLogPath, "VyrInfoGetLogPathA") || !Resolve(m_pfnSetThreadName, "VyrInfoSetThreadNameA") ||
      !Resolve(m_pfnGetThreadName, "VyrInfoGetThreadNameA")) {
    return;
  }
  platform::ModuleHandle self = GetInstanceHandle();
  if (self == nullptr) self = platform::ThisModule();
  m_hInfo.store(m_pfnCreateInfoHandle(self), std::memory_order_release);
}

// Answers whether a level is recorded without binding: true while nothing
// is bound, so the first line of a process is always formatted.
bool AskLevel(uint32_t level) {
  if (g_testSink.sink.load()) return true;
  if (!g_trace.IsBound() || g_trace.m_pfnWriteLog == nullptr) return true;
  return g_trace.m_pfnWriteLog(g_trace.Handle(), nullptr, level | kVyrJournalLevelQuery) != 0;
}

// Hands one finished line to the library (or the test sink).
bool Deliver(uint32_t level, const char* text) {
  if (CLogFile::LineSink sink = g_testSink.sink.load()) {
    sink(g_testSink.context.load(), level, text);
    return true;
  }
  if (!g_trace.Init()) return false;
  void* handle = g_trace.Handle();
  if (g_trace.m_pfnGetThreadName(handle, nullptr, 0, 0) == 0) g_trace.m_pfnSetThreadName(handle, "Driver", 0);
  return g_trace.m_pfnWriteLog(handle, text, level) == 0;
}

}  // namespace

CLastErrorGuard::CLastErrorGuard() : m_dwLastError(platform::GetLastErrorValue()) {}
CLastErrorGuard::~CLastErrorGuard() { platform::SetLastErrorValue(m_dwLastError); }

CLogFile::CLogFile() { m_szLogPath[0] = '\0'; }

CLogFile* CLogFile::GetInstance() {
  CLogFile* instance = g_instance.load(std::memory_order_acquire);
  if (instance) return instance;
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  instance = g_instance.load(std::memory_order_relaxed);
  if (instance == nullptr) {
    instance = new (std::nothrow) CLogFile();
    g_instance.store(instance, std::memory_order_release);
  }
  return instance;
}

void CLogFile::DeleteInstance() {
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  delete g_instance.exchange(nullptr);
}

bool CLogFile::VPrintfLevel(uint32_t level, const char* format, va_list args) {
  CLastErrorGuard keepLastError;
  if (!AskLevel(level)) return false;
  char line[kLineBufferSize];
  // A longer text is cut at the buffer's end.
  int n = std::vsnprintf(line, sizeof(line), format, args);
  if (n < 0) return false;
  return Deliver(level, line);
}

bool CLogFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool written = VPrintfLevel(kLevelInfo, format, args);
  va_end(args);
  return written;
}

bool CLogFile::VPrintfError(const char* format, va_list args) { return VPrintfLevel(kLevelError, format, args); }

bool CLogFile::WriteText(uint32_t level, const char* text) {
  CLastErrorGuard keepLastError;
  if (text == nullptr || !AskLevel(level)) return false;
  return Deliver(level, text);
}

bool CLogFile::IsLevelEnabled(uint32_t level) {
  CLastErrorGuard keepLastError;
  return AskLevel(level);
}
bool CLogFile::IsInfoEnabled() { return IsLevelEnabled(kLevelInfo); }
bool CLogFile::IsErrorEnabled() { return IsLevelEnabled(kLevelError); }

bool CLogFile::SetThreadName(const char* name) {
  CLastErrorGuard keepLastError;
  if (!g_trace.Init()) return true;
  return g_trace.m_pfnSetThreadName(g_trace.Handle(), name, 0) != 0;
}

bool CLogFile::RemoveThreadName() {
  CLastErrorGuard keepLastError;
  if (!g_trace.Init()) return true;
  g_trace.m_pfnRemoveThreadName(g_trace.Handle(), 0);
  return true;
}

bool CLogFile::SetLogPath(const char* fileName) {
  CLastErrorGuard keepLastError;
  g_trace.Init();
  if (g_trace.m_pfnGetLogPath == nullptr || fileName == nullptr) return false;
  char folder[kVyrJournalPathSize] = {};
  if (g_trace.m_pfnGetLogPath(folder, sizeof(folder)) == 0) return false;
  folder[sizeof(folder) - 1] = '\0';
  std::string path = platform::JoinPath(folder, fileName);
  if (path.size() >= sizeof(m_szLogPath)) return false;  // refuse a path that does not fit
  std::memcpy(m_szLogPath, path.c_str(), path.size() + 1);
  return true;
}

void CLogFile::SetLineSinkForTesting(LineSink sink, void* context) {
  g_testSink.context.store(context);
  g_testSink.sink.store(sink);
}

bool LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool written = CLogFile::VPrintfError(format, args);
  va_end(args);
  return written;
}
