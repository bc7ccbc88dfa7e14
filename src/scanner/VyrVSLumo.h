// The scanner-family layer of the scanner object, with the settings model
// as its second base, so the object is at the same time the model of the
// scan it runs.
//
// The family emulates the host commands it has to answer itself. Those
// handlers are not built yet: each answers -4996, sends nothing to the
// scanner and logs its name, as a command without a handler does. Every
// other handler keeps the pass-through of CVyrVS.
//
// The host settings API behind the exports is built here: the filter and
// feed settings, the window counts and the window the next settings go to,
// the page results and the scanning result of the output stage, and the
// fed-sheet count. Those that touch the settings model or the output stage
// hold the command lock; the feed settings, the fed-sheet count,
// AllWindowFinished and NotifyMessage do not, so a host may call them while
// another of its threads waits in GetImageData. The preparation of a scan
// (PrepareScanSettings, PrepareFilterSettings) comes with the SCAN command,
// and the output stage with the pipeline: until then the object holds no
// output stage and the result operations answer -4996.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/messages/VyrAutoPtr.h"
#include "scanner/VyrOutputStage.h"
#include "scanner/VyrVS.h"
#include "settings/VyrSetting.h"

class CVyrVSLumo : public CVyrVS, public CVyrSetting {
 public:
  CVyrVSLumo();
  ~CVyrVSLumo() override;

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
  // Replaces the output stage for a new scan; 0 or a negative code. The
  // family's default keeps the stage it has and answers 0; a scanner family
  // makes its own stage (the Korrix family's is the pipeline's
  // CVyrKorrixDriverProcess).
  virtual int32_t ReplaceDriverProcess();
  // The stage notes the end of a page that a READ came up short on; the
  // host's stop message does the same.
  void SetLastPageTime() override;
  uint32_t GetScanStopTick() const { return m_dwScanStopTick.load(); }
  // The output stage, for the family's own commands; null without one.
  CVyrOutputStage* GetDriverProcess() const { return m_DriverProcess.Get(); }

  // ---- window counts, under the caller's lock ----
  // Both sides' requests are checked before either side changes; then the
  // front and the back are rebuilt, keeping each side's first `unchange`
  // windows. A side whose rebuild fails keeps its counts and windows.
  virtual bool SetWindowCountCore(uint32_t frontCount, uint32_t backCount, uint32_t frontUnchange,
                                  uint32_t backUnchange);
  virtual bool SetWindowCountCoreSide(uint32_t side, uint32_t count, uint32_t unchange);

  // ---- setting commands (not built yet) ----
  int32_t OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnModeSelect(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnDefineReadControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnDefineFilterControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnDefineOptionControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnImprinterHead(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterTextLayer(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterBitmapLayer(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterBitmapLayerInfo(const uint8_t* cdb, CVyrImprinterData& data) override;

  // ---- gamma, service data and the scanner's results (not built yet) ----
  int32_t OnSendGammaData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadServiceData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadAutoSizeResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadMarginResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;

  // ---- the scan and its pages (not built yet) ----
  int32_t OnScan(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadImage(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnObjectPositionUnload(const uint8_t* cdb, uint32_t cdbLength) override;
  int32_t OnObjectPositionLoad(const uint8_t* cdb, uint32_t cdbLength) override;

  // ---- scan size, rescan, discard and the next page (not built yet) ----
  int32_t OnCheckScanSize(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnRescan(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnDiscard(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnObjectPositionNextPage(const uint8_t* cdb, uint32_t cdbLength) override;
  int32_t OnObjectPositionNextPage2(const uint8_t* cdb, uint32_t cdbLength) override;

 protected:
  // The answer of a handler that is not built yet: its name in the log at
  // the error level, -4996, nothing sent.
  static int32_t NotBuiltYet(const char* handler);
  // An unchange count above the count is refused; one above the side's
  // current windows is cut to them.
  bool CheckWindowCountRequest(uint32_t side, uint32_t count, uint32_t unchange) const;

  // The output stage; null until the pipeline creates one.
  CVyrAutoPtr<CVyrOutputStage> m_DriverProcess;
  // The thread id of the first pipeline stage that failed, 0 while none
  // has; every stage of the scan is pointed at it.
  std::atomic<uint32_t> m_dwErrorThreadId{0};
  // The tick count of the latest stop event: a page end after a short
  // READ, or a stop seen by the scan. Written and read by different
  // threads without a lock.
  std::atomic<uint32_t> m_dwScanStopTick{0};
  // The sheets fed in the current scan: set by the host, raised by the
  // scanner thread, each a whole 32-bit word without a lock.
  std::atomic<uint32_t> m_nScannedSheetCount{0};
  // Where the next settings of one window go (under the command lock).
  int32_t m_nSideOfFollowingSettings = 0;
  uint32_t m_nWindowIndexOfFollowingSettings = 0;
};
