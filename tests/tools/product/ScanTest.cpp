// SCAN and OBJECT POSITION through the loaded product, as a driver sends
// them: no SCAN before a successful open, the scanner told where paper
// lies before it gets SCAN, and an unload that ends the batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProductEnvironment.h"
#include "platform/Platform.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::ScannerSimulator;

// What a driver sends before SCAN for one gray 300 dpi letter window per
// side: the measurement unit (1/1200 inch) and the window itself.
constexpr char kModeSelectCdb[] = "15 10 00 00 0C 00";
constexpr char kUnits[] = "00 00 00 00 00 00 00 00 04 B0 00 00";
constexpr char kSetWindowCdb[] = "24 00 00 00 00 00 00 00 34 00";
constexpr char kWindow[] =
    "00 00 00 00 00 00 00 2C 00 00 01 2C 01 2C 00 00 00 00 00 00 00 00 00 00 27 D8 00 00 33 90 "
    "80 80 80 02 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00";

scansim::Bytes HexBytes(const std::string& text) {
  scansim::Bytes bytes;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string Compact(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  return digits;
}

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

  int32_t Write(const std::string& cdbText, const std::string& dataText) {
    scansim::Bytes cdb = HexBytes(cdbText), data = HexBytes(dataText);
    return host->ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
  }
  // One window on each side, as a driver sets a duplex scan up.
  void SetUpDuplexWindows() {
    ASSERT_EQ(host->SetWindowCount(1, 1), 1);
    ASSERT_EQ(Write(kModeSelectCdb, kUnits), 0);
    for (int32_t side : {0, 1}) {
      ASSERT_EQ(host->SetSideAndWindowIDOfFollowingSettings(side, 1), 1);
      ASSERT_EQ(Write(kSetWindowCdb, kWindow), 0);
    }
    ASSERT_EQ(host->AllWindowFinished(), 1);
  }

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
  SetUpDuplexWindows();
  scanner.SetFeederSheets(2, 0);
  scanner.ClearLog();
  ASSERT_EQ(host.Scan({0x00, 0x01}), 0);
  // The batch's threads run from the moment SCAN returns and may already
  // read: the SCAN command's own traffic is what this thread sent.
  std::vector<std::string> traffic;
  for (const scansim::Command& command : scanner.Log()) {
    if (command.threadId == vyr::platform::CurrentThreadId()) traffic.push_back(scansim::Describe(command));
  }
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic.front(), "R 28 00 8B 00 00 00 00 00 01 00");
  EXPECT_EQ(traffic.back(), "W 1B 00 00 00 02 00 | 00 01");
  EXPECT_EQ(vyrtest::CountContaining(traffic, "R 28 00 8C 00 00 00 00 00 80 00"), 2u)
      << "the service data, then the settings check's own copy";
  EXPECT_EQ(scanner.ScanWindows(), (scansim::Bytes{0x00, 0x01}));

  // The batch's scanner thread runs now and may have loaded its sheet and
  // begun to read it; the host's unload ends the batch either way.
  scanner.ClearLog();
  EXPECT_EQ(host.ObjectPosition(0x00), 0);
  EXPECT_GE(vyrtest::CountContaining(Traffic(), "N 31 00 00 00 00 00 00 00 00 00"), 1u);
  scanner.ClearLog();
  EXPECT_EQ(host.ObjectPosition(0x01), 0) << "after the batch the load goes to the scanner";
  EXPECT_EQ(Traffic(), (std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"}));
}

// The vyrhost program's own steps for a scan, in a process of their own.
TEST(ScanScript, TheHostProgramScansFromTheFeederAndUnloads) {
  const std::string modeSelect = "ExecWrite(" + Compact(kModeSelectCdb) + "," + Compact(kUnits) + ")";
  const std::string setWindow = "ExecWrite(" + Compact(kSetWindowCdb) + "," + Compact(kWindow) + ")";
  const vyrtest::HostRun run = vyrtest::RunHost({"SetDriverInformation()", "SetWindowCount(1,1)", modeSelect,
                                                 "SetSideAndWindowIDOfFollowingSettings(0,1)", setWindow,
                                                 "SetSideAndWindowIDOfFollowingSettings(1,1)", setWindow,
                                                 "AllWindowFinished()", "FeederSheets(1, 0)", "Scan(0001)",
                                                 "ObjectPosition(0)", "Traffic()"});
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
