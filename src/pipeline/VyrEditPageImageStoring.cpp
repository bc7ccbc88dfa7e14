// The page stage sending pages downstream.
//
// Without batch separation by blank page each window set leaves as soon as
// the page filter has run on it: its stored messages in order, the side's
// finished images (from the image queue) just before its image done. With
// it, the sets of a sheet pile up in the stores and their images in the
// image queue until the sheet's last window; the sheet is then tested for
// blankness, its front images are marked as a batch separator when it is
// blank, and every set leaves in window order: front windows 0 to L, then
// the back's. Windows the scan added for detection alone never reach the
// host, except in a prescan.
//
// Every pass over a queue takes its current count and puts back what it
// does not move, so the others keep their order. The queues are this
// thread's own; nothing here waits.
#include <cstddef>
#include <cstring>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "pipeline/StageImageKeys.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "settings/VyrSetting.h"

using vyrstage::kBackSide;
using vyrstage::kFrontSide;
using vyrstage::SideName;

namespace {

// The batch-separator mark: the third 32-bit field of the patch-code
// result, after nDetectedPatchcode and nDetectedAutoNewFile.
constexpr size_t kBatchSeparatorOffset = offsetof(DETECTPATCHCODERESULT, nDetectedAutoNewFile) + sizeof(int32_t);
static_assert(kBatchSeparatorOffset == 16);

void MarkBatchSeparator(CVyrImageRasterAndInformation& image) {
  if (image.IsNullPatchcodeResult()) {
    const DETECTPATCHCODERESULT fresh;
    image.SetPatchcodeResult(&fresh);
  }
  DETECTPATCHCODERESULT* result = image.GetPatchcodeResult();
  if (result == nullptr) {
    LogError("CVyrEditPageImageProcess::SetBacthSepByBlankPage, no patch-code result for the mark");
    return;
  }
  const int32_t mark = 1;
  std::memcpy(reinterpret_cast<uint8_t*>(result) + kBatchSeparatorOffset, &mark, sizeof(mark));
}

// A temporary queue of the stage: 1000 slots, not traced.
class TemporaryQueue : public CVyrMsgQueue {
 public:
  TemporaryQueue() {
    if (!Create(CVyrEditPageImageProcess::kStoreSlots)) LogError("CVyrEditPageImageProcess, no temporary queue");
    DisableTrace();
  }
};

}  // namespace

// ---------------------------------------------------------------- window bookkeeping

uint32_t CVyrEditPageImageProcess::GetFirstWindowID_PageThreadSend() const {
  const uint32_t id = 0;
  CLogFile::Printf("CVyrEditPageImageProcess::GetFirstWindowID_PageThreadSend, id=%u", id);
  return id;
}

int32_t CVyrEditPageImageProcess::GetLastWindowID_PageThreadReceive(uint32_t side) const {
  int32_t id = static_cast<int32_t>(m_pSetting->GetWindowCount(CVyrSetting::DRIVER, side)) - 1;
  if (IsPrescanRequested()) id -= static_cast<int32_t>(GetDetectionWindowCount(static_cast<int32_t>(side)));
  CLogFile::Printf("CVyrEditPageImageProcess::GetLastWindowID_PageThreadReceive, id=%d", id);
  return id;
}

uint32_t CVyrEditPageImageProcess::GetImageWindowIDFromOtherWindowID(uint32_t side, uint32_t windowId) const {
  uint32_t id = windowId;
  if (IsPrescanRequested()) id += GetDetectionWindowCount(static_cast<int32_t>(side));
  CLogFile::Printf("CVyrEditPageImageProcess::GetImageWindowIDFromOtherWindowID, id=%u", id);
  return id;
}

// ---------------------------------------------------------------- one set at once

void CVyrEditPageImageProcess::DeleteImagesOfSide(uint32_t side) {
  const int32_t count = m_ImageQueue.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CVyrMsg* msg = nullptr;
    m_ImageQueue.Pop(msg, 0);
    if (msg == nullptr) continue;
    if (vyrstage::ImageKeysOf(msg).side == static_cast<int32_t>(side)) {
      delete msg;
    } else {
      MoveTo(m_ImageQueue, msg);
    }
  }
}

void CVyrEditPageImageProcess::PushOnePageMessages(uint32_t side) {
  CLogFile::Printf("CVyrEditPageImageProcess::PushOnePageMessages start");
  const bool prescan = IsPrescanRequested();
  bool drop = false;
  CVyrMsgQueue& store = m_StoreQueue[side];
  while (!store.IsEmpty()) {
    CVyrMsg* msg = nullptr;
    store.Pop(msg, 0);
    if (msg == nullptr) continue;
    const uint32_t type = msg->GetType();
    if (type == VYR_MSG_PRE_IMAGE_INFORMATION) {
      const vyrstage::ImageKeys keys = vyrstage::ImageKeysOf(msg);
      drop = !prescan && GetDetectionWindowCount(keys.side) != 0 && IsDetectionWindow(keys.side, keys.window);
    }
    if (type == VYR_MSG_IMAGE_DONE) {
      const int32_t count = m_ImageQueue.GetCount();
      for (int32_t i = 0; i < count; ++i) {
        CVyrMsg* image = nullptr;
        m_ImageQueue.Pop(image, 0);
        if (image == nullptr) continue;
        if (vyrstage::ImageKeysOf(image).side != static_cast<int32_t>(side)) {
          MoveTo(m_ImageQueue, image);
        } else if (drop) {
          delete image;
        } else {
          Forward(image);
        }
      }
    }
    if (drop) {
      delete msg;
    } else {
      Forward(msg);
    }
  }
  CLogFile::Printf("CVyrEditPageImageProcess::PushOnePageMessages end");
}

void CVyrEditPageImageProcess::PushStoredMessages() {
  CLogFile::Printf("CVyrEditPageImageProcess::PushStoredMessages start");
  const bool prescan = IsPrescanRequested();
  const bool singleSide = !IsSidePrescan() && (!prescan || !(IsScannerDuplex() && IsDuplexFilter()));
  if (singleSide) {
    PushOnePageMessages(m_nSide);
    EmptySavedImage(m_nSide);
  } else if (prescan && IsScannerDuplex() && IsHostDuplex() && !IsFolio() && IsDuplexFilter()) {
    PushOnePageMessages(kFrontSide);
    PushOnePageMessages(kBackSide);
    EmptySavedImage(kFrontSide);
    EmptySavedImage(kBackSide);
  } else {
    // A prescan shows one page: the back's set has no page of its own.
    DeleteAll(m_StoreQueue[kBackSide]);
    PushOnePageMessages(kFrontSide);
    EmptySavedImage(kBackSide);
    EmptySavedImage(kFrontSide);
  }
  CLogFile::Printf("CVyrEditPageImageProcess::PushStoredMessages end");
}

// ---------------------------------------------------------------- the sheet at once

void CVyrEditPageImageProcess::StoringProcess() {
  CLogFile::Printf("CVyrEditPageImageProcess::StoringProcess start");
  const bool bothSidesOut = IsHostDuplex() && !IsFolio();
  // The back's sets come after every front set.
  if (bothSidesOut && m_nSide == kFrontSide) return;
  if (static_cast<int32_t>(m_nWindowId) != GetLastWindowID_PageThreadReceive(m_nSide)) return;

  SetBacthSepByBlankPage();
  if (bothSidesOut) {
    CLogFile::Printf("CVyrEditPageImageProcess::StoringProcess, prescan - duplex");
    PushMultiPageMessages(kFrontSide);
    PushMultiPageMessages(kBackSide);
  } else {
    CLogFile::Printf("CVyrEditPageImageProcess::StoringProcess, prescan - simplex");
    DeleteAll(m_StoreQueue[kBackSide]);
    // The back's finished images go with its sets: the image queue is not
    // emptied between sheets, and they would pile up there for the batch.
    DeleteImagesOfSide(kBackSide);
    PushMultiPageMessages(kFrontSide);
  }
  CLogFile::Printf("CVyrEditPageImageProcess::StoringProcess end");
}

void CVyrEditPageImageProcess::SetBacthSepByBlankPage() {
  CLogFile::Printf("CVyrEditPageImageProcess::SetBacthSepByBlankPage start");
  if (!IsBatchSeparationByBlankPage()) {
    CLogFile::Printf("CVyrEditPageImageProcess::SetBacthSepByBlankPage exit");
    return;
  }
  if (IsAllImageBlank()) {
    const int32_t count = m_ImageQueue.GetCount();
    for (int32_t i = 0; i < count; ++i) {
      CVyrMsg* msg = nullptr;
      m_ImageQueue.Pop(msg, 0);
      if (msg == nullptr) continue;
      CVyrImageRasterAndInformation* image = vyrstage::ImageOf(msg);
      const vyrstage::ImageKeys keys = vyrstage::ImageKeysOf(image);
      if (image != nullptr && (!keys.present || keys.side == static_cast<int32_t>(kFrontSide))) {
        MarkBatchSeparator(*image);
      }
      MoveTo(m_ImageQueue, msg);
    }
  }
  CLogFile::Printf("CVyrEditPageImageProcess::SetBacthSepByBlankPage end");
}

bool CVyrEditPageImageProcess::IsAllImageBlank() {
  // Blank when every blank-page result of the sheet says so. An image
  // without a result has no say, but a sheet on which nothing was judged
  // at all is no separator: each of its pages would start a batch.
  bool blank = true;
  bool judged = false;
  const int32_t count = m_ImageQueue.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CVyrMsg* msg = nullptr;
    m_ImageQueue.Pop(msg, 0);
    if (msg == nullptr) continue;
    const CVyrImageRasterAndInformation* image = vyrstage::ImageOf(msg);
    const vyrstage::ImageKeys keys = vyrstage::ImageKeysOf(image);
    if (image != nullptr && !IsDetectionWindow(keys.side, keys.window)) {
      if (const BLANKPAGERESULT* result = image->GetBlankPageResult()) {
        judged = true;
        blank = blank && result->bIsBlankPage != 0;
      }
    }
    MoveTo(m_ImageQueue, msg);
  }
  blank = blank && judged;
  CLogFile::Printf("CVyrEditPageImageProcess::IsAllImageBlank, result=%s", vyrstage::TrueFalse(blank));
  return blank;
}

void CVyrEditPageImageProcess::PushMultiPageMessages(uint32_t side) {
  CLogFile::Printf("CVyrEditPageImageProcess::PushMultiPageMessages start");
  const uint32_t first = GetFirstWindowID_PageThreadSend();
  const int32_t last = GetLastWindowID_PageThreadReceive(side);
  const bool prescan = IsPrescanRequested();
  const bool hasDetectionWindows = GetDetectionWindowCount(static_cast<int32_t>(side)) != 0;
  for (int32_t window = static_cast<int32_t>(first); window <= last; ++window) {
    TemporaryQueue set;
    const uint32_t imageWindow = GetImageWindowIDFromOtherWindowID(side, static_cast<uint32_t>(window));
    PickupMessagesWithSideWindowID(set, side, imageWindow, static_cast<uint32_t>(window));
    if (hasDetectionWindows && !prescan && IsDetectionWindow(static_cast<int32_t>(side), window)) {
      DeleteAll(set);  // detection windows do not reach the host
      continue;
    }
    while (!set.IsEmpty()) {
      CVyrMsg* msg = nullptr;
      set.Pop(msg, 0);
      if (msg != nullptr) Forward(msg);
    }
  }
  CLogFile::Printf("CVyrEditPageImageProcess::PushMultiPageMessages end");
}

void CVyrEditPageImageProcess::PickupMessagesWithSideWindowID(CVyrMsgQueue& target, uint32_t side,
                                                              uint32_t imageWindowId, uint32_t otherWindowId) {
  CLogFile::Printf(
      "CVyrEditPageImageProcess::PickupMessagesWithSideWindowID start(Side=%s, windowIDForImage=%u, "
      "windowIDForOther=%u)",
      SideName(side), imageWindowId, otherWindowId);
  TemporaryQueue images;
  const auto names = [side](const vyrstage::ImageKeys& keys, uint32_t window) {
    return keys.side == static_cast<int32_t>(side) && keys.window == static_cast<int32_t>(window);
  };

  const int32_t imageCount = m_ImageQueue.GetCount();
  for (int32_t i = 0; i < imageCount; ++i) {
    CVyrMsg* msg = nullptr;
    m_ImageQueue.Pop(msg, 0);
    if (msg == nullptr) continue;
    MoveTo(names(vyrstage::ImageKeysOf(msg), imageWindowId) ? images : m_ImageQueue, msg);
  }

  CVyrMsgQueue& store = m_StoreQueue[side];
  bool inSet = false;
  const int32_t storedCount = store.GetCount();
  for (int32_t i = 0; i < storedCount; ++i) {
    CVyrMsg* msg = nullptr;
    store.Pop(msg, 0);
    if (msg == nullptr) continue;
    const uint32_t type = msg->GetType();
    // A pre-image information without additional information counts as
    // side 0, window 0.
    if (type == VYR_MSG_PRE_IMAGE_INFORMATION) inSet = names(vyrstage::ImageKeysOf(msg), otherWindowId);
    if (!inSet) {
      MoveTo(store, msg);
      continue;
    }
    if (type == VYR_MSG_IMAGE_DONE) {
      while (!images.IsEmpty()) {
        CVyrMsg* image = nullptr;
        images.Pop(image, 0);
        if (image != nullptr) MoveTo(target, image);
      }
    }
    MoveTo(target, msg);
  }
  CLogFile::Printf("CVyrEditPageImageProcess::PickupMessagesWithSideWindowID end");
}
