// The page stage with the dialog controller under Wine: the user types in
// the dialog while the stage polls, each change runs the page again, START
// delivers it once; the scanner's panel still answers with the dialog open.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/stages/StageTestSupport.h"
#include "ui/VyrPrescanControllerFactory.h"
#include "ui/win/DialogTestSupport.h"

namespace {

using namespace stagetest;

// The library's dialog controller, counting the pages it was handed (the
// stage deletes it when the dialog closes, so the count lives outside).
class CountingController : public CVyrDialogPrescanController {
 public:
  CountingController(CVyrVS* scanner, int& images) : CVyrDialogPrescanController(scanner), m_images(images) {}
  void SetPrescanImage(CVyrImageRasterAndInformation* image) override {
    ++m_images;
    CVyrDialogPrescanController::SetPrescanImage(image);
  }

 private:
  int& m_images;
};

class PrescanStageDialogTest : public dialogtest::DialogFixture {
 protected:
  void SetUp() override {
    model = std::make_unique<StageModel>(1, 0, false, false);
    model->SetBrightnessContrast(F, 0, 128, 128);
    model->SetPrescan(F);
    Connect();
    stage = std::make_unique<CVyrEditPageImageProcess>(&queues.input, &queues.output);
    stage->SetSetting(&model->Model());
    stage->SetVirtualScan(&scanner);
    stage->SetPrescanControllerFactory([this](CVyrVS* object) {
      ++controllers;
      made = new CountingController(object, images);
      return made;
    });
    stage->SetSleeper([this](uint32_t) { Act(); });
  }
  // The user, between two polls.
  void Act() {
    window = made->GetDialogWindow();
    if (step < actions.size()) actions[step](window);
    ++step;
  }
  Messages Run() {
    queues.Feed(SideSet(F, 0, 0x5A));
    queues.RunToEnd(*stage);
    return queues.Take();
  }
  static void Type(HWND dialog, int id, const char* text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }

  std::unique_ptr<StageModel> model;
  StageQueues queues;
  std::unique_ptr<CVyrEditPageImageProcess> stage;
  CountingController* made = nullptr;  // while the stage holds it
  int controllers = 0;
  int images = 0;
  HWND window = nullptr;
  std::vector<void (*)(HWND)> actions;
  size_t step = 0;
};

TEST_F(PrescanStageDialogTest, ContrastTypedTwiceBeforeStartGivesThreePreviewsAndOnePage) {
  actions = {[](HWND d) { Type(d, 1005, "40"); }, [](HWND d) { Type(d, 1005, "50"); },
             [](HWND d) { SendMessageA(GetDlgItem(d, 1), BM_CLICK, 0, 0); }};
  const Messages out = Run();
  const std::vector<std::string> expected = {"pre F0", "start",  "side 0", "image F0",
                                             "done",   "istart", "iend",   "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(controllers, 1) << "one dialog for the page";
  EXPECT_EQ(images, 3) << "the first page and one run after each change";
  EXPECT_EQ(step, 3u) << "one poll without an answer after each page";
  EXPECT_EQ(model->Contrast(F, 0), 50u);
  EXPECT_EQ(model->Brightness(F, 0), 128u);
  EXPECT_FALSE(IsWindow(window)) << "closed once the page was delivered";
}

TEST_F(PrescanStageDialogTest, TheScannersStopButtonStillAnswersWithTheDialogOpen) {
  // READ 84h: the clear before the poll's, then the first poll.
  simulator.PressPanelAt(2, {0x40, 0, 0, 0, 0, 0, 0, 0});
  const Messages out = Run();
  const std::vector<std::string> expected = {"error B/00", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(images, 1);
  EXPECT_EQ(step, 0u) << "answered at the first poll";
}

}  // namespace

#endif
