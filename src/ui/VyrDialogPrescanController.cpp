/*
 * Shows the prescan dialog on a thread of its own while the page thread drives it through window
 * messages. CreatePrescanDialog starts that thread and waits on an event; the dialog gets the
 * event and the address of hDialog, so the window handle arrives through m_Handle, which both
 * threads share. The calls that follow do nothing to a window unless HasDialog is true. Closing
 * asks the dialog to end, waits a bounded time for the thread and then releases the handles.
 */
#ifdef _WIN32

#include "ui/VyrDialogPrescanController.h"

#include <process.h>

#include "foundation/log/LogFile.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "platform/Platform.h"
#include "ui/PrescanDlg.h"

namespace {

constexpr int32_t kBrightnessKind = 1;
constexpr int32_t kContrastKind = 2;
constexpr int32_t kDialogToHost = 1;

}  // namespace

CVyrDialogPrescanController::CVyrDialogPrescanController(CVyrVS* scanner)
    : CVyrPanelPrescanController(scanner), m_pDialogScanner(scanner) {}

// The second wait covers a thread whose dialog did not appear in time: HasDialog is false for it,
// so nothing was closed. After a close it returns at once, because hThread is already null.
CVyrDialogPrescanController::~CVyrDialogPrescanController() {
  if (HasDialog()) ClosePrescanDialog();
  WaitForThreadAndRelease();
}

// The object is tested before the time, so a timeout of 0 still looks once. The unsigned
// difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000010 it gives 32 ms.
bool CVyrDialogPrescanController::WaitSignalled(HANDLE object, uint32_t timeoutMs) {
  const uint32_t start = vyr::platform::TickCount();
  for (;;) {
    if (WaitForSingleObject(object, 0) == WAIT_OBJECT_0) return true;
    if (vyr::platform::TickCount() - start >= timeoutMs) return false;
    vyr::platform::SleepMilliseconds(kWaitSliceMs);
  }
}

// The thread works on the controller's own m_Handle, so the controller has to outlive it.
unsigned __stdcall CVyrDialogPrescanController::PrescanDialogThreadProc(void* controller) {
  auto* self = static_cast<CVyrDialogPrescanController*>(controller);
  self->RunDialog(self->m_Handle);
  return 0;
}

void CVyrDialogPrescanController::RunDialog(PrescanDialogHandle& handle) {
  CPrescanDlg dialog;
  dialog.SetScanner(m_pDialogScanner);
  dialog.SetStartSignal(handle.hEvent, &handle.hDialog);
  if (dialog.Run() == -1) {
    // The page thread would otherwise wait the whole start time for a
    // dialog that will never come.
    handle.dwError = GetLastError();
    // The error is stored before the event is set, so the page thread can read it as soon as its
    // wait ends. A null hDialog is what tells it that the start failed.
    SetEvent(handle.hEvent);
  }
}

bool CVyrDialogPrescanController::CreatePrescanDialog() {
  if (m_Handle.hThread != nullptr) return HasDialog();  // one dialog per controller
  // Manual reset: a successful wait leaves the event signalled.
  m_Handle.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (m_Handle.hEvent == nullptr) {
    LogError("CreateEvent failed at CreatePrescanDialog (error %lu)", GetLastError());
    return false;
  }
  // A handle from _beginthreadex stays open until CloseHandle, so the close can wait on it.
  m_Handle.hThread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CVyrDialogPrescanController::PrescanDialogThreadProc, this,
                                              0, nullptr));
  if (m_Handle.hThread == nullptr) {
    CloseHandle(m_Handle.hEvent);
    m_Handle.hEvent = nullptr;
    LogError("_beginthread failed at CreatePrescanDialog");
    return false;
  }
  // After a time-out the thread and the event are kept, since the dialog may still come up and use
  // them. A later call then starts no second thread but reports HasDialog.
  if (!WaitSignalled(m_Handle.hEvent, kStartWaitMs)) {
    LogError("WaitForSingleObject timeout at CreatePrescanDialog");
    return false;
  }
  if (m_Handle.hDialog == nullptr) {
    LogError("CreatePrescanDialog, the dialog could not be made (error %lu)", m_Handle.dwError);
    // This sets hThread back to null, so a later call may try again.
    WaitForThreadAndRelease();
    return false;
  }
  return true;
}

bool CVyrDialogPrescanController::HasDialog() const { return m_Handle.hDialog != nullptr && !m_bClosed; }

void CVyrDialogPrescanController::SetPrescanDialogSettings(PRESCANDIALOGDATA& data) {
  CVyrPanelPrescanController::SetPrescanDialogSettings(data);
  if (HasDialog()) {
    SendMessageA(m_Handle.hDialog, WM_PRESCAN_SETTINGS, 0, reinterpret_cast<LPARAM>(&data));
  }
}

int32_t CVyrDialogPrescanController::ExchangePrescanDialogData(PRESCANDIALOGDATA& data, bool& answered) {
  answered = false;
  if (!HasDialog()) return 1;
  // The base version is called by name: the override would also send WM_PRESCAN_SETTINGS.
  CVyrPanelPrescanController::SetPrescanDialogSettings(data);
  answered = SendMessageA(m_Handle.hDialog, WM_PRESCAN_EXCHANGE, 0, reinterpret_cast<LPARAM>(&data)) != 0;
  // Only an answer brings the shown values back into host units; otherwise the host's brightness
  // and contrast stay as they were passed in.
  if (answered) {
    data.nBrightness = ConvertValue(kBrightnessKind, data.nBrightnessShown, kDialogToHost);
    data.nContrast = ConvertValue(kContrastKind, data.nContrastShown, kDialogToHost);
  }
  return 1;
}

// Returns 1 when there is a dialog, even if the second attempt also replies 0.
int32_t CVyrDialogPrescanController::RedrawPrescanDialog() {
  if (!HasDialog()) return 0;
  if (SendMessageA(m_Handle.hDialog, WM_PRESCAN_REDRAW, 0, 0) == 0) {
    vyr::platform::SleepMilliseconds(kRedrawRetryMs);
    SendMessageA(m_Handle.hDialog, WM_PRESCAN_REDRAW, 0, 0);
  }
  return 1;
}

void CVyrDialogPrescanController::SetPrescanImage(CVyrImageRasterAndInformation* image) {
  if (!HasDialog()) return;
  // The dialog reads the raster part of the page.
  CVyrImageRaster* raster = image;
  // The conversion to the base pointer must come before this cast: an LPARAM carries a bare
  // address, which could not be adjusted to the raster part afterwards.
  SendMessageA(m_Handle.hDialog, WM_PRESCAN_SETIMAGE, 0, reinterpret_cast<LPARAM>(raster));
}

void CVyrDialogPrescanController::EnablePrescanView(bool enable) {
  if (HasDialog()) PostMessageA(m_Handle.hDialog, WM_PRESCAN_ENABLEVIEW, enable ? 1 : 0, 0);
}

void CVyrDialogPrescanController::ClosePrescanDialog() {
  if (m_Handle.hDialog != nullptr && !m_bClosed) PostMessageA(m_Handle.hDialog, WM_PRESCAN_CLOSE, 0, 0);
  // Set before the wait, so HasDialog is false from here on although hDialog keeps its value, and
  // a second close posts nothing.
  m_bClosed = true;
  WaitForThreadAndRelease();
  CVyrPanelPrescanController::ClosePrescanDialog();
}

void CVyrDialogPrescanController::WaitForThreadAndRelease() {
  if (m_Handle.hThread == nullptr) return;
  const bool ended = WaitSignalled(m_Handle.hThread, kCloseWaitMs);
  CloseHandle(m_Handle.hThread);
  m_Handle.hThread = nullptr;
  // A thread that has not ended may still signal its event: it stays.
  if (ended && m_Handle.hEvent != nullptr) {
    CloseHandle(m_Handle.hEvent);
    m_Handle.hEvent = nullptr;
  }
}

#endif
