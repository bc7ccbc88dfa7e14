// The bodies of the preprocess, band and page threads.
//
// Each builds its stage with the stage maker the object was handed, gives
// it the settings model and the shared error word, runs its message loop
// until batch-done and destroys it.
#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrMsg.h"

void CVyrVSLumoScan::RunStage(VyrPipelineStage kind, CVyrMsgQueue& from, CVyrMsgQueue& to) {
  std::unique_ptr<CVyrProcess> stage;
  if (m_Parts.stages != nullptr) stage = m_Parts.stages->CreateStage(kind, &from, &to, this);
  if (stage == nullptr) {
    // Without its stage the thread still carries the batch to its end, or
    // the host would wait for pages forever.
    LogError("CVyrVSLumoScan::RunStage, the stage cannot be made");
    CVyrProcess plain(&from, &to);
    plain.SetSetting(this);
    plain.SetErrorThreadIdPointer(&m_dwErrorThreadId);
    plain.SetAbortFlagPointer(&m_bAbortScan);
    plain.ExecuteProcess();
    return;
  }
  stage->SetSetting(this);
  stage->SetErrorThreadIdPointer(&m_dwErrorThreadId);
  stage->SetAbortFlagPointer(&m_bAbortScan);
  stage->ExecuteProcess();
}

bool CVyrVSLumoScan::IsEditImageThreadNeeded() {
  const auto prescan = [this](uint32_t side) {
    return GetWindowCount(CVyrSetting::DRIVER, side) != 0 && IsPrescan(CVyrSetting::DRIVER, side);
  };
  return !prescan(FRONT) && !prescan(BACK);
}

void CVyrVSLumoScan::PreprocImageThread() {
  CLogFile::Printf("PreprocImageThread start");
  m_ScanAheadCounter[1].SetIdentifier(kPreprocCounterId);
  CVyrMsgQueue& next = IsEditImageThreadNeeded() ? m_qPreprocImage : m_qEditImage;
  RunStage(VyrPipelineStage::Preprocess, m_qScanImage, next);
  CLogFile::Printf("PreprocImageThread End");
}

void CVyrVSLumoScan::EditImageThread() {
  CLogFile::Printf("EditImageThread start");
  CLogFile::Printf("EditImageThread not complexed Image process");
  m_ScanAheadCounter[2].SetIdentifier(kBandCounterId);
  RunStage(VyrPipelineStage::Band, m_qPreprocImage, m_qEditImage);
  CLogFile::Printf("EditImageThread End");
}

void CVyrVSLumoScan::EditPageImageThread() {
  CLogFile::Printf("EditPageImageThread start");
  m_ScanAheadCounter[3].SetIdentifier(kPageCounterId);
  RunStage(VyrPipelineStage::Page, m_qEditImage, m_qEditPageImage);
  CLogFile::Printf("EditPageImageThread End");
}
