// The host double: what a scanner driver does with the library.
//
// It loads the product by its file name (it is never linked), binds the 32
// exports by name (on Windows also by ordinal), fills a driver record with
// a simulator's callbacks, lets the simulator store its sense data through
// SetSenseData and records the error notifications it receives.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/scansim/ScannerSimulator.h"
#include "vyrvs.h"

namespace vyrhost {

// The exports, in ordinal order.
struct Exports {
  PFN_ExecWrite ExecWrite;
  PFN_ExecRead ExecRead;
  PFN_ExecNone ExecNone;
  PFN_CreateVirtualScan CreateVirtualScan;
  PFN_DestroyVirtualScan DestroyVirtualScan;
  PFN_SetDriverInformation SetDriverInformation;
  PFN_SetSenseData SetSenseData;
  PFN_GetSenseData GetSenseData;
  PFN_SetSimulationMode SetSimulationMode;
  PFN_IsSimulationMode IsSimulationMode;
  PFN_SetNotifyErrorInfo SetNotifyErrorInfo;
  PFN_ReleaseScanner ReleaseScanner;
  PFN_ReserveScanner ReserveScanner;
  PFN_SetScanFilterSettings SetScanFilterSettings;
  PFN_GetScanFilterSettings GetScanFilterSettings;
  PFN_ReleaseScanFilterSettings ReleaseScanFilterSettings;
  PFN_GetPageInformationA GetPageInformationA;
  PFN_ReleasePageInformationA ReleasePageInformationA;
  PFN_SetWindowCount SetWindowCount;
  PFN_SetSideAndWindowIDOfFollowingSettings SetSideAndWindowIDOfFollowingSettings;
  PFN_AllWindowFinished AllWindowFinished;
  PFN_GetScanningResult GetScanningResult;
  PFN_ReleaseScanningResult ReleaseScanningResult;
  PFN_SetScanFeedSettings SetScanFeedSettings;
  PFN_GetScanFeedSettings GetScanFeedSettings;
  PFN_ReleaseScanFeedSettings ReleaseScanFeedSettings;
  PFN_NotifyMessage NotifyMessage;
  PFN_GetImageData GetImageData;
  PFN_GetParametersDecidedInScan GetParametersDecidedInScan;
  PFN_SetFedSheetCount SetFedSheetCount;
  PFN_GetFedSheetCount GetFedSheetCount;
  PFN_SupportFedSheetCount SupportFedSheetCount;
};

// The names of the exports, index i holding ordinal i + 1.
extern const char* const kExportNames[VYRVS_EXPORT_COUNT];

class Host {
 public:
  // The product's path beside the running program (libvyrvs.so, vyrvs.dll).
  static std::string ProductPath();
  // A program of the build beside the running one ("vyrhost" gets ".exe" on Windows).
  static std::string ProgramPath(const std::string& name);

  // Loads the library and binds every export by name. The library stays
  // loaded for the life of the process, as a driver keeps it.
  explicit Host(const std::string& libraryPath = ProductPath());
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // True when the library was loaded and all 32 exports were found.
  bool IsReady() const { return m_ready; }
  const std::string& Error() const { return m_error; }
  // The product's file, and its module title (the name without its
  // extension), which names its program key in the registry.
  const std::string& LibraryPath() const { return m_libraryPath; }
  std::string ModuleTitle() const;
  const Exports& Api() const { return m_api; }
  const Exports* operator->() const { return &m_api; }

  // An export by name, or (Windows) by ordinal; null when missing.
  void* ResolveByName(const char* name) const;
  void* ResolveByOrdinal(uint32_t ordinal) const;

  // The commands of a scan, sent as a driver sends them: SCAN through
  // ExecWrite with its window identifiers (CDB 1B 00 00 00 n 00), OBJECT
  // POSITION through ExecNone with its 10 bytes and the position type in
  // byte 1. Each answers the export's code.
  int32_t Scan(const scansim::Bytes& windows) const;
  int32_t ObjectPosition(uint8_t positionType) const;

  // A driver record carrying the simulator's callbacks.
  static DRIVERINFORMATION MakeDriverInformation(scansim::ScannerSimulator& simulator,
                                                 uint32_t maxTransferLength = 65536);
  // The simulator's failures store their sense data through SetSenseData.
  void ConnectSenseSink(scansim::ScannerSimulator& simulator) const;
  // SetNotifyErrorInfo with this host's recorder; Notifications() then lists
  // every code in the order it arrived.
  void RecordNotifications();
  std::vector<int32_t> Notifications() const;
  void ClearNotifications();

 private:
  static void OnNotify(int32_t code, void* context);

  void* m_module = nullptr;
  Exports m_api{};
  bool m_ready = false;
  std::string m_error;
  std::string m_libraryPath;
  mutable std::mutex m_mutex;
  std::vector<int32_t> m_notifications;
};

}  // namespace vyrhost
