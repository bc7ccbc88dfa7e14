// The control library: what loading it registers and unloading removes,
// and its decorated push button.
#ifdef _WIN32

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "runtime/vyrwidgets/VyrWidgetsApi.h"

namespace {

bool Registered(const char* name) {
  WNDCLASSA info{};
  return GetClassInfoA(GetModuleHandleA(nullptr), name, &info) != 0;
}

struct Clicks {
  int count = 0;
  int id = 0;
};
Clicks g_clicks;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    ++g_clicks.count;
    g_clicks.id = LOWORD(wParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(VyrWidgets, LoadingRegistersTheClassesAndUnloadingRemovesTheButton) {
  ASSERT_EQ(GetModuleHandleA("vyrwidgets.dll"), nullptr) << "a dialog of an earlier test still holds it";
  ASSERT_FALSE(Registered(vyrwidgets::kDecoratedButtonClass));
  // The copy beside the test program.
  HMODULE library = LoadLibraryA("vyrwidgets.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(Registered(vyrwidgets::kDecoratedButtonClass));
  EXPECT_TRUE(Registered(TRACKBAR_CLASSA));
  EXPECT_TRUE(Registered(UPDOWN_CLASSA));

  WNDCLASSA parentClass{};
  parentClass.lpfnWndProc = ParentProc;
  parentClass.hInstance = GetModuleHandleA(nullptr);
  parentClass.lpszClassName = "VyrWidgetsTestParent";
  RegisterClassA(&parentClass);
  HWND parent = CreateWindowExA(0, "VyrWidgetsTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  HWND button = CreateWindowExA(0, vyrwidgets::kDecoratedButtonClass, "IN", WS_CHILD | WS_VISIBLE, 0, 0, 80, 30,
                                parent, reinterpret_cast<HMENU>(1016), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(button, nullptr) << "another module's window of the global class";
  char text[16] = {};
  GetWindowTextA(button, text, sizeof text);
  EXPECT_STREQ(text, "IN");

  g_clicks = {};
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(g_clicks.count, 1);
  EXPECT_EQ(g_clicks.id, 1016);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(g_clicks.count, 2) << "a press released over the button";
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(500, 10));
  EXPECT_EQ(g_clicks.count, 2) << "released elsewhere";
  EnableWindow(button, FALSE);
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(g_clicks.count, 2) << "a disabled button is not clicked";

  // Each setting answers the one it replaced.
  for (UINT message : {vyrwidgets::kSetFrame, vyrwidgets::kSetTextPlace, vyrwidgets::kShowIcon,
                       vyrwidgets::kSetMargin}) {
    SendMessageA(button, message, 0, 7);
    EXPECT_EQ(SendMessageA(button, message, 0, 3), 7) << std::hex << message;
  }
  HICON icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  EXPECT_EQ(SendMessageA(button, vyrwidgets::kSetIcon, vyrwidgets::kIconNormalState, reinterpret_cast<LPARAM>(icon)),
            0);
  EXPECT_EQ(SendMessageA(button, vyrwidgets::kSetIcon, vyrwidgets::kIconNormalState, 0),
            reinterpret_cast<LRESULT>(icon));
  DestroyWindow(parent);
  UnregisterClassA("VyrWidgetsTestParent", GetModuleHandleA(nullptr));

  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleA("vyrwidgets.dll"), nullptr);
  EXPECT_FALSE(Registered(vyrwidgets::kDecoratedButtonClass));
}

}  // namespace

#endif
