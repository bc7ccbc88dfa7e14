// The dialog controller's start and close: a dialog that never comes, a
// thread that ends at once, and the factory's controller of each build.
#include "ui/VyrPrescanControllerFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "ui/VyrPanelPrescanController.h"

#ifdef _WIN32
#include <atomic>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "platform/Platform.h"
#include "ui/VyrDialogPrescanController.h"
#endif

namespace {

TEST(PrescanControllerFactory, MakesTheControllerOfThisBuild) {
  std::unique_ptr<CVyrPrescanController> controller(CreatePrescanController(nullptr));
  ASSERT_NE(controller, nullptr);
  EXPECT_NE(dynamic_cast<CVyrPanelPrescanController*>(controller.get()), nullptr) << "the panel answers on both";
#ifdef _WIN32
  EXPECT_NE(dynamic_cast<CVyrDialogPrescanController*>(controller.get()), nullptr) << "a real dialog on Windows";
#else
  EXPECT_EQ(typeid(*controller), typeid(CVyrPanelPrescanController)) << "no window without Windows";
#endif
  EXPECT_FALSE(controller->HasDialog());
}

#ifdef _WIN32

// A virtual clock: sleeps pass at once and move it on, but only once the
// dialog's thread has done what it does first (signal, or begin to hang),
// so no virtual time passes while the thread merely waits to be scheduled.
std::atomic<uint32_t> g_now{0};
HANDLE g_threadBegun = nullptr;
uint32_t Now() { return g_now.load(); }
void Advance(uint32_t ms) {
  WaitForSingleObject(g_threadBegun, 10000);
  g_now += ms;
}

class ClockScope {
 public:
  ClockScope() {
    g_now = 0;
    g_threadBegun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    vyr::platform::SetTickSourceForTesting(&Now, &Advance);
  }
  ~ClockScope() {
    vyr::platform::SetTickSourceForTesting(nullptr);
    CloseHandle(g_threadBegun);
  }
};

// A dialog thread that hangs until it is let go, and one that ends at once.
class StalledController : public CVyrDialogPrescanController {
 public:
  explicit StalledController(bool stall) : CVyrDialogPrescanController(nullptr), m_bStall(stall) {
    m_hRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~StalledController() override {
    SetEvent(m_hRelease);
    while (!m_bEnded) Sleep(1);
    CloseHandle(m_hRelease);
  }

 protected:
  void RunDialog(PrescanDialogHandle& handle) override {
    if (m_bStall) {
      SetEvent(g_threadBegun);
      WaitForSingleObject(m_hRelease, INFINITE);
    } else {
      handle.dwError = 1407;  // no window class
      SetEvent(handle.hEvent);
      SetEvent(g_threadBegun);
    }
    m_bEnded = true;
  }

 private:
  bool m_bStall;
  HANDLE m_hRelease;
  std::atomic<bool> m_bEnded{false};
};

TEST(DialogPrescanController, ADialogThatNeverComesTimesOutAfterSixtySeconds) {
  vyrtest::LogCapture log;
  ClockScope clock;
  StalledController controller(true);
  EXPECT_FALSE(controller.CreatePrescanDialog());
  EXPECT_GE(g_now.load(), CVyrPrescanController::kStartWaitMs);
  EXPECT_LT(g_now.load(), CVyrPrescanController::kStartWaitMs + 100);
  EXPECT_TRUE(log.Contains("WaitForSingleObject timeout at CreatePrescanDialog"));
  EXPECT_FALSE(controller.HasDialog());
}

TEST(DialogPrescanController, ADialogThatCannotBeMadeFailsAtOnce) {
  vyrtest::LogCapture log;
  ClockScope clock;
  StalledController controller(false);
  EXPECT_FALSE(controller.CreatePrescanDialog());
  // Ended by the signal, not by the start's wait (the clock also counts
  // the wait for the thread's end).
  EXPECT_LT(g_now.load(), CVyrPrescanController::kStartWaitMs);
  EXPECT_TRUE(log.Contains("CreatePrescanDialog, the dialog could not be made (error 1407)"));
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("timeout"), std::string::npos) << line;
  PRESCANDIALOGDATA data{};
  bool answered = true;
  EXPECT_EQ(controller.ExchangePrescanDialogData(data, answered), 1);
  EXPECT_FALSE(answered);
  EXPECT_EQ(controller.RedrawPrescanDialog(), 0) << "no dialog";
}

// Without the control library the template's zoom buttons (and the common
// controls' classes) are missing: the dialog fails, and the start says so
// at once instead of after its whole wait.
TEST(DialogPrescanController, WithoutTheControlLibraryTheStartFailsAtOnce) {
  vyrtest::TempFolder folder;
  vyrtest::ScopedEnvironment libraries("VYRVS_LIBRARY_PATH", folder.Path().c_str());
  const std::string text = vyrtest::RunHelperIn(folder.Path(), "dialog_probe");
  EXPECT_EQ(text.rfind("created=no waited=", 0), 0u) << text;
  // Far below the start's whole wait of 60 s.
  EXPECT_LT(std::stoul(text.substr(text.find("waited=") + 7)), 20000u) << text;
}

#endif

}  // namespace
