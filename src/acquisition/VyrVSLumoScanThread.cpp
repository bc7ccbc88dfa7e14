// The scanner thread and its scan-pages loop.
//
// A batch opens with batch-start and the three filter messages, then runs
// one pass per sheet: the page limit is taken, the sheet is loaded and
// read, its results follow, the stop button is looked at and a semaphore
// message gives the page's slot back once the host has its page. The batch
// ends on a scanner error, a failed stage, the page-end test or the host's
// abort; whatever ends it, the queue ends with batch-done.
#include <algorithm>
#include <new>

#include "acquisition/ThreadCounterGuard.h"
#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kPositionUnload = 0;
constexpr uint32_t kPositionLoad = 1;
// Panel event byte 0: the stop button.
constexpr uint8_t kStopButton = 0x40;
// nManualFeed 4 feeds by hand without a step between the sheets.
constexpr uint32_t kManualFeedWithoutStep = 4;
constexpr uint64_t kManualFeedRecordSize = 64;

}  // namespace

CVyrVSLumoScan::CVyrVSLumoScan() = default;

CVyrVSLumoScan::CVyrVSLumoScan(const VyrScanThreadParts& parts) : m_Parts(parts) {}

CVyrVSLumoScan::~CVyrVSLumoScan() = default;

// ---------------------------------------------------------------- helpers

bool CVyrVSLumoScan::PushToScanQueue(CVyrMsg* message) {
  if (message == nullptr) return false;
  if (m_qScanImage.Push(message, VYR_INFINITE)) return true;
  delete message;
  return false;
}

void CVyrVSLumoScan::FailScan(const char* text) {
  LogError("%s", text);
  throw kVyrErrorFailed;
}

bool CVyrVSLumoScan::IsDuplexScan() const { return m_ScanData[CVyrSetting::SCANNER].GetSize() > 1; }

bool CVyrVSLumoScan::IsCombinedDuplex() const { return m_bMultiStream != 0 && IsDuplexScan(); }

bool CVyrVSLumoScan::IsManualFeedBetweenSheets() const {
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  if (feed.cbSize < kManualFeedRecordSize) return false;
  const uint32_t manualFeed = GetManualFeed();
  return manualFeed != 0 && manualFeed != kManualFeedWithoutStep;
}

uint32_t CVyrVSLumoScan::GetSidesPerPass() const {
  if (m_ImageSetting.IsFolioMode(m_nFeedingType.load())) return 1;
  return m_ScanData[CVyrSetting::DRIVER].GetSize() == 1 ? 1 : 2;
}

bool CVyrVSLumoScan::IsResamplingPageFilterNeeded() const {
  const auto resampled = [this](uint32_t side) {
    return IsPrescan(CVyrSetting::DRIVER, side) && !IsPrescan(CVyrSetting::SCANNER, side);
  };
  return resampled(FRONT) || resampled(BACK);
}

// ---------------------------------------------------------------- the thread

void CVyrVSLumoScan::ScanImageThread() {
  CLogFile::Printf("ScanImageThread start");
  CloseRawDumpFile();
  try {
    m_bIsBatchDone = false;
    m_nBatchPageCount = 1;
    m_bScanThreadRunning = true;
    m_ScanAheadCounter[0].SetIdentifier(kScannerCounterId);
    m_pErrMsgForContinueScan.Clear();
    m_bPushImageThenError = false;
    m_bReadNow = true;
    ScanPages();
    FinishScanImageThread_Success();
  } catch (...) {
    LogError("ScanImagethread error : throw unknown error");
    FinishScanImageThread_Error();
  }
  m_bScanThreadRunning = false;
  m_bNewFile = false;
  CloseRawDumpFile();

  if (m_pErrMsgForContinueScan.IsValid()) {
    CVyrErrorMsg* held = m_pErrMsgForContinueScan.Detach();
    m_pErrMsgForContinueScan.Clear();
    if (!PushToScanQueue(held)) {
      LogError("error :m_qScanImage.Push(m_pErrMsgForContinueScan)");
      return;
    }
  }
  m_pErrMsgForContinueScan.Clear();
  m_bPushImageThenError = false;

  if (PushToScanQueue(new (std::nothrow) CVyrMsg(VYR_MSG_BATCH_DONE))) {
    CLogFile::Printf("ScanImageThread end");
  } else {
    LogError("error :m_qScanImage.Push(new CVyrMsg(VYR_MSG_BATCH_DONE))");
  }
}

int32_t CVyrVSLumoScan::FinishScanImageThread_Success() {
  if (IsBatch()) {
    CLogFile::Printf("CVyrVSLumo::FinishScanImageThread_Success, Clear Scanner Panel Data Start");
    if (const int32_t code = ClearScanPanelBeforeFinishScanThread(); code != kVyrSuccess) {
      LogError("CVyrVSLumo::FinishScanImageThread_Success, ClearScanPanelBeforeFinishScanThread is failed(%d)", code);
      return code;
    }
    CLogFile::Printf("CVyrVSLumo::FinishScanImageThread_Success, Clear Scanner Panel Data End");
  }
  SendObjectPosition(kPositionUnload);
  return kVyrSuccess;
}

int32_t CVyrVSLumoScan::FinishScanImageThread_Error() {
  auto* message = new (std::nothrow) CVyrErrorMsg();
  if (message == nullptr) return kVyrSuccess;
  CVyrRequestSenseData sense;
  if (!sense.SetSenseCode(CVyrRequestSenseData::kKeyDataProtect, CVyrRequestSenseData::kCodeUnknownError)) {
    delete message;
    return kVyrSuccess;
  }
  message->SetSenseData(sense);
  PushToScanQueue(message);
  return kVyrSuccess;
}

// ---------------------------------------------------------------- the loop

void CVyrVSLumoScan::ScanPages() {
  m_bOnePageQelo = m_GeneralKey.QueryDWORDValue("OnePageQelo", 0) != 0;
  if (!PushToScanQueue(new (std::nothrow) CVyrMsg(VYR_MSG_BATCH_START)))
    FailScan("error :m_qScanImage.Push(new CVyrMsg(VYR_MSG_BATCH_START))");
  if (!PushToScanQueue(CreatePreprocFilterObjectMsg())) FailScan("error :m_qScanImage.Push(preprocMsg())");
  if (!PushToScanQueue(CreateFilterObjectMsg())) FailScan("error :m_qScanImage.Push(CreateFilterObjectMsg())");
  if (!PushToScanQueue(CreatePageFilterObjectMsg(IsResamplingPageFilterNeeded())))
    FailScan("error :m_qScanImage.Push(pageFilterMsg())");
  ClearReadResults();
  if (!SetLastSendData()) FailScan("error :SetLastSendData()");

  const uint32_t pages = GetMaxNumOfScanPages();
  // Closed when the loop is left, normally or by a throw; the semaphore
  // messages still on their way keep references of their own.
  CVyrSemaphore semaphore;
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(pages, INT32_MAX));
  if (count != 0 && !semaphore.create(count, count))
    LogError("CVyrVSLumo::ScanPages, the page-limit semaphore cannot be created");
  m_bBackSideFirst = IsScanSideBackFirst(CVyrSetting::SCANNER);

  for (uint32_t pass = 0; ScanOneSheet(pass, semaphore); ++pass) {
  }
}

bool CVyrVSLumoScan::ScanOneSheet(uint32_t pass, CVyrSemaphore& semaphore) {
  if (pass > 0 && IsManualFeedBetweenSheets() && FeedSheetBetweenPasses() != kVyrSuccess) return false;

  const CThreadCounterGuard counter(m_ScanAheadCounter[0], GetSidesPerPass());
  if (!ControlScanPagesStart(semaphore)) {
    // The host ends the batch: it ends here, as at the abort of a read.
    if (m_bAbortScan.load()) {
      m_bIsBatchDone = true;
      return false;
    }
    FailScan("error :ControlScanPagesStart(semaphore)");
  }
  // Every block of a sheet is sized from its window: the auto-size result
  // of the sheet before describes another page.
  m_readAutoSizeResult.SetSize(0);

  if (!ReadInformationBeforeImage()) FailScan("error :ReadInformationBeforeImage()");
  if (m_bIsBatchDone) return false;
  if (!RescanProcess()) FailScan("error :RescanProcess()");
  if (m_bIsBatchDone) return false;

  ReadImageProcess();
  if (m_bIsBatchDone) {
    // A page kept with its error is still completed; its error follows at
    // the end of the batch.
    if (m_bPushImageThenError) {
      if (!ReadInformation(true)) FailScan("error :ReadInformation() with m_bIsBatchDone and m_bPushImageThenError");
      IncrementScanPageCount();
    }
    return false;
  }

  if (!ReadInformation(true)) FailScan("error :ReadInformation(true)");
  IncrementScanPageCount();
  if (!DiscardProcess()) FailScan("error :DiscardProcess()");
  CheckStopButton();
  // Every sheet whose results were read carries its semaphore message, the
  // last one of the batch too.
  if (!ControlScanPagesEnd(semaphore)) FailScan("error :ControlScanPagesEnd(semaphore)");
  return !m_bIsBatchDone && m_dwErrorThreadId.load() == 0 && !IsScanPagesEnd();
}

void CVyrVSLumoScan::CheckStopButton() {
  uint8_t events[kPanelDataLength] = {};
  GetScannerEventStatus(events, sizeof(events));
  if ((events[0] & kStopButton) == 0) return;
  CLogFile::Printf("Set ScanStop flag");
  m_bScanStop = true;
  m_dwScanStopTick = CurrentTickCount();
  // In batch mode the scanner stops feeding and the sheets it has taken run out.
  if (IsBatch()) SendStopBatch();
}
