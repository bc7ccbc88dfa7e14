// The adjustment scans of window ids 255 and 254 and the background lines
// made of them, against the simulator's adjustment images.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CalibrationTestSupport.h"
#include "common/LogCapture.h"

namespace vyrtest::calibration {
namespace {

using scansettings::SetRegistryValue;
using scansim::AdjustmentLight;

// The tests' scans: the whole sensor line at 300 dpi of a sensor of version
// 3, 2552 pixels and 40 dummy pixels at the right.
constexpr uint32_t kWindowPixels = 2592;
constexpr uint32_t kUsablePixels = 2552;

// A level that differs per position, colour and side, within 12 bits.
uint16_t LevelAt(AdjustmentLight light, uint32_t side, uint32_t colour, uint32_t x) {
  // The highest lit level is 3000 + 97 + 62 + 399 = 3558, below the 12-bit limit of 4095, and the
  // highest dark one is 758, so the two lights cannot be confused. Neighbouring positions differ
  // by 7, or by 393 where the ramp wraps, which makes a line shifted by one pixel fail.
  const uint32_t base = light == AdjustmentLight::kDark ? 200 : 3000;
  return static_cast<uint16_t>(base + 97 * side + 31 * colour + (x * 7) % 400);
}

// Tests call Prepare first, then SetProfiles if they compare levels, and then run the scan.
// Prepare can be called again within a test to start a new case with fresh settings.
struct AdjustScanFixture : CalibrationFixture {
  // A scan translated, then set to the one-line geometry: 12 bits, 100
  // lines (the one-line preparation), 2600 pixels wide.
  void Prepare(const HostScan& scan) {
    UseSensorVersion(3);
    Translate(scan);
    for (uint32_t side = 0; side < korrix.m_ScanData[CVyrSetting::SCANNER].GetSize(); ++side)
      SetScannerWidthInPixels(side, kWindowPixels);
    ASSERT_EQ(korrix.PrepareAdjustOneline(), 0);
    // The preparation has sent its own mode page and windows. Clearing them here lets the tests
    // count commands from the first one of the scan itself.
    scanner.ClearLog();
  }
  void SetProfiles() {
    // Levels are set for both sides and three colours whatever the scan uses, so a simplex or gray
    // scan that picked the wrong side or plane would show levels that differ from the expected
    // ones.
    for (AdjustmentLight light : {AdjustmentLight::kDark, AdjustmentLight::kLit}) {
      for (uint32_t side = 0; side < 2; ++side) {
        for (uint32_t colour = 0; colour < 3; ++colour) {
          std::vector<uint16_t> levels(kWindowPixels);
          for (uint32_t x = 0; x < kWindowPixels; ++x) levels[x] = LevelAt(light, side, colour, x);
          scanner.SetAdjustmentProfile(light, side, colour, levels);
        }
      }
    }
  }
  // The commands of one adjustment scan: SCAN with its ids, the image
  // READs, OBJECT POSITION 0.
  static void ExpectScanTraffic(const std::vector<std::string>& traffic, const std::string& scan) {
    // Three commands are the least a scan can have: SCAN, one READ and OBJECT POSITION. The number
    // of READs is left open, and the loop stops before the last entry because that one is the
    // OBJECT POSITION.
    ASSERT_GE(traffic.size(), 3u);
    EXPECT_EQ(traffic.front(), scan);
    for (size_t i = 1; i + 1 < traffic.size(); ++i) EXPECT_EQ(traffic[i].substr(0, 10), "R 28 00 00") << i;
    EXPECT_EQ(traffic.back(), "N 31 00 00 00 00 00 00 00 00 00");
  }
  // Each colour plane of a background line against the levels of a side.
  void ExpectLine(CVyrImageRasterAndInformation& line, AdjustmentLight light, uint32_t side) {
    ASSERT_EQ(line.GetBps(), 16u);
    ASSERT_EQ(line.GetHeight(), 1u);
    ASSERT_EQ(line.GetWidth(), kUsablePixels);
    ASSERT_EQ(line.GetSpp(), 1u);
    const std::vector<uint16_t> samples = Samples16(line, 0, kUsablePixels);
    ASSERT_EQ(samples.size(), kUsablePixels);
    // ASSERT ends the check at the first wrong position, so a shifted line gives one message
    // instead of thousands. Colour 0 is enough because the line was required to have one sample
    // per pixel.
    for (uint32_t x = 0; x < kUsablePixels; ++x) {
      ASSERT_EQ(samples[x], LevelAt(light, side, 0, x)) << "side " << side << " position " << x;
    }
  }
};

TEST_F(AdjustScanFixture, ADuplexDarkScanNamesWindow255ForBothSides) {
  Prepare(Duplex());
  CVyrImageRasterAndInformation image;
  ASSERT_EQ(korrix.ScanAdjustImage(image, 255), 0);
  ExpectScanTraffic(Traffic(scanner), "W 1B 00 00 00 02 00 | FF FF");
  EXPECT_EQ(scanner.ScanWindows(), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(image.GetWidth(), 2 * kWindowPixels) << "both sides side by side";
  EXPECT_EQ(image.GetHeight(), 100u);
  EXPECT_EQ(image.GetBps(), 12u);
  // With both sides in one line, 2 x 2592 = 5184 pixels of 12 bits take 7776 bytes, and 100 lines
  // take 777600.
  EXPECT_EQ(image.GetSize(), 100u * (12 * 2 * kWindowPixels / 8));
  EXPECT_EQ(scanner.ImageBytesDelivered(), 0u) << "the image came from the adjustment scan";
}

TEST_F(AdjustScanFixture, ASimplexLitScanNamesWindow254) {
  Prepare(Simplex());
  CVyrImageRasterAndInformation image;
  ASSERT_EQ(korrix.ScanAdjustImage(image, 254), 0);
  ExpectScanTraffic(Traffic(scanner), "W 1B 00 00 00 01 00 | FE");
  EXPECT_EQ(image.GetWidth(), kWindowPixels);
}

TEST_F(AdjustScanFixture, AReadTheHostEndsWithMinus4700CountsAsRead) {
  Prepare(Simplex());
  // The code -4700 on the first READ ends the reading without counting as an error: OBJECT
  // POSITION still follows and the image is handed out. The code -9 in the next test takes the
  // opposite path and leaves the image empty.
  scanner.Fail({0x28, 0x00, 0x00}, -4700, {});
  CVyrImageRasterAndInformation image;
  EXPECT_EQ(korrix.ScanAdjustImage(image, 254), 0);
  const auto traffic = Traffic(scanner);
  ASSERT_EQ(traffic.size(), 3u) << "the first READ ended it";
  EXPECT_EQ(traffic.back(), "N 31 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(image.GetWidth(), kWindowPixels);
  EXPECT_GT(image.GetSize(), 0u);
}

TEST_F(AdjustScanFixture, AFailedStepEndsTheScanWithItsCode) {
  struct Case {
    std::string name;
    Bytes prefix;
    std::string errorLine;
    size_t commands;
  };
  // The last number is the commands seen up to the failure. A failed READ gives 2, the SCAN and
  // the READ, so no OBJECT POSITION follows it. The 0 means that the count is not checked, since
  // the number of READs before OBJECT POSITION is not fixed.
  const std::vector<Case> cases = {
      {"SCAN", {0x1B}, "ScanAdjustImage  scandata error -9", 1},
      {"READ", {0x28, 0x00, 0x00}, "ScanAdjustImage  ExecReadImage error -9", 2},
      {"OBJECT POSITION", {0x31}, "ScanAdjustImage  AbortScan error -9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Simplex());
    scanner.Fail(c.prefix, -9, scansim::ScannerSimulator::SenseOf(4, 0x44, 0));
    LogCapture log;
    CVyrImageRasterAndInformation image;
    EXPECT_EQ(korrix.ScanAdjustImage(image, 255), -9);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.errorLine));
    EXPECT_EQ(image.GetSize(), 0u) << "nothing is handed out";
    if (c.commands != 0) {
      EXPECT_EQ(Traffic(scanner).size(), c.commands);
    }
  }
}

TEST_F(AdjustScanFixture, TheBackgroundScanIsAsLongAsItsLinesAtTheWindowsResolution) {
  struct Case {
    std::optional<uint32_t> shadingScanLine;
    uint32_t length;
  };
  // The case without a registry value has to come first, because the value written for the second
  // one stays for the rest of the test. At 1200 units an inch and 300 dpi, 100 lines give 400 and
  // 50 lines give 200.
  for (const Case& c : {Case{std::nullopt, 400}, Case{50, 200}}) {
    SCOPED_TRACE(c.length);
    if (c.shadingScanLine) SetRegistryValue("ShadingScanLine", *c.shadingScanLine);
    Prepare(Duplex());
    EXPECT_EQ(korrix.PrepareReadBackGroundData(), 0);
    const auto log = scanner.Log();
    ASSERT_EQ(log.size(), 2u) << "one SET WINDOW per side";
    for (uint32_t side = 0; side < 2; ++side) {
      EXPECT_EQ(log[side].cdb, scansettings::Hex("24 00 00 00 00 00 00 00 34 00"));
      EXPECT_EQ(log[side].dataOut[8], side) << "the side's window";
      EXPECT_EQ(ScannerWindow(side).GetValue(CVyrWindowData::Length), c.length);
      // The length is big-endian in bytes 26 to 29 of the block; 400 is hexadecimal 190 and so
      // must appear as 00 00 01 90.
      EXPECT_EQ(Bytes(log[side].dataOut.begin() + 26, log[side].dataOut.begin() + 30),
                (Bytes{0, 0, static_cast<uint8_t>(c.length >> 8), static_cast<uint8_t>(c.length)}));
    }
  }
}

// A length that cannot be worked out for any scanned side sends no window.
TEST_F(AdjustScanFixture, ABackgroundLengthThatCannotBeSetSendsNothing) {
  struct Case {
    std::string name;
    std::function<void(AdjustScanFixture&)> spoil;
  };
  const std::vector<Case> cases = {
      {"Y resolution 0 on the back", [](auto& f) { f.ScannerWindow(1).SetValue(CVyrWindowData::YResolution, 0); }},
      {"no window block on the back", [](auto& f) { f.ScannerWindow(1).SetSize(0); }},
      {"a length past 32 bits", [](auto& f) {
         // The length would be 0x80000 x 60000 / 1 = 31457280000, past the 32-bit limit of
         // 4294967295. This case stands last because its registry value remains set, while the
         // window is made anew by Prepare.
         f.korrix.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, 60000);
         f.ScannerWindow(0).SetValue(CVyrWindowData::YResolution, 1);
         SetRegistryValue("ShadingScanLine", 0x80000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Duplex());
    c.spoil(*this);
    LogCapture log;
    EXPECT_EQ(korrix.PrepareReadBackGroundData(), -4996);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                        "CVyrVSKorrix::ReadBackGroundData setWin[nSide].SetLength(nLengthMin * m_ModeSelect.GetMUD() / "
                        "setWin[FRONT].GetYResolution()) failed"));
    EXPECT_TRUE(Traffic(scanner).empty());
  }
}

TEST_F(AdjustScanFixture, TheBackgroundLinesAreTheScansAveragedPerSideAtTheUsableWidth) {
  Prepare(Duplex());
  SetProfiles();
  // With a noise of 0 the mean of the 100 lines is the profile itself, so ExpectLine can ask for
  // equal values. The levels keep their 12-bit scale although the averaged line has 16-bit
  // samples. Two scans serve four lines, because one duplex scan covers both sides.
  scanner.SetAdjustmentNoise(7, 0);
  ASSERT_EQ(korrix.ReadBackGroundData(), 0);
  EXPECT_EQ(scanner.AdjustmentScanCount(), 2);
  for (uint32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    ExpectLine(Members::BlackLines(korrix)[side], AdjustmentLight::kDark, side);
    ExpectLine(Members::WhiteLines(korrix)[side], AdjustmentLight::kLit, side);
  }
}

TEST_F(AdjustScanFixture, NoiseAveragesOutOfTheLines) {
  Prepare(Simplex());
  SetProfiles();
  scanner.SetAdjustmentNoise(42, 40);
  ASSERT_EQ(korrix.ReadBackGroundData(), 0);
  CVyrImageRasterAndInformation& white = Members::WhiteLines(korrix)[0];
  ASSERT_EQ(white.GetWidth(), kUsablePixels);
  EXPECT_EQ(Members::WhiteLines(korrix)[1].GetSize(), 0u) << "a simplex scan has no back";
  const std::vector<uint16_t> samples = Samples16(white, 0, kUsablePixels);
  ASSERT_EQ(samples.size(), kUsablePixels);
  uint32_t off = 0;
  for (uint32_t x = 0; x < kUsablePixels; ++x) {
    // The subtraction is done in signed numbers because noise can push the mean below the level.
    // Averaging 100 lines of independent noise cuts its spread to about a tenth, which is why 12
    // levels suffice for a noise setting of 40.
    const int32_t difference = int32_t{samples[x]} - LevelAt(AdjustmentLight::kLit, 0, 0, x);
    EXPECT_LE(std::abs(difference), 12) << x;
    off += difference != 0 ? 1 : 0;
  }
  EXPECT_GT(off, 0u) << "the noise was there to average";
}

TEST_F(AdjustScanFixture, AColourLineKeepsItsThreePlanes) {
  Prepare(Colored(Simplex()));
  SetProfiles();
  ASSERT_EQ(korrix.ReadBackGroundData(), 0);
  CVyrImageRasterAndInformation& black = Members::BlackLines(korrix)[0];
  ASSERT_EQ(black.GetSpp(), 3u);
  ASSERT_EQ(black.GetRGBOrder(), static_cast<uint32_t>(LINE_ORDER));
  ASSERT_EQ(black.GetWidth(), kUsablePixels);
  const uint32_t sync = black.GetSync();
  ASSERT_EQ(black.GetSize(), 3 * sync) << "one line of three planes";
  for (uint32_t colour = 0; colour < 3; ++colour) {
    // Planes are found by sync and not by width, since a plane may keep more bytes than its usable
    // samples take. Checking one position in 97 still covers the whole width.
    const std::vector<uint16_t> plane = Samples16(black, colour * sync, kUsablePixels);
    ASSERT_EQ(plane.size(), kUsablePixels);
    for (uint32_t x = 0; x < kUsablePixels; x += 97) EXPECT_EQ(plane[x], LevelAt(AdjustmentLight::kDark, 0, colour, x));
  }
}

TEST_F(AdjustScanFixture, AFailedDarkScanEmptiesTheDarkLinesAndMakesNoLitScan) {
  Prepare(Duplex());
  // A complete run comes first so that both sets of lines are filled. The failing run must then
  // empty the dark lines it was replacing and leave the lit ones, which it never reached. The log
  // is cleared in between, so the single command counted is the failed SCAN.
  ASSERT_EQ(korrix.ReadBackGroundData(), 0);
  scanner.ClearLog();
  scanner.Fail({0x1B}, -9, scansim::ScannerSimulator::SenseOf(4, 0x44, 0));
  LogCapture log;
  EXPECT_EQ(korrix.ReadBackGroundData(), -9);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::ReadBackGroundData (iErr = ReadBackGroundDataBlack()) != VS_SUCCESS"));
  EXPECT_EQ(Traffic(scanner).size(), 1u) << "no lit scan";
  for (uint32_t side = 0; side < 2; ++side) {
    EXPECT_EQ(Members::BlackLines(korrix)[side].GetSize(), 0u);
    EXPECT_GT(Members::WhiteLines(korrix)[side].GetSize(), 0u) << "the lit lines are another scan's";
  }
}

TEST_F(AdjustScanFixture, TheRawDebugSwitchWritesTheLitScanAsTextAndStops) {
  for (bool duplex : {false, true}) {
    SCOPED_TRACE(duplex ? "duplex" : "simplex");
    SetRegistryValue("shadingRawDebug", 1);
    Prepare(duplex ? Duplex() : Simplex());
    SetProfiles();
    LogCapture log;
    // The debug switch makes the call return -1 although no command failed. The dark scan has
    // filled its lines by then, while the lit scan goes to text files and leaves the white lines
    // empty.
    EXPECT_EQ(korrix.ReadBackGroundData(), -1);
    for (uint32_t side = 0; side < 2; ++side) EXPECT_EQ(Members::WhiteLines(korrix)[side].GetSize(), 0u);
    EXPECT_GT(Members::BlackLines(korrix)[0].GetSize(), 0u) << "the dark scan ran";
    bool told = false;
    for (const auto& line : log.Lines())
      told = told || (line.level == CLogFile::kLevelError && line.text.find("adjustment stops") != std::string::npos);
    EXPECT_TRUE(told);
    for (uint32_t side = 0; side < (duplex ? 2u : 1u); ++side) {
      std::ifstream file(temp.File(side == 0 ? "aho.txt" : "aho2.txt"), std::ios::binary);
      ASSERT_TRUE(file.good());
      std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::vector<std::string> lines;
      // Rows are cut at CR LF, and the file was opened in binary mode so that these bytes arrive
      // unchanged. Text after the last CR LF would not be counted as a row.
      for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
      // A duplex scan's sides end at the usable width when they are split.
      ASSERT_EQ(lines.size(), duplex ? kUsablePixels : kWindowPixels) << "one line a sample position";
      // Position 5 of each of the 100 lines' rows, each "%d,".
      std::string expected;
      // The file is turned on its side: a row stands for a position and a column for a scan line.
      // Position 5 is 3000 + 35 = 3035 on the front and 3132 on the back, repeated 100 times.
      for (int row = 0; row < 100; ++row) expected += std::to_string(LevelAt(AdjustmentLight::kLit, side, 0, 5)) + ",";
      EXPECT_EQ(lines[5], expected);
    }
    if (!duplex) {
      EXPECT_FALSE(std::ifstream(temp.File("aho2.txt")).good());
    }
    // Without the removal, files of the simplex round could satisfy the duplex round's checks even
    // if that round wrote nothing.
    std::remove(temp.File("aho.txt").c_str());
    std::remove(temp.File("aho2.txt").c_str());
  }
}

}  // namespace
}  // namespace vyrtest::calibration
