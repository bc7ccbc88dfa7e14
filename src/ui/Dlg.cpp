/*
 * Ties a Win32 modal dialog to its C++ object and spreads the window messages over virtual
 * handlers. Run hands `this` to the system as the creation parameter, DialogProc stores it as a
 * window property at WM_INITDIALOG, and from then on every message goes through WindowProc to one
 * handler that a derived dialog may override. A handler's zero result leaves the message to the
 * system's default handling. Texts and language are read afresh from the host record at each
 * request.
 */
#ifdef _WIN32

#include "ui/Dlg.h"

#include <string>

#include "platform/Platform.h"
#include "scanner/VyrHostText.h"
#include "scanner/VyrVS.h"
#include "ui/PrescanDialogRules.h"

// The property is looked up again on every message, so one static procedure serves many dialogs at
// once. A window without the property answers FALSE, which means not handled.
INT_PTR CALLBACK CDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG && lParam != 0) {
    auto* object = reinterpret_cast<CDlg*>(lParam);
    object->m_hWnd = window;
    SetPropA(window, kObjectProperty, reinterpret_cast<HANDLE>(object));
  }
  auto* object = reinterpret_cast<CDlg*>(GetPropA(window, kObjectProperty));
  if (object == nullptr) return FALSE;
  const INT_PTR result = object->WindowProc(message, wParam, lParam);
  // Removed only after WindowProc has run, so the object still sees its own WM_DESTROY.
  if (message == WM_DESTROY) RemovePropA(window, kObjectProperty);
  return result;
}

INT_PTR CDlg::Run() {
  return DialogBoxParamA(static_cast<HINSTANCE>(vyr::platform::ThisModule()), MAKEINTRESOURCEA(GetTemplateId()),
                         GetActiveWindow(), &CDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(wParam, lParam);
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_PAINT:
      return OnPaint();
    // The handler may fill the limits, yet FALSE is returned so that default handling still
    // follows.
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return FALSE;
    case WM_DRAWITEM:
      return OnDrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_TIMER:
      OnTimer(wParam, lParam);
      return TRUE;
    case WM_HSCROLL:
      return OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_VSCROLL:
      return OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    default:
      return FALSE;
  }
}

namespace {

// TRUE keeps the enumeration going; FALSE would stop it and leave the remaining controls
// unmirrored.
BOOL CALLBACK MirrorChild(HWND child, LPARAM) {
  if (GetDlgCtrlID(child) != CDlg::kUnmirroredControl) {
    SetWindowLongPtrA(child, GWL_EXSTYLE, GetWindowLongPtrA(child, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  }
  return TRUE;
}

}  // namespace

BOOL CDlg::OnInitDialog(WPARAM, LPARAM) {
  if (IsCentered()) {
    RECT desktop;
    RECT own;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(m_hWnd, &own);
    // Half the spare room on each axis: a 400 pixel wide dialog on a 1920 pixel desktop starts at
    // x = 760.
    const int x = ((desktop.right - desktop.left) - (own.right - own.left)) / 2;
    const int y = ((desktop.bottom - desktop.top) - (own.bottom - own.top)) / 2;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  }
  // The low ten bits of a Windows language id are its primary language, so 0x0401 and 0x0801 both
  // give 1. A host without a language gives 0 and is not mirrored.
  if ((HostLanguage() & 0x3FF) == kLanguageArabic) {
    SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    // Controls inherit the layout only when they are created, and the template's controls exist by
    // now, so each needs the style set by itself.
    EnumChildWindows(m_hWnd, &MirrorChild, 0);
  }
  return TRUE;
}

void CDlg::OnCommand(WORD id, WORD code, HWND) {
  // BN_CLICKED is 0, the code the dialog manager also sends for Enter (IDOK) and Esc (IDCANCEL),
  // so keys take the same path as buttons.
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDOK:
      OnOK();
      break;
    case IDCANCEL:
      OnCancel();
      break;
    case IDYES:
      OnYes();
      break;
    case IDNO:
      OnNo();
      break;
    default:
      break;
  }
}

// Zero lets the system validate the window.
LRESULT CDlg::OnPaint() { return 0; }
void CDlg::OnSize(UINT, int, int) {}

BOOL CDlg::OnHScroll(WORD code, WORD position, HWND sender) {
  MoveScrollBar(code, position, sender, SB_HORZ);
  return TRUE;
}

BOOL CDlg::OnVScroll(WORD code, WORD position, HWND sender) {
  MoveScrollBar(code, position, sender, SB_VERT);
  return TRUE;
}

void CDlg::OnGetMinMaxInfo(MINMAXINFO*) {}
void CDlg::OnTimer(WPARAM, LPARAM) {}
BOOL CDlg::OnDrawItem(UINT, DRAWITEMSTRUCT*) { return FALSE; }
void CDlg::OnOK() { EndDialog(m_hWnd, IDOK); }
void CDlg::OnCancel() { EndDialog(m_hWnd, IDCANCEL); }
void CDlg::OnYes() { EndDialog(m_hWnd, IDYES); }
void CDlg::OnNo() { EndDialog(m_hWnd, IDNO); }
BOOL CDlg::IsCentered() const { return FALSE; }

void CDlg::MoveScrollBar(WORD code, WORD position, HWND sender, int bar) {
  // A dialog's own bars have no sender; none of the library's dialogs has
  // any, so such a message moves nothing.
  if (sender == nullptr) return;
  char className[64] = {};
  GetClassNameA(sender, className, sizeof className);
  // A scroll bar control is addressed with SB_CTL whatever its direction; other senders keep the
  // `bar` of the message.
  if (lstrcmpA(className, "ScrollBar") == 0) bar = SB_CTL;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (!GetScrollInfo(sender, bar, &info)) return;
  const vyrui::ScrollBarState state{info.nMin, info.nMax, info.nPage, info.nPos};
  // This moves only the thumb; scrolling any content is left to an override.
  SetScrollPos(sender, bar, vyrui::NewScrollPosition(code, position, state), TRUE);
}

vyrapi::DRIVERINFORMATION CDlg::HostRecord() const {
  if (m_pScanner != nullptr) return m_pScanner->GetDriverInformation();
  return m_HostRecord;
}

std::string CDlg::HostText(const char* key) const { return GetHostText(HostRecord(), key); }

void CDlg::SetItemHostText(int id, const char* key) const {
  if (HWND item = GetDlgItem(m_hWnd, id)) SetWindowTextA(item, HostText(key).c_str());
}

uint32_t CDlg::HostLanguage() const {
  const vyrapi::DRIVERINFORMATION record = HostRecord();
  // The size is tested before the pointer, so a shorter record counts as having no language
  // callback.
  if (record.cbSize < kLanguageRecordSize || record.lpfnGetLanguage == nullptr) return 0;
  return static_cast<uint32_t>(record.lpfnGetLanguage(record.lpContext));
}

#endif
