/*
 * Shows a modal question whose answer comes from a button or from a polled callback. Run logs the
 * request and calls Show, which parks the arguments in members, enters the base class's modal loop
 * and clears them afterwards. In between, OnInitDialog reads those members, lays out the buttons
 * and starts the timer; OnCommand and OnTimer then compete to end the dialog, and the first result
 * travels back through Show. The members serve one call at a time.
 */
#ifdef _WIN32

#include "ui/VsMsgBox.h"

#include "foundation/log/LogFile.h"
#include "ui/MessageBoxButtons.h"
#include "ui/VyrUiResources.h"

static_assert(vyrui::kIdOk == IDOK && vyrui::kIdCancel == IDCANCEL && vyrui::kIdRetry == IDRETRY &&
                  vyrui::kIdYes == IDYES && vyrui::kIdNo == IDNO,
              "the plan uses the system's button ids");
static_assert(CVyrContinueScanBox::kStyleTopmost == MB_TOPMOST && CVyrContinueScanBox::kStyleYesNo == MB_YESNO,
              "the question's style is a message-box style");

namespace {

constexpr int kButtonControls[2] = {IDC_MSGBOX_FIRST, IDC_MSGBOX_SECOND};

RECT ClientRectOf(HWND dialog, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

CVsMsgBox::CVsMsgBox(const vyrapi::DRIVERINFORMATION& host) { SetHostRecord(host); }

CVsMsgBox::~CVsMsgBox() = default;

int CVsMsgBox::GetTemplateId() const { return IDD_VYR_CONTINUE_SCAN_BOX; }

BOOL CVsMsgBox::IsCentered() const { return TRUE; }

INT_PTR CVsMsgBox::Show(const char* text, const char* caption, uint32_t style, PollCallback poll, void* context) {
  m_pszText = text;
  m_pszCaption = caption;
  m_uStyle = style;
  m_pfnPoll = poll;
  m_pPollContext = context;
  // Qualified because this class's own Run, with its different parameters, hides the base class's.
  const INT_PTR result = CDlg::Run();
  m_pszText = m_pszCaption = nullptr;
  m_pfnPoll = nullptr;
  m_pPollContext = nullptr;
  return result;
}

int32_t CVsMsgBox::Run(const std::string& body, const std::string& caption, uint32_t style, PollProc poll,
                       void* context) {
  CLogFile::Printf("CVsMsgBox, caption=\"%s\", style=%08Xh, text=\"%s\"", caption.c_str(), style, body.c_str());
  // The c_str() pointers stay valid because Show returns only after the box has ended.
  const INT_PTR answer = Show(body.c_str(), caption.c_str(), style, poll, context);
  if (answer == -1) LogError("CVsMsgBox, the box could not be shown (error %lu)", GetLastError());
  CLogFile::Printf("CVsMsgBox, answered %d", static_cast<int>(answer));
  return static_cast<int32_t>(answer);
}

BOOL CVsMsgBox::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  SetWindowTextA(m_hWnd, m_pszCaption != nullptr ? m_pszCaption : "");
  SetDlgItemTextA(m_hWnd, IDC_MSGBOX_TEXT, m_pszText != nullptr ? m_pszText : "");
  if (!LayOutButtons()) {
    // Ending the dialog while it is being initialised means it never appears; the poll timer has
    // not been started yet either.
    EndDialog(m_hWnd, -1);
    return TRUE;
  }
  if ((m_uStyle & kStyleTopmost) != 0) {
    SetForegroundWindow(m_hWnd);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  SetTimer(m_hWnd, kPollTimer, kPollIntervalMs, nullptr);
  return CDlg::OnInitDialog(wParam, lParam);
}

bool CVsMsgBox::LayOutButtons() {
  const vyrui::MessageBoxPlan plan = vyrui::PlanMessageBoxButtons(m_uStyle);
  if (!plan.shown) {
    LogError("CVsMsgBox::OnInitDialog, the button type %u of the style %08Xh cannot be laid out over two buttons",
             m_uStyle & vyrui::kMessageBoxTypeMask, m_uStyle);
    return false;
  }
  HWND controls[2] = {GetDlgItem(m_hWnd, kButtonControls[0]), GetDlgItem(m_hWnd, kButtonControls[1])};
  if (plan.count == 1 && controls[0] != nullptr && controls[1] != nullptr) {
    // One button sits in the middle of the box, as in the system's box.
    const RECT first = ClientRectOf(m_hWnd, controls[0]);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // Only the left edge changes: in a client area 300 wide, an 80 wide button goes to (300 - 80)
    // / 2 = 110.
    SetWindowPos(controls[0], nullptr, (client.right - (first.right - first.left)) / 2, first.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    DestroyWindow(controls[1]);
    controls[1] = nullptr;
  }
  for (uint32_t i = 0; i < plan.count; ++i) {
    if (controls[i] == nullptr) continue;
    const vyrui::MessageBoxButton& button = plan.buttons[i];
    // The control takes the answer as its id, for example 6 for Yes, so its click carries the
    // result directly. From here on GetDlgItem no longer finds it by its template id, which is why
    // both handles were fetched first.
    SetWindowLongPtrA(controls[i], GWLP_ID, button.id);
    // The temporary string from HostText lives until the end of this statement, long enough for
    // the call.
    SetWindowTextA(controls[i], button.hostText ? HostText(button.text).c_str() : button.text);
    m_nButtonIds[i] = button.id;
  }
  SendMessageA(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(plan.buttons[0].id), 0);
  if (!plan.keepsClose) {
    DeleteMenu(GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
    // A changed menu is not repainted by itself.
    DrawMenuBar(m_hWnd);
  }
  return true;
}

void CVsMsgBox::OnCommand(WORD id, WORD code, HWND control) {
  // Retry is a button of this box alone; the base ends the dialog for the
  // other ids the box lays out, and for Esc (2).
  if (code == BN_CLICKED && id == vyrui::kIdRetry && (m_nButtonIds[0] == id || m_nButtonIds[1] == id)) {
    EndDialog(m_hWnd, id);
    return;
  }
  CDlg::OnCommand(id, code, control);
}

// Zero means no answer yet, and polling goes on. The callback runs inside the box's message loop,
// so a slow one freezes the box.
void CVsMsgBox::OnTimer(WPARAM, LPARAM) {
  if (m_pfnPoll == nullptr) return;
  const int32_t answer = m_pfnPoll(m_pPollContext);
  if (answer == 0) return;
  // EndDialog only marks the dialog for closing, so the timer is stopped first to prevent another
  // poll.
  KillTimer(m_hWnd, kPollTimer);
  EndDialog(m_hWnd, answer);
}

#endif
