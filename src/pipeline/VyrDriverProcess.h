// CVyrDriverProcess: the output stage, the last stage of the pipeline,
// which turns the messages of one page into the page the host fetches.
//
// It has no thread. The host's calls pump its input queue (the queue the
// page stage fills) on the host's thread, under the command lock: each
// pump pops one message with an unlimited wait and runs its handler, and
// stops at the end of the batch or at an error. A page is handed over in
// one of two ways:
//   - GetImageData pumps to the end of the page's results and gives the
//     whole page to the host as an IVSImageData object;
//   - a host READ of image data drains the current page as a byte stream
//     (the residue rule is CVyrStoreImage's).
// Every message the stage does not keep goes to its own sink queue, which
// deletes it; deleting a page's semaphore message frees one page-limit
// slot, so the host's fetching paces the scan.
//
// The stage also keeps the results of the last finished page and the
// latest continue-scan answer, which the scanner object copies out for the
// host (CVyrOutputStage).
//
// Resampling mode (bit 08h of byte 9 of the host's option-control page)
// keeps each side's page for the host's RESCAN and DISCARD instead
// (VyrDriverProcessResampling.cpp): the page is collected per side, a
// RESCAN rebuilds the current page from the kept one, and a READ is
// refused until it has.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrProcess.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/results/VyrDetectionResults.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/RegistryKey.h"
#include "pipeline/VyrStoreImage.h"
#include "scanner/VyrOutputStage.h"

class CVyrFilter;
class CVyrImgMsg;
class CVyrRequestSenseData;
class CVyrSetting;

class CVyrDriverProcess : public CVyrProcess, public CVyrOutputStage {
 public:
  static constexpr uint32_t kSideCount = 2;
  // The debug dump of every READ: "DebugVSRawBinary<n>.qelo" in the
  // temporary folder, n the first free number up to kLastDumpNumber.
  static constexpr uint32_t kLastDumpNumber = 99;

  // `input`: the scanner object's page-to-output queue. `setting` and
  // `senseData` (the host-side sense data) are the scanner object's and
  // outlive the stage. `filter`, when not null, is owned from now on.
  CVyrDriverProcess(CVyrMsgQueue* input, CVyrSetting* setting, CVyrRequestSenseData* senseData, CVyrFilter* filter);
  ~CVyrDriverProcess() override;

  void SetSetting(CVyrSetting* setting) override;

  // ---- the host's calls (all under the command lock) ----
  // The next page, whole; see the file comment. 0; -4501 for a null
  // pointer (nothing popped); -4999 after an error (its sense data) or at
  // the end of the batch (5/2Ch/00); -4996 without a page; -4997 when the
  // host's object cannot be made (the page stays).
  int32_t GetImageData(IVSImageData** imageData) override;
  // The host's READ of image data. In resampling mode only the page a
  // RESCAN rebuilt is read, and only while the current side's kept page is
  // stored: else -4999 with 5/2Ch/00h.
  int32_t ReadImage(uint8_t* buffer, uint32_t length) override;
  // Fills the buffer from the current page: 0 when all `length` bytes came;
  // -4999 with ILI and the residue when the page ended first (the host's
  // notification told, the stop tick noted), after an error, or at the end
  // of the batch (5/2Ch/00).
  int32_t raw_ReadImage(uint8_t* buffer, uint32_t length);
  // Waits for the next page to start: 0; -5000 at the end of the batch and
  // -4999 after an error, both also told to the host's notification.
  int32_t WaitForImageStart() override;
  // Deletes what the batch still holds for the host: the messages up to
  // batch-done, the pages, the kept results and the continue-scan answer.
  void AbortProcess() override;
  // The stage base's flags, which the scanner object reads and resets
  // between batches.
  void Reset() override { CVyrProcess::Reset(); }
  bool IsBatchEnded() const override { return CVyrProcess::IsBatchEnded(); }
  bool IsErrorSeen() const override { return CVyrProcess::IsErrorSeen(); }
  bool IsKeptPageStored(uint32_t side) const override {
    return IsSide(side) && m_ResamplingImageRaster[side].IsStored();
  }

  // ---- resampling mode (VyrDriverProcessResampling.cpp) ----
  // The current page rebuilt from the kept page of the current side: 0;
  // -4999 (5/2Ch/00h, told to the host) when the batch ends before that
  // side's page is kept, -4999 after an error; -4996 when the page cannot
  // be made or the resample step fails (told to the host).
  int32_t Rescan() override;
  // The body of Rescan once the current page is empty.
  int32_t MakeResampledImage();
  // Pumps until the current side's page is in, then rebuilds from it.
  int32_t ReceiveResamplingImage();
  // Drops the kept page of the side the data name (empty data: the front)
  // and the current page: 0; -4996 for a side without a kept page.
  int32_t Discard(const uint8_t* data, uint32_t length) override;
  // The resample step: the page the RESCAN's settings (the RESAMPLING
  // window of the side) ask for, built from `kept` into m_pImageRaster
  // with its record and results. The image operations that convert a
  // page are not here yet, so it hands the kept page over as it is when
  // the asked resolutions, bits per sample and samples per pixel are the
  // page's own (a side without a rescan window asks for the page as kept),
  // and fails otherwise. False on failure.
  virtual bool Resample(CVyrImageRasterAndInformation& kept, uint32_t side);
  // The kept page of a side; null for another side.
  const CVyrStoreImage* GetKeptPage(uint32_t side) const {
    return IsSide(side) ? &m_ResamplingImageRaster[side] : nullptr;
  }

  const DETECTEDINFORMATION* GetPageResults() const override { return m_PageResults.GetDetectedInformation(); }
  const SCANNINGRESULT& GetScanningResult() const override { return m_ScanningResult; }

  // ---- for the scanner object and tests ----
  // The page being assembled or served; null between pages.
  CVyrStoreImage* GetCurrentImage() const { return m_pImageRaster.Get(); }
  uint32_t GetCurrentSide() const { return m_nSide; }
  uint32_t GetCurrentWindowId() const { return m_nWindowId; }
  const AUTOSIZERESULT* GetAutoSizeResult(uint32_t side) const;
  const MARGINRESULT* GetMarginResult() const { return m_MarginResult.Get(); }
  const COLORORGRAYRESULT* GetColorOrGrayResult(uint32_t side) const;

  // ---- message handlers ----
  bool OnBatchStart(CVyrMsg* msg) override;
  bool OnImageStart(CVyrMsg* msg) override;
  bool OnImageData(CVyrMsg* msg) override;
  bool OnImageDone(CVyrMsg* msg) override;
  bool OnBatchDone(CVyrMsg* msg) override;
  bool OnErrorMsg(CVyrMsg* msg) override;
  bool OnNextInformation(CVyrMsg* msg) override;
  bool OnPointer(CVyrMsg* msg) override;
  bool OnTagLong(CVyrMsg* msg) override;
  bool OnImageInfoEnd(CVyrMsg* msg) override;
  bool OnScanningResult(CVyrMsg* msg) override;

 protected:
  static bool IsSide(uint32_t side) { return side < kSideCount; }
  // Pumps one message; the type handled. A queue that fails counts as the
  // end of the batch, so no pump loop can spin on it.
  uint32_t PumpOne();
  bool IsPumpStopped() const { return m_bErrorSeen || m_bBatchEnded; }
  // A new empty page with a list buffer in m_pImageRaster; false, after an
  // internal error, when it cannot be made.
  bool CreateCurrentImage(const char* caller);
  // The page GetImageData and the scanned-area READ collect into: the
  // current one while it is being filled, else a new one.
  bool BeginPage(const char* caller);
  // Tells the scanner object's host notification, when there is an object.
  static void NotifyHost(int32_t code);
  // Notes the end of a page on the scanner object.
  static void NoteLastPageTime();
  void ClearKeptPages();
  bool IsResamplingMode() const;
  // A RESCAN has rebuilt the current page from the current side's kept one.
  bool IsRebuiltPageReady() const;
  // The resampling branches of the two image handlers.
  bool OnResamplingImageData(CVyrImgMsg* msg);
  bool OnResamplingImageDone();
  // The resample step with its failure told: -4996 to the host and the log.
  int32_t ResampleOrFail(CVyrImageRasterAndInformation& kept, uint32_t side);
  // The "Resampling" debug switch of the "Filter" key (0 when absent).
  uint32_t GetResamplingDumpNumber() const;
  void DumpBeforeResampling(CVyrImageRasterAndInformation& image, uint32_t side, uint32_t number) const;

  CVyrSetting* m_ScanSetting;
  CVyrRequestSenseData* m_SenseData;
  CVyrAutoPtr<MARGINRESULT> m_MarginResult;
  CVyrMsgNullQueue m_SinkQueue;
  CVyrAutoPtr<CVyrStoreImage> m_pImageRaster;
  // Set at the page's image-info end: the page is finished, and the next
  // GetImageData starts a new one.
  bool m_bPageClosed = false;
  // The results block of the last finished page, shared with its image.
  CVyrDetectedInformation m_PageResults;
  // The last continue-scan answer.
  SCANNINGRESULT m_ScanningResult;
  CVyrStoreImage m_ResamplingImageRaster[kSideCount];
  CVyrImageRasterAndInformation m_ImageBuffer[kSideCount];
  CVyrAutoPtr<CVyrFilter> m_ResamplingFilter;
  CVyrAutoPtr<AUTOSIZERESULT> m_AutoSizeResult[kSideCount];
  CVyrAutoPtr<COLORORGRAYRESULT> m_ColorOrGrayResult[kSideCount];
  // The program key's "\Filter"; not open when it cannot be had.
  CRegistryKey m_FilterKey;
  bool m_bDumpReads = false;  // "DebugVSRawBinary" nonzero

 private:
  // The bytes a READ delivered, into the next numbered dump file when
  // "DebugVSRawBinary" asks for it. A file that cannot be written changes
  // nothing else.
  void DumpReadData(const uint8_t* data, uint32_t length) const;
  // Reads the debug switch of the "Filter" key: when the stage is made and
  // at every page's start, not at every READ, so that a READ costs no
  // registry query.
  void ReadDebugSwitches();
  // The 1-bit flavour the page's window asks for (0 for a window the model
  // does not have).
  int32_t ChoosePixelFlavor(const CVyrStoreImage& page) const;
  // Appends the image of one image message to a page being collected (the
  // current page, or a side's kept page in resampling mode); false when the
  // bytes cannot be appended (the image is deleted either way).
  static bool AppendBand(CVyrImageRasterAndInformation& page, CVyrImageRasterAndInformation* image);
};
