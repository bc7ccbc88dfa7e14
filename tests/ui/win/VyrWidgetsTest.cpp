// The control library: what loading it registers and unloading removes,
// and its decorated push button: its clicks from the mouse, the space key
// and BM_CLICK (none while disabled), its settings and their bounds, the
// dialog manager's default-button protocol, and its looks read back from
// the screen.
#ifdef _WIN32

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/vyrwidgets/VyrWidgetsApi.h"
#include "ui/win/DialogTestSupport.h"

namespace {

using dialogtest::ReadClient;
using dialogtest::Screenshot;

// Loads and unloads the control library and drives its decorated button with window messages,
// judging it by the notifications its parent gets, by the answers to the messages and by pixels
// read from the screen. The fixture makes a fresh parent and button for each of its tests, and
// ParentProc records clicks in globals that SetUp clears. Messages are sent, not posted, so their
// effect can be checked on the next line. The library must not be loaded when a test begins, so no
// test may leave a window or a reference behind.
bool Registered(const char* name) {
  WNDCLASSA info{};
  return GetClassInfoA(GetModuleHandleA(nullptr), name, &info) != 0;
}

// Globals, because the window procedure is a plain function without access to the fixture.
int g_clicks = 0;
int g_clickedId = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    ++g_clicks;
    g_clickedId = LOWORD(wParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int kButtonId = 1016;
// Bit 30 of lParam tells that the key was already down before the message. The low word is the
// repeat count, hence 1 | kRepeat where it is sent.
constexpr LPARAM kRepeat = LPARAM{1} << 30;  // WM_KEYDOWN of a held key

// The library loaded for a test, with a parent window and one decorated
// button in it; both go, and the library is freed, at the test's end.
class DecoratedButton : public ::testing::Test {
 protected:
  // A failed assertion leaves SetUp early, but TearDown still runs, which is why the handles start
  // as null and are checked there.
  void SetUp() override {
    ASSERT_EQ(GetModuleHandleA("vyrwidgets.dll"), nullptr) << "a dialog of an earlier test still holds it";
    library = LoadLibraryA("vyrwidgets.dll");  // the copy beside the test program
    ASSERT_NE(library, nullptr);
    WNDCLASSA parentClass{};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    // A window class accepts a system colour index plus one in place of a brush handle, so there
    // is no brush to delete.
    parentClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    parentClass.lpszClassName = "VyrWidgetsTestParent";
    RegisterClassA(&parentClass);
    parent = CreateWindowExA(0, "VyrWidgetsTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    // This works only after LoadLibraryA, since loading the library is what registers the button's
    // class.
    button = CreateWindowExA(0, vyrwidgets::kDecoratedButtonClass, "IN", WS_CHILD | WS_VISIBLE, 10, 10, 120, 60,
                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)),
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(button, nullptr) << "another module's window of the global class";
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    g_clicks = 0;
    g_clickedId = 0;
  }
  void TearDown() override {
    // Destroying the parent destroys the button with it. This has to come before FreeLibrary, or a
    // window would remain whose procedure lies in unloaded code, and before UnregisterClassA,
    // which fails while a window of the class exists.
    if (parent != nullptr) DestroyWindow(parent);
    UnregisterClassA("VyrWidgetsTestParent", GetModuleHandleA(nullptr));
    if (library != nullptr) {
      EXPECT_TRUE(FreeLibrary(library));
    }
  }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageA(button, message, wParam, lParam);
  }
  // The button as it shows once it has painted.
  Screenshot Shot() const {
    Send(vyrwidgets::kRedrawNow, 0, 1);
    return ReadClient(button);
  }

  HMODULE library = nullptr;
  HWND parent = nullptr;
  HWND button = nullptr;
};

// Loads the library itself instead of using the fixture, because it has to look at the class
// before the load and after the release.
TEST(VyrWidgets, LoadingRegistersTheClassesAndUnloadingRemovesTheButton) {
  ASSERT_EQ(GetModuleHandleA("vyrwidgets.dll"), nullptr) << "a dialog of an earlier test still holds it";
  ASSERT_FALSE(Registered(vyrwidgets::kDecoratedButtonClass));
  HMODULE library = LoadLibraryA("vyrwidgets.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(Registered(vyrwidgets::kDecoratedButtonClass));
  EXPECT_TRUE(Registered(TRACKBAR_CLASSA));
  EXPECT_TRUE(Registered(UPDOWN_CLASSA));
  // Its interface is the class and the messages: it exports no function.
  EXPECT_EQ(GetProcAddress(library, "DllMain"), nullptr);
  ASSERT_TRUE(FreeLibrary(library));
  // The handle is gone only if the reference taken above was the last one.
  EXPECT_EQ(GetModuleHandleA("vyrwidgets.dll"), nullptr);
  EXPECT_FALSE(Registered(vyrwidgets::kDecoratedButtonClass));
}

// ---------------------------------------------------------------- clicks

TEST_F(DecoratedButton, EachWayOfPressingNotifiesOneClick) {
  char text[16] = {};
  GetWindowTextA(button, text, sizeof text);
  EXPECT_STREQ(text, "IN");

  Send(BM_CLICK);
  EXPECT_EQ(g_clicks, 1);
  EXPECT_EQ(g_clickedId, kButtonId);
  // The positions are client coordinates of the button, which is 120 by 60: (10, 10) lies on it,
  // while the release at x = 500 further down is well past its right edge.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(g_clicks, 2) << "a press released over the button";
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  Send(WM_LBUTTONUP, 0, MAKELPARAM(500, 10));
  EXPECT_EQ(g_clicks, 2) << "released elsewhere";
  Send(WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_EQ(g_clicks, 2) << "the click comes with the key's release";
  Send(WM_KEYDOWN, VK_SPACE, 1 | kRepeat);
  Send(WM_KEYUP, VK_SPACE, 1);
  EXPECT_EQ(g_clicks, 3) << "a held space key is one click";
  Send(WM_KEYUP, VK_SPACE, 1);
  EXPECT_EQ(g_clicks, 3) << "a release without its press";
  Send(WM_KEYDOWN, VK_RETURN, 1);
  Send(WM_KEYUP, VK_RETURN, 1);
  EXPECT_EQ(g_clicks, 3) << "Enter belongs to the dialog manager";
}

TEST_F(DecoratedButton, ADisabledButtonNotifiesNothing) {
  // Windows keeps mouse and keyboard input from a disabled window, but sent messages still reach
  // its procedure, so the button has to refuse them itself.
  EnableWindow(button, FALSE);
  Send(BM_CLICK);
  Send(WM_KEYDOWN, VK_SPACE, 1);
  Send(WM_KEYUP, VK_SPACE, 1);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(g_clicks, 0);
  // A press under way when the button is disabled is dropped.
  EnableWindow(button, TRUE);
  Send(WM_KEYDOWN, VK_SPACE, 1);
  EnableWindow(button, FALSE);
  // The button is enabled again before the key's release, so the missing click can only come from
  // the dropped press and not from the button being disabled at that moment.
  EnableWindow(button, TRUE);
  Send(WM_KEYUP, VK_SPACE, 1);
  EXPECT_EQ(g_clicks, 0);
}

TEST_F(DecoratedButton, TheStateTellsAPressAndTheFocus) {
  EXPECT_EQ(Send(BM_GETSTATE), 0);
  SetFocus(button);
  EXPECT_EQ(Send(BM_GETSTATE), BST_FOCUS);
  Send(WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_EQ(Send(BM_GETSTATE), BST_FOCUS | BST_PUSHED);
  SetFocus(parent);
  EXPECT_EQ(Send(BM_GETSTATE), 0) << "losing the focus ends the press";
  Send(WM_KEYUP, VK_SPACE, 1);
  EXPECT_EQ(g_clicks, 0);
}

TEST_F(DecoratedButton, TheDialogManagerMovesTheDefaultLookWithTheStyle) {
  // The mask leaves only the two default-button flags, so other bits of the dialog code do not
  // affect the comparison.
  EXPECT_EQ(Send(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_UNDEFPUSHBUTTON);
  Send(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(Send(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_DEFPUSHBUTTON);
  // WS_VISIBLE shares the style value with the button type and would be lost if BM_SETSTYLE
  // replaced the whole value.
  EXPECT_NE(GetWindowLongPtrA(button, GWL_STYLE) & WS_VISIBLE, 0) << "only the button type changed";
  Send(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(Send(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_UNDEFPUSHBUTTON);
}

// ---------------------------------------------------------------- settings

struct SettingCase {
  const char* name;
  UINT message;
  LPARAM start;  // the setting in force when the button is made
  std::vector<LPARAM> taken;
  std::vector<LPARAM> ignored;
};

class Settings : public DecoratedButton, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(Settings, AnswerThePreviousSettingAndIgnoreValuesOutOfRange) {
  const SettingCase& row = GetParam();
  // Each answer is the setting before the message, so the next send also proves what the last one
  // stored. For the gap, 4 answers the default, then 65, -1 and 1000 each answer 4, and the
  // following 0 still answers 4.
  LPARAM current = row.start;
  for (LPARAM value : row.taken) {
    EXPECT_EQ(Send(row.message, 0, value), current) << value;
    current = value;
    for (LPARAM bad : row.ignored) EXPECT_EQ(Send(row.message, 0, bad), current) << bad << " is ignored";
  }
}

// The values sit on both sides of the limits: a gap of 64 is taken and 65 ignored, a placement of
// 2 is taken and 3 ignored. The placement 0x10002 has 2 in its low word, so it would be taken if
// only 16 bits were looked at.
INSTANTIATE_TEST_SUITE_P(
    Messages, Settings,
    ::testing::Values(SettingCase{"Flat", vyrwidgets::kSetFlat, 0, {1, 0, 1}, {}},
                      SettingCase{"IconPlacement", vyrwidgets::kSetIconPlacement, 0, {2, 1, 0, 2}, {3, -1, 0x10002}},
                      SettingCase{"Gap", vyrwidgets::kSetGap, vyrwidgets::kDefaultGap, {4, 0, 64, 17},
                                  {65, -1, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoratedButton, TheIconIsReplacedClearedAndOnlyForItsImageSlot) {
  // Icons loaded with a null instance are shared system icons and must not be destroyed, so the
  // test has nothing to release.
  HICON first = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  HICON second = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING));
  EXPECT_EQ(Send(vyrwidgets::kSetIcon, vyrwidgets::kIconImage, reinterpret_cast<LPARAM>(first)), 0);
  EXPECT_EQ(Send(vyrwidgets::kSetIcon, 0, reinterpret_cast<LPARAM>(second)), 0) << "another slot changes nothing";
  // The answer is the first icon, which shows that the message for slot 0 did not store the second
  // one.
  EXPECT_EQ(Send(vyrwidgets::kSetIcon, vyrwidgets::kIconImage, reinterpret_cast<LPARAM>(second)),
            reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(Send(vyrwidgets::kSetIcon, vyrwidgets::kIconImage, 0), reinterpret_cast<LRESULT>(second));
  EXPECT_EQ(Send(vyrwidgets::kSetIcon, vyrwidgets::kIconImage, 0), 0) << "cleared";
  // A button whose icon was cleared can still be redrawn.
  EXPECT_EQ(Send(vyrwidgets::kRedrawNow, 0, 1), 1);
}

// ---------------------------------------------------------------- looks

uint32_t Colour(int index) {
  // A COLORREF keeps red in its low byte, while a screenshot pixel has it in bits 16 to 23. Pure
  // red, 0x0000FF as a COLORREF, becomes 0xFF0000 here.
  const COLORREF c = GetSysColor(index);
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

int CountOf(const Screenshot& shot, uint32_t colour) {
  int count = 0;
  for (uint32_t pixel : shot.pixels) count += pixel == colour ? 1 : 0;
  return count;
}

bool SameShot(const Screenshot& a, const Screenshot& b) { return a.width == b.width && a.pixels == b.pixels; }

// The darkest pixel inside the frame, as the sum of its three samples:
// the text's colour (its strokes' cores, however the font is smoothed).
int DarkestInside(const Screenshot& shot) {
  // Starts at the sum of white, 765, which is also the result when the inset leaves no pixel to
  // look at.
  int darkest = 3 * 255;
  // The frame and one more pixel are left out, so that a dark border is not taken for text.
  const int inset = vyrwidgets::kFrameInset + 1;
  for (int y = inset; y < shot.height - inset; ++y) {
    for (int x = inset; x < shot.width - inset; ++x) {
      const uint32_t p = shot.At(x, y);
      darkest = std::min(darkest, static_cast<int>((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF)));
    }
  }
  return darkest;
}

// The same sum as in DarkestInside, so the two can be compared. Different colours can share a sum:
// 0x010000 and 0x000001 both give 1.
int Brightness(uint32_t colour) { return static_cast<int>((colour >> 16) + ((colour >> 8) & 0xFF) + (colour & 0xFF)); }

TEST_F(DecoratedButton, PressedFocusedDefaultAndDisabledEachLookTheirOwn) {
  SetWindowTextA(button, "Zoom in");
  // The focus goes to the parent first, since a focused button looks different and this shot is
  // the reference for the ones below.
  SetFocus(parent);
  const Screenshot normal = Shot();
  ASSERT_EQ(normal.width, 120);
  EXPECT_EQ(normal.At(6, 6), Colour(COLOR_BTNFACE));
  EXPECT_EQ(DarkestInside(normal), Brightness(Colour(COLOR_BTNTEXT))) << "the text";
  EXPECT_NE(normal.At(0, 0), Colour(COLOR_WINDOWFRAME)) << "not the default button";

  Send(WM_KEYDOWN, VK_SPACE, 1);
  const Screenshot pressed = Shot();
  EXPECT_FALSE(SameShot(normal, pressed)) << "pressed";
  Send(WM_KEYUP, VK_SPACE, 1);
  // The released button must match the reference pixel for pixel, so nothing of the pressed look
  // may stay behind.
  EXPECT_TRUE(SameShot(normal, Shot())) << "released";

  SetFocus(button);
  const Screenshot focused = Shot();
  EXPECT_FALSE(SameShot(normal, focused)) << "focused";
  // Each look is undone before the next is set, so that a shot shows one state at a time.
  SetFocus(parent);

  Send(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  const Screenshot byDefault = Shot();
  EXPECT_EQ(byDefault.At(0, 0), Colour(COLOR_WINDOWFRAME)) << "the default button's border";
  // The corner opposite (0, 0) of the 120 by 60 button, so the border has to reach both ends.
  EXPECT_EQ(byDefault.At(119, 59), Colour(COLOR_WINDOWFRAME));
  Send(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);

  EnableWindow(button, FALSE);
  const Screenshot disabled = Shot();
  EXPECT_EQ(DarkestInside(disabled), Brightness(Colour(COLOR_GRAYTEXT))) << "the text is grey";
  // Equal sums alone do not prove the colour, so at least one pixel must be exactly the grey text
  // colour.
  EXPECT_GT(CountOf(disabled, Colour(COLOR_GRAYTEXT)), 0);
}

TEST_F(DecoratedButton, TheFlatLookHasAThinBorderInPlaceOfTheRaisedFrame) {
  SetFocus(parent);
  const Screenshot raised = Shot();
  Send(vyrwidgets::kSetFlat, 0, 1);
  const Screenshot flat = Shot();
  // Row 30 is half the button's height, away from the corners, so x = 0 and x = 1 cross the left
  // edge alone.
  EXPECT_EQ(flat.At(0, 30), Colour(COLOR_BTNSHADOW));
  EXPECT_EQ(flat.At(1, 30), Colour(COLOR_BTNFACE)) << "one pixel of border";
  EXPECT_NE(raised.At(1, 30), Colour(COLOR_BTNFACE)) << "the raised frame is two pixels deep";
}

}  // namespace

#endif
