// The band stage: its handlers, the per-side stores and the common part.
// The window sets it pushes at a side's end are in
// VyrEditImageProcessSets.cpp.
#include "pipeline/VyrEditImageProcess.h"

#include <new>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "pipeline/StageImageKeys.h"
#include "settings/VyrSetting.h"

using vyrstage::kBackSide;
using vyrstage::kFlatbedFeeding;
using vyrstage::kFrontSide;
using vyrstage::SideName;

// Gathers the messages of one sheet side in that side's queue while its image goes straight into
// the band filter, so that the whole set can leave together at the image-info end. The side's
// handlers end in StoreOrDrop, which deletes or stores by the current side, and OnImageInfoEnd
// then starts the push, or replays the queue when no filter is held. Filter, shading and
// background messages act on m_FilterObject at once. A filter has to be held when OnImageStart
// runs, because that call sets the window counts and the status that later filter calls use.
CVyrEditImageProcess::CVyrEditImageProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue)
    : CVyrProcess(popQueue, pushQueue) {
  // The stage reads nothing through the key; it is held while the stage
  // lives, as every stage holds it.
  if (m_hGeneralKey.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()) != 0) {
    LogError("CVyrEditImageProcess::CVyrEditImageProcess, the General key cannot be opened");
  }
  for (CVyrMsgQueue& store : m_StoreQueue) {
    if (!store.Create(kStoreSlots)) LogError("CVyrEditImageProcess::CVyrEditImageProcess, a store cannot be made");
    store.DisableTrace();
  }
}

// The stores delete what they still hold, the owned filter goes with
// m_FilterObject.
CVyrEditImageProcess::~CVyrEditImageProcess() = default;

void CVyrEditImageProcess::SetSetting(CVyrSetting* setting) {
  CVyrProcess::SetSetting(setting);
  // The wrapper is rebuilt with every new setting, because the mode questions below are answered
  // partly through it and partly through m_pSetting, and both must speak of the same scan.
  m_ScanSetting = CVyrImageSetting(setting);
}

// A side outside the array counts as empty instead of indexing past the two stores.
uint32_t CVyrEditImageProcess::GetStoredCount(uint32_t side) const {
  return side < kSideCount ? static_cast<uint32_t>(m_StoreQueue[side].GetCount()) : 0;
}

// ---------------------------------------------------------------- settings

bool CVyrEditImageProcess::IsFolio() const { return m_ScanSetting.IsFolioMode(m_nFeedingType); }

// Without a setting the answer is false, the same as for several windows.
bool CVyrEditImageProcess::IsOneHostWindow() const {
  return m_pSetting != nullptr && m_pSetting->m_ScanData[CVyrSetting::DRIVER].GetSize() == 1;
}

// Folio answers true here and in IsTwoInTwoOut, so a caller that treats folio separately has to
// ask IsFolio first, as EditAndPushImage does. Otherwise the host's window count parts the two:
// with four-point detection on for the front alone, fed other than from the flatbed, one window
// gives true here, while two windows give false here and true there.
bool CVyrEditImageProcess::IsTwoInOneOut() const {
  if (IsFolio()) return true;
  // One side asking for four-point detection is enough, since the sheet's two sides are measured
  // as a pair.
  const bool fourPoint = m_pSetting != nullptr && (m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::FRONT) ||
                                                   m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::BACK));
  if (fourPoint && m_nFeedingType != kFlatbedFeeding && IsOneHostWindow()) return true;
  return IsOneHostWindow() && m_ScanSetting.IsHoleRemovalSelected(m_nFeedingType);
}

bool CVyrEditImageProcess::IsTwoInTwoOut() const {
  if (IsFolio()) return true;
  const bool fourPoint = m_pSetting != nullptr && (m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::FRONT) ||
                                                   m_pSetting->IsFourPointDetectionNeeded(CVyrSetting::BACK));
  if (fourPoint && m_nFeedingType != kFlatbedFeeding && !IsOneHostWindow()) return true;
  // Hole removal is never selected on the flatbed.
  return !IsOneHostWindow() && m_ScanSetting.IsHoleRemovalSelected(m_nFeedingType);
}

// The answer depends on m_nSide, so it holds for the side now arriving and not for the sheet.
bool CVyrEditImageProcess::IsBackDropped() const { return m_nSide == kBackSide && IsTwoInOneOut(); }

// ---------------------------------------------------------------- the stores

bool CVyrEditImageProcess::Store(CVyrMsg* msg) {
  // A zero wait makes Push return at once when no slot is free.
  if (m_StoreQueue[m_nSide].Push(msg, 0)) return true;
  // Only this thread empties the store: waiting for a slot would never end.
  LogError("CVyrEditImageProcess::Store, the %s store is full (%u messages), the page fails", SideName(m_nSide),
           kStoreSlots);
  // The refused message still belongs to this method, so it is deleted here before the page is
  // failed.
  delete msg;
  SendInnerError();
  return false;
}

bool CVyrEditImageProcess::StoreOrDrop(CVyrMsg* msg) {
  // Deleting counts as handled, so the result is true and the caller carries on. OnImageInfoEnd
  // relies on this to run the sheet's work at the end of a back whose messages are dropped.
  if (m_bDroppingSide || IsBackDropped()) {
    delete msg;
    return true;
  }
  return Store(msg);
}

// Each popped message passes to Forward in arrival order, and the store is left empty for the
// side's next sheet.
void CVyrEditImageProcess::ForwardStored(uint32_t side) {
  CVyrMsgQueue& store = m_StoreQueue[side];
  while (!store.IsEmpty()) {
    CVyrMsg* stored = nullptr;
    store.Pop(stored, 0);
    if (stored != nullptr) Forward(stored);
  }
}

// ---------------------------------------------------------------- handlers

bool CVyrEditImageProcess::OnPreImageInformation(CVyrMsg* msg) {
  m_bErrorSeen = false;
  // The keys are taken before the message is stored, because StoreOrDrop chooses the store, and
  // whether to drop, from the current side.
  if (!TakeImageKeys(msg, "CVyrEditImageProcess::OnPreImageInformation")) return false;
  return StoreOrDrop(msg);
}

bool CVyrEditImageProcess::OnImageStart(CVyrMsg* msg) {
  m_bErrorSeen = false;
  // Both sides' window counts are given whichever side is starting, since a front and its back may
  // be processed together.
  if (m_FilterObject.IsValid() && m_pSetting != nullptr) {
    m_FilterObject->SetWindowCount(m_pSetting->GetWindowCount(CVyrSetting::DRIVER, CVyrSetting::FRONT),
                                   m_pSetting->GetWindowCount(CVyrSetting::DRIVER, CVyrSetting::BACK));
    // A side comes as one whole image, so a single status serves every later filter call and no
    // first, middle or last piece is told apart.
    m_nStageState = kCompleteImage;
  }
  return StoreOrDrop(msg);
}

bool CVyrEditImageProcess::OnImageData(CVyrMsg* msg) {
  // Tested ahead of the filter, so that no image of a side being dropped gets into it.
  if (m_bDroppingSide) {
    delete msg;
    return true;
  }
  if (!m_FilterObject.IsValid()) {
    // Unchanged, but kept with its side's messages so that the set goes on
    // in its order at the side's end.
    return StoreOrDrop(msg);
  }
  // IsBackDropped is deliberately not asked on this path: a back whose messages are deleted must
  // still reach the filter as the front's partner.
  const bool pushed = PushPieceImage(msg);
  // PushPieceImage takes only the image out of the message, so the message itself is deleted here
  // on success and on failure.
  delete msg;
  if (!pushed) {
    LogError("CVyrEditImageProcess::OnImageData() PushPieceImage(msg) failed.");
    SendInnerError();
  }
  return pushed;
}

bool CVyrEditImageProcess::OnImageDone(CVyrMsg* msg) { return StoreOrDrop(msg); }

bool CVyrEditImageProcess::OnTagLong(CVyrMsg* msg) {
  CLogFile::Printf("CVyrEditImageProcess::OnPointer(CVyrMsg *pMsg) start");
  const auto* tagged = dynamic_cast<const CVyrTagMsg*>(msg);
  // Only the scan side belongs to the stored set. Any other tag goes downstream at once and so
  // overtakes the messages of the side still being collected.
  const bool result = tagged != nullptr && tagged->GetTagID() == VYR_SCANSIDE ? OnScanSide(msg) : Forward(msg);
  CLogFile::Printf("CVyrEditImageProcess::OnTagLong(CVyrMsg *pMsg) end");
  return result;
}

bool CVyrEditImageProcess::OnScanSide(CVyrMsg* msg) { return StoreOrDrop(msg); }

bool CVyrEditImageProcess::OnPointer(CVyrMsg* msg) {
  CLogFile::Printf("CVyrEditImageProcess::OnPointer(CVyrMsg *pMsg) start");
  const auto* tagged = dynamic_cast<const CVyrTagMsg*>(msg);
  // A message that is no tag message gets a value meant to match no case, so it is stored with its
  // side by the default branch.
  const uint32_t tag = tagged != nullptr ? tagged->GetTagID() : UINT32_MAX;
  bool result = true;
  switch (tag) {
    case VYR_FILTER_OBJECT: {
      auto* carrier = dynamic_cast<CVyrBandFilterMsg*>(msg);
      if (carrier == nullptr || carrier->IsNull()) {
        LogError("CVyrEditImageProcess::OnPointer, VYR_FILTER_OBJECT carries no band filter");
        result = false;
      } else {
        // Detach empties the carrier first, so deleting the message below does not take the filter
        // with it.
        m_FilterObject.reset(carrier->Detach());
        // Left set, the flag would make PushPieceImage refuse the next front of a pair.
        m_bFrontWaiting = false;  // the new filter holds no front
      }
      delete msg;
      break;
    }
    case VYR_PAGEFILTER_OBJECT:
      // Ahead of the page being stored, so the page stage has it first.
      result = Forward(msg);
      break;
    // The five result messages from here on are deleted instead of stored and leave the result
    // true, so one that turns up costs a log line and not the page.
    case VYR_AUTO_SIZE_RESULT:
      LogError("CVyrEditImageProcess::OnPointer, case VYR_AUTO_SIZE_RESULT occur");
      delete msg;
      break;
    case VYR_MARGIN_RESULT:
      LogError("CVyrEditImageProcess::OnPointer, case VYR_MARGIN_RESULT occur");
      delete msg;
      break;
    case VYR_DETECT_COLOR_OR_GRAY_RESULT:
      LogError("CVyrEditImageProcess::OnPointer, case VYR_DETECT_COLOR_OR_GRAY_RESULT occur");
      delete msg;
      break;
    case VYR_DETECT_SLANT_RESULT:
      LogError("CVyrEditImageProcess::OnPointer, case VYR_DETECT_SLANT_RESULT occur");
      delete msg;
      break;
    case VYR_DETECT_PAPER_SIZE_RESULT:
      LogError("CVyrEditImageProcess::OnPointer, case VYR_DETECT_PAPER_SIZE_RESULT occur");
      delete msg;
      break;
    default:
      result = StoreOrDrop(msg);
      break;
  }
  CLogFile::Printf("CVyrEditImageProcess::OnPointer(CVyrMsg *pMsg) end");
  return result;
}

bool CVyrEditImageProcess::OnImageInfoStart(CVyrMsg* msg) { return StoreOrDrop(msg); }

bool CVyrEditImageProcess::OnImageInfoEnd(CVyrMsg* msg) {
  if (m_bDroppingSide) {
    delete msg;
    return true;
  }
  // The message is gone or stored after this call and must not be touched again. For a dropped
  // back the call returns true, and the steps below still run, because the back's end is what sets
  // off the output of a pair.
  if (!StoreOrDrop(msg)) return false;
  if (!m_FilterObject.IsValid()) {
    // No filter to run: the side goes on as it came.
    CLogFile::Printf("CVyrEditImageProcess::OnImageInfoEnd, no band filter: the %s goes on unchanged",
                     SideName(m_nSide));
    ForwardStored(m_nSide);
    return true;
  }
  if (!EditAndPushImage()) {
    LogError("CVyrEditImageProcess::OnImageInfoEnd, EditAndPushImage is failed");
    SendInnerError();
    return false;
  }
  return true;
}

bool CVyrEditImageProcess::OnShadingData(CVyrMsg* msg) {
  auto* shading = dynamic_cast<CVyrShadingDataMsg*>(msg);
  // With no filter the message ends here and is not forwarded either.
  if (!m_FilterObject.IsValid() || shading == nullptr) {
    delete msg;
    return true;
  }
  for (uint32_t side = 0; side < kSideCount; ++side) {
    CVyrImageRasterAndInformation* black = shading->GetFirstImage(static_cast<int>(side));
    CVyrImageRasterAndInformation* white = shading->GetSecondImage(static_cast<int>(side));
    // A side is passed over only when both its images are empty; one image alone is still handed
    // on.
    if (black->GetSize() == 0 && white->GetSize() == 0) continue;
    if (!m_FilterObject->SetShadingData(*black, *white, side)) {
      // A refusal is logged and no more: the side's background entry is still set, the other side
      // still gets its turn and the message still goes on.
      LogError("CVyrEditImageProcess::OnShadingData, SetShadingData(%s) failed", SideName(side));
    }
    m_FilterObject->SetBackgroundEntry(side, *shading->GetRecord(static_cast<int>(side)));
  }
  return Forward(msg);
}

bool CVyrEditImageProcess::OnBackgroundImageData(CVyrMsg* msg) {
  auto* background = dynamic_cast<CVyrBackgroundImageDataMsg*>(msg);
  if (!m_FilterObject.IsValid() || background == nullptr) {
    delete msg;
    return true;
  }
  for (uint32_t side = 0; side < kSideCount; ++side) {
    CVyrImageRasterAndInformation* image = background->GetImage(static_cast<int>(side));
    // An empty image means nothing new for this side, and the filter keeps what it has.
    if (image->GetSize() == 0) continue;
    if (!m_FilterObject->SetBackgroundImageData(*image, side)) {
      LogError("CVyrEditImageProcess::OnBackgroundImageData, SetBackgroundImageData(%s) failed", SideName(side));
    }
  }
  // What the warp correction prepared belongs to the old background.
  m_FilterObject->ReleaseContourInfo();
  return Forward(msg);
}

// ---------------------------------------------------------------- the common part

bool CVyrEditImageProcess::PushPieceImage(CVyrMsg* msg) {
  auto* carrier = dynamic_cast<CVyrImgMsg*>(msg);
  // Detach moves the image to this method, which has to delete it on each way out from here.
  CVyrImageRasterAndInformation* image = carrier != nullptr ? carrier->Detach() : nullptr;
  if (image == nullptr) {
    LogError("CVyrEditImageProcess::PushPieceImage ImageRaster == NULL");
    return false;
  }
  const bool pairs = m_ScanSetting.IsFourPointDetectionOrFolio(m_nFeedingType);
  // Attached, a second front would take the place of the one waiting and
  // that sheet's front would be lost without a word.
  if (pairs && m_nSide == kFrontSide && m_bFrontWaiting) {
    LogError("CVyrEditImageProcess::PushPieceImage, a front came while the last front still waits for its back; "
             "the page fails");
    // The waiting front keeps its place: m_bFrontWaiting stays set until a back is attached or a
    // new filter arrives.
    delete image;
    return false;
  }
  const bool attached = m_FilterObject->SetImageToEditImageFilter(*image, m_nSide);
  delete image;  // emptied by the attach
  if (!attached) return false;

  if (pairs) {
    // Set by a front and cleared by a back: front, back, front, back gives true, false, true,
    // false and two duplex runs. It is cleared before the duplex run, so a pair that fails there
    // does not block the next sheet's front.
    m_bFrontWaiting = m_nSide == kFrontSide;
    if (m_nSide == kFrontSide) return true;  // the front waits for the back
    if (!m_FilterObject->EditImageFilter_CommonPart_Duplex(m_nStageState, m_nSide)) {
      LogError("CVyrEditImageProcess::PushPieceImage EditImageFilter_CommonPart_Duplex(m_ImageStatus, %s) is failed",
               SideName(m_nSide));
      return false;
    }
    return true;
  }
  // Without pairing, each side runs through the common part alone as soon as it arrives.
  if (!m_FilterObject->EditImageFilter_CommonPart_Simplex(m_nStageState, m_nSide)) {
    LogError("CVyrEditImageProcess::PushPieceImage EditImageFilter_CommonPart_Simplex(m_ImageStatus, %s) is failed",
             SideName(m_nSide));
    return false;
  }
  return true;
}
