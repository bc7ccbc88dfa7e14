// Rescan settings in the preprocess stage: what the scanner was really
// given when the scanner thread scanned a sheet again with settings of its
// own. They take precedence over the normal settings for the next page of
// their order, and the window and scan-mode blocks are emptied once that
// order has left the stage; the gamma tables are simply overwritten by the
// next rescan.
#include <algorithm>

#include "foundation/log/LogFile.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "settings/VyrBlockFields.h"

using settingfields::FieldOf;

namespace {

// The handler name of a rescan tag, for the log.
const char* RescanHandlerName(uint32_t tag) {
  switch (tag) {
    case VYR_RESCAN_SET_WINDOW:
      return "OnRescanSetWindow";
    case VYR_RESCAN_SCAN_PARAM_READ:
      return "OnRescanSetScanParamRead";
    case VYR_RESCAN_SCAN_PARAM_FILTER:
      return "OnRescanSetScanParamFilter";
    case VYR_RESCAN_GAMMA_RED:
      return "OnRescanGammaRed";
    case VYR_RESCAN_GAMMA_GREEN:
      return "OnRescanGammaGreen";
    case VYR_RESCAN_GAMMA_BLUE:
      return "OnRescanGammaBlue";
    case VYR_RESCAN_GAMMA_GRAY:
      return "OnRescanGammaGray";
    default:
      return "OnRescanGammaFull";
  }
}

// The payload's bytes into `target`; false when the message carries no
// block of type T.
template <class T>
bool CopyPayload(CVyrMsg* msg, rst::CVyrVectorBuffer& target) {
  auto* pointerMsg = dynamic_cast<CVyrTagPtrMsg<T>*>(msg);
  T* block = pointerMsg != nullptr ? pointerMsg->Get() : nullptr;
  if (block == nullptr) return false;
  if (block->GetSize() == 0) return target.SetSize(0);
  return target.Copy(block->GetPtr(), block->GetSize());
}

// The table has the identity's size and bytes.
bool IsSameTable(CVyrSendData& table, CVyrSendData& identity) {
  return table.GetSize() == identity.GetSize() &&
         std::equal(table.GetPtr(), table.GetPtr() + table.GetSize(), identity.GetPtr());
}

}  // namespace

void CVyrPreprocImageProcess::OnRescanSetting(uint32_t tag, CVyrMsg* msg) {
  const char* name = RescanHandlerName(tag);
  CLogFile::Printf("CVyrPreprocImageProcess::%s start", name);
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  bool copied = false;
  switch (tag) {
    case VYR_RESCAN_SET_WINDOW:
      copied = CopyPayload<CVyrWindowData>(msg, m_RescanSetWindow[order]);
      break;
    case VYR_RESCAN_SCAN_PARAM_READ:
      copied = CopyPayload<CVyrDefineScanModeData>(msg, m_RescanScanParamRead[order]);
      break;
    case VYR_RESCAN_SCAN_PARAM_FILTER:
      copied = CopyPayload<CVyrDefineScanModeData>(msg, m_RescanScanParamFilter[order]);
      break;
    case VYR_RESCAN_GAMMA_RED:
      copied = CopyPayload<CVyrSendData>(msg, m_RescanGammaRed[order]);
      break;
    case VYR_RESCAN_GAMMA_GREEN:
      copied = CopyPayload<CVyrSendData>(msg, m_RescanGammaGreen[order]);
      break;
    case VYR_RESCAN_GAMMA_BLUE:
      copied = CopyPayload<CVyrSendData>(msg, m_RescanGammaBlue[order]);
      break;
    case VYR_RESCAN_GAMMA_GRAY:
      copied = CopyPayload<CVyrSendData>(msg, m_RescanGammaGray[order]);
      break;
    default:
      copied = CopyPayload<CVyrSendData>(msg, m_RescanGammaFull[order]);
      break;
  }
  delete msg;
  if (!copied) LogError("CVyrPreprocImageProcess::%s, the message carries no block", name);
  CLogFile::Printf("CVyrPreprocImageProcess::%s end", name);
}

bool CVyrPreprocImageProcess::ReflectRescanData(VYRIMAGEINFO& record, uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::ReflectRescanData start");
  const CVyrWindowData& window = m_RescanSetWindow[order];
  if (window.GetSize() == 0) {
    CLogFile::Printf("CVyrPreprocImageProcess::ReflectRescanData exit");
    return true;
  }
  switch (FieldOf(&window, CVyrWindowData::ImageComposition)) {
    case CVyrWindowData::kCompositionGray:
      record.lSpp = 1;
      record.lBps = 8;
      break;
    case CVyrWindowData::kCompositionRGB:
      record.lSpp = 3;
      record.lBps = 8;
      break;
    default:
      record.lSpp = 1;
      record.lBps = 1;
      break;
  }
  const int64_t samples = record.lRGBOrder == PIXEL_ORDER ? record.lSpp : 1;
  record.lSync = static_cast<int32_t>((int64_t{record.lWidth} * record.lBps * samples + 7) / 8);
  record.lCompType = static_cast<int32_t>(FieldOf(&window, CVyrWindowData::CompType));
  record.lCompArgument = static_cast<int32_t>(FieldOf(&window, CVyrWindowData::CompressionArgument));
  CLogFile::Printf("CVyrPreprocImageProcess::ReflectRescanData end");
  return true;
}

bool CVyrPreprocImageProcess::IsRescanRaw1DGamma(uint32_t order, bool& linear) {
  if (m_RescanSetWindow[order].GetSize() == 0) {
    linear = true;
    return true;
  }
  CVyrSendData identity;
  if (identity.GetSize() != CVyrSendData::kTableSize) {
    LogError("CVyrPreprocImageProcess::IsRescanRaw1DGamma, SetLinearGamma_PrimaryColor failed");
    return false;
  }
  if (FieldOf(&m_RescanSetWindow[order], CVyrWindowData::ImageComposition) != CVyrWindowData::kCompositionRGB) {
    linear = IsSameTable(m_RescanGammaGray[order], identity);
  } else {
    linear = IsSameTable(m_RescanGammaRed[order], identity) && IsSameTable(m_RescanGammaGreen[order], identity) &&
             IsSameTable(m_RescanGammaBlue[order], identity);
  }
  return true;
}

// The full-colour table is compared with the 256-entry identity as the
// one-dimensional tables are.
bool CVyrPreprocImageProcess::IsRescanRaw3DGamma(uint32_t order, bool& linear) {
  if (m_RescanSetWindow[order].GetSize() == 0) {
    linear = true;
    return true;
  }
  CVyrSendData identity;
  if (identity.GetSize() != CVyrSendData::kTableSize) {
    LogError("CVyrPreprocImageProcess::IsRescanRaw3DGamma, SetLinearGamma_FullColor failed");
    return false;
  }
  linear = IsSameTable(m_RescanGammaFull[order], identity);
  return true;
}

void CVyrPreprocImageProcess::ClearRescanSettings(uint32_t order) {
  m_RescanSetWindow[order].SetSize(0);
  m_RescanScanParamRead[order].SetSize(0);
  m_RescanScanParamFilter[order].SetSize(0);
  m_AutoSizeResult[order] = AUTOSIZERESULT{};
}
