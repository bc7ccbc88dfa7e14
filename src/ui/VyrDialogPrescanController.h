// CVyrDialogPrescanController: the prescan controller that shows the real
// dialog (Windows only).
//
// It starts a user-interface thread that runs CPrescanDlg modally and talks
// to it only through the dialog's six private messages: the data messages
// are sent (the page thread waits while the dialog handles them on its own
// thread), the enable and close messages are posted. The scanner's panel
// buttons answer as they do for the panel controller it derives from.
//
// Waits (the start, the close) count on the platform's clock, so a test's
// virtual clock lets them pass at once. A dialog that cannot be made
// signals its start all the same, so the start fails at once instead of
// after the whole wait.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstdint>

#include "ui/VyrPanelPrescanController.h"

// What the page thread keeps of one dialog.
struct PrescanDialogHandle {
  HANDLE hEvent = nullptr;   // signalled once the dialog exists, or failed
  HWND hDialog = nullptr;    // written by the dialog at its initialisation
  HANDLE hThread = nullptr;  // the user-interface thread
  DWORD dwError = 0;         // why the dialog could not be made
};

class CVyrDialogPrescanController : public CVyrPanelPrescanController {
 public:
  // How often the waits look again.
  static constexpr uint32_t kWaitSliceMs = 5;
  static constexpr uint32_t kRedrawRetryMs = 100;

  explicit CVyrDialogPrescanController(CVyrVS* scanner);
  // Closes a dialog still open.
  ~CVyrDialogPrescanController() override;

  bool CreatePrescanDialog() override;
  bool HasDialog() const override;
  void SetPrescanDialogSettings(PRESCANDIALOGDATA& data) override;
  int32_t ExchangePrescanDialogData(PRESCANDIALOGDATA& data, bool& answered) override;
  int32_t RedrawPrescanDialog() override;
  void SetPrescanImage(CVyrImageRasterAndInformation* image) override;
  void EnablePrescanView(bool enable) override;
  void ClosePrescanDialog() override;

  HWND GetDialogWindow() const { return m_Handle.hDialog; }

 protected:
  // The user-interface thread's work: runs the dialog and signals the
  // handle's event when it cannot be made. Tests put their own in place.
  virtual void RunDialog(PrescanDialogHandle& handle);
  CVyrVS* Scanner() const { return m_pDialogScanner; }

 private:
  static unsigned __stdcall PrescanDialogThreadProc(void* controller);
  // Waits at most `timeoutMs` on the platform's clock; true once signalled.
  static bool WaitSignalled(HANDLE object, uint32_t timeoutMs);
  void WaitForThreadAndRelease();

  CVyrVS* m_pDialogScanner;
  PrescanDialogHandle m_Handle;
  bool m_bClosed = false;
};

#endif
