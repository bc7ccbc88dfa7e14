// The Korrix family's output stage.
#include <new>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "pipeline/VyrKorrixDriverProcess.h"
#include "scanner/VyrResultCodes.h"

// Builds the filter first, so a failure there returns with m_DriverProcess untouched. The stage is
// allocated only after Clear, so a failure at that point leaves the old one already cleared.
int32_t CVyrVSKorrix::ReplaceDriverProcess() {
  CVyrKorrixFilter* filter = CreateDriverFilterObject();
  if (filter == nullptr) {
    LogError("CVyrVSKorrix::ReplaceDriverProcess, CreateDriverFilterObject failed");
    return kVyrErrorFailed;
  }
  m_DriverProcess.Clear();
  auto* stage = new (std::nothrow) CVyrKorrixDriverProcess(&m_qEditPageImage, static_cast<CVyrSetting*>(this),
                                                           &m_RequestSense[CVyrVSBase::DRIVER], filter);
  if (stage == nullptr) {
    LogError("CVyrVSKorrix::ReplaceDriverProcess, new CVyrKorrixDriverProcess failed");
    // No stage exists to take the filter, so it is released here.
    delete filter;
    return kVyrErrorException;
  }
  stage->SetErrorThreadIdPointer(&m_dwErrorThreadId);
  m_DriverProcess.reset(stage);
  return kVyrSuccess;
}
