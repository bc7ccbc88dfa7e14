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
// intake of the host's windows and scan-mode pages (VyrVSKorrixIntake.cpp),
// and the scan settings sent with SCAN: the translation of the host's
// settings into the scanner's (VyrVSKorrixScannerSettings.cpp and one file
// per page step), the transfer format between scanner and library
// (VyrVSKorrixTransfer.cpp), the duplex merges (VyrVSKorrixMerge.cpp) and
// the sending (VyrVSKorrixSendSettings.cpp); and the calibration's building
// blocks: the adjustment cache, the light curve and its cache file, the
// adjustment scans and background lines, and the one-line scans
// (VyrVSKorrixAdjustCache.cpp, VyrVSKorrixLightCurve.cpp,
// VyrVSKorrixAdjustScan.cpp, VyrVSKorrixAdjustOneline.cpp), and the sensor
// adjustment they make up (VyrVSKorrixAdjustSensor.cpp and the files
// named with it below), which nothing runs at SCAN yet.
// Every other operation keeps the family's behaviour until its part comes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/VyrVSLumoScan.h"
#include "calibration/AdjustLightHandler.h"
#include "calibration/VyrPivexAdjustData.h"
#include "filterbase/VyrBackgroundAverage.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/image/VyrImageInfo.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "korrix/AdjSensorInfo.h"
#include "korrix/VyrVSKorrixFactories.h"

class CVyrFile;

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

  // An object without the makers of its stages and continue-scan box
  // (VyrScanThreadParts.h), for what runs no batch through the pipeline.
  CVyrVSKorrix();
  explicit CVyrVSKorrix(const VyrScanThreadParts& parts);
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
  // The page filter of a prescan (CVyrResamplingFilter) around a band
  // filter of CreateFilterObject; null when either cannot be made.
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

  // ---- making and sending the scan settings (VyrVSKorrixSendSettings.cpp) ----
  // Translates the host's settings into the scanner's, sends them and runs
  // the two after-steps; false at the first step that fails (what was sent
  // stays sent). The translation's margin questions throw the int -4996
  // for a host window with Y resolution 0 or a measurement unit of 0, before
  // anything is sent.
  bool MakeAndSendScanSettings() override;
  // SET WINDOW for the front, then for the back (a window with identifier 2
  // or 3 is not sent), then the read-control, option-control and
  // filter-control pages. A duplex scan sends both windows with one
  // geometry and format, each with its own identifier, tone and rotation,
  // which stay so in the SCANNER copy, and one merged page of each kind.
  // False with no SCANNER window on either side (nothing sent) and at the
  // first command the scanner refuses.
  virtual bool SendScanSettings();
  // False with no SCANNER window on either side.
  virtual bool SendScanSettings_After();
  // The core's check of the scan settings, then the family's gamma read:
  // 0, or the first nonzero code.
  int32_t PrepareScanSettings() override;
  // This family reads no gamma data from its scanner: logs, sends nothing, 0.
  virtual int32_t ReadScannerGammaData();
  // The feeding type of the scan: business card (2) when the host's first
  // present read-control page has the BizCard bit, else feeder (0).
  bool AllWindowFinished() override;

  // ---- the settings translation (VyrVSKorrixScannerSettings.cpp) ----
  // Window 0 of the SCANNER copy of each side from the DRIVER copy: front
  // when the host has front windows, then back. False at the first page
  // step that fails; steps done keep what they wrote, and nothing is sent.
  virtual bool SetScannerSettings();
  // The four page steps of one host side, on the scanner side it is read on.
  virtual bool SetScannerSettingsSide(uint32_t driverSide);
  // Run after the sending; they change nothing and always succeed.
  virtual bool SetScannerSettings_After();
  virtual bool SetScannerSettingsSide_After(uint32_t driverSide);
  // The scanner side a host side is read on: the other one when the host's
  // ScanSide is 1 or 3 (its back is the scanner's first side).
  uint32_t GetScannerSideOf(uint32_t driverSide) const;
  // The scanner reads every window over its maximum length with its own
  // AutoSize on, and the system cuts, deskews, turns or straightens the
  // page: when a host window asks auto size, four-point detection is needed
  // on a side, deskew is done in software, the pages are fed turned or
  // backwards, or warp correction is asked.
  bool IsWholePageReadNeeded() const;
  // From window 0's filter settings of the first present SCANNER side:
  // nFeedingAngle 90, 180, 270 give 1, 2, 3 (else 0), plus 4 when fed
  // backwards; 0 for a record below 228 bytes.
  uint32_t GetFeedingDirectionCode() const;

  // The page steps: each fills the SCANNER block of scannerSide (window 0)
  // from window 0 of driverSide. A scanner side without a SCANNER window is
  // left alone (true). A host block of another size than the SCANNER block
  // replaces its bytes first; else bytes the step does not write keep what
  // the SCANNER block held. The fields are written in order, each traced
  // first; the first write refused (block empty or too short, value too
  // large) fails the step with that field's error line.
  // SET WINDOW (VyrVSKorrixSetWindow.cpp): one full-width window covering
  // every host window, in the composition and resolution every window can
  // be made from.
  virtual bool SetScannerSettings_SetWindow(CVyrWindowData& scannerWindow, uint32_t scannerSide, uint32_t driverSide);
  // Read control (VyrVSKorrixReadControl.cpp): sides, auto size, feeding.
  virtual bool SetScannerSettings_ReadControl(CVyrDefineScanModeData& page, uint32_t scannerSide, uint32_t driverSide);
  // Filter control (VyrVSKorrixFilterControl.cpp): drop-out, emphasis and
  // filter mode of both sides of the sheet, gamma modes off.
  virtual bool SetScannerSettings_FilterControl(CVyrDefineScanModeData& page, uint32_t scannerSide,
                                                uint32_t driverSide);
  // Option control (VyrVSKorrixOptionControl.cpp): deskew, double-feed
  // detection and continue-scan; every other option off.
  virtual bool SetScannerSettings_OptionControl(CVyrDefineScanModeData& page, uint32_t scannerSide,
                                                uint32_t driverSide);

  // ---- SET WINDOW values (VyrVSKorrixSetWindow.cpp) ----
  // The composition the scanner reads for the whole scan: 5 RGB, 2 gray,
  // 0 line art when the scanner does a text enhancement itself, else 1
  // halftone when one is needed, else 0.
  uint32_t GetScannerImageComposition() const;
  // The largest read resolution over every host window of both sides.
  uint16_t GetLargestReadXResolution() const;
  uint16_t GetLargestReadYResolution() const;
  // The smallest pair of the read/output table of the composition's class
  // that covers x and y, else its largest pair. A class without a usable
  // pair (none, or only the flatbed's zeros) keeps x and y. Always true.
  bool GetScannerAcceptableResolutions(uint16_t& x, uint16_t& y, uint32_t composition) const;
  // The scanner's scan area in window units: the full width from ULX 0,
  // and the union of the vertical ranges of every host window of both sides.
  void GetScanImageWidthAndULX(int64_t& width, int64_t& length, int64_t& ulx, int64_t& uly) const;
  // One host window's vertical range as the scanner must read it: with its
  // top and bottom margins and the margins software steps add (the whole
  // page under the whole-page condition).
  void GetScanImageLengthAndULY(uint32_t side, uint32_t window, int64_t& length, int64_t& uly) const;
  // Window 0's tone, neutral (128) for text enhancement mode 1.
  int32_t GetReadBrightness(uint32_t driverSide) const;
  int32_t GetReadThreshold(uint32_t driverSide) const;
  int32_t GetReadContrast(uint32_t driverSide) const;
  bool IsHighSpeedOffInAnyWindow(uint32_t driverSide) const;
  // The scanner's own text enhancement for a host side: 3 when every window
  // of the side asks mode 2 under "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370", 1
  // when every one asks mode 4 under "REG_DO_ABC_IN_SCANNER_FOR_TK-R370",
  // else 0.
  uint32_t GetReadAEMode(uint32_t side) const;

  // ---- read-control values (VyrVSKorrixReadControl.cpp), the same for both sides ----
  uint32_t GetReadScanSide() const;
  bool GetReadBatch() const;
  bool GetReadPlaten() const;
  uint16_t GetReadMaximumNumberOfDocumentsInBatchMode() const;
  // The host's separation bit, as nAutoNewFile asks: 1 on (off while SCAN
  // itself is handled), 2 on when the scanner reports its new-file event
  // (read from the panel, taking no press from anyone), else off.
  bool GetReadSeparation();
  bool GetReadMixture() const;

  // ---- filter-control values (VyrVSKorrixFilterControl.cpp), per host side ----
  // The host's code where the scanner can do the step for every window of
  // the side; 0 where the system does it (or the side has no window).
  uint32_t GetReadDropOutColor(uint32_t hostSide) const;
  uint32_t GetReadEmphasisColor(uint32_t hostSide) const;
  uint32_t GetReadFilterMode(uint32_t hostSide) const;
  bool IsFilterModeDifferentInSide(uint32_t hostSide) const;

  // ---- option-control values (VyrVSKorrixOptionControl.cpp), the same for both sides ----
  bool GetReadDeskew() const;
  bool GetReadDFDbyUSS() const;
  bool GetReadDFDbyLength() const;

  // ---- the calibration's building blocks ----
  // The adjustment cache (VyrVSKorrixAdjustCache.cpp). True, with the
  // cached block in `adj`, when the cache exists, its entry for the paper
  // path is fresh and matches the scan, and the previous batch ended
  // without error; each outcome is logged.
  virtual bool LoadAdjustInfo(CVyrStrandelAdjustData& adj);
  // Stores `adj` with the scan's conditions, making the cache on first use.
  // 0, or -4997 when the cache cannot be made.
  virtual int32_t SaveAdjustSensorInfo(const CVyrStrandelAdjustData& adj);

  // The light curve (VyrVSKorrixLightCurve.cpp). Reads the stamp of the
  // scanner's table and, when the cache file does not hold that stamp,
  // the whole table in GET MEMORY steps of at most one transfer, into a
  // file written beside the cache file and put in its place. 0 without a
  // light curve (stamp FFFFFFFFh), with a current file, or when the file
  // cannot be written; a failed or short GET MEMORY gives its code and
  // touches no file; -4997 when no cache path can be had.
  virtual int32_t LoadLightCurveData();
  // "<application data>\Quorvel\<title>\VyrQlmHts<stamp>.dat", the folders
  // made as needed; when that cannot be had (no folder, or a path of 260
  // characters or more, never cut), the same below the temporary folder.
  // Built once per object; null when neither place can be had.
  const char* GetLightCurveCacheFileName();

  // The adjustment scans (VyrVSKorrixAdjustScan.cpp). One scan of window
  // id 255 (dark) or 254 (lit) read into `image` in the geometry of
  // CreateAdjustImageObject, then OBJECT POSITION 0: 0, or the code of the
  // failed step (a read the host ends with -4700 counts as read).
  virtual int32_t ScanAdjustImage(CVyrImageRasterAndInformation& image, uint32_t windowId);
  // Each scanned side's SCANNER window 0 sent with the length of
  // "ShadingScanLine" lines (100). -4996, nothing sent, for a side whose
  // length cannot be worked out or kept; else 0 or the SET WINDOW's code.
  virtual int32_t PrepareReadBackGroundData();
  // The dark line, then the lit one; a failed dark scan makes no lit one.
  virtual int32_t ReadBackGroundData();
  // One scan averaged to one 16-bit line per side at the usable width, into
  // m_BlackBackGroundData (m_WhiteBackGroundData); both sides' lines are
  // emptied before the scan, so a failure leaves none. Under "shadingRawDebug" the lit scan is written as text
  // into the temporary folder instead and -1 stops the adjustment.
  virtual int32_t ReadBackGroundDataBlack();
  virtual int32_t ReadBackGroundDataWhite();

  // The one-line scans (VyrVSKorrixAdjustOneline.cpp). Sends the
  // read-control page without AutoSize (the settings keep theirs), then
  // each scanned side's SCANNER window 0, saved first, at 12 bits and
  // "AdjustScanLine" lines (100). -4996, nothing sent, for a side whose
  // window or length cannot be set; else 0 or the failed command's code.
  virtual int32_t PrepareAdjustOneline();
  // The image of an adjustment scan from SCANNER window 0 of the front:
  // both sides side by side in duplex, line order through the feeder and
  // pixel order on the platen. 0, or -1 when it cannot be made (a
  // measurement unit of 0, a size too large).
  virtual int32_t CreateAdjustImageObject(CVyrImageRasterAndInformation& image);
  // 16-bit samples averaged over the lines into the first; the image cut
  // to that line and to the usable width of the front window. Always 0.
  virtual int32_t AverageToOneLine(CVyrImageRasterAndInformation& image);
  // The adjust data from the manual registry values (absent ones 0). 0.
  virtual int32_t SetManualAdjustData(CVyrStrandelAdjustData& adj);

  // ---- the sensor adjustment (VyrVSKorrixAdjustSensor.cpp, VyrVSKorrixAdjustLight.cpp,
  // VyrVSKorrixAdjustDecide.cpp, VyrVSKorrixAdjustAnapro.cpp, VyrVSKorrixShadingData.cpp) ----
  // The whole adjustment before a batch: the cached one sent again when the
  // cache still holds it, else offset, LED light, gain and offset once
  // more, the final adjust data sent, the background lines read, the
  // shading data and background averages made and the result cached. 0, or
  // the first failing step's code; a failure puts the scanner's windows and
  // filter-control pages back in the settings (unsent) and keeps the cache.
  int32_t AdjustImageSensor() override;
  // The gain and offset every colour of both sides starts from. 0 or -4997.
  virtual int32_t InitializeGainOffset(CVyrStrandelAdjustData& adjData);
  // The LEDs a side's drop-out or emphasis colour does without switched
  // off, and "LEDCurrent" when set. Always 0.
  virtual int32_t DecideAdjustData(CVyrStrandelAdjustData& adjData);
  // The saved windows and the front's read-control page sent back. 0 or the
  // failed command's code.
  virtual int32_t RestoreAdjustOneline();
  void TraceAdjustData(CVyrStrandelAdjustData& adjData, const char* label, bool duplex) const;

  // The LED light: four one-line measurements in colour without drop-out
  // or emphasis, then the decision. On success `adj` holds the decided LED
  // powers and an LED current of 0; any failure leaves `adj` unchanged.
  virtual int32_t AdjustLight(CVyrStrandelAdjustData& adj);
  virtual int32_t AdjustLight_PrepareSetting(CAdjustLightHandler& handler);
  virtual int32_t AdjustLight_RestoreSetting(CAdjustLightHandler& handler);
  // The LED power sweep into "DebugLightPower.log" in the temporary folder,
  // when "DebugLightPower" asks for it.
  virtual int32_t AdjustLight_DebugLightPower(CAdjustLightHandler& handler);
  virtual int32_t AdjustLight_GetAdjustData(CAdjustLightHandler& handler);
  // The Reference 2 LED powers at 300 or 600 dpi; -4996 for another.
  int32_t AdjustLight_GetReferenceRegister(uint32_t xResolution, uint32_t& red, uint32_t& green, uint32_t& blue);
  // A scan of window `scanid` (254, the lit one) as one 16-bit line per
  // scanned side.
  virtual int32_t ScanAdjustImageOneLine(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                         uint32_t scanid);
  // The LED power decision into the handler's working adjust data, per
  // side by the gray model or by interpolation between the references.
  // -4996 for a gray side without its reference line, a resolution other
  // than 300 and 600, or a register the LED power field cannot hold.
  virtual int32_t AdjustLight_DecideLightAdjustValue_for_OrvanePevo(CAdjustLightHandler& handler);
  int32_t DecideTargetRegister_for_OrvaneGray(CAdjustLightHandler& handler, uint32_t side);
  int32_t GET_ADJUST_TARGET_USE_RGBMIN(CAdjustLightHandler& handler, int32_t rate, uint32_t side);
  void DecideTargetRegister(CAdjustLightHandler& handler, int32_t level, uint32_t side);
  int32_t GetMulRate(CAdjustLightHandler& handler, bool& bNeedToCorrect, uint32_t& num, uint32_t& denom, bool front);
  void CorrectRegist(CAdjustLightHandler& handler, uint32_t num, uint32_t denom, bool front);

  // The analogue front end: the dark line's darkest sample to
  // "OffsetAdjTarget", the lit line's brightest to "GainAdjTarget".
  virtual int32_t AdjustAnaproOffset(CVyrStrandelAdjustData& adj);
  virtual int32_t AdjustAnaproGain(CVyrStrandelAdjustData& adj);
  // SET ADJUST DATA with `adj`, unless "EnableAnaproAdjustment" is 0.
  virtual int32_t SendAdjustDataToScanner(CVyrStrandelAdjustData& adj);

  // The background lines copied into the shading lines, the white one
  // corrected by the scanner's light curve. Always 0.
  virtual int32_t CreateShadingData();
  // The shaded white background line's average per side. 0 or -4996.
  virtual int32_t CreateBackGroundAverage();

  // ---- the transfer format (VyrVSKorrixTransfer.cpp) ----
  // Bits per sample the scanner delivers: 8 (12 under "Is12BitTransfer")
  // for colour and gray, 1 for a binary scan.
  uint16_t GetReadBps() const;
  // 0 uncompressed, 128 JPEG, or in automatic mode a host window's code.
  uint32_t GetReadCompressionType() const;
  // The JPEG quality, 0 to 100.
  uint32_t GetReadCompressionArgument() const;
  bool IsWindowCompressionTypeDifferentInSide(uint32_t side) const;

  // ---- filter preparation, the background image and blank space ----
  // (VyrVSKorrixPrepareFilter.cpp, VyrVSKorrixBackgroundImage.cpp,
  // VyrVSKorrixBlankSpace.cpp)
  // At SCAN: the sensor adjusted (AdjustSensorLight), then the background
  // image read (GetBackgroundImage); the first nonzero code, logged.
  int32_t PrepareFilterSettings() override;
  // The sheet unloaded (OBJECT POSITION 2), the light curve loaded and the
  // sensor adjusted; a success clears the error of the previous batch, a
  // failure keeps it (the next SCAN adjusts in full).
  virtual int32_t AdjustSensorLight();
  // With warp correction asked: 50 lines of the empty paper path read with
  // the scan's settings changed for it, kept as 8-bit images per side, and
  // the scan's settings restored and sent again. Without: nothing sent, 0.
  int32_t GetBackgroundImage() override;
  virtual int32_t BackupSetting_for_GetBackgroundImage();
  // -4996, nothing changed, when a side's window has a Y resolution of 0.
  virtual int32_t ChangeSetting_for_GetBackgroundImage();
  virtual int32_t SendSetting_for_GetBackgroundImage();
  // -4996 unless front and back come combined in one stream.
  virtual int32_t ReadImage_for_GetBackgroundImage();
  virtual int32_t ReadImage_for_GetBackgroundImage_complexed();
  // A 16-bit image (12 significant bits) into 8 bits per sample, colour in
  // pixel order, as wide as the scanner's line without dummy pixels and at
  // most as the source line; -4501 for another depth.
  virtual int32_t Change12in16_to_8_for_GetBackgroundImage(CVyrImageRasterAndInformation& image);
  virtual int32_t RestoreSetting_for_GetBackgroundImage();
  // Window 0 and the read-control page of every scanned side copied into
  // their backups (restore: back); -4997, after the line, when one cannot be.
  int32_t CopyBackgroundSettings(bool restore, const char* windowFailure, const char* pageFailure);
  // Between manual sheets: the calibration's lines and averages, and the
  // background images, sent down the pipeline in one message each. 0,
  // -4997 when the message cannot be made, -4996 when it is not queued.
  int32_t PushAdjustData() override;
  int32_t PushBackgroundImageData() override;
  // After a page's last block: blocks of the paper path's level until the
  // page holds the bytes its window asks (`completed`: the bytes it holds).
  // False for automatic size, JPEG, a unit or resolution of 0 and a block
  // that cannot be made or queued (what was queued stays).
  bool AddBlankSpace(uint32_t completed) override;

 protected:
  // Whether any byte of the pending events is set (under their lock).
  bool AnyPanelEventPending();
  // Whether a bit of the pending events is set; nothing is taken.
  bool IsPanelEventPending(uint32_t byte, uint8_t mask);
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
  // The light-curve cache path, built at its first use.
  std::string m_szLightCurveCacheFile;

 private:
  // The host's read-control page that the whole scan follows: window 0 of
  // the first side with host windows (null when the model has none).
  const CVyrDefineScanModeData* HostReadControlPage() const;
  // Sends one SCANNER block with its command; false (after `failure`) when
  // the block is empty or the scanner refuses it.
  bool SendSetWindow(CVyrWindowData& window, const char* failure);
  bool SendScanModePage(CVyrDefineScanModeData& page, const char* failure);
  // The same commands answering the scanner's code (-4996 for a block that
  // cannot be sent).
  int32_t SendWindowBlock(CVyrWindowData& window);
  int32_t SendScanModeBlock(CVyrDefineScanModeData& page);
  // Per scanned side the length of `lines` lines of its SCANNER window 0 in
  // window units; false, after `failure`, for a side without a window block,
  // a Y resolution of 0 or a length the field cannot hold.
  bool GetAdjustLengths(uint32_t lines, uint32_t (&lengths)[kSideCount], const char* failure) const;
  // One background scan made into the lines of `lines`.
  int32_t ReadBackGroundDataLine(uint32_t windowId, bool white);
  // The read-control page without AutoSize, sent for the one-line scans.
  int32_t SendOnelineReadControl();
  // The table read from the scanner in steps of at most one transfer.
  int32_t ReadLightCurveTable(std::vector<uint8_t>& table);
  // The duplex merge of the two SCANNER windows into both, each side's own
  // identifier, tone, Selective and Rotation put back.
  bool MergeScannerWindowsForDuplex();
  // 1 when the scanner is told one window id, else 2.
  uint32_t GetScanSideCount() const;
  void CopyBackGroundAverages(CVyrFilter& filter) const;
  // Loads a side's black or white line from a file the user picks and
  // hands it to the filter; false only when the filter refuses it.
  bool LoadShadingFile(CVyrKorrixFilter& filter, uint32_t side, bool white);
  // The most samples a shading line can hold: one colour line of the
  // widest scan the scanner reads.
  uint32_t GetMaxShadingSamples() const;

  // ---- the sensor adjustment's own helpers ----
  // The scanner's settings the adjustment changes while it runs: window 0
  // and the filter-control page of window 0 of each side, as they were.
  struct AdjustSettingsSnapshot {
    CVyrWindowData windows[kSideCount];
    CVyrDefineScanModeData filterControl[kSideCount];
  };
  void TakeAdjustSnapshot(AdjustSettingsSnapshot& snapshot);
  void PutBackAdjustSnapshot(const AdjustSettingsSnapshot& snapshot);
  int32_t RunAdjustSequence(CVyrStrandelAdjustData& adjData);
  // No adjustment: the background lines emptied, the shading lines of the
  // last adjustment kept for a scanned side only while they fit its window.
  int32_t KeepShadingWithoutAdjusting();
  bool ShadingFitsWindow(uint32_t side);
  // Marks a shading line's results as the front's, making the record.
  static void MarkShadingFront(CVyrImageRasterAndInformation& line);
  int32_t SendAdjustData(CVyrStrandelAdjustData& adj);
  // One adjustment scan of `windowId`, extended to 16 bits and averaged to
  // one line per scanned side (the back only in duplex).
  int32_t ScanAdjustLines(uint32_t windowId, CVyrImageRasterAndInformation& front,
                          CVyrImageRasterAndInformation& back);
  // The adjustment's lines into debug files under "TraceAnaproData".
  void TraceAnaproLines(CVyrImageRasterAndInformation (&lines)[kSideCount], const char* simplex,
                        const char* duplex) const;
  // A DWORD of the General key; false when it cannot be read.
  bool ReadGeneralValue(const char* name, uint32_t& value) const;
  int32_t ChangeLightScanMode(CAdjustLightHandler& handler, bool restore);
  int32_t MeasureLight(CAdjustLightHandler& handler, uint32_t kind, const uint32_t (&powers)[3]);
  // The working adjust data at these LED powers sent, and a lit one-line
  // scan read into lines.
  int32_t ReadLitLines(CAdjustLightHandler& handler, const uint32_t (&powers)[3],
                       CVyrImageRasterAndInformation (&lines)[kSideCount]);
  int32_t SweepLightPowers(CAdjustLightHandler& handler, CVyrFile& file, uint32_t largest, uint32_t step);
};
