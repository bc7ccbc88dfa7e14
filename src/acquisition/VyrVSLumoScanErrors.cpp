// Scanner errors on the scanner thread, and the fixed error senders.
//
// A command of the thread that ends with CHECK CONDITION leaves the
// scanner's sense data in the scanner-side sense block; ScannerError sends
// them down the pipeline as an error message, which the host receives as
// the end of its pages. Every error ends the batch after the current pass.
#include <memory>
#include <new>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"

namespace {

// The log level of the sense dump: the information level.
constexpr uint32_t kDumpLevel = 0;

}  // namespace

bool CVyrVSLumoScan::ScannerError() {
  CLogFile::Printf("ScannerError() start");
  m_bIsBatchDone = true;
  const CVyrRequestSenseData sense = GetScannerSense();
  HexDump("CheckCondition", sense.GetData(), sense.GetSize(), kDumpLevel);

  CVyrAutoPtr<CVyrErrorMsg> message(new (std::nothrow) CVyrErrorMsg());
  if (message.IsNull()) return false;
  CLogFile::Printf("errMsg->SetSenseData(m_RequestSense[SCANNER])");
  message->SetSenseData(sense);
  try {
    if (HandleContinueScan(message)) return true;
  } catch (int) {
    return false;
  }
  CLogFile::Printf("m_qScanImage.Push((CVyrMsg *)errMsg.Detach())");
  if (!PushToScanQueue(message.Detach())) {
    LogError("m_qScanImage.Push((CVyrMsg *)errMsg.Detach()) in ScannerError() :error");
    return false;
  }
  CLogFile::Printf("ScannerError() end");
  return true;
}

bool CVyrVSLumoScan::PushSenseError(const char* startText, uint32_t key, uint32_t code, const char* failureText) {
  m_bIsBatchDone = true;
  LogError("%s", startText);
  auto* message = new (std::nothrow) CVyrErrorMsg();
  if (message == nullptr) return false;
  CVyrRequestSenseData sense;
  if (!sense.SetSenseCode(key, code)) {
    delete message;
    return false;
  }
  message->SetSenseData(sense);
  if (!PushToScanQueue(message)) {
    LogError("%s", failureText);
    return false;
  }
  return true;
}

void CVyrVSLumoScan::SendDoubleFeedError() {
  PushSenseError("SendDoubleFeedError start", CVyrRequestSenseData::kKeyMediumError,
                 CVyrRequestSenseData::kCodeDoubleFeed,
                 "SendDoubleFeedError m_qScanImage.Push((CVyrMsg *)errMsg.Detach() failed.");
}

void CVyrVSLumoScan::SendJamError() {
  PushSenseError("SendJamError start", CVyrRequestSenseData::kKeyMediumError, CVyrRequestSenseData::kCodePaperJam,
                 "SendJamError m_qScanImage.Push((CVyrMsg *)errMsg.Detach() failed.");
}

void CVyrVSLumoScan::SendMemoryError() {
  PushSenseError("SendMemoryError start", CVyrRequestSenseData::kKeyIllegalRequest,
                 CVyrRequestSenseData::kCodeOutOfMemory,
                 "SendMemoryError m_qScanImage.Push((CVyrMsg *)errMsg.Detach() failed.");
}
