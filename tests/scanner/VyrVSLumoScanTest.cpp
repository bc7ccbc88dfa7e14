// SCAN on the family object, through the object's own dispatch: the
// traffic of a scan byte for byte on the simulator's log, each failing step
// with its code, manual feed's first try, the threads of the batch before
// and after, and the commands of the pages (image READ, OBJECT POSITION 0
// and 1).
//
// The scanner family's settings translation sends nothing by default; a
// test that needs its place in the order lets it send a marker command.
// Thread bodies are the test's: they run until a gate opens, then end, the
// page thread with batch-done as the object's default does. A thread is
// known to have ended once WaitVSThreads has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;

constexpr uint32_t kFront = CVyrSetting::FRONT;
constexpr uint32_t kBack = CVyrSetting::BACK;
constexpr uint32_t kDriver = CVyrSetting::DRIVER;
constexpr int32_t kCheck = ScannerSimulator::kCheckCondition;

// Commands appear as scansim::Describe prints them: R reads, W writes and N carries no data, then
// come the command bytes in hex, and after a bar the bytes written. In a ten-byte READ the length
// sits in bytes 6 to 8, so this one asks for 1 byte, kService for 0x80 = 128 and kPanel for 8.
const std::string kDetect = "R 28 00 8B 00 00 00 00 00 01 00";
const std::string kService = "R 28 00 8C 00 00 00 00 00 80 00";
const std::string kPanel = "R 28 00 84 00 00 00 00 00 08 00";
const std::string kDuplexScan = "W 1B 00 00 00 02 00 | 00 01";
// What the settings translation of a test sends, to show its place.
const std::string kMarker = "N 00 00 00 00 00 00";

// A door that bodies wait at until the test opens it.
class Gate {
 public:
  // The gate never closes again, so a body that arrives after this goes straight through. The flag
  // changes under the lock, so a body between its check and its wait cannot miss the wake-up.
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_open; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
};

// The family with the steps a test replaces and bodies of the test's own.
class ScanLumo : public vyrtest::LumoUnderTest {
 public:
  // Replaces the settings translation when set; a false from it makes the SCAN fail with -4996.
  // While it is empty, the translation of CVyrVSLumo runs.
  std::function<bool(ScanLumo&)> onMakeAndSendScanSettings;
  // Bodies wait here while it is set.
  std::atomic<Gate*> hold{nullptr};
  // Called by each body as it ends, with the batch it belongs to.
  std::function<void(int batch)> onBodyEnd;
  // Each body reads this once as it starts, so a test may raise it while older bodies still run
  // and they keep their old number.
  std::atomic<int> batch{1};
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  std::mutex arrivals;
  std::condition_variable arrived;

  // The bodies are this class's: its threads end before any of it goes.
  ~ScanLumo() override { WaitVSThreads(); }

  bool MakeAndSendScanSettings() override {
    return onMakeAndSendScanSettings ? onMakeAndSendScanSettings(*this) : CVyrVSLumo::MakeAndSendScanSettings();
  }
  void ScanImageThread() override { Body(); }
  void PreprocImageThread() override { Body(); }
  void EditImageThread() override { Body(); }
  bool IsEditImageThreadNeeded() override { return true; }
  // The gate comes first and the base's batch-done second, so no batch-done is told while the test
  // holds the bodies. Body counts this thread as ended before the base part has run, so the ended
  // count alone does not prove that the thread is gone.
  void EditPageImageThread() override {
    Body();
    CVyrVS::EditPageImageThread();
  }

  // The family's panel clearing reads the panel data once, as the Korrix
  // family does; the default family has no panel to clear.
  int32_t ClearScannerPanelData() override {
    const uint8_t cdb[10] = {0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};
    uint8_t panel[8] = {};
    return DriverExecRead(cdb, panel, sizeof(panel));
  }
  bool AbortFlag() const { return m_bAbortScan.load(); }
  bool InScanCommand() const { return m_bInScanCommand.load(); }
  // Six zero bytes are TEST UNIT READY, which moves no data; the simulator's log shows it as
  // kMarker.
  int32_t SendMarker() {
    const uint8_t ready[6] = {};
    return DriverExecNone(ready, sizeof(ready));
  }
  // Until `count` bodies have started.
  void WaitStarted(int count) {
    std::unique_lock<std::mutex> lock(arrivals);
    arrived.wait(lock, [&] { return started.load() >= count; });
  }

 private:
  // Reads the batch number and the gate before it reports its start. Once WaitStarted has
  // returned, a test can therefore change both for the next batch without touching the bodies
  // already running.
  void Body() {
    const int mine = batch.load();
    Gate* gate = hold.load();
    {
      // WaitStarted checks the count under this lock. Raised without it, the count could change
      // between that check and the wait, and the wake-up would be lost.
      std::lock_guard<std::mutex> lock(arrivals);
      ++started;
      arrived.notify_all();
    }
    if (gate != nullptr) gate->Pass();
    if (onBodyEnd) onBodyEnd(mine);
    ++ended;
  }
};

constexpr int kBodies = CVyrVS::kThreadCount;

// Each test starts from an opened scanner with one window per side, one sheet in the feeder and
// empty logs. Tests can therefore compare whole traffic lists: the commands of the opening are not
// in them.
struct ScanFixture : ::testing::Test {
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  // Declared before the object, which waits for its threads when it goes:
  // they may still log, pass the gate and send.
  vyrtest::LogCapture log;
  ScannerSimulator scanner;
  Gate gate;
  ScanLumo lumo;
  vyrtest::TestStage* stage = nullptr;

  void SetUp() override {
    vyrtest::Connect(lumo, scanner);
    ASSERT_TRUE(lumo.OpenScanner());
    stage = lumo.InstallStage();
    ASSERT_TRUE(lumo.SetWindowCount(1, 1));
    scanner.SetFeederSheets(1, 0);
    scanner.ClearLog();
    log.Clear();
  }
  // Bodies still held after a failed check are let go.
  void TearDown() override { gate.Open(); }

  int32_t Scan(const Bytes& windows) {
    // Byte 4 is the length of the data, one byte per window identifier. An empty list gives length
    // 0 and a null pointer, which is the input of the test without data bytes.
    const uint8_t cdb[6] = {0x1B, 0, 0, 0, static_cast<uint8_t>(windows.size()), 0};
    Bytes data = windows;
    return lumo.ExecWrite(cdb, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
  }
  int32_t ObjectPosition(uint8_t type) {
    const uint8_t cdb[10] = {0x31, type};
    return lumo.ExecNone(cdb, sizeof(cdb));
  }
  // A SCAN whose batch has delivered everything: its threads may be left
  // to end, and the host has fetched batch-done.
  void EndedBatch() {
    ASSERT_EQ(Scan({0x00, 0x01}), 0);
    stage->batchEnded = true;
    scanner.ClearLog();
    log.Clear();
  }
  void Filter(uint32_t side, uint32_t index, const std::function<void(SCANFILTERSETTINGS&)>& change) {
    SCANFILTERSETTINGS record{};
    record.cbSize = kFilterSettingsElementSize;
    change(record);
    ASSERT_TRUE(lumo.StoreScanFilterSettings(kDriver, side, index, &record));
  }
  // The size told need not be the size of the structure: with 63 the manual feed field is filled
  // in, yet the record is one byte short of the 64 step and the field is not taken.
  void ManualFeed(uint64_t cbSize, uint32_t manualFeed) {
    SCANFEEDSETTINGS feed{};
    feed.cbSize = cbSize;
    feed.nManualFeed = manualFeed;
    feed.nScanType = 1;
    ASSERT_EQ(lumo.SetScanFeedSettings(&feed), 0);
  }
  std::vector<std::string> Traffic() const {
    std::vector<std::string> lines;
    for (const scansim::Command& command : scanner.Log()) lines.push_back(scansim::Describe(command));
    return lines;
  }
  // Eighteen bytes hold a fixed-format sense record: the sense key is in the low half of byte 2,
  // the additional code and its qualifier are in bytes 12 and 13.
  Bytes HostSense() const {
    Bytes sense(18, 0);
    lumo.CopySenseData(sense.data(), static_cast<uint32_t>(sense.size()), CVyrVSBase::DRIVER);
    return sense;
  }
};

// ---------------------------------------------------------------- traffic

TEST_F(ScanFixture, AFirstDuplexFeederScanSendsTheSettingsBetweenTheDetectionAndTheServiceData) {
  lumo.onMakeAndSendScanSettings = [](ScanLumo& object) { return object.SendMarker() == 0; };
  ASSERT_EQ(Scan({0x00, 0x01}), 0);
  EXPECT_EQ(Traffic(), (std::vector<std::string>{kDetect, kMarker, kService, kService, kDuplexScan}))
      << "the service data, then the refill of the settings check";
  EXPECT_EQ(stage->aborts, 1);
  EXPECT_EQ(stage->resets, 1);
  EXPECT_EQ(lumo.GetCurrentSide(), kFront);

  // This flag stands for the host having fetched batch-done. Left false, the second SCAN would
  // first end the batch before it, which is the path of another test.
  stage->batchEnded = true;
  scanner.ClearLog();
  ASSERT_EQ(Scan({0x00, 0x01}), 0);
  EXPECT_EQ(Traffic(), (std::vector<std::string>{kDetect, kMarker, kService, kDuplexScan}))
      << "a second SCAN keeps the service data it has";
}

TEST_F(ScanFixture, ThePanelIsClearedFirstOnlyForABatchOrAPrescan) {
  struct Case {
    const char* name;
    bool batch;
    bool prescan;
    bool clears;
  };
  for (const Case& c :
       {Case{"neither", false, false, false}, Case{"batch", true, false, true}, Case{"prescan", false, true, true}}) {
    SCOPED_TRACE(c.name);
    // The three cases share one object, so batch and prescan are both written in every case. The
    // batch flag of the second case must be off again before the third, or the panel would be
    // cleared there even if prescan had no effect.
    ASSERT_TRUE(lumo.ReadControlAt(kDriver, kFront, 0)->SetBatch(c.batch));
    Filter(kFront, 0,
           [&c](SCANFILTERSETTINGS& record) { record.dwFlags24 = c.prescan ? uint32_t{kFlag24Prescan} : 0u; });
    stage->batchEnded = true;
    scanner.ClearLog();
    ASSERT_EQ(Scan({0x00, 0x01}), 0);
    const std::vector<std::string> traffic = Traffic();
    ASSERT_FALSE(traffic.empty());
    EXPECT_EQ(traffic.front() == kPanel, c.clears);
    EXPECT_EQ(vyrtest::CountStartingWith(traffic, "R 28 00 84"), c.clears ? 1u : 0u);
    EXPECT_EQ(traffic.back(), kDuplexScan);
  }
}

// With the sides in the order 00 01 the SCAN sent looks the same with and without manual feed, so
// the traffic alone cannot tell the two ways apart; the log line of the first try does.
TEST_F(ScanFixture, ManualFeedWithASheetInTheFeederScansThroughItsFirstTry) {
  struct Case {
    const char* name;
    uint64_t cbSize;
    uint32_t scanSide;
    bool manual;
    std::string scan;
  };
  // The host asks for 00 01 each time. Scan sides 1 and 3 both turn that into 01 00, while 0
  // leaves it as it is.
  const Case cases[] = {
      {"a record of 63 bytes has no manual feed", 63, 0, false, kDuplexScan},
      {"manual feed", 64, 0, true, kDuplexScan},
      {"manual feed, the back first", 64, 3, true, "W 1B 00 00 00 02 00 | 01 00"},
      {"manual feed, the back alone", 64, 1, true, "W 1B 00 00 00 02 00 | 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualFeed(c.cbSize, 1);
    for (uint32_t side : {kFront, kBack}) ASSERT_TRUE(lumo.SetScanSide(CVyrSetting::SCANNER, side, 0, c.scanSide));
    stage->batchEnded = true;
    scanner.ClearLog();
    log.Clear();
    ASSERT_EQ(Scan({0x00, 0x01}), 0);
    const std::vector<std::string> traffic = Traffic();
    EXPECT_EQ(vyrtest::CountStartingWith(traffic, "W 1B"), 1u) << "one SCAN, whichever way";
    ASSERT_FALSE(traffic.empty());
    EXPECT_EQ(traffic.back(), c.scan);
    const bool feedTried =
        vyrtest::CountStartingWith(log.Texts(), "CVyrVSLumo::HandleManualFeed, SCAN for the sheet in the feeder") == 1;
    EXPECT_EQ(feedTried, c.manual);
  }
}

TEST_F(ScanFixture, TheManualFeedsRefusedScanFailsTheScan) {
  ManualFeed(64, 1);
  scanner.Fail({0x1B}, kCheck, ScannerSimulator::SenseOf(0x03, 0x3A, 0x00));
  EXPECT_EQ(Scan({0x00}), kCheck);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::OnScan, HandleManualFeed failed (iErr=" + std::to_string(kCheck) + ")"));
  EXPECT_EQ(stage->resets, 0) << "no batch begins";
}

TEST_F(ScanFixture, ABackOnlyHostScanMakesTheBackTheCurrentSide) {
  struct Case {
    uint32_t front, back, scanSide;
    Bytes windows;
    uint32_t side;
  };
  for (const Case& c :
       {Case{0, 1, 1, {0x01}, kBack}, Case{1, 0, 0, {0x00}, kFront}, Case{1, 1, 2, {0x00, 0x01}, kFront}}) {
    SCOPED_TRACE(testing::Message() << "scan side " << c.scanSide);
    ASSERT_TRUE(lumo.SetWindowCount(c.front, c.back));
    // Descriptors the discard window of a one-sided request is made from.
    for (uint32_t side : {kFront, kBack}) {
      // The loop follows the driver's count, so a side without windows is skipped, as the front is
      // in the first case.
      for (uint32_t index = 0; index < lumo.GetWindowCount(kDriver, side); ++index)
        ASSERT_TRUE(lumo.WindowDataAt(kDriver, side, index)->SetSize(64));
    }
    ASSERT_TRUE(lumo.SetScanSide(kDriver, c.front != 0 ? kFront : kBack, 0, c.scanSide));
    stage->batchEnded = true;
    ASSERT_EQ(Scan(c.windows), 0);
    EXPECT_EQ(lumo.GetCurrentSide(), c.side);
    // The next windows are set once this batch is over: while its threads
    // run the settings calls are refused.
    stage->batchEnded = true;
    lumo.WaitVSThreads();
  }
}

TEST_F(ScanFixture, MoreThanTwoIdentifiersGoOutAsBothSides) {
  // The host's length byte is 3, but the command that leaves has 2 and carries 00 01. The repeated
  // 00 is not sent.
  ASSERT_EQ(Scan({0x00, 0x01, 0x00}), 0);
  EXPECT_EQ(Traffic().back(), kDuplexScan);
  const Bytes kept(lumo.m_ScanData[kDriver].GetData(),
                   lumo.m_ScanData[kDriver].GetData() + lumo.m_ScanData[kDriver].GetSize());
  EXPECT_EQ(kept, (Bytes{0x00, 0x01, 0x00})) << "all the host's bytes are kept";
}

// ---------------------------------------------------------------- bad input and no open

TEST_F(ScanFixture, ASCANWithoutDataBytesIsRefusedBeforeAnythingIsSent) {
  EXPECT_EQ(Scan({}), -1);
  EXPECT_TRUE(Traffic().empty());
  EXPECT_TRUE(log.Contains("CVyrVSLumo::OnScan, OnScanEx failed (iErr=-1)"));
  EXPECT_FALSE(lumo.InScanCommand());
}

// This test does without the fixture, whose SetUp opens the scanner. Connect alone joins object
// and simulator, so a command sent by mistake would be counted there.
TEST(VyrVSLumoScan, BeforeASuccessfulOpenSCANAndThePageCommandsAnswerMinus4996AndSendNothing) {
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  ScannerSimulator scanner;
  vyrtest::LumoUnderTest lumo;
  vyrtest::Connect(lumo, scanner);
  const uint8_t scan[6] = {0x1B, 0, 0, 0, 1, 0};
  uint8_t window = 0;
  EXPECT_EQ(lumo.ExecWrite(scan, &window, 1), -4996);
  const uint8_t unload[10] = {0x31, 0x00};
  const uint8_t load[10] = {0x31, 0x01};
  EXPECT_EQ(lumo.ExecNone(unload, 10), -4996);
  EXPECT_EQ(lumo.ExecNone(load, 10), -4996);
  const uint8_t readImage[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 0x10, 0};
  uint8_t buffer[16] = {};
  EXPECT_EQ(lumo.ExecRead(readImage, buffer, 16), -4996);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// ---------------------------------------------------------------- failures, one table

struct FailureCase {
  const char* name;
  std::function<void(ScanFixture&)> arrange;
  int32_t code;
  // The last command the scanner saw ("" for none).
  std::string last;
  std::string text;
};

// The cases follow the order of the steps within a SCAN. They copy the command strings above while
// statics are initialised, which works because such objects of one source file are initialised in
// the order of their definition; kPanel and the others must stay above this table.
const FailureCase kFailures[] = {
    {"PanelClearing",
     [](ScanFixture& f) {
       ASSERT_TRUE(f.lumo.ReadControlAt(kDriver, kFront, 0)->SetBatch(true));
       f.scanner.Fail({0x28, 0x00, 0x84}, kCheck, ScannerSimulator::SenseOf(0x02, 0x04, 0x00));
     },
     kCheck, kPanel, "CVyrVSLumo::OnScan, ClearScanPanelBeforeScan failed (iErr=" + std::to_string(kCheck) + ")"},
    {"DetectDocumentRead",
     [](ScanFixture& f) {
       f.scanner.Fail({0x28, 0x00, 0x8B}, kCheck, ScannerSimulator::SenseOf(0x02, 0x04, 0x00));
     },
     kCheck, kDetect, "CVyrVSLumo::OnScanEx, SendReadDetectDocument failed (iErr=" + std::to_string(kCheck) + ")"},
    {"FeedingSetup",
     [](ScanFixture& f) {
       f.lumo.onMakeAndSendScanSettings = [](ScanLumo& object) {
         // Sending before refusing makes the marker the last command seen, which shows that
         // neither the service data nor the SCAN follows.
         object.SendMarker();
         return false;
       };
     },
     -4996, kMarker, "CVyrVSLumo::OnScan, OnScanEx failed (iErr=-4996)"},
    {"ServiceDataVersions", [](ScanFixture& f) { f.scanner.SetSensorVersions(2, 3); }, -4999, kService,
     "CVyrVSLumo::OnScan, GetSensorVersion failed (iErr=-4999)"},
    {"Preparation",
     [](ScanFixture& f) {
       // The settings check asks the scanner again for what it lacks.
       ASSERT_TRUE(f.lumo.m_InquiryEx[CVyrSetting::SCANNER].SetSize(0));
       // With the stored inquiry data emptied, the settings check has to fetch it again. The
       // refused command is an INQUIRY for page F0 with a length of 0x40 = 64 bytes.
       f.scanner.Fail({0x12, 0x01}, kCheck, ScannerSimulator::SenseOf(0x02, 0x04, 0x00));
     },
     kCheck, "R 12 01 F0 00 40 00",
     "CVyrVSLumo::OnScan, PrepareScanSettings failed (iErr=" + std::to_string(kCheck) + ")"},
    {"ReplaceDriverProcess", [](ScanFixture& f) { f.lumo.onReplaceDriverProcess = [](auto&) { return -4997; }; }, -4997,
     kService, "CVyrVSLumo::OnScan, PrepareFilterSettings failed (iErr=-4997)"},
    {"ScanRefused", [](ScanFixture& f) { f.scanner.Fail({0x1B}, kCheck, ScannerSimulator::SenseOf(0x03, 0x3A, 0x00)); },
     kCheck, kDuplexScan, "CVyrVSLumo::OnScan, CVyrVSBase::ExecWrite failed (iErr=" + std::to_string(kCheck) + ")"},
};

class ScanFailures : public ScanFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScanFailures, EndTheScanAtTheFailingCommandWithItsCode) {
  const FailureCase& c = GetParam();
  c.arrange(*this);
  // An ASSERT inside the arrange function returns from that function only, so the test has to stop
  // itself here.
  if (HasFatalFailure()) return;
  const int resetsBefore = stage->resets;
  EXPECT_EQ(Scan({0x00, 0x01}), c.code);
  const std::vector<std::string> traffic = Traffic();
  ASSERT_FALSE(traffic.empty());
  EXPECT_EQ(traffic.back(), c.last);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.text)) << c.text;
  EXPECT_FALSE(lumo.InScanCommand());
  EXPECT_EQ(stage->resets, resetsBefore) << "no batch begins";
  EXPECT_EQ(log.IndexOf("CVyrVS::WaitVSThreads start"), -1);
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(OfTheSteps, ScanFailures, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ScanFixture, TheInScanCommandFlagHoldsWhileTheSettingsAreTranslatedOnly) {
  std::vector<bool> during;
  lumo.onMakeAndSendScanSettings = [&during](ScanLumo& object) {
    during.push_back(object.InScanCommand());
    // True on the first call and false on the second, so one translation succeeds and one fails;
    // the flag is sampled during both.
    return during.size() == 1;
  };
  ASSERT_EQ(Scan({0x00, 0x01}), 0);
  EXPECT_FALSE(lumo.InScanCommand());
  stage->batchEnded = true;
  EXPECT_EQ(Scan({0x00, 0x01}), -4996);
  EXPECT_FALSE(lumo.InScanCommand()) << "clear on the way out of a failure too";
  EXPECT_EQ(during, (std::vector<bool>{true, true}));
}

TEST_F(ScanFixture, DifferentSensorVersionsLeaveTheirSenseDataForTheHost) {
  scanner.SetSensorVersions(2, 3);
  ASSERT_EQ(Scan({0x00, 0x01}), -4999);
  const Bytes sense = HostSense();
  EXPECT_EQ(sense[2] & 0x0F, 0x04);
  EXPECT_EQ(sense[12], 0x80);
  EXPECT_EQ(sense[13], 0x04);
}

// ---------------------------------------------------------------- the threads of the batch before

TEST_F(ScanFixture, AfterAnEndedBatchItsThreadsAreWaitedForOnceTheScannerHasTheSCAN) {
  // The gate must be set before the SCAN because each body reads it once, at its start.
  lumo.hold = &gate;
  ASSERT_EQ(Scan({0x00, 0x01}), 0);
  lumo.WaitStarted(kBodies);
  stage->batchEnded = true;  // the host has fetched batch-done; the threads still finish
  scanner.ClearLog();
  log.Clear();

  int32_t code = 1;
  // The SCAN blocks until the old bodies end, and they end only when the test opens the gate, so
  // the SCAN runs on a thread of its own.
  std::thread host([&] { code = Scan({0x00, 0x01}); });
  EXPECT_TRUE(log.WaitFor("CVyrVS::WaitVSThreads start"));
  // The count includes the first batch's SCAN; ClearLog does not reset it.
  EXPECT_EQ(scanner.ScanCount(), 2) << "the SCAN went out before the wait";
  EXPECT_EQ(Traffic().back(), kDuplexScan);
  EXPECT_FALSE(log.Contains("CVyrVSLumo::OnScan, the previous batch still delivers pages: it is ended first"));
  // The bodies of the new batch start without a gate. WaitStarted made sure that each old body
  // already has its own pointer to it, so those still need Open.
  lumo.hold = nullptr;
  gate.Open();
  host.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(stage->aborts, 2);
}

TEST_F(ScanFixture, ASCANWhileTheBatchStillDeliversSendsNothingBeforeItsThreadsHaveEnded) {
  std::mutex lock;
  std::vector<size_t> endCounts;
  // Bodies of both batches call this. The old ones note how many commands the scanner has seen by
  // their end; the new ones return before they touch the local list, which may be gone by the time
  // they finish.
  lumo.onBodyEnd = [&](int batch) {
    if (batch != 1) return;
    std::lock_guard<std::mutex> hold(lock);
    endCounts.push_back(scanner.CommandCount());
  };
  lumo.hold = &gate;
  ASSERT_EQ(Scan({0x00, 0x01}), 0);
  lumo.WaitStarted(kBodies);
  lumo.hold = nullptr;
  // Set after the old bodies have read 1 and before the new SCAN, so only those of the first batch
  // record.
  lumo.batch = 2;
  const size_t afterFirst = scanner.CommandCount();
  ASSERT_FALSE(stage->batchEnded);

  int32_t code = 1;
  std::thread host([&] { code = Scan({0x00, 0x01}); });
  EXPECT_TRUE(log.WaitFor("CVyrVSLumo::OnScan, the previous batch still delivers pages: it is ended first"));
  gate.Open();
  host.join();
  EXPECT_EQ(code, 0);
  // One entry is expected per old body, each equal to the count after the first SCAN. Had the
  // detection read gone out early, an entry could be larger.
  EXPECT_EQ(endCounts, std::vector<size_t>(kBodies, afterFirst)) << "nothing went out while the old threads ran";
  EXPECT_EQ(scanner.ScanCount(), 2);
  EXPECT_FALSE(lumo.AbortFlag());
  EXPECT_FALSE(lumo.InScanCommand());
  EXPECT_EQ(scanner.Log().back().cdb, (Bytes{0x1B, 0x00, 0x00, 0x00, 0x02, 0x00}));
}

// ---------------------------------------------------------------- OBJECT POSITION 0

TEST_F(ScanFixture, UnloadSetsTheAbortFlagPassesThroughAndReturnsOnceEveryThreadHasEnded) {
  lumo.hold = &gate;
  ASSERT_EQ(Scan({0x00, 0x01}), 0);
  lumo.WaitStarted(kBodies);
  scanner.ClearLog();
  log.Clear();
  // The simulator keeps the unload command until Release, so the abort flag can be read while the
  // command is under way.
  std::shared_ptr<scansim::Latch> latch = scanner.Hold({0x31, 0x00});

  std::atomic<bool> returned{false};
  int32_t code = 1;
  std::thread host([&] {
    code = ObjectPosition(0x00);
    returned = true;
  });
  EXPECT_TRUE(latch->WaitEntered());
  EXPECT_TRUE(lumo.AbortFlag()) << "while the command is at the scanner";
  EXPECT_EQ(stage->aborts, 2) << "the stage drained first";
  latch->Release();
  EXPECT_TRUE(log.WaitFor("CVyrVS::WaitVSThreads start"));
  // The flag is cleared before the wait for the threads, not after it.
  EXPECT_FALSE(lumo.AbortFlag());
  EXPECT_FALSE(returned.load()) << "the threads are still held";
  EXPECT_EQ(lumo.ended.load(), 0);
  lumo.hold = nullptr;
  gate.Open();
  host.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lumo.ended.load(), kBodies);
  EXPECT_EQ(Traffic(), (std::vector<std::string>{"N 31 00 00 00 00 00 00 00 00 00"}));
}

TEST_F(ScanFixture, UnloadAnswersTheScannersCode) {
  scanner.Fail({0x31, 0x00}, kCheck, ScannerSimulator::SenseOf(0x03, 0x80, 0x01));
  EXPECT_EQ(ObjectPosition(0x00), kCheck);
  EXPECT_FALSE(lumo.AbortFlag());
}

// ---------------------------------------------------------------- OBJECT POSITION 1

TEST_F(ScanFixture, LoadAnswersAKeptPageOrThePageStartOrPassesThroughAfterTheBatch) {
  struct Case {
    const char* name;
    bool kept, ended, error;
    int32_t start;  // what the wait for the page start answers
    int32_t code;
    int waits;
    bool passed;
    std::vector<int32_t> notified;
  };
  // A kept page is answered at once, a running batch is waited on, and an ended batch or a seen
  // error skips the wait. Of the wait's answers, 0 and -4999 go to the host, but -5000 stands for
  // the end of the batch: the command is passed on and the host gets the scanner's 0.
  const Case cases[] = {
      {"a kept page", true, false, false, 0, 0, 0, false, {}},
      {"a page starts", false, false, false, 0, 0, 1, false, {0}},
      {"an error, told by the stage", false, false, false, -4999, -4999, 1, false, {}},
      {"the batch ends while waiting", false, false, false, -5000, 0, 1, true, {}},
      {"the batch has ended", false, true, false, 0, 0, 0, true, {}},
      {"an error was seen", false, false, true, 0, 0, 0, true, {}},
  };
  scanner.SetFeederSheets(static_cast<uint32_t>(std::size(cases)), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vyrtest::NotificationRecorder notifications;
    notifications.Attach(lumo);
    stage->keptPageStored[lumo.GetCurrentSide()] = c.kept;
    stage->batchEnded = c.ended;
    stage->errorSeen = c.error;
    stage->waits = 0;
    stage->onWaitForImageStart = [&c] { return c.start; };
    scanner.ClearLog();
    EXPECT_EQ(ObjectPosition(0x01), c.code);
    EXPECT_EQ(stage->waits, c.waits);
    EXPECT_EQ(notifications.codes, c.notified) << "each event is told once";
    EXPECT_EQ(Traffic(),
              c.passed ? std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"} : std::vector<std::string>{});
  }
}

TEST_F(ScanFixture, AKeptPageCountsOnlyForTheCurrentSide) {
  stage->batchEnded = true;
  // With the batch ended as well there is no wait, so a back page wrongly counted for the front
  // would show as missing traffic.
  stage->keptPageStored[kBack] = true;
  ASSERT_EQ(lumo.GetCurrentSide(), kFront);
  EXPECT_EQ(ObjectPosition(0x01), 0);
  EXPECT_EQ(Traffic(), (std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"}));
}

// ---------------------------------------------------------------- READ of image data

TEST_F(ScanFixture, TheImageReadIsTheOutputStagesAndNeverTheScanners) {
  uint8_t* seen = nullptr;
  uint32_t seenLength = 0;
  stage->onReadImage = [&](uint8_t* data, uint32_t length) {
    seen = data;
    seenLength = length;
    std::memset(data, 0xA5, length);
    return -4999;
  };
  // Byte 2 is 0, the type of image data; byte 8 asks for 0x10 = 16 bytes, as long as the buffer.
  const uint8_t cdb[10] = {0x28, 0, 0x00, 0, 0, 0, 0, 0, 0x10, 0};
  uint8_t buffer[16] = {};
  EXPECT_EQ(lumo.ExecRead(cdb, buffer, 16), -4999);
  EXPECT_EQ(seen, buffer);
  EXPECT_EQ(seenLength, 16u);
  EXPECT_EQ(buffer[15], 0xA5);
  EXPECT_TRUE(Traffic().empty());
}

}  // namespace
