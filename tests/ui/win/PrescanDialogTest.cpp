// The prescan dialog under Wine, through its controller: the template, the
// texts of each mode, the value controls, the answers, the pane's messages,
// mirroring and resizing.
#ifdef _WIN32

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "ui/Dlg.h"
#include "ui/win/DialogTestSupport.h"

namespace {

using namespace dialogtest;

// A trackbar answers -1 for an index past its last tick, which ends the loop. Ranges used with
// this helper must therefore not put a tick at -1. The result is sorted so that the order in which
// the ticks were set does not matter.
std::vector<int32_t> TicksOf(HWND trackbar) {
  std::vector<int32_t> ticks;
  for (WPARAM i = 0;; ++i) {
    const auto tick = static_cast<int32_t>(SendMessageA(trackbar, TBM_GETTIC, i, 0));
    if (tick == -1) break;
    ticks.push_back(tick);
  }
  std::sort(ticks.begin(), ticks.end());
  return ticks;
}

// The control writes both bounds through the pointers, which works because the dialog runs in this
// process.
std::pair<int32_t, int32_t> SpinRange(HWND spin) {
  int32_t low = 0;
  int32_t high = 0;
  SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  return {low, high};
}

// The dialog's controls with an id (the size grip has none).
std::set<int> ControlIds(HWND dialog) {
  std::set<int> ids;
  // Walks the direct children only; the set makes the comparison independent of their z-order.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) != 0) ids.insert(GetDlgCtrlID(child));
  }
  return ids;
}

class PrescanDialogTest : public DialogFixture {};

TEST_F(PrescanDialogTest, TheTemplateHasItsFifteenControls) {
  ASSERT_NE(Open(), nullptr);
  const std::set<int> expected = {1, 1002, 1004, 1007, 1001, 1008, 1006, 1009, 1005, 1010, 1016, 1015, 1003, 2, 1000};
  EXPECT_EQ(ControlIds(dialog), expected);
  EXPECT_EQ(ClassOf(Item(1007)), "msctls_trackbar32");
  EXPECT_EQ(ClassOf(Item(1008)), "msctls_updown32");
  EXPECT_EQ(ClassOf(Item(1016)), "VyrDecoratedButtonClass");
  EXPECT_EQ(ClassOf(Item(1000)), "Button");
  // The button type is a number in the low style bits, not a single flag, so it is masked out and
  // compared as a whole.
  EXPECT_EQ(GetWindowLongPtrA(Item(1000), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_NE(GetPropA(dialog, CDlg::kObjectProperty), nullptr) << "the object is tied to the window while it is open";
  EXPECT_NE(GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(PrescanDialogTest, PrescanModeLosesSaveAndShowsTheHostsTexts) {
  ASSERT_NE(Open(), nullptr);
  Settings(1, 0, 100, 200);
  // The control is gone, not just hidden: a hidden one would still be found by its id.
  EXPECT_EQ(Item(1003), nullptr);
  // The brackets come from the test's host callback, so they prove that a text was asked of the
  // host and not left from the template.
  EXPECT_EQ(TextOf(dialog), "[Prescan]");
  EXPECT_EQ(TextOf(Item(1002)), "[You can adjust brightness and contrast here.]");
  EXPECT_EQ(TextOf(Item(1)), "[START]");
  EXPECT_EQ(TextOf(Item(2)), "[STOP]");
  EXPECT_EQ(TextOf(Item(1016)), "[Zoom in]");
  EXPECT_EQ(TextOf(Item(1015)), "[Zoom out]");
  EXPECT_EQ(TextOf(Item(1004)), "[&Brightness :]");
  EXPECT_EQ(TextOf(Item(1006)), "[&Contrast :]");
  EXPECT_EQ(TextOf(Item(1001)), "100");
  EXPECT_EQ(TextOf(Item(1005)), "200");
  // The trackbars must follow the values written into the edits.
  EXPECT_EQ(Send(1007, TBM_GETPOS), 100);
  EXPECT_EQ(Send(1009, TBM_GETPOS), 200);
}

TEST_F(PrescanDialogTest, AnErrorPageWithoutAdjustmentLosesTheEightValueControls) {
  ASSERT_NE(Open(), nullptr);
  Settings(0, 1);
  // Seven of the fifteen remain: the label, edit, trackbar and spin control of both values are
  // removed.
  const std::set<int> expected = {1, 1002, 1016, 1015, 1003, 2, 1000};
  EXPECT_EQ(ControlIds(dialog), expected);
  EXPECT_EQ(TextOf(dialog), "[Tarvolan]");
  // Two host texts, fetched separately and joined by a line break.
  EXPECT_EQ(TextOf(Item(1002)), "[A double paper-feed has occured.]\r\n[Will you continue scanning?]");
  // The doubled ampersand is how a button shows a literal one; a single one would mark a shortcut
  // key.
  EXPECT_EQ(TextOf(Item(1)), "[DISCARD && CONTINUE]");
  EXPECT_EQ(TextOf(Item(1003)), "[SAVE && CONTINUE]");
}

TEST_F(PrescanDialogTest, TheDefaultRangeHasTenTicksAndPageSize25) {
  g_host.brightnessMax = 255;
  g_host.brightnessMin = 1;
  ASSERT_NE(Open(), nullptr);
  // The span of 254 is cut into ten steps of 25.4 and each tick is rounded down: 1 + 3 * 25.4 =
  // 77.2 gives 77, and 1 + 9 * 25.4 = 229.6 gives 229. The maximum gets no tick of its own. The
  // page size is the same tenth, 25.
  const std::vector<int32_t> expected = {1, 26, 51, 77, 102, 128, 153, 178, 204, 229};
  for (int trackbar : {1007, 1009}) {
    EXPECT_EQ(TicksOf(Item(trackbar)), expected) << trackbar;
    EXPECT_EQ(Send(trackbar, TBM_GETPAGESIZE), 25);
    EXPECT_EQ(Send(trackbar, TBM_GETLINESIZE), 1);
    EXPECT_EQ(Send(trackbar, TBM_GETRANGEMIN), 1);
    EXPECT_EQ(Send(trackbar, TBM_GETRANGEMAX), 255);
  }
  EXPECT_EQ(SpinRange(Item(1008)), std::make_pair(1, 255));
  EXPECT_EQ(SpinRange(Item(1010)), std::make_pair(1, 255));
}

TEST_F(PrescanDialogTest, TheHostsRangesAreTakenAndAutoHasNoTicks) {
  // The host values must be set before Open, because the controls have their ranges as soon as it
  // returns. The fixture restores the defaults after each test.
  g_host.brightnessMax = 50;
  g_host.brightnessMin = -50;
  g_host.contrastMax = 0;
  g_host.contrastMin = 0;
  g_host.contrastEnabled = 0;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(SpinRange(Item(1008)), std::make_pair(-50, 50));
  // Here the span of 100 gives whole steps of 10, from -50 up to 40.
  EXPECT_EQ(TicksOf(Item(1007)), (std::vector<int32_t>{-50, -40, -30, -20, -10, 0, 10, 20, 30, 40}));
  EXPECT_EQ(TextOf(Item(1005)), "[Auto]");
  EXPECT_TRUE(TicksOf(Item(1009)).empty());
  EXPECT_FALSE(IsWindowEnabled(Item(1009)));
  EXPECT_FALSE(IsWindowEnabled(Item(1005)));
  EXPECT_TRUE(IsWindowEnabled(Item(1007)));
  // A range with a zero bound keeps the template's texts.
  Settings(1, 0, 7, 9);
  // The template's label has no space before the colon, unlike the host's key, so this shows that
  // it was not replaced. The contrast of 9 is not written either, while the brightness with its
  // usable range still takes the 7.
  EXPECT_EQ(TextOf(Item(1006)), "&Contrast:");
  EXPECT_EQ(TextOf(Item(1005)), "[Auto]");
  EXPECT_EQ(TextOf(Item(1001)), "7");
}

TEST_F(PrescanDialogTest, AReversedHostRangeIsTurnedSoTheEditSettles) {
  // The maximum is below the minimum on purpose. With the bounds left that way every number would
  // be below 200 or above 10, so no value could ever be in range.
  g_host.brightnessMax = 10;
  g_host.brightnessMin = 200;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(SpinRange(Item(1008)), std::make_pair(10, 200));
  // Replaces the whole text at once, in place of typing; 500 is then corrected to the upper bound
  // and the trackbar follows.
  SendMessageA(Item(1001), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("500"));
  EXPECT_EQ(TextOf(Item(1001)), "200");
  EXPECT_EQ(Send(1007, TBM_GETPOS), 200);
}

TEST_F(PrescanDialogTest, TypingPastTheRangeWritesItsBound) {
  ASSERT_NE(Open(), nullptr);
  Settings(1, 0);
  SendMessageA(Item(1001), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("300"));
  EXPECT_EQ(TextOf(Item(1001)), "255");
  EXPECT_EQ(Send(1007, TBM_GETPOS), 255);
  // Text without a number ends at the lower bound instead of leaving the edit unreadable.
  SendMessageA(Item(1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("no number"));
  EXPECT_EQ(TextOf(Item(1005)), "1");
  EXPECT_EQ(Send(1009, TBM_GETPOS), 1);
  // Seventeen digits do not fit into 32 bits; the value must still count as too large and not wrap
  // to some number inside the range.
  SendMessageA(Item(1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("99999999999999999"));
  EXPECT_EQ(TextOf(Item(1005)), "255");
}

TEST_F(PrescanDialogTest, StopKeepsTheDialogAndTheNextExchangeReportsIt) {
  ASSERT_NE(Open(), nullptr);
  // An error page is needed here, because prescan mode removes the save button that is clicked
  // below.
  PRESCANDIALOGDATA data = Settings(0, 1);
  bool answered = true;
  controller->ExchangePrescanDialogData(data, answered);
  EXPECT_FALSE(answered) << "nothing pressed yet";
  // Save is clicked before stop, but the stop is reported first. Each exchange hands over one
  // answer and uses it up, so the save waits for the second exchange and the third finds nothing.
  Send(1003, BM_CLICK);
  Send(2, BM_CLICK);
  EXPECT_TRUE(IsWindow(dialog)) << "STOP does not end the dialog";
  controller->ExchangePrescanDialogData(data, answered);
  EXPECT_TRUE(answered);
  EXPECT_EQ(data.bCancel, 1u);
  EXPECT_EQ(data.bSave, 0u) << "the stop first";
  controller->ExchangePrescanDialogData(data, answered);
  EXPECT_TRUE(answered);
  EXPECT_EQ(data.bSave, 1u);
  controller->ExchangePrescanDialogData(data, answered);
  EXPECT_FALSE(answered);
  EXPECT_EQ(SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_EXCHANGE, 0, 0), 0) << "a null record";
  // A null record must be ignored here too; the test only has to get past this message with the
  // dialog alive.
  SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_SETTINGS, 0, 0);
  controller->ClosePrescanDialog();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(controller->HasDialog());
}

TEST_F(PrescanDialogTest, ExchangedValuesComeBackInHostUnits) {
  ASSERT_NE(Open(), nullptr);
  PRESCANDIALOGDATA data = Settings(1, 0, 100, 120);
  SendMessageA(Item(1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("140"));
  bool answered = false;
  controller->ExchangePrescanDialogData(data, answered);
  // No button was pressed: a changed value alone counts as an answer, and bContinue stays 0.
  EXPECT_TRUE(answered);
  EXPECT_EQ(data.nContrast, 140);
  EXPECT_EQ(data.nBrightness, 100);
  EXPECT_EQ(data.bContinue, 0u);
  // A value is reported once and then becomes the one that later edits are compared with.
  controller->ExchangePrescanDialogData(data, answered);
  EXPECT_FALSE(answered) << "the same value again";
}

// A bilevel page of flavour 0 with a known pattern.
std::unique_ptr<CVyrImageRasterAndInformation> BilevelPage(int32_t width, int32_t height, uint8_t pattern) {
  // Returns null if the image cannot be created, so callers must check before use.
  auto page = std::make_unique<CVyrImageRasterAndInformation>();
  VYRIMAGEINFO info{};
  info.lWidth = width;
  info.lHeight = height;
  info.lBps = 1;
  info.lSpp = 1;
  info.lXResolution = info.lYResolution = 200;
  if (!page->CreateImageEx(&info)) return nullptr;
  // Fills the whole buffer, any line padding included, so its first and last byte can both be
  // checked.
  std::fill_n(page->GetPtr(), page->GetSize(), pattern);
  return page;
}

TEST_F(PrescanDialogTest, ABilevelPageOfFlavourZeroIsInvertedOnce) {
  ASSERT_NE(Open(), nullptr);
  auto page = BilevelPage(64, 32, 0x0F);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_REDRAW, 0, 0), 0) << "nothing shown yet";
  controller->SetPrescanImage(page.get());
  // The controller changes the caller's page in place. The flavour goes from 0 to 1 with the bits,
  // and that is what keeps a second call from turning F0h back into 0Fh.
  EXPECT_EQ(page->GetPixelFlavor(), 1u);
  EXPECT_EQ(page->GetPtr()[0], 0xF0);
  // The last byte shows that the inversion ran to the end of the buffer.
  EXPECT_EQ(page->GetPtr()[page->GetSize() - 1], 0xF0);
  controller->SetPrescanImage(page.get());
  EXPECT_EQ(page->GetPtr()[0], 0xF0) << "not inverted again";
  EXPECT_EQ(SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_REDRAW, 0, 0), 1);
}

TEST_F(PrescanDialogTest, ANullOrSixteenBitPageIsRefused) {
  ASSERT_NE(Open(), nullptr);
  // 87 is the Windows error code for an invalid parameter. The refused page is not kept, so the
  // redraw below still has nothing to show.
  EXPECT_EQ(SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_SETIMAGE, 0, 0), 87);
  EXPECT_EQ(SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_REDRAW, 0, 0), 0);
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(20, 20, 16));
  // The cast to the base class comes first because a message carries only a bare number: the
  // receiver cannot adjust the pointer from the derived class itself.
  EXPECT_EQ(SendMessageA(dialog, CVyrPrescanController::WM_PRESCAN_SETIMAGE, 0,
                         reinterpret_cast<LPARAM>(static_cast<CVyrImageRaster*>(&page))),
            87);
}

TEST_F(PrescanDialogTest, DisablingTheViewDisablesZoomAndPane) {
  ASSERT_NE(Open(), nullptr);
  controller->EnablePrescanView(false);
  // The change may arrive after the call has returned, so the test waits for the pane. The zoom
  // buttons are then read once without waiting, which requires that they change no later than the
  // pane.
  EXPECT_TRUE(Eventually([&] { return !IsWindowEnabled(Item(1000)); }));
  EXPECT_FALSE(IsWindowEnabled(Item(1016)));
  EXPECT_FALSE(IsWindowEnabled(Item(1015)));
  EXPECT_TRUE(IsWindowEnabled(Item(1))) << "the answers stay";
  controller->EnablePrescanView(true);
  EXPECT_TRUE(Eventually([&] { return IsWindowEnabled(Item(1000)) != FALSE; }));
  EXPECT_TRUE(IsWindowEnabled(Item(1016)));
}

bool Mirrored(HWND window) { return (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

TEST_F(PrescanDialogTest, AnArabicHostMirrorsEveryChildButThePane) {
  g_host.language = 0x0401;
  // 104 bytes is the smallest record from which the host's language is taken; the next test uses
  // one byte less.
  ASSERT_NE(Open(104), nullptr);
  EXPECT_TRUE(Mirrored(dialog));
  for (int id : ControlIds(dialog)) {
    // The pane is left out because a mirrored layout would also flip the picture drawn in it.
    EXPECT_EQ(Mirrored(Item(id)), id != 1000) << "control " << id;
  }
}

TEST_F(PrescanDialogTest, AHostRecordOf103BytesMirrorsNothing) {
  g_host.language = 0x0401;
  ASSERT_NE(Open(103), nullptr);
  EXPECT_FALSE(Mirrored(dialog));
  for (int id : ControlIds(dialog)) EXPECT_FALSE(Mirrored(Item(id))) << "control " << id;
}

RECT ChildRect(HWND dialog, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The two points are the corners of the rectangle. In the dialog's client coordinates the result
  // does not depend on where the dialog stands on the screen.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST_F(PrescanDialogTest, AResizeMovesTheRightColumnAndStretchesThePane) {
  ASSERT_NE(Open(), nullptr);
  const RECT start = ChildRect(dialog, Item(1));
  const RECT pane = ChildRect(dialog, Item(1000));
  const RECT description = ChildRect(dialog, Item(1002));
  RECT window{};
  GetWindowRect(dialog, &window);
  // The frame keeps its size, so the client area grows by the same 120 and 60. The zero position
  // is ignored because of SWP_NOMOVE, and the dialog has handled the new size when the call
  // returns.
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + 120, window.bottom - window.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  const RECT startAfter = ChildRect(dialog, Item(1));
  const RECT paneAfter = ChildRect(dialog, Item(1000));
  EXPECT_EQ(startAfter.left, start.left + 120);
  EXPECT_EQ(startAfter.top, start.top) << "the column moves sideways only";
  // The position of 1016 stands on both sides, so this holds exactly when the brightness label and
  // START still share their left edge.
  EXPECT_EQ(ChildRect(dialog, Item(1016)).left - ChildRect(dialog, Item(1004)).left,
            ChildRect(dialog, Item(1016)).left - startAfter.left)
      << "the whole column moves together";
  EXPECT_EQ(paneAfter.left, pane.left);
  EXPECT_EQ(paneAfter.top, pane.top);
  // The left and top edges stay, so the pane takes up the whole growth in both directions.
  EXPECT_EQ(paneAfter.right, pane.right + 120);
  EXPECT_EQ(paneAfter.bottom, pane.bottom + 60);
  EXPECT_EQ(ChildRect(dialog, Item(1002)).left, description.left) << "the left column stays";
}

}  // namespace

#endif
