// The output stage: construction and the message handlers that assemble a
// page. The host's calls are in VyrDriverProcessHost.cpp.
#include "pipeline/VyrDriverProcess.h"

#include <cstdio>
#include <new>

#include "filterbase/VyrFilter.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "platform/Platform.h"

CVyrDriverProcess::CVyrDriverProcess(CVyrMsgQueue* input, CVyrSetting* setting, CVyrRequestSenseData* senseData,
                                     CVyrFilter* filter)
    // The sink is a member, built after the base; the base only keeps its
    // address until the first message is forwarded.
    : CVyrProcess(input, &m_SinkQueue), m_ScanSetting(setting), m_SenseData(senseData), m_ResamplingFilter(filter) {
  CVyrProcess::SetSetting(setting);
  char title[vyr::platform::kMaxPath + 1] = {};
  GetModuleTitle(title);
  char path[2 * vyr::platform::kMaxPath] = {};
  std::snprintf(path, sizeof(path), "Software\\Quorvel\\VyrVScan\\%s\\Filter", title);
  // Without the key every debug switch reads as off.
  CRegistryKey key;
  if (key.CreateCurrentUser(path) == vyr::platform::kErrorSuccess) m_FilterKey.Attach(key.Detach());
  ReadDebugSwitches();
  for (CVyrImageRasterAndInformation& buffer : m_ImageBuffer) buffer.SetType(rst::LISTBUFFER);
}

CVyrDriverProcess::~CVyrDriverProcess() {
  m_PageResults.Release();
  m_pImageRaster.Clear();
  m_ScanningResult.Clear();
  // The kept results, the filter and the images go with their members.
}

void CVyrDriverProcess::SetSetting(CVyrSetting* setting) {
  CVyrProcess::SetSetting(setting);
  m_ScanSetting = setting;
}

const AUTOSIZERESULT* CVyrDriverProcess::GetAutoSizeResult(uint32_t side) const {
  return IsSide(side) ? m_AutoSizeResult[side].Get() : nullptr;
}

const COLORORGRAYRESULT* CVyrDriverProcess::GetColorOrGrayResult(uint32_t side) const {
  return IsSide(side) ? m_ColorOrGrayResult[side].Get() : nullptr;
}

// ------------------------------------------------------------ pages

bool CVyrDriverProcess::CreateCurrentImage(const char* caller) {
  m_pImageRaster.Clear();
  m_bPageClosed = false;
  auto* page = new (std::nothrow) CVyrStoreImage();
  if (page == nullptr || !page->SetType(rst::LISTBUFFER)) {
    delete page;
    LogError("%s, new CVyrStoreImage is failed", caller);
    SendInnerError();
    return false;
  }
  m_pImageRaster.reset(page);
  return true;
}

bool CVyrDriverProcess::BeginPage(const char* caller) {
  // A page that has begun to arrive is handed over whole, also when a
  // scanned-area READ began it; a finished or empty one gives way.
  const CVyrStoreImage* page = m_pImageRaster.Get();
  if (page != nullptr && page->GetSize() != 0 && !m_bPageClosed) return true;
  return CreateCurrentImage(caller);
}

void CVyrDriverProcess::ClearKeptPages() {
  for (CVyrStoreImage& kept : m_ResamplingImageRaster) {
    if (!kept.Discard()) LogError("error : CVyrDriverProcess::OnBatchDone(CVyrMsg *pMsg)");
  }
  // A side still being collected goes with them.
  for (CVyrImageRasterAndInformation& buffer : m_ImageBuffer) {
    buffer.SetSize(0);
    buffer.SetType(rst::LISTBUFFER);
  }
}

bool CVyrDriverProcess::AppendBand(CVyrImageRasterAndInformation& page, CVyrImageRasterAndInformation* image) {
  bool appended = false;
  if (page.GetSize() == 0) {
    // The first band of a page brings the page's results block and its
    // record (a compressed stream counts no lines when appended), so the
    // page starts from its own results and not from those a page drained
    // before it left in this image.
    image->RefreshImageInfo();
    VYRIMAGEINFO record = image->m_vyrImageInfo;
    record.lpData = nullptr;
    page.TakeInformation(*image);
    appended = page.CVyrImageRaster::PutContent(*image);
    if (appended) page.m_vyrImageInfo = record;
  } else {
    // Later bands add their results to the page's own.
    appended = page.PutContent(*image);
  }
  delete image;
  return appended;
}

// ------------------------------------------------------------ handlers

bool CVyrDriverProcess::OnBatchStart(CVyrMsg* msg) {
  m_ScanningResult.Clear();
  return Forward(msg);
}

bool CVyrDriverProcess::OnImageStart(CVyrMsg* msg) {
  for (CVyrStoreImage& kept : m_ResamplingImageRaster) kept.SetType(rst::LISTBUFFER);
  for (CVyrImageRasterAndInformation& buffer : m_ImageBuffer) buffer.SetType(rst::LISTBUFFER);
  m_bErrorSeen = false;
  // A new page arrives in the current image.
  m_bPageClosed = false;
  ReadDebugSwitches();
  return Forward(msg);
}

bool CVyrDriverProcess::OnImageData(CVyrMsg* msg) {
  CLogFile::Printf("CVyrDriverProcess::OnImageData start");
  auto* imageMsg = dynamic_cast<CVyrImgMsg*>(msg);
  const bool resampling = IsResamplingMode();
  if (!resampling && m_pImageRaster.IsNull()) {
    LogError("CVyrDriverProcess::OnImageData, m_pImageRaster is NULL");
    SendInnerError();
    delete msg;
    return false;
  }
  CVyrImageRasterAndInformation* image = imageMsg != nullptr ? imageMsg->Get() : nullptr;
  if (image == nullptr || !imageMsg->IsOwner()) {
    LogError("CVyrDriverProcess::OnImageData, the image message holds no image");
    SendInnerError();
    delete msg;
    return false;
  }
  if (resampling) return OnResamplingImageData(imageMsg);
  CLogFile::Printf("Normal Scan");
  imageMsg->Detach();
  delete msg;
  if (!AppendBand(*m_pImageRaster, image)) {
    LogError("CVyrDriverProcess::OnImageData memory error");
    m_bErrorSeen = true;
    if (m_SenseData == nullptr || !m_SenseData->SetErrorOutOfMemory()) {
      LogError("CVyrDriverProcess::OnImageData memory error");
    }
    return false;
  }
  return true;
}

bool CVyrDriverProcess::OnImageDone(CVyrMsg* msg) {
  delete msg;
  if (IsResamplingMode()) return OnResamplingImageDone();
  if (m_pImageRaster.IsNull()) {
    LogError("CVyrDriverProcess::OnImageDone, m_pImageRaster is NULL");
    SendInnerError();
    return false;
  }
  CVyrStoreImage& page = *m_pImageRaster;
  page.SetStored(true);
  page.RefreshImageInfo();
  page.CVyrDetectedInformation::SetImageInfo(&page.m_vyrImageInfo);
  m_PageResults = page;
  return true;
}

bool CVyrDriverProcess::OnBatchDone(CVyrMsg* msg) {
  if (m_pImageRaster.IsValid() && !m_pImageRaster->SetSize(0)) {
    LogError("error : CVyrDriverProcess::OnBatchDone(CVyrMsg *pMsg)");
  }
  if (m_pImageRaster.IsValid()) m_pImageRaster->SetStored(false);
  ClearKeptPages();
  m_PageResults.Release();
  return CVyrProcess::OnBatchDone(msg);
}

bool CVyrDriverProcess::OnErrorMsg(CVyrMsg* msg) {
  const auto* error = dynamic_cast<const CVyrErrorMsg*>(msg);
  if (error != nullptr && m_SenseData != nullptr) {
    *m_SenseData = error->GetSenseData();
    error->GetSenseData().CopyMembers(*m_SenseData);
  }
  return Forward(msg);
}

bool CVyrDriverProcess::OnNextInformation(CVyrMsg* msg) {
  delete msg;
  return true;
}

namespace {

// Takes the payload of a pointer message of type T into `slot` (deleting
// what it held); a message of another type or without payload gives
// nothing and leaves the slot as it was.
template <class T>
void KeepPayload(CVyrMsg* msg, CVyrAutoPtr<T>& slot) {
  auto* pointerMsg = dynamic_cast<CVyrTagPtrMsg<T>*>(msg);
  if (pointerMsg == nullptr || pointerMsg->IsNull() || !pointerMsg->IsOwner()) return;
  slot.reset(pointerMsg->Detach());
}

}  // namespace

bool CVyrDriverProcess::OnPointer(CVyrMsg* msg) {
  const auto* tagged = dynamic_cast<const CVyrTagMsg*>(msg);
  const uint32_t tag = tagged != nullptr ? tagged->GetTagID() : UINT32_MAX;
  switch (tag) {
    case VYR_AUTO_SIZE_RESULT:
      if (IsSide(m_nSide)) KeepPayload(msg, m_AutoSizeResult[m_nSide]);
      break;
    case VYR_MARGIN_RESULT:
      KeepPayload(msg, m_MarginResult);
      break;
    case VYR_DETECT_COLOR_OR_GRAY_RESULT:
      if (IsSide(m_nSide)) KeepPayload(msg, m_ColorOrGrayResult[m_nSide]);
      break;
    default:
      break;
  }
  return Forward(msg);
}

bool CVyrDriverProcess::OnTagLong(CVyrMsg* msg) {
  const auto* tagged = dynamic_cast<const CVyrTagLongMsg*>(msg);
  if (tagged == nullptr || tagged->GetTagID() != VYR_SCANSIDE) return Forward(msg);
  switch (tagged->GetValue()) {
    case VYR_SIDE_FRONT:
      m_nSide = VYR_SIDE_FRONT;
      for (CVyrAutoPtr<COLORORGRAYRESULT>& result : m_ColorOrGrayResult) result.Clear();
      break;
    case VYR_SIDE_BACK:
      m_nSide = VYR_SIDE_BACK;
      break;
    default:  // mixed sides name no side of their own
      break;
  }
  delete msg;
  return true;
}

bool CVyrDriverProcess::OnImageInfoEnd(CVyrMsg* msg) {
  if (IsSide(m_nSide)) m_AutoSizeResult[m_nSide].Clear();
  m_MarginResult.Clear();
  if (m_pImageRaster.IsValid()) m_bPageClosed = true;
  return Forward(msg);
}

bool CVyrDriverProcess::OnScanningResult(CVyrMsg* msg) {
  if (const auto* result = dynamic_cast<const CVyrScanningResultMsg*>(msg)) {
    const SCANNINGRESULT& answer = result->GetScanningResult();
    m_ScanningResult.dwAnswer = answer.dwAnswer;
    m_ScanningResult.dwReserved = answer.dwReserved;
  }
  return Forward(msg);
}
