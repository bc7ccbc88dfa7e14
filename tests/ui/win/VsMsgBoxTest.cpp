// The continue-scan box under Wine: asked by a scanner object over the
// simulator on a thread of its own, as the scanner thread asks it, with
// the host's texts in brackets. Its texts and buttons, its place, its
// system menu, the answers of its buttons, of Esc, of the scanner's panel
// and of the host's abort; a host without texts, an Arabic host, and the
// other button types of the system's message box.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "korrix/VyrVSKorrix.h"
#include "ui/VsMsgBox.h"
#include "ui/VyrContinueScanBoxFactory.h"
#include "ui/VyrUiResources.h"
#include "ui/win/DialogTestSupport.h"

namespace {

using namespace dialogtest;

constexpr uint32_t kJam = 0x8000;  // 3/80h/00h
const scansim::Bytes kStart = {0x80, 0, 0, 0, 0, 0, 0, 0};
const scansim::Bytes kStop = {0x40, 0, 0, 0, 0, 0, 0, 0};

// The scanner object of the product, with the user interface's box and a
// way to set the host's abort as an unload does.
class AskingScanner : public CVyrVSKorrix {
 public:
  static VyrScanThreadParts WithTheBox() {
    VyrScanThreadParts parts;
    parts.continueScanBox = &::CreateContinueScanBox;  // the user interface's maker
    return parts;
  }
  AskingScanner() : CVyrVSKorrix(WithTheBox()) {}
  void SetAbort(bool on) { m_bAbortScan = on; }
};

// The first visible dialog window of a thread.
HWND DialogOfThread(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM result) -> BOOL {
        if (ClassOf(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs a question on a thread of its own and finds its window.
class Asker {
 public:
  template <typename Question>
  explicit Asker(Question question)
      : m_thread([this, question] {
          m_threadId = GetCurrentThreadId();
          m_answer = static_cast<int32_t>(question());
          m_done = true;
        }) {}
  // A question a failed test left open is ended (as Esc would), so the
  // thread can be joined.
  ~Asker() {
    if (!m_thread.joinable()) return;
    while (!m_done) {
      if (HWND box = m_threadId != 0 ? DialogOfThread(m_threadId) : nullptr) {
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      Sleep(10);
    }
    m_thread.join();
  }
  // The box once it shows, or null after 5 s.
  HWND Box() {
    HWND box = nullptr;
    Eventually([&] { return m_threadId != 0 && (box = DialogOfThread(m_threadId)) != nullptr; });
    // A sent message is handled once the box's initialisation has ended.
    if (box != nullptr) SendMessageA(box, WM_NULL, 0, 0);
    return box;
  }
  // The answer once the question has ended (INT_MIN after 5 s without one).
  int32_t Answer() {
    if (!Eventually([&] { return m_done.load(); })) return INT_MIN;
    m_thread.join();
    return m_answer;
  }
  bool Done() const { return m_done; }

 private:
  std::atomic<DWORD> m_threadId{0};
  std::atomic<int32_t> m_answer{INT_MIN};
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

bool Mirrored(HWND window) { return (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }
bool Topmost(HWND window) { return (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
UINT CloseItemState(HWND box) { return GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND); }

class ContinueScanBoxTest : public ::testing::Test {
 protected:
  void TearDown() override { g_host = HostValues{}; }

  void Connect(bool texts = true, uint64_t recordSize = sizeof(vyrapi::DRIVERINFORMATION)) {
    vyrapi::DRIVERINFORMATION record = vyrtest::DriverRecordFor(simulator);
    if (texts) record.lpfnGetString = &BracketText;
    record.lpfnGetLanguage = &Language;
    record.cbSize = recordSize;
    ASSERT_TRUE(scanner.SetDriverInformation(&record));
  }
  // The scanner thread's question after a paper jam, asked on a thread of
  // its own: the box once it shows (null when it does not).
  HWND AskAfterJam() {
    asker = std::make_unique<Asker>([this] {
      CVyrErrorMsg jam;
      CVyrRequestSenseData sense;
      sense.SetSenseCode(3, kJam);
      jam.SetSenseData(sense);
      return scanner.ShowContinueScanDialog(jam);
    });
    return asker->Box();
  }
  // Waits for the box's first poll, which finds nothing pressed.
  bool FirstPollDone(int openedAt) {
    return Eventually([&] { return simulator.PanelReadCount() > openedAt; }) && !asker->Done();
  }

  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  scansim::ScannerSimulator simulator;
  AskingScanner scanner;
  std::unique_ptr<Asker> asker;
};

TEST_F(ContinueScanBoxTest, TheQuestionShowsTheHostsTextsOnYesAndNoCentredTopmostAndWithoutClose) {
  Connect();
  HWND box = AskAfterJam();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "[Tarvolan]");
  EXPECT_EQ(TextOf(GetDlgItem(box, IDC_MSGBOX_TEXT)), "[Paper jammed in scanner.~ZELVARIN]\r\n\r\n[Will you continue scanning?]");
  EXPECT_EQ(TextOf(GetDlgItem(box, IDYES)), "[&Yes]");
  EXPECT_EQ(TextOf(GetDlgItem(box, IDNO)), "[&No]");
  EXPECT_EQ(GetDlgItem(box, IDC_MSGBOX_FIRST), nullptr) << "the template's buttons took the answers' ids";
  EXPECT_EQ(GetDlgItem(box, IDC_MSGBOX_SECOND), nullptr);
  EXPECT_EQ(LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)), IDYES) << "Enter answers Yes";
  EXPECT_EQ(CloseItemState(box), static_cast<UINT>(-1)) << "no Cancel button, no Close item";
  EXPECT_TRUE(Topmost(box));
  EXPECT_FALSE(Mirrored(box));
  RECT desktop{};
  RECT own{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(box, &own);
  EXPECT_EQ(own.left, ((desktop.right - desktop.left) - (own.right - own.left)) / 2);
  EXPECT_EQ(own.top, ((desktop.bottom - desktop.top) - (own.bottom - own.top)) / 2);
  EXPECT_NE(simulator.PanelData()[2] & 0x01, 0) << "the panel shows the wait while the box is open";
  SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(asker->Answer(), IDYES);
  EXPECT_EQ(simulator.PanelData()[2] & 0x01, 0) << "and no longer after it";
}

// The box's own ways to an answer: its buttons and Esc, which the dialog
// manager turns into id 2 though the box has no such button.
struct KeyCase {
  const char* name;
  int button;  // clicked, or 0 for Esc
  int32_t answer;
};

class BoxAnswers : public ContinueScanBoxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BoxAnswers, EndTheBoxWithTheirId) {
  Connect();
  HWND box = AskAfterJam();
  ASSERT_NE(box, nullptr);
  if (GetParam().button != 0) {
    SendMessageA(GetDlgItem(box, GetParam().button), BM_CLICK, 0, 0);
  } else {
    PostMessageA(GetDlgItem(box, IDYES), WM_KEYDOWN, VK_ESCAPE, 1);
  }
  EXPECT_EQ(asker->Answer(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Box, BoxAnswers,
                         ::testing::Values(KeyCase{"Yes", IDYES, 6}, KeyCase{"No", IDNO, 7},
                                           KeyCase{"Escape", 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scanner's buttons answer at the poll after the press: the first
// poll (500 ms after the box opened) finds nothing, the press comes before
// the second, which ends the box.
struct PanelCase {
  const char* name;
  scansim::Bytes press;
  int32_t answer;
};

class PanelAnswers : public ContinueScanBoxTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelAnswers, EndTheBoxAtThePollAfterThePress) {
  Connect();
  HWND box = AskAfterJam();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(FirstPollDone(simulator.PanelReadCount())) << "the first poll, with nothing pressed yet";
  const int beforePress = simulator.PanelReadCount();
  simulator.PressPanel(GetParam().press);
  EXPECT_EQ(asker->Answer(), GetParam().answer);
  // The poll after the press, and the read of the panel's read-modify-write
  // that ends its waiting state once the box has ended.
  EXPECT_EQ(simulator.PanelReadCount(), beforePress + 2) << "answered at the poll after the press";
  EXPECT_EQ(simulator.PanelData()[2] & 0x01, 0);
}

INSTANTIATE_TEST_SUITE_P(Scanner, PanelAnswers,
                         ::testing::Values(PanelCase{"StartIsYes", kStart, 6}, PanelCase{"StopIsNo", kStop, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContinueScanBoxTest, TheHostsAbortAnswersNoAtTheNextTick) {
  Connect();
  HWND box = AskAfterJam();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(FirstPollDone(simulator.PanelReadCount())) << "the first poll, with nothing pressed yet";
  const int beforeAbort = simulator.PanelReadCount();
  scanner.SetAbort(true);
  EXPECT_EQ(asker->Answer(), 7);
  // Only the read that ends the panel's waiting state: the abort answers
  // without reading the panel.
  EXPECT_EQ(simulator.PanelReadCount(), beforeAbort + 1) << "the abort answers before the panel is read";
  scanner.SetAbort(false);
}

TEST_F(ContinueScanBoxTest, WithoutTheHostsTextCallbackEveryTextIsEmpty) {
  Connect(false);
  HWND box = AskAfterJam();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "");
  EXPECT_EQ(TextOf(GetDlgItem(box, IDC_MSGBOX_TEXT)), "\r\n\r\n") << "two empty texts and their separation";
  EXPECT_EQ(TextOf(GetDlgItem(box, IDYES)), "");
  EXPECT_EQ(TextOf(GetDlgItem(box, IDNO)), "");
  SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  EXPECT_EQ(asker->Answer(), IDNO);
}

TEST_F(ContinueScanBoxTest, AnArabicHostGetsTheBoxMirroredFromTheLanguageRecordSizeOn) {
  for (uint64_t size : {uint64_t{96}, uint64_t{104}}) {
    g_host.language = 0x0401;  // Arabic (Saudi Arabia)
    Connect(true, size);
    HWND box = AskAfterJam();
    ASSERT_NE(box, nullptr);
    const bool expected = size >= CDlg::kLanguageRecordSize;
    EXPECT_EQ(Mirrored(box), expected) << size;
    EXPECT_EQ(Mirrored(GetDlgItem(box, IDC_MSGBOX_TEXT)), expected) << size;
    EXPECT_EQ(Mirrored(GetDlgItem(box, IDYES)), expected) << size;
    SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
    EXPECT_EQ(asker->Answer(), IDNO);
  }
}

// ---------------------------------------------------------------- the box alone

int32_t NeverAnswers(void*) { return 0; }

struct Polls {
  std::vector<int32_t> answers;  // one per poll, 0 after the last
  std::atomic<int> count{0};
  static int32_t Poll(void* context) {
    auto* self = static_cast<Polls*>(context);
    const size_t index = static_cast<size_t>(self->count++);
    return index < self->answers.size() ? self->answers[index] : 0;
  }
};

TEST(VsMsgBox, AnyNonzeroPollAnswerEndsTheBoxWithThatAnswer) {
  Polls polls{{0, 42}};
  CVsMsgBox box(vyrapi::DRIVERINFORMATION{});
  EXPECT_EQ(box.Show("text", "caption", MB_YESNO, &Polls::Poll, &polls), 42);
  EXPECT_EQ(polls.count, 2);
}

TEST(VsMsgBox, NullTextsShowEmptyAndAStyleWithoutTopmostIsNotMadeTopmost) {
  CVsMsgBox box(vyrapi::DRIVERINFORMATION{});
  Asker asker([&box] { return box.Show(nullptr, nullptr, MB_YESNO, &NeverAnswers, nullptr); });
  HWND window = asker.Box();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window), "");
  EXPECT_EQ(TextOf(GetDlgItem(window, IDC_MSGBOX_TEXT)), "");
  EXPECT_FALSE(Topmost(window));
  SendMessageA(GetDlgItem(window, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(asker.Answer(), IDYES);
}

// The other one- and two-button types over the template's two controls.
struct TypeCase {
  const char* name;
  uint32_t style;
  std::vector<std::pair<int, std::string>> buttons;
  bool close;  // the system menu keeps its Close item
  int clicked;
};

class OtherTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(OtherTypes, GetTheSystemsButtonsAndKeepCloseOnlyWithCancel) {
  const TypeCase& row = GetParam();
  CVsMsgBox box(vyrapi::DRIVERINFORMATION{});
  Asker asker([&] { return box.Show("text", "caption", row.style, &NeverAnswers, nullptr); });
  HWND window = asker.Box();
  ASSERT_NE(window, nullptr);
  std::vector<std::pair<int, std::string>> buttons;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Button") buttons.emplace_back(GetDlgCtrlID(child), TextOf(child));
  }
  EXPECT_EQ(buttons, row.buttons);
  EXPECT_EQ(CloseItemState(window) != static_cast<UINT>(-1), row.close);
  if (row.buttons.size() == 1) {
    // A single button sits in the middle of the box.
    RECT client{};
    RECT button{};
    GetClientRect(window, &client);
    GetWindowRect(GetDlgItem(window, row.clicked), &button);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_LE(std::abs((button.left + button.right) - client.right), 2);
  }
  SendMessageA(GetDlgItem(window, row.clicked), BM_CLICK, 0, 0);
  EXPECT_EQ(asker.Answer(), row.clicked);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, OtherTypes,
    ::testing::Values(TypeCase{"Ok", MB_OK, {{IDOK, "OK"}}, false, IDOK},
                      TypeCase{"OkCancel", MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, true, IDCANCEL},
                      TypeCase{"RetryCancel", MB_RETRYCANCEL, {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}, true,
                               IDRETRY}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VsMsgBox, AThreeButtonTypeEndsAtOnceWithMinusOneAndAnErrorLine) {
  for (uint32_t style : {uint32_t{MB_YESNOCANCEL}, uint32_t{MB_ABORTRETRYIGNORE}, uint32_t{MB_CANCELTRYCONTINUE}}) {
    vyrtest::LogCapture log;
    CVsMsgBox box(vyrapi::DRIVERINFORMATION{});
    EXPECT_EQ(box.Run("text", "caption", style | MB_TOPMOST, &NeverAnswers, nullptr), -1) << style;
    char line[160];
    std::snprintf(line, sizeof line,
                  "CVsMsgBox::OnInitDialog, the button type %u of the style %08Xh cannot be laid out over two buttons",
                  style, style | static_cast<uint32_t>(MB_TOPMOST));
    EXPECT_TRUE(log.Contains(line)) << style;
  }
}

}  // namespace

#endif
