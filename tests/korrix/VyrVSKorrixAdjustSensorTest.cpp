// The sensor adjustment before a batch against the simulator's sensor
// model: the commands it sends, byte for byte, the registers it arrives at
// with noise, the shading data and averages it leaves, the faults it
// mends and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <fstream>
#include <sstream>

#include "CalibrationTestSupport.h"
#include "calibration/LineStatistics.h"
#include "common/LogCapture.h"
#include "filterbase/ProcessList.h"
#include "tools/scansim/LightCurveTable.h"
#include "tools/scansim/SensorResponse.h"

namespace vyrtest::calibration {
namespace {

using scansettings::SetRegistryValue;

// The whole sensor line at 300 dpi (the sensor's dummy pixels included).
constexpr uint32_t kWindowPixels = 2592;
// These strings follow the form of the traffic log: a direction letter, the command bytes and,
// after the bar, the data sent. The lengths are hexadecimal: 28 is the 40 bytes that AdjustBlock
// builds, and 34 is 52 for a window. OBJECT POSITION carries no data and so has no bar.
constexpr const char* kAdjustCdb = "W E1 00 00 00 00 03 00 00 28 00 | ";
constexpr const char* kWindowCdb = "W 24 00 00 00 00 00 00 00 34 00 | ";
constexpr const char* kScanModeCdb = "W D6 10 00 00 14 00 | ";
constexpr const char* kObjectPosition = "N 31 00 00 00 00 00 00 00 00 00";

// The shading members the calibration fills.
struct ShadingMembers : CVyrVSKorrix {
  using CVyrVSKorrix::m_BackGroundAverage;
  using CVyrVSKorrix::m_WhiteShadingData;
};

// One gain and one offset stand for the three colours of a side. The defaults are the block a run
// starts with, gain 0 and offset 30, so a default object also describes the back in a simplex run,
// which the adjustment leaves alone.
struct SideRegisters {
  uint8_t gain = 0;
  uint8_t offset = 30;
  uint16_t red = 0, green = 0, blue = 0;
  uint16_t current = 0;
};

// A SET ADJUST DATA block: per side gain and offset of the three colours,
// LED powers and current, big-endian.
Bytes AdjustBlock(const SideRegisters& front, const SideRegisters& back) {
  // A side takes 20 bytes: gains in 0 to 2, offsets in 4 to 6, powers from 8, 10 and 12, current
  // from 14. The bytes not written stay 0. Gain 28, offset 65 and red 233 start the side as 1C 1C
  // 1C 00 41 41 41 00 00 E9.
  Bytes block(40, 0);
  for (int side = 0; side < 2; ++side) {
    const SideRegisters& r = side == 0 ? front : back;
    const size_t at = 20 * side;
    for (size_t c = 0; c < 3; ++c) {
      block[at + c] = r.gain;
      block[at + 4 + c] = r.offset;
    }
    scansettings::PutBE(block, at + 8, r.red, 2);
    scansettings::PutBE(block, at + 10, r.green, 2);
    scansettings::PutBE(block, at + 12, r.blue, 2);
    scansettings::PutBE(block, at + 14, r.current, 2);
  }
  return block;
}

std::string Adjust(const SideRegisters& front, const SideRegisters& back = {}) {
  return kAdjustCdb + scansim::HexOf(AdjustBlock(front, back));
}

// The traffic with each run of image READs as one "READ".
std::vector<std::string> Commands(const scansim::ScannerSimulator& scanner) {
  std::vector<std::string> lines;
  for (const std::string& line : Traffic(scanner)) {
    if (line.rfind("R 28 00 00", 0) == 0) {
      // A run of READs is folded only while nothing comes between, so READs of two scans stay two
      // entries. This keeps the expected lists free of how many pieces an image is read in.
      if (lines.empty() || lines.back() != "READ") lines.push_back("READ");
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ScanIds(const scansim::ScannerSimulator& scanner) {
  std::vector<std::string> ids;
  for (const std::string& line : Traffic(scanner)) {
    // Cutting two characters after the bar drops the bar and the space and leaves the window ids,
    // such as "FF" for a simplex dark scan or "FF FF" for a duplex one.
    if (line.rfind("W 1B", 0) == 0) ids.push_back(line.substr(line.find('|') + 2));
  }
  return ids;
}

struct AdjustSensorFixture : CalibrationFixture {
  // The folder is declared before appData because members are built in the order of declaration
  // and appData takes its path. They are destroyed in reverse order, so the folder outlives its
  // user.
  TempFolder appDataFolder;
  ApplicationData appData{appDataFolder.Path()};

  // The one-line preparation is not called here, since AdjustImageSensor makes it itself and the
  // tests look at the commands it sends for it.
  void Prepare(HostScan scan, uint32_t pixels = kWindowPixels) {
    Translate(scan);
    for (uint32_t side = 0; side < korrix.m_ScanData[CVyrSetting::SCANNER].GetSize(); ++side)
      SetScannerWidthInPixels(side, pixels);
  }
  static HostScan AtResolution(HostScan scan, uint16_t dpi) {
    scan.EachWindow([dpi](scansettings::HostWindow& w) { w.window.Resolution(dpi, dpi); });
    return scan;
  }
  Bytes WindowBytesOf(uint32_t side) { return BytesOf(ScannerWindow(side)); }
  Bytes FilterPageOf(uint32_t side) { return BytesOf(*korrix.FilterControlAt(CVyrSetting::SCANNER, side, 0)); }
  std::string Window(Bytes window) const { return kWindowCdb + scansim::HexOf(window); }
  // The adjust data the last run stored in the cache.
  Bytes Cached() {
    CVyrStrandelAdjustData adj;
    adj.SetSize(40);
    // Empty bytes stand for "nothing stored", both when no cache object exists and when it has no
    // data to give. Tests that compare two cached blocks therefore check first that the earlier
    // one is not empty, or compare with a block they built.
    if (Members::Cache(korrix).Get() == nullptr || !Members::Cache(korrix)->GetInfo(adj)) return {};
    return AdjustBytes(adj);
  }
  Bytes SentLast() { return scanner.AdjustDataOf(0); }
};

// The bytes are taken by value, so the caller's window stays as it was and can serve as the base
// of further expected blocks.
Bytes WithField(Bytes bytes, size_t offset, uint64_t value, size_t width) {
  scansettings::PutBE(bytes, offset, value, width);
  return bytes;
}

// ------------------------------------------------------------ the golden run

TEST_F(AdjustSensorFixture, ADefaultSimplexGrayAdjustmentSendsTheseCommandsByteForByte) {
  Prepare(Simplex());
  const Bytes window = WindowBytesOf(0);
  const Bytes readControl = BytesOf(*korrix.ReadControlAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0));
  ASSERT_EQ(window[33], 2) << "gray";
  ASSERT_EQ(window[34], 8);
  Bytes oneLine = WithField(window, 26, 400, 4);  // 100 lines at 300 dpi in 1/1200 inch
  oneLine[34] = 12;
  Bytes colourOneLine = oneLine;
  // Byte 33 goes from 2 to 5, gray to colour: even for a gray scan the LED measurements are made
  // in colour. The gray one-line window is sent again before the gain scan.
  colourOneLine[33] = 5;
  Bytes noAutoSize = readControl;
  noAutoSize[10] &= static_cast<uint8_t>(~0x20);
  // The registers the simulator's sensor (its default seeds and noise)
  // leads to: offset 30 -> 64 at gain 0, the gray model's LED powers, gain
  // 28 and the offset once more at that gain.
  const SideRegisters back;  // simplex: the back keeps what it started with
  SideRegisters start;
  // The current of 4 belongs to the four LED measurements; the blocks before and after them carry
  // 0. The lambda copies this base and changes just the powers.
  SideRegisters measured{0, 64, 0, 0, 0, 4};
  auto at = [&](uint16_t r, uint16_t g, uint16_t b) {
    SideRegisters s = measured;
    s.red = r, s.green = g, s.blue = b;
    return Adjust(s, back);
  };
  const SideRegisters lit{0, 64, 233, 232, 234, 0};
  const SideRegisters gained{28, 64, 233, 232, 234, 0};
  const SideRegisters final{28, 65, 233, 232, 234, 0};
  // The order is: a dark scan to find the offset, four lit measurements at powers 0, 8191, 250 and
  // the colour references, a lit scan for the gain, and a dark scan that moves the offset from 64
  // to 65 at gain 28. After the final block come the dark and lit background scans. The window and
  // read control are restored last, window first.
  const std::vector<std::string> expected = {
      kScanModeCdb + scansim::HexOf(noAutoSize),
      Window(oneLine),
      Adjust(start, back), "W 1B 00 00 00 01 00 | FF", "READ", kObjectPosition,
      Window(colourOneLine),
      at(0, 0, 0), "W 1B 00 00 00 01 00 | FE", "READ", kObjectPosition,
      at(8191, 8191, 8191), "W 1B 00 00 00 01 00 | FE", "READ", kObjectPosition,
      at(250, 250, 250), "W 1B 00 00 00 01 00 | FE", "READ", kObjectPosition,
      at(470, 580, 520), "W 1B 00 00 00 01 00 | FE", "READ", kObjectPosition,
      Window(oneLine),
      Adjust(lit, back), "W 1B 00 00 00 01 00 | FE", "READ", kObjectPosition,
      Adjust(gained, back), "W 1B 00 00 00 01 00 | FF", "READ", kObjectPosition,
      Adjust(final, back),
      Window(oneLine),  // the background lines: 100 lines again
      "W 1B 00 00 00 01 00 | FF", "READ", kObjectPosition,
      "W 1B 00 00 00 01 00 | FE", "READ", kObjectPosition,
      Window(window),
      kScanModeCdb + scansim::HexOf(readControl),
  };
  LogCapture log;
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  EXPECT_EQ(Commands(scanner), expected);
  EXPECT_EQ(WindowBytesOf(0), window) << "the scanner's window as the batch had it";
  EXPECT_EQ(Cached(), AdjustBlock(final, back));
  EXPECT_TRUE(log.Contains("----------------------Trace Adjust Data(LightAdjust Complete)----------------------"));
}

TEST_F(AdjustSensorFixture, ADuplexAdjustmentScansBothSidesWithEveryId) {
  Prepare(Duplex());
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  // Nine scans: dark for the offset, four lit measurements, lit for the gain, dark for the second
  // offset, then the dark and lit background. In duplex both ids of a scan are equal, so the sides
  // are measured in one pass.
  EXPECT_EQ(ScanIds(scanner), (std::vector<std::string>{"FF FF", "FE FE", "FE FE", "FE FE", "FE FE", "FE FE",
                                                         "FF FF", "FF FF", "FE FE"}));
  const Bytes back = scanner.AdjustDataOf(1);
  ASSERT_EQ(back.size(), 20u);
  EXPECT_NE(back[4], 30) << "the back's offset was adjusted too";
  EXPECT_NE(back[8] * 256 + back[9], 0) << "and its LEDs";
  EXPECT_GT(Members::BlackLines(korrix)[1].GetSize(), 0u);
}

// ------------------------------------------------------------ faults mended

TEST_F(AdjustSensorFixture, ADecidedLedPowerTheFieldRefusesFailsAndTheCacheKeepsItsEntry) {
  Prepare(Colored(Simplex()));
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  const Bytes cached = Cached();
  ASSERT_FALSE(cached.empty());
  // A target rate of 0 asks for the dark level itself: below where the
  // references' line starts, so the interpolated powers are negative.
  SetRegistryValue("LightTargetRate", 0);
  // The flag forces a new adjustment. Without it the second call would send the cached block and
  // never come to decide the LED powers.
  Members::ErrorInPreviousBatch(korrix) = true;
  const Bytes window = WindowBytesOf(0);
  LogCapture log;
  EXPECT_EQ(korrix.AdjustImageSensor(), -4996);
  bool named = false;
  for (const LogCapture::Line& line : log.Lines()) {
    // The text searched for ends in a minus sign, so the message is found only if it reports a
    // negative power.
    named |= line.level == CLogFile::kLevelError &&
             line.text.find("AdjustLight_DecideLightAdjustValue, the Front Red LED power -") == 0;
  }
  EXPECT_TRUE(named) << "an error line names side, colour and value";
  // The message prints the code as unsigned hexadecimal: ffffec7c is -4996 in 32 bits.
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::AdjustImageSensor (iErr = AdjustLight(adjData)) != VS_SUCCESS : ffffec7c"));
  EXPECT_EQ(Cached(), cached);
  EXPECT_EQ(WindowBytesOf(0), window) << "the one-line window was put back in the settings";
}

TEST_F(AdjustSensorFixture, AReferencePowerTheFieldRefusesFailsBeforeItsScan) {
  Prepare(Colored(Simplex()));
  // Above the LED power's 16 bits: the lit scan would run at the power
  // the block held before and the light be decided on one never sent.
  SetRegistryValue("FeederReferencePower.Color.Green", 0x10000);
  LogCapture log;
  EXPECT_EQ(korrix.AdjustImageSensor(), -4996);
  bool named = false;
  for (const LogCapture::Line& line : log.Lines()) {
    named |= line.level == CLogFile::kLevelError &&
             line.text.find("GET_ADJUST_DATA_SEQ, the FRONT LED powers") == 0 &&
             line.text.find("65536") != std::string::npos;
  }
  EXPECT_TRUE(named) << "an error line names the side and the powers";
}

TEST_F(AdjustSensorFixture, AGainTargetOf0CountsAsAbsent) {
  Prepare(Simplex());
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  // The first run, without the registry value, gives the block to compare with. The second needs
  // the error flag, since reusing the cache would give equal bytes without the target being read.
  // Two messages are expected because both the gain step and the gray LED decision read it.
  const Bytes absent = Cached();
  SetRegistryValue("GainAdjTarget", 0);
  Members::ErrorInPreviousBatch(korrix) = true;
  LogCapture log;
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  EXPECT_EQ(Cached(), absent) << "the same gain and LED powers as with 3072";
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::AdjustAnaproGain \"GainAdjTarget\" 0 counts as absent (3072)"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "DecideTargetRegister_for_OrvaneGray \"GainAdjTarget\" 0 counts as absent (3072)"));
}

// The two reference powers equal (the red reference at the dark
// reference's 250): the line model has no slope, which is said once for
// the line, not once for each of its pixels.
TEST_F(AdjustSensorFixture, EqualReferencePowersAreLoggedOnceForTheLine) {
  Prepare(Simplex());
  // Both reference measurements are now made at red 250, so the two points have no distance in
  // power to divide by. The return value is left unchecked; the test is about how often this is
  // logged.
  SetRegistryValue("FeederReferencePower.Color.Red", 250);
  LogCapture log;
  korrix.AdjustImageSensor();
  size_t said = 0;
  bool rated = false;
  for (const LogCapture::Line& line : log.Lines()) {
    // The whole text must match here, so the count covers this one message. The rate needs just
    // its beginning to match, because a number follows it.
    said += line.level == CLogFile::kLevelError && line.text == "GetRate : (x1 - x2) == 0";
    rated |= line.text.rfind("Minimum rate : ", 0) == 0;
  }
  EXPECT_EQ(said, 1u);
  EXPECT_TRUE(rated) << "the gray side's rate was worked out over its pixels";
}

// A one-line adjustment scan goes to the window it is asked for (the lit
// one at each measurement), not always to the lit one.
TEST_F(AdjustSensorFixture, AOneLineScanUsesTheWindowAskedFor) {
  Prepare(Simplex());
  ASSERT_EQ(korrix.PrepareAdjustOneline(), 0);
  // Asking for both ids catches a scan fixed to either one. The log is cleared for each round so
  // that the list holds a single scan.
  for (const auto& [id, hex] : {std::pair{254u, "FE"}, std::pair{255u, "FF"}}) {
    scanner.ClearLog();
    CVyrImageRasterAndInformation lines[2];
    EXPECT_EQ(korrix.ScanAdjustImageOneLine(lines[0], lines[1], id), 0);
    EXPECT_EQ(ScanIds(scanner), std::vector<std::string>{hex}) << id;
  }
}

TEST_F(AdjustSensorFixture, NoAdjustmentKeepsShadingLinesOnlyWhileTheyFitTheScan) {
  Prepare(Simplex());
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  // The pointer to member is formed through ShadingMembers, which makes the name accessible, but
  // its type belongs to CVyrVSKorrix. It can therefore be applied to korrix, which is not a
  // ShadingMembers object.
  auto& shading = korrix.*(&ShadingMembers::m_WhiteShadingData);
  const uint32_t size = shading[0].GetSize();
  ASSERT_GT(size, 0u);
  // With the adjustment cancelled, no command goes out. The shading lines of the earlier run may
  // stay as long as they fit, while the dark and lit background lines are emptied in either case.
  SetRegistryValue("CancelAdjustImageSensor", 1);
  scanner.ClearLog();
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  EXPECT_TRUE(Traffic(scanner).empty());
  EXPECT_EQ(shading[0].GetSize(), size) << "the same window: kept";
  EXPECT_EQ(Members::BlackLines(korrix)[0].GetSize(), 0u);
  EXPECT_EQ(Members::WhiteLines(korrix)[0].GetSize(), 0u);
  // Another resolution: the kept lines would shade the wrong samples.
  ASSERT_TRUE(ScannerWindow(0).SetValue(CVyrWindowData::XResolution, 600));
  LogCapture log;
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  EXPECT_EQ(shading[0].GetSize(), 0u);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::AdjustImageSensor, the kept front shading lines do not fit the scan: emptied"));
}

TEST_F(AdjustSensorFixture, AFailedStepLeavesTheSettingsAsTheyWereAndSendsNothingMore) {
  HostScan scan = Simplex();
  scan.front[0].filterControl.Byte(11, 2);  // drop-out green: the light changes the filter page
  Prepare(scan);
  const Bytes window = WindowBytesOf(0);
  const Bytes page = FilterPageOf(0);
  ASSERT_EQ(page[11], 2);
  struct Case {
    const char* name;
    int failAt;  // the SCAN command that fails, counted from 1
  };
  // The numbers follow the scan order of a full run: 1 is the offset, 2 to 5 the LED measurements,
  // 6 the gain, 7 the second offset, 8 and 9 the background. So 4 fails in the middle of the
  // measurements, and 9 fails after the final block has been sent.
  for (const Case& c : {Case{"first offset", 1}, Case{"light", 4}, Case{"gain", 6}, Case{"background", 9}}) {
    SCOPED_TRACE(c.name);
    scanner.ClearLog();
    scanner.FailAfter({0x1B}, c.failAt - 1, -9, scansim::ScannerSimulator::SenseOf(4, 0x44, 0));
    EXPECT_EQ(korrix.AdjustImageSensor(), -9);
    EXPECT_EQ(WindowBytesOf(0), window);
    EXPECT_EQ(FilterPageOf(0), page);
    const auto traffic = Traffic(scanner);
    ASSERT_FALSE(traffic.empty());
    // The last command must be the failed SCAN itself. Window and filter page are thus put back in
    // the settings, but not sent to the scanner again. The cache stays empty, so the next case
    // runs the full sequence instead of reusing a block.
    EXPECT_EQ(traffic.back().rfind("W 1B", 0), 0u) << "nothing after the failed SCAN";
    EXPECT_EQ(Members::Cache(korrix).Get(), nullptr);
  }
}

// ------------------------------------------------------------ edge cases

TEST_F(AdjustSensorFixture, EdgeCasesOfTheSequence) {
  Prepare(Simplex());
  {
    SCOPED_TRACE("InitialGain 256");
    // A gain is one byte, so 256 is the first value that does not fit. It is refused before a
    // command is sent, and the value goes back to 0 for the cases that follow.
    SetRegistryValue("InitialGain", 256);
    LogCapture log;
    EXPECT_EQ(korrix.AdjustImageSensor(), -4997);
    EXPECT_TRUE(Traffic(scanner).empty());
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::InitializeGainOffset adj.SetGain(FRONT, dwInitGain) == false"));
    SetRegistryValue("InitialGain", 0);
  }
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  const Bytes cached = Cached();
  {
    SCOPED_TRACE("reused");
    // After a successful run with nothing changed, the next one sends the cached block and nothing
    // else: no windows, no scans.
    scanner.ClearLog();
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    EXPECT_EQ(Commands(scanner), (std::vector<std::string>{kAdjustCdb + scansim::HexOf(cached)}));
  }
  {
    SCOPED_TRACE("EnableAnaproAdjustment 0");
    SetRegistryValue("EnableAnaproAdjustment", 0);
    // Without the flag this case would take the same reuse path as the one before it, and the
    // switch would have no effect to observe.
    Members::ErrorInPreviousBatch(korrix) = true;
    scanner.ClearLog();
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    const auto traffic = Traffic(scanner);
    EXPECT_EQ(std::count_if(traffic.begin(), traffic.end(),
                            [](const std::string& line) { return line.rfind("W E1", 0) == 0; }),
              4)
        << "only the light's four measurements: no offset, gain or final block";
    const std::vector<std::string> ids = ScanIds(scanner);
    // The four LED measurements and the two background scans remain. The offset and gain scans
    // drop out, and so does the final block, which leaves four adjust commands.
    EXPECT_EQ(ids, (std::vector<std::string>{"FE", "FE", "FE", "FE", "FF", "FE"})) << "no offset or gain scans";
  }
}

TEST_F(AdjustSensorFixture, TheManualSwitchSendsTheRegistryValuesAndStillReadsTheBackground) {
  Prepare(Simplex());
  SetRegistryValue("ManualAdjustAnaproSwitchOn", 1);
  SetRegistryValue("FeederGain.Back", 40);
  SetRegistryValue("FeederColorLight.Front.Green", 300);
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  EXPECT_EQ(ScanIds(scanner), (std::vector<std::string>{"FF", "FE"})) << "only the background lines";
  // The manual block starts from zeros, so the offset is 0 and not the 30 of a measured run. The
  // front's green power of 300 goes to the back too, while the back's gain has its own registry
  // value and leaves the front at 0.
  const SideRegisters front{0, 0, 0, 300, 0, 0};
  const SideRegisters back{40, 0, 0, 300, 0, 0};
  EXPECT_EQ(Cached(), AdjustBlock(front, back));
  EXPECT_GT(Members::WhiteLines(korrix)[0].GetSize(), 0u);
}

TEST_F(AdjustSensorFixture, ALedCurrentFromTheRegistryGoesIntoTheMeasurementsAndTheFinalBlock) {
  for (const uint32_t current : {7u, 255u}) {
    SCOPED_TRACE(current);
    Prepare(Simplex());
    SetRegistryValue("LEDCurrent", current);
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    std::vector<uint32_t> currents;
    for (const std::string& line : Traffic(scanner)) {
      if (line.rfind("W E1", 0) != 0) continue;
      const Bytes block = scansettings::Hex(line.substr(line.find('|') + 2));
      // Bytes 14 and 15 hold the front's current, high byte first. The back's pair, 20 bytes
      // further on, is not looked at.
      currents.push_back(block[14] * 256u + block[15]);
    }
    // Offset, four measurements, gain, offset, the final block; 255 sets none.
    const uint32_t measured = current == 255 ? 4 : current;
    const uint32_t final = current == 255 ? 0 : current;
    EXPECT_EQ(currents, (std::vector<uint32_t>{0, measured, measured, measured, measured, 0, 0, final}));
    // Dropping the cache makes the next round adjust anew. Otherwise it could send the stored
    // block alone, and the list would not have its eight entries.
    Members::Cache(korrix).reset();
  }
}

TEST_F(AdjustSensorFixture, DropOutAndEmphasisSwitchTheirLedsOff) {
  struct Case {
    const char* name;
    size_t byte;
    uint8_t code;
    std::vector<bool> off;
  };
  // Drop-out and emphasis act in opposite ways. A green drop-out leaves green as the one lit LED,
  // so red and blue are 0; emphasis on red switches off red alone. The flags are in the order red,
  // green, blue.
  for (const Case& c : {Case{"drop-out green", 11, 2, {true, false, true}},
                        Case{"emphasis red", 13, 1, {true, false, false}}}) {
    SCOPED_TRACE(c.name);
    HostScan scan = Simplex();
    scan.front[0].filterControl.Byte(c.byte, c.code);
    Prepare(scan);
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    const Bytes sent = SentLast();
    const Bytes cached = Cached();
    ASSERT_EQ(sent.size(), 20u);
    for (size_t colour = 0; colour < 3; ++colour) {
      const uint32_t power = sent[8 + 2 * colour] * 256u + sent[9 + 2 * colour];
      EXPECT_EQ(power == 0, c.off[colour]) << colour;
      // The final block sent and the cached one must agree, because a later batch sends the cached
      // one without measuring again.
      EXPECT_EQ(cached[8 + 2 * colour] * 256u + cached[9 + 2 * colour], power);
    }
    Members::Cache(korrix).reset();
  }
}

TEST_F(AdjustSensorFixture, ALightPowerSweepWritesItsRowsIntoTheTemporaryFolder) {
  struct Case {
    uint32_t largest;
    uint32_t step;
    std::vector<uint32_t> powers;
  };
  // The sweep stops at the last step that does not pass the largest power: with 100 and 30 it ends
  // at 90, as 120 would be too much. A step of 0 counts as 1. Both rounds read the same file name,
  // and the second must find its own rows alone.
  for (const Case& c : {Case{100, 30, {0, 30, 60, 90}}, Case{2, 0, {0, 1, 2}}}) {
    SCOPED_TRACE(c.step);
    Prepare(Simplex());
    SetRegistryValue("DebugLightPower", c.largest);
    SetRegistryValue("DebugLightPowerStep", c.step);
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    std::ifstream file(vyr::platform::JoinPath(temp.Path(), "DebugLightPower.log"), std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    std::vector<uint32_t> powers;
    std::string row;
    while (std::getline(text, row)) {
      ASSERT_GE(row.size(), 2u);
      EXPECT_EQ(row.substr(row.size() - 2), "\t\r") << "each number tab-ended, CR LF";
      std::vector<uint32_t> numbers;
      std::stringstream fields(row);
      std::string field;
      while (std::getline(fields, field, '\t')) {
        // The last number is followed by a tab, so the split leaves a final field that holds just
        // the CR. It is skipped because it is not a number.
        if (field != "\r") numbers.push_back(static_cast<uint32_t>(std::stoul(field)));
      }
      ASSERT_EQ(numbers.size(), 19u);
      powers.push_back(numbers[0]);
      // A row is the power followed by groups of three, front and back in turn. Columns 1 to 3, 7
      // to 9 and 13 to 15 are the front's, and the ones listed here are the back's, which a
      // simplex scan leaves at 0.
      for (size_t back : {4, 5, 6, 10, 11, 12, 16, 17, 18}) EXPECT_EQ(numbers[back], 0u) << "simplex: back 0";
      EXPECT_GT(numbers[1], 0u) << "the front's largest red";
    }
    EXPECT_EQ(powers, c.powers);
    Members::Cache(korrix).reset();
  }
}

TEST_F(AdjustSensorFixture, AResolutionWithoutReferencesFailsAfterTheFourScans) {
  Prepare(Colored(Simplex()));
  ASSERT_TRUE(ScannerWindow(0).SetValue(CVyrWindowData::XResolution, 400));
  const Bytes window400 = WindowBytesOf(0);
  LogCapture log;
  EXPECT_EQ(korrix.AdjustImageSensor(), -4996);
  // The offset scan and the four measurements are made before the resolution is looked up, so five
  // scans are on record. No gain or background scan follows.
  EXPECT_EQ(ScanIds(scanner), (std::vector<std::string>{"FF", "FE", "FE", "FE", "FE"}));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::AdjustLight_GetReferenceRegister invalid Resolution : 400"));
  EXPECT_EQ(WindowBytesOf(0), window400) << "the scan mode put back in the settings";
}

// ------------------------------------------------------------ convergence with noise

TEST_F(AdjustSensorFixture, TheRegistersConvergeUnderNoise) {
  struct Case {
    const char* name;
    HostScan scan;
    uint16_t dpi;
    std::vector<double> sensitivity;
    std::vector<bool> off;
    uint32_t largestExactly;  // 0: only under the cap
  };
  HostScan dropGreen = Simplex();
  dropGreen.front[0].filterControl.Byte(11, 2);
  HostScan emphasisRed = Simplex();
  emphasisRed.front[0].filterControl.Byte(13, 1);
  const std::vector<Case> cases = {
      {"gray 300", Simplex(), 300, {4.0, 3.25, 3.6}, {false, false, false}, 0},
      {"colour 300", Colored(Simplex()), 300, {4.0, 3.25, 3.6}, {false, false, false}, 0},
      {"duplex colour 600", AtResolution(Colored(Duplex()), 600), 600, {4.0, 3.25, 3.6}, {false, false, false}, 0},
      {"gray, drop-out green", dropGreen, 300, {4.0, 3.25, 3.6}, {true, false, true}, 0},
      {"gray, emphasis red", emphasisRed, 300, {4.0, 3.25, 3.6}, {true, false, false}, 0},
      {"dim colour 300", Colored(Simplex()), 300, {2.0, 1.6, 1.8}, {false, false, false}, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scansim::SensorModelSettings settings;
    std::copy(c.sensitivity.begin(), c.sensitivity.end(), settings.sensitivity);
    settings.seeds[1] = 0x5EED0099ull;  // each side its own sensor
    scanner.SetSensorModel(settings);
    // At 600 dpi the sensor line has twice the pixels, 2 x 2592 = 5184, so the window has to be
    // widened to cover the same sensor.
    Prepare(c.scan, c.dpi == 600 ? 2 * kWindowPixels : kWindowPixels);
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    const uint32_t sides = korrix.m_ScanData[CVyrSetting::SCANNER].GetSize();
    for (uint32_t side = 0; side < sides; ++side) {
      SCOPED_TRACE(side);
      const Bytes sent = scanner.AdjustDataOf(side);
      const uint32_t gain = sent[0];
      // The offset moves in whole steps, and a step grows with the gain. The darkest pixel can
      // therefore be held only to within one step above the target of 96; the checks below allow
      // one level more on both sides.
      const double step = scansim::SensorModel::kOffsetStepLevels * scansim::SensorModel::Amplification(gain);
      // The background lines were read at the final registers.
      const uint16_t darkest = GetImageMinData(Members::BlackLines(korrix)[side]);
      uint16_t r, g, b;
      const uint16_t brightest = GetMaxRGB(Members::WhiteLines(korrix)[side], r, g, b);
      EXPECT_GE(darkest, 96 - 1);
      EXPECT_LE(darkest, 96 + step + 1);
      // The window lies around the default gain target of 3072, more generous below than above it.
      EXPECT_GE(brightest, 2950);
      EXPECT_LE(brightest, 3075);
      uint32_t powers[3], largest = 0;
      for (size_t colour = 0; colour < 3; ++colour) {
        powers[colour] = sent[8 + 2 * colour] * 256u + sent[9 + 2 * colour];
        largest = std::max(largest, powers[colour]);
        EXPECT_EQ(powers[colour] == 0, c.off[colour]) << colour;
      }
      // The cap on the LED power is 900 at 300 dpi and 2000 at 600. The dim sensor would need more
      // than that, so its largest power must be exactly 900 while the brightest level still has to
      // reach the same range as in the other cases.
      EXPECT_LE(largest, c.dpi == 600 ? 2000u : 900u);
      if (c.largestExactly != 0) {
        EXPECT_EQ(largest, c.largestExactly);
      }
      // The name is turned into a string because comparing two char pointers would compare
      // addresses. The powers go inversely with the sensitivity: 590 x 4.0 = 2360, 727 x 3.25 =
      // 2363 and 656 x 3.6 = 2362.
      if (std::string(c.name) == "colour 300") {  // the model's 2611 over s x 1.06
        EXPECT_NEAR(powers[0], 590, 20);
        EXPECT_NEAR(powers[1], 727, 25);
        EXPECT_NEAR(powers[2], 656, 22);
      }
    }
    Members::Cache(korrix).reset();
  }
}

// ------------------------------------------------------------ background averages

TEST_F(AdjustSensorFixture, TheBackgroundAveragesMeetTheShadingTargets) {
  CRegistryKey filterKey;
  ASSERT_EQ(filterKey.CreateCurrentUser((RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
  // The targets differ per colour so that swapped channels would miss the tolerance of 16. They
  // lie under the program's Filter key and have to be there before the adjustment works out the
  // averages.
  ASSERT_EQ(filterKey.SetDWORDValue(3000, "ShadingTarget.Feeder.Red"), 0);
  ASSERT_EQ(filterKey.SetDWORDValue(2900, "ShadingTarget.Feeder.Green"), 0);
  ASSERT_EQ(filterKey.SetDWORDValue(3100, "ShadingTarget.Feeder.Blue"), 0);
  Prepare(Colored(Simplex()));
  ASSERT_EQ(korrix.AdjustImageSensor(), 0);
  const VYRBACKGROUNDAVERAGE average = (korrix.*(&ShadingMembers::m_BackGroundAverage))[0];
  EXPECT_EQ(average.wBitCount, 12);
  EXPECT_NEAR(average.wRed, 3000, 16);
  EXPECT_NEAR(average.wGreen, 2900, 16);
  EXPECT_NEAR(average.wBlue, 3100, 16);
  // The weights add up to 1024, so the shift by 10 divides by their sum. Averages right on the
  // targets would give (921000 + 1751600 + 350300) >> 10 = 2952. The check uses the averages
  // found, so it holds whatever they are within the tolerance.
  EXPECT_EQ(average.wGray, (307 * average.wRed + 604 * average.wGreen + 113 * average.wBlue) >> 10);
}

// ------------------------------------------------------------ a flat page

// A uniform sheet read after the adjustment, at the adjusted registers,
// through the band filter the scanner object makes with the adjustment's
// shading lines: flat across the width, where the raw levels spread with
// the sensor.
struct FlatPageFixture : AdjustSensorFixture {
  static constexpr double kPage = 0.5;
  scansim::SensorModelSettings settings;

  // Per scanned side and channel the shaded line in 8-bit levels (12-bit
  // levels over 16); `rawSpread` gets the largest spread of the raw levels
  // over their mean.
  std::vector<std::vector<std::vector<double>>> ShadedPage(double& rawSpread) {
    // The copy keeps the seeds and sensitivities, so the page is read by the very sensor the
    // shading lines were made with. Only the reflectance is replaced, by one value for the whole
    // width, which also removes the strip profile of the second test.
    scansim::SensorModelSettings page = settings;
    page.reflectance = {kPage};
    scanner.SetSensorModel(page);
    // The adjustment has put the window of the batch back, so the one-line settings are needed
    // again for this scan. It must come after AdjustImageSensor, whose registers and shading lines
    // it relies on.
    EXPECT_EQ(korrix.PrepareAdjustOneline(), 0);
    CVyrImageRasterAndInformation lines[2];
    EXPECT_EQ(korrix.ScanAdjustImageOneLine(lines[0], lines[1], 254), 0);
    std::unique_ptr<CVyrKorrixFilter> filter(korrix.CreateFilterObject());
    EXPECT_NE(filter, nullptr);
    std::vector<std::vector<std::vector<double>>> shaded;
    rawSpread = 0;
    const uint32_t sides = korrix.m_ScanData[CVyrSetting::SCANNER].GetSize();
    // This function returns a value, so a fatal ASSERT cannot be used in it. The check in the loop
    // condition keeps a missing filter from being called, and the result is then empty.
    for (uint32_t side = 0; side < sides && filter != nullptr; ++side) {
      CVyrImageRasterAndInformation& line = lines[side];
      const uint32_t channels = line.GetSpp();
      for (uint32_t c = 0; c < channels; ++c) {
        const std::vector<uint16_t> raw = Samples16(line, c * line.GetSync(), line.GetWidth());
        const auto [low, high] = std::minmax_element(raw.begin(), raw.end());
        double mean = 0;
        for (uint16_t v : raw) mean += v;
        mean /= static_cast<double>(raw.size());
        // The raw spread has to be taken before Shading16, which overwrites the line in place. It
        // is the full range over the mean, and the largest value of all sides and channels is
        // kept.
        rawSpread = std::max(rawSpread, (*high - *low) / mean);
      }
      EXPECT_TRUE(filter->Shading16(line, COMPLETE_IMAGE, 0, 0, side));
      shaded.emplace_back();
      for (uint32_t c = 0; c < channels; ++c) {
        std::vector<double> levels;
        for (uint16_t v : Samples16(line, c * line.GetSync(), line.GetWidth())) levels.push_back(v / 16.0);
        shaded.back().push_back(levels);
      }
    }
    return shaded;
  }
  static double Mean(const std::vector<double>& levels) {
    double sum = 0;
    for (double v : levels) sum += v;
    return levels.empty() ? 0 : sum / static_cast<double>(levels.size());
  }
  static double Spread(const std::vector<double>& levels) {
    const double mean = Mean(levels);
    // Unlike the raw spread, this is the largest distance from the mean in one direction, in 8-bit
    // levels and not as a share of the mean.
    double worst = 0;
    for (double v : levels) worst = std::max(worst, std::abs(v - mean));
    return worst;
  }
};

TEST_F(FlatPageFixture, AUniformSheetComesOutFlatAtTheShadingTarget) {
  struct Case {
    const char* name;
    HostScan scan;
    std::vector<double> expected;  // shading target x 0.5 / 16 per channel
  };
  // The gray target gives 4607 x 0.5 / 16 = 144 of 255 levels. The colour targets give about
  // 143.5, 141.5 and 140.2, in plane order.
  const std::vector<Case> cases = {
      {"simplex gray", Simplex(), {4607 * kPage / 16}},
      {"duplex colour", Colored(Duplex()), {4591 * kPage / 16, 4527 * kPage / 16, 4485 * kPage / 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.seeds[1] = 0x5EED0099ull;
    scanner.SetSensorModel(settings);
    Prepare(c.scan);
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    double rawSpread = 0;
    const auto page = ShadedPage(rawSpread);
    // This makes sure that there was something to correct. If the simulated sensor were even
    // across its width, the flat result below would prove nothing.
    EXPECT_GT(rawSpread, 0.08) << "the raw levels spread with the sensor's +-6%";
    ASSERT_EQ(page.size(), korrix.m_ScanData[CVyrSetting::SCANNER].GetSize());
    for (const auto& side : page) {
      ASSERT_EQ(side.size(), c.expected.size());
      for (size_t channel = 0; channel < side.size(); ++channel) {
        EXPECT_LE(Spread(side[channel]), 3.0) << channel;
        EXPECT_NEAR(Mean(side[channel]), c.expected[channel], 2.0) << channel;
      }
    }
    Members::Cache(korrix).reset();
  }
}

TEST_F(FlatPageFixture, AStripProfileIsUndoneByTheLightCurveAndShowsWithout) {
  // The sensor whose line positions are the shading line's (its dummy
  // pixels lie past the usable width), a strip 5% brighter and darker
  // along it, and the scanner's light curve that knows the strip.
  UseSensorVersion(3);
  constexpr uint32_t kUsable = 2552;
  settings.reflectance.resize(kWindowPixels);
  // The strip swings 5% to either side, with a little over two full waves along the usable width.
  // The profile covers the dummy pixels too, whereas the light curve below ends at 2552.
  for (uint32_t x = 0; x < kWindowPixels; ++x) settings.reflectance[x] = 1.0 + 0.05 * std::sin(x / 200.0);
  scansim::LightCurve curve;
  curve.spp = 1;
  // The divisor is the factor 1, so an entry is 4096 over the reflectance: about 3901 where the
  // strip is 5% brighter and 4312 where it is 5% darker. Multiplied with the strip's level, the
  // profile cancels out.
  curve.bps = 32;
  curve.divisor = 4096;
  curve.planes.emplace_back();
  for (uint32_t x = 0; x < kUsable; ++x)
    curve.planes[0].push_back(static_cast<uint32_t>(std::lround(4096 / settings.reflectance[x])));
  scansim::LightCurveTable table;
  table.curves = {curve};
  scanner.SetLightCurveTable(scansim::BuildLightCurveTable(table));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "CancelLightCurveAdj 1" : "with the light curve");
    SetRegistryValue("CancelLightCurveAdj", cancel ? 1 : 0);
    scanner.SetSensorModel(settings);
    Prepare(Simplex());
    // The curve has to be loaded before the adjustment, which applies it while it makes the
    // shading lines.
    ASSERT_EQ(korrix.LoadLightCurveData(), 0);
    ASSERT_EQ(korrix.AdjustImageSensor(), 0);
    double rawSpread = 0;
    const auto page = ShadedPage(rawSpread);
    ASSERT_EQ(page.size(), 1u);
    if (cancel) {
      // Uncorrected, the strip's 5% goes into the shading lines and from there into the page. On a
      // level near 144 that is about 7, clearly above the limit of 5 here and the 3 allowed with
      // the curve.
      EXPECT_GT(Spread(page[0][0]), 5.0) << "the strip's profile shows in the page";
    } else {
      EXPECT_LE(Spread(page[0][0]), 3.0);
    }
    // The second round has the same window as the first. With the cache left in place it could
    // reuse the first round's adjustment, and the switch would not be put to the test.
    Members::Cache(korrix).reset();
  }
}

}  // namespace
}  // namespace vyrtest::calibration
