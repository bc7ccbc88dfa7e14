// The binding of the log library and the write path of one line.
#include "foundation/log/Trace.h"

#include <cstdio>

#include "foundation/base/InstanceHandle.h"
#include "foundation/base/LastErrorGuard.h"

namespace platform = vyr::platform;

namespace {
std::atomic<CTrace::JournalLoader> g_journalLoader{nullptr};
}  // namespace

void CTrace::SetJournalLoader(JournalLoader loader) { g_journalLoader.store(loader); }
CTrace::JournalLoader CTrace::GetJournalLoader() { return g_journalLoader.load(); }

// The real library: vyrjournal, found by the loader the start-up hands over.
class CTrace::ModuleSource : public CTrace::EntryPointSource {
 public:
  ~ModuleSource() override {
    if (m_hModule) platform::FreeLibrary(m_hModule);
  }
  bool IsReady() const override { return GetJournalLoader() != nullptr; }
  bool Load() override {
    // One load serves the test and the call, so both use the same pointer even if another is set
    // in between.
    JournalLoader loader = GetJournalLoader();
    m_hModule = loader ? loader() : nullptr;
    return m_hModule != nullptr;
  }
  void* Resolve(const char* name) override { return platform::GetProcAddress(m_hModule, name); }

 private:
  platform::ModuleHandle m_hModule = nullptr;
};

// m_ownedSource copies m_source, which works because m_source is declared, and so initialised,
// first.
CTrace::CTrace() : m_source(new ModuleSource), m_ownedSource(m_source) {}
CTrace::CTrace(EntryPointSource* source) : m_source(source) {}

CTrace::~CTrace() {
  void* handle = m_hInfo.exchange(nullptr);
  // The release function lives in the library, so the handle goes back before deleting the source
  // unloads it.
  if (handle && m_pfnReleaseInfoHandle) m_pfnReleaseInfoHandle(handle);
  delete m_ownedSource;
}

bool CTrace::Init() {
  // Until a loader is handed over there is nothing to bind yet; the one
  // attempt is kept for when there is.
  if (!m_source->IsReady()) return false;
  // Threads that arrive during the attempt wait until Bind returns. A failed attempt also counts,
  // so Init then answers false for good without loading again.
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
  // Published last, with release: a thread that sees a non-null handle through an acquire load
  // also sees all seven function pointers. A null handle from the library leaves the binding
  // unbound.
  m_hInfo.store(m_pfnCreateInfoHandle(OwnModuleHandle()), std::memory_order_release);
}

bool CTrace::IsLevelEnabled(uint32_t level) {
  CLastErrorGuard keepLastError;
  if (!IsBound() || m_pfnWriteLog == nullptr) return true;
  // A null text with the query bit asks about the level instead of writing a line. Here nonzero
  // means yes, while a real write in Deliver reports success as 0.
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
  // Before the binding this answers true, so the first line reaches Deliver, which binds and
  // writes it without asking the library about its level.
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
  // Init may fail and the folder still be available: if VyrInfoSetThreadNameA is missing,
  // m_pfnGetLogPath was resolved before it and takes no handle.
  Init();
  if (m_pfnGetLogPath == nullptr || buffer == nullptr || size == 0) return false;
  if (m_pfnGetLogPath(buffer, size) == 0) return false;
  // Ends the text within the buffer even if the library filled it completely.
  buffer[size - 1] = '\0';
  return true;
}
