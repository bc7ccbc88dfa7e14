// The process-wide log object and the binding of the log library.
#include "foundation/log/LogFile.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "foundation/log/LogBinding.h"
#include "foundation/system/RegistryKey.h"
#include "foundation/system/VyrLibrary.h"

namespace platform = vyr::platform;

// ---------------------------------------------------------------- binding

// The real library: vyrjournal, found by the log-library loader.
class CTrace::ModuleSource : public CTrace::EntryPointSource {
 public:
  ~ModuleSource() override {
    if (m_hModule) platform::FreeLibrary(m_hModule);
  }
  bool Load() override {
    m_hModule = LoadJournalLibrary();
    return m_hModule != nullptr;
  }
  void* Resolve(const char* name) override { return platform::GetProcAddress(m_hModule, name); }

 private:
  platform::ModuleHandle m_hModule = nullptr;
};

CTrace::CTrace() : m_source(new ModuleSource), m_ownedSource(m_source) {}
CTrace::CTrace(EntryPointSource* source) : m_source(source) {}

CTrace::~CTrace() {
  void* handle = m_hInfo.exchange(nullptr);
  if (handle && m_pfnReleaseInfoHandle) m_pfnReleaseInfoHandle(handle);
  delete m_ownedSource;
}

bool CTrace::Init() {
  std::call_once(m_once, [this] { Bind(); });
  return IsBound();
}

void CTrace::Bind() {
  if (!m_source->Load()) return;
  // Stops at the first missing entry point; the ones before stay set.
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

bool CTrace::IsLevelEnabled(uint32_t level) {
  CLastErrorGuard keepLastError;
  if (!IsBound() || m_pfnWriteLog == nullptr) return true;
  return m_pfnWriteLog(m_hInfo.load(std::memory_order_acquire), nullptr, level | kVyrJournalLevelQuery) != 0;
}

bool CTrace::Deliver(uint32_t level, const char* text) {
  if (!Init()) return false;
  void* handle = m_hInfo.load(std::memory_order_acquire);
  if (m_pfnGetThreadName(handle, nullptr, 0, 0) == 0) m_pfnSetThreadName(handle, "Driver", 0);
  return m_pfnWriteLog(handle, text, level) == 0;
}

bool CTrace::VWriteLine(uint32_t level, const char* format, va_list args) {
  CLastErrorGuard keepLastError;
  if (!IsLevelEnabled(level)) return false;
  char line[CLogFile::kLineBufferSize];
  // A longer text is cut at the end of the buffer.
  if (std::vsnprintf(line, sizeof(line), format, args) < 0) return false;
  return Deliver(level, line);
}

bool CTrace::WriteText(uint32_t level, const char* text) {
  CLastErrorGuard keepLastError;
  if (text == nullptr || !IsLevelEnabled(level)) return false;
  return Deliver(level, text);
}

bool CTrace::SetThreadName(const char* name) {
  CLastErrorGuard keepLastError;
  if (!Init()) return true;
  return m_pfnSetThreadName(m_hInfo.load(std::memory_order_acquire), name, 0) != 0;
}

bool CTrace::RemoveThreadName() {
  CLastErrorGuard keepLastError;
  if (!Init()) return true;
  m_pfnRemoveThreadName(m_hInfo.load(std::memory_order_acquire), 0);
  return true;
}

bool CTrace::GetLogFolder(char* buffer, uint32_t size) {
  CLastErrorGuard keepLastError;
  Init();
  if (m_pfnGetLogPath == nullptr || buffer == nullptr || size == 0) return false;
  if (m_pfnGetLogPath(buffer, size) == 0) return false;
  buffer[size - 1] = '\0';
  return true;
}

// ---------------------------------------------------------------- log object
namespace {

CTrace& GlobalTrace() {
  static CTrace trace;
  return trace;
}

std::atomic<CLogFile*> g_instance{nullptr};
std::mutex g_instanceMutex;

struct TestSink {
  std::atomic<CLogFile::LineSink> sink{nullptr};
  std::atomic<void*> context{nullptr};
} g_testSink;

bool SinkLine(uint32_t level, const char* format, va_list args) {
  CLastErrorGuard keepLastError;
  char line[CLogFile::kLineBufferSize];
  if (std::vsnprintf(line, sizeof(line), format, args) < 0) return false;
  g_testSink.sink.load()(g_testSink.context.load(), level, line);
  return true;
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
  if (g_testSink.sink.load()) return SinkLine(level, format, args);
  return GlobalTrace().VWriteLine(level, format, args);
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
  if (LineSink sink = g_testSink.sink.load()) {
    if (text) sink(g_testSink.context.load(), level, text);
    return text != nullptr;
  }
  return GlobalTrace().WriteText(level, text);
}

bool CLogFile::IsLevelEnabled(uint32_t level) {
  if (g_testSink.sink.load()) return true;
  return GlobalTrace().IsLevelEnabled(level);
}
bool CLogFile::IsInfoEnabled() { return IsLevelEnabled(kLevelInfo); }
bool CLogFile::IsErrorEnabled() { return IsLevelEnabled(kLevelError); }

bool CLogFile::SetThreadName(const char* name) { return GlobalTrace().SetThreadName(name); }
bool CLogFile::RemoveThreadName() { return GlobalTrace().RemoveThreadName(); }

bool CLogFile::SetLogPath(const char* fileName) {
  CLastErrorGuard keepLastError;
  char folder[kVyrJournalPathSize] = {};
  if (fileName == nullptr || !GlobalTrace().GetLogFolder(folder, sizeof(folder))) return false;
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
