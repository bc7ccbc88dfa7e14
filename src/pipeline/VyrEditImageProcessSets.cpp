// The band stage at a side's end: the individual part once per window, and
// one message set per window pushed downstream.
//
// A side with windows 0 to n - 1 leaves as the copy set of window 0, the
// copy set of window 1, ..., then the stored messages themselves for
// window n - 1; each set in the side's arrival order with the window's
// image just before the image done. Copies replay the store without
// consuming it (each message popped, copied, and put back at the end).
#include <cstdio>
#include <new>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "pipeline/StageImageKeys.h"
#include "pipeline/VyrEditImageProcess.h"
#include "settings/VyrSetting.h"

using vyrstage::kBackSide;
using vyrstage::kFrontSide;
using vyrstage::SideName;
using vyrstage::TrueFalse;

namespace {

// Turns a finished side into the message sets that go downstream, one for each window.
// EditAndPushImage picks a way from the settings, the way lists its steps, and RunSetSteps carries
// them out through EditAndPushImageEx or a discard in the filter. All of them work on two shared
// things: the side's message store and the input image the filter holds. Windows before the last
// must leave both in place, and the last one empties the store. The filter must already be held,
// which OnImageInfoEnd checks before it calls in here.
uint32_t OtherSide(uint32_t side) { return side == kFrontSide ? kBackSide : kFrontSide; }

// The compression the host asked for a window: descriptor bytes 32 and 33
// of its SET WINDOW data. False when the host sent no such window.
bool HostCompression(const CVyrSetting* setting, uint32_t side, uint32_t window, int32_t& type, int32_t& argument) {
  const CVyrWindowData* data = setting != nullptr ? setting->WindowDataAt(CVyrSetting::DRIVER, side, window) : nullptr;
  // The two outputs are left untouched, so callers keep whatever they had set before the call.
  if (data == nullptr) return false;
  // A field the window data does not hold reads as 0.
  type = static_cast<int32_t>(data->GetValueOr(CVyrWindowData::CompType, 0));
  argument = static_cast<int32_t>(data->GetValueOr(CVyrWindowData::CompressionArgument, 0));
  return true;
}

// Null has two meanings: the source is null or no error message, or the copy could not be made. A
// caller that must tell them apart has to look at the source as well, as the image-info end case
// below does.
CVyrErrorMsg* CopyErrorMessage(const CVyrMsg* source) {
  const auto* error = dynamic_cast<const CVyrErrorMsg*>(source);
  if (error == nullptr) return nullptr;
  auto* copy = new (std::nothrow) CVyrErrorMsg();
  if (copy != nullptr) copy->SetSenseData(error->GetSenseData());
  return copy;
}

}  // namespace

// For a front that waits for its back this returns true with nothing pushed: its messages stay in
// the front's store and its image in the filter until the back's end.
bool CVyrEditImageProcess::EditAndPushImage() {
  CLogFile::Printf("CVyrEditImageProcess::EditAndPushImage start");
  // Both sides are needed together: the back's end does the work.
  if (m_ScanSetting.IsDuplexFilterOn(m_nFeedingType) && m_nSide == kFrontSide) return true;

  bool pushed = false;
  // The order of the tests matters, because IsTwoInOneOut and IsTwoInTwoOut both answer true for
  // folio as well. For example, hole removal with one host window takes the second branch, and
  // with two windows the third.
  if (IsFolio()) {
    pushed = EditAndPushImage_TwoInFolioOut();
  } else if (IsTwoInOneOut()) {
    pushed = EditAndPushImage_TwoInOneOut();
  } else if (IsTwoInTwoOut()) {
    pushed = EditAndPushImage_TwoInTwoOut();
  } else {
    pushed = EditAndPushImage_OneInOneOut();
  }
  if (!pushed) return false;
  CLogFile::Printf("CVyrEditImageProcess::EditAndPushImage end");
  return true;
}

// With hole removal the front's input image is still needed after the
// front's own windows (the back's hole detection reads it), so the front
// works on copies and is discarded last.

bool CVyrEditImageProcess::EditAndPushImage_TwoInFolioOut() {
  const bool keepFront = m_ScanSetting.IsHoleRemovalSelected(m_nFeedingType);
  // The front's input image leaves the filter once either way: without hole removal the last
  // window takes it and the first discard is passed over; with it the windows work on copies and
  // the discard runs. The back has no push step because its messages were dropped on arrival and
  // only its image is left to clear.
  return RunSetSteps("EditAndPushImage_TwoInFolioOut",
                     {PushStep(kFrontSide, !keepFront, "EditAndPushImageEx(%s) is failed"),
                      DiscardStep(kFrontSide, "DiscardImageFromEditImageFilter(FRONT) is failed", keepFront),
                      DiscardStep(kBackSide, "DiscardImageFromEditImageFilter(BACK) is failed")});
}

// The back gives its image to the joined result but sends no set of its own, so its input only has
// to be discarded.
bool CVyrEditImageProcess::EditAndPushImage_TwoInOneOut() {
  return RunSetSteps("EditAndPushImage_TwoInOneOut",
                     {PushStep(kFrontSide, true, "EditAndPushImageEx(%s) is failed"),
                      DiscardStep(kBackSide, "DiscardImageFromEditImageFilter(%s) is failed")});
}

bool CVyrEditImageProcess::EditAndPushImage_TwoInTwoOut() {
  const bool keepFront = m_ScanSetting.IsHoleRemovalSelected(m_nFeedingType);
  // With hole removal and two windows a side, the sets leave as front 0, front 1, back 0, back 1,
  // and only then is the front's input discarded.
  return RunSetSteps("EditAndPushImage_TwoInTwoOut",
                     {PushStep(kFrontSide, !keepFront, "EditAndPushImageEx(FirstOut(=%s)) is failed"),
                      PushStep(kBackSide, true, "EditAndPushImageEx(SecondOut(=%s)) is failed"),
                      DiscardStep(kFrontSide, "DiscardImageFromEditImageFilter(%s) is failed", keepFront)});
}

bool CVyrEditImageProcess::EditAndPushImage_OneInOneOut() {
  return RunSetSteps("EditAndPushImage_OneInOneOut", {PushStep(m_nSide, true, "EditAndPushImageEx(%s) is failed")});
}

bool CVyrEditImageProcess::RunSetSteps(const char* way, std::initializer_list<SetStep> steps) {
  CLogFile::Printf("CVyrEditImageProcess::%s start", way);
  for (const SetStep& step : steps) {
    // A step passed over counts as neither done nor failed.
    if (!step.run) continue;
    const bool done = step.push ? EditAndPushImageEx(step.side, step.takeOver)
                                : m_FilterObject->DiscardImageFromEditImageFilter(step.side);
    // Later steps do not run after a failure, but sets pushed by earlier steps have already gone
    // downstream.
    if (!done) {
      char failure[128];
      // The step's text serves as the format, so it may hold one %s at most and no other
      // conversion. A text without %s is fine, since snprintf ignores an argument it does not use.
      std::snprintf(failure, sizeof failure, step.failure, SideName(step.side));
      LogError("CVyrEditImageProcess::%s, %s", way, failure);
      return false;
    }
  }
  CLogFile::Printf("CVyrEditImageProcess::%s end", way);
  return true;
}

bool CVyrEditImageProcess::EditAndPushImageEx(uint32_t side, bool takeOver) {
  const uint32_t windows = m_pSetting != nullptr ? m_pSetting->GetWindowCount(CVyrSetting::DRIVER, side) : 0;
  // This also protects the subtraction further down, where 0 - 1 would wrap to 4294967295. A
  // missing setting ends here too.
  if (windows == 0) {
    LogError("CVyrEditImageProcess::EditAndPushImageEx, the %s has no window", SideName(side));
    return false;
  }
  const bool folio = IsFolio();
  // Names the window on the input image (and on the partner's in folio).
  auto nameWindow = [&](uint32_t window, CVyrImageRasterAndInformation* image) {
    // The side itself always comes first; outside folio the loop stops before the partner.
    for (uint32_t named : {side, OtherSide(side)}) {
      if (named != side && !folio) break;
      if (!m_FilterObject->SetWindowIDToEditImageFilter(named, window)) {
        LogError("CVyrEditImageProcess::EditAndPushImageEx, SetWindowIDToEditImageFilter(%s, %u) is failed",
                 SideName(named), window);
        // The lambda deletes the image on failure, so its callers return without deleting it
        // again.
        delete image;
        return false;
      }
    }
    return true;
  };

  // Covers every window but the last: with three windows it runs for 0 and 1, and window 2 is
  // handled below. With one window it does not run at all.
  for (uint32_t window = 0; window + 1 < windows; ++window) {
    auto* copy = new (std::nothrow) CVyrImageRasterAndInformation();
    if (copy == nullptr) {
      LogError("CVyrEditImageProcess::EditAndPushImageEx, new CVyrImageRasterAndInformation is failed");
      return false;
    }
    if (!nameWindow(window, copy)) return false;
    // The false keeps the side's input image in the filter, because at least one more window still
    // has to be made from it.
    if (!m_FilterObject->EditImageFilter_IndividualPart(*copy, m_nStageState, side, false)) {
      LogError(
          "CVyrEditImageProcess::EditAndPushImageEx, EditImageFilter_IndividualPart(*pNewImg, m_ImageStatus, %s, "
          "false) is failed",
          SideName(side));
      delete copy;
      return false;
    }
    if (!CreateCopyAndPushMessage(copy, side, window)) {
      LogError("CVyrEditImageProcess::EditAndPushImageEx, CreateCopyAndPushMessage(pNewImg, %s) is failed",
               SideName(side));
      // No delete here: CreateCopyAndPushMessage has taken the image even when it fails.
      return false;
    }
  }

  const uint32_t last = windows - 1;
  auto* image = new (std::nothrow) CVyrImageRasterAndInformation();
  if (image == nullptr) {
    LogError("CVyrEditImageProcess::EditAndPushImageEx, new CVyrImageRasterAndInformation is failed");
    return false;
  }
  if (!nameWindow(last, image)) return false;
  // Only the last window may take the input image, and only if the way allows it.
  if (!m_FilterObject->EditImageFilter_IndividualPart(*image, m_nStageState, side, takeOver)) {
    LogError(
        "CVyrEditImageProcess::EditAndPushImageEx, EditImageFilter_IndividualPart(*pImg, m_ImageStatus, %s, %s) "
        "is failed",
        SideName(side), TrueFalse(takeOver));
    delete image;
    return false;
  }

  // Read now, because the image is handed to a carrier inside the loop and may not be touched
  // after that.
  const vyrstage::ImageKeys processed = vyrstage::ImageKeysOf(image);
  CVyrMsgQueue& store = m_StoreQueue[side];
  while (!store.IsEmpty()) {
    CVyrMsg* stored = nullptr;
    store.Pop(stored, 0);
    if (stored == nullptr) continue;
    const uint32_t type = stored->GetType();
    // The null test lets only the first image done bring the image along.
    if (type == VYR_MSG_IMAGE_DONE && image != nullptr) {
      auto* carrier = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
      if (carrier == nullptr) {
        LogError("CVyrEditImageProcess::EditAndPushImageEx, new CVyrImgMsg(VYR_MSG_IMAGE) is failed");
        delete stored;
        delete image;
        return false;
      }
      carrier->reset(image);
      // The carrier owns the image from here on; clearing the pointer keeps the delete at the end
      // from freeing it a second time.
      image = nullptr;
      Forward(carrier);
    }
    if (type == VYR_MSG_PRE_IMAGE_INFORMATION) {
      // The stored information still describes the side as it arrived, so the window's
      // compression, side and number are written over it before it leaves. With three windows the
      // number written is 2.
      if (CVyrImageRasterAndInformation* pre = vyrstage::ImageOf(stored)) {
        int32_t compType = 0;
        int32_t compArgument = 0;
        if (HostCompression(m_pSetting, static_cast<uint32_t>(processed.side), static_cast<uint32_t>(processed.window),
                            compType, compArgument)) {
          pre->m_vyrImageInfo.lCompType = compType;
          pre->m_vyrImageInfo.lCompArgument = compArgument;
        } else {
          // The set is not held back for this: the record goes on with the compression it came
          // with.
          LogError("CVyrEditImageProcess::EditAndPushImageEx, the host has no window %d of the %s", processed.window,
                   SideName(static_cast<uint32_t>(processed.side)));
        }
        pre->SetSide(static_cast<int32_t>(side));
        pre->SetWindowID(static_cast<int32_t>(last));
      }
    }
    Forward(stored);
  }
  CLogFile::Printf("CVyrEditImageProcess::EditAndPushImageEx end");
  delete image;  // no image done took it
  return true;
}

bool CVyrEditImageProcess::CreateCopyAndPushMessage(CVyrImageRasterAndInformation* image, uint32_t side,
                                                    uint32_t window) {
  CLogFile::Printf("CVyrEditImageProcess::CreateCopyAndPushMessage start");
  CVyrMsgQueue& store = m_StoreQueue[side];
  // The count is fixed before the loop because each message is put back, so the store would never
  // run empty. A store of A, B, C becomes B, C, A after the first turn and is A, B, C again after
  // the third.
  const int32_t count = store.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CVyrMsg* stored = nullptr;
    store.Pop(stored, 0);
    if (stored == nullptr) continue;
    const uint32_t type = stored->GetType();

    if (type == VYR_MSG_IMAGE_DONE && image != nullptr) {
      auto* carrier = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
      if (carrier == nullptr) {
        LogError("CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrImgMsg(VYR_MSG_IMAGE) is failed");
        store.Push(stored, 0);
        delete image;
        return false;
      }
      carrier->reset(image);
      image = nullptr;
      Forward(carrier);
    }

    // The two pointers together tell the outcome: a copy means success, a failure text without a
    // copy means the set fails, and neither means the message is left out on purpose. The text is
    // set even when the copy succeeds and is read only when there is none.
    CVyrMsg* copy = nullptr;
    const char* failure = nullptr;
    switch (type) {
      case VYR_MSG_PRE_IMAGE_INFORMATION:
        copy = CopyPreImageInformation(stored, window);
        failure = "CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrImgMsg(type) is failed";
        break;
      case VYR_MSG_IMAGE:
        // A stored image stays out of the copied set, since the window's own processed image
        // stands in its place.
        LogError("CVyrEditImageProcess::CreateCopyAndPushMessage, case VYR_MSG_IMAGE occur");
        break;
      case VYR_MSG_ERROR:
        copy = CopyErrorMessage(stored);
        failure = "CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrErrorMsg() is failed";
        break;
      case VYR_MSG_TAG_LONG:
        // Identifier, value and qualifier are carried over; a message of this type but another
        // class is copied by its type alone.
        if (const auto* tagged = dynamic_cast<const CVyrTagLongMsg*>(stored)) {
          auto* tagCopy = new (std::nothrow) CVyrTagLongMsg(tagged->GetTagID(), tagged->GetValue());
          if (tagCopy != nullptr) tagCopy->SetQualifier(tagged->GetQualifier());
          copy = tagCopy;
        } else {
          copy = new (std::nothrow) CVyrMsg(type);
        }
        failure = "CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrTagMsg(type) is failed";
        break;
      case VYR_MSG_IMAGEINFO_END: {
        const auto* end = dynamic_cast<const CVyrImageInfoEndMsg*>(stored);
        CVyrErrorMsg* error = end != nullptr ? CopyErrorMessage(end->GetErrMsg()) : nullptr;
        // Tells a failed copy from an end message that carried no error: only when there was an
        // error to copy does null mean failure.
        if (end != nullptr && end->GetErrMsg() != nullptr && error == nullptr) {
          failure = "CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrErrorMsg() is failed";
          break;
        }
        copy = new (std::nothrow) CVyrImageInfoEndMsg(error);
        // The message was never built, so the copied error has no owner and is freed here.
        if (copy == nullptr) delete error;
        failure = "CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrImageInfoEndMsg(pNewErr) is failed";
        break;
      }
      default:
        // Only the type is carried over. Whatever else the stored message holds stays with the
        // original, which leaves with the last window.
        copy = new (std::nothrow) CVyrMsg(type);
        failure = "CVyrEditImageProcess::CreateCopyAndPushMessage, new CVyrMsg(type) is failed";
        break;
    }
    // The original goes back to the store's end, so the store is as it was.
    if (!store.Push(stored, 0)) delete stored;
    // Checked only after the original is back in the store, so a copy that cannot be made does not
    // cost the side its stored message.
    if (copy == nullptr && failure != nullptr) {
      LogError("%s", failure);
      delete image;
      return false;
    }
    if (copy != nullptr) Forward(copy);
  }
  delete image;  // the side had no image done
  CLogFile::Printf("CVyrEditImageProcess::CreateCopyAndPushMessage end");
  return true;
}

CVyrMsg* CVyrEditImageProcess::CopyPreImageInformation(CVyrMsg* stored, uint32_t window) {
  auto* source = dynamic_cast<CVyrImgMsg*>(stored);
  auto* copy = new (std::nothrow) CVyrImgMsg(stored->GetType());
  auto* image = new (std::nothrow) CVyrImageRasterAndInformation();
  // Either allocation may have failed alone; deleting the null one does nothing.
  if (copy == nullptr || image == nullptr) {
    delete copy;
    delete image;
    return nullptr;
  }
  copy->reset(image);
  CVyrImageRasterAndInformation* original = source != nullptr ? source->Get() : nullptr;
  // With no source image to describe, the copy leaves with an empty image and without side or
  // window.
  if (original == nullptr) return copy;

  // The record as it describes the stored image now; the copy holds no
  // bytes of its own, so it points at none.
  image->m_vyrImageInfo = *original->GetImageInfo();
  image->m_vyrImageInfo.lpData = nullptr;
  const vyrstage::ImageKeys keys = vyrstage::ImageKeysOf(original);
  int32_t compType = 0;
  int32_t compArgument = 0;
  // If the host has no such window, the record keeps the compression copied from the stored image.
  if (HostCompression(m_pSetting, static_cast<uint32_t>(keys.side), window, compType, compArgument)) {
    image->m_vyrImageInfo.lCompType = compType;
    image->m_vyrImageInfo.lCompArgument = compArgument;
  }
  ADDITIONALIMAGEINFORMATION info;
  info.nSide = keys.side;
  // The side comes from the stored image but the window from the caller, so the copy made for
  // window 1 names window 1 whatever the original says.
  info.nWindowID = static_cast<int32_t>(window);
  image->SetAdditionalImageInformation(&info);
  return copy;
}
