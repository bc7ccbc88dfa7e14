// The scanner thread of the family: the scan-pages loop that feeds one sheet
// after another, reads each page in blocks with the detection results the
// scanner computed, paces the scan by the page limit and turns the
// scanner's errors into error messages for the host.
//
// CVyrVSLumoScan is the family layer (CVyrVSLumo) with its scanner thread.
// The core starts the threads of a batch through the virtual thread bodies
// of the scanner object; this class gives them their work, and the family
// class above it (CVyrVSKorrix) inherits it. The filter classes lie above
// this layer, so the family wraps its filters into their pointer messages
// itself (the three Create...Msg operations).
//
// Everything the thread produces goes into m_qScanImage, always with an
// unbounded wait: a batch is batch-start, the preprocess, band and page
// filter messages, per sheet the page of VyrVSLumoScanRead.cpp with the
// results of VyrVSLumoScanResults.cpp and one semaphore message, then a
// held-back error, if any, and batch-done. Inside the loop every failure is
// logged and the integer -4996 is thrown; the thread's one catch-all turns
// any exception into one internal error (7/01h/00h) before batch-done.
//
// Files: the thread and the loop (VyrVSLumoScanThread.cpp), the stage
// bodies (VyrVSLumoScanStages.cpp), reading a page (VyrVSLumoScanRead.cpp),
// the readiness test (VyrVSLumoScanReadiness.cpp), the raw dumps
// (VyrVSLumoScanDumps.cpp), the image information (VyrVSLumoScanImageInfo.cpp),
// the detection results (VyrVSLumoScanResults.cpp) and the further
// readers of MICR and lamp-off data (VyrVSLumoScanReaders.cpp), the page
// limit (VyrVSLumoScanPageLimit.cpp), the scanner errors
// (VyrVSLumoScanErrors.cpp) with the continue-scan decision
// (VyrVSLumoScanContinue.cpp), the manual feed around the sheets
// (VyrVSLumoScanManualFeed.cpp), the settings kept for the scan
// (VyrVSLumoScanSettings.cpp), and rescan and discard
// (VyrVSLumoScanRescan.cpp).
//
// Clock: every pause and tick of the thread goes through CurrentTickCount
// and WaitMilliseconds, the platform's one clock, compared by unsigned
// 32-bit differences; tests run it virtually.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/VyrScanThreadParts.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/buffers/VyrFile.h"
#include "foundation/image/VyrImageInfo.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrMsg.h"
#include "foundation/messages/VyrSemaphore.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "platform/Platform.h"
#include "scanner/VyrVSLumo.h"

class CVyrVSLumoScan : public CVyrVSLumo {
 public:
  // Scan-ahead counter identifiers of the thread bodies, by counter index.
  static constexpr PreflowId kScannerCounterId = 1;
  static constexpr PreflowId kPreprocCounterId = 8;
  static constexpr PreflowId kBandCounterId = 2;
  static constexpr PreflowId kPageCounterId = 9;

  // The memory that the pages in flight may hold together: 300 MiB.
  static constexpr uint32_t kPageMemoryBudget = 300u * 1024 * 1024;
  // A JPEG block, and the unit an uncompressed block is rounded to: 1 MiB.
  static constexpr uint32_t kBlockUnit = 0x100000;
  // The scanner's undecided results are read up to this often, this far apart.
  static constexpr uint32_t kResultReads = 11;
  static constexpr uint32_t kResultPauseMs = 500;
  // The readiness poll: at most one READ per interval, up to the time limit.
  static constexpr uint32_t kReadinessIntervalMs = 100;
  static constexpr uint32_t kDefaultNextReadyTimeLimitMs = 120000;
  static constexpr uint32_t kReadinessReplyLength = 2;
  // Raw dumps: files numbered 0 to 99, the last reused once all exist.
  static constexpr uint32_t kRawDumpFiles = 100;
  static constexpr uint32_t kRawImageFileNameSize = 260;

  // The scanner's results that are not decided yet.
  static constexpr uint32_t kUndecidedSize = 0xFFFFFFFFu;
  static constexpr uint32_t kUndecidedMargin = 0x80000000u;
  static constexpr uint8_t kUndecidedColorOrGray = 0xFF;
  static constexpr uint32_t kPaperLengthNeverDecided = 0x7FFFFFFFu;

  // The detection results by identifier, and the family's two lists.
  enum EDetectResult : int32_t {
    kResultNone = 0,
    kResultAutoSize = 1,
    kResultMargin = 2,
    kResultBlankPaper = 3,
    kResultPatchcode = 4,
    kResultColorOrGray = 5,
    kResultPaperSize = 6,
    kResultSlant = 7,
    kResultImprinter = 8,
    kResultMarginAndWait = 9,
    kResultLampOffImage = 10,
    kResultMicrWaveform = 11,
    kLastDetectResult = kResultMicrWaveform,
  };

  CVyrVSLumoScan();
  explicit CVyrVSLumoScan(const VyrScanThreadParts& parts);
  ~CVyrVSLumoScan() override;

  const VyrScanThreadParts& GetScanThreadParts() const { return m_Parts; }

  // ---- thread bodies (VyrVSLumoScanThread.cpp, VyrVSLumoScanStages.cpp) ----
  void ScanImageThread() override;
  // Each stage body runs its pipeline stage (made by the stage maker it was
  // handed, VyrScanThreadParts.h) between its two queues.
  void PreprocImageThread() override;
  void EditImageThread() override;
  // False for a prescan (bPrescan in the host's first window of a present
  // side): the preprocess stage then feeds the page stage.
  bool IsEditImageThreadNeeded() override;
  void EditPageImageThread() override;

  // ---- the scan-pages loop (VyrVSLumoScanThread.cpp) ----
  // Throws -4996 at every failure.
  void ScanPages();
  // Clears the panel in batch mode, then unloads the sheet: 0, or the code
  // of a failed panel clearing.
  int32_t FinishScanImageThread_Success();
  // Pushes the internal error (7/01h/00h); always 0.
  int32_t FinishScanImageThread_Error();
  // The step before every sheet but the first, when the host feeds by
  // hand: the manual feed between sheets (0 goes on).
  virtual int32_t FeedSheetBetweenPasses();

  // ---- the manual feed (VyrVSLumoScanManualFeed.cpp) ----
  // Between sheets, or for SCAN (which tries its sheet at once): 0 when a
  // SCAN runs with a sheet; -4999 with 5/3Ah/00h for the host when the
  // batch ends for want of paper (a stopped wait, one within 2000 ms of
  // it, the stop button in batch mode); -4996 when the pages before do not
  // leave the pipeline; another code of a failed command or step.
  int32_t HandleManualFeed(bool betweenSheets) override;
  // The wait, then the settings for the feeder and the calibration.
  int32_t WaitAndPrepareSheet();
  int32_t EndWithNoMorePaper();
  // The family's calibration after a manually fed sheet, in this order;
  // each 0 on success. This layer has none to run.
  virtual int32_t AdjustImageSensor();
  virtual int32_t PushAdjustData();
  virtual int32_t GetBackgroundImage();
  virtual int32_t PushBackgroundImageData();
  // Whether the host feeds by hand (a feed record of 64 bytes or more with
  // nManualFeed other than 0 and 4).
  bool IsManualFeedBetweenSheets() const;
  // 1 in folio mode or for a host SCAN of one window, else 2.
  uint32_t GetSidesPerPass() const;
  // The page filter of a prescan the scanner does not do itself: DRIVER
  // bPrescan set and SCANNER clear, for the front or the back.
  bool IsResamplingPageFilterNeeded() const;

  // ---- filter objects of a batch (made by the family) ----
  // Each answers a new pointer message the caller owns, or null when no
  // message can be made. The preprocess and page filter messages carry no
  // filter when the family's factory made none; the band filter message is
  // null then, which fails the batch.
  virtual CVyrMsg* CreatePreprocFilterObjectMsg() = 0;
  virtual CVyrMsg* CreateFilterObjectMsg() = 0;
  virtual CVyrMsg* CreatePageFilterObjectMsg(bool resampling) = 0;

  // ---- reading a page (VyrVSLumoScanRead.cpp) ----
  // Reads the sheet in blocks until a short READ ends the page; throws
  // -4996 when a message cannot be pushed; a scanner error or a block that
  // cannot be made ends the batch through an error message.
  void ReadImageProcess();
  bool ImageDataStart(const VYRIMAGEINFO& record);
  bool ImageDataStartEx(const VYRIMAGEINFO& record, uint32_t scanSide);
  // One full block; the first one starts the page.
  bool ImageData(CVyrAutoPtr<CVyrImageRasterAndInformation>& block, bool& imageStart);
  // The short last block, trimmed to what came, and image done. `total` is
  // the bytes of the earlier blocks.
  bool ImageDataEnd(CVyrAutoPtr<CVyrImageRasterAndInformation>& block, uint32_t total);
  // Pads a short page; the family answers false and adds nothing.
  virtual bool AddBlankSpace(uint32_t total);

  // ---- readiness for the next sheet (VyrVSLumoScanReadiness.cpp) ----
  // Nonzero when the sheet may be finished (its image-info end pushed).
  int32_t CheckScannerReadyToNextRead();
  // READ A1h until the scanner reports ready, at most one READ per 100 ms,
  // up to "ScannerNextReadyTimeLimit" ms.
  bool IsScannerReadyToNextRead();

  // ---- raw dumps (VyrVSLumoScanDumps.cpp) ----
  void DumpRawScannerData(CVyrImageRasterAndInformation& block);
  void CloseRawDumpFile();

  // ---- image information and abort (VyrVSLumoScanImageInfo.cpp) ----
  // A block image for one READ of the side of the back-side toggle; null
  // when its information or its buffer cannot be made. The caller owns it.
  virtual CVyrImageRasterAndInformation* CreateImageRasterObject();
  // The record of one READ block of the side, from the SET WINDOW data last
  // sent; false (nothing to read) for a side without that data, MUD 0, or
  // a line of 0 bytes or longer than one transfer.
  virtual bool CreateImageInfo(VYRIMAGEINFO* info, int32_t side);
  // Ends the batch: an abort in front of the scan queue.
  bool AbortScan();

  // ---- detection results (VyrVSLumoScanResults.cpp) ----
  bool ReadInformation(bool afterImage);
  bool ReadInformationBeforeImage();
  virtual int32_t PushDetectResultsAfterImage();
  int32_t PushDetectResultsBeforeImage(bool& errorFlag);
  int32_t PushDetectResult(int32_t id);
  int32_t PushImageInfoStart();
  int32_t PushImageInfoEnd();
  // Loads the sheet (OBJECT POSITION 1): true when it loaded, and when the
  // feeder reports no paper (the READ then reports the end of the batch).
  bool CheckDataInScanner();
  // Whether the batch ends with the current sheet.
  virtual bool IsScanPagesEnd();
  bool IsBackSideImage() const;
  void ClearReadResults();
  // Why the paper length is read.
  bool DoReadPaperSize() const;
  // The readers.
  int32_t PushAutoSizeResult();
  int32_t PushMarginResult();
  int32_t PushMarginResultAndWait();
  int32_t PushPaperSize();
  int32_t PushDetectColorOrGray();
  int32_t PushBlankPaperResult();
  int32_t PushPatchcodeResult();
  int32_t PushDetectSlant();
  int32_t PushLampOffImageResult();
  virtual int32_t PushImprinterResult();
  // ---- further readers (VyrVSLumoScanReaders.cpp) ----
  // Only with the MICR bit in the scanner's option-control page of the
  // side: the waveform read (when the results are read now) and pushed as
  // a copy; -4997 when it cannot be copied, -4996 when it cannot be pushed.
  virtual int32_t PushMicrWaveformResult();
  // The whole waveform of the sheet, appended to the member: full 64 KiB
  // READs, then the block of the first READ that reports ILI less its
  // residue (a residue of 64 KiB or more adds nothing). 0; the READ's code
  // for a failure without ILI, the waveform dropped.
  int32_t ReadMicrWaveformData();
  // Joins the blocks, in their order, into the member lamp-off image with
  // the first block's record, the summed height and size. The blocks are
  // deleted. False (the member as it was) for no blocks or no memory.
  bool CreateLampOffImageResult(std::vector<CVyrImageRasterAndInformation*>& images);
  // READ A3h of 2 bytes, not interpreted: 0 or the READ's code; throws
  // -4996 when the READ cannot be built.
  int32_t GetScannerErrorInReadResult();
  static constexpr uint32_t kMicrBlockLength = 65536;

  // ---- page limit (VyrVSLumoScanPageLimit.cpp) ----
  // Bytes of one page image of the scan; throws -4996 for MUD 0.
  uint32_t GetScanSize();
  // The count of the page-limit semaphore; throws -4996 for a page size of
  // 0 or MUD 0.
  virtual uint32_t GetMaxNumOfScanPages();
  // Takes one page of the semaphore, waiting without limit; false without
  // a semaphore or when the wait fails.
  virtual bool ControlScanPagesStart(CVyrSemaphore& semaphore);
  // Sends a reference to the semaphore down the pipeline; deleting the
  // message gives the page back.
  bool ControlScanPagesEnd(CVyrSemaphore& semaphore);
  // Returns once everything pushed so far has left the pipeline.
  bool WaitForPreviousProcess();
  void IncrementScanPageCount();

  // ---- scanner errors (VyrVSLumoScanErrors.cpp) ----
  // The scanner's sense data as an error message (or a continue-scan
  // decision); the batch ends after the current pass. False only when
  // nothing could be pushed.
  bool ScannerError();
  // ---- the continue-scan decision (VyrVSLumoScanContinue.cpp) ----
  // A paper error the host lets the user answer (nContinueScan): a kind
  // whose page is kept ("SAVE_IMAGE_..." switch set) is held back to the
  // batch's end while the page is completed; another is asked at once,
  // and the answer (4 go on, 1 cancel) goes before the error. Takes the
  // message on true; false when it does not apply or nothing could be
  // pushed (the caller pushes the error then). Throws -4996 when the
  // panel cannot be cleared for the question.
  virtual bool HandleContinueScan(CVyrAutoPtr<CVyrErrorMsg>& message);
  // True for a paper error, with `canSave` from its switch.
  bool CanContinueScan(const CVyrErrorMsg* message, bool& canSave);
  // Asks until the answer is not Yes or the next sheet loads (a new paper
  // error on loading is asked again with its text): 6, another answer of
  // the box, or -1 for an error that is no paper error.
  int32_t _HandleContinueScan(CVyrErrorMsg& message);
  // The box with the message's text and the question, the panel showing
  // the wait meanwhile; the box's answer.
  virtual int32_t ShowContinueScanDialog(const CVyrErrorMsg& message);
  // The message key of a paper error; empty for any other sense data.
  static const char* GetContinueScanMessage(const CVyrErrorMsg& message);
  // The box's poll: 6 for the start button, 7 for the stop button or the
  // host's abort (OBJECT POSITION 0), 0 while nothing was pressed or the
  // panel cannot be read. `scanner` is the object (may be null).
  static int32_t GetContinueScanAnswerFromScanner(void* scanner);
  // The host's text for a key: empty without a text callback or a length.
  std::string GetHostText(const char* key) const;
  // The box the question is asked in: the handed maker's, given the host's
  // record; tests give their own. Null without a maker.
  virtual CVyrContinueScanBox* CreateContinueScanBox();
  void SendDoubleFeedError();
  void SendJamError();
  void SendMemoryError();
  // "No paper": ASC/ASCQ 3Ah/00h with sense key 3 or 5.
  static bool IsNoPaper(const CVyrRequestSenseData& sense);

  // ---- settings kept for the scan, rescan, discard (VyrVSLumoScanSettings.cpp) ----
  bool SetLastSendData();
  virtual bool IsRescanCase();

  // ---- rescan and discard (VyrVSLumoScanRescan.cpp) ----
  // Before a side is read: true when it is no rescan case or the scanner
  // holds no sheet (the error then ends the batch); false for this
  // family's combined stream, which cannot be rescanned ("... not
  // implemented"), and when the rescan's settings or RESCAN fail.
  virtual bool RescanProcess();
  // After the side's results: DISCARD for a rescan case; false when it fails.
  virtual bool DiscardProcess();
  // RESCAN (C3h) and DISCARD (C4h) with the side byte (0 front, 1 back).
  virtual bool SendRescanCommand(uint32_t side);
  virtual bool SendDiscardCommand(uint32_t side);
  // The rescan's window, then its gamma tables; false at the first failure.
  virtual bool CreateAndSendRescanSetting(uint32_t side);
  // The image kind the colour-or-gray decision asks for (1 to 4, 101 to
  // 104); false, nothing decided, without a decision, for a decision other
  // than 0 and 1, or for a host binarisation mode without a filter mode.
  bool CreateAndSendRescanSetting_GetFilterMode(uint32_t side, uint32_t& mode);
  // With detection windows, the kind that serves them all as well.
  uint32_t MergeDetectionWindowFilterMode(uint32_t side, uint32_t mode) const;
  // The bits per pixel of the side's detection windows.
  virtual std::vector<uint32_t> DetectionWindowDepths(uint32_t side) const;
  // True whenever the filter mode can be decided; throw -4996 otherwise.
  bool CreateAndSendRescanSetting_IsRaw1DGamma(uint32_t side);
  bool CreateAndSendRescanSetting_IsRaw3DGamma(uint32_t side);
  uint32_t CreateAndSendRescanSetting_IsColorPrimaryGamma(uint32_t side);
  // The scanner's window 0 of the side as window 2 or 3 with the filter
  // mode's kind, sent, kept as the last window and told to the preprocess
  // stage (tag 20).
  bool CreateAndSendRescanSetting_SetWindow(uint32_t side);
  bool CreateAndSendRescanSetting_SetWindow_AutoColor(CVyrWindowData& window, uint32_t side);
  bool CreateAndSendRescanSetting_Gamma(uint32_t side);
  // ---- status ----
  // Stops the batch (STOP BATCH) for the stop button, the host's abort, a
  // failed stage or the host's yield callback; 0. A panel that cannot be
  // read ends the batch as a scanner error.
  int32_t CheckCancel();
  // From the scanner status: data present (byte 1), error bit (bit 40h of
  // byte 0). 0 or the status READ's code.
  int32_t IsDataExist(bool& dataPresent, bool& errorBit);
  // Colour-or-gray detection in the scanner on a scanned side: this family
  // cannot rescan its combined stream, so the scan is refused before SCAN
  // (-4999 with 5/26h/00h for the host); 0 when the settings can run.
  int32_t RefuseScannerColorOrGrayDetection();
  // The family's preparation, after the refusal above.
  int32_t PrepareScanSettings() override;

 protected:
  // Builds the stage, hands it the settings model and the shared error
  // word, runs it until batch-done and destroys it.
  void RunStage(VyrPipelineStage kind, CVyrMsgQueue& from, CVyrMsgQueue& to);
  // The side index of the sheet's data: 1 when the scanner reads the back first.
  uint32_t GetScanSideIndex() const { return m_bBackSideFirst ? 1u : 0u; }
  // Front and back in one stream, two windows scanned.
  bool IsCombinedDuplex() const;
  bool IsDuplexScan() const;
  // Pushes onto the scan queue without a time limit. A null message, or
  // one the queue refused, is deleted here; false then.
  bool PushToScanQueue(CVyrMsg* message);
  // Logs at the error level and throws -4996.
  [[noreturn]] static void FailScan(const char* text);
  // A linear 256-entry gamma table of the SEND qualifier.
  bool SendLinearGamma(uint32_t qualifier);
  static constexpr uint32_t kGammaDataType = 0x03;
  static constexpr uint32_t kGammaGray = 0x02;
  static constexpr uint32_t kGammaBlue = 0x04;
  static constexpr uint32_t kGammaGreen = 0x08;
  static constexpr uint32_t kGammaRed = 0x10;
  static constexpr uint32_t kGammaFullColor = 0x1C;

 private:
  // One pass of the loop; false ends the batch.
  bool ScanOneSheet(uint32_t pass, CVyrSemaphore& semaphore);
  void CheckStopButton();
  void PushAbortFromRead();
  // The results after the image of one side; the readiness test only in
  // the first pass.
  int32_t ReadResultsAfterImage(bool& errorFlag, bool askReadiness);
  int32_t RunDetectResultList(const int32_t* ids, uint32_t count, bool& errorFlag);
  // One result READ, polled while undecided, then its pointer message.
  struct ResultReader;
  int32_t ReadAndPushResult(const ResultReader& reader, CVyrReadData& block, bool readNow);
  int32_t PushResultCopy(const ResultReader& reader, const CVyrReadData& block);
  bool IsColorOrGrayDecided(const CVyrReadData& block) const;
  // The text log of the not-yet-built detections (ids 3, 4, 7, 10).
  static int32_t LogOnlyResult(const char* start, const char* exit);
  // The raw-image dump of the page's blocks.
  void AppendRawImage(CVyrImageRasterAndInformation& block);
  void NameRawImageFile();
  bool PushSenseError(const char* startText, uint32_t key, uint32_t code, const char* failureText);

  // The makers of the stages and the continue-scan box.
  const VyrScanThreadParts m_Parts;
  // The raw dump of the READ blocks; closed when no page is dumped.
  CVyrFile m_hRawDumpFile;
  // The switches of the dumps, read once per page.
  bool m_bDumpScannerRaw = false;
  bool m_bDumpRawScanImage = false;
  char m_szRawScanImageFile[kRawImageFileNameSize] = {};
};
