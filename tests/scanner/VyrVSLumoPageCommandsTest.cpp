// The host's commands around a kept or the next page on the family object:
// the next-page request with its stop rule and manual feed, RESCAN and
// DISCARD choosing the side, CHECK SCAN SIZE end to end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "platform/Platform.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;

constexpr uint32_t kFront = CVyrSetting::FRONT;
constexpr uint32_t kBack = CVyrSetting::BACK;
// Selects the settings as the host gave them; CVyrSetting::SCANNER selects those meant for the
// device.
constexpr uint32_t kDriver = CVyrSetting::DRIVER;

// A clock that moves only when a test sets it or the code under test waits, so limits can be hit
// to the millisecond without real time passing.
std::atomic<uint32_t> g_now{0};
uint32_t Now() { return g_now.load(); }
// Stands in for sleeping: a wait moves the clock on at once, so a polling loop reaches its time
// without delay.
void Advance(uint32_t milliseconds) { g_now.fetch_add(milliseconds); }

// Shared by all tests of the program, so a test that counts must set it to 0 first.
uint32_t g_yields = 0;
// The nonzero answer ends the wait for paper at the first call.
int32_t StopAtOnce(int32_t, void*) {
  ++g_yields;
  return 1;
}

// The family whose settings translation copies the host's windows to the
// scanner's, as a family does, and sends one marker command.
class PageLumo : public vyrtest::LumoUnderTest {
 public:
  // The scanner is told to detect the size itself.
  bool scannerAutoSize = false;
  bool MakeAndSendScanSettings() override {
    for (uint32_t side : {kFront, kBack}) {
      // A side without host windows has no window 0 to copy from.
      if (GetWindowCount(kDriver, side) == 0) continue;
      *WindowDataAt(CVyrSetting::SCANNER, side, 0) = *WindowDataAt(kDriver, side, 0);
      CVyrDefineScanModeData& page = *ReadControlAt(CVyrSetting::SCANNER, side, 0);
      page = *ReadControlAt(kDriver, side, 0);
      // Has to follow the copy, which would otherwise put the host's AutoSize back over it.
      if (!page.SetValue(CVyrDefineScanModeData::AutoSize, scannerAutoSize ? 1 : 0)) return false;
    }
    // Six zero bytes appear in the traffic as "N 00 00 00 00 00 00", which lets a test see that
    // the settings were sent.
    const uint8_t marker[6] = {};
    return DriverExecNone(marker, sizeof(marker)) == 0;
  }
  // Puts the object in the state after a stop at the given tick, without running a scan.
  void SetStop(uint32_t tick) {
    m_bScanStop = true;
    m_dwScanStopTick = tick;
  }
  bool ScanStop() const { return m_bScanStop.load(); }
  void SetAbort(bool on) { m_bAbortScan = on; }
};

struct PageFixture : ::testing::Test {
  // Members are destroyed in reverse order, so the sandbox and the simulator, declared before
  // `lumo`, are still there while it is being destroyed.
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  ScannerSimulator scanner;
  PageLumo lumo;
  vyrtest::TestStage* stage = nullptr;

  void SetUp() override {
    // The clock is shared between tests, so each starts again from the same tick. The stop ticks
    // and the feeder times below count from 100000.
    g_now = 100000;
    vyr::platform::SetTickSourceForTesting(&Now, &Advance);
    vyrtest::Connect(lumo, scanner);
    ASSERT_TRUE(lumo.OpenScanner());
    stage = lumo.InstallStage();
    // The batch still has pages, so a next-page request is answered by the stage. Tests that want
    // a load sent to the scanner set this to true.
    stage->batchEnded = false;
    ASSERT_TRUE(lumo.SetWindowCount(1, 1));
    // Drops the commands that opening caused, so Traffic shows only what the test itself brings
    // about.
    scanner.ClearLog();
  }
  // Takes the test clock away again, or later tests in the same program would run on a clock that
  // stands still.
  void TearDown() override { vyr::platform::SetTickSourceForTesting(nullptr); }

  // With a `cdb` of the caller's own, `type` is not used. Passing one lets the test see whether
  // the call changed the host's bytes.
  int32_t NextPage(uint8_t type = 0x11, uint8_t* cdb = nullptr) {
    uint8_t own[10] = {0x31, type};
    uint8_t* bytes = cdb != nullptr ? cdb : own;
    return lumo.ExecNone(bytes, 10);
  }
  void ManualFeed(uint32_t mode, vyrapi::VYRVS_MANUAL_FEED_YIELD_PROC yield = nullptr) {
    SCANFEEDSETTINGS feed{};
    feed.cbSize = kFeedSettingsSize;
    feed.nManualFeed = mode;
    feed.nScanType = 5;
    feed.nAutoFeedWaitTime = 0;
    feed.lpfnManualFeedYieldProc = yield;
    ASSERT_EQ(lumo.SetScanFeedSettings(&feed), 0);
  }
  // Batch mode is read from the host's front settings, so setting it there is enough.
  void Batch(bool on) { ASSERT_TRUE(lumo.ReadControlAt(kDriver, kFront, 0)->SetBatch(on)); }
  // Reads the sense data the host would get. The key is the low half of byte 2, so the flags in
  // the upper half are masked off; bytes 12 and 13 hold the two additional codes.
  bool HostSenseIs(uint8_t key, uint8_t asc, uint8_t ascq) const {
    uint8_t sense[18] = {};
    lumo.CopySenseData(sense, sizeof(sense), CVyrVSBase::DRIVER);
    return (sense[2] & 0x0F) == key && sense[12] == asc && sense[13] == ascq;
  }
  std::vector<std::string> Traffic() const {
    std::vector<std::string> lines;
    for (const scansim::Command& command : scanner.Log()) lines.push_back(scansim::Describe(command));
    return lines;
  }
};

// ---------------------------------------------------------------- the stop rule

struct StopCase {
  const char* name;
  bool batch;
  // Milliseconds between the stop and the request.
  uint32_t after;
  bool refused;
};

class NextPageStop : public PageFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(NextPageStop, RefusesWithin5000MsOutsideBatchModeOnce) {
  Batch(GetParam().batch);
  lumo.SetStop(100000);
  // The limit is exclusive: at 104999 the stop is 4999 ms old and the request is refused, at
  // 105000 it goes on. In batch mode it goes on even after 10 ms.
  g_now = 100000 + GetParam().after;
  vyrtest::LogCapture log;
  const int32_t code = NextPage();
  if (GetParam().refused) {
    EXPECT_EQ(code, -4999);
    EXPECT_TRUE(HostSenseIs(3, 0x3A, 0x00));
    EXPECT_TRUE(log.Contains("NoPage returned because of ScanStop flag"));
    // The refusal comes before the stage is asked, so no page is taken from it.
    EXPECT_EQ(stage->waits, 0);
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage->waits, 1) << "a load: the next page of the batch";
  }
  // Holds for the rows that were let through too: the flag is cleared whether or not it caused a
  // refusal.
  EXPECT_FALSE(lumo.ScanStop()) << "the stop is consumed by the first request";
  // The clock has not been moved, so in the refused rows this request is still inside the 5000 ms.
  // It passes only because the flag is gone.
  EXPECT_EQ(NextPage(), 0) << "the next request goes on";
}

INSTANTIATE_TEST_SUITE_P(Rule, NextPageStop,
                         ::testing::Values(StopCase{"At4999", false, 4999, true},
                                           StopCase{"At5000", false, 5000, false}, StopCase{"AtOnce", false, 0, true},
                                           StopCase{"BatchModeNever", true, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFixture, WithoutManualFeedTheScannerGetsALoadAndTheHostsBytesStay) {
  stage->batchEnded = true;
  uint8_t cdb[10] = {0x31, 0x11, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(NextPage(0x11, cdb), 0);
  // Byte 1 is replaced, not masked: 0x11 and, further down, 0x12 both reach the scanner as 0x01.
  // The change is made on a copy, as the host may use its bytes again.
  EXPECT_EQ(Traffic(), std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"});
  EXPECT_EQ(cdb[1], 0x11) << "the host's CDB as it came";
  uint8_t second[10] = {0x31, 0x12};
  scanner.ClearLog();
  EXPECT_EQ(NextPage(0x12, second), 0);
  EXPECT_EQ(Traffic(), std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"});
  EXPECT_EQ(second[1], 0x12);
}

// ---------------------------------------------------------------- with manual feed

TEST_F(PageFixture, WithManualFeedThePagesOfTheBatchComeFirst) {
  ManualFeed(3);
  EXPECT_EQ(NextPage(), 0);
  EXPECT_EQ(stage->waits, 1);
  // While the stage has pages, manual feed makes no difference: no load is sent and the feeder is
  // not asked.
  EXPECT_TRUE(Traffic().empty());
}

TEST_F(PageFixture, AfterTheBatchALoadedSheetIsThePage) {
  ManualFeed(3);
  stage->batchEnded = true;
  scanner.SetFeederSheets(1, 0);
  EXPECT_EQ(NextPage(), 0);
  // The load is the only command. The feeder is not queried first; waiting starts only when a load
  // finds no paper.
  EXPECT_EQ(Traffic(), std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"});
}

TEST_F(PageFixture, AnEmptyFeederWaitsForTheUsersSheet) {
  ManualFeed(1);
  stage->batchEnded = true;
  scanner.SetFeederSheets(0, 0);
  // The sheets appear at tick 100450 on the test clock. Only the waiting of the code under test
  // moves that clock, so they are never found unless it keeps polling.
  scanner.SetFeederSheetsAt(100450, 2, 0);
  EXPECT_EQ(NextPage(), 0);
  EXPECT_GE(g_now.load(), 100400u) << "it polled until the sheet came";
  const std::vector<std::string> traffic = Traffic();
  ASSERT_FALSE(traffic.empty());
  // The polling commands come before it; the page itself is still fetched by an ordinary load.
  EXPECT_EQ(traffic.back(), "N 31 01 00 00 00 00 00 00 00 00");
}

TEST_F(PageFixture, AStoppedWaitIsNoPaperAndIsAnsweredAgainFor2000Ms) {
  g_yields = 0;
  ManualFeed(3, StopAtOnce);
  stage->batchEnded = true;
  scanner.SetFeederSheets(0, 0);
  EXPECT_EQ(NextPage(), -4999);
  EXPECT_TRUE(HostSenseIs(3, 0x3A, 0x00));
  EXPECT_EQ(g_yields, 1u);
  // The limit includes its last millisecond: at 2000 ms the earlier answer is repeated without any
  // command, and at 2001 ms the scanner is tried again and the callback runs a second time.
  g_now += 2000;
  scanner.ClearLog();
  EXPECT_EQ(NextPage(), -4999);
  EXPECT_TRUE(Traffic().empty()) << "no new wait and no load within 2000 ms";
  g_now += 1;
  EXPECT_EQ(NextPage(), -4999);
  EXPECT_EQ(g_yields, 2u) << "a new wait at 2001 ms";
}

TEST_F(PageFixture, TheHostsAbortEndsTheWait) {
  ManualFeed(3);
  stage->batchEnded = true;
  scanner.SetFeederSheets(0, 0);
  // There is no callback here and the feeder never fills, so the abort flag is all that can end
  // this wait.
  lumo.SetAbort(true);
  EXPECT_EQ(NextPage(), -4999);
  EXPECT_TRUE(HostSenseIs(3, 0x3A, 0x00));
}

TEST_F(PageFixture, ALoadThatFailsOtherwiseIsAnsweredWithItsCode) {
  ManualFeed(3);
  stage->batchEnded = true;
  // The sense key is 3, as for a missing sheet, but the additional code is 0x80 and not 0x3A. Only
  // the latter starts a wait for paper; this error goes to the host as it is.
  scanner.Fail({0x31, 0x01}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x80, 0x00));
  EXPECT_EQ(NextPage(), ScannerSimulator::kCheckCondition);
  EXPECT_EQ(scanner.DetectDocumentReadCount(), 0) << "no wait";
}

// ---------------------------------------------------------------- RESCAN and DISCARD

struct RescanCase {
  const char* name;
  // One byte for each window: {0} is a scan of one side, {0, 1} of both.
  Bytes windows;      // the host's SCAN data
  uint32_t scanSide;  // of the host's read control
  Bytes data;         // RESCAN's data bytes
  int32_t expected;
  uint32_t side;
};

class Rescan : public PageFixture, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(Rescan, NamesTheSideTheStageRebuilds) {
  const RescanCase& row = GetParam();
  ASSERT_TRUE(lumo.m_ScanData[kDriver].Copy(row.windows.data(), static_cast<uint32_t>(row.windows.size())));
  ASSERT_TRUE(lumo.SetScanSide(kDriver, kFront, 0, row.scanSide));
  int rescans = 0;
  // Counts the calls that get as far as the stage and answers success.
  stage->onRescan = [&] {
    ++rescans;
    return 0;
  };
  // Byte 4 carries the length of the data, so it follows the row's data, down to 0 for the empty
  // one.
  uint8_t cdb[6] = {0xC3, 0, 0, 0, static_cast<uint8_t>(row.data.size()), 0};
  Bytes data = row.data;
  EXPECT_EQ(lumo.ExecWrite(cdb, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size())),
            row.expected);
  // Checked for the refused row as well: the back becomes the current side even though the request
  // for it fails.
  EXPECT_EQ(lumo.GetCurrentSide(), row.side);
  EXPECT_EQ(rescans, row.expected == 0 ? 1 : 0);
  if (row.expected != 0) {
    EXPECT_TRUE(HostSenseIs(5, 0x2C, 0x00));
  }
  EXPECT_TRUE(Traffic().empty()) << "the stage answers, not the scanner";
}

// A simplex scan can only rebuild the side it scanned, so the back is refused when the read
// control says 0 and accepted when it says 1. In duplex any nonzero data byte means the back, and
// missing data the front.
INSTANTIATE_TEST_SUITE_P(Sides, Rescan,
                         ::testing::Values(RescanCase{"FrontOfASimplexScan", {0}, 0, {0}, 0, kFront},
                                           RescanCase{"BackOfASimplexFrontScan", {0}, 0, {1}, -4999, kBack},
                                           RescanCase{"BackOfASimplexBackScan", {0}, 1, {1}, 0, kBack},
                                           RescanCase{"BackOfADuplexScan", {0, 1}, 2, {1}, 0, kBack},
                                           RescanCase{"AnyNonzeroByteIsTheBack", {0, 1}, 2, {7}, 0, kBack},
                                           RescanCase{"NoDataIsTheFront", {0, 1}, 2, {}, 0, kFront}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFixture, DiscardFlipsTheSideInDuplexAndKeepsTheFrontInSimplex) {
  uint8_t cdb[6] = {0xC4, 0, 0, 0, 1, 0};
  uint8_t data = 0;
  const Bytes duplex = {0, 1};
  ASSERT_TRUE(lumo.m_ScanData[kDriver].Copy(duplex.data(), 2));
  std::vector<uint32_t> sides;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(lumo.ExecWrite(cdb, &data, 1), 0);
    sides.push_back(lumo.GetCurrentSide());
  }
  // The current side starts at the front, so the first DISCARD moves to the back and each further
  // one changes over again.
  EXPECT_EQ(sides, (std::vector<uint32_t>{kBack, kFront, kBack}));
  const Bytes simplex = {0};
  ASSERT_TRUE(lumo.m_ScanData[kDriver].Copy(simplex.data(), 1));
  // The duplex part ended on the back, so this shows that a simplex DISCARD sets the front and
  // does not just leave the side alone.
  ASSERT_EQ(lumo.ExecWrite(cdb, &data, 1), 0);
  EXPECT_EQ(lumo.GetCurrentSide(), kFront);
  ASSERT_EQ(stage->discards.size(), 4u);
  EXPECT_EQ(stage->discards[0], Bytes{0}) << "the host's data go to the stage";
  EXPECT_TRUE(Traffic().empty());
}

TEST_F(PageFixture, WithoutAStageEachAnswersMinus4996) {
  // Takes the stage away while the scanner stays connected. None of the four commands may then
  // fall through to the device.
  lumo.LendStage(nullptr);
  uint8_t rescan[6] = {0xC3, 0, 0, 0, 1, 0};
  uint8_t discard[6] = {0xC4, 0, 0, 0, 1, 0};
  uint8_t check[6] = {0xC6, 0, 0, 0, 0, 0};
  uint8_t data = 0;
  EXPECT_EQ(lumo.ExecWrite(rescan, &data, 1), -4996);
  EXPECT_EQ(lumo.ExecWrite(discard, &data, 1), -4996);
  EXPECT_EQ(lumo.ExecWrite(check, &data, 1), -4996);
  EXPECT_EQ(NextPage(), -4996);
  EXPECT_TRUE(Traffic().empty());
}

// ---------------------------------------------------------------- CHECK SCAN SIZE

struct CheckCase {
  const char* name;
  bool autoSize;
  uint32_t resolution;
  uint32_t length;
  uint32_t mud;
  int32_t expected;
};

class CheckScanSize : public PageFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckScanSize, JudgesTheHostsWindowsWithoutScanning) {
  const CheckCase& row = GetParam();
  for (uint32_t side : {kFront, kBack}) {
    CVyrWindowData& window = *lumo.WindowDataAt(kDriver, side, 0);
    // The size comes first, so that the fields set below lie inside the window data.
    ASSERT_TRUE(window.SetSize(52));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::XResolution, row.resolution));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::YResolution, row.resolution));
    // With 1200 units to the inch, 9920 by 14030 is 8.27 by 11.69 inches, an A4 page; at 300 dpi
    // that makes 2480 pixels a line. The row with length 100000 asks for about 83 inches.
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Width, 9920));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Length, row.length));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionRGB));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Bps, 8));
    ASSERT_TRUE(lumo.ReadControlAt(CVyrSetting::SCANNER, side, 0)
                    ->SetValue(CVyrDefineScanModeData::AutoSize, row.autoSize ? 1 : 0));
  }
  ASSERT_TRUE(lumo.m_ModeSelect.SetSize(12));
  ASSERT_TRUE(lumo.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, row.mud));
  uint8_t cdb[6] = {0xC6, 0, 0, 0, 0, 0};
  uint8_t data = 0;
  // Must agree with the AutoSize set in the loop, because the command sends the settings first and
  // MakeAndSendScanSettings then writes this value over it.
  lumo.scannerAutoSize = row.autoSize;
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.ExecWrite(cdb, &data, 0), row.expected);
  // The size is worked out, and logged, only when the scanner does not detect it itself and the
  // divisor is not 0.
  EXPECT_EQ(vyrtest::CountStartingWith(log.Texts(), "CVyrVSLumo::CheckScanSizeInDriver, width="),
            row.autoSize || row.mud == 0 ? 0u : 1u);
  const std::vector<std::string> traffic = Traffic();
  // Holds for the zero divisor too: that error is found only after the settings have gone out.
  EXPECT_EQ(vyrtest::CountStartingWith(traffic, "N 00 00 00 00 00 00"), 1u) << "the settings were sent";
  EXPECT_EQ(vyrtest::CountStartingWith(traffic, "W 1B"), 0u) << "never a SCAN";
  EXPECT_EQ(vyrtest::CountStartingWith(traffic, "W C6"), 0u) << "nor the command itself";
  EXPECT_EQ(lumo.GetThreadHandle(0), nullptr) << "nor a thread";
  EXPECT_EQ(stage->resets, 0) << "the stage is not touched";
}

INSTANTIATE_TEST_SUITE_P(Requests, CheckScanSize,
                         ::testing::Values(CheckCase{"A4Colour300Duplex", false, 300, 14030, 1200, 0},
                                           CheckCase{"AboveTheLargestPage", false, 1200, 100000, 1200, 37},
                                           CheckCase{"DivisorZeroAfterTheSettings", false, 300, 14030, 0, -4996}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
