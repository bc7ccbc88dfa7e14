/*
 * Runs a modal dialog that shows a page image beside two number edits with trackbars, and is
 * steered by private messages that WindowProc turns into method calls. OnInitDialog reads the
 * value ranges, fills the controls, records the starting rectangles and subclasses the pane;
 * resizing and the minimum size depend on those rectangles. Edits and trackbars keep each other in
 * step through EN_UPDATE and WM_HSCROLL. Clicks are only gathered in m_Answers, which OnExchange
 * hands over together with changed numbers. Zooming, scrolling and resizing all go through
 * m_ImageView, and UpdateScrollBars then copies its displayed rectangle to the pane's bars.
 */
#ifdef _WIN32

#include "ui/PrescanDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "foundation/image/VyrImageRaster.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"
#include "runtime/vyrwidgets/VyrWidgetsApi.h"
#include "scanner/VyrVS.h"
#include "ui/VyrUiResources.h"

static_assert(IDOK == 1 && IDCANCEL == 2, "START and STOP are the standard ids");

namespace {

constexpr WORD kEditUpdate = EN_UPDATE;  // 0x400
// Characters read from an edit, without the terminating null. Both readers size their buffer from
// it, so longer input is cut to its first 15 characters.
constexpr size_t kEditTextLength = 15;
constexpr DWORD kSizeGripStyle = 0x5400001C;
// These two kinds tell the host's lpfnGetValueInfo which value's range is wanted.
constexpr int kBrightnessKind = 1;
constexpr int kContrastKind = 2;
constexpr LPARAM kZoomIconGap = 4;

// The brightness and contrast controls that an error page without
// adjustment loses.
constexpr int kValueControls[] = {IDC_PRESCAN_BRIGHTNESS_LABEL, IDC_PRESCAN_BRIGHTNESS_EDIT,
                                  IDC_PRESCAN_BRIGHTNESS_SLIDER, IDC_PRESCAN_BRIGHTNESS_SPIN,
                                  IDC_PRESCAN_CONTRAST_LABEL,   IDC_PRESCAN_CONTRAST_EDIT,
                                  IDC_PRESCAN_CONTRAST_SLIDER,  IDC_PRESCAN_CONTRAST_SPIN};

RECT ClientRectOf(HWND dialog, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The count of 2 passes the RECT as its two corner points, and lets the system keep left and
  // right in order when the dialog is mirrored.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

vyrui::LayoutRect ToLayout(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

CPrescanDlg::CPrescanDlg() {
  // A failed load is only logged here. IsControlLibraryLoaded lets the owner find out before it
  // tries to run the dialog.
  m_ControlLibrary.Attach(SafeLoadLibrary(kControlLibraryName));
  if (!IsControlLibraryLoaded()) LogError("CPrescanDlg::CPrescanDlg, %s not found", kControlLibraryName);
}

CPrescanDlg::~CPrescanDlg() {
  m_ImageView.Close();
  for (HICON icon : m_hIcons) {
    if (icon != nullptr) DestroyIcon(icon);
  }
  m_ControlLibrary.FreeLibrary();
}

int CPrescanDlg::GetTemplateId() const { return IDD_VYR_PRESCAN; }

// A dialog procedure's own return value only says whether the message was handled. The value the
// sender gets back from SendMessage has to be stored in DWLP_MSGRESULT, with TRUE returned.
INT_PTR CPrescanDlg::Answer(LRESULT result) {
  SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR CPrescanDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The image and data messages carry raw pointers in lParam, so the sender must keep the object
    // alive until the message has been answered.
    case CVyrPrescanController::WM_PRESCAN_SETIMAGE:
      return Answer(OnSetImage(reinterpret_cast<CVyrImageRaster*>(lParam)));
    case CVyrPrescanController::WM_PRESCAN_EXCHANGE:
      return Answer(OnExchange(reinterpret_cast<PRESCANDIALOGDATA*>(lParam)));
    case CVyrPrescanController::WM_PRESCAN_SETTINGS:
      OnSettings(reinterpret_cast<const PRESCANDIALOGDATA*>(lParam));
      return Answer(0);
    case CVyrPrescanController::WM_PRESCAN_CLOSE:
      // The only EndDialog call in this class. The modal result is IDOK whichever button was
      // pressed, so the user's choice has to be read from the exchanged answers.
      EndDialog(m_hWnd, IDOK);
      return Answer(0);
    case CVyrPrescanController::WM_PRESCAN_REDRAW:
      return Answer(OnRedraw());
    case CVyrPrescanController::WM_PRESCAN_ENABLEVIEW:
      OnEnableView(wParam != 0);
      return Answer(0);
    default:
      return CDlg::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- start

BOOL CPrescanDlg::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  HWND pane = GetDlgItem(m_hWnd, IDC_PRESCAN_IMAGE);
  m_ImageView.SetClientWindow(pane);
  // Zoom level 0 stands for this fit-page view; the level counts button steps away from it.
  m_ImageView.Zoom(CImageViewState::kFitPage);
  m_ImageView.SetBackColor(kPaneBackColor);
  m_nZoomLevel = 0;
  // Stored before m_hStartEvent is set below, so a thread released by that event finds the window
  // handle already in place.
  if (m_pWindowField != nullptr) *m_pWindowField = m_hWnd;

  ShowScrollBar(pane, SB_BOTH, TRUE);
  SetForegroundWindow(m_hWnd);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  // Must run before SetupValueControls, which takes the ranges and enabled flags from the members
  // filled here.
  ReadValueRanges();
  if (m_hStartEvent != nullptr) SetEvent(m_hStartEvent);
  SetupValueControls(IDC_PRESCAN_BRIGHTNESS_LABEL, IDC_PRESCAN_BRIGHTNESS_SLIDER, IDC_PRESCAN_BRIGHTNESS_SPIN,
                     IDC_PRESCAN_BRIGHTNESS_EDIT, m_Brightness, m_bBrightnessEnabled);
  SetupValueControls(IDC_PRESCAN_CONTRAST_LABEL, IDC_PRESCAN_CONTRAST_SLIDER, IDC_PRESCAN_CONTRAST_SPIN,
                     IDC_PRESCAN_CONTRAST_EDIT, m_Contrast, m_bContrastEnabled);

  // The starting geometry that LayoutControls passes to PlanLayout. Size and min/max messages can
  // arrive before this point, so m_bLaidOut is raised only once all four rectangles and the
  // laid-out size are known.
  GetWindowRect(m_hWnd, &m_rcInitialWindow);
  GetClientRect(m_hWnd, &m_rcInitialClient);
  m_rcInitialPane = ClientRectOf(m_hWnd, pane);
  m_rcInitialLabel = ClientRectOf(m_hWnd, GetDlgItem(m_hWnd, IDC_PRESCAN_BRIGHTNESS_LABEL));
  m_nLaidOutWidth = m_rcInitialClient.right - m_rcInitialClient.left;
  m_nLaidOutHeight = m_rcInitialClient.bottom - m_rcInitialClient.top;
  m_bLaidOut = true;

  // The property goes on before the procedure is swapped, because PaneSubclassProc finds its
  // dialog through it and would otherwise hand messages to DefWindowProcA instead of the pane's
  // own procedure.
  SetPropA(pane, kPaneProperty, reinterpret_cast<HANDLE>(this));
  m_pfnPaneProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CPrescanDlg::PaneSubclassProc)));

  const int gripWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int gripHeight = GetSystemMetrics(SM_CYHSCROLL);
  m_hSizeGrip = CreateWindowExA(0, "SCROLLBAR", nullptr, kSizeGripStyle, m_rcInitialClient.right - gripWidth,
                                m_rcInitialClient.bottom - gripHeight, gripWidth, gripHeight, m_hWnd, nullptr,
                                static_cast<HINSTANCE>(vyr::platform::ThisModule()), nullptr);

  PrepareZoomButton(IDC_PRESCAN_ZOOM_IN, 0);
  PrepareZoomButton(IDC_PRESCAN_ZOOM_OUT, 1);
  return CDlg::OnInitDialog(wParam, lParam);
}

// Starts from default ranges with both values enabled, and keeps them when there is no scanner,
// the host record is too short or it has no callback.
void CPrescanDlg::ReadValueRanges() {
  m_Brightness = vyrui::PrescanValueRange{};
  m_Contrast = vyrui::PrescanValueRange{};
  m_bBrightnessEnabled = m_bContrastEnabled = true;
  if (m_pScanner == nullptr) return;
  const vyrapi::DRIVERINFORMATION record = m_pScanner->GetDriverInformation();
  // The size is tested first: in a shorter record the callback field is not part of what the host
  // supplied.
  if (record.cbSize < kValueRangeRecordSize || record.lpfnGetValueInfo == nullptr) return;
  const struct {
    int kind;
    vyrui::PrescanValueRange& range;
    bool& enabled;
    const char* name;
  } values[] = {{kBrightnessKind, m_Brightness, m_bBrightnessEnabled, "brightness"},
                {kContrastKind, m_Contrast, m_bContrastEnabled, "contrast"}};
  for (const auto& value : values) {
    // Preset to 1, so a host that leaves the flag untouched gets an enabled control. In the call
    // below the maximum comes before the minimum.
    int32_t enabled = 1;
    record.lpfnGetValueInfo(value.kind, &value.range.max, &value.range.min, &enabled, record.lpContext);
    value.enabled = enabled != 0;
    if (vyrui::NormaliseRange(value.range)) {
      LogError("CPrescanDlg::OnInitDialog, the host's %s range has its maximum below its minimum: taken as %d..%d",
               value.name, value.range.min, value.range.max);
    }
  }
}

void CPrescanDlg::SetupValueControls(int label, int trackbar, int spin, int edit,
                                     const vyrui::PrescanValueRange& range, bool enabled) {
  HWND slider = GetDlgItem(m_hWnd, trackbar);
  // This message packs both bounds into 16 bits each, so a maximum of 70000 would arrive as 4464
  // (70000 - 65536). TBM_SETRANGEMAX and TBM_SETRANGEMIN below set the bounds again in full width.
  SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELONG(range.min, range.max));
  SendDlgItemMessageA(m_hWnd, spin, UDM_SETRANGE32, static_cast<WPARAM>(range.min), static_cast<LPARAM>(range.max));
  if (vyrui::IsAuto(range)) SetItemHostText(edit, "Auto");
  const vyrui::TickPlan plan = vyrui::PlanTicks(range);
  SendMessageA(slider, TBM_SETRANGEMAX, FALSE, range.max);
  SendMessageA(slider, TBM_SETRANGEMIN, FALSE, range.min);
  // Old ticks are cleared and new ones set only after the range is final, since a tick has to lie
  // inside the trackbar's range.
  SendMessageA(slider, TBM_CLEARTICS, FALSE, 0);
  for (int32_t tick : plan.ticks) SendMessageA(slider, TBM_SETTIC, 0, tick);
  SendMessageA(slider, TBM_SETLINESIZE, 0, 1);
  SendMessageA(slider, TBM_SETPAGESIZE, 0, plan.pageSize);
  for (int id : {trackbar, spin, edit, label}) EnableWindow(GetDlgItem(m_hWnd, id), enabled ? TRUE : FALSE);
}

// icon is both the slot in m_hIcons and the choice of picture: 0 for zoom in, 1 for zoom out. A
// button missing from the template is skipped, and one whose icon fails to load keeps its text
// alone.
void CPrescanDlg::PrepareZoomButton(int id, int icon) {
  HWND button = GetDlgItem(m_hWnd, id);
  if (button == nullptr) return;
  // The icon above its text, 4 pixels apart, on a flat face.
  SendMessageA(button, vyrwidgets::kSetIconPlacement, 0, vyrwidgets::kIconAbove);
  SendMessageA(button, vyrwidgets::kSetFlat, 0, 1);
  SendMessageA(button, vyrwidgets::kSetGap, 0, kZoomIconGap);
  const int resource = icon == 0 ? IDI_VYR_ZOOM_IN : IDI_VYR_ZOOM_OUT;
  // Loaded without LR_SHARED, so the dialog owns the icon and must destroy it, which the
  // destructor does. With both sizes 0 and no LR_DEFAULTSIZE the icon keeps the size stored in the
  // resource.
  m_hIcons[icon] = static_cast<HICON>(LoadImageA(static_cast<HINSTANCE>(vyr::platform::ThisModule()),
                                                 MAKEINTRESOURCEA(resource), IMAGE_ICON, 0, 0, 0));
  if (m_hIcons[icon] == nullptr) return;
  SendMessageA(button, vyrwidgets::kSetIcon, vyrwidgets::kIconImage, reinterpret_cast<LPARAM>(m_hIcons[icon]));
  SendMessageA(button, vyrwidgets::kRedrawNow, 0, 1);
}

// ---------------------------------------------------------------- messages

LRESULT CPrescanDlg::OnSetImage(CVyrImageRaster* image) {
  // A null image empties the pane and is still answered with an error code, not with success.
  if (image == nullptr) {
    m_ImageView.Close();
    return CImageViewState::kInvalidParameter;
  }
  // The pane draws a set bit black.
  if (image->GetCompType() == 0 && image->GetBps() == 1 && image->GetSpp() == 1 && image->GetPixelFlavor() != 1) {
    image->SetFlavorAndImage(1);
  }
  // Comes after the possible flavor change, so that the info handed to the view describes the
  // raster as it is now.
  image->RefreshImageInfo();
  const int32_t code = m_ImageView.SetImage(image->m_vyrImageInfo, false);
  UpdateScrollBars();
  return code;
}

// Compares each edit with the number last known to the host and stores the differences in the
// caller's record. With a range of 1..255, a shown value of 128 and 300 typed in, the number is
// clamped to 255, differs from 128, is written back and counts as a change. If the same record
// comes in again, 255 equals the stored value and no change is reported.
LRESULT CPrescanDlg::OnExchange(PRESCANDIALOGDATA* data) {
  if (data == nullptr) return 0;
  bool changed = false;
  if (data->nPrescanMode != 0) {
    const struct {
      int edit;
      const vyrui::PrescanValueRange& range;
      int32_t& shown;
    } values[] = {{IDC_PRESCAN_BRIGHTNESS_EDIT, m_Brightness, data->nBrightnessShown},
                  {IDC_PRESCAN_CONTRAST_EDIT, m_Contrast, data->nContrastShown}};
    for (const auto& value : values) {
      // An edit that does not show the host's value (a range with a zero
      // bound, "Auto") holds no number to hand back.
      if (GetDlgItem(m_hWnd, value.edit) == nullptr || !vyrui::ShowsValue(value.range)) continue;
      // std::clamp needs a minimum that is not above the maximum; NormaliseRange sees to that for
      // ranges read from the host.
      const int32_t number = std::clamp(ReadEditNumber(value.edit), value.range.min, value.range.max);
      if (number != value.shown) {
        value.shown = number;
        changed = true;
      }
    }
  }
  return vyrui::ExchangeAnswers(m_Answers, *data, changed);
}

// Fits the dialog to one of its two uses, chosen by nQuestion. Controls that a use does not need
// are destroyed, not hidden, so a later settings message cannot bring them back.
void CPrescanDlg::OnSettings(const PRESCANDIALOGDATA* data) {
  if (data == nullptr) return;
  if (data->nQuestion != 0) {
    SetWindowTextA(m_hWnd, HostText("Tarvolan").c_str());
    const std::string description =
        HostText("A double paper-feed has occured.") + "\r\n" + HostText("Will you continue scanning?");
    SetDlgItemTextA(m_hWnd, IDC_PRESCAN_DESCRIPTION, description.c_str());
    // With the brightness label gone, LayoutControls falls back to the IDOK button as its
    // reference, and the loops over the edits skip the missing controls.
    if (data->nPrescanMode == 0) {
      for (int id : kValueControls) {
        if (HWND control = GetDlgItem(m_hWnd, id)) DestroyWindow(control);
      }
    }
  } else {
    SetWindowTextA(m_hWnd, HostText("Prescan").c_str());
    SetItemHostText(IDC_PRESCAN_DESCRIPTION, "You can adjust brightness and contrast here.");
    if (HWND save = GetDlgItem(m_hWnd, IDC_PRESCAN_SAVE)) DestroyWindow(save);
  }
  const struct {
    const vyrui::PrescanValueRange& range;
    int label;
    const char* key;
    int edit;
    int32_t value;
    int trackbar;
  } values[] = {
      {m_Brightness, IDC_PRESCAN_BRIGHTNESS_LABEL, "&Brightness :", IDC_PRESCAN_BRIGHTNESS_EDIT,
       data->nBrightnessShown, IDC_PRESCAN_BRIGHTNESS_SLIDER},
      {m_Contrast, IDC_PRESCAN_CONTRAST_LABEL, "&Contrast :", IDC_PRESCAN_CONTRAST_EDIT, data->nContrastShown,
       IDC_PRESCAN_CONTRAST_SLIDER}};
  for (const auto& value : values) {
    if (!vyrui::ShowsValue(value.range) || GetDlgItem(m_hWnd, value.edit) == nullptr) continue;
    SetItemHostText(value.label, value.key);
    // The edit is written first because SyncTrackbarFromEdit reads the number back from it to
    // place the trackbar.
    WriteEditNumber(value.edit, value.value);
    SyncTrackbarFromEdit(value.edit, value.trackbar, value.range);
  }
  // In a button's text && shows as one ampersand. A single & would instead mark the next letter as
  // a keyboard shortcut, as it does in "&Brightness :".
  SetItemHostText(IDOK, data->nQuestion != 0 ? "DISCARD && CONTINUE" : "START");
  SetItemHostText(IDCANCEL, "STOP");
  SetItemHostText(IDC_PRESCAN_SAVE, "SAVE && CONTINUE");
  SetItemHostText(IDC_PRESCAN_ZOOM_IN, "Zoom in");
  SetItemHostText(IDC_PRESCAN_ZOOM_OUT, "Zoom out");
}

// A page that is held while drawing is switched off still answers 1, although nothing is drawn
// then.
LRESULT CPrescanDlg::OnRedraw() {
  if (!m_ImageView.IsShowing()) return 0;
  if (m_bDrawEnabled) m_ImageView.Draw();
  UpdateWindow(m_hWnd);
  return 1;
}

// Besides disabling the pane and zoom buttons, this gates the Draw calls in OnRedraw, OnTimer and
// OnDrawItem and the zoom update in LayoutControls. Switching the view on calls no Draw itself;
// the page appears with the next paint or redraw message.
void CPrescanDlg::OnEnableView(bool enable) {
  for (int id : {IDC_PRESCAN_ZOOM_IN, IDC_PRESCAN_ZOOM_OUT, IDC_PRESCAN_IMAGE}) {
    EnableWindow(GetDlgItem(m_hWnd, id), enable ? TRUE : FALSE);
  }
  m_bDrawEnabled = enable;
}

// ---------------------------------------------------------------- controls

void CPrescanDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (code == kEditUpdate) {
    if (id == IDC_PRESCAN_BRIGHTNESS_EDIT) SyncTrackbarFromEdit(id, IDC_PRESCAN_BRIGHTNESS_SLIDER, m_Brightness);
    if (id == IDC_PRESCAN_CONTRAST_EDIT) SyncTrackbarFromEdit(id, IDC_PRESCAN_CONTRAST_SLIDER, m_Contrast);
    return;
  }
  // Enter and Esc reach a dialog as IDOK and IDCANCEL with code 0, which equals BN_CLICKED, so
  // they pass this test and go to the base class like real clicks.
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_PRESCAN_SAVE:
      m_Answers.bSave = 1;
      break;
    case IDC_PRESCAN_ZOOM_IN:
      // Five steps are allowed each way: from level 0 the fifth click on zoom in reaches 5 and a
      // sixth does nothing until the user zooms out. The level is not reset by a new page or a
      // resize.
      if (m_nZoomLevel < kMaxZoomLevel) ZoomPane(CImageViewState::kZoomIn, 1);
      break;
    case IDC_PRESCAN_ZOOM_OUT:
      if (m_nZoomLevel > kMinZoomLevel) ZoomPane(CImageViewState::kZoomOut, -1);
      break;
    default:
      CDlg::OnCommand(id, code, control);
      break;
  }
}

// These two replace the base class handlers and leave the dialog open; the flags wait in m_Answers
// for the next exchange.
void CPrescanDlg::OnOK() { m_Answers.bContinue = 1; }
void CPrescanDlg::OnCancel() { m_Answers.bStop = 1; }

void CPrescanDlg::ZoomPane(int32_t mode, int32_t step) {
  m_ImageView.Zoom(mode);
  UpdateScrollBars();
  m_nZoomLevel += step;
}

int32_t CPrescanDlg::ReadEditNumber(int edit) const {
  char text[kEditTextLength + 1] = {};
  GetDlgItemTextA(m_hWnd, edit, text, sizeof text);
  return vyrui::ParseEditNumber(text);
}

void CPrescanDlg::WriteEditNumber(int edit, int32_t value) {
  SetDlgItemTextA(m_hWnd, edit, std::to_string(value).c_str());
}

// The rules in vyrui decide from the text, the range and the trackbar's position whether to move
// the trackbar, rewrite the edit or do neither. TBM_SETPOS sends no WM_HSCROLL, so moving the
// trackbar from here does not start another round through OnHScroll.
void CPrescanDlg::SyncTrackbarFromEdit(int edit, int trackbar, const vyrui::PrescanValueRange& range) {
  char text[kEditTextLength + 1] = {};
  if (GetDlgItem(m_hWnd, edit) == nullptr) return;
  GetDlgItemTextA(m_hWnd, edit, text, sizeof text);
  HWND slider = GetDlgItem(m_hWnd, trackbar);
  const auto position = static_cast<int32_t>(SendMessageA(slider, TBM_GETPOS, 0, 0));
  const vyrui::EditSync sync = vyrui::SyncTrackbarFromEdit(text, range, position);
  if (sync.action == vyrui::EditSync::kMoveTrackbar) SendMessageA(slider, TBM_SETPOS, TRUE, sync.value);
  // The edit's change comes back as EN_UPDATE and moves the trackbar.
  if (sync.action == vyrui::EditSync::kWriteEdit) WriteEditNumber(edit, sync.value);
}

BOOL CPrescanDlg::OnHScroll(WORD code, WORD position, HWND sender) {
  const int id = sender != nullptr ? GetDlgCtrlID(sender) : 0;
  if (id == IDC_PRESCAN_BRIGHTNESS_SLIDER || id == IDC_PRESCAN_CONTRAST_SLIDER) {
    const int edit = id == IDC_PRESCAN_BRIGHTNESS_SLIDER ? IDC_PRESCAN_BRIGHTNESS_EDIT : IDC_PRESCAN_CONTRAST_EDIT;
    // The trackbar is asked for its position because the one in the message is filled only for
    // thumb codes and has just 16 bits.
    const auto value = static_cast<int32_t>(SendMessageA(sender, TBM_GETPOS, 0, 0));
    // Writing only a different number leaves the user's text alone. After a drag to 130 the edit
    // gets "130", its EN_UPDATE runs the sync, and the trackbar is already at 130.
    if (ReadEditNumber(edit) != value) WriteEditNumber(edit, value);
    return TRUE;
  }
  // The bar has to move first, as ScrollPane takes the target from the bar's stored position.
  MoveScrollBar(code, position, sender, SB_HORZ);
  ScrollPane(sender, SB_HORZ);
  return TRUE;
}

BOOL CPrescanDlg::OnVScroll(WORD code, WORD position, HWND sender) {
  MoveScrollBar(code, position, sender, SB_VERT);
  ScrollPane(sender, SB_VERT);
  return TRUE;
}

// Reads both bars whichever one moved, and scrolls by the distance from the displayed rectangle.
// With displayed.left at 100 and the horizontal bar at 140 the view moves by 40, and by 0
// vertically if that bar is unchanged. Senders other than the pane are ignored.
void CPrescanDlg::ScrollPane(HWND sender, int) {
  if (sender == nullptr || sender != m_ImageView.GetClientWindow()) return;
  PaneRect displayed;
  if (!m_ImageView.GetCurrentImageInfo(nullptr, &displayed)) return;
  const int horizontal = GetScrollPos(sender, SB_HORZ);
  const int vertical = GetScrollPos(sender, SB_VERT);
  m_ImageView.Scroll(horizontal - displayed.left, vertical - displayed.top);
}

void CPrescanDlg::UpdateScrollBars() {
  HWND pane = m_ImageView.GetClientWindow();
  VYRIMAGEINFO image{};
  PaneRect displayed;
  if (pane == nullptr || !m_ImageView.GetCurrentImageInfo(&image, &displayed)) return;
  const struct {
    int bar;
    int32_t size;
    int32_t page;
    int32_t position;
  } bars[] = {{SB_HORZ, image.lWidth, displayed.Width(), displayed.left},
              {SB_VERT, image.lHeight, displayed.Height(), displayed.top}};
  for (const auto& bar : bars) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // Using the size itself, not size - 1, keeps a bar in place when the whole page is shown. For
    // a width of 1000 with 1000 displayed, the page is smaller than the 1001 positions of 0..1000,
    // so Windows does not hide the bar and EnableScrollBar greys it.
    info.nMax = bar.size;
    info.nPage = static_cast<UINT>(bar.page);
    info.nPos = bar.position;
    SetScrollInfo(pane, bar.bar, &info, TRUE);
    EnableScrollBar(pane, bar.bar, bar.page < bar.size ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
}

// ---------------------------------------------------------------- size

void CPrescanDlg::OnSize(UINT type, int width, int height) {
  // A minimised window reports an empty client area, and laying out for that would shift the
  // controls from their places.
  if (type == SIZE_MINIMIZED || !m_bLaidOut) return;
  // A size message that changes nothing (the window being shown) keeps
  // the pane's fit-page mode.
  if (width == m_nLaidOutWidth && height == m_nLaidOutHeight) return;
  m_nLaidOutWidth = width;
  m_nLaidOutHeight = height;
  LayoutControls();
  UpdateScrollBars();
  // Setting a running timer again restarts it, so during a drag the delayed draw waits until 50 ms
  // have passed without a new size.
  SetTimer(m_hWnd, kRedrawTimer, kRedrawDelayMs, nullptr);
  InvalidateRect(m_hWnd, nullptr, TRUE);
  UpdateWindow(m_hWnd);
}

// Gives the pane its planned rectangle, then shifts the controls at or right of the reference
// control by plan.dx. The shift is added to where each control stands now, so a plan must be
// applied once per size change.
void CPrescanDlg::LayoutControls() {
  HWND reference = GetDlgItem(m_hWnd, IDC_PRESCAN_BRIGHTNESS_LABEL);
  if (reference == nullptr) reference = GetDlgItem(m_hWnd, IDOK);
  if (reference == nullptr) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  const vyrui::LayoutStart start{ToLayout(m_rcInitialClient), ToLayout(m_rcInitialPane), ToLayout(m_rcInitialLabel)};
  const vyrui::LayoutPlan plan = vyrui::PlanLayout(start, ToLayout(client), ToLayout(ClientRectOf(m_hWnd, reference)));

  HWND pane = m_ImageView.GetClientWindow();
  MoveWindow(pane, plan.pane.left, plan.pane.top, plan.pane.right - plan.pane.left, plan.pane.bottom - plan.pane.top,
             TRUE);
  if (m_bDrawEnabled) m_ImageView.SetZoomKeepingFactor();
  // SWP_NOZORDER matters here: the walk follows the z-order, and changing it on the way could skip
  // or repeat a child. Moves are made without redrawing because OnSize invalidates the whole
  // dialog afterwards.
  for (HWND child = GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const RECT at = ClientRectOf(m_hWnd, child);
    if (at.left >= plan.referenceLeft) {
      SetWindowPos(child, nullptr, at.left + plan.dx, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
  }
  if (m_hSizeGrip == nullptr) return;
  // A maximised window cannot be dragged by its corner, so the grip is hidden. Otherwise it is put
  // in the corner here, after the loop, which may have shifted it as one of the children.
  if (IsZoomed(m_hWnd)) {
    ShowWindow(m_hSizeGrip, SW_HIDE);
    return;
  }
  RECT grip;
  GetWindowRect(m_hSizeGrip, &grip);
  const int width = grip.right - grip.left;
  const int height = grip.bottom - grip.top;
  SetWindowPos(m_hSizeGrip, nullptr, client.right - width, client.bottom - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(m_hSizeGrip, SW_SHOWNA);
}

// Keeps the user from making the window smaller than it started. The limit covers the whole window
// with its frame, hence the window rectangle and not the client one.
void CPrescanDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (info == nullptr || !m_bLaidOut) return;
  info->ptMinTrackSize.x = m_rcInitialWindow.right - m_rcInitialWindow.left;
  info->ptMinTrackSize.y = m_rcInitialWindow.bottom - m_rcInitialWindow.top;
}

void CPrescanDlg::OnTimer(WPARAM id, LPARAM) {
  if (id != kRedrawTimer) return;
  // Makes the timer fire once; a Windows timer otherwise repeats until it is killed.
  KillTimer(m_hWnd, kRedrawTimer);
  if (m_bDrawEnabled) m_ImageView.Draw();
}

// The pane is claimed as handled even while drawing is off, when it is left as it is.
BOOL CPrescanDlg::OnDrawItem(UINT id, DRAWITEMSTRUCT*) {
  if (id != IDC_PRESCAN_IMAGE) return FALSE;
  if (m_bDrawEnabled) m_ImageView.Draw();
  return TRUE;
}

// A window's built-in scroll bars report to that window and not to its parent, so the pane's
// scroll messages are forwarded to the dialog. The pane's handle replaces lParam, which is null
// for such bars, and that is how ScrollPane recognises the sender.
LRESULT CALLBACK CPrescanDlg::PaneSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dialog = reinterpret_cast<CPrescanDlg*>(GetPropA(window, kPaneProperty));
  if (dialog == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    SendMessageA(dialog->m_hWnd, message, wParam, reinterpret_cast<LPARAM>(window));
  }
  const WNDPROC previous = dialog->m_pfnPaneProc;
  // WM_NCDESTROY is the last message a window gets, so the property has to go now. The previous
  // procedure was fetched beforehand and still receives the message.
  if (message == WM_NCDESTROY) RemovePropA(window, kPaneProperty);
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

#endif
