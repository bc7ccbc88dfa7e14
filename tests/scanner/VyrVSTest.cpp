// The scanner object's start-up, its own commands and its defaults.
#include <gtest/gtest.h>

#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "scanner/VyrVS.h"

namespace {

using scansim::Bytes;
using scansim::Direction;

TEST(VyrVS, SetScannerReadySendsTestUnitReadyThenObjectPositionUnload) {
  CVyrVS object;
  scansim::ScannerSimulator scanner;
  vyrtest::Connect(object, scanner);
  EXPECT_TRUE(object.SetScannerReady());
  const auto traffic = scanner.Log();
  ASSERT_EQ(traffic.size(), 2u);
  EXPECT_EQ(traffic[0].direction, Direction::None);
  // Round brackets again mean count and value: six zero bytes, the whole CDB of TEST UNIT READY.
  EXPECT_EQ(traffic[0].cdb, Bytes(6, 0x00));
  EXPECT_EQ(traffic[1].direction, Direction::None);
  // The type in byte 1 is 0, which is the unload.
  EXPECT_EQ(traffic[1].cdb, (Bytes{0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(VyrVS, SetScannerReadyIsTrueWhateverTheScannerAnswers) {
  CVyrVS object;
  scansim::ScannerSimulator scanner;
  vyrtest::Connect(object, scanner);
  // The patterns give only the operation code, so the commands fail whatever their other bytes
  // are. Sense key 0x02 is "not ready".
  scanner.Fail({0x00}, 2, {0x70, 0, 0x02});
  scanner.Fail({0x31}, 2, {0x70, 0, 0x02});
  EXPECT_TRUE(object.SetScannerReady());
  // Both commands are in the log, so a failed TEST UNIT READY does not keep OBJECT POSITION from
  // being sent.
  EXPECT_EQ(scanner.CommandCount(), 2u);
  // This object never got a driver record and so has no scanner to send to, and the answer is
  // still true. The result therefore says nothing about the scanner's state.
  CVyrVS withoutRecord;
  EXPECT_TRUE(withoutRecord.SetScannerReady());
}

TEST(VyrVS, ObjectPositionCarriesTheLowFiveBitsOfItsType) {
  CVyrVS object;
  scansim::ScannerSimulator scanner;
  vyrtest::Connect(object, scanner);
  // 0x25 is 100101 in binary and keeps 00101, which is 0x05; 0x11 fits into five bits and goes
  // through unchanged.
  for (uint32_t type : {0x00u, 0x01u, 0x11u, 0x25u}) object.SendObjectPosition(type);
  const auto traffic = scanner.Log();
  ASSERT_EQ(traffic.size(), 4u);
  const uint8_t expected[] = {0x00, 0x01, 0x11, 0x05};
  for (size_t i = 0; i < traffic.size(); ++i) {
    EXPECT_EQ(traffic[i].cdb, (Bytes{0x31, expected[i], 0, 0, 0, 0, 0, 0, 0, 0}));
    // No data moves with this command; the logged length is that of the ten-byte CDB.
    EXPECT_EQ(traffic[i].length, 10u);
  }
}

TEST(VyrVS, WaitVSThreadsWithoutThreadsWritesItsStartAndCountLinesOnly) {
  CVyrVS object;
  vyrtest::LogCapture log;
  object.WaitVSThreads();
  // The complete list of lines is compared, so an extra line about a thread would fail the test as
  // well.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"CVyrVS::WaitVSThreads start", "CVyrVS::WaitVSThreads, 0 threads running"}));
}

TEST(VyrVS, InitializeOpensTheGeneralKeyOfTheProgramKey) {
  const std::string general = vyrtest::RegistrySandbox::ProgramKeyPath() + "\\General";
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  InitRegistryKeyFormat();  // the start-up's part, whichever test runs first
  CVyrVS object;
  EXPECT_TRUE(object.Initialize());
  EXPECT_TRUE(object.Initialize()) << "a second call reopens it";
  vyr::platform::RegKey key = nullptr;
  // The key is opened through the platform layer and not through the object, which checks
  // independently that it exists under the program key. The handle belongs to the test, which
  // closes it.
  ASSERT_EQ(vyr::platform::RegOpenKey(vyr::platform::HiveCurrentUser(), general.c_str(), &key), 0);
  vyr::platform::RegCloseKey(key);
}

TEST(VyrVS, TheSettingsOperationsAnswerTheirDefaults) {
  // The object is never connected, so these answers need neither a driver record nor a scanner. A
  // family that does not override an operation reports success for it.
  CVyrVS object;
  SCANFILTERSETTINGS filter{};
  SCANFEEDSETTINGS feed{};
  SCANNINGRESULT result;
  vyrapi::PARAMETERSDECIDEDINSCAN parameters{};
  EXPECT_EQ(object.SetScanFilterSettings(&filter, 0, 0), 0);
  EXPECT_EQ(object.GetScanFilterSettings(&filter, 1, 0), 0);
  EXPECT_EQ(object.ReleaseScanFilterSettings(&filter), 0);
  EXPECT_EQ(object.SetScanFeedSettings(&feed), 0);
  EXPECT_EQ(object.GetScanFeedSettings(&feed), 0);
  EXPECT_EQ(object.ReleaseScanFeedSettings(&feed), 0);
  // The base accepts a null pointer here, as it does for GetImageData below.
  EXPECT_EQ(object.GetPageInformation(nullptr), 0);
  EXPECT_EQ(object.ReleasePageInformation(nullptr), 0);
  EXPECT_EQ(object.GetScanningResult(&result), 0);
  EXPECT_EQ(object.ReleaseScanningResult(&result), 0);
  EXPECT_EQ(object.GetParametersDecidedInScan(&parameters, 0, 1), 0);
  EXPECT_EQ(object.GetImageData(nullptr), 0);
  EXPECT_TRUE(object.SetWindowCount(1, 1));
  EXPECT_TRUE(object.SetSideAndWindowIDOfFollowingSettings(0, 1));
  EXPECT_TRUE(object.AllWindowFinished());
  EXPECT_TRUE(object.NotifyMessage(1, 0));
  EXPECT_TRUE(object.SetFedSheetCount(7));
  // The 7 set just before was answered with true but is not kept: the base reports 0 sheets, so
  // true here does not mean that the count was stored.
  EXPECT_EQ(object.GetFedSheetCount(), 0u);
  EXPECT_TRUE(object.SupportFedSheetCount());
  // Opening, reserving and releasing succeed without a scanner, so true from the base is no sign
  // that one is there.
  EXPECT_TRUE(object.OpenScanner());
  EXPECT_TRUE(object.ReserveScanner());
  EXPECT_TRUE(object.ReleaseScanner());
  EXPECT_TRUE(object.IsEditImageThreadNeeded());
}

}  // namespace
