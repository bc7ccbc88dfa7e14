// The scanner-family layer of the scanner object, with the settings model
// as its second base, so the object is at the same time the model of the
// scan it runs.
//
// It adds the state that the host's commands, the scanner thread and the
// pipeline share during a scan, the scan panel, the family's own virtual
// operations (whose defaults the Korrix family overrides), and the opening
// of the scanner that SetDriverInformation runs (VyrVSLumoOpen.cpp).
//
// The family emulates the host commands it has to answer itself. The
// setting commands store what the host sends (VyrVSLumoCommands.cpp); the
// gamma SEND, the service-data READ and two result READs are answered here
// too (VyrVSLumoReads.cpp), and the scanner's status, service data, the
// detect-document READ and panel clearing around a scan are in
// VyrVSLumoStatus.cpp. SCAN starts a batch (VyrVSLumoScan.cpp) after the
// feeding setup has fitted the host's windows to the paper's way
// (VyrVSLumoFeeding.cpp) and added the windows that detections read
// (VyrVSLumoDetectionWindows.cpp); the image READ and OBJECT POSITION with
// position types 0 and 1 serve the batch's pages (VyrVSLumoPages.cpp).
// The next-page request, RESCAN, DISCARD and CHECK SCAN SIZE are in
// VyrVSLumoPageCommands.cpp with the steps of the size check
// (VyrVSLumoScanSize.cpp); the manual-feed wait that the next-page request
// and the scanner thread share, and its bookkeeping, are in
// VyrVSLumoManualFeedWait.cpp and VyrVSLumoManualFeed.cpp. Every other
// handler keeps the pass-through of CVyrVS.
//
// The host settings API behind the exports is built here: the filter and
// feed settings, the window counts and the window the next settings go to,
// the page results and the scanning result of the output stage, and the
// fed-sheet count. Those that touch the settings model or the output stage
// hold the command lock; the feed settings, the fed-sheet count,
// AllWindowFinished and NotifyMessage do not, so a host may call them while
// another of its threads waits in GetImageData. The output stage comes with
// the pipeline: the open and every SCAN ask the family for its stage
// (ReplaceDriverProcess); while the object holds none, the result
// operations and the commands of the pages answer -4996.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/results/VyrOwnedResults.h"
#include "scanner/ScanPanel.h"
#include "scanner/VyrOutputStage.h"
#include "scanner/VyrVS.h"
#include "settings/VyrDetectionWindows.h"
#include "settings/VyrImageSetting.h"
#include "settings/VyrSetting.h"

class CVyrVSLumo : public CVyrVS, public CVyrSetting {
 public:
  // The settings sources and the sense blocks share DRIVER (0) and SCANNER
  // (1), so in this class each name means both.
  using CVyrSetting::DRIVER;
  using CVyrSetting::RESAMPLING;
  using CVyrSetting::SCANNER;
  static_assert(static_cast<uint32_t>(CVyrSetting::DRIVER) == CVyrVSBase::DRIVER &&
                static_cast<uint32_t>(CVyrSetting::SCANNER) == CVyrVSBase::SCANNER);

  // The answers the scanner gives to the open: INQUIRY, extended INQUIRY
  // and a scan-mode page.
  static constexpr uint32_t kInquiryLength = 36;
  static constexpr uint32_t kExtendInquiryLength = CVyrInquiryExData::kRequestedLength;
  static constexpr uint32_t kScanModeLength = CVyrDefineScanModeData::kScannerPageLength;
  // The largest allocation length INQUIRY carries (one byte).
  static constexpr uint32_t kMaxInquiryLength = 255;
  // The service data, and where it keeps the sensor versions.
  static constexpr uint32_t kServiceDataLength = 128;
  static constexpr uint32_t kStatusLength = 8;
  // The scanner reports a batch in progress in bit 2 of status byte 0.
  static constexpr uint8_t kStatusBatchInProgress = 0x04;
  static constexpr uint32_t kNoPageTimeoutMs = 2000;
  static constexpr uint32_t kScanStopTimeoutMs = 5000;

  CVyrVSLumo();
  ~CVyrVSLumo() override;

  // ---- the open sequence (VyrVSLumoOpen.cpp) ----
  // INQUIRY, extended INQUIRY and the three scan-mode pages of both sides
  // (once more after a unit attention 6/29h/00h), then the family's output
  // stage. False at the first step that fails; what was read stays.
  bool OpenScanner() override;
  // INQUIRY of 36 bytes into the SCANNER copy and from it the DRIVER copy.
  bool GetInquiry();
  // One INQUIRY of `length` bytes: the buffer gets min(length, answer) bytes
  // of the answer and zeros to its length. -4997 for a length the CDB
  // cannot carry (above 255), nothing sent; -4998 for a null buffer with a
  // length; else 0 or the scanner's code. Length 0 sends an allocation
  // length of 0 and writes nothing.
  int32_t GetInquiry(uint8_t* buffer, uint32_t length);
  // The extended INQUIRY of the open (64 bytes); the Korrix family sets the
  // fallback values of the SCANNER copy first.
  virtual bool GetExtendInquiry();
  // Extended INQUIRY of 64 bytes into the SCANNER copy (cut to the length
  // the answer states, as an older scanner answers fewer bytes), then the
  // bytes and the fallback values into the DRIVER copy. `length` is not used.
  bool GetExtendInquiry(uint32_t length);
  // One extended INQUIRY into the buffer, as GetInquiry(buffer, length).
  int32_t GetExtendInquiry(uint8_t* buffer, uint32_t length);
  // Pages 32h, 36h and 30h, in that order; false at the first that fails.
  virtual bool GetScanMode();
  // One scan-mode page (30h, 32h, 36h or 3Ah) into the SCANNER copy of
  // window 0 of the front and of the back, each copied into the DRIVER copy.
  virtual bool GetScanModeEx(uint32_t page);
  // The output stage of the family: the default keeps the stage it has and
  // answers 0 (VyrVSLumoStage.cpp); the Korrix family makes its own.
  virtual int32_t ReplaceDriverProcess();

  // The side and the 0-based window index that the next settings of one
  // window are stored at.
  struct FollowingSettings {
    int32_t side;
    uint32_t windowIndex;
  };

  // ---- host settings (VyrVSLumoSettings.cpp) ----
  // The window of the following settings gets a deep copy of the record; a
  // null record empties it. 0, also when that window no longer exists
  // (nothing stored); -4996 for a record whose counts are out of bounds and
  // -4997 when the copy cannot be allocated, the stored record kept.
  int32_t SetScanFilterSettings(const SCANFILTERSETTINGS* settings, uint32_t reserved1, uint32_t reserved2) override;
  // `front` nonzero: the front's stored record at that window, else the
  // back's. -4501 for a null record, -4996 for a window the side does not
  // have (the record untouched), -4997 when a copy cannot be allocated.
  int32_t GetScanFilterSettings(SCANFILTERSETTINGS* settings, int32_t front, uint32_t windowIndex) override;
  // Frees nothing: what GetScanFilterSettings placed into a record is freed
  // by the next GetScanFilterSettings on that record.
  int32_t ReleaseScanFilterSettings(SCANFILTERSETTINGS* settings) override;
  int32_t SetScanFeedSettings(const SCANFEEDSETTINGS* settings) override;
  // -4501 for a null record, -4996 for a cbSize above 4096 (nothing written).
  int32_t GetScanFeedSettings(SCANFEEDSETTINGS* settings) override;
  int32_t ReleaseScanFeedSettings(SCANFEEDSETTINGS* settings) override;
  // The model's copy of the stored feed settings, which the host-record
  // operation above hides.
  using CVyrSetting::GetScanFeedSettings;
  // Rebuilds both sides for the counts (a side whose count stays keeps its
  // windows) and then stores them as the host window counts.
  bool SetWindowCount(uint32_t frontCount, uint32_t backCount) override;
  // False, the pair kept, for a side other than 0 and 1 or a window id
  // outside 1 to the side's window count.
  bool SetSideAndWindowIDOfFollowingSettings(int32_t side, uint32_t windowId) override;
  // Read under the command lock, as the setting commands that use it run.
  FollowingSettings GetFollowingSettings() const;
  // The family's defaults: nothing to derive, true.
  bool AllWindowFinished() override;
  bool NotifyMessage(uint32_t message, uint32_t parameter) override;
  bool SetFedSheetCount(uint32_t count) override;
  uint32_t GetFedSheetCount() override;
  bool SupportFedSheetCount() override;
  // One more sheet fed; the scanner thread counts each as it feeds it.
  void IncrementFedSheetCount();

  // ---- results (VyrVSLumoResults.cpp) ----
  // Each answers -4501 for a null record and -4996 without an output stage.
  int32_t GetPageInformation(DETECTEDINFORMATION* information) override;
  int32_t ReleasePageInformation(DETECTEDINFORMATION* information) override;
  int32_t GetScanningResult(SCANNINGRESULT* result) override;
  int32_t ReleaseScanningResult(SCANNINGRESULT* result) override;
  int32_t GetParametersDecidedInScan(vyrapi::PARAMETERSDECIDEDINSCAN* parameters, int32_t side,
                                     uint32_t windowId) override;
  int32_t GetImageData(IVSImageData** imageData) override;

  // ---- the output stage (VyrVSLumoStage.cpp) ----
  // The output stage, for the family's own commands; null without one.
  CVyrOutputStage* GetDriverProcess() const { return m_DriverProcess.Get(); }

  // ---- window counts, under the caller's lock ----
  // Both sides' requests are checked before either side changes; then the
  // front and the back are rebuilt, keeping each side's first `unchange`
  // windows. A side whose rebuild fails keeps its counts and windows.
  virtual bool SetWindowCountCore(uint32_t frontCount, uint32_t backCount, uint32_t frontUnchange,
                                  uint32_t backUnchange);
  virtual bool SetWindowCountCoreSide(uint32_t side, uint32_t count, uint32_t unchange);

  // ---- setting commands (VyrVSLumoCommands.cpp) ----
  // INQUIRY passes through: the host gets the scanner's own answer.
  int32_t OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // MODE SELECT is kept (also when the scanner then refuses it) and passed through.
  int32_t OnModeSelect(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // SET WINDOW and DEFINE SCAN MODE hand the host's block to the family's
  // Change operation below and send nothing; -4996 when it refuses.
  int32_t OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnDefineReadControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnDefineFilterControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnDefineOptionControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  // The imprinter settings are kept in the DRIVER and SCANNER copies of
  // entry h (the head, low four bits of CDB byte 4), or h + l (l the layer,
  // CDB byte 5), and passed through; an entry of 4 or more does not exist
  // and is refused with -4996, nothing kept or sent. The scanner gets the
  // text layer with its resolutions set to 600 and two fields cleared; the
  // kept copies hold what the host sent.
  int32_t OnImprinterHead(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterTextLayer(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterBitmapLayer(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterBitmapLayerInfo(const uint8_t* cdb, CVyrImprinterData& data) override;

  // What the family keeps of the host's blocks (each 0 for success). The
  // defaults: SET WINDOW is only checked against the scanner's width, the
  // read-control and filter-control pages are not kept, the option-control
  // page gets its resampling bit cleared; nothing of it is kept either.
  virtual int32_t ChangeSetWindow(CVyrWindowData& window);
  virtual int32_t ChangeOptionControlData(CVyrDefineScanModeData& page);
  virtual int32_t ChangeReadControlData(CVyrDefineScanModeData& page);
  virtual int32_t ChangeFilterControlData(CVyrDefineScanModeData& page);

  // ---- gamma, service data and the scanner's results (VyrVSLumoReads.cpp) ----
  // A gamma or custom-colour table (by the qualifier) is kept for the window
  // of the following settings; 0 also when nothing is kept. Nothing is sent.
  int32_t OnSendGammaData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // Passed through; an answer of the whole 128 bytes is kept for the scan.
  int32_t OnReadServiceData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // The host gets zeros: its results come with the page information.
  int32_t OnReadAutoSizeResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadMarginResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;

  // ---- the scanner's status, service data and panel (VyrVSLumoStatus.cpp) ----
  // Whether the scanner reports a batch in progress (false when it cannot
  // be asked).
  virtual bool IsBatchProcessing();
  // GET SCANNER STATUS into `status`, sized to 8 bytes.
  virtual int32_t SendGetScannerStatus(CVyrReadData& status);
  virtual int32_t SendStopBatch();
  // Reads the service data and publishes the sensor version when front and
  // back agree; different versions: -4999 with 4/80h/04h for the host and
  // the version as it was.
  virtual int32_t GetServiceData();
  // Fills an empty SCANNER copy of the extended INQUIRY and empty kept
  // service data from the scanner.
  int32_t CheckScanSettings();
  // The family's preparation of the scan settings; the default is the check.
  virtual int32_t PrepareScanSettings();
  // The panel is cleared before a scan only in batch mode or for a prescan.
  virtual int32_t ClearScanPanelBeforeScan();
  virtual int32_t ClearScanPanelBeforeFinishScanThread();

  // ---- the clock ----
  // Milliseconds since the system started, wrapping at 32 bits, and a wait,
  // both on the platform's one clock (whose virtual clock turns a wait into
  // time passing); a test object may replace both.
  virtual uint32_t CurrentTickCount() const;
  virtual void WaitMilliseconds(uint32_t milliseconds);
  // The time of the latest stop event: the stage notes the end of a page
  // that a READ came up short on, the host's stop message does the same.
  void SetLastPageTime() override;
  uint32_t GetLastPageTime() const { return m_dwScanStopTick.load(); }

  // ---- the SCAN command (VyrVSLumoScan.cpp) ----
  // Clears the panel, runs the first half (OnScanEx), checks the service
  // data, lets the family prepare its settings, filters and output stage,
  // starts the scanner (with manual feed: the feed's first try) and then
  // the threads of the new batch. 0 once they run, else the failing step's
  // code. A batch whose pages are still being delivered is ended first, as
  // OBJECT POSITION 0 ends it, but without that command.
  int32_t OnScan(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // The first half, which CHECK SCAN SIZE shares: keeps the host's SCAN
  // data (-1 for none), asks the scanner where paper lies, runs the
  // feeding setup, in which the family sends its settings, and fills
  // `scanCdb` and `scanData` with what goes to the scanner. The in-OnScanEx
  // flag is set while it runs and clear on every way out.
  virtual int32_t OnScanEx(const uint8_t* cdb, uint8_t* data, uint32_t length, CVyrScanCDB& scanCdb,
                           CVyrScanData& scanData);
  // The family's preparation of its filters before the output stage is
  // replaced; the default has nothing to prepare and answers 0.
  virtual int32_t PrepareFilterSettings();
  // A manual feed. The first try, for the SCAN command (`betweenSheets`
  // false), sends SCAN for the sheet in the feeder at once: duplex when
  // the SCAN data kept for the scanner lists two windows, the back first
  // when the scanner's read-control page asks for it. 0, or the SCAN's
  // code. The wait for a sheet, and the feed between sheets, are not built
  // yet (-4996 between sheets, nothing sent).
  virtual int32_t HandleManualFeed(bool betweenSheets);
  // The family translates the host's settings into its scanner's and sends
  // them (VyrVSLumoScanSettings.cpp); SCAN asks it, and the scanner thread
  // again before each manually fed sheet. False on any failure. The default
  // sends nothing and answers true.
  virtual bool MakeAndSendScanSettings();
  // Whether the host's SCAN handling runs now: it holds a
  // CVyrScanCommandGuard (scanner/VyrScanCommandGuard.h) on this flag.
  bool IsInScanCommand() const { return m_bInScanCommand.load(); }

  // ---- the feeding setup (VyrVSLumoFeeding.cpp) ----
  // Records the feeding type (1 the flatbed, 0 and 2 the feeders), adds
  // the detection windows, aligns front and back when the scanner must
  // read both sides, has the family send its settings, and leaves in
  // `scanCdb` and `scanData` the SCAN for the scanner: window 0 for one
  // side, 0 and 1 for both. 0, -4996, -4997 or a code of the window steps.
  // Window counts changed before a failure stay.
  int32_t MakeFeedingScanSetting(uint32_t feedingType, CVyrScanCDB& scanCdb, CVyrScanData& scanData);
  // The side with fewer windows gets copies of the other side's; with the
  // host asking one side that the scanner must read with the other, only
  // one copy, read to be dropped. The SCAN becomes two windows, 00 01.
  // -4996 for equal counts or a failed copy, -4997 for a block that cannot
  // be filled.
  int32_t CopyScanSettingsBetweenFrontAndBack(CVyrScanCDB& scanCdb, CVyrScanData& scanData);
  // The scanner's own gamma table of a side: this family cannot read it
  // and always answers -4996.
  virtual int32_t ReadPrimaryGammaData(uint32_t side);
  uint32_t GetFeedingType() const { return m_nFeedingType.load(); }

  // ---- detection windows (VyrVSLumoDetectionWindows.cpp) ----
  // Each side with detection windows gets them in front of the host's
  // windows. 0, or the front's failing code before the back's (the back is
  // tried even after the front failed).
  int32_t AddNewWindowForDetection();
  // 0 (also for a side without host windows, and for windows already in
  // place) or -4996.
  int32_t AddNewWindowForDetectionSide(uint32_t side);
  // Turns the DRIVER window at `index` into the image a detection asks
  // for: bits per pixel, resolution (the barcode area scaled along),
  // brightness and contrast. False, the window unchanged, for a `bpp`
  // other than 0, 1, 8 and 24; false for a field the window cannot take
  // or a scaled barcode area beyond 32 bits.
  bool ChangeNewWindowSetting(uint32_t side, uint32_t index, const DETECTIONBYSPECIFIEDIMAGE& block);
  // The filter settings and every per-window block of DRIVER and
  // RESAMPLING, from one window to another; an empty source block is left
  // out. False, nothing touched, for an index outside either side's
  // windows; false when a copy fails (what was copied stays).
  bool CopyScanSettingsBetweenTwoWindows(uint32_t destinationSide, uint32_t sourceSide, uint32_t sourceIndex,
                                         uint32_t destinationIndex);
  // The side's detection windows as the settings model lists them now.
  virtual void GetDetectionWindows(uint32_t side, DetectionWindowList& list) const;

  // ---- the detect-document READ (VyrVSLumoStatus.cpp) ----
  // READ 8Bh: `feeder` 0 and `detected` true for a document in the first
  // feeder, 2 and true for one in the second, each only when the host's
  // scan type (feed settings of 68 bytes or more) asks for that feeder;
  // else 0 and false. 0, or the READ's code.
  virtual int32_t SendReadDetectDocument(uint32_t& feeder, bool& detected);

  // ---- the pages of a batch (VyrVSLumoPages.cpp) ----
  // Each answers -4996 without an output stage.
  // READ of image data: the output stage's next bytes.
  int32_t OnReadImage(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // Unload: ends the batch (abort flag on while the stage drains it),
  // passes the command to the scanner and waits for the batch's threads.
  // The scanner's code.
  int32_t OnObjectPositionUnload(const uint8_t* cdb, uint32_t cdbLength) override;
  // Load: 0 at once for a kept page; while the batch delivers, waits for
  // the next page (0, told to the host's notification); after the batch's
  // end or an error the command goes to the scanner.
  int32_t OnObjectPositionLoad(const uint8_t* cdb, uint32_t cdbLength) override;

  // ---- the manual feed's bookkeeping (VyrVSLumoManualFeed.cpp) ----
  // The answer of the last manual-feed wait, again, while it failed less
  // than m_dwNoPageTimeout (2000 ms) ago; 0 once that time has passed
  // (the failure is then forgotten) or after a wait that found a sheet.
  virtual int32_t HandleNoPageTimer();
  // Notes the end of a wait with its code (0: a sheet is there).
  void RecordManualFeedResult(int32_t code);
  // After a manually fed sheet started: the next page starts a new file
  // for nAutoNewFile 1, for 2 when the scanner reports its new-file event
  // (bit 0 of event byte 1); the panel's batch-separation state is
  // cleared either way. The new-file flag.
  virtual bool HandleAutoNewFile();
  bool IsNewFile() const { return m_bNewFile; }
  // ---- the manual-feed wait (VyrVSLumoManualFeedWait.cpp) ----
  // Polls every 100 ms until a sheet is ready by the wait mode
  // (nManualFeed 1 to 4) or the start button loaded one: 0 with `feeder`
  // (0 the first, 2 the second). -4526 when the stop button, the host's
  // yield callback, the host's abort or a failed stage stops it; the code
  // of a scanner command that failed otherwise.
  virtual int32_t WaitForManualFeed(uint32_t& feeder);

  // ---- scan size, rescan, discard and the next page (VyrVSLumoPageCommands.cpp) ----
  // Each answers -4996 without an output stage.
  // The first half of SCAN for the host's windows, the fixed window of a
  // scanner that would detect the size, then the judgement: 0, 37 (over
  // size) or the failing step's code. No SCAN goes out, no thread starts.
  int32_t OnCheckScanSize(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // ---- the steps of CHECK SCAN SIZE (VyrVSLumoScanSize.cpp) ----
  // When the scanner's read-control page (front, window 0) asks for
  // AutoSize but a host window does not, each side the scanner reads gets
  // one window from the highest top to the lowest bottom of the host's
  // windows without AutoSize, sent with SET WINDOW and the read-control
  // page with DEFINE SCAN MODE. 0, or the scanner's code.
  virtual int32_t ChangeSettingForCheckScanSize();
  // SET WINDOW and DEFINE SCAN MODE with a block of the library's own, the
  // CDB stating the block's length; 0 or the scanner's code (-4996 for a
  // length the CDB cannot state).
  int32_t SendWindowData(CVyrWindowData& window);
  int32_t SendScanModePage(CVyrDefineScanModeData& page);
  // 0 when the scanner detects the size itself or the largest page of the
  // request fits the largest page image the library holds
  // (CVyrImageRaster::kMaxImageBytes); 37 when it does not; -4996 for a
  // measurement-unit divisor of 0.
  virtual int32_t CheckScanSizeInDriver();
  // The answer while a batch runs: the same judgement from the settings the
  // batch scans with, the fixed window of ChangeSettingForCheckScanSize
  // taken as it would be made, nothing written and nothing sent.
  int32_t CheckScanSizeOfRunningBatch() const;
  // The judgement itself, with the scanner's AutoSize and, when given, the
  // length (units) every scanner window is taken to have.
  int32_t JudgeScanSize(bool scannerAutoSize, std::optional<uint32_t> length) const;
  bool IsFixedWindowNeededForCheckScanSize() const;
  // The highest top and the lowest bottom of the host's windows over the
  // sides the scanner reads (units, compared unsigned).
  void GetHostWindowSpan(uint32_t& uly, uint32_t& lly) const;
  // Byte 0 of the data names the side the stage rebuilds (no data: the
  // front); the back of a simplex scan that reads the front: -4999 with
  // 5/2Ch/00h. Else the stage's Rescan.
  int32_t OnRescan(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // The current side: the front in simplex, the other side in duplex; then
  // the stage's Discard.
  int32_t OnDiscard(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // Within 5000 ms of the stop button outside batch mode, once: -4999 with
  // 3/3Ah/00h. Without manual feed a load (the host's CDB unchanged); with
  // it the batch's next page, else a sheet the user feeds (the manual-feed
  // wait): 0, -4999 with 3/3Ah/00h when the wait was stopped, or a code.
  int32_t OnObjectPositionNextPage(const uint8_t* cdb, uint32_t cdbLength) override;
  int32_t OnObjectPositionNextPage2(const uint8_t* cdb, uint32_t cdbLength) override;

 protected:
  // The answer of a handler that is not built yet: its name in the log at
  // the error level, -4996, nothing sent.
  static int32_t NotBuiltYet(const char* handler);
  // An unchange count above the count is refused; one above the side's
  // current windows is cut to them.
  bool CheckWindowCountRequest(uint32_t side, uint32_t count, uint32_t unchange) const;
  // The imprinter entry a command addresses.
  struct ImprinterEntry {
    uint32_t head = 0;
    uint32_t layer = 0;
    bool withLayer = false;
    uint32_t index = 0;  // head, or head plus layer
  };
  // False (logged under `handler`) for an entry the stores do not have.
  bool ImprinterEntryOf(const uint8_t* cdb, bool withLayer, const char* handler, ImprinterEntry& entry) const;
  // Keeps the host's imprinter block in both copies of the entry and
  // passes `sent` on with the host's CDB.
  int32_t KeepAndPassImprinter(const uint8_t* cdb, CVyrImprinterData (&store)[2][kImprinterHeadCount],
                               const ImprinterEntry& entry, const CVyrImprinterData& host, CVyrImprinterData& sent,
                               const char* handler, const char* member);
  // The extended INQUIRY of `length` bytes into `copy`, cut to what the
  // answer states; 0, or the failing code with the copy as it was.
  int32_t ReadExtendInquiryInto(CVyrInquiryExData& copy, uint32_t length);

  // While the threads of a batch run they read the settings model without
  // the command lock, so nothing may rebuild it under them: the host's
  // settings calls and setting commands are refused then, each with an
  // error line naming it, and the batch's pages keep the settings it
  // started with. A batch whose end the host has seen, its batch-done or
  // the error every batch's end carries, delivers nothing more: not
  // refused. True when refused.
  bool IsRefusedDuringBatch(const char* operation) const;
  // A batch's threads run and the output stage has not seen its end: once
  // it has, every stage has left its loop.
  bool IsBatchDelivering() const;
  // The answer of a setting command so refused: CHECK CONDITION with the
  // host-side sense of a command out of sequence (5/2Ch/00h).
  int32_t RefuseCommandDuringBatch();

  // Before a new batch: a batch whose threads still run and whose pages
  // have not all reached the output stage is ended the way OBJECT
  // POSITION 0 ends it (abort flag, AbortProcess, WaitVSThreads), without
  // that command, so that its threads neither read the window lists the
  // new scan rebuilds nor take the new batch's sheets.
  void EndDeliveringBatch();
  // The destroy path's end of a batch, when its threads run: the abort flag
  // first, without the command lock, so that a host thread waiting inside
  // the lock for a page that a question holds back gets it (every question
  // of the stages answers cancel on the flag); then, under the lock,
  // EndDeliveringBatch. Without running threads it returns at once.
  void EndRunningBatch() override;
  // SCAN to the scanner with the blocks the first half filled.
  int32_t SendScanCommand(CVyrScanCDB& scanCdb, CVyrScanData& scanData);
  // OBJECT POSITION 1 and, when it loaded, the detect-document READ;
  // an empty feeder is 0 with `loaded` false.
  int32_t LoadAndDetect(uint32_t& feeder, bool& detected, bool& loaded);
  // The side's host windows and its detection windows.
  uint32_t WindowsWithDetection(uint32_t side) const;
  // The feeding setup without alignment: the flatbed keeps the front
  // alone and scans window 0; a feeder keeps both sides and the host's
  // window list. -4997 when the SCAN blocks cannot be filled.
  int32_t SetFlatbedWindows(CVyrScanCDB& scanCdb, CVyrScanData& scanData);
  int32_t SetFeederWindows(CVyrScanCDB& scanCdb, CVyrScanData& scanData);
  // The steps of ChangeNewWindowSetting for the image type and the
  // resolution.
  bool SetDetectionImageType(CVyrWindowData& window, CVyrFilterSettingsElement& filter, uint32_t bpp);
  bool SetDetectionResolution(CVyrWindowData& window, CVyrFilterSettingsElement& filter, uint32_t resolution);

  // Members, in their order; all but the stage, the counters and the flags
  // that other threads read are written on the host's thread under the
  // command lock.
  // The output stage; null until the family makes one.
  CVyrAutoPtr<CVyrOutputStage> m_DriverProcess;
  std::atomic<bool> m_bIsBatchDone{false};             // the scan loop ends at its next check
  std::atomic<bool> m_bAbortScan{false};               // the host unloads while the scan runs
  std::atomic<bool> m_bScanThreadRunning{false};       // the scanner thread runs
  CVyrAutoPtr<CVyrErrorMsg> m_pErrMsgForContinueScan;  // an error held back to the thread's end
  bool m_bPushImageThenError = false;                  // the page in error is delivered first
  bool m_bBackSideFirst = false;                       // the scanner's first side is the host's back
  CVyrRequestSenseData m_SavedRequestSense;            // the scanner's sense kept between the sides of a sheet
  uint32_t m_nBatchPageCount = 1;
  // The sheets fed in the current scan: set by the host, raised by the
  // scanner thread, each a whole 32-bit word without a lock.
  std::atomic<uint32_t> m_nScannedSheetCount{0};
  uint32_t m_nStartSide = 0;  // this family scans front and back in one stream: always 0
  // The current feeding type (0 feeder, 1 flatbed, 2 business card); set
  // without the command lock by AllWindowFinished.
  std::atomic<uint32_t> m_nFeedingType{0};
  // Where the next settings of one window go (under the command lock).
  int32_t m_nSideOfFollowingSettings = 0;
  uint32_t m_nWindowIndexOfFollowingSettings = 0;
  // The thread id of the first pipeline stage that failed; every stage
  // gets its address.
  std::atomic<uint32_t> m_dwErrorThreadId{0};
  bool m_bOnePageQelo = false;
  bool m_bRawDumpPage = false;
  // OnScanEx runs: set by the CVyrScanCommandGuard it holds.
  std::atomic<bool> m_bInScanCommand{false};
  // The results the scanner reads for a page: auto size, margins, colour
  // or gray, two further blocks, paper size and one further block.
  CVyrReadData m_readAutoSizeResult;
  CVyrReadData m_readDataMarginResult;
  CVyrReadData m_readColorBinaryResult;
  CVyrReadData m_readFurtherResult1;
  CVyrReadData m_readFurtherResult2;
  CVyrReadData m_readDataPaperSizeResult;
  CVyrReadData m_readFurtherResult3;
  tagIMPRINTERRESULT m_ImprinterResult;
  tagLAMPOFFIMAGERESULT m_LampOffImage;
  tagMICRWAVEFORMRESULT m_MicrWaveform;
  bool m_bReadNow = false;
  // What was last sent to the scanner, per side.
  CVyrWindowData m_lastSetWindow[kSideCount];
  CVyrDefineScanModeData m_lastReadControlData[kSideCount];
  CVyrDefineScanModeData m_lastFilterControlData[kSideCount];
  CVyrSendData m_lastGammaRed[kSideCount];
  CVyrSendData m_lastGammaGreen[kSideCount];
  CVyrSendData m_lastGammaBlue[kSideCount];
  CVyrSendData m_lastGammaGray[kSideCount];
  CVyrSendData m_lastGammaFull[kSideCount];
  CVyrImageSetting m_ImageSetting;
  CScanPanel m_ScanPanel;
  // Manual feed.
  uint32_t m_dwLastManualFeedTick = 0;
  uint32_t m_dwNoPageTimeout = kNoPageTimeoutMs;
  int32_t m_nLastManualFeedResult = 0;
  bool m_bLastManualFeedFailed = false;
  bool m_bNewFile = false;
  // The stop button and the host's stop: when, and for how long a next
  // page is then refused.
  std::atomic<uint32_t> m_dwScanStopTick{0};
  uint32_t m_dwScanStopTimeout = kScanStopTimeoutMs;
  std::atomic<bool> m_bScanStop{false};
};
