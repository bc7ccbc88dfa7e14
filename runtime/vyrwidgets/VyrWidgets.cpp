// The control library: at process attach it registers the common controls'
// trackbar and up-down classes (which the prescan dialog's template uses
// and does not register itself) and the decorated push button's global
// class; at detach it unregisters the button's class.
//
// The button keeps its settings in a small block hung on the window. A
// paint draws the whole button (face, frame, icon, text, focus) into a
// memory bitmap of the client's size and copies it to the window in one
// pass, so the button never shows half drawn; the cost is one fill and one
// copy of the client area per paint. The icon and text go where
// vyrwidgets::PlaceContent of the shared header puts them.
//
// The push button's behaviour: a press with the mouse takes the capture
// and looks pressed while the pointer stays over the button; releasing it
// there notifies BN_CLICKED. The space key presses it and releasing the
// key notifies. BM_CLICK notifies at once. A disabled button notifies
// nothing. The dialog manager learns from WM_GETDLGCODE whether it is the
// default push button and moves that look with BM_SETSTYLE.
#if defined(_WIN32)

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <new>

#include "runtime/vyrwidgets/VyrWidgetsApi.h"

namespace {

HINSTANCE g_hModule = nullptr;
ATOM g_atom = 0;

constexpr LONG_PTR kTypeMask = 0x0F;

struct ButtonState {
  bool flat = false;
  uint32_t placement = vyrwidgets::kIconLeft;
  int32_t gap = vyrwidgets::kDefaultGap;
  HICON icon = nullptr;
  vyrwidgets::Extent iconSize;
  HFONT font = nullptr;
  bool focused = false;
  bool mouseDown = false;    // a mouse press holds the capture
  bool mouseInside = false;  // the pointer of that press is over the button
  bool keyDown = false;      // the space key is held
  bool stateSet = false;     // BM_SETSTATE asked for the pressed look
};

ButtonState* StateOf(HWND window) { return reinterpret_cast<ButtonState*>(GetWindowLongPtrA(window, 0)); }

bool LooksPressed(const ButtonState& state) {
  return (state.mouseDown && state.mouseInside) || state.keyDown || state.stateSet;
}

bool IsDefaultButton(HWND window) { return (GetWindowLongPtrA(window, GWL_STYLE) & kTypeMask) == BS_DEFPUSHBUTTON; }

void NotifyClicked(HWND window) {
  if (!IsWindowEnabled(window)) return;
  SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

vyrwidgets::Extent IconExtent(HICON icon) {
  vyrwidgets::Extent size;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return size;
  BITMAP bitmap{};
  if (info.hbmColor != nullptr && GetObjectA(info.hbmColor, sizeof bitmap, &bitmap)) {
    size = {bitmap.bmWidth, bitmap.bmHeight};
  } else if (info.hbmMask != nullptr && GetObjectA(info.hbmMask, sizeof bitmap, &bitmap)) {
    size = {bitmap.bmWidth, bitmap.bmHeight / 2};  // a monochrome icon: its mask above its image
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return size;
}

RECT ToRect(const vyrwidgets::Box& box, int32_t shift) {
  return RECT{box.left + shift, box.top + shift, box.right + shift, box.bottom + shift};
}

void DrawFace(HDC dc, RECT frame, bool flat, bool pressed, bool isDefault) {
  FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNFACE));
  if (isDefault) {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&frame, -1, -1);
  }
  if (!flat) {
    DrawEdge(dc, &frame, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  } else if (pressed) {
    DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
  } else {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
  }
}

void DrawButton(HWND window, const ButtonState& state, HDC dc, const RECT& client) {
  const bool enabled = IsWindowEnabled(window) != FALSE;
  const bool pressed = LooksPressed(state);
  DrawFace(dc, client, state.flat, pressed, IsDefaultButton(window));

  char text[256];
  const int length = GetWindowTextA(window, text, sizeof text);
  HGDIOBJ previousFont =
      SelectObject(dc, state.font != nullptr ? static_cast<HGDIOBJ>(state.font) : GetStockObject(SYSTEM_FONT));
  RECT measured{0, 0, 0, 0};
  if (length > 0) DrawTextA(dc, text, length, &measured, DT_CALCRECT | DT_SINGLELINE);
  const vyrwidgets::Extent textSize{measured.right - measured.left, measured.bottom - measured.top};
  const vyrwidgets::Extent iconSize = state.icon != nullptr ? state.iconSize : vyrwidgets::Extent{};
  const vyrwidgets::ContentBoxes boxes = vyrwidgets::PlaceContent(
      {client.left, client.top, client.right, client.bottom}, iconSize, textSize, state.placement, state.gap);
  const int32_t shift = pressed ? 1 : 0;

  if (iconSize.cx > 0 && iconSize.cy > 0) {
    const RECT at = ToRect(boxes.icon, shift);
    if (enabled) {
      DrawIconEx(dc, at.left, at.top, state.icon, iconSize.cx, iconSize.cy, 0, nullptr, DI_NORMAL);
    } else {
      DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(state.icon), 0, at.left, at.top, iconSize.cx,
                 iconSize.cy, DST_ICON | DSS_DISABLED);
    }
  }
  if (length > 0) {
    RECT at = ToRect(boxes.text, shift);
    UINT format = DT_SINGLELINE;
    if (iconSize.cx <= 0) {
      format |= DT_CENTER | DT_VCENTER;
    } else if (state.placement == vyrwidgets::kIconAbove) {
      format |= DT_CENTER | DT_TOP;
    } else {
      format |= DT_LEFT | DT_VCENTER;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, text, length, &at, format);
  }
  SelectObject(dc, previousFont);
  if (state.focused) {
    RECT focus = client;
    InflateRect(&focus, -vyrwidgets::kFrameInset, -vyrwidgets::kFrameInset);
    DrawFocusRect(dc, &focus);
  }
}

void Paint(HWND window, const ButtonState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    DrawButton(window, state, memory, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  } else {
    DrawButton(window, state, dc, client);  // short of memory: drawn straight onto the window
  }
  if (memory != nullptr) DeleteDC(memory);
  EndPaint(window, &paint);
}

void Invalidate(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// A setting that takes the values first..last; another value is ignored.
LRESULT ReplaceInRange(HWND window, uint32_t& setting, LPARAM value, uint32_t last) {
  const uint32_t previous = setting;
  if (value < 0 || static_cast<uint64_t>(value) > last) return previous;
  setting = static_cast<uint32_t>(value);
  Invalidate(window);
  return previous;
}

LRESULT OnSetting(HWND window, ButtonState& state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case vyrwidgets::kSetFlat: {
      const bool previous = state.flat;
      state.flat = lParam != 0;
      Invalidate(window);
      return previous ? 1 : 0;
    }
    case vyrwidgets::kSetIconPlacement:
      return ReplaceInRange(window, state.placement, lParam, vyrwidgets::kIconAbove);
    case vyrwidgets::kSetIcon: {
      if (wParam != vyrwidgets::kIconImage) return 0;
      HICON previous = state.icon;
      state.icon = reinterpret_cast<HICON>(lParam);
      state.iconSize = IconExtent(state.icon);
      Invalidate(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case vyrwidgets::kRedrawNow:
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return 1;
    case vyrwidgets::kSetGap: {
      uint32_t gap = static_cast<uint32_t>(state.gap);
      const LRESULT previous = ReplaceInRange(window, gap, lParam, vyrwidgets::kMaxGap);
      state.gap = static_cast<int32_t>(gap);
      return previous;
    }
    default:
      return 0;
  }
}

// Ends a press without a click: the focus or the capture went elsewhere,
// or the button was disabled.
void CancelPress(HWND window, ButtonState& state) {
  const bool wasPressed = LooksPressed(state);
  state.keyDown = false;
  if (state.mouseDown) {
    state.mouseDown = false;
    ReleaseCapture();
  }
  if (wasPressed) Invalidate(window);
}

LRESULT OnMouse(HWND window, ButtonState& state, UINT message, LPARAM lParam) {
  RECT client;
  GetClientRect(window, &client);
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const bool inside = PtInRect(&client, at) != FALSE;
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!IsWindowEnabled(window)) return 0;
      if (GetFocus() != window) SetFocus(window);
      SetCapture(window);
      state.mouseDown = true;
      state.mouseInside = true;
      Invalidate(window);
      return 0;
    case WM_MOUSEMOVE:
      if (state.mouseDown && inside != state.mouseInside) {
        state.mouseInside = inside;
        Invalidate(window);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!state.mouseDown) return 0;
      state.mouseDown = false;  // before the capture goes, so WM_CAPTURECHANGED finds no press
      ReleaseCapture();
      Invalidate(window);
      if (inside) NotifyClicked(window);
      return 0;
    default:
      return 0;
  }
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
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      DrawButton(window, *state, reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam) != 0) Invalidate(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      Invalidate(window);
      return result;
    }
    case WM_ENABLE:
      if (wParam == 0) CancelPress(window, *state);
      Invalidate(window);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (IsDefaultButton(window) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE:
      SetWindowLongPtrA(window, GWL_STYLE,
                        (GetWindowLongPtrA(window, GWL_STYLE) & ~kTypeMask) |
                            (static_cast<LONG_PTR>(wParam) & kTypeMask));
      if (LOWORD(lParam) != 0) Invalidate(window);
      return 0;
    case BM_GETSTATE:
      return (LooksPressed(*state) ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      state->stateSet = wParam != 0;
      Invalidate(window);
      return 0;
    case BM_CLICK:
      NotifyClicked(window);
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      Invalidate(window);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      CancelPress(window, *state);
      Invalidate(window);
      return 0;
    case WM_CAPTURECHANGED:
      if (state->mouseDown) {
        state->mouseDown = false;
        Invalidate(window);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return OnMouse(window, *state, message, lParam);
    case WM_KEYDOWN:
      // A held key repeats its WM_KEYDOWN (bit 30 set): one press.
      if (wParam == VK_SPACE && IsWindowEnabled(window) && (lParam & (1 << 30)) == 0) {
        state->keyDown = true;
        Invalidate(window);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->keyDown) {
        state->keyDown = false;
        Invalidate(window);
        NotifyClicked(window);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case vyrwidgets::kSetFlat:
    case vyrwidgets::kSetIconPlacement:
    case vyrwidgets::kSetIcon:
    case vyrwidgets::kRedrawNow:
    case vyrwidgets::kSetGap:
      return OnSetting(window, *state, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void Register() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSA button{};
  button.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  button.lpfnWndProc = ButtonProc;
  button.cbWndExtra = sizeof(LONG_PTR);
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
