// The common base of the scanner classes: everything the exports and the
// command dispatch call, as virtual operations with the defaults that the
// scanner families override, and what every scan runs on whatever the
// family: the four queues between the worker threads, the threads
// themselves and the commands the library sends to the scanner on its own.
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
// Threads. A batch runs on up to four threads joined by bounded queues:
//   scanner -> m_qScanImage (100) -> preprocess -> m_qPreprocImage (40)
//   -> band -> m_qEditImage (40) -> page -> m_qEditPageImage (40) -> host.
// Without a band thread the preprocess stage pushes straight to
// m_qEditImage. The threads never take the command lock; they meet only in
// the queues. Their bodies are virtual (the family's scan and stages). The
// defaults here make a batch without pages: the page thread's default ends
// it for the host with batch-done, the others do nothing. A batch's threads
// end on their own when their loops see batch-done; their handles stay
// until WaitVSThreads, which the next SCAN and the destroy path run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>

#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/image/VyrImageRaster.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/results/VyrDetectionResults.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"
#include "scanner/VyrScanAheadCounter.h"
#include "scanner/VyrVSBase.h"
#include "settings/HostRecords.h"

// The page object that GetImageData hands to the host; its operations come
// with the output stage.
class IVSImageData;

class CVyrVS : public CVyrVSBase {
 public:
  // Indexes of m_hThread.
  enum EThreadIndex : int32_t { SCAN_THREAD = 0, PREPROC_THREAD = 1, PAGE_THREAD = 2, EDIT_THREAD = 3 };
  static constexpr int32_t kThreadCount = 4;
  // Slots of the scanner queue and of each of the three others.
  static constexpr uint32_t kScanQueueSlots = 100;
  static constexpr uint32_t kStageQueueSlots = 40;
  static constexpr uint32_t kScanAheadCounterCount = 5;

  // The scanner's panel data: 8 bytes read and written with data type 84h.
  // The library sets only the bits of kPanelWritableMask: the two of byte 0
  // (C0h), the one of byte 2 bit 4 and the indication bit, bit 0 of byte 2,
  // which callers switch on while they wait for the user. Every other bit
  // goes to the scanner as 0.
  static constexpr uint32_t kPanelDataLength = 8;
  static constexpr std::array<uint8_t, kPanelDataLength> kPanelWritableMask = {0xC0, 0x00, 0x11, 0x00,
                                                                               0x00, 0x00, 0x00, 0x00};
  static constexpr uint32_t kPanelIndicationByte = 2;
  static constexpr uint8_t kPanelIndicationBit = 0x01;
  // The largest transfer length the READ CDB carries (24 bits).
  static constexpr uint32_t kMaxReadTransferLength = 0xFFFFFF;

  // Every counter record loads the counter library (beside this library's
  // module); the queues wait for Initialize.
  CVyrVS();
  // Waits for the worker threads first. That protects this part alone: a
  // family's own members and the settings model are destroyed before this
  // runs, so the destroy path (VyrScannerObject.h) waits before it deletes.
  ~CVyrVS() override;

  // ---- start-up ----
  // Prepares the object for a host: opens (or creates) the program key's
  // "General" key, a failure keeping the key held before without failing
  // the call; deletes what the queues still hold and gives them fresh
  // semaphores. Refused (false, nothing changed) while threads of a batch
  // run, since they wait on the semaphores it would replace; false when a
  // semaphore cannot be made.
  virtual bool Initialize();

  // ---- the three command exports ----
  virtual int32_t ExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t ExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length);
  virtual int32_t ExecNone(const uint8_t* cdb, uint32_t cdbLength);

  // ---- thread bodies (defaults: a batch without pages) ----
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

  // ---- the worker threads ----
  // The handle of a thread of the batch; null for an index outside 0..3
  // and for a thread not started.
  virtual vyr::platform::ThreadHandle GetThreadHandle(int32_t index);
  // Waits, without a time limit, for the threads of the batch, closes their
  // handles and forgets them.
  virtual void WaitVSThreads();
  // Before the object goes (DestroyVirtualScan): a batch that still runs is
  // ended first, as the host's unload ends it, so that its threads do not
  // wait for ever on queues nobody drains. Here, without an output stage,
  // there is nothing to end; the family ends its own.
  virtual void EndRunningBatch();
  // Forgets the four handles without closing them; answers 0.
  virtual int32_t ResetThreadHandles();

  // Starts the threads of a batch: deletes what an aborted batch left in
  // the queues, then the scanner thread at the highest priority, the
  // preprocess thread, the band thread when IsEditImageThreadNeeded and the
  // page thread. False at the first thread that cannot be started or
  // raised; the threads started before it run on and are waited for by
  // the next WaitVSThreads. Threads of an earlier batch that nobody waited
  // for are waited for first.
  bool StartThread();

  // The entry procedures of the four threads, with the object as argument:
  // the thread's name in the log, the body, whatever it throws caught and
  // logged. A null argument answers -4996 at once; otherwise 0.
  static uint32_t ScanThreadProc(void* argument);
  static uint32_t PreprocessThreadProc(void* argument);
  static uint32_t BandThreadProc(void* argument);
  static uint32_t PageThreadProc(void* argument);

  // ---- commands of the library's own ----
  // They take no lock: the host's thread sends them inside commands and
  // the worker threads during a scan. Each answers 0 or the failing
  // command's code (CVyrVSBase's transport).

  // OBJECT POSITION with the type in bits 0-4 of byte 1, without data.
  int32_t SendObjectPosition(uint32_t positionType);
  // ERROR CLEAR (C7h), without data.
  int32_t SendErrorClear();
  // SCAN with its window list: 00 01 or 01 00 for both sides, the back
  // first or not, 00 or 01 for one side.
  int32_t SendScan(bool duplex, bool backFirst);
  // READ of data type 8Bh (detect document), one command of `length` bytes
  // (-4996 for a length the CDB cannot carry).
  int32_t ReadDetectDocument(uint8_t* buffer, uint32_t length);
  // Fills the whole data area of the image with READs of image data, each
  // at most dwMaxTransferLength and kMaxReadTransferLength bytes. A READ
  // that fails ends it with that READ's code, the data read so far kept;
  // when the scanner reported a short answer (ILI), its sense data become
  // ILI with the bytes of the whole image that did not arrive. -4996 for an
  // image without bytes.
  int32_t ExecReadImage(CVyrImageRaster& image);
  // A command block with a data block, through the write callback.
  int32_t ExecWrite(const CVyrCdbData& cdb, CVyrCdbData& data);
  // Changes the panel bits chosen by `mask` to those of `value` (both 8
  // bytes) and leaves the others as the scanner reports them, then sends
  // the panel data with SEND 84h, only the writable bits kept. -4996
  // without any command for a block of another length.
  int32_t WritePanelData(const CVyrCdbData& value, const CVyrCdbData& mask);

 protected:
  // The pass-through of a command without data: the given CDB length, or
  // the operation code's length when none was given.
  int32_t PassThroughNone(const uint8_t* cdb, uint32_t cdbLength);
  // Whether a thread of the batch has been started and its body has not
  // yet returned.
  bool IsAnyThreadRunning() const;

  // Declared in this order so that they are destroyed as a batch needs it:
  // the counters go before the key, and the queues last, the output queue
  // first and the scanner queue last (each deletes what it still holds).
  CVyrMsgQueue m_qScanImage;      // scanner thread -> preprocess
  CVyrMsgQueue m_qPreprocImage;   // preprocess -> band (the band queue)
  CVyrMsgQueue m_qEditImage;      // band (or preprocess) -> page (the page queue)
  CVyrMsgQueue m_qEditPageImage;  // page -> output stage (the output queue)
  // The current user's program key plus "\General".
  CRegistryKey m_VSGeneralKey;
  // Entered and left by the scanner thread around every sheet.
  CVyrScanAheadCounter m_ScanAheadCounter[kScanAheadCounterCount];
  // The threads of the batch; null when not started.
  vyr::platform::ThreadHandle m_hThread[kThreadCount] = {};

 private:
  using ThreadBody = void (CVyrVS::*)();
  static uint32_t RunThread(void* argument, int32_t index, const char* name, ThreadBody body);
  // Starts one thread into m_hThread[index] and logs its handle; false
  // when it cannot be started.
  bool StartOneThread(int32_t index, vyr::platform::ThreadProc proc, const char* name);
  bool HasThreadHandles() const;
  // Deletes every message the given queues hold, in their order.
  void DeleteQueuedMessages(std::initializer_list<CVyrMsgQueue*> queues);
  bool CreateQueueSemaphores();
  // After a failed step of ExecReadImage: a short answer's sense data
  // rewritten to the residue of the whole image.
  void ReportShortImage(uint32_t remaining, uint32_t step);
  // The code of the operation code's handler; none when it has no handler.
  std::optional<int32_t> DispatchCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t dataLength);
  void LogCommandOutcome(const uint8_t* cdb, uint8_t* data, uint32_t dataLength, int32_t code);

  // Per thread of the batch: started and its body not yet returned (read
  // by Initialize).
  std::atomic<bool> m_bThreadRunning[kThreadCount] = {};
  // Keeps Initialize and StartThread apart.
  std::mutex m_BatchLock;
};
