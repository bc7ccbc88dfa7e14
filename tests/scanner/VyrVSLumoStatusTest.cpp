// The scanner's status, STOP BATCH, the service data with the sensor
// version, the settings check before a scan, and the panel clearing around
// a batch.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "settings/VyrGammaTable.h"

namespace {

using scansim::Bytes;
using scansim::Direction;
using scansim::ScannerSimulator;

// Renders the simulator's log as one text line per command, so that a test can compare the
// commands and their order in a single expectation. A line looks like "R 12 01 F0 00 40 00": the
// direction letter, then the CDB bytes in hex.
std::vector<std::string> Traffic(const ScannerSimulator& scanner) {
  std::vector<std::string> lines;
  for (const scansim::Command& command : scanner.Log()) lines.push_back(scansim::Describe(command));
  return lines;
}

// Keeps the process-wide sensor version of the tests apart.
struct SensorVersionGuard {
  // The exchange hands back the value it replaces, so building the guard both puts 7 in place and
  // keeps the old version for the destructor. The guarded test publishes 2, so a 2 read back there
  // cannot be left over from an earlier test.
  uint32_t before = vyr::ExchangeSensorVersion(7);
  ~SensorVersionGuard() { vyr::ExchangeSensorVersion(before); }
};

// Counts the family's panel clearing.
struct PanelCountingLumo : vyrtest::LumoUnderTest {
  int cleared = 0;
  // Returned by each clearing; a nonzero value plays a failure. The call is counted either way.
  int32_t clearResult = 0;
  int32_t ClearScannerPanelData() override {
    ++cleared;
    return clearResult;
  }
};

// GoogleTest builds a new fixture for each test, so the log starts empty and its indexes count
// from the test's own first command.
struct StatusFixture : vyrtest::LumoFixture {
  ScannerSimulator scanner;
  void SetUp() override { vyrtest::Connect(lumo, scanner); }
};

TEST_F(StatusFixture, TheStatusAndStopBatchGoAsGivenAndTheBatchBitIsByteZeroBitTwo) {
  struct Case {
    uint8_t byte0;
    bool batch;
  };
  // 0x04 and 0xFB are complements: the first sets bit two alone, the second sets every bit but
  // that one. 0x44 adds another bit to it, so the answer must come from a mask and not from
  // comparing the whole byte.
  for (const Case& c : {Case{0x04, true}, Case{0xFB, false}, Case{0x44, true}, Case{0x00, false}}) {
    SCOPED_TRACE(c.byte0);
    scanner.SetStatus({c.byte0, 0x12, 0x34});
    CVyrReadData status;
    EXPECT_EQ(lumo.SendGetScannerStatus(status), 0);
    ASSERT_EQ(status.GetSize(), 8u);
    EXPECT_EQ(status.GetData()[1], 0x12);
    // The question sends a status command of its own and does not look at the status read above,
    // so each case leaves two commands in the log.
    EXPECT_EQ(lumo.IsBatchProcessing(), c.batch);
  }
  EXPECT_EQ(lumo.SendStopBatch(), 0);
  const auto traffic = scanner.Log();
  // Four cases with two status reads each, then STOP BATCH: 4 * 2 + 1 = 9, which puts STOP BATCH
  // at index 8.
  ASSERT_EQ(traffic.size(), 9u);
  EXPECT_EQ(traffic[0].direction, Direction::Read);
  EXPECT_EQ(traffic[0].cdb, (Bytes{0xC5, 0, 0, 0, 0x08, 0}));
  EXPECT_EQ(traffic[0].length, 8u);
  EXPECT_EQ(traffic[8].direction, Direction::None);
  EXPECT_EQ(traffic[8].cdb, (Bytes{0xD8, 0, 0, 0, 0, 0}));
  EXPECT_EQ(scanner.StopBatchCount(), 1);
}

TEST_F(StatusFixture, ARefusedStatusOrStopBatchGivesTheScannersCode) {
  // The final 2 scripts two failures, because the status is read twice below: once directly and
  // once inside IsBatchProcessing.
  scanner.Fail({0xC5}, -7, ScannerSimulator::SenseOf(0x04, 0, 0), 2);
  scanner.Fail({0xD8}, -8, ScannerSimulator::SenseOf(0x04, 0, 0));
  CVyrReadData status;
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.SendGetScannerStatus(status), -7);
  EXPECT_FALSE(lumo.IsBatchProcessing()) << "a status that cannot be read is no batch";
  EXPECT_EQ(lumo.SendStopBatch(), -8);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::SendGetScannerStatus failed(iErr=-7)"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::SendStopBatch failed(iErr=-8)"));
}

TEST_F(StatusFixture, EqualSensorVersionsArePublishedAndDifferentOnesRefusedWithTheVersionKept) {
  SensorVersionGuard guard;
  scanner.SetSensorVersions(2, 2);
  EXPECT_EQ(lumo.GetServiceData(), 0);
  EXPECT_EQ(vyr::GetSensorVersion(), 2u);
  // Byte 2 selects the service data (0x8C) and bytes 6 to 8 carry the length, 0x80, which is the
  // 128 bytes checked next.
  EXPECT_EQ(scanner.Log().back().cdb, (Bytes{0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0}));
  EXPECT_EQ(scanner.Log().back().length, 128u);

  scanner.SetSensorVersions(2, 3);
  vyrtest::LogCapture log;
  // The READ itself succeeds here; the refusal comes from comparing the two versions, so the code
  // is the driver's and not one from the scanner.
  EXPECT_EQ(lumo.GetServiceData(), -4999);
  EXPECT_EQ(vyr::GetSensorVersion(), 2u);
  // In fixed-format sense data the key is in the low bits of byte 2 and ASC and ASCQ are bytes 12
  // and 13, so 14 bytes is the shortest buffer that holds all three.
  Bytes sense(14, 0);
  lumo.CopySenseData(sense.data(), 14, CVyrVSBase::DRIVER);
  EXPECT_EQ(sense[2], 0x04);
  EXPECT_EQ(sense[12], 0x80);
  EXPECT_EQ(sense[13], 0x04);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::GetServiceData, different version (front=2, back=3)"));

  // The three bytes given match the start of the ten-byte CDB. The simulator still holds versions
  // 2 and 3, so getting -9 and not -4999 shows that a failed read is answered before any
  // comparison.
  scanner.Fail({0x28, 0, 0x8C}, -9, ScannerSimulator::SenseOf(0x04, 0, 0));
  EXPECT_EQ(lumo.GetServiceData(), -9);
  EXPECT_EQ(vyr::GetSensorVersion(), 2u);
}

TEST_F(StatusFixture, TheCheckFillsAnEmptyExtendedInquiryWithSixtyFourBytesAndEmptyServiceData) {
  EXPECT_EQ(lumo.PrepareScanSettings(), 0);
  // The extended inquiry comes first and asks for 0x40 = 64 bytes, then the service data for 0x80
  // = 128.
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{"R 12 01 F0 00 40 00", "R 28 00 8C 00 00 00 00 00 80 00"}));
  EXPECT_EQ(lumo.m_InquiryEx[CVyrSetting::SCANNER].GetSize(), 64u);
  EXPECT_EQ(lumo.m_ReadServiceData.GetSize(), 128u);
  scanner.ClearLog();
  EXPECT_EQ(lumo.CheckScanSettings(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u) << "with both kept the check sends nothing";
}

TEST_F(StatusFixture, ARefusedReadOfTheCheckKeepsNothingSoTheNextCheckAsksAgain) {
  scanner.Fail({0x12, 0x01}, -3, ScannerSimulator::SenseOf(0x04, 0, 0));
  EXPECT_EQ(lumo.CheckScanSettings(), -3);
  EXPECT_EQ(lumo.m_InquiryEx[CVyrSetting::SCANNER].GetSize(), 0u);
  // The scripted inquiry failure is used up by now, so this check gets past the inquiry and fails
  // at the service data.
  scanner.Fail({0x28, 0, 0x8C}, -4, ScannerSimulator::SenseOf(0x04, 0, 0));
  EXPECT_EQ(lumo.CheckScanSettings(), -4);
  EXPECT_EQ(lumo.m_ReadServiceData.GetSize(), 0u) << "no zeros taken for the scanner's service data";
  scanner.ClearLog();
  EXPECT_EQ(lumo.CheckScanSettings(), 0);
  // Only the service data is asked for: the inquiry read by the second check was kept although
  // that check failed as a whole.
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{"R 28 00 8C 00 00 00 00 00 80 00"}));
}

TEST(VyrVSLumoPanel, ThePanelIsClearedBeforeAScanOnlyInBatchModeOrForAPrescan) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  enum Setup { kPlain, kBatch, kFrontPrescan, kBackPrescan };
  struct Case {
    const char* name;
    Setup setup;
    int clears;
  };
  for (const Case& c : {Case{"plain", kPlain, 0}, Case{"batch", kBatch, 1}, Case{"front prescan", kFrontPrescan, 1},
                        Case{"back prescan", kBackPrescan, 1}}) {
    SCOPED_TRACE(c.name);
    PanelCountingLumo lumo;
    // The back prescan has no front window at all, so the clearing is found only if the back side
    // is looked at too.
    const uint32_t front = c.setup == kBackPrescan ? 0 : 1;
    ASSERT_TRUE(lumo.SetWindowCount(front, 1));
    const uint32_t side = c.setup == kBackPrescan ? CVyrSetting::BACK : CVyrSetting::FRONT;
    // The filter settings below go to the side and window chosen here, so this has to come before
    // SetScanFilterSettings.
    ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(static_cast<int32_t>(side), 1));
    CVyrDefineScanModeData& readControl = *lumo.ReadControlAt(CVyrSetting::DRIVER, side, 0);
    // The block needs its 20 bytes before the page code and the batch bit can be written into it.
    ASSERT_TRUE(readControl.SetSize(20));
    readControl.SetPageCode(0x32);
    if (c.setup == kBatch) {
      ASSERT_TRUE(readControl.SetBatch(true));
    }
    if (c.setup == kFrontPrescan || c.setup == kBackPrescan) {
      vyrtest::HostRecord<SCANFILTERSETTINGS> record(228);
      record.Set<uint32_t>(offsetof(SCANFILTERSETTINGS, dwFlags24), kFlag24Prescan);
      ASSERT_EQ(lumo.SetScanFilterSettings(record.get(), 0, 0), 0);
    }
    EXPECT_EQ(lumo.ClearScanPanelBeforeScan(), 0);
    // The batch and front prescan cases have a window on each side and still expect 1: the panel
    // is cleared once for the scan, not once per window.
    EXPECT_EQ(lumo.cleared, c.clears);
  }
}

TEST(VyrVSLumoPanel, AFailedClearingIsReportedWithItsCode) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  PanelCountingLumo lumo;
  lumo.clearResult = -12;
  vyrtest::LogCapture log;
  // No window count and no batch bit are set yet: the clearing at the end of the scan thread does
  // not depend on them.
  EXPECT_EQ(lumo.ClearScanPanelBeforeFinishScanThread(), -12);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSLumo::ClearScanPanelBeforeFinishScanThread, ClearScannerPanelData failed (iErr=-12)"));
  // The clearing before a scan happens only for a batch or a prescan, so one window with the batch
  // bit is needed to reach the failing call.
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  CVyrDefineScanModeData& readControl = *lumo.ReadControlAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0);
  ASSERT_TRUE(readControl.SetSize(20));
  ASSERT_TRUE(readControl.SetBatch(true));
  EXPECT_EQ(lumo.ClearScanPanelBeforeScan(), -12);
  EXPECT_TRUE(
      log.Has(CLogFile::kLevelError, "CVyrVSLumo::ClearScanPanelBeforeScan, ClearScannerPanelData failed(-12)"));
}

}  // namespace
