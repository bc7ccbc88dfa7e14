// The steps of CHECK SCAN SIZE: the fixed window given to a scanner that
// would detect the size, and the judgement of the page size against the
// largest page image the library holds.
#include <gtest/gtest.h>

#include <string>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"

namespace {

// Tests fill this by position, so the order of the fields matters. Position and extent are in
// units of 1/MUD inch; a side becomes pixels by extent * resolution / MUD.
struct WindowShape {
  uint32_t xres;
  uint32_t yres;
  uint32_t uly;
  uint32_t width;
  uint32_t length;
  uint32_t composition;
  uint32_t bps;
};

class ScanSize : public vyrtest::LumoFixture {
 protected:
  // An ASSERT in a helper leaves only the helper. After a failure here the test itself goes on,
  // with a window that is partly filled.
  static void Fill(CVyrWindowData& window, const WindowShape& shape) {
    // 52 bytes is 34h, the length that the SET WINDOW commands further down are expected to carry.
    ASSERT_TRUE(window.SetSize(52));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::XResolution, shape.xres));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::YResolution, shape.yres));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::UpperLeftY, shape.uly));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Width, shape.width));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Length, shape.length));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::ImageComposition, shape.composition));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Bps, shape.bps));
  }
  static void Page(CVyrDefineScanModeData& page, bool autoSize) {
    ASSERT_TRUE(page.SetSize(CVyrDefineScanModeData::kScannerPageLength));
    ASSERT_TRUE(page.SetPageCode(CVyrDefineScanModeData::kPageReadControl));
    ASSERT_TRUE(page.SetValue(CVyrDefineScanModeData::AutoSize, autoSize ? 1 : 0));
  }
  // One side read with the same window for host and scanner.
  void Side(uint32_t side, const WindowShape& shape, bool scannerAutoSize = false, bool hostAutoSize = false) {
    ASSERT_TRUE(lumo.SetWindowCountAndCreateSettingClasses(side, 1, 0));
    Fill(*lumo.WindowDataAt(CVyrSetting::DRIVER, side, 0), shape);
    Fill(*lumo.WindowDataAt(CVyrSetting::SCANNER, side, 0), shape);
    Page(*lumo.ReadControlAt(CVyrSetting::DRIVER, side, 0), hostAutoSize);
    Page(*lumo.ReadControlAt(CVyrSetting::SCANNER, side, 0), scannerAutoSize);
  }
  // The divisor of the size computation. With 1 and a resolution of 1 the window's length is
  // directly the number of lines, which the tests at the limit use.
  void SetMUD(uint32_t mud) {
    ASSERT_TRUE(lumo.m_ModeSelect.SetSize(12));
    ASSERT_TRUE(lumo.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, mud));
  }
};

// A4 at 300 dpi in units of 1/1200 inch: 9920 x 14030.
constexpr WindowShape kA4Colour300{300, 300, 0, 9920, 14030, 5, 8};

struct SizeCase {
  const char* name;
  WindowShape window;
  bool duplex;
  uint32_t mud;
  int32_t expected;
};

class ScanSizeJudged : public ScanSize, public ::testing::WithParamInterface<SizeCase> {};

// With A4 in colour at 600 dpi a line is 4960 * 3 = 14880 bytes, and 7015 lines on two sides make
// 208766400, which fits. The long page at 1200 dpi has 29760 * 100000 * 2 = 5952000000 bytes,
// above 2147483647, so it gives 37. The case beyond 64 bits must give 37 too, not a small wrapped
// product.
TEST_P(ScanSizeJudged, AgainstTheLargestPageImage) {
  const SizeCase& row = GetParam();
  SetMUD(row.mud);
  Side(CVyrSetting::FRONT, row.window);
  if (row.duplex) Side(CVyrSetting::BACK, row.window);
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.CheckScanSizeInDriver(), row.expected);
  // One computation covers the whole request, so the line appears once even for two sides.
  EXPECT_EQ(vyrtest::CountStartingWith(log.Texts(), "CVyrVSLumo::CheckScanSizeInDriver, width="), 1u);
}

// 1-bit lines of one byte make the page size its height: 2^31 - 1 lines
// are the largest page image, one more line is over the size.
INSTANTIATE_TEST_SUITE_P(
    Requests, ScanSizeJudged,
    ::testing::Values(SizeCase{"A4Colour300Duplex", kA4Colour300, true, 1200, 0},
                      SizeCase{"A4Colour600Duplex", {600, 600, 0, 9920, 14030, 5, 8}, true, 1200, 0},
                      SizeCase{"LongColour1200Duplex", {1200, 1200, 0, 9920, 100000, 5, 8}, true, 1200, 37},
                      SizeCase{"ExactlyTheLargest", {1, 1, 0, 8, 0x7FFFFFFF, 0, 1}, false, 1, 0},
                      SizeCase{"OneLineMore", {1, 1, 0, 8, 0x80000000u, 0, 1}, false, 1, 37},
                      SizeCase{"BeyondSixtyFourBits", {65535, 65535, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 5, 255}, true, 1,
                               37},
                      SizeCase{"NothingToScan", {300, 300, 0, 0, 0, 2, 8}, false, 1200, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanSize, TheLogTellsTheLargestPageImageAsThreshold) {
  SetMUD(1200);
  Side(CVyrSetting::FRONT, kA4Colour300);
  Side(CVyrSetting::BACK, kA4Colour300);
  vyrtest::LogCapture log;
  // Width is 9920 * 300 / 1200 = 2480, and three samples of 8 bits make 7440 bytes a line. The
  // height of 3507.5 is cut to 3507, and 7440 * 3507 * 2 gives 52184160.
  ASSERT_EQ(lumo.CheckScanSizeInDriver(), 0);
  EXPECT_TRUE(log.Contains(
      "CVyrVSLumo::CheckScanSizeInDriver, width=2480, bps=8, spp=3, sync=7440, height=3507, pagenum=2, "
      "size=52184160, th=2147483647"));
}

TEST_F(ScanSize, AScannerThatDetectsTheSizeFitsWithoutComputing) {
  // If it were computed with a divisor of 1200, this page would have 29760 * 100000 = 2976000000
  // bytes and be over the size. The 0 therefore comes from the scanner's AutoSize alone.
  Side(CVyrSetting::FRONT, {1200, 1200, 0, 9920, 100000, 5, 8}, true);
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.CheckScanSizeInDriver(), 0) << "no divisor is needed either";
  EXPECT_TRUE(log.Contains("CVyrVSLumo::CheckScanSizeInDriver, success(AutoSize)"));
  EXPECT_EQ(vyrtest::CountStartingWith(log.Texts(), "CVyrVSLumo::CheckScanSizeInDriver, width="), 0u);
}

TEST_F(ScanSize, ADivisorOfZeroFails) {
  // The scanner does not detect the size here, so the divisor is needed, and zero has to end the
  // call with an error before anything is divided by it.
  SetMUD(0);
  Side(CVyrSetting::FRONT, kA4Colour300);
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.CheckScanSizeInDriver(), -4996);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::CheckScanSizeInDriver, mud==0"));
}

TEST_F(ScanSize, TheHostsLargestResolutionCounts) {
  SetMUD(1);
  // For the scanner alone this is 2^30 lines of one byte, which would fit, so the 37 below can
  // only come from the host's higher resolution.
  Side(CVyrSetting::FRONT, {1, 1, 0, 8, 0x40000000, 0, 1});
  // The host asks for twice the scanner's lines: 2^31 lines, one too many.
  ASSERT_TRUE(lumo.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)->SetValue(CVyrWindowData::YResolution, 2));
  EXPECT_EQ(lumo.CheckScanSizeInDriver(), 37);
}

// ------------------------------------------------------------ the fixed window

class FixedWindow : public ScanSize {
 protected:
  static scansim::Bytes BytesOf(const CVyrCdbData& block) {
    return scansim::Bytes(block.GetData(), block.GetData() + block.GetSize());
  }
  void SetUp() override { vyrtest::Connect(lumo, scanner); }
  scansim::ScannerSimulator scanner;
};

TEST_F(FixedWindow, WithoutAutoSizeInTheScannerNothingIsSent) {
  // The scanner already has a fixed window, so there is nothing to replace, even though the host
  // does not detect the size either.
  Side(CVyrSetting::FRONT, kA4Colour300, false, false);
  EXPECT_EQ(lumo.ChangeSettingForCheckScanSize(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(FixedWindow, WhenEveryHostWindowDetectsTooNothingIsSent) {
  // No host window gives a fixed length to put in place of the detection, so the scanner keeps
  // detecting.
  Side(CVyrSetting::FRONT, kA4Colour300, true, true);
  EXPECT_EQ(lumo.ChangeSettingForCheckScanSize(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(FixedWindow, SpansTheHostWindowsOfBothSidesAndSwitchesAutoSizeOff) {
  Side(CVyrSetting::FRONT, {300, 300, 100, 9920, 5000, 2, 8}, true, false);
  Side(CVyrSetting::BACK, {300, 300, 40, 9920, 3000, 2, 8}, true, false);
  vyrtest::LogCapture log;
  // The top is the smaller start, 40. The bottom is the larger end: 100 + 5000 = 5100 against 40 +
  // 3000 = 3040. Both sides get the same window from 40 with length 5100 - 40 = 5060.
  ASSERT_EQ(lumo.ChangeSettingForCheckScanSize(), 0);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::ChangeSettingForCheckScanSize, uly=40, lly=5100"));
  for (uint32_t side : {CVyrSetting::FRONT, CVyrSetting::BACK}) {
    const CVyrWindowData& window = *lumo.WindowDataAt(CVyrSetting::SCANNER, side, 0);
    EXPECT_EQ(window.GetValue(CVyrWindowData::UpperLeftY), 40u);
    EXPECT_EQ(window.GetValue(CVyrWindowData::Length), 5060u);
    EXPECT_EQ(lumo.ReadControlAt(CVyrSetting::SCANNER, side, 0)->GetValue(CVyrDefineScanModeData::AutoSize), 0u);
  }
  const std::vector<scansim::Command> log2 = scanner.Log();
  // One SET WINDOW for each side, front first, and then a single DEFINE SCAN MODE for both.
  ASSERT_EQ(log2.size(), 3u);
  EXPECT_EQ(scansim::HexOf(log2[0].cdb), "24 00 00 00 00 00 00 00 34 00");
  EXPECT_EQ(scansim::HexOf(log2[1].cdb), "24 00 00 00 00 00 00 00 34 00");
  // The bytes sent must equal the stored scanner settings, so the model and the scanner agree
  // after the change.
  EXPECT_EQ(log2[0].dataOut, BytesOf(*lumo.WindowDataAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0)));
  EXPECT_EQ(log2[1].dataOut, BytesOf(*lumo.WindowDataAt(CVyrSetting::SCANNER, CVyrSetting::BACK, 0)));
  EXPECT_EQ(scansim::HexOf(log2[2].cdb), "D6 10 00 00 14 00");
  ASSERT_EQ(log2[2].dataOut.size(), 20u);
  EXPECT_EQ(log2[2].dataOut[10] & 0x20, 0) << "AutoSize is off in the page sent";
  // Now the size is judged on the fixed window.
  SetMUD(1200);
  EXPECT_EQ(lumo.CheckScanSizeInDriver(), 0);
}

TEST_F(FixedWindow, ARefusedSetWindowEndsItWithTheScannersCode) {
  Side(CVyrSetting::FRONT, kA4Colour300, true, false);
  // Matches on the first CDB byte alone, so the first SET WINDOW is the command refused.
  scanner.Fail({0x24}, scansim::ScannerSimulator::kCheckCondition, scansim::ScannerSimulator::SenseOf(5, 0x26, 0));
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.ChangeSettingForCheckScanSize(), scansim::ScannerSimulator::kCheckCondition);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::ChangeSettingForCheckScanSize, ExecWrite SetWindow failed(2)"));
  EXPECT_EQ(scanner.CommandCount(), 1u) << "no DEFINE SCAN MODE after it";
}

// While a batch runs the fixed window is judged as it would be made, and
// neither written into the batch's settings nor sent.
TEST_F(FixedWindow, TheAnswerOfARunningBatchJudgesTheFixedWindowWithoutWritingOrSendingIt) {
  // With a divisor and resolutions of 1 and eight 1-bit pixels a line, the size in bytes equals
  // the window's length. The scanner detects the size and the host does not, the combination that
  // calls for a fixed window.
  SetMUD(1);
  Side(CVyrSetting::FRONT, {1, 1, 100, 8, 0x7FFFFFFF, 0, 1}, true, false);
  // The host's window spans 2^31 - 1 lines from 100 on: exactly the largest page.
  EXPECT_EQ(lumo.CheckScanSizeOfRunningBatch(), 0);
  // Only the host's length grows; the scanner's stays at 2^31 - 1, which fits. The 37 thus shows
  // that the judged window is derived from the host's, not read from the scanner's settings.
  ASSERT_TRUE(
      lumo.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)->SetValue(CVyrWindowData::Length, 0x80000000u));
  EXPECT_EQ(lumo.CheckScanSizeOfRunningBatch(), 37) << "one line more";
  const CVyrWindowData& window = *lumo.WindowDataAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0);
  EXPECT_EQ(window.GetValue(CVyrWindowData::UpperLeftY), 100u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::Length), 0x7FFFFFFFu);
  // AutoSize is still on, whereas ChangeSettingForCheckScanSize would have switched it off in
  // these same settings.
  EXPECT_EQ(lumo.ReadControlAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0)->GetValue(CVyrDefineScanModeData::AutoSize),
            1u);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(FixedWindow, TheAnswerOfARunningBatchWhoseScannerDetectsTheSizeFits) {
  // The host detects too, so no fixed window takes the place of the detection. The page would be
  // over the size if it were computed, and no divisor is set here.
  Side(CVyrSetting::FRONT, {1200, 1200, 0, 9920, 100000, 5, 8}, true, true);
  EXPECT_EQ(lumo.CheckScanSizeOfRunningBatch(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

}  // namespace
