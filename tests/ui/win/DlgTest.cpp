// The dialog base on the continue-scan box's template: which messages reach
// the object, the standard ids, centring, and the window property.
#ifdef _WIN32

#include "ui/Dlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/VyrUiResources.h"

namespace {

constexpr UINT kProbe = WM_APP + 1;  // posted to itself: the test's turn

// Records the messages that reach the object and drives the dialog from inside its modal loop,
// since Run does not return until the dialog has ended.
class RecordingDlg : public CDlg {
 public:
  int GetTemplateId() const override { return IDD_VYR_CONTINUE_SCAN_BOX; }
  BOOL IsCentered() const override { return centred; }
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override {
    propertyAtInit = GetPropA(m_hWnd, kObjectProperty) == this;
    // Posted rather than sent, so the probe is handled only after the initialisation has returned.
    PostMessageA(m_hWnd, kProbe, 0, 0);
    return CDlg::OnInitDialog(wParam, lParam);
  }
  // Does not call the base, so a click on OK leaves the dialog open for the probe's last click.
  void OnOK() override { ++oks; }
  INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    if (message == kProbe) {
      // Taken while the window exists; the test compares it after Run has returned.
      GetWindowRect(m_hWnd, &window);
      // Clicks that the base ignores, then one it does not.
      SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(1013, BN_CLICKED), 0);
      SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_SETFOCUS), 0);
      SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // Must come last, because it ends the dialog.
      SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(endWith, BN_CLICKED), 0);
      return TRUE;
    }
    return CDlg::WindowProc(message, wParam, lParam);
  }

  BOOL centred = TRUE;
  WORD endWith = IDNO;
  bool propertyAtInit = false;
  int oks = 0;
  RECT window{};
  std::vector<UINT> seen;
};

bool Saw(const RecordingDlg& dlg, UINT message) {
  for (UINT m : dlg.seen) {
    if (m == message) return true;
  }
  return false;
}

TEST(Dlg, TheStandardIdsEndTheDialogAndNothingReachesTheObjectOutsideItsLife) {
  // IDOK is not in the list because the override above keeps it from ending the dialog.
  for (WORD id : {WORD{IDCANCEL}, WORD{IDYES}, WORD{IDNO}}) {
    RecordingDlg dlg;
    dlg.endWith = id;
    EXPECT_EQ(dlg.Run(), id);
    EXPECT_TRUE(dlg.propertyAtInit);
    EXPECT_EQ(dlg.seen.front(), static_cast<UINT>(WM_INITDIALOG)) << "nothing before it: WM_SETFONT, WM_SIZE";
    EXPECT_FALSE(Saw(dlg, WM_SETFONT));
    EXPECT_EQ(dlg.oks, 1) << "one BN_CLICKED of IDOK; another id and another code do nothing";
    EXPECT_TRUE(Saw(dlg, WM_DESTROY));
    // Windows sends WM_NCDESTROY after WM_DESTROY, so its absence shows that the object was
    // already detached.
    EXPECT_FALSE(Saw(dlg, WM_NCDESTROY)) << "the property went with WM_DESTROY";
  }
}

TEST(Dlg, ADialogThatAsksIsCentredOnTheDesktop) {
  RecordingDlg dlg;
  EXPECT_EQ(dlg.Run(), IDNO);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  const RECT& w = dlg.window;
  // Half of the free space: a 400 pixel wide dialog on a 1024 pixel desktop starts at 312.
  EXPECT_EQ(w.left, ((desktop.right - desktop.left) - (w.right - w.left)) / 2);
  EXPECT_EQ(w.top, ((desktop.bottom - desktop.top) - (w.bottom - w.top)) / 2);
}

TEST(Dlg, AMissingTemplateIsNoDialog) {
  class Missing : public RecordingDlg {
    int GetTemplateId() const override { return 4711; }
  } dlg;
  // No window is made, so Run returns -1 and the object sees no message.
  EXPECT_EQ(dlg.Run(), -1);
  EXPECT_TRUE(dlg.seen.empty());
}

}  // namespace

#endif
