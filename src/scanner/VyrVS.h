// The common base of the scanner classes: everything the exports and the
// command dispatch call, as virtual operations with the defaults that the
// scanner families override.
//
// Commands. ExecWrite, ExecRead and ExecNone all end in OnCommand, which
// takes the command lock, logs the command and dispatches on its operation
// code to one handler; READ, SEND, DEFINE SCAN MODE, SET IMPRINTER, OBJECT
// POSITION and SERVICE dispatch a second time on a field of their own. The
// default of every handler passes the command through to the scanner
// unchanged (CVyrVSBase); a family replaces each handler on its own.
// Handlers of commands with data get (CDB, data, length), handlers of
// commands without data (CDB, CDB length); the host's CDB is never read
// past its readable length (VyrHostCdb.h).
//
// The worker threads and their queues come with the scan: until then no
// thread ever runs, and WaitVSThreads finds none.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/results/VyrDetectionResults.h"
#include "foundation/system/RegistryKey.h"
#include "scanner/VyrVSBase.h"
#include "settings/HostRecords.h"

// The page object that GetImageData hands to the host; its operations come
// with the output stage.
class IVSImageData;

class CVyrVS : public CVyrVSBase {
 public:
  CVyrVS();
  // The owner waits for the worker threads before it deletes the object
  // (see VyrScannerObject.h), so no thread is left when this runs.
  ~CVyrVS() override;

  // ---- start-up ----
  // Opens (or creates) the program key's "General" key; a failure keeps the
  // key held before and does not fail the call.
  virtual bool Initialize();

  // ---- the three command exports ----
  virtual int32_t ExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t ExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t ExecNone(const uint8_t* cdb, uint32_t cdbLength);

  // ---- thread bodies (defaults do nothing) ----
  virtual void ScanImageThread();
  virtual void PreprocImageThread();
  virtual void EditImageThread();
  virtual bool IsEditImageThreadNeeded();
  virtual void EditPageImageThread();

  // ---- the scanner ----
  // Clears the panel data, sends TEST UNIT READY and OBJECT POSITION with
  // position type 0; true whatever they answer.
  virtual bool SetScannerReady();
  virtual bool ReleaseScanner();
  virtual bool ReserveScanner();
  virtual bool OpenScanner();

  // ---- settings and results behind the exports ----
  virtual int32_t SetScanFilterSettings(const SCANFILTERSETTINGS* settings, uint32_t reserved1, uint32_t reserved2);
  virtual int32_t GetScanFilterSettings(SCANFILTERSETTINGS* settings, int32_t front, uint32_t windowIndex);
  virtual int32_t ReleaseScanFilterSettings(SCANFILTERSETTINGS* settings);
  virtual int32_t SetScanFeedSettings(const SCANFEEDSETTINGS* settings);
  virtual int32_t GetScanFeedSettings(SCANFEEDSETTINGS* settings);
  virtual int32_t ReleaseScanFeedSettings(SCANFEEDSETTINGS* settings);
  virtual int32_t GetPageInformation(DETECTEDINFORMATION* information);
  virtual int32_t ReleasePageInformation(DETECTEDINFORMATION* information);
  virtual int32_t GetScanningResult(SCANNINGRESULT* result);
  virtual int32_t ReleaseScanningResult(SCANNINGRESULT* result);
  virtual int32_t GetParametersDecidedInScan(vyrapi::PARAMETERSDECIDEDINSCAN* parameters, int32_t side,
                                             uint32_t windowId);
  virtual int32_t GetImageData(IVSImageData** imageData);
  virtual bool SetWindowCount(uint32_t frontCount, uint32_t backCount);
  virtual bool SetSideAndWindowIDOfFollowingSettings(int32_t side, uint32_t windowId);
  virtual bool AllWindowFinished();
  virtual bool NotifyMessage(uint32_t message, uint32_t parameter);
  virtual bool SetFedSheetCount(uint32_t count);
  virtual uint32_t GetFedSheetCount();
  virtual bool SupportFedSheetCount();

  // ---- commands ----
  // The command lock, the dumps, the dispatch and the outcome. -4996 for a
  // null CDB or an operation code without a handler, -4997 for anything
  // thrown; otherwise the handler's code.
  virtual int32_t OnCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t dataLength);

  // Handlers, one per operation code and one per sub-code.
  virtual int32_t OnModeSelect(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnDefineScanModeCommand(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnDefineReadControl(const uint8_t* cdb, CVyrDefineScanModeData& data);
  virtual int32_t OnDefineFilterControl(const uint8_t* cdb, CVyrDefineScanModeData& data);
  virtual int32_t OnSetImprinter(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnGetImprinter(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnImprinterHead(const uint8_t* cdb, CVyrImprinterData& data);
  virtual int32_t OnImprinterTextLayer(const uint8_t* cdb, CVyrImprinterData& data);
  virtual int32_t OnImprinterBitmapLayer(const uint8_t* cdb, CVyrImprinterData& data);
  virtual int32_t OnImprinterBitmapLayerInfo(const uint8_t* cdb, CVyrImprinterData& data);
  virtual int32_t OnDefineOptionControl(const uint8_t* cdb, CVyrDefineScanModeData& data);
  virtual int32_t OnDefineScanModePage3A(const uint8_t* cdb, CVyrDefineScanModeData& data);
  virtual int32_t OnScan(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnCheckScanSize(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnRescan(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnDiscard(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnSend(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnSendGammaData(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnSetAdjustData(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnDefineScanMode(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnRead(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadImage(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadServiceData(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadAutoSizeResult(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadMarginResult(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadDetectResult(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadColorBinaryResult(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadMicrWaveform(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReadPanelData(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnRequestSense(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnGetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnGetScanMode(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnGetAdjustData(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnReceiveDiagnostic(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnModeSense(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t OnTestUnitReady(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnObjectPosition(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnObjectPositionUnload(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnObjectPositionLoad(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnObjectPositionNextPage(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnObjectPositionNextPage2(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnObjectPositionType2(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnReserveUnit(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnSendDiagnostic(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnReleaseUnit(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnStopBatch(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnSleepControl(const uint8_t* cdb, uint32_t cdbLength);
  virtual int32_t OnService(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length);
  virtual int32_t OnCommandC5(const uint8_t* cdb, uint8_t* data, uint32_t length);

  virtual void SetLastPageTime();
  // Waits for the worker threads of the batch, closes their handles and
  // forgets them.
  virtual void WaitVSThreads();

  // ---- commands of the library's own ----
  // OBJECT POSITION with the type in bits 0-4 of byte 1, without data.
  int32_t SendObjectPosition(uint32_t positionType);

 protected:
  // The pass-through of a command without data: the given CDB length, or
  // the operation code's length when none was given.
  int32_t PassThroughNone(const uint8_t* cdb, uint32_t cdbLength);

  // The current user's program key plus "\General".
  CRegistryKey m_VSGeneralKey;

 private:
  // The code of the operation code's handler; none when it has no handler.
  std::optional<int32_t> DispatchCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t dataLength);
  void LogCommandOutcome(const uint8_t* cdb, uint8_t* data, uint32_t dataLength, int32_t code);
};
