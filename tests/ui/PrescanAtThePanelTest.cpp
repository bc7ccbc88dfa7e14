// The page stage with the library's own prescan controller and the Korrix
// scanner object: without a dialog window, a prescan and an error page are
// answered with the scanner's panel buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korrix/VyrVSKorrix.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/stages/StageTestSupport.h"
#include "tools/scansim/ScannerSimulator.h"
#include "ui/VyrPrescanControllerFactory.h"

namespace {

using namespace stagetest;

class PrescanAtThePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model = std::make_unique<StageModel>(1, 0, false, false);
    // Values inside the dialog's range, so a dialog shows them unchanged
    // (on Windows the controller is the real dialog's).
    model->SetBrightnessContrast(F, 0, 128, 128);
    scanner = std::make_unique<CVyrVSKorrix>();
    vyrapi::DRIVERINFORMATION record{};
    record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
    record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
    record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
    record.lpContext = simulator.Context();
    record.dwMaxTransferLength = 65536;
    record.cbSize = sizeof(record);
    ASSERT_TRUE(scanner->SetDriverInformation(&record));
    stage = std::make_unique<CVyrEditPageImageProcess>(&queues.input, &queues.output);
    stage->SetSetting(&model->Model());
    stage->SetVirtualScan(scanner.get());
    stage->SetPrescanControllerFactory(&CreatePrescanController);
    stage->SetSleeper([this](uint32_t ms) { slept += ms; });
  }
  Messages Run() {
    queues.RunToEnd(*stage);
    return queues.Take();
  }
  int Commands(const std::string& text) const {
    int n = 0;
    for (const scansim::Command& command : simulator.Log()) n += scansim::Describe(command) == text ? 1 : 0;
    return n;
  }

  std::unique_ptr<StageModel> model;
  scansim::ScannerSimulator simulator;
  std::unique_ptr<CVyrVSKorrix> scanner;
  StageQueues queues;
  std::unique_ptr<CVyrEditPageImageProcess> stage;
  uint32_t slept = 0;
};

// READ 84h: the panel write's, the clear before the poll's, then the polls.
constexpr int kFirstPoll = 3;

TEST_F(PrescanAtThePanelTest, AnErrorPageIsSavedWithTheSaveButton) {
  simulator.PressPanelAt(kFirstPoll + 1, {0x00, 0x10, 0, 0, 0, 0, 0, 0});
  queues.Feed(SideSet(F, 0, 0x5A, 0, ErrorMessage(3, 0x80, 0x01)));
  const Messages out = Run();

  std::vector<std::string> expected = {"result 2", "pre F0", "start",      "side 0",   "image F0",
                                       "done",     "istart", "iend error", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(slept, CVyrEditPageImageProcess::kPollIntervalMs) << "the first poll found no button";
  EXPECT_EQ(Commands("N C7 00 00 00 00 00"), 1);
  EXPECT_EQ(simulator.PanelData(), scansim::Bytes(8, 0)) << "the indication is off again";
}

// A prescan writes no indication: its first poll is the second READ 84h.
constexpr int kFirstPrescanPoll = 2;

TEST_F(PrescanAtThePanelTest, APrescanIsAcceptedWithTheStartButton) {
  model->SetPrescan(F);
  simulator.PressPanelAt(kFirstPrescanPoll, {0x80, 0, 0, 0, 0, 0, 0, 0});
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  const std::vector<std::string> expected = {"pre F0", "start",  "side 0", "image F0",
                                             "done",   "istart", "iend",   "batchdone"};
  EXPECT_EQ(Describe(out), expected);
  EXPECT_EQ(slept, 0u);
}

TEST_F(PrescanAtThePanelTest, AStopButtonCancelsThePrescan) {
  model->SetPrescan(F);
  simulator.PressPanelAt(kFirstPrescanPoll, {0x40, 0, 0, 0, 0, 0, 0, 0});
  queues.Feed(SideSet(F, 0, 0x5A));
  const Messages out = Run();
  const std::vector<std::string> expected = {"error B/00", "batchdone"};
  EXPECT_EQ(Describe(out), expected);
}

}  // namespace
