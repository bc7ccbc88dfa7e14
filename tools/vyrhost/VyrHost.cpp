/*
 * Loads the product library at run time, binds its exports into a table of function pointers and
 * calls them as a driver would. The constructor does the loading and binding, and the calls
 * through the table need IsReady() to be true first. A simulator is tied in from two sides: the
 * driver record hands its callbacks to the product, and the sense sink carries its sense data back
 * through SetSenseData. Error codes arrive through a static callback into a list that a mutex
 * guards.
 */
#include "tools/vyrhost/VyrHost.h"

#include <cstring>

#include "platform/Platform.h"

namespace platform = vyr::platform;

namespace vyrhost {

// The order must match the members of Exports, because the constructor stores the address found
// for name i in slot i.
const char* const kExportNames[VYRVS_EXPORT_COUNT] = {
    "ExecWrite",
    "ExecRead",
    "ExecNone",
    "CreateVirtualScan",
    "DestroyVirtualScan",
    "SetDriverInformation",
    "SetSenseData",
    "GetSenseData",
    "SetSimulationMode",
    "IsSimulationMode",
    "SetNotifyErrorInfo",
    "ReleaseScanner",
    "ReserveScanner",
    "SetScanFilterSettings",
    "GetScanFilterSettings",
    "ReleaseScanFilterSettings",
    "GetPageInformationA",
    "ReleasePageInformationA",
    "SetWindowCount",
    "SetSideAndWindowIDOfFollowingSettings",
    "AllWindowFinished",
    "GetScanningResult",
    "ReleaseScanningResult",
    "SetScanFeedSettings",
    "GetScanFeedSettings",
    "ReleaseScanFeedSettings",
    "NotifyMessage",
    "GetImageData",
    "GetParametersDecidedInScan",
    "SetFedSheetCount",
    "GetFedSheetCount",
    "SupportFedSheetCount",
};

// This checks the size alone; two names swapped in the list above would still compile and bind
// each slot to the other's function.
static_assert(sizeof(Exports) == VYRVS_EXPORT_COUNT * sizeof(void*), "one pointer per export, in ordinal order");

namespace {

std::string OwnFolder() {
  char path[platform::kMaxPath * 4];
  const uint32_t length = platform::GetModuleFileName(platform::ThisModule(), path, sizeof(path));
  // A length that reaches the buffer size is treated as a path cut short, and the folder is then
  // empty, as it is on failure.
  if (length == 0 || length >= sizeof(path)) return std::string();
  return platform::FolderOf(std::string(path, length));
}

}  // namespace

std::string Host::ProductPath() { return platform::JoinPath(OwnFolder(), platform::NativeLibraryName("vyrvs.dll")); }

std::string Host::ProgramPath(const std::string& name) {
#ifdef _WIN32
  return platform::JoinPath(OwnFolder(), name + ".exe");
#else
  return platform::JoinPath(OwnFolder(), name);
#endif
}

// Stops at the first failure with m_ready still false and the reason in m_error. When an export is
// missing, the slots before it stay bound and the library stays loaded.
Host::Host(const std::string& libraryPath) {
  m_libraryPath = libraryPath;
  m_module = platform::LoadLibraryPath(libraryPath.c_str());
  if (m_module == nullptr) {
    m_error = "cannot load " + libraryPath;
    return;
  }
  // The table is filled as a plain run of pointers, which is why Exports may hold nothing but
  // function pointers.
  void** slots = reinterpret_cast<void**>(&m_api);
  for (uint32_t i = 0; i < VYRVS_EXPORT_COUNT; ++i) {
    slots[i] = ResolveByName(kExportNames[i]);
    if (slots[i] == nullptr) {
      m_error = std::string("missing export ") + kExportNames[i];
      return;
    }
  }
  m_ready = true;
}

std::string Host::ModuleTitle() const {
  const std::string file = platform::FileTitle(m_libraryPath);
  // Cuts at the last dot only, so "a.b.dll" gives "a.b"; a name without a dot is kept whole.
  return file.substr(0, file.rfind('.'));
}

void* Host::ResolveByName(const char* name) const {
  return m_module != nullptr ? platform::GetProcAddress(m_module, name) : nullptr;
}

void* Host::ResolveByOrdinal(uint32_t ordinal) const {
#ifdef _WIN32
  // The system's lookup takes an ordinal in place of a name below 10000h.
  if (m_module != nullptr && ordinal != 0 && ordinal < 0x10000)
    return platform::GetProcAddress(m_module, reinterpret_cast<const char*>(static_cast<uintptr_t>(ordinal)));
#else
  (void)ordinal;
#endif
  return nullptr;
}

int32_t Host::Scan(const scansim::Bytes& windows) const {
  // Byte 4 holds the number of identifiers, so the list may have at most 255; three windows give
  // 1B 00 00 00 03 00.
  const uint8_t cdb[6] = {0x1B, 0, 0, 0, static_cast<uint8_t>(windows.size()), 0};
  // The copy gives the export a writable buffer and leaves the caller's list untouched.
  scansim::Bytes data = windows;
  return m_api.ExecWrite(cdb, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
}

int32_t Host::ObjectPosition(uint8_t positionType) const {
  const uint8_t cdb[10] = {0x31, positionType, 0, 0, 0, 0, 0, 0, 0, 0};
  return m_api.ExecNone(cdb, sizeof(cdb));
}

DRIVERINFORMATION Host::MakeDriverInformation(scansim::ScannerSimulator& simulator, uint32_t maxTransferLength) {
  DRIVERINFORMATION record;
  // Fields not set below reach the product as zero.
  std::memset(&record, 0, sizeof(record));
  record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
  record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
  record.lpContext = simulator.Context();
  record.dwMaxTransferLength = maxTransferLength;
  record.cbSize = sizeof(record);
  return record;
}

void Host::ConnectSenseSink(scansim::ScannerSimulator& simulator) const {
  // The sink captures the function pointer by value and not this host, so it stays usable after
  // the host object is gone.
  PFN_SetSenseData setSenseData = m_api.SetSenseData;
  simulator.SetSenseSink([setSenseData](const uint8_t* sense, uint32_t length) { setSenseData(sense, length); });
}

// The host's own address is the callback context, so the host must stay alive as long as the
// product may still notify.
void Host::RecordNotifications() { m_api.SetNotifyErrorInfo(&Host::OnNotify, this); }

void Host::OnNotify(int32_t code, void* context) {
  auto* host = static_cast<Host*>(context);
  // Lets a code arrive on one thread while another reads or clears the list.
  std::lock_guard<std::mutex> hold(host->m_mutex);
  host->m_notifications.push_back(code);
}

std::vector<int32_t> Host::Notifications() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  // The copy is made while the lock is held, so the caller can walk it as further codes arrive.
  return m_notifications;
}

// The callback stays registered; later codes start a new list.
void Host::ClearNotifications() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_notifications.clear();
}

}  // namespace vyrhost
