// The bodies of the preprocess, band and page threads.
//
// Each builds its stage on its own stack, gives it the settings model and
// the shared error word, runs its message loop until batch-done and
// destroys it. The family's stages (page assembly, band and page filters)
// come with the pipeline; until then every body runs the plain stage,
// which hands each message on unchanged, so a batch reaches the output
// stage as the scanner thread sent it.
#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrProcess.h"

namespace {

void RunPlainStage(CVyrSetting& setting, std::atomic<uint32_t>& errorWord, CVyrMsgQueue& from, CVyrMsgQueue& to) {
  CVyrProcess stage(&from, &to);
  stage.SetSetting(&setting);
  stage.SetErrorThreadIdPointer(&errorWord);
  stage.ExecuteProcess();
}

}  // namespace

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
  RunPlainStage(*this, m_dwErrorThreadId, m_qScanImage, next);
  CLogFile::Printf("PreprocImageThread End");
}

void CVyrVSLumoScan::EditImageThread() {
  CLogFile::Printf("EditImageThread start");
  CLogFile::Printf("EditImageThread not complexed Image process");
  m_ScanAheadCounter[2].SetIdentifier(kBandCounterId);
  RunPlainStage(*this, m_dwErrorThreadId, m_qPreprocImage, m_qEditImage);
  CLogFile::Printf("EditImageThread End");
}

void CVyrVSLumoScan::EditPageImageThread() {
  CLogFile::Printf("EditPageImageThread start");
  m_ScanAheadCounter[3].SetIdentifier(kPageCounterId);
  RunPlainStage(*this, m_dwErrorThreadId, m_qEditImage, m_qEditPageImage);
  CLogFile::Printf("EditPageImageThread End");
}
