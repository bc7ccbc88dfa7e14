// The control library: at process attach it registers the common controls'
// trackbar and up-down classes (which the prescan dialog's template uses
// and does not register itself) and the decorated push button's global
// class; at detach it unregisters the button's class.
//
// The button keeps its settings in a small block hung on the window. It
// paints a push-button frame, an optional icon and its window text, takes
// the mouse capture on a press and notifies BN_CLICKED when the press is
// released over it, on the space key and on BM_CLICK. Every paint is one
// pass over the button's rectangle.
#if defined(_WIN32)

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <new>

#include "runtime/vyrwidgets/VyrWidgetsApi.h"

namespace {

HINSTANCE g_hModule = nullptr;
ATOM g_atom = 0;

struct ButtonState {
  uint32_t frame = vyrwidgets::kFrameRaised;
  uint32_t textPlace = 0;
  HICON icon = nullptr;
  uint32_t iconShown = 0;
  uint32_t margin = 0;
  bool pressed = false;
  bool tracking = false;
};

ButtonState* StateOf(HWND window) { return reinterpret_cast<ButtonState*>(GetWindowLongPtrA(window, 0)); }

void NotifyClicked(HWND window) {
  SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

void Paint(HWND window, const ButtonState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  UINT frame = DFCS_BUTTONPUSH | (state.pressed ? DFCS_PUSHED : 0) | (IsWindowEnabled(window) ? 0 : DFCS_INACTIVE);
  if (state.frame == 0) frame |= DFCS_FLAT;
  DrawFrameControl(dc, &area, DFC_BUTTON, frame);
  InflateRect(&area, -static_cast<int>(state.margin) - 2, -static_cast<int>(state.margin) - 2);
  if (state.icon != nullptr && state.iconShown != 0) {
    ICONINFO info{};
    int size = 16;
    if (GetIconInfo(state.icon, &info)) {
      BITMAP bitmap{};
      if (info.hbmColor != nullptr && GetObjectA(info.hbmColor, sizeof bitmap, &bitmap)) size = bitmap.bmWidth;
      if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    const int x = state.textPlace == vyrwidgets::kTextBelowIcon ? (area.left + area.right - size) / 2 : area.left;
    DrawIconEx(dc, x, area.top, state.icon, size, size, 0, nullptr, DI_NORMAL);
    if (state.textPlace == vyrwidgets::kTextBelowIcon) {
      area.top += size;
    } else {
      area.left += size;
    }
  }
  char text[256];
  const int length = GetWindowTextA(window, text, sizeof text);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  DrawTextA(dc, text, length, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, font);
  EndPaint(window, &paint);
}

LRESULT Replace(uint32_t& setting, LPARAM value) {
  const uint32_t previous = setting;
  setting = static_cast<uint32_t>(value);
  return previous;
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonState* state = StateOf(window);
  if (message == WM_NCCREATE) {
    state = new (std::nothrow) ButtonState();
    if (state == nullptr) return FALSE;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      SetWindowLongPtrA(window, 0, 0);
      delete state;
      return 0;
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      SetWindowLongPtrA(window, sizeof(LONG_PTR), static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam) != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(window, sizeof(LONG_PTR));
    case WM_SETTEXT:
    case WM_ENABLE: {
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_GETDLGCODE:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_LBUTTONDOWN:
      state->pressed = state->tracking = true;
      SetCapture(window);
      if (GetFocus() != window) SetFocus(window);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      if (!state->tracking) return 0;
      state->tracking = state->pressed = false;
      ReleaseCapture();
      InvalidateRect(window, nullptr, TRUE);
      RECT area;
      GetClientRect(window, &area);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&area, at)) NotifyClicked(window);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_SPACE) NotifyClicked(window);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(window)) NotifyClicked(window);
      return 0;
    case vyrwidgets::kSetFrame:
      InvalidateRect(window, nullptr, TRUE);
      return Replace(state->frame, lParam);
    case vyrwidgets::kSetTextPlace:
      InvalidateRect(window, nullptr, TRUE);
      return Replace(state->textPlace, lParam);
    case vyrwidgets::kSetIcon: {
      if (wParam != vyrwidgets::kIconNormalState) return 0;
      HICON previous = state->icon;
      state->icon = reinterpret_cast<HICON>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case vyrwidgets::kShowIcon:
      InvalidateRect(window, nullptr, TRUE);
      return Replace(state->iconShown, lParam);
    case vyrwidgets::kSetMargin:
      InvalidateRect(window, nullptr, TRUE);
      return Replace(state->margin, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void Register() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSA button{};
  button.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
  button.lpfnWndProc = ButtonProc;
  button.cbWndExtra = 2 * sizeof(LONG_PTR);
  button.hInstance = g_hModule;
  button.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  button.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  button.lpszClassName = vyrwidgets::kDecoratedButtonClass;
  g_atom = RegisterClassA(&button);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_hModule = module;
    Register();
  } else if (reason == DLL_PROCESS_DETACH && g_atom != 0) {
    UnregisterClassA(vyrwidgets::kDecoratedButtonClass, g_hModule);
    g_atom = 0;
  }
  return TRUE;
}

#endif
