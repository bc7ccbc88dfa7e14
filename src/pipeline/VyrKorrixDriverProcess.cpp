/*
 * Follows each page through the output stage so that the host can read how much of it has been
 * scanned. The message handlers note the page's side and window, add up its length and keep its
 * results, then pass the message on. ReadScannedArea pumps messages until HasPageGeometry is
 * satisfied and builds its reply from what the handlers left. The kept state belongs to one page,
 * so a page's pre-image information must come before its results.
 */
#include "pipeline/VyrKorrixDriverProcess.h"

#include <cstring>

#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

namespace {

// Takes the payload over from the message, so it outlives the message; a null payload, or one the
// message does not own, leaves the slot as it was.
template <class T>
void KeepKorrixPayload(CVyrMsg* msg, CVyrAutoPtr<T>& slot) {
  auto* pointerMsg = dynamic_cast<CVyrTagPtrMsg<T>*>(msg);
  if (pointerMsg == nullptr || pointerMsg->IsNull() || !pointerMsg->IsOwner()) return;
  slot.reset(pointerMsg->Detach());
}

// Writes the highest byte first whatever the machine's byte order: 1200 (0x4B0) becomes 00 00 04
// B0.
void PutBigEndian(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

}  // namespace

CVyrKorrixDriverProcess::CVyrKorrixDriverProcess(CVyrMsgQueue* input, CVyrSetting* setting,
                                                 CVyrRequestSenseData* senseData, CVyrFilter* filter)
    : CVyrDriverProcess(input, setting, senseData, filter) {}

CVyrKorrixDriverProcess::~CVyrKorrixDriverProcess() {
  m_PaperSizeResult.Clear();
  for (CVyrAutoPtr<DETECTSLANTRESULT>& slant : m_SlantResult) slant.Clear();
}

const DETECTSLANTRESULT* CVyrKorrixDriverProcess::GetSlantResult(uint32_t side) const {
  return IsSide(side) ? m_SlantResult[side].Get() : nullptr;
}

bool CVyrKorrixDriverProcess::OnPreImageInformation(CVyrMsg* msg) {
  const auto* imageMsg = dynamic_cast<const CVyrImgMsg*>(msg);
  const CVyrImageRasterAndInformation* image = imageMsg != nullptr ? imageMsg->Get() : nullptr;
  const ADDITIONALIMAGEINFORMATION* info = image != nullptr ? image->GetAdditionalImageInformation() : nullptr;
  // Kept as the page names them; every lookup by them checks its bounds.
  m_nSide = info != nullptr ? static_cast<uint32_t>(info->nSide) : 0;
  m_nWindowId = info != nullptr ? static_cast<uint32_t>(info->nWindowID) : 0;
  // An error of an earlier page must not keep ReadScannedArea from setting its own sense data.
  m_bErrorSeen = false;
  return Forward(msg);
}

bool CVyrKorrixDriverProcess::OnImageStart(CVyrMsg* msg) {
  m_dwScannedLength = 0;
  return CVyrDriverProcess::OnImageStart(msg);
}

bool CVyrKorrixDriverProcess::OnImageData(CVyrMsg* msg) {
  const auto* imageMsg = dynamic_cast<const CVyrImgMsg*>(msg);
  const CVyrImageRasterAndInformation* image = imageMsg != nullptr ? imageMsg->Get() : nullptr;
  if (image != nullptr && m_ScanSetting != nullptr) {
    // Lines become length through the resolution they were scanned at
    // down the page.
    const uint64_t yResolution = image->GetYResolution();
    if (yResolution != 0) {
      // With a unit of 1200, 100 lines at 300 dpi add 100 * 1200 / 300 = 400. The product is taken
      // in 64 bits so that it cannot overflow, and the remainder is dropped for each message.
      const uint64_t added = uint64_t{image->GetHeight()} * m_ScanSetting->GetMUD() / yResolution;
      m_dwScannedLength += static_cast<uint32_t>(added);
    }
  }
  return CVyrDriverProcess::OnImageData(msg);
}

bool CVyrKorrixDriverProcess::OnImageDone(CVyrMsg* msg) { return CVyrDriverProcess::OnImageDone(msg); }

bool CVyrKorrixDriverProcess::OnPointer(CVyrMsg* msg) {
  const auto* tagged = dynamic_cast<const CVyrTagMsg*>(msg);
  // A message without a tag gets a value that matches neither result below and just goes on to the
  // base class.
  const uint32_t tag = tagged != nullptr ? tagged->GetTagID() : UINT32_MAX;
  if (tag == VYR_DETECT_SLANT_RESULT && IsSide(m_nSide)) KeepKorrixPayload(msg, m_SlantResult[m_nSide]);
  if (tag == VYR_DETECT_PAPER_SIZE_RESULT) KeepKorrixPayload(msg, m_PaperSizeResult);
  return CVyrDriverProcess::OnPointer(msg);
}

// Drops the results at the end of the set, so that the next page is not answered with them; the
// scanned length stays until the next image start.
bool CVyrKorrixDriverProcess::OnImageInfoEnd(CVyrMsg* msg) {
  if (IsSide(m_nSide)) m_SlantResult[m_nSide].Clear();
  m_PaperSizeResult.Clear();
  return CVyrDriverProcess::OnImageInfoEnd(msg);
}

void CVyrKorrixDriverProcess::AbortProcess() {
  CVyrDriverProcess::AbortProcess();
  CLogFile::Printf("--abort Korrix start--");
  for (CVyrAutoPtr<DETECTSLANTRESULT>& slant : m_SlantResult) slant.Clear();
  m_PaperSizeResult.Clear();
  CLogFile::Printf("--abort Korrix end--");
}

// Paper size and margins are looked up separately, so one may come from a kept message and the
// other from the page's image.
bool CVyrKorrixDriverProcess::HasPageGeometry() const {
  const CVyrStoreImage* page = m_pImageRaster.Get();
  const bool paperSize = m_PaperSizeResult.IsValid() || (page != nullptr && !page->IsNullPaperSizeResult());
  const bool margins = m_MarginResult.IsValid() || (page != nullptr && !page->IsNullMarginResult());
  return paperSize && margins;
}

int32_t CVyrKorrixDriverProcess::ReadScannedArea(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr && length != 0) return kVyrErrorNullPointer;
  // A side or window the host gave no blocks for reads as AutoSize off.
  const bool autoSize =
      m_ScanSetting != nullptr && m_ScanSetting->IsAutoSize(CVyrSetting::DRIVER, m_nSide, m_nWindowId);
  // A missing setting ends here too, which is why m_ScanSetting is used unchecked further down.
  if (!autoSize) {
    if (length != 0) std::memset(buffer, 0, length);
    return kVyrSuccess;
  }
  // The results travel inside the page's image: the READ collects the page
  // as the image READ does, and the page stays for GetImageData.
  BeginPage("CVyrKorrixDriverProcess::ReadScannedArea");
  while (!IsPumpStopped() && !HasPageGeometry()) {
    // A complete page ends the wait even without its geometry, as no more of it will come.
    if (m_pImageRaster.IsValid() && m_pImageRaster->IsStored()) break;
    PumpOne();
  }
  if (IsPumpStopped()) {
    // When an error was seen, its own sense data stays in place.
    if (!m_bErrorSeen && m_SenseData != nullptr) m_SenseData->SetErrorMediumNotPresent();
    NotifyHost(kVyrErrorCheckCondition);
    return kVyrErrorCheckCondition;
  }

  // The page's side and window, as the pre-image information named them.
  const CVyrWindowData* window = m_ScanSetting->WindowDataAt(CVyrSetting::DRIVER, m_nSide, m_nWindowId);
  // The first four bytes stay zero; the fields follow at offsets 4, 8 and 12.
  uint8_t reply[kScannedAreaBytes] = {};
  PutBigEndian(reply + 4, settingfields::FieldOf(window, CVyrWindowData::UpperLeftY));
  PutBigEndian(reply + 8, settingfields::FieldOf(window, CVyrWindowData::Width));
  PutBigEndian(reply + 12, m_dwScannedLength);
  if (length != 0) {
    // A transfer of 20 bytes gets the 16 of the reply and four zeros; one of 10 ends inside the
    // third field.
    std::memset(buffer, 0, length);
    std::memcpy(buffer, reply, length < kScannedAreaBytes ? length : kScannedAreaBytes);
  }
  return kVyrSuccess;
}
