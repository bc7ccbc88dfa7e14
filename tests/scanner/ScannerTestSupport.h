// Helpers of the scanner tests: the simulator as the host's scanner, a
// scanner object that records the handlers a command passes, and the
// scanner objects the process-wide factory makes in this test program.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scanner/VyrVS.h"
#include "tools/scansim/ScannerSimulator.h"

namespace vyrtest {

// A driver record with the simulator's callbacks (104 bytes).
inline vyrapi::DRIVERINFORMATION DriverRecordFor(scansim::ScannerSimulator& simulator,
                                                 uint32_t maxTransferLength = 65536) {
  vyrapi::DRIVERINFORMATION record;
  std::memset(&record, 0, sizeof(record));
  record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
  record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
  record.lpContext = simulator.Context();
  record.dwMaxTransferLength = maxTransferLength;
  record.cbSize = sizeof(record);
  return record;
}

// Hands the object the simulator's callbacks and lets failing commands
// store their sense data in it, as a host does.
inline void Connect(CVyrVSBase& object, scansim::ScannerSimulator& simulator) {
  const vyrapi::DRIVERINFORMATION record = DriverRecordFor(simulator);
  object.SetDriverInformation(&record);
  simulator.SetSenseSink([&object](const uint8_t* sense, uint32_t length) { object.SetSenseData(sense, length); });
}

// Records every code it is notified of.
struct NotificationRecorder {
  std::vector<int32_t> codes;
  static void Notify(int32_t code, void* context) {
    static_cast<NotificationRecorder*>(context)->codes.push_back(code);
  }
  void Attach(CVyrVSBase& object) { object.SetNotifyErrorInfo(&Notify, this); }
};

// A CVyrVS that writes down every handler a command passes, then runs the
// handler's default. A hook may replace one handler's result or throw.
class RecordingScanner : public CVyrVS {
 public:
  std::vector<std::string> path;
  // Called with the handler's name before its default runs.
  std::function<void(const std::string&)> onHandler;

  CVyrCommandLock& CommandLock() { return m_CommandLock; }

#define VYR_RECORD_DATA(name)                                                 \
  int32_t name(const uint8_t* cdb, uint8_t* data, uint32_t length) override { \
    Enter(#name);                                                             \
    return CVyrVS::name(cdb, data, length);                                   \
  }
#define VYR_RECORD_NONE(name)                                     \
  int32_t name(const uint8_t* cdb, uint32_t cdbLength) override { \
    Enter(#name);                                                 \
    return CVyrVS::name(cdb, cdbLength);                          \
  }
#define VYR_RECORD_PAGE(name, Block)                       \
  int32_t name(const uint8_t* cdb, Block& data) override { \
    Enter(#name);                                          \
    return CVyrVS::name(cdb, data);                        \
  }
  VYR_RECORD_DATA(OnModeSelect)
  VYR_RECORD_DATA(OnDefineScanModeCommand)
  VYR_RECORD_PAGE(OnDefineReadControl, CVyrDefineScanModeData)
  VYR_RECORD_PAGE(OnDefineFilterControl, CVyrDefineScanModeData)
  VYR_RECORD_DATA(OnSetImprinter)
  VYR_RECORD_DATA(OnGetImprinter)
  VYR_RECORD_PAGE(OnImprinterHead, CVyrImprinterData)
  VYR_RECORD_PAGE(OnImprinterTextLayer, CVyrImprinterData)
  VYR_RECORD_PAGE(OnImprinterBitmapLayer, CVyrImprinterData)
  VYR_RECORD_PAGE(OnImprinterBitmapLayerInfo, CVyrImprinterData)
  VYR_RECORD_PAGE(OnDefineOptionControl, CVyrDefineScanModeData)
  VYR_RECORD_PAGE(OnDefineScanModePage3A, CVyrDefineScanModeData)
  VYR_RECORD_DATA(OnScan)
  VYR_RECORD_DATA(OnCheckScanSize)
  VYR_RECORD_DATA(OnRescan)
  VYR_RECORD_DATA(OnDiscard)
  VYR_RECORD_DATA(OnSetWindow)
  VYR_RECORD_DATA(OnSend)
  VYR_RECORD_DATA(OnSendGammaData)
  VYR_RECORD_DATA(OnSetAdjustData)
  VYR_RECORD_DATA(OnDefineScanMode)
  VYR_RECORD_DATA(OnInquiry)
  VYR_RECORD_DATA(OnRead)
  VYR_RECORD_DATA(OnReadImage)
  VYR_RECORD_DATA(OnReadServiceData)
  VYR_RECORD_DATA(OnReadAutoSizeResult)
  VYR_RECORD_DATA(OnReadMarginResult)
  VYR_RECORD_DATA(OnReadDetectResult)
  VYR_RECORD_DATA(OnReadColorBinaryResult)
  VYR_RECORD_DATA(OnReadMicrWaveform)
  VYR_RECORD_DATA(OnReadPanelData)
  VYR_RECORD_DATA(OnRequestSense)
  VYR_RECORD_DATA(OnGetWindow)
  VYR_RECORD_DATA(OnGetScanMode)
  VYR_RECORD_DATA(OnGetAdjustData)
  VYR_RECORD_DATA(OnReceiveDiagnostic)
  VYR_RECORD_DATA(OnModeSense)
  VYR_RECORD_NONE(OnTestUnitReady)
  VYR_RECORD_NONE(OnObjectPosition)
  VYR_RECORD_NONE(OnObjectPositionUnload)
  VYR_RECORD_NONE(OnObjectPositionLoad)
  VYR_RECORD_NONE(OnObjectPositionNextPage)
  VYR_RECORD_NONE(OnObjectPositionNextPage2)
  VYR_RECORD_NONE(OnObjectPositionType2)
  VYR_RECORD_NONE(OnReserveUnit)
  VYR_RECORD_NONE(OnSendDiagnostic)
  VYR_RECORD_NONE(OnReleaseUnit)
  VYR_RECORD_NONE(OnStopBatch)
  VYR_RECORD_NONE(OnSleepControl)
  VYR_RECORD_DATA(OnCommandC5)
#undef VYR_RECORD_DATA
#undef VYR_RECORD_NONE
#undef VYR_RECORD_PAGE

  int32_t OnService(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length) override {
    Enter("OnService");
    return CVyrVS::OnService(cdb, cdbLength, data, length);
  }

 private:
  void Enter(const char* name) {
    path.push_back(name);
    if (onHandler) onHandler(name);
  }
};

// The next object GetVirtualScan makes comes from `factory`
// (once); afterwards it makes CountedScanners again.
void MakeNextScannerWith(std::function<CVyrVS*()> factory);

// The objects that GetVirtualScan makes in this test program.
class CountedScanner : public CVyrVS {
 public:
  static std::atomic<int> s_created;
  static std::atomic<int> s_destroyed;
  // What the next creation does: 0 succeed, 1 answer null, 2 throw.
  static std::atomic<int> s_nextCreation;
  // What ClearScannerPanelData answers.
  static std::atomic<int32_t> s_clearResult;

  CountedScanner() { ++s_created; }
  ~CountedScanner() override;
  int32_t ClearScannerPanelData() override { return s_clearResult; }
};

}  // namespace vyrtest
