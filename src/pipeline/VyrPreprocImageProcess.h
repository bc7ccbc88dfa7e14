// CVyrPreprocImageProcess: the second stage of the scan pipeline.
//
// The scanner thread delivers a page as many raw blocks, one image message
// per READ block, framed by the page-start messages of each side and
// followed by the scanner's own detection results. This stage turns that
// stream into one complete image per side:
//   - it gathers the blocks of a side into one page image (a list buffer
//     that at least doubles when a block does not fit);
//   - a duplex sheet that the scanner sends as one combined stream is split
//     block by block into both page images by a separator (JPEG or sensor
//     lines); a single side has its sensor data put into image order
//     before the block is appended without line padding;
//   - the detection results are attached to the page image of the side
//     they belong to, and the steps the scanner has already done are
//     marked on it;
//   - at the side's image-info end the preprocess filter runs and the side
//     leaves as one fixed set of seven messages, with one image message
//     that carries the whole side.
//
// Sides are handled by arrival order, FIRST and SECOND. The host side of
// an order is the order itself, exchanged when the host asked for the back
// first; the scanner side is exchanged by the scanner's own scan side. The
// page-start messages of each order are held back until its image exists.
// A duplex sheet that needs both sides together leaves at the SECOND
// order's image-info end, the host's front first; one side of a sheet that
// the scanner had to read on both sides for a one-window host scan is
// dropped.
//
// The class is spread over several files: message handling and the order
// of the sides here and in VyrPreprocImageProcess.cpp, the page buffers and
// separation in VyrPreprocPageAssembly.cpp, the detection results in
// VyrPreprocResults.cpp, the geometry in VyrPreprocGeometry.cpp, the step
// states in VyrPreprocStepStates.cpp and the rescan settings in
// VyrPreprocRescan.cpp.
//
// Every failure of a handler is reported with SendInnerError, after which
// the whole pipeline lets every message go; the handler deletes what it
// has taken over and stops. Only the preprocess thread touches the stage.
#pragma once

#include <cstdint>

#include "filterbase/VyrBackgroundAverage.h"
#include "filterbase/VyrFilter.h"
#include "filterbase/stage/VyrPreprocFilterInterface.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrProcess.h"
#include "pipeline/separators/ArraycorrectPivexType.h"
#include "pipeline/separators/SeparatorJpeg.h"
#include "pipeline/separators/SeparatorPivexType.h"
#include "settings/VyrImageSetting.h"

class CVyrReadData;

class CVyrPreprocImageProcess : public CVyrProcess {
 public:
  // Arrival orders of the two sides of a sheet.
  enum EOrder : uint32_t { FIRST = 0, SECOND = 1 };
  static constexpr uint32_t kOrderCount = 2;
  // Slots of each queue that holds an order's messages back.
  static constexpr uint32_t kHeldMessages = 100;
  // Bytes a JPEG output keeps free for the end-of-image marker.
  static constexpr uint64_t kEndOfImageRoom = 2;

  CVyrPreprocImageProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue);
  ~CVyrPreprocImageProcess() override;

  // The scanner object's settings, also for the image questions.
  void SetSetting(CVyrSetting* setting) override;

  bool OnPreImageInformation(CVyrMsg* msg) override;
  bool OnImageStart(CVyrMsg* msg) override;
  bool OnImageData(CVyrMsg* msg) override;
  bool OnImageDone(CVyrMsg* msg) override;
  bool OnPointer(CVyrMsg* msg) override;
  bool OnTagLong(CVyrMsg* msg) override;
  bool OnImageInfoStart(CVyrMsg* msg) override;
  bool OnImageInfoEnd(CVyrMsg* msg) override;
  bool OnShadingData(CVyrMsg* msg) override;

  static const char* GetOrderName(uint32_t order) { return order == FIRST ? "FIRST" : "SECOND"; }

 protected:
  // ---- sides and scan shape (VyrPreprocImageProcess.cpp) ----
  // The host asked for the back first: ScanSide 1 or 3 of the host's
  // read-control page of its first present side.
  bool IsHostBackFirst() const;
  bool IsScannerBackFirst() const;
  uint32_t GetHostSide(uint32_t order) const;
  uint32_t GetScannerSide(uint32_t order) const;
  // The scanner's scan data name more than one window.
  bool IsDuplexScan() const;
  // Front and back arrive side by side in one stream, and the scan is duplex.
  bool IsCombinedDuplexStream() const;
  // The compression type of the FIRST order's pre-image information: it
  // chooses the separator of a combined stream.
  uint32_t GetCombinedCompressionType() const;
  // The host's feed-settings words the stage reads (0 when the host's
  // record does not reach them).
  uint32_t GetHostAutoNewFile() const;
  uint32_t GetHostContinueScan() const;
  // The stage's settings; false (after an error line and an internal
  // error) without them.
  bool HasSettings(const char* caller);
  // The filter's page operations; null when no preprocess filter is held.
  CVyrPreprocFilterInterface* GetPageFilter() const;

  // ---- holding and forwarding (VyrPreprocImageProcess.cpp) ----
  // Into the order's held queue; false (the message is deleted) when the
  // queue is full, which no well-formed page reaches.
  bool HoldMessage(uint32_t order, CVyrMsg* msg);
  void DiscardHeldMessages(uint32_t order);
  bool CreateAndPushMessage(uint32_t type, uint32_t order);
  bool PushAccumulatedMessage(uint32_t order);
  bool PushOrDiscardMessage(uint32_t order);
  bool IsOrderDropped(uint32_t order) const;
  bool IsChangePushOrder() const;
  void AdjustQueueSide(uint32_t type, uint32_t value);
  bool SetRequestSenseToImage(CVyrMsg* msg);
  bool IsDuplexInfoEnd() const;
  void OnImageInfoEndSimplex(CVyrMsg* msg);
  void OnImageInfoEndDuplex(CVyrMsg* msg);
  bool ExchangeBatchSeparationInfo();
  void PrepareForFilter(uint32_t order);
  uint64_t GetScannerSentImageSize(uint32_t order) const;
  bool InitializePageFilter(uint32_t order, int32_t width, int32_t height, uint64_t size);
  bool PageFilterAndPush(uint32_t order, CVyrMsgQueue& queue);
  bool PageFilterAndPushDuplex(CVyrMsgQueue& firstQueue, CVyrMsgQueue& secondQueue);
  bool CreateAndPushImageMessage(CVyrAutoPtr<CVyrImageRasterAndInformation>& page, CVyrMsgQueue& queue);
  // RealImageHeight = lHeight for a page the scanner's window of the side
  // sends as JPEG.
  void SetJpegRealImageHeight(uint32_t order);
  void OnPreprocObject(CVyrMsg* msg);

  // ---- page buffers and separation (VyrPreprocPageAssembly.cpp) ----
  bool InitMPageImage(uint32_t order);
  bool SetMPageImage(uint32_t order);
  bool CopyImageInfoToMPageImage(uint32_t order);
  // The page's line bytes: three plane lines for line-order colour.
  static uint64_t GetPageLineBytes(const CVyrImageRaster& page);
  // The colour new lines of the order's page image get (0x00BBGGRR for
  // colour).
  uint32_t GetBackgroundFillColor(uint32_t order) const;
  // Lines first to end - 1 of the page in that colour; depths the fill
  // does not know get zero bytes.
  static bool FillBackground(CVyrImageRaster& page, uint32_t colour, uint64_t first, uint64_t end);
  // The page's background from byte `offset` to its end, as a fill of
  // whole lines would have left those bytes.
  static bool FillBackgroundFrom(CVyrImageRaster& page, uint32_t colour, uint64_t offset);
  // A page whose background may be owed: uncompressed 1 or 8 bits, or
  // colour of 8-bit plane lines (what the line fill knows).
  static bool CanOweBackground(const CVyrImageRaster& page);
  // The bytes of the order's page written so far from its start.
  uint64_t GetWrittenBytes(uint32_t order) const;
  // Fills what the order's page still owes behind its written bytes; from
  // then on the page is filled as it grows and the separator leaves the
  // places it does not write as they are.
  void SettleBackground(uint32_t order);
  bool CheckAndEnlargeBufferSize(const CVyrImageRasterAndInformation& block);
  bool CheckAndEnlargeBufferSizeEx(uint64_t currentSize, uint64_t need, uint32_t order);
  // Makes room for `need` bytes in the order's page and moves the
  // separator's output there.
  bool EnlargeSeparatorOutput(CSeparator& separator, uint32_t order, uint64_t need);
  void SeparateUncompStart();
  void SeparateJpegStart();
  bool SeparateUncomp(CVyrImageRasterAndInformation& block);
  bool SeparateJpeg(CVyrImageRasterAndInformation& block);
  bool EndSeparate();
  bool SeparateJpegEnd();
  bool CopyAndPacking1ToMPageImage(CVyrImageRasterAndInformation& block);
  bool CopyAndPacking1ToMPageImage_Uncomp(CVyrImageRasterAndInformation& block);
  bool CopyAndPacking1ToMPageImage_Jpeg(CVyrImageRasterAndInformation& block);
  bool MarkNewFile(CVyrImageRasterAndInformation& block);
  // A separator's answer: 0 is fine; anything else is logged and reported.
  bool CheckSeparatorResult(int32_t result, const char* text);

  // ---- detection results (VyrPreprocResults.cpp) ----
  void OnResult(uint32_t tag, CVyrMsg* msg);
  // Takes the block out of a result message; null (the message deleted,
  // an error line written) when the message carries none.
  CVyrReadData* TakeReadData(CVyrMsg* msg, const char* caller);
  void OnAutoSizeResult(CVyrMsg* msg);
  void OnMarginResult(CVyrMsg* msg);
  void OnImprinterResult(CVyrMsg* msg);
  void OnDetectColorOrGrayResult(CVyrMsg* msg);
  void OnDetectSlantResult(CVyrMsg* msg);
  void OnDetectPaperSize(CVyrMsg* msg);
  void OnDetectBlankPaperResult(CVyrMsg* msg);
  void OnDetectPatchcodeResult(CVyrMsg* msg);
  void OnLampOffImageResult(CVyrMsg* msg);
  void OnMicrWaveformResult(CVyrMsg* msg);
  void SetCutOutFlag();
  // False when the host's settings leave no record to attach.
  bool SetDetectColorOrGrayResult(COLORORGRAYRESULT& result);
  bool ExtractOneSideResult(tagIMPRINTERRESULT& destination, const tagIMPRINTERRESULT& source, bool second);
  // The page image of the current order, made when missing; null after
  // the error line when it cannot be made.
  CVyrImageRasterAndInformation* CurrentPageForResult();

  // ---- geometry (VyrPreprocGeometry.cpp) ----
  bool GetImageWidthHeight(uint32_t order, int32_t& width, int32_t& height);
  bool SetImageLocation(uint32_t order);
  void CordinateSlantResultWithImageLocation(uint32_t order);
  bool CordinateSlantResultForDeskew(uint32_t order);
  bool ReflectAutoSizeResult(VYRIMAGEINFO& record, uint32_t order);
  void ChangeImageInfoByRotation(VYRIMAGEINFO& record, uint32_t order);
  bool IsDeskewInScannerSwitchOn() const;

  // ---- step states (VyrPreprocStepStates.cpp) ----
  void SetScannerProcessedFlags(uint32_t order);
  void SetScannerProcessedFlags_Mode(uint32_t order);
  void SetScannerProcessedFlags_1DGamma(uint32_t order);
  void SetScannerProcessedFlags_3DGamma(uint32_t order);
  void SetRequiredFlags(uint32_t order);
  uint32_t SetRequiredFlagsCoreForAllWindows(CVyrImageRasterAndInformation& image, int id);
  int32_t SetRequiredFlagsCore(CVyrImageRasterAndInformation& image, int id);
  // The scanner detects colour or gray itself (option-control byte 8).
  bool IsScannerColorDetection(uint32_t order) const;
  // The window whose composition and text-enhancement kind the scanner
  // worked by: the rescan window when the scanner detects colour and one
  // came, else the scanner's window.
  const CVyrWindowData* GetProcessedWindow(uint32_t order) const;

  // ---- rescan settings (VyrPreprocRescan.cpp) ----
  void OnRescanSetting(uint32_t tag, CVyrMsg* msg);
  bool ReflectRescanData(VYRIMAGEINFO& record, uint32_t order);
  bool IsRescanRaw1DGamma(uint32_t order, bool& linear);
  bool IsRescanRaw3DGamma(uint32_t order, bool& linear);
  void ClearRescanSettings(uint32_t order);

  // ---- data model, in declaration order ----
  CVyrAutoPtr<CVyrImageRasterAndInformation> m_PageImage[kOrderCount];
  CVyrAutoPtr<CVyrFilter> m_FilterObject;
  CVyrImageRasterAndInformation m_PreImage[kOrderCount];
  CSeparatorJpeg m_separatorJpeg;
  CSeparatorStrandelType m_separatorPivexType;
  CArraycorrectStrandelType m_arraycorrectStrandelType;
  CVyrMsgQueue m_qImageInfo[kOrderCount];
  CVyrWindowData m_RescanSetWindow[kOrderCount];
  CVyrDefineScanModeData m_RescanScanParamRead[kOrderCount];
  CVyrDefineScanModeData m_RescanScanParamFilter[kOrderCount];
  CVyrSendData m_RescanGammaRed[kOrderCount];
  CVyrSendData m_RescanGammaGreen[kOrderCount];
  CVyrSendData m_RescanGammaBlue[kOrderCount];
  CVyrSendData m_RescanGammaGray[kOrderCount];
  CVyrSendData m_RescanGammaFull[kOrderCount];
  AUTOSIZERESULT m_AutoSizeResult[kOrderCount];
  VYRBACKGROUNDAVERAGE m_BackgroundValue[kOrderCount];  // by side, not by order
  uint64_t m_WriteOffset[kOrderCount];
  // A page's background is not filled when it is sized: the bytes behind
  // what is written are owed the colour of the image start, and filled
  // when the page is complete (SettleBackground); the separator writes the
  // colour into the places of its lines the layout leaves. So no byte is
  // filled and then written again.
  struct OwedBackground {
    bool owed = false;
    uint32_t colour = 0;
  };
  OwedBackground m_OwedBackground[kOrderCount];
  int32_t m_QueueSide;
  CVyrAutoPtr<CVyrMsg> m_FirstInfoEndMsg;
  CVyrImageSetting m_ScanSetting;
};
