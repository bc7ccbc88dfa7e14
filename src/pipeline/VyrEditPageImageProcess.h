// CVyrEditPageImageProcess: the page stage, the last stage with a thread.
//
// It reads what the band stage sends (or the preprocess stage, during a
// prescan) and writes to the queue the output stage drains. For every
// window set of a side it keeps the messages in a per-side store and the
// side's image in a saved image; at the set's image-info end it runs the
// page filter, which delivers the finished image into the stage's image
// queue, and then sends the set downstream: at once, or, with batch
// separation by blank page, once the sheet's last window has arrived
// (VyrEditPageImageStoring.cpp).
//
// Two questions are put to the user here (VyrEditPageImagePrescan.cpp):
// the prescan dialog, where the page is shown and run again after every
// change of brightness or contrast until it is accepted or cancelled; and
// the continue-scan question for the first page of a batch that came with
// a scanner error, answered in the same dialog or with the scanner's panel
// buttons (save, discard or cancel), whose answer goes downstream as a
// scanning-result message.
//
// The stores and the image queue are the stage's own and only this thread
// fills and empties them, so the stage never waits on them: a set that
// does not fit fails its page.
#pragma once

#include <cstdint>
#include <functional>

#include "filterbase/stage/VyrPageStageFilter.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrProcess.h"
#include "foundation/system/RegistryKey.h"
#include "pipeline/VyrPrescanController.h"
#include "scanner/VyrScannerObject.h"
#include "settings/VyrImageSetting.h"

class CVyrVS;

class CVyrEditPageImageProcess : public CVyrProcess {
 public:
  static constexpr uint32_t kSideCount = 2;
  // Messages each store and the image queue hold.
  static constexpr uint32_t kStoreSlots = 1000;
  // The answer poll of the prescan dialog.
  static constexpr uint32_t kPollIntervalMs = 100;

  using PageFilterFactory = std::function<CVyrPageStageFilter*(CVyrSetting* setting)>;
  using PrescanControllerFactory = std::function<CVyrPrescanController*(CVyrVS* scanner)>;
  // Waits the given milliseconds (the poll's pause); the platform's clock by
  // default, so a test's virtual clock runs the polls without waiting.
  using Sleeper = std::function<void(uint32_t milliseconds)>;

  CVyrEditPageImageProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue);
  ~CVyrEditPageImageProcess() override;

  void SetSetting(CVyrSetting* setting) override;
  // The scanner object: its panel, ERROR CLEAR and sense data. Without one
  // the process's object is used, and no ERROR CLEAR is sent.
  void SetVirtualScan(CVyrVS* scanner) { m_pVirtualScan = scanner; }
  // What makes the page filter when none was sent (CreatePageStageFilter
  // by default) and the dialog's controller (none by default: the product
  // hands the user interface's through the stage factory).
  void SetPageFilterFactory(PageFilterFactory factory) { m_PageFilterFactory = std::move(factory); }
  void SetPrescanControllerFactory(PrescanControllerFactory factory) { m_ControllerFactory = std::move(factory); }
  void SetSleeper(Sleeper sleeper) { m_Sleep = std::move(sleeper); }

  bool OnBatchStart(CVyrMsg* msg) override;
  bool OnPreImageInformation(CVyrMsg* msg) override;
  bool OnImageStart(CVyrMsg* msg) override;
  bool OnImageData(CVyrMsg* msg) override;
  bool OnImageDone(CVyrMsg* msg) override;
  bool OnTagLong(CVyrMsg* msg) override;
  bool OnPointer(CVyrMsg* msg) override;
  bool OnImageInfoStart(CVyrMsg* msg) override;
  bool OnImageInfoEnd(CVyrMsg* msg) override;
  bool OnErrorMsg(CVyrMsg* msg) override;

  bool HasPageFilter() const { return m_PageFilter.IsValid(); }
  bool HasPrescanControllerFactory() const { return static_cast<bool>(m_ControllerFactory); }
  uint32_t GetStoredCount(uint32_t side) const;
  uint32_t GetImageQueueCount() const { return static_cast<uint32_t>(m_ImageQueue.GetCount()); }
  bool IsErrorPageSeen() const { return m_bErrorPageSeen; }
  bool IsDiscardingErrorMessage() const { return m_bDiscardErrorMessage; }

 protected:
  // ---- the page filter and the dialog (VyrEditPageImagePrescan.cpp) ----
  // One run of the page filter on the saved image(s); a preview run shows
  // the page and waits for the user's answer. True when the page is to be
  // pushed or run again (`preview` tells which), false on cancel or failure.
  bool RunPageFilter(PRESCANDIALOGDATA& data, bool& preview, bool question, CVyrPrescanController* dialog);
  // A preview gets a full copy of the side's saved image; a final run moves
  // it out, the saved image keeping a share of its results.
  bool GetSavedImage(CVyrImageRasterAndInformation& target, uint32_t side, bool preview);
  // The scanner's continue-scan indication, for an error page only.
  bool ContinueScanLedOn(bool question);
  bool ContinueScanLedOff();
  int32_t ClearScanPanelBeforePrescanDialog();
  bool SendPaperEjectCommand();

  // ---- sending pages downstream (VyrEditPageImageStoring.cpp) ----
  void PushOnePageMessages(uint32_t side);
  void PushStoredMessages();
  void StoringProcess();
  void SetBacthSepByBlankPage();
  bool IsAllImageBlank();
  void PushMultiPageMessages(uint32_t side);
  void PickupMessagesWithSideWindowID(CVyrMsgQueue& target, uint32_t side, uint32_t imageWindowId,
                                      uint32_t otherWindowId);
  uint32_t GetFirstWindowID_PageThreadSend() const;
  int32_t GetLastWindowID_PageThreadReceive(uint32_t side) const;
  uint32_t GetImageWindowIDFromOtherWindowID(uint32_t side, uint32_t windowId) const;

  // ---- what the settings say ----
  bool IsPrescanRequested() const;
  bool IsSidePrescan() const;
  bool IsScannerDuplex() const;
  bool IsHostDuplex() const;
  bool IsDuplexFilter() const;
  bool IsFolio() const;
  bool IsDuplexInput() const;
  bool IsDuplexOutput(bool preview) const;
  bool IsDuplexFourPointDetection() const;
  bool IsBatchSeparationByBlankPage() const;
  // The window is one the scan added for detection alone.
  bool IsDetectionWindow(int32_t side, int32_t window) const;
  uint32_t GetDetectionWindowCount(int32_t side) const;

  // ---- helpers ----
  // Into the current side's store, never waiting; a full store deletes the
  // message and fails the page.
  bool Store(CVyrMsg* msg);
  // Moves a message into one of the stage's own queues without waiting;
  // what does not fit is deleted with an error line.
  static void MoveTo(CVyrMsgQueue& queue, CVyrMsg* msg);
  static void DeleteAll(CVyrMsgQueue& queue);
  // Deletes the side's finished images from the image queue.
  void DeleteImagesOfSide(uint32_t side);
  // Empties a saved image and lets go of its results.
  void EmptySavedImage(uint32_t side);
  CVyrVS* ScannerObject();
  // Opens the dialog for the page; false (after "CreatePrescanDialog
  // failed" and an internal error) when it cannot be had.
  bool OpenPrescanDialog(CVyrAutoPtr<CVyrPrescanController>& dialog, PRESCANDIALOGDATA& data, bool question);
  void ClosePrescanDialog(CVyrAutoPtr<CVyrPrescanController>& dialog);
  // The answer of an error page: ERROR CLEAR, the scanning result, the
  // drain and the indication off.
  bool AnswerContinueScan(PRESCANDIALOGDATA& data, bool& preview);
  // Deletes the input up to the scanner's error message (or the batch's
  // end), which goes on.
  void DrainToScannerError();
  // The dialog's brightness and contrast into every host window.
  void WriteDialogValuesToHostWindows(const PRESCANDIALOGDATA& data);

  CRegistryKey m_hGeneralKey;
  CVyrImageSetting m_ScanSetting{nullptr};
  CVyrImageRasterAndInformation m_SavedImage[kSideCount];
  CVyrAutoPtr<CVyrPageStageFilter> m_PageFilter;
  CVyrMsgQueue m_ImageQueue;
  CVyrMsgQueue m_StoreQueue[kSideCount];
  CVyrVS* m_pVirtualScan = nullptr;
  bool m_bErrorPageSeen = false;
  bool m_bDiscardErrorMessage = false;

 private:
  PageFilterFactory m_PageFilterFactory;
  PrescanControllerFactory m_ControllerFactory;
  Sleeper m_Sleep;
  // The process's scanner object, held while used when none was set.
  VyrScannerRef m_ProcessScanner;
  // The page the dialog shows; it must outlive the dialog's use of it.
  CVyrAutoPtr<CVyrImageRasterAndInformation> m_ShownImage;
};
