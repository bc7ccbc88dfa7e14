// The preprocess stage's message handling: which order a message belongs
// to, the messages held back per order, and how a finished side (or both
// sides of a sheet) leaves the stage.
#include "pipeline/VyrPreprocImageProcess.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "pipeline/PreprocResultRecords.h"
#include "scanner/VyrPublicApi.h"
#include "settings/VyrSetting.h"

namespace {

// Collects the messages of one side in a held queue per order, builds its page from the image
// blocks, and releases the queue once the page has been filtered. m_QueueSide names the order that
// incoming messages belong to, and AdjustQueueSide switches it. Pre-image information starts a
// queue, image start makes the page, image data fills it, and image-info end runs the filter and
// adds the closing messages. Depending on IsDuplexInfoEnd, a duplex side leaves at its own end or
// waits for the other side. Without a filter object, image start, data and done messages pass
// straight through.
constexpr uint32_t kCompressionNone = COMPTYPE_NONE;
constexpr uint32_t kCompressionJpeg = COMPTYPE_JPEG;

// Held queues are filled and drained by this thread alone, so a push that
// would have to wait never ends: it fails at once instead.
constexpr uint32_t kNoWait = 0;

unsigned long long Address(const void* pointer) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer));
}

// A single side's 12-bit lines come out of the array correction as 16-bit
// samples in image order, as wide as the sensor writes; the page was laid
// out from the window in packed 12-bit lines. Before its first bytes it
// takes the corrected line, so that every later stage reads its lines as
// the blocks wrote them (else each line runs into the next and the
// samples read as packed ones). False when the page cannot be resized.
bool TakeCorrectedLines(CVyrImageRasterAndInformation& page, uint64_t written,
                        const CVyrImageRasterAndInformation& block) {
  constexpr int32_t kPacked12 = 12, kCorrected16 = 16;
  const VYRIMAGEINFO& corrected = block.m_vyrImageInfo;
  // Once bytes have been written the line layout is fixed, so only a page at offset 0 may change,
  // and only from 12 to 16 bits.
  if (written != 0 || page.m_vyrImageInfo.lBps != kPacked12 || corrected.lBps != kCorrected16) return true;
  // The height stays as laid out; only the line grows. A line of 4096 samples takes 6144 bytes
  // packed at 12 bits and 8192 bytes at 16.
  page.m_vyrImageInfo.lBps = corrected.lBps;
  page.m_vyrImageInfo.lWidth = corrected.lWidth;
  page.m_vyrImageInfo.lSync = corrected.lSync;
  if (!page.ResizeBuffer(CVyrImageRaster::NewBytes::Zero)) return false;
  // The pointer and size are read again because resizing may move the buffer.
  page.m_vyrImageInfo.lpData = page.GetSize() != 0 ? page.GetPtr() : nullptr;
  page.m_vyrImageInfo.ullDataSize = page.GetSize();
  return true;
}

}  // namespace

using preprocrecords::EnsureAdditionalInfo;
using preprocrecords::EnsurePatchcodeResult;

// Starts on the FIRST order and without settings. Until SetSetting has supplied them, handlers
// that need settings stop at HasSettings.
CVyrPreprocImageProcess::CVyrPreprocImageProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue)
    : CVyrProcess(popQueue, pushQueue),
      m_AutoSizeResult{},
      m_BackgroundValue{},
      m_WriteOffset{},
      m_QueueSide(FIRST),
      m_ScanSetting(nullptr) {
  for (uint32_t order = FIRST; order < kOrderCount; ++order) {
    // Without its semaphores a held queue refuses every push, which the
    // handlers report; the stage itself stays usable for the batch's end.
    if (!m_qImageInfo[order].Create(kHeldMessages)) {
      LogError("CVyrPreprocImageProcess::CVyrPreprocImageProcess, m_qImageInfo[%s].Create failed", GetOrderName(order));
    }
    m_qImageInfo[order].DisableTrace();
    // The rescan blocks hold data only once a rescan has sent them.
    rst::CVyrVectorBuffer* blocks[] = {&m_RescanSetWindow[order],       &m_RescanScanParamRead[order],
                                       &m_RescanScanParamFilter[order], &m_RescanGammaRed[order],
                                       &m_RescanGammaGreen[order],      &m_RescanGammaBlue[order],
                                       &m_RescanGammaGray[order],       &m_RescanGammaFull[order]};
    for (rst::CVyrVectorBuffer* block : blocks) block->SetSize(0);
  }
}

CVyrPreprocImageProcess::~CVyrPreprocImageProcess() = default;

// The base pointer and m_ScanSetting are replaced together, because the handlers ask both and must
// get answers from the same settings.
void CVyrPreprocImageProcess::SetSetting(CVyrSetting* setting) {
  CVyrProcess::SetSetting(setting);
  m_ScanSetting = CVyrImageSetting(setting);
}

// ------------------------------------------------------------------ sides

bool CVyrPreprocImageProcess::IsHostBackFirst() const {
  return m_pSetting != nullptr && m_pSetting->IsScanSideBackFirst(CVyrSetting::DRIVER);
}

bool CVyrPreprocImageProcess::IsScannerBackFirst() const {
  return m_pSetting != nullptr && m_pSetting->IsScanSideBackFirst(CVyrSetting::SCANNER);
}

uint32_t CVyrPreprocImageProcess::GetHostSide(uint32_t order) const {
  // The stream of the scanner's first side is the host's side that the
  // translation sent to it.
  return m_pSetting != nullptr ? m_pSetting->GetHostSideOfScannerSide(order) : order;
}

// With the scanner reading the back first, FIRST gives SECOND and SECOND gives FIRST; otherwise
// the order is already the side.
uint32_t CVyrPreprocImageProcess::GetScannerSide(uint32_t order) const {
  return IsScannerBackFirst() ? (order == FIRST ? SECOND : FIRST) : order;
}

// Judged by what the scanner reads, not by what the host asked: the host may want one side of a
// sheet that is read on both, which IsOrderDropped deals with.
bool CVyrPreprocImageProcess::IsDuplexScan() const {
  return m_pSetting != nullptr && m_pSetting->m_ScanData[CVyrSetting::SCANNER].GetSize() > 1;
}

// True when the data of both sides arrives in one stream and has to be split between the two page
// images.
bool CVyrPreprocImageProcess::IsCombinedDuplexStream() const {
  return m_pSetting != nullptr && m_pSetting->m_bMultiStream != 0 && IsDuplexScan();
}

// Only the FIRST order's record is asked, so both sides of a combined stream are handled with the
// same compression. It is valid once that order's pre-image information has arrived.
uint32_t CVyrPreprocImageProcess::GetCombinedCompressionType() const { return m_PreImage[FIRST].GetCompType(); }

uint32_t CVyrPreprocImageProcess::GetHostAutoNewFile() const {
  if (m_pSetting == nullptr) return 0;
  // The model keeps the record zeroed beyond what the host sent, so a word
  // the host's record did not reach reads 0.
  const SCANFEEDSETTINGS stored = m_pSetting->GetScanFeedSettings();
  vyrapi::SCANFEEDSETTINGS record;
  static_assert(sizeof(record) == sizeof(stored));
  // The two record types have the same size, which the assertion guards, so the bytes are copied
  // over instead of reading one type through a pointer to the other.
  std::memcpy(static_cast<void*>(&record), &stored, sizeof(record));
  return static_cast<uint32_t>(record.nAutoNewFile);
}

// Reads the host's record in the same way as GetHostAutoNewFile and gives 0 without settings. A
// nonzero value makes IsDuplexInfoEnd handle both sides of a sheet together.
uint32_t CVyrPreprocImageProcess::GetHostContinueScan() const {
  if (m_pSetting == nullptr) return 0;
  const SCANFEEDSETTINGS stored = m_pSetting->GetScanFeedSettings();
  vyrapi::SCANFEEDSETTINGS record;
  static_assert(sizeof(record) == sizeof(stored));
  std::memcpy(static_cast<void*>(&record), &stored, sizeof(record));
  return static_cast<uint32_t>(record.nContinueScan);
}

// Reports the missing settings itself, so callers need not send another error. It does not touch
// the message: a caller that still owns one must delete it.
bool CVyrPreprocImageProcess::HasSettings(const char* caller) {
  if (m_pSetting != nullptr) return true;
  LogError("Error: CVyrPreprocImageProcess::%s, no settings", caller);
  SendInnerError();
  return false;
}

// Gives null both when there is no filter and when the object lacks the preprocess interface, so
// one null check covers both cases.
CVyrPreprocFilterInterface* CVyrPreprocImageProcess::GetPageFilter() const {
  return dynamic_cast<CVyrPreprocFilterInterface*>(m_FilterObject.Get());
}

// ------------------------------------------------------------------ holding

bool CVyrPreprocImageProcess::HoldMessage(uint32_t order, CVyrMsg* msg) {
  // Takes the message over whatever the result: it ends up in the queue or is deleted. After a
  // false return the caller must not use or delete it.
  if (msg == nullptr) return false;
  if (m_qImageInfo[order].Push(msg, kNoWait)) return true;
  LogError("CVyrPreprocImageProcess::HoldMessage, m_qImageInfo[%s].Push(type=%u) failed", GetOrderName(order),
           msg->GetType());
  delete msg;
  return false;
}

// Empties the queue and frees what was in it, so nothing of that side travels on.
void CVyrPreprocImageProcess::DiscardHeldMessages(uint32_t order) {
  CVyrMsg* msg = nullptr;
  while (!m_qImageInfo[order].IsEmpty() && m_qImageInfo[order].Pop(msg, kNoWait)) {
    delete msg;
    msg = nullptr;
  }
}

// Image-info end has a message class of its own, which can carry an error; the other types are
// plain messages. A message that cannot be queued has already been deleted by HoldMessage.
bool CVyrPreprocImageProcess::CreateAndPushMessage(uint32_t type, uint32_t order) {
  CVyrMsg* msg =
      type == VYR_MSG_IMAGEINFO_END ? new (std::nothrow) CVyrImageInfoEndMsg() : new (std::nothrow) CVyrMsg(type);
  if (msg == nullptr) {
    LogError("CVyrPreprocImageProcess::CreateAndPushMessage, new CVyrMsg(%u) failed", type);
    return false;
  }
  if (!HoldMessage(order, msg)) {
    LogError("CVyrPreprocImageProcess::CreateAndPushMessage, Push(pMsg=%u) failed", type);
    return false;
  }
  return true;
}

// Sends the held messages on in the order they were held. It stops at the first failure and leaves
// the rest in the queue, where the next pre-image information for this order discards them.
bool CVyrPreprocImageProcess::PushAccumulatedMessage(uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::PushAccumulatedMessage(%s) start", GetOrderName(order));
  while (!m_qImageInfo[order].IsEmpty()) {
    CVyrMsg* msg = nullptr;
    m_qImageInfo[order].Pop(msg, kNoWait);
    if (msg == nullptr) {
      LogError("CVyrPreprocImageProcess::PushAccumulatedMessage(%s), m_qImageInfo[%s].Pop(msg) failed",
               GetOrderName(order), GetOrderName(order));
      return false;
    }
    if (!Forward(msg)) {
      LogError("CVyrPreprocImageProcess::PushAccumulatedMessage(%s), m_PushQueue.Push(msg) failed",
               GetOrderName(order));
      return false;
    }
  }
  CLogFile::Printf("CVyrPreprocImageProcess::PushAccumulatedMessage end");
  return true;
}

// True only if the scan reads both sides, folio mode and the duplex filter are off, and the host
// has just one side. If that host asked for the front, the order whose GetHostSide is the front is
// kept and the other is dropped.
bool CVyrPreprocImageProcess::IsOrderDropped(uint32_t order) const {
  const uint32_t feedingType = m_nFeedingType;
  if (!m_ScanSetting.IsDuplexReadingNeeded(feedingType) || m_ScanSetting.IsFolioMode(feedingType)) return false;
  if (m_pSetting->m_ScanData[CVyrSetting::DRIVER].GetSize() != 1) return false;
  if (m_ScanSetting.IsDuplexFilterOn(feedingType)) return false;
  // The host asked one side, which the scanner read with the other: the
  // stream that carries the host's window stays, the other was read to be
  // dropped.
  return GetHostSide(order) != m_pSetting->GetOneSidedHostSide();
}

// Discarding counts as success, so the caller goes on to the other side. A failed push is reported
// here and needs no second report.
bool CVyrPreprocImageProcess::PushOrDiscardMessage(uint32_t order) {
  if (IsOrderDropped(order)) {
    CLogFile::Printf("CVyrPreprocImageProcess::PushOrDiscardMessage, Discard messages (%s)", GetOrderName(order));
    DiscardHeldMessages(order);
    return true;
  }
  if (!PushAccumulatedMessage(order)) {
    LogError("CVyrPreprocImageProcess::PushOrDiscardMessage, PushAccumulatedMessage(%s) failed", GetOrderName(order));
    SendInnerError();
    return false;
  }
  return true;
}

bool CVyrPreprocImageProcess::IsChangePushOrder() const {
  if (!IsDuplexScan()) {
    CLogFile::Printf("CVyrPreprocImageProcess::IsChangePushOrder, simplex case --> result=false");
    return false;
  }
  return IsHostBackFirst();
}

// A combined stream switches at both a side tag and an image-info end; a duplex scan with separate
// streams switches only at the image-info end. With a single-sided scan neither branch applies and
// the side stays as it is.
void CVyrPreprocImageProcess::AdjustQueueSide(uint32_t type, uint32_t value) {
  const bool sideMessage = type == VYR_MSG_TAG_LONG && value == 0;
  const bool infoEnd = type == VYR_MSG_IMAGEINFO_END;
  if (IsCombinedDuplexStream()) {
    if (!sideMessage && !infoEnd) return;
    m_QueueSide = m_QueueSide == FIRST ? SECOND : FIRST;
    CLogFile::Printf("CVyrPreprocImageProcess::AdjustQueueSide(%u, %u), case ComplexedDuplexSeparation, new Order=%s",
                     type, value, GetOrderName(m_QueueSide));
  } else if (IsDuplexScan() && infoEnd) {
    m_QueueSide = m_QueueSide == FIRST ? SECOND : FIRST;
    CLogFile::Printf("CVyrPreprocImageProcess::AdjustQueueSide(%u, %u), case Duplex, new Order=%s", type, value,
                     GetOrderName(m_QueueSide));
  }
}

// ------------------------------------------------------------------ handlers

bool CVyrPreprocImageProcess::OnPreImageInformation(CVyrMsg* msg) {
  // A new page begins, so an error seen on the previous one no longer counts.
  m_bErrorSeen = false;
  if (!HasSettings("OnPreImageInformation")) {
    delete msg;
    return false;
  }
  auto* imgMsg = dynamic_cast<CVyrImgMsg*>(msg);
  CVyrImageRasterAndInformation* image = imgMsg != nullptr ? imgMsg->Get() : nullptr;
  if (image == nullptr) {
    LogError("Error: CVyrPreprocImageProcess::OnPreImageInformation, the message carries no image");
    SendInnerError();
    delete msg;
    return false;
  }
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  const ADDITIONALIMAGEINFORMATION* sent = image->GetAdditionalImageInformation();
  // A message without additional information counts as feeding type 0. The value is kept in the
  // stage, because the folio and duplex filter questions asked later depend on it.
  const int32_t feedingType = sent != nullptr ? sent->nfeedingType : 0;
  m_nFeedingType = static_cast<uint32_t>(feedingType);
  if (ADDITIONALIMAGEINFORMATION* kept = EnsureAdditionalInfo(m_PreImage[order])) kept->nfeedingType = feedingType;
  if (ADDITIONALIMAGEINFORMATION* info = EnsureAdditionalInfo(*image)) {
    // The image is labelled with the host's side, which can differ from the order in which the
    // scanner delivers it.
    info->nSide = static_cast<int32_t>(GetHostSide(order));
  }

  image->RefreshImageInfo();
  VYRIMAGEINFO record = image->m_vyrImageInfo;
  // As a signed 32-bit value, the way every later size of the page reads it.
  record.lSync = static_cast<int32_t>((int64_t{record.lSpp} * record.lBps * record.lWidth + 7) / 8);
  record.lpData = nullptr;  // the bytes stay with the message's image
  m_PreImage[order].m_vyrImageInfo = record;

  // A page that failed half way leaves its messages behind; without this they would go out ahead
  // of the new page. It must come before the new message is held.
  DiscardHeldMessages(order);
  return HoldMessage(order, msg);
}

// Holds the message and makes the page image that the following blocks are written to. If holding
// fails the message is already deleted, so only the error is sent.
bool CVyrPreprocImageProcess::OnImageStart(CVyrMsg* msg) {
  m_bErrorSeen = false;
  if (m_FilterObject.IsNull()) return Forward(msg);
  if (!HasSettings("OnImageStart")) {
    delete msg;
    return false;
  }
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  if (!HoldMessage(order, msg)) {
    SendInnerError();
    return false;
  }
  m_FilterObject->SetWindowCount(m_pSetting->GetHostWindowCount(CVyrSetting::FRONT),
                                 m_pSetting->GetHostWindowCount(CVyrSetting::BACK));
  m_nStageState = 0;
  if (!SetMPageImage(order)) {
    LogError("Error: CVyrPreprocImageProcess::OnImageStart SetMPageImage(m_QueueSide) is failed");
    SendInnerError();
    return false;
  }
  // A zero offset also tells TakeCorrectedLines that the page has no bytes yet and may still
  // change its line layout.
  m_WriteOffset[order] = 0;
  // Both page images exist once the SECOND order has started: the
  // combined stream that follows feeds them both.
  if (IsCombinedDuplexStream() && order == SECOND) {
    switch (GetCombinedCompressionType()) {
      case kCompressionNone:
        SeparateUncompStart();
        break;
      case kCompressionJpeg:
        SeparateJpegStart();
        break;
      default:
        break;
    }
  }
  return true;
}

// Takes the image out of the message, puts raw lines into order, makes room, marks it, and then
// appends it to one page or splits it over two. The message is deleted early, so later exits have
// nothing to free but the block, which its auto pointer owns.
bool CVyrPreprocImageProcess::OnImageData(CVyrMsg* msg) {
  if (m_FilterObject.IsNull()) return Forward(msg);
  CVyrAutoPtr<CVyrImageRasterAndInformation> block;
  if (auto* imgMsg = dynamic_cast<CVyrImgMsg*>(msg)) block = *imgMsg;  // takes the image over
  delete msg;
  if (block.IsNull()) {
    LogError("Error: CVyrPreprocImageProcess::OnImageData, the message carries no image");
    SendInnerError();
    return false;
  }
  if (!HasSettings("OnImageData")) return false;
  const bool combined = IsCombinedDuplexStream();
  // A single side's raw sensor lines are put into image order first: at
  // 12 bits that widens them, and the page must make room for what is
  // appended. Compressed blocks come back untouched.
  if (!combined && m_arraycorrectStrandelType.ArrayCollect(*block)) {
    const uint32_t order = static_cast<uint32_t>(m_QueueSide);
    if (m_PageImage[order].IsValid() && !TakeCorrectedLines(*m_PageImage[order], m_WriteOffset[order], *block)) {
      LogError("CVyrPreprocImageProcess::OnImageData, m_PageImage[%s] cannot take the corrected 16-bit lines",
               GetOrderName(order));
      SendInnerError();
      return false;
    }
  }
  // Room is checked after the correction because the block may have grown by then; its earlier
  // size would be too small for what is appended.
  if (!CheckAndEnlargeBufferSize(*block)) {
    LogError("CVyrPreprocImageProcess::OnImageData, !CheckAndEnlargeBufferSize(%d)",
             static_cast<int32_t>(block->GetSize()));
    SendInnerError();
    return false;
  }
  if (!MarkNewFile(*block)) return false;
  if (combined) {
    switch (GetCombinedCompressionType()) {
      case kCompressionNone:
        return SeparateUncomp(*block);
      case kCompressionJpeg:
        return SeparateJpeg(*block);
      // A combined stream with another compression type has no separator, so the block is consumed
      // without being written to a page.
      default:
        return true;
    }
  }
  return CopyAndPacking1ToMPageImage(*block);
}

// With a filter present the incoming message ends here: EndSeparate finishes the data, while the
// filtering waits for the image-info end.
bool CVyrPreprocImageProcess::OnImageDone(CVyrMsg* msg) {
  if (m_FilterObject.IsNull()) return Forward(msg);
  // The stage makes its own image-done message when it forwards the side.
  delete msg;
  if (!HasSettings("OnImageDone")) return false;
  return EndSeparate();
}

// Only the scan side tag is held; other tags are forwarded at once and so overtake the messages
// still held.
bool CVyrPreprocImageProcess::OnTagLong(CVyrMsg* msg) {
  const auto* tagMsg = dynamic_cast<CVyrTagLongMsg*>(msg);
  if (tagMsg == nullptr || tagMsg->GetTagID() != VYR_SCANSIDE) return Forward(msg);
  if (!HasSettings("OnTagLong")) {
    delete msg;
    return false;
  }
  // The tag is held before the switch, so it lands in the queue of the order that was current when
  // it arrived.
  if (!HoldMessage(static_cast<uint32_t>(m_QueueSide), msg)) {
    SendInnerError();
    return false;
  }
  AdjustQueueSide(VYR_MSG_TAG_LONG, 0);
  return true;
}

bool CVyrPreprocImageProcess::OnImageInfoStart(CVyrMsg* msg) {
  // The stage makes a new one when it forwards the side.
  delete msg;
  return true;
}

// Keeps the background averages per side and passes the message on in all cases. A side without a
// record keeps its earlier value.
bool CVyrPreprocImageProcess::OnShadingData(CVyrMsg* msg) {
  if (const auto* shading = dynamic_cast<CVyrShadingDataMsg*>(msg)) {
    static_assert(sizeof(CVyrShadingDataMsg::Record) == sizeof(VYRBACKGROUNDAVERAGE));
    for (uint32_t side = 0; side < kOrderCount; ++side) {
      if (const CVyrShadingDataMsg::Record* record = shading->GetRecord(static_cast<int>(side))) {
        std::memcpy(&m_BackgroundValue[side], record, sizeof(VYRBACKGROUNDAVERAGE));
      }
    }
  }
  return Forward(msg);
}

bool CVyrPreprocImageProcess::OnPointer(CVyrMsg* msg) {
  const auto* tagMsg = dynamic_cast<CVyrTagMsg*>(msg);
  // A message that is no tag message gets a tag that matches no case, and so is forwarded by the
  // default branch.
  const uint32_t tag = tagMsg != nullptr ? tagMsg->GetTagID() : UINT32_MAX;
  switch (tag) {
    case VYR_AUTO_SIZE_RESULT:
    case VYR_MARGIN_RESULT:
    case VYR_IMPRINTED_STRING:
    case VYR_DETECT_COLOR_OR_GRAY_RESULT:
    case VYR_DETECT_SLANT_RESULT:
    case VYR_DETECT_PAPER_SIZE_RESULT:
    case VYR_DETECT_BLANK_PAPER_RESULT:
    case VYR_DETECT_PATCHCODE_RESULT:
    case VYR_LAMP_OFF_IMAGE_RESULT:
    case VYR_MICR_WAVEFORM_RESULT:
      // The result tags need the settings, whereas rescan blocks and the filter object are
      // accepted without them.
      if (!HasSettings("OnPointer")) {
        delete msg;
        return false;
      }
      OnResult(tag, msg);
      return true;
    case VYR_RESCAN_SET_WINDOW:
    case VYR_RESCAN_SCAN_PARAM_READ:
    case VYR_RESCAN_SCAN_PARAM_FILTER:
    case VYR_RESCAN_GAMMA_RED:
    case VYR_RESCAN_GAMMA_GREEN:
    case VYR_RESCAN_GAMMA_BLUE:
    case VYR_RESCAN_GAMMA_GRAY:
    case VYR_RESCAN_GAMMA_FULL:
      OnRescanSetting(tag, msg);
      return true;
    case VYR_PREPROC_OBJECT:
      OnPreprocObject(msg);
      return true;
    default:
      return Forward(msg);
  }
}

void CVyrPreprocImageProcess::OnPreprocObject(CVyrMsg* msg) {
  auto* filterMsg = dynamic_cast<CVyrTagPtrMsg<CVyrFilter>*>(msg);
  // The filter is detached first, so deleting the message does not delete it along with it.
  CVyrFilter* filter = filterMsg != nullptr ? filterMsg->Detach() : nullptr;
  delete msg;
  if (filter != nullptr && dynamic_cast<CVyrPreprocFilterInterface*>(filter) == nullptr) {
    // Pages could not be filtered with it; better no page than a page that
    // silently skipped the decoding the host expects.
    LogError("Error: CVyrPreprocImageProcess::OnPointer, VYR_PREPROC_OBJECT is not a preprocess filter");
    delete filter;
    // The former filter goes too, so the stage has none until a new object arrives.
    m_FilterObject.Clear();
    SendInnerError();
    return;
  }
  m_FilterObject.reset(filter);
  // An empty filter message is valid: it removes the current filter, and later image messages pass
  // through unfiltered.
  if (filter == nullptr) return;
  const bool folio = m_ScanSetting.IsFolioMode(m_nFeedingType);
  for (uint32_t side = 0; side < kOrderCount; ++side) {
    // These values replace those that OnShadingData stored. In folio mode both orders take the
    // front's average.
    m_BackgroundValue[side] = filter->GetBackGroundAverage(folio ? CVyrSetting::FRONT : side);
  }
}

// ------------------------------------------------------------------ image-info end

bool CVyrPreprocImageProcess::SetRequestSenseToImage(CVyrMsg* msg) {
  if (msg == nullptr) {
    LogError("CVyrPreprocImageProcess::SetRequestSenseToImage, pMsg == NULL");
    return false;
  }
  // The page must still be in place here, because pushing the side detaches it. This is why
  // marking comes before the filter.
  CVyrImageRasterAndInformation* page = m_PageImage[m_QueueSide].Get();
  if (page == nullptr) return true;  // nothing to mark; forwarding the side reports the missing page
  const auto* infoEnd = dynamic_cast<CVyrImageInfoEndMsg*>(msg);
  const bool error = infoEnd != nullptr && infoEnd->GetErrMsg() != nullptr;
  const ADDITIONALIMAGEINFORMATION* info = page->GetAdditionalImageInformation();
  const bool back = info != nullptr && info->nSide == 1;
  // An error marks the page in folio mode or when it is not the back. A back page (nSide 1)
  // outside folio mode stays unmarked, and a page without side information is treated as a front.
  const bool mark = error && (m_ScanSetting.IsFolioMode(m_nFeedingType) || !back);
  page->m_AssistantInformation.bRequestSense = mark ? 1 : 0;
  return true;
}

// Tells whether both sides must be complete before either leaves. With the host wanting the back
// first, for example, FIRST has to be held until SECOND can go out ahead of it.
bool CVyrPreprocImageProcess::IsDuplexInfoEnd() const {
  return m_ScanSetting.IsDuplexFilterOn(m_nFeedingType) || IsHostBackFirst() || GetHostContinueScan() != 0;
}

// Marks the page, hands the message to the single-side or the both-sides path, and then switches
// the order. Once handed over, the message belongs to that path.
bool CVyrPreprocImageProcess::OnImageInfoEnd(CVyrMsg* msg) {
  if (!HasSettings("OnImageInfoEnd")) {
    delete msg;
    return false;
  }
  if (!SetRequestSenseToImage(msg)) {
    LogError("Error: CVyrPreprocImageProcess::OnImageInfoEnd, SetRequestSenseToImage failed");
    SendInnerError();
    delete msg;
    return false;
  }
  if (!IsDuplexScan()) {
    CLogFile::Printf("CVyrPreprocImageProcess::OnImageInfoEnd IsDuplex return false");
    CLogFile::Printf("OnImageInfoEndSimplex");
    OnImageInfoEndSimplex(msg);
  } else if (IsDuplexInfoEnd()) {
    CLogFile::Printf("CVyrPreprocImageProcess::OnImageInfoEnd IsDuplexInfoEnd return true");
    CLogFile::Printf("OnImageInfoEndDuplex");
    OnImageInfoEndDuplex(msg);
  } else {
    CLogFile::Printf("CVyrPreprocImageProcess::OnImageInfoEnd IsDuplexInfoEnd return false");
    CLogFile::Printf("OnImageInfoEndSimplex");
    OnImageInfoEndSimplex(msg);
  }
  // The switch comes last because the handlers read m_QueueSide. It also happens after a reported
  // failure, so the next side still goes to its own queue.
  AdjustQueueSide(VYR_MSG_IMAGEINFO_END, 0);
  return true;
}

// Completes one side on its own. The image, image done, image-info start and image-info end
// follow, in that order, whatever the queue already holds, and then the whole queue is released.
// An early exit deletes the message and leaves the queue for the next pre-image information to
// clear.
void CVyrPreprocImageProcess::OnImageInfoEndSimplex(CVyrMsg* msg) {
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  if (GetPageFilter() == nullptr) {
    LogError("Error: CVyrPreprocImageProcess::OnImageInfoEndSimplex, m_FilterObject == NULL");
    SendInnerError();
    delete msg;
    return;
  }
  PrepareForFilter(order);
  if (!PageFilterAndPush(order, m_qImageInfo[order])) {
    LogError("Error: CVyrPreprocImageProcess::OnImageInfoEndSimplex PageFilterAndPush(FRONT) is failed");
    SendInnerError();
    delete msg;
    return;
  }
  for (uint32_t type : {VYR_MSG_IMAGE_DONE, VYR_MSG_IMAGEINFO_START}) {
    if (!CreateAndPushMessage(type, order)) {
      LogError("CVyrPreprocImageProcess::OnImageInfoEndSimplex, CreateAndPushMessage(%u, m_qImageInfo[%s])", type,
               GetOrderName(order));
      SendInnerError();
      delete msg;
      return;
    }
  }
  // HoldMessage deletes the message when it fails, so this exit does not delete it again.
  if (!HoldMessage(order, msg)) {
    LogError("CVyrPreprocImageProcess::OnImageInfoEndSimplex, CreateAndPushMessage(%u, m_qImageInfo[%s])",
             VYR_MSG_IMAGEINFO_END, GetOrderName(order));
    SendInnerError();
    return;
  }
  if (!PushAccumulatedMessage(order)) {
    LogError("CVyrPreprocImageProcess::OnImageInfoEndSimplex, PushAccumulatedMessage(%s) failed", GetOrderName(order));
    SendInnerError();
  }
  ClearRescanSettings(order);
}

// Both pages must exist even when nothing is exchanged. With the host wanting the back first, only
// nDetectedAutoNewFile changes places: values 1 and 0 on FIRST and SECOND become 0 and 1, while
// the other patch code fields stay with their page.
bool CVyrPreprocImageProcess::ExchangeBatchSeparationInfo() {
  CVyrImageRasterAndInformation* first = m_PageImage[FIRST].Get();
  CVyrImageRasterAndInformation* second = m_PageImage[SECOND].Get();
  if (first == nullptr || second == nullptr) {
    LogError("CVyrPreprocImageProcess::ExchangeBatchSeparationInfo, null image(FIRST=0x%016llX, SECOND=0x%016llX)",
             Address(first), Address(second));
    return false;
  }
  if (!IsHostBackFirst()) return true;
  DETECTPATCHCODERESULT* firstMark = EnsurePatchcodeResult(*first);
  DETECTPATCHCODERESULT* secondMark = EnsurePatchcodeResult(*second);
  if (firstMark == nullptr || secondMark == nullptr) return false;
  std::swap(firstMark->nDetectedAutoNewFile, secondMark->nDetectedAutoNewFile);
  return true;
}

void CVyrPreprocImageProcess::OnImageInfoEndDuplex(CVyrMsg* msg) {
  // The first end message is only stored. Its page and queue stay untouched until the second end
  // arrives, and the work below then covers both sides.
  if (m_QueueSide == FIRST) {
    CLogFile::Printf("CVyrPreprocImageProcess::OnImageInfoEndDuplex, wait untill SECOND message received");
    m_FirstInfoEndMsg.reset(msg);
    return;
  }
  if (GetPageFilter() == nullptr) {
    LogError("Error: CVyrPreprocImageProcess::OnImageInfoEndDuplex, m_FilterObject == NULL");
    SendInnerError();
    delete msg;
    return;
  }
  // The exchange has to come before filtering, because both pages are detached when their image
  // messages are made.
  if (!ExchangeBatchSeparationInfo()) {
    LogError("Error: CVyrPreprocImageProcess::OnImageInfoEndDuplex, ExchangeBatchSeparationInfo failed");
    SendInnerError();
    delete msg;
    return;
  }
  PrepareForFilter(FIRST);
  PrepareForFilter(SECOND);
  if (!PageFilterAndPushDuplex(m_qImageInfo[FIRST], m_qImageInfo[SECOND])) {
    LogError("Error: CVyrPreprocImageProcess::OnImageInfoEndDuplex PageFilterAndPushDuplex(FRONT) is failed");
    SendInnerError();
    delete msg;
    return;
  }
  for (uint32_t type : {VYR_MSG_IMAGE_DONE, VYR_MSG_IMAGEINFO_START}) {
    // Both queues get the same closing sequence, so they can be released one after the other in
    // either order.
    for (uint32_t order : {FIRST, SECOND}) {
      if (!CreateAndPushMessage(type, order)) {
        LogError("CVyrPreprocImageProcess::OnImageInfoEndSimplex, CreateAndPushMessage(%u, m_qImageInfo[%s])", type,
                 GetOrderName(order));
        SendInnerError();
        delete msg;
        return;
      }
    }
  }
  // The FIRST order's own image-info end was kept for this moment; a sheet
  // whose FIRST end never came gets a plain one.
  CVyrMsg* firstEnd =
      m_FirstInfoEndMsg.IsValid() ? m_FirstInfoEndMsg.Detach() : new (std::nothrow) CVyrImageInfoEndMsg();
  m_FirstInfoEndMsg.Clear();
  // Both messages are offered even if one fails, so each ends up in its queue or is deleted and
  // neither is left without an owner.
  const bool secondHeld = HoldMessage(SECOND, msg);
  const bool firstHeld = firstEnd != nullptr && HoldMessage(FIRST, firstEnd);
  if (!secondHeld || !firstHeld) {
    LogError("CVyrPreprocImageProcess::OnImageInfoEndSimplex, CreateAndPushMessage(%u, m_qImageInfo[%s])",
             VYR_MSG_IMAGEINFO_END, GetOrderName(secondHeld ? FIRST : SECOND));
    SendInnerError();
    return;
  }
  // With the host wanting the back first, SECOND goes out before FIRST; otherwise FIRST leads. The
  // later side is tried only if the earlier one was pushed or discarded.
  const bool changed = IsChangePushOrder();
  if (PushOrDiscardMessage(changed ? SECOND : FIRST)) PushOrDiscardMessage(changed ? FIRST : SECOND);
  ClearRescanSettings(FIRST);
  ClearRescanSettings(SECOND);
}

// ------------------------------------------------------------------ filter and push

void CVyrPreprocImageProcess::PrepareForFilter(uint32_t order) {
  // Brings one finished page to the state the filter expects. The steps build on each other: the
  // size comes first, the location uses it, the results are moved by the location, and the filter
  // is set up last.
  if (m_PageImage[order].IsNull()) return;  // forwarding the side reports it
  // The page is complete: what it owes behind its data is filled now.
  SettleBackground(order);
  int32_t width = 0;
  int32_t height = 0;
  if (!GetImageWidthHeight(order, width, height)) {
    LogError("Error: CVyrPreprocImageProcess::PrepareForFilter GetImageWidthHeight(%s) is failed", GetOrderName(order));
    SendInnerError();
    return;
  }
  SetImageLocation(order);
  CordinateSlantResultWithImageLocation(order);
  SetScannerProcessedFlags(order);
  SetRequiredFlags(order);
  if (!InitializePageFilter(order, width, height, GetScannerSentImageSize(order))) {
    LogError("Error: CVyrPreprocImageProcess::PrepareForFilter InitializePageFilter(%s) is failed",
             GetOrderName(order));
    SendInnerError();
  }
}

// Counts the bytes received for this side. With separate streams that is the write offset; with a
// combined stream the separator for the compression type knows each side's share, and a type
// without a separator gives 0.
uint64_t CVyrPreprocImageProcess::GetScannerSentImageSize(uint32_t order) const {
  CLogFile::Printf("CVyrPreprocImageProcess::GetScannerSentImageSize start");
  uint64_t size = m_WriteOffset[order];
  if (IsCombinedDuplexStream()) {
    const CSeparator* separator = nullptr;
    switch (GetCombinedCompressionType()) {
      case kCompressionNone:
        separator = &m_separatorPivexType;
        break;
      case kCompressionJpeg:
        separator = &m_separatorJpeg;
        break;
      default:
        CLogFile::Printf("CVyrPreprocImageProcess::GetScannerSentImageSize, unknown Separator type");
        break;
    }
    size = separator == nullptr ? 0 : order == FIRST ? separator->GetFirstLength() : separator->GetSecondLength();
  }
  CLogFile::Printf("CVyrPreprocImageProcess::GetScannerSentImageSize end (ret=%llu)",
                   static_cast<unsigned long long>(size));
  return size;
}

// Needs a page and a preprocess filter, which the callers have checked. Only a JPEG page has its
// size and byte count passed on, under the host's side rather than the order.
bool CVyrPreprocImageProcess::InitializePageFilter(uint32_t order, int32_t width, int32_t height, uint64_t size) {
  CLogFile::Printf("CVyrPreprocImageProcess::InitializePageFilter start");
  m_FilterObject->SetWindowCount(m_pSetting->GetHostWindowCount(CVyrSetting::FRONT),
                                 m_pSetting->GetHostWindowCount(CVyrSetting::BACK));
  if (m_PageImage[order]->GetCompType() == kCompressionJpeg) {
    GetPageFilter()->SetJpegData(GetHostSide(order), width, height, size);
    CLogFile::Printf("CVyrPreprocImageProcess::InitializePageFilter end");
  } else {
    CLogFile::Printf("CVyrPreprocImageProcess::InitializePageFilter exit");
  }
  return true;
}

// Runs after the filter, so it records the height that the filter left. It asks the scanner's
// compression setting, not the page's own type.
void CVyrPreprocImageProcess::SetJpegRealImageHeight(uint32_t order) {
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page != nullptr && m_pSetting->GetCompType(CVyrSetting::SCANNER, order, 0) == kCompressionJpeg) {
    page->m_vyrImageInfo.lRealImageHeight = page->m_vyrImageInfo.lHeight;
  }
}

// Filters one page and appends its image message to the queue. On success the page has moved into
// that message and m_PageImage[order] is empty; if the filter fails, the page stays where it is.
bool CVyrPreprocImageProcess::PageFilterAndPush(uint32_t order, CVyrMsgQueue& queue) {
  CLogFile::Printf("CVyrPreprocImageProcess::PageFilterAndPush start, side=%s", GetOrderName(order));
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  CVyrPreprocFilterInterface* filter = GetPageFilter();
  if (page == nullptr || filter == nullptr) {
    LogError("CVyrPreprocImageProcess::PageFilterAndPush, m_PageImage[%s] is null", GetOrderName(order));
    return false;
  }
  SettleBackground(order);
  CLogFile::Printf("CVyrPreprocFilter::PageFilter start");
  // The filter itself is asked first whether this page needs only the processing that accepts
  // JPEG, and its answer is passed back to it.
  if (!filter->PageFilterCore(*page, filter->IsOnlyJpegAcceptedProcess(*page))) {
    LogError("CVyrPreprocFilter::PageFilter, PageFilterCore failed");
    LogError("CVyrPreprocImageProcess::PageFilterAndPush PageFilter Failed!!");
    return false;
  }
  CLogFile::Printf("CVyrPreprocFilter::PageFilter end");
  SetJpegRealImageHeight(order);
  if (!CreateAndPushImageMessage(m_PageImage[order], queue)) {
    LogError("CVyrPreprocImageProcess::PageFilterAndPush CVyrImgMsg allocate Failed!!");
    return false;
  }
  CLogFile::Printf("CVyrPreprocImageProcess::PageFilterAndPush end");
  return true;
}

bool CVyrPreprocImageProcess::PageFilterAndPushDuplex(CVyrMsgQueue& firstQueue, CVyrMsgQueue& secondQueue) {
  CLogFile::Printf("CVyrPreprocImageProcess::PageFilterAndPushDuplex start");
  CVyrPreprocFilterInterface* filter = GetPageFilter();
  if (filter == nullptr || m_PageImage[FIRST].IsNull() || m_PageImage[SECOND].IsNull()) return false;
  SettleBackground(FIRST);
  SettleBackground(SECOND);
  // Both pages go to the filter in one call, so it can treat the sheet as a whole; a failure means
  // neither side is pushed.
  if (!filter->PageFilterDuplex(*m_PageImage[FIRST], *m_PageImage[SECOND])) {
    LogError("CVyrPreprocImageProcess::PageFilterAndPushDuplex PageFilterDuplex Failed!!");
    return false;
  }
  SetJpegRealImageHeight(FIRST);
  SetJpegRealImageHeight(SECOND);
  // FIRST is pushed before SECOND is tried. If FIRST fails, the second page is not detached.
  if (!CreateAndPushImageMessage(m_PageImage[FIRST], firstQueue) ||
      !CreateAndPushImageMessage(m_PageImage[SECOND], secondQueue)) {
    LogError("CVyrPreprocImageProcess::PageFilterAndPushDuplex CVyrImgMsg allocate Failed!!");
    return false;
  }
  CLogFile::Printf("CVyrPreprocImageProcess::PageFilterAndPush end");
  return true;
}

bool CVyrPreprocImageProcess::CreateAndPushImageMessage(CVyrAutoPtr<CVyrImageRasterAndInformation>& page,
                                                        CVyrMsgQueue& queue) {
  CLogFile::Printf("CVyrPreprocImageProcess::CreateAndPushImageMessage start");
  auto* msg = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
  // The message is allocated before the page is detached, so running out of memory here leaves the
  // page in its place.
  if (msg == nullptr) {
    LogError("CVyrPreprocImageProcess::CreateAndPushImageMessage CVyrImgMsg allocate Failed!!");
    return false;
  }
  CVyrImageRasterAndInformation* image = page.Detach();
  page.Clear();  // the next image start makes a new page image
  // The pointer and size are taken from the buffer as it is now, since filtering may have changed
  // it; an empty buffer gives a null pointer. An image in file mode keeps its record unchanged.
  if (image != nullptr && !image->IsFileMode()) {
    image->m_vyrImageInfo.lpData = image->GetSize() != 0 ? image->GetPtr() : nullptr;
    image->m_vyrImageInfo.ullDataSize = image->GetSize();
  }
  msg->reset(image);
  // A full queue fails at once rather than waiting, and the message is then deleted here because
  // no queue took it.
  if (!queue.Push(msg, kNoWait)) {
    delete msg;
    return false;
  }
  CLogFile::Printf("CVyrPreprocImageProcess::CreateAndPushImageMessage end");
  return true;
}
