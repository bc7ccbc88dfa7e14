// The continue-scan decision: a paper error that the user may answer.
//
// With the host's nContinueScan set, the paper errors of the table below
// do not simply end the batch. A kind whose "SAVE_IMAGE_..." switch is set
// keeps its page: the page is completed with a copy of the error, the page
// stage asks the question with the choice to save it, and the error itself
// follows at the batch's end. Every other kind is asked at once, on the
// scanner thread, in the continue-scan box; the scanner's start and stop
// buttons answer it as well as its Yes and No. Yes loads the next sheet;
// a new paper error on loading is asked again with its own text. The
// answer goes down the pipeline as a scanning result (4 discard and go on,
// 1 cancel) in front of the error, and the batch ends either way: the host
// starts the next one.
//
// While the question is open the panel shows that the library waits, and
// the host's OBJECT POSITION 0 (the abort flag) answers it No, so an
// unload never waits for a question nobody sees.
#include <memory>
#include <new>
#include <vector>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"
#include "scanner/PanelStateGuard.h"
#include "scanner/VyrHostText.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint64_t kFeedRecordWithContinueScan = 64;
constexpr uint32_t kPositionLoad = 1;
constexpr uint32_t kAnswerCancel = 0x1;
constexpr uint32_t kAnswerDiscardContinue = 0x4;
// Panel event byte 0: start (continue) and stop.
constexpr uint8_t kStartButton = 0x80;
constexpr uint8_t kStopButton = 0x40;

constexpr const char* kQuestion = "Will you continue scanning?";
constexpr const char* kCaption = "Tarvolan";

// One paper error: its sense code, the text shown, the switch that keeps
// the page, its default and the log line of the decision.
struct PaperError {
  uint32_t code;
  const char* message;
  const char* keepSwitch;
  uint32_t keepDefault;
  const char* logText;
};

constexpr PaperError kPaperErrors[] = {
    {CVyrRequestSenseData::kCodeCoverOpen, "Scanner cover is open.~ZELVARIN", "SAVE_IMAGE_COVER_OPEN_ERROR", 0,
     "CVyrVSLumo::CanContinueScan, CoverOpenError(bCanSave=%s))"},
    {CVyrRequestSenseData::kCodePaperJam, "Paper jammed in scanner.~ZELVARIN", "SAVE_IMAGE_JAM_ERROR", 0,
     "CVyrVSLumo::CanContinueScan, JamError(bCanSave=%s))"},
    {CVyrRequestSenseData::kCodeSkew, "A document was skewed.", "SAVE_IMAGE_SKEW_DETECT", 0,
     "CVyrVSLumo::CanContinueScan, SkewDetect(bCanSave=%s))"},
    {CVyrRequestSenseData::kCodeStaple, "Staple detected.", "SAVE_IMAGE_STAPLE_DETECT", 0,
     "CVyrVSLumo::CanContinueScan, StapleDetect(bCanSave=%s))"},
    {CVyrRequestSenseData::kCodeFeedError, "Paper feed error detected.", "SAVE_IMAGE_FEED_ERROR_DETECT", 0,
     "CVyrVSLumo::CanContinueScan, FeedErrorDetect(bCanSave=%s))"},
    {CVyrRequestSenseData::kCodeDoubleFeed, "A double paper-feed has occured.", "SAVE_IMAGE_DOUBLE_FEED_DETECT", 1,
     "CVyrVSLumo::CanContinueScan, DoubleFeedDetect(bCanSave=%s))"},
};

const PaperError* PaperErrorOf(const CVyrRequestSenseData& sense) {
  for (const PaperError& error : kPaperErrors) {
    if (sense.IsSenseCode(CVyrRequestSenseData::kKeyMediumError, error.code)) return &error;
  }
  return nullptr;
}

}  // namespace

bool CVyrVSLumoScan::HandleContinueScan(CVyrAutoPtr<CVyrErrorMsg>& message) {
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  if (feed.cbSize < kFeedRecordWithContinueScan || feed.nContinueScan == 0) return false;
  bool canSave = false;
  if (!CanContinueScan(message.Get(), canSave)) return false;

  if (canSave) {
    // The page is completed and carries a copy; the error goes out at the
    // thread's end.
    m_pErrMsgForContinueScan.reset(message.Detach());
    m_bPushImageThenError = true;
    m_bIsBatchDone = true;
    return true;
  }
  const int32_t answer = _HandleContinueScan(*message);
  SCANNINGRESULT result;
  result.cbSize = sizeof(SCANNINGRESULT);
  result.dwAnswer = answer == CVyrContinueScanBox::kAnswerYes ? kAnswerDiscardContinue : kAnswerCancel;
  if (!PushToScanQueue(new (std::nothrow) CVyrScanningResultMsg(&result))) {
    LogError("m_qScanImage.Push(resultMsg) in ScannerError() :error");
    return false;
  }
  if (!PushToScanQueue(message.Detach())) {
    LogError("m_qScanImage.Push((CVyrMsg *)errMsg.Detach()) in ScannerError() :error");
    return false;
  }
  return true;
}

bool CVyrVSLumoScan::CanContinueScan(const CVyrErrorMsg* message, bool& canSave) {
  CLogFile::Printf("CVyrVSLumo::CanContinueScan start)");
  canSave = false;
  if (message == nullptr) return false;
  const CVyrRequestSenseData sense = message->GetSenseData();
  const PaperError* error = PaperErrorOf(sense);
  if (error == nullptr) {
    CLogFile::Printf("CVyrVSLumo::CanContinueScan, other error)");
    return false;
  }
  canSave = m_GeneralKey.QueryDWORDValue(error->keepSwitch, error->keepDefault) != 0;
  CLogFile::Printf(error->logText, canSave ? "TRUE" : "FALSE");
  return true;
}

int32_t CVyrVSLumoScan::_HandleContinueScan(CVyrErrorMsg& message) {
  bool canSave = false;
  if (!CanContinueScan(&message, canSave)) return -1;
  for (;;) {
    if (const int32_t code = ClearScannerPanelData(); code != kVyrSuccess) {
      LogError("CVyrVSLumo::_HandleContinueScan, ClearScannerPanelData failed (iErr=%d)", code);
      throw kVyrErrorFailed;
    }
    const int32_t answer = ShowContinueScanDialog(message);
    if (answer != CVyrContinueScanBox::kAnswerYes) return answer;
    if (SendObjectPosition(kPositionLoad) == kVyrSuccess) return answer;
    const CVyrRequestSenseData sense = GetScannerSense();
    // An empty feeder is no error: the batch ends as the host asked.
    if (IsNoPaper(sense)) return answer;
    message.SetSenseData(sense);
    if (!CanContinueScan(&message, canSave)) return -1;
  }
}

const char* CVyrVSLumoScan::GetContinueScanMessage(const CVyrErrorMsg& message) {
  const PaperError* error = PaperErrorOf(message.GetSenseData());
  return error != nullptr ? error->message : "";
}

std::string CVyrVSLumoScan::GetHostText(const char* key) const {
  return ::GetHostText(GetDriverInformation(), key);
}

int32_t CVyrVSLumoScan::ShowContinueScanDialog(const CVyrErrorMsg& message) {
  const std::string question = GetHostText(kQuestion);
  const std::string text = GetHostText(GetContinueScanMessage(message));
  const std::string caption = GetHostText(kCaption);
  const std::string body = text + "\r\n\r\n" + question;
  std::unique_ptr<CVyrContinueScanBox> box(CreateContinueScanBox());
  if (!box) {
    LogError("CVyrVSLumo::ShowContinueScanDialog, the box cannot be made: answered No");
    return CVyrContinueScanBox::kAnswerNo;
  }
  const CPanelStateGuard waiting(this);
  return box->Run(body, caption, CVyrContinueScanBox::kStyleYesNo | CVyrContinueScanBox::kStyleTopmost,
                  &CVyrVSLumoScan::GetContinueScanAnswerFromScanner, this);
}

int32_t CVyrVSLumoScan::GetContinueScanAnswerFromScanner(void* scanner) {
  auto* self = static_cast<CVyrVSLumoScan*>(scanner);
  if (self == nullptr) return 0;
  if (self->m_bAbortScan.load()) {
    CLogFile::Printf("CVyrVSLumo::GetContinueScanAnswerFromScanner, the host aborts the scan: No");
    return CVyrContinueScanBox::kAnswerNo;
  }
  if (self->ReadScannerEventStatus() != kVyrSuccess) return 0;
  uint8_t events[kPanelDataLength] = {};
  self->GetScannerEventStatus(events, sizeof(events));
  if ((events[0] & kStartButton) != 0) return CVyrContinueScanBox::kAnswerYes;
  if ((events[0] & kStopButton) != 0) return CVyrContinueScanBox::kAnswerNo;
  return 0;
}

CVyrContinueScanBox* CVyrVSLumoScan::CreateContinueScanBox() {
  return m_Parts.continueScanBox != nullptr ? m_Parts.continueScanBox(GetDriverInformation()) : nullptr;
}
