// The process-wide log object.
#include "foundation/log/LogFile.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "foundation/base/LastErrorGuard.h"
#include "foundation/log/Trace.h"

namespace platform = vyr::platform;

// ---------------------------------------------------------------- log object
namespace {

// Never destroyed: on POSIX the exit handlers run the static destructors
// before the module's unload hook, which still removes the thread's name.
CTrace& GlobalTrace() {
  static CTrace* trace = new CTrace;
  return *trace;
}

// Read without the lock on the fast path; creation and deletion change it under g_instanceMutex.
std::atomic<CLogFile*> g_instance{nullptr};
std::mutex g_instanceMutex;

struct TestSink {
  std::atomic<CLogFile::LineSink> sink{nullptr};
  std::atomic<void*> context{nullptr};
} g_testSink;

// Formats into a stack buffer before calling the test's sink, so a sink gets finished text. A text
// of 2000 characters arrives as its first 1023 plus the terminator; a negative vsnprintf result is
// a formatting error and drops the line.
bool SinkLine(uint32_t level, const char* format, va_list args) {
  CLastErrorGuard keepLastError;
  char line[CLogFile::kLineBufferSize];
  if (std::vsnprintf(line, sizeof(line), format, args) < 0) return false;
  g_testSink.sink.load()(g_testSink.context.load(), level, line);
  return true;
}

}  // namespace

CLogFile::CLogFile() { m_szLogPath[0] = '\0'; }

CLogFile* CLogFile::GetInstance() {
  // The acquire pairs with the release store below, so a thread that sees the pointer also sees
  // the constructed object.
  CLogFile* instance = g_instance.load(std::memory_order_acquire);
  if (instance) return instance;
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  // Another thread may have created the instance while this one waited for the mutex; without the
  // second look there would be two.
  instance = g_instance.load(std::memory_order_relaxed);
  if (instance == nullptr) {
    instance = new (std::nothrow) CLogFile();
    // After a failed allocation this stores null, so the next call tries again.
    g_instance.store(instance, std::memory_order_release);
  }
  return instance;
}

void CLogFile::DeleteInstance() {
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  // The exchange leaves null behind, so a later GetInstance makes a new object with an empty path.
  // Pointers handed out before are no longer valid.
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

// The text is not a format string: percent signs pass through unchanged and the 1024-byte line
// buffer does not apply.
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
  // The terminator needs a byte too: of the 260 bytes a path may use 259, and one of 260 is
  // refused while the earlier path stays.
  if (path.size() >= sizeof(m_szLogPath)) return false;  // refuse a path that does not fit
  std::memcpy(m_szLogPath, path.c_str(), path.size() + 1);
  return true;
}

void CLogFile::SetLogPathForTesting(const char* path) {
  if (path == nullptr) path = "";
  // Unlike SetLogPath, an overlong path is cut to 259 characters rather than refused.
  std::snprintf(m_szLogPath, sizeof(m_szLogPath), "%s", path);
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
