// The page stage: its handlers, the settings it asks, and the image-info
// end that runs the page filter and the dialog.
#include "pipeline/VyrEditPageImageProcess.h"

#include <new>

#include "filters/VyrPageStageFilterFactory.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "pipeline/StageImageKeys.h"
#include "platform/Platform.h"
#include "scanner/VyrVS.h"
#include "settings/VyrDetectionWindows.h"
#include "settings/VyrSetting.h"

using vyrstage::kBackSide;
using vyrstage::kFrontSide;

// Failures to open the registry key or to create a queue are logged and construction goes on, so
// the handlers must cope with a stage that is partly set up. The filter factory and the sleep are
// kept as callables; the sleep paces the polling loop of a preview.
CVyrEditPageImageProcess::CVyrEditPageImageProcess(CVyrMsgQueue* popQueue, CVyrMsgQueue* pushQueue)
    : CVyrProcess(popQueue, pushQueue),
      m_PageFilterFactory(&CreatePageStageFilter),
      m_Sleep([](uint32_t ms) { vyr::platform::SleepMilliseconds(ms); }) {
  if (m_hGeneralKey.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()) != 0) {
    LogError("CVyrEditPageImageProcess::CVyrEditPageImageProcess, the General key cannot be opened");
  }
  if (!m_ImageQueue.Create(kStoreSlots)) {
    LogError("CVyrEditPageImageProcess::CVyrEditPageImageProcess, the image queue cannot be made");
  }
  m_ImageQueue.DisableTrace();
  for (CVyrMsgQueue& store : m_StoreQueue) {
    if (!store.Create(kStoreSlots))
      LogError("CVyrEditPageImageProcess::CVyrEditPageImageProcess, a store cannot be made");
    store.DisableTrace();
  }
}

CVyrEditPageImageProcess::~CVyrEditPageImageProcess() = default;

// The scan setting is rebuilt from the same pointer, so the folio, duplex filter and four-point
// questions are answered from the setting the base class now holds.
void CVyrEditPageImageProcess::SetSetting(CVyrSetting* setting) {
  CVyrProcess::SetSetting(setting);
  m_ScanSetting = CVyrImageSetting(setting);
}

uint32_t CVyrEditPageImageProcess::GetStoredCount(uint32_t side) const {
  return side < kSideCount ? static_cast<uint32_t>(m_StoreQueue[side].GetCount()) : 0;
}

// ---------------------------------------------------------------- settings

bool CVyrEditPageImageProcess::IsPrescanRequested() const {
  // One side is enough: with prescan off for the front and on for the back this is true during
  // both sides' pages, while IsSidePrescan then holds for the back alone.
  return m_pSetting != nullptr && (m_pSetting->IsPrescan(CVyrSetting::DRIVER, kFrontSide) ||
                                   m_pSetting->IsPrescan(CVyrSetting::DRIVER, kBackSide));
}

bool CVyrEditPageImageProcess::IsSidePrescan() const {
  return m_pSetting != nullptr && m_pSetting->IsPrescan(CVyrSetting::DRIVER, m_nSide);
}

bool CVyrEditPageImageProcess::IsScannerDuplex() const {
  return m_pSetting != nullptr && m_pSetting->IsDuplexScanData(CVyrSetting::SCANNER);
}

bool CVyrEditPageImageProcess::IsHostDuplex() const {
  return m_pSetting != nullptr && m_pSetting->IsDuplexScanData(CVyrSetting::DRIVER);
}

bool CVyrEditPageImageProcess::IsDuplexFilter() const { return m_ScanSetting.IsDuplexFilterOn(m_nFeedingType); }
bool CVyrEditPageImageProcess::IsFolio() const { return m_ScanSetting.IsFolioMode(m_nFeedingType); }

// When this holds, both sides are filtered in one run: the front's image-info end stops after
// storing its message, and the back's end runs the filter on the two saved images.
bool CVyrEditPageImageProcess::IsDuplexInput() const {
  return IsPrescanRequested() && IsScannerDuplex() && IsDuplexFilter();
}

// Two result images need everything IsDuplexInput asks for, plus a duplex host, no folio and a
// final run. A preview of the same duplex page therefore gives one image, and its final run two.
bool CVyrEditPageImageProcess::IsDuplexOutput(bool preview) const {
  return IsPrescanRequested() && !preview && IsScannerDuplex() && IsHostDuplex() && !IsFolio() && IsDuplexFilter();
}

bool CVyrEditPageImageProcess::IsDuplexFourPointDetection() const {
  return m_ScanSetting.IsFourPointDetectionOrFolio(m_nFeedingType);
}

bool CVyrEditPageImageProcess::IsBatchSeparationByBlankPage() const {
  if (m_pSetting == nullptr) return false;
  const SCANFEEDSETTINGS feed = m_pSetting->GetScanFeedSettings();
  // The size is tested first, so the separation field is read when the structure reports at least
  // 72 bytes; a shorter one counts as separation off.
  return feed.cbSize >= 72 && feed.nBlankPageBatchSep == 1;
}

bool CVyrEditPageImageProcess::IsDetectionWindow(int32_t side, int32_t window) const {
  // Negative numbers are refused before the casts, because -1 would turn into 4294967295 as an
  // unsigned index.
  if (m_pSetting == nullptr || side < 0 || window < 0) return false;
  return m_pSetting->GetDetectionWindowInfo(static_cast<uint32_t>(side), static_cast<uint32_t>(window), nullptr);
}

uint32_t CVyrEditPageImageProcess::GetDetectionWindowCount(int32_t side) const {
  if (m_pSetting == nullptr || side < 0) return 0;
  return m_pSetting->GetDetectionWindowCount(static_cast<uint32_t>(side));
}

// ---------------------------------------------------------------- helpers

bool CVyrEditPageImageProcess::Store(CVyrMsg* msg) {
  // Takes ownership either way: the message ends up in the store of the current side or is deleted
  // below, so callers must not touch it after this call.
  if (m_StoreQueue[m_nSide].Push(msg, 0)) return true;
  // Only this thread empties the store: waiting for a slot would never end.
  LogError("CVyrEditPageImageProcess::Store, the %s store is full (%u messages), the page fails",
           vyrstage::SideName(m_nSide), kStoreSlots);
  delete msg;
  SendInnerError();
  return false;
}

// Unlike Store, a full queue sends no error to the host here and the caller is not told; the
// message is lost with a log line.
void CVyrEditPageImageProcess::MoveTo(CVyrMsgQueue& queue, CVyrMsg* msg) {
  if (queue.Push(msg, 0)) return;
  LogError("CVyrEditPageImageProcess, a queue of the stage is full: a message of type %u is deleted", msg->GetType());
  delete msg;
}

void CVyrEditPageImageProcess::DeleteAll(CVyrMsgQueue& queue) {
  while (!queue.IsEmpty()) {
    CVyrMsg* msg = nullptr;
    queue.Pop(msg, 0);
    delete msg;
  }
}

// Pixels and detection results are dropped separately. OnImageStart makes a results block again
// when it finds none.
void CVyrEditPageImageProcess::EmptySavedImage(uint32_t side) {
  m_SavedImage[side].SetSize(0);
  m_SavedImage[side].CVyrDetectedInformation::Release();
}

CVyrVS* CVyrEditPageImageProcess::ScannerObject() {
  if (m_pVirtualScan != nullptr) return m_pVirtualScan;
  // The stage's own scanner object is fetched on first need and kept, so later calls reuse it. The
  // caller gets a borrowed pointer that can be null.
  if (!m_ProcessScanner) m_ProcessScanner = GetVirtualScan();
  return m_ProcessScanner.get();
}

// ---------------------------------------------------------------- handlers

bool CVyrEditPageImageProcess::OnBatchStart(CVyrMsg* msg) {
  // AnswerContinueScan may have set this flag in the batch before; left set, it would swallow the
  // first error of the new batch.
  m_bDiscardErrorMessage = false;
  return Forward(msg);
}

bool CVyrEditPageImageProcess::OnPreImageInformation(CVyrMsg* msg) {
  m_bErrorSeen = false;
  if (!TakeImageKeys(msg, "CVyrEditPageImageProcess::OnPreImageInformation")) return false;

  // With blank-page separation on, messages can still be held from an earlier page, so the queues
  // are left alone.
  if (!IsBatchSeparationByBlankPage()) {
    // Leftovers of a page that was abandoned.
    DeleteAll(m_StoreQueue[m_nSide]);
    DeleteAll(m_ImageQueue);
  }
  // The filter is made once and serves later pages until OnPointer replaces it. If none can be
  // made, OnImageData forwards the images unfiltered.
  if (!m_PageFilter.IsValid() && m_PageFilterFactory) {
    m_PageFilter.reset(m_PageFilterFactory(m_pSetting));
    if (!m_PageFilter.IsValid()) LogError("CVyrEditPageImageProcess::OnPreImageInformation, no page filter");
  }
  return Store(msg);
}

bool CVyrEditPageImageProcess::OnImageStart(CVyrMsg* msg) {
  m_bErrorSeen = false;
  // A dropped side consumes its messages and reports success, so the pages that follow are not
  // stopped by it.
  if (m_bDroppingSide) {
    delete msg;
    return true;
  }
  if (m_PageFilter.IsValid() && m_pSetting != nullptr) {
    m_PageFilter->SetWindowCount(m_pSetting->GetWindowCount(CVyrSetting::DRIVER, kFrontSide),
                                 m_pSetting->GetWindowCount(CVyrSetting::DRIVER, kBackSide));
    m_nStageState = 0;
  }
  CVyrImageRasterAndInformation& saved = m_SavedImage[m_nSide];
  // Pixels of the previous page go first, while an existing results block is reused.
  saved.SetSize(0);
  if (!saved.HasBlock() && !saved.Create()) {
    LogError("CVyrEditPageImageProcess::OnImageStart, no results block for the saved image");
  }
  saved.SetType(2);  // a list of blocks: the page arrives in one piece, but may be large
  return Store(msg);
}

bool CVyrEditPageImageProcess::OnImageData(CVyrMsg* msg) {
  if (m_bDroppingSide) {
    delete msg;
    return true;
  }
  if (!m_PageFilter.IsValid()) return Forward(msg);
  auto* carrier = dynamic_cast<CVyrImgMsg*>(msg);
  // Detach takes the image out of the message, so deleting the message below does not free the
  // pixels that the saved image takes over.
  CVyrImageRasterAndInformation* image = carrier != nullptr ? carrier->Detach() : nullptr;
  if (image != nullptr) {
    m_SavedImage[m_nSide].Attach(*image);
    delete image;  // emptied by the attach
  } else {
    LogError("CVyrEditPageImageProcess::OnImageData, the message carries no image");
  }
  delete msg;
  return image != nullptr;
}

bool CVyrEditPageImageProcess::OnImageDone(CVyrMsg* msg) {
  if (m_bDroppingSide) {
    delete msg;
    return true;
  }
  return Store(msg);
}

bool CVyrEditPageImageProcess::OnTagLong(CVyrMsg* msg) { return OnImageDone(msg); }
bool CVyrEditPageImageProcess::OnImageInfoStart(CVyrMsg* msg) { return OnImageDone(msg); }

bool CVyrEditPageImageProcess::OnPointer(CVyrMsg* msg) {
  const auto* tagged = dynamic_cast<const CVyrTagMsg*>(msg);
  // Other pointer messages belong to the page and are stored like its tags.
  if (tagged == nullptr || tagged->GetTagID() != VYR_PAGEFILTER_OBJECT) return OnImageDone(msg);
  auto* carrier = dynamic_cast<CVyrPageFilterMsg*>(msg);
  const bool carried = carrier != nullptr && carrier->IsValid();
  if (carried) {
    // The stage now owns the carried filter and the former one is released. This message is not
    // stored, and it is handled even while the side is being dropped.
    m_PageFilter.reset(carrier->Detach());
  } else {
    LogError("CVyrEditPageImageProcess::OnPointer, VYR_PAGEFILTER_OBJECT carries no page filter");
  }
  delete msg;
  return carried;
}

// The flag works for a single error: after a saved error page the next error is deleted and the
// flag cleared, so the one after it is forwarded again.
bool CVyrEditPageImageProcess::OnErrorMsg(CVyrMsg* msg) {
  if (!m_bDiscardErrorMessage) return Forward(msg);
  CLogFile::Printf("CVyrEditPageImageProcess::OnErrorMsg discard pErrorMsg due to m_bDiscardErrorMessage");
  delete msg;
  m_bDiscardErrorMessage = false;
  return true;
}

// ---------------------------------------------------------------- the image-info end

bool CVyrEditPageImageProcess::OnImageInfoEnd(CVyrMsg* msg) {
  if (m_bDroppingSide) {
    delete msg;
    return true;
  }
  // The error of an error page, read before the message is stored.
  const auto* end = dynamic_cast<const CVyrImageInfoEndMsg*>(msg);
  const bool carriesError = end != nullptr && end->GetErrMsg() != nullptr;
  // Store may delete the message on failure, so from here on just the flag read above is used.
  if (!Store(msg)) return false;

  // A duplex prescan shows both sides at once, at the back's end.
  if (IsDuplexInput() && m_nSide == kFrontSide) return true;
  // Once an error page has raised the question, later ones do not ask again while m_bErrorPageSeen
  // stays set.
  const bool errorTaken = !m_bErrorPageSeen && carriesError;
  if (!m_PageFilter.IsValid() || m_pSetting == nullptr) {
    CLogFile::Printf("CVyrEditPageImageProcess::OnImageInfoEnd end");
    return true;
  }

  bool dialogNeeded = IsSidePrescan() || IsDuplexInput();
  if (dialogNeeded && IsFolio()) {
    // Window 0 of both sides is read below without a null test, which relies on this count check.
    const bool bothSides = m_pSetting->GetWindowCount(CVyrSetting::DRIVER, kFrontSide) != 0 &&
                           m_pSetting->GetWindowCount(CVyrSetting::DRIVER, kBackSide) != 0;
    if (!bothSides) {
      LogError("CVyrEditPageImageProcess::OnImageInfoEnd, Front or Back windowCount is 0 (Folio case)");
      SendInnerError();
    } else {
      // One dialog adjusts both halves of the folio page.
      const CVyrWindowData* front = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, kFrontSide, 0);
      CVyrWindowData* back = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, kBackSide, 0);
      // A value missing in the front window is copied as 0. A failed write is reported to the
      // host, but the page goes on.
      if (!back->SetValue(CVyrWindowData::Brightness, front->GetValueOr(CVyrWindowData::Brightness, 0))) {
        LogError("CVyrEditPageImageProcess::OnImageInfoEnd, SetBrightness is failed");
        SendInnerError();
      }
      if (!back->SetValue(CVyrWindowData::Contrast, front->GetValueOr(CVyrWindowData::Contrast, 0))) {
        LogError("CVyrEditPageImageProcess::OnImageInfoEnd, SetContrast is failed");
        SendInnerError();
      }
    }
  }
  const bool question = errorTaken;
  if (errorTaken) {
    // An error page opens the dialog even when no prescan was requested.
    dialogNeeded = true;
    m_bErrorPageSeen = true;
  }

  PRESCANDIALOGDATA data{};
  CVyrAutoPtr<CVyrPrescanController> dialog;
  if (dialogNeeded && !OpenPrescanDialog(dialog, data, question)) return false;

  // Without a dialog the first run is already the final one and the loop below is skipped.
  bool preview = dialogNeeded;
  bool pushed = RunPageFilter(data, preview, question, dialog.Get());
  if (pushed && dialogNeeded) {
    // Runs again after every change the user made; the dialog closes
    // before the final run that produces the page.
    for (;;) {
      // RunPageFilter changes preview by reference, so its old value is kept. Example: a changed
      // setting leaves it true and another preview follows; on continue it becomes false,
      // wasPreview is still true, and one more round closes the dialog, makes the final run and
      // leaves the loop.
      const bool wasPreview = preview;
      if (!wasPreview) ClosePrescanDialog(dialog);
      pushed = RunPageFilter(data, preview, question, dialog.Get());
      if (!pushed || !wasPreview) break;
    }
  }
  if (!pushed) {
    EmptySavedImage(m_nSide);
    ClosePrescanDialog(dialog);
    CLogFile::Printf("CVyrEditPageImageProcess::OnImageInfoEnd cancel end");
    return false;
  }
  // The final run has put its images into m_ImageQueue by now, so the messages held back by Store
  // can be dealt with.
  if (IsBatchSeparationByBlankPage()) {
    StoringProcess();
  } else {
    PushStoredMessages();
  }
  ClosePrescanDialog(dialog);
  CLogFile::Printf("CVyrEditPageImageProcess::OnImageInfoEnd end");
  return true;
}

bool CVyrEditPageImageProcess::OpenPrescanDialog(CVyrAutoPtr<CVyrPrescanController>& dialog, PRESCANDIALOGDATA& data,
                                                 bool question) {
  // Without a controller factory the dialog stays null and the call takes the failure path below,
  // which tells the host and ends the page.
  dialog.reset(m_ControllerFactory ? m_ControllerFactory(ScannerObject()) : nullptr);
  if (dialog.IsValid() && dialog->CreatePrescanDialog() && dialog->HasDialog()) {
    const CVyrWindowData* front = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, kFrontSide, 0);
    // The dialog starts with the values of the front's first host window, or 0 where there is
    // none; WriteDialogValuesToHostWindows later writes the answer to the windows of both sides.
    data.nBrightness = front != nullptr ? static_cast<int32_t>(front->GetValueOr(CVyrWindowData::Brightness, 0)) : 0;
    data.nContrast = front != nullptr ? static_cast<int32_t>(front->GetValueOr(CVyrWindowData::Contrast, 0)) : 0;
    // The mode is 0 when the dialog was opened just for an error page.
    data.nPrescanMode = IsSidePrescan() || IsDuplexInput() ? 1 : 0;
    data.nQuestion = question ? 1 : 0;
    dialog->SetPrescanDialogSettings(data);
    return true;
  }
  LogError("CreatePrescanDialog failed");
  SendInnerError();
  ClosePrescanDialog(dialog);
  return false;
}

// May be called again after the dialog is gone, as OnImageInfoEnd does after a final run. The
// dialog must close before the shown image is released, since it draws from it.
void CVyrEditPageImageProcess::ClosePrescanDialog(CVyrAutoPtr<CVyrPrescanController>& dialog) {
  if (dialog.IsValid() && dialog->HasDialog()) dialog->ClosePrescanDialog();
  dialog.Clear();
  // The dialog has stopped drawing the page it was shown.
  m_ShownImage.Clear();
}
