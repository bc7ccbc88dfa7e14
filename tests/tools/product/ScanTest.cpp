// SCAN and OBJECT POSITION through the loaded product, as a driver sends
// them: no SCAN before a successful open, the scanner told where paper
// lies before it gets SCAN, and an unload that ends the batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProductEnvironment.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::ScannerSimulator;

struct ScanFixture : ::testing::Test {
  vyrhost::Host& host = vyrtest::ProductHost();
  ScannerSimulator scanner;
  DRIVERINFORMATION record{};

  void SetUp() override {
    ASSERT_TRUE(host.IsReady()) << host.Error();
    host->DestroyVirtualScan();
    host.ConnectSenseSink(scanner);
    record = vyrhost::Host::MakeDriverInformation(scanner);
  }
  void TearDown() override { host->DestroyVirtualScan(); }

  std::vector<std::string> Traffic() const {
    std::vector<std::string> lines;
    for (const scansim::Command& command : scanner.Log()) lines.push_back(scansim::Describe(command));
    return lines;
  }
};

TEST_F(ScanFixture, AfterAFailedOpenSCANAnswersMinus4996AndSendsNothing) {
  scanner.Fail({0xD5}, ScannerSimulator::kCheckCondition, ScannerSimulator::UnitAttentionSense(), 2);
  ASSERT_EQ(host->SetDriverInformation(&record), 0);
  scanner.ClearLog();
  EXPECT_EQ(host.Scan({0x00}), -4996);
  EXPECT_EQ(host.ObjectPosition(0x00), -4996);
  EXPECT_TRUE(Traffic().empty());
}

TEST_F(ScanFixture, ADuplexFeederScanAsksForPaperFirstAndAnUnloadEndsTheBatch) {
  ASSERT_EQ(host->SetDriverInformation(&record), 1);
  ASSERT_EQ(host->SetWindowCount(1, 1), 1);
  scanner.SetFeederSheets(1, 0);
  scanner.ClearLog();
  ASSERT_EQ(host.Scan({0x00, 0x01}), 0);
  const std::vector<std::string> traffic = Traffic();
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic.front(), "R 28 00 8B 00 00 00 00 00 01 00");
  EXPECT_EQ(traffic.back(), "W 1B 00 00 00 02 00 | 00 01");
  EXPECT_EQ(vyrtest::CountContaining(traffic, "R 28 00 8C 00 00 00 00 00 80 00"), 2u)
      << "the service data, then the settings check's own copy";
  EXPECT_EQ(scanner.ScanWindows(), (scansim::Bytes{0x00, 0x01}));

  scanner.ClearLog();
  EXPECT_EQ(host.ObjectPosition(0x00), 0);
  EXPECT_EQ(Traffic(), (std::vector<std::string>{"N 31 00 00 00 00 00 00 00 00 00"}));
  EXPECT_EQ(host.ObjectPosition(0x01), 0) << "after the batch the load goes to the scanner";
  EXPECT_EQ(Traffic().back(), "N 31 01 00 00 00 00 00 00 00 00");
}

// The vyrhost program's own steps for a scan, in a process of their own.
TEST(ScanScript, TheHostProgramScansFromTheFeederAndUnloads) {
  const vyrtest::HostRun run = vyrtest::RunHost({"SetDriverInformation()", "SetWindowCount(1,1)", "FeederSheets(1, 0)",
                                                 "Scan(0001)", "ObjectPosition(0)", "Traffic()"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ResultOf("FeederSheets(1, 0)"), "done");
  EXPECT_EQ(run.ResultOf("Scan(0001)"), "0");
  EXPECT_EQ(run.ResultOf("ObjectPosition(0)"), "0");
  const std::string traffic = run.ResultOf("Traffic()");
  const size_t detect = traffic.find("R 28 00 8B 00 00 00 00 00 01 00");
  const size_t scan = traffic.find("W 1B 00 00 00 02 00 | 00 01");
  const size_t unload = traffic.rfind("N 31 00 00 00 00 00 00 00 00 00");
  ASSERT_NE(detect, std::string::npos) << traffic;
  ASSERT_NE(scan, std::string::npos) << traffic;
  EXPECT_LT(detect, scan);
  EXPECT_LT(scan, unload);
  EXPECT_NE(unload, std::string::npos);
}

}  // namespace
