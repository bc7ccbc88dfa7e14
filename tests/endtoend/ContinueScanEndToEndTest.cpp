// A paper jam in a batch that the host lets the user answer (nContinueScan),
// through the product as a driver loads it: the scanner thread asks in the
// product's own box (the dialog on Windows, the headless box elsewhere)
// and the scanner's start or stop button answers it. The host then reads
// the answer as the scanning result (4 discard and go on, 1 cancel) and
// gets the jam itself as the batch's error.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "endtoend/EndToEndSupport.h"
#include "platform/Platform.h"
#include "tools/vyrhost/HostBatch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const scansim::Bytes kImageRead = {0x28, 0x00, 0x00};

#ifdef _WIN32
// The continue-scan box on the screen: a visible dialog of this process.
bool BoxShown() {
  bool shown = false;
  EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (process != GetCurrentProcessId() || std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<bool*>(result) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&shown));
  return shown;
}
#endif

// Waits in real time, at most 20 s, until `done` holds.
template <typename Condition>
bool Eventually(Condition done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    vyr::platform::SleepMilliseconds(10);
  }
  return done();
}

struct ButtonCase {
  const char* name;
  scansim::Bytes press;
  uint32_t answer;  // the scanning result the host reads
};

struct ContinueScanEndToEnd : endtoend::ProductFixture, ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ContinueScanEndToEnd, TheScannersButtonAnswersTheQuestionOfAJam) {
  vyrhost::BatchSpec spec;
  spec.sheets = 2;
  spec.bitsPerPixel = 8;
  spec.widthMm = 100;
  spec.heightMm = 60;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  SCANFEEDSETTINGS feed{};
  feed.cbSize = sizeof(feed);
  feed.nContinueScan = 1;
  ASSERT_EQ(host->SetScanFeedSettings(&feed), 0);
  ASSERT_EQ(batch.Feed(spec), "");
  // The first sheet jams at its first READ.
  scanner.Fail(kImageRead, scansim::ScannerSimulator::kCheckCondition, scansim::ScannerSimulator::SenseOf(3, 0x80, 0));

  // The user waits for the question, then presses the scanner's button.
  std::atomic<bool> asked{false};
  std::atomic<bool> boxShown{false};
  std::thread user([&] {
    asked = Eventually([&] { return (scanner.PanelData()[2] & 0x01) != 0; });
#ifdef _WIN32
    boxShown = Eventually(BoxShown);
#else
    boxShown = asked.load();
#endif
    scanner.PressPanel(GetParam().press);
  });
  const vyrhost::BatchOutcome outcome = batch.Run(spec, nullptr);
  user.join();

  EXPECT_TRUE(asked) << "the panel shows that the library waits for an answer";
  EXPECT_TRUE(boxShown) << "the question is on the screen";
  EXPECT_EQ(outcome.pages, 0u);
  EXPECT_NE(outcome.failure.find("sense key 3h, ASC 80h, ASCQ 00h"), std::string::npos)
      << "the jam follows the answer: " << outcome.failure;
  SCANNINGRESULT result{};
  result.cbSize = sizeof(result);
  ASSERT_EQ(host->GetScanningResult(&result), 0);
  EXPECT_EQ(result.dwAnswer, GetParam().answer);
#ifdef _WIN32
  EXPECT_FALSE(BoxShown()) << "the box is gone";
#endif
  EXPECT_EQ(scanner.PanelData()[2] & 0x01, 0) << "and the panel no longer waits";
}

INSTANTIATE_TEST_SUITE_P(Jam, ContinueScanEndToEnd,
                         ::testing::Values(ButtonCase{"StartGoesOn", {0x80, 0, 0, 0, 0, 0, 0, 0}, 4},
                                           ButtonCase{"StopCancels", {0x40, 0, 0, 0, 0, 0, 0, 0}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
