// The Korrix object's use of the adjustment cache: whether the next
// adjustment may reuse the last one, and storing a finished adjustment.
#include <new>

#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

bool CVyrVSKorrix::LoadAdjustInfo(CVyrStrandelAdjustData& adj) {
  if (m_pAdjSensorInfo.Get() == nullptr) {
    CLogFile::Printf("CVyrVSKorrix::LoadAdjustInfo m_pAdjSensorInfo == NULL return false");
    return false;
  }
  if (m_pAdjSensorInfo->IsAdjustTiming()) {
    CLogFile::Printf("CVyrVSKorrix::LoadAdjustInfo m_pAdjSensorInfo->IsAdjustTiming() return false");
    return false;
  }
  if (!m_pAdjSensorInfo->GetInfo(adj)) {
    CLogFile::Printf("CVyrVSKorrix::LoadAdjustInfo !m_pAdjSensorInfo->GetInfo(adj) return false");
    return false;
  }
  // The stored block is in `adj` already; the batch that failed still
  // makes this one adjust anew.
  if (m_bErrorInPreviousBatch.load()) {
    CLogFile::Printf("CVyrVSKorrix::LoadAdjustInfo this->m_bErrorInPreviousBatch == true");
    return false;
  }
  CLogFile::Printf("CVyrVSKorrix::LoadAdjustInfo returns true");
  return true;
}

int32_t CVyrVSKorrix::SaveAdjustSensorInfo(const CVyrStrandelAdjustData& adj) {
  if (m_pAdjSensorInfo.Get() == nullptr) {
    CAdjSensorInfo* cache = new (std::nothrow) CAdjSensorInfo(*this);
    if (cache == nullptr) {
      LogError("CVyrVSKorrix::SaveAdjustSensorInfo, the adjustment cache cannot be made");
      return kVyrErrorException;
    }
    m_pAdjSensorInfo.reset(cache);
  }
  m_pAdjSensorInfo->SetInfo(adj);
  return kVyrSuccess;
}
