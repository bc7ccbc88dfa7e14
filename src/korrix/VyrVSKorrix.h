// The Korrix scanner class: the one scanner class the library creates.
//
// It adds to the family layer (CVyrVSLumo, with the scanner thread of
// CVyrVSLumoScan) what is particular to this
// scanner family: the calibration results it keeps for every band filter of
// a scan, copies of the settings it sends around the background read, the
// adjustment cache, the buffered panel events and the extended-inquiry
// answer given to the host.
//
// Built so far: the filter factories (VyrVSKorrixFactories.cpp), what the
// scanner thread asks of the family (VyrVSKorrixScan.cpp), readiness,
// reservation and the panel's button events
// (VyrVSKorrixPanel.cpp), INQUIRY without the command lock and the widths
// without the sensor's dummy pixels (VyrVSKorrixInquiry.cpp), the READs it
// answers itself, the flatbed poll before a platen window and the
// correction of a page's image information (VyrVSKorrixRead.cpp), and the
// intake of the host's windows and scan-mode pages (VyrVSKorrixIntake.cpp).
// Every other operation keeps the family's behaviour until its part comes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "acquisition/VyrVSLumoScan.h"
#include "filterbase/VyrBackgroundAverage.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/image/VyrImageInfo.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "korrix/AdjSensorInfo.h"
#include "korrix/VyrVSKorrixFactories.h"

class CVyrVSKorrix : public CVyrVSLumoScan {
 public:
  static constexpr uint32_t kSideCount = 2;
  static constexpr uint32_t kPanelEventBytes = 8;
  // The light-curve time stamp before any light curve was loaded.
  static constexpr uint32_t kNoLightCurve = 0xFFFFFFFFu;

  // A held button must not keep the open, the destroy or a SCAN waiting:
  // the panel is read at most this often to clear it.
  static constexpr uint32_t kMaxPanelClearReads = 16;
  // The flatbed poll: tries, and the wait after each.
  static constexpr uint32_t kFlatbedPollTries = 20;
  static constexpr uint32_t kFlatbedPollWaitMs = 500;
  // The extended INQUIRY the host's answer is built from: at least the 64
  // bytes of the open.
  static constexpr uint32_t kMinCachedInquiryLength = kExtendInquiryLength;

  CVyrVSKorrix();
  ~CVyrVSKorrix() override;

  // ---- filter factories (VyrVSKorrixFactories.cpp) ----
  // Each makes a new object that the caller owns, or answers null. The
  // scanner thread asks them for the filters of a batch.
  // The band filter of a scan, with the calibration's shading lines (or
  // those of the developer's files under "ShadingFromFile"), the background
  // averages and, with warp correction, the background images.
  virtual CVyrKorrixFilter* CreateFilterObject();
  // A plain band filter, for the output stage.
  virtual CVyrKorrixFilter* CreateDriverFilterObject();
  // The preprocess and page filters, with the background averages.
  virtual CVyrPreprocFilter* CreatePreprocFilterObject();
  virtual CVyrEditPageFilter* CreatePageFilterObject();
  // The page filter of a prescan; null while the resampling filter is not
  // built.
  virtual CVyrEditPageFilter* CreateResamplingFilterObject();

  // ---- the scanner thread (VyrVSKorrixScan.cpp) ----
  // The filters of a batch in their pointer messages.
  CVyrMsg* CreatePreprocFilterObjectMsg() override;
  CVyrMsg* CreateFilterObjectMsg() override;
  CVyrMsg* CreatePageFilterObjectMsg(bool resampling) override;
  // The family's record of a READ block, then this family's correction
  // (CompleteImageInfo).
  bool CreateImageInfo(VYRIMAGEINFO* info, int32_t side) override;

  // ---- the output stage (VyrVSKorrixStage.cpp) ----
  // Deletes the output stage and makes a CVyrKorrixDriverProcess on the
  // page-to-output queue, owning a new band filter (CreateDriverFilterObject)
  // and pointed at the shared error word. -4996 when no band filter can be
  // made (the old stage kept), -4997 when the stage cannot be made (no stage
  // then).
  int32_t ReplaceDriverProcess() override;

  // ---- readiness, reservation and the panel (VyrVSKorrixPanel.cpp) ----
  // Reads the panel data (READ 84h, 8 bytes) and adds its bits to the
  // pending events; a failed read changes nothing and gives its code.
  int32_t ReadScannerEventStatus() override;
  // Takes the pending events: min(length, 8) bytes of them into the
  // buffer, all 8 cleared; nothing written when none is pending. Always 0.
  int32_t GetScannerEventStatus(uint8_t* buffer, uint32_t length) override;
  // Reads the panel until no button is pressed, the presses discarded; a
  // button still pressed after 16 reads is logged and discarded too.
  int32_t ClearScannerPanelData() override;
  // While no scan runs and nothing is pending the host's READ goes to the
  // scanner; otherwise it takes the pending events.
  int32_t OnReadPanelData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  bool SetScannerReady() override;
  // RESERVE UNIT and RELEASE UNIT to the scanner; true whatever it answers.
  bool ReserveScanner() override;
  bool ReleaseScanner() override;
  // The host's RESERVE UNIT is answered without the scanner.
  int32_t OnReserveUnit(const uint8_t* cdb, uint32_t cdbLength) override;
  // Sense data describing an error make the next scan adjust the sensor.
  bool SetSenseData(const uint8_t* data, uint32_t length) override;
  // Message 1 (stop) records the time of the stop.
  bool NotifyMessage(uint32_t message, uint32_t parameter) override;

  // ---- INQUIRY and the command entry (VyrVSKorrixInquiry.cpp) ----
  // INQUIRY is answered without the command lock; every other command goes
  // to the core.
  int32_t OnCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t dataLength) override;
  // A standard INQUIRY from the scanner every time; an extended one from
  // the answer kept after the first, with the sensor's dummy pixels taken
  // out of its widths.
  int32_t OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  using CVyrVSLumo::GetExtendInquiry;
  // The fallback values of the SCANNER copy (600 x 600 dpi, a platen of
  // 10208 x 14028), then the family's read of 64 bytes.
  bool GetExtendInquiry() override;
  // The model's widths less the sensor's dummy pixels at the resolution.
  uint32_t GetWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const override;
  uint32_t GetMaxWidthInPixelsAtResolution(uint32_t source, uint32_t side, uint32_t window,
                                           uint32_t resolution) const override;

  // ---- READ, SET WINDOW and the image information (VyrVSKorrixRead.cpp) ----
  // READ 80h with qualifier 65h is the scanned area; the rest goes to the core.
  int32_t OnRead(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // The output stage's scanned area; -1 without a stage.
  virtual int32_t ReadScannedArea(const uint8_t* cdb, uint8_t* data, uint32_t length);
  // READ 80h with qualifier 5 or 100: zeros.
  int32_t OnReadDetectResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // READ 9Ah: zeros; -1 without an output stage.
  int32_t OnReadColorBinaryResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // A window on the platen first waits for the scanner to know its platen.
  int32_t OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  // Polls the scanner once per object until its extended INQUIRY reports a
  // platen size: 0, -1 when the INQUIRY fails, or the code of a failed READ.
  int32_t GetFlatbedInformation();
  // The family's correction of a page's image information after the core
  // filled it: false for a line of 0 bytes or longer than one transfer;
  // otherwise a page that may be cut later is at least 1 cm high and every
  // height is even and at least 2.
  bool CompleteImageInfo(VYRIMAGEINFO& info, uint32_t side) const;

  // ---- intake of the host's windows and pages (VyrVSKorrixIntake.cpp) ----
  // Each keeps the host's block at the side and window of the following
  // settings: 0, or -4996 when that window does not exist (nothing kept).
  int32_t ChangeSetWindow(CVyrWindowData& window) override;
  int32_t ChangeOptionControlData(CVyrDefineScanModeData& page) override;
  int32_t ChangeReadControlData(CVyrDefineScanModeData& page) override;
  int32_t ChangeFilterControlData(CVyrDefineScanModeData& page) override;
  // The hooks around the storing: Common sees the host's block, ForDriver
  // and ForResampling the copy about to be kept. In this family each
  // leaves its block as it is and answers true.
  virtual bool ChangeSetWindowCommon(CVyrWindowData& window, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeSetWindowForDriver(CVyrWindowData& window, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeSetWindowForResampling(CVyrWindowData& window, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeOptionControlDataCommon(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeOptionControlDataForDriver(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeOptionControlDataForResampling(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeReadControlDataCommon(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeReadControlDataForDriver(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeReadControlDataForResampling(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeFilterControlDataCommon(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeFilterControlDataForDriver(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);
  virtual bool ChangeFilterControlDataForResampling(CVyrDefineScanModeData& page, uint32_t side, uint32_t windowIndex);

 protected:
  // Whether any byte of the pending events is set (under their lock).
  bool AnyPanelEventPending();
  // The answer of a host's extended INQUIRY: the cached one, made on first use.
  int32_t AnswerExtendInquiry(uint8_t* data, uint32_t length);
  int32_t FillInquiryCache(uint32_t length);
  // Which page families the intake keeps a page in.
  enum class PageCopies { DriverOnly, DriverAndResampling };
  int32_t KeepPage(const char* operation, CVyrWindowArray<CVyrDefineScanModeData>* family, CVyrDefineScanModeData& host,
                   PageCopies copies, bool (CVyrVSKorrix::*common)(CVyrDefineScanModeData&, uint32_t, uint32_t),
                   bool (CVyrVSKorrix::*forDriver)(CVyrDefineScanModeData&, uint32_t, uint32_t),
                   bool (CVyrVSKorrix::*forResampling)(CVyrDefineScanModeData&, uint32_t, uint32_t));

  // Declared in the order they are built (and destroyed the other way).
  CVyrImageRasterAndInformation m_BlackBackGroundData[kSideCount];  // dark background line per side
  CVyrImageRasterAndInformation m_WhiteBackGroundData[kSideCount];  // lit background line per side
  CVyrImageRasterAndInformation m_WhiteShadingData[kSideCount];
  CVyrImageRasterAndInformation m_BlackShadingData[kSideCount];
  VYRBACKGROUNDAVERAGE m_BackGroundAverage[kSideCount];  // zero until calibrated
  CVyrWindowData m_BackupWindowData[kSideCount];         // window 0 of SCANNER, kept around the background read
  CVyrDefineScanModeData m_BackupReadControlData[kSideCount];
  CVyrImageRasterAndInformation m_BackgroundImage[kSideCount];  // 8 bits per sample
  CVyrAutoPtr<CAdjSensorInfo> m_pAdjSensorInfo;                 // null until the first adjustment is saved
  bool m_bFlatbedInformationRead;
  uint32_t m_dwLightCurveTimeStamp;
  uint8_t m_PanelEvents[kPanelEventBytes];  // reported by the scanner, not yet taken
  std::recursive_mutex m_PanelEventsLock;
  // An error since the last successful adjustment; the host's sense data
  // set it from whichever thread reported the scanner's error.
  std::atomic<bool> m_bErrorInPreviousBatch;
  // The extended-inquiry answer given to the host, made once without the
  // command lock: under a lock of its own.
  rst::CVyrVectorBuffer m_InquiryData;
  std::mutex m_InquiryDataLock;
  CVyrWindowData m_AdjustOnelineWindowData[kSideCount];

 private:
  // 1 when the scanner is told one window id, else 2.
  uint32_t GetScanSideCount() const;
  void CopyBackGroundAverages(CVyrFilter& filter) const;
  // Loads a side's black or white line from a file the user picks and
  // hands it to the filter; false only when the filter refuses it.
  bool LoadShadingFile(CVyrKorrixFilter& filter, uint32_t side, bool white);
  // The most samples a shading line can hold: one colour line of the
  // widest scan the scanner reads.
  uint32_t GetMaxShadingSamples() const;
};
