// The one-line adjustment scans: the scanner's windows set to 12 bits and
// a short strip, the image geometry of an adjustment scan, the average to
// one line at the usable width, the manual adjust data, and the light
// adjustment's state taken from a translated SCAN.
#include <gtest/gtest.h>

#include "CalibrationTestSupport.h"
#include "calibration/AdjustLightHandler.h"
#include "calibration/LineStatistics.h"
#include "common/LogCapture.h"

namespace vyrtest::calibration {
namespace {

using scansettings::HostWindow;
using scansettings::SetRegistryValue;

// The message spells out the length rule: lines times the measurement unit over the front's Y
// resolution. With 100 lines, 1200 units an inch and 300 dpi that gives 400. Both strings are
// looked up in the captured log, so they have to change together with the logged messages.
constexpr const char* kRefusedLength =
    "CVyrVSKorrix::PrepareAdjustOneline m_WindowData[SCANNER][nSide][0].SetLength(nLengthMin * "
    "m_ModeSelect.GetMUD() / setWin[FRONT].GetYResolution()";
constexpr const char* kRefusedBps = "CVyrVSKorrix::PrepareAdjustOneline m_WindowData [SCANNER] [nSide].SetBps(12) failed";

// AutoSized sets bit 0x20 in byte 10 of the read control on the host's scan, before Translate
// turns it into settings, so that the first test has a set bit to see cleared.
struct OnelineFixture : CalibrationFixture {
  static HostScan AutoSized(HostScan scan) {
    scan.EachWindow([](HostWindow& w) { w.readControl.Bits(10, scansettings::bits::kAutoSize); });
    return scan;
  }
};

// Page and windows are copied before the call because PrepareAdjustOneline changes the scanner
// windows in place. The copies serve different checks: the page in the settings must still equal
// its copy, while the windows take new bits and a new length and their old bytes must turn up in
// SavedWindows.
TEST_F(OnelineFixture, TheReadControlLosesAutoSizeForTheScannerOnlyAndEachWindowGoesAtTwelveBits) {
  Translate(AutoSized(Duplex()));
  const Bytes pageBefore = BytesOf(*korrix.ReadControlAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0));
  ASSERT_NE(pageBefore[10] & 0x20, 0) << "the scan reads with AutoSize";
  const Bytes windowsBefore[2] = {BytesOf(ScannerWindow(0)), BytesOf(ScannerWindow(1))};
  EXPECT_EQ(korrix.PrepareAdjustOneline(), 0);

  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].cdb, scansettings::Hex("D6 10 00 00 14 00"));
  // The expected page is the copy with just one bit of byte 10 cleared, so a change to another bit
  // or byte of the page sent fails the comparison.
  Bytes sentPage = pageBefore;
  sentPage[10] = static_cast<uint8_t>(sentPage[10] & ~0x20);
  EXPECT_EQ(log[0].dataOut, sentPage);
  EXPECT_EQ(BytesOf(*korrix.ReadControlAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0)), pageBefore)
      << "the settings keep their page";
  for (uint32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(BytesOf(Members::SavedWindows(korrix)[side]), windowsBefore[side]) << "saved as it was";
    EXPECT_EQ(ScannerWindow(side).GetValue(CVyrWindowData::Bps), 12u);
    EXPECT_EQ(ScannerWindow(side).GetValue(CVyrWindowData::Length), 400u) << "100 lines at 300 dpi in 1/1200 inch";
    // The mode page is log[0], so the window of side n is log[1 + n]. The 34 in the command is
    // hexadecimal, a transfer length of 52 bytes.
    EXPECT_EQ(log[1 + side].cdb, scansettings::Hex("24 00 00 00 00 00 00 00 34 00"));
    EXPECT_EQ(log[1 + side].dataOut, BytesOf(ScannerWindow(side)));
  }
}

TEST_F(OnelineFixture, AWindowThatCannotTakeTheOnelineSettingsSendsNothing) {
  struct Case {
    std::string name;
    std::function<void(OnelineFixture&)> spoil;
    const char* line;
  };
  // The two block sizes reach the same message in different ways. The bits per sample lie in byte
  // 34 of the window and the length in bytes 26 to 29, so a block of 30 bytes still holds the
  // length but not the bits. An empty block is reported as a bits failure too, not as a length
  // failure.
  const std::vector<Case> cases = {
      {"Y resolution 0 on the front", [](auto& f) { f.ScannerWindow(0).SetValue(CVyrWindowData::YResolution, 0); },
       kRefusedLength},
      {"Y resolution 0 on the back", [](auto& f) { f.ScannerWindow(1).SetValue(CVyrWindowData::YResolution, 0); },
       kRefusedLength},
      {"no window block on the back", [](auto& f) { f.ScannerWindow(1).SetSize(0); }, kRefusedBps},
      {"a window block cut before its bits", [](auto& f) { f.ScannerWindow(1).SetSize(30); }, kRefusedBps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Translate(Duplex());
    c.spoil(*this);
    // The front is copied after the spoiling, so the spoiled value belongs to the baseline. In the
    // cases that spoil the back, the front is usable and must still be unchanged after the call:
    // one bad side may not leave the other half prepared.
    const Bytes front = BytesOf(ScannerWindow(0));
    LogCapture log;
    EXPECT_EQ(korrix.PrepareAdjustOneline(), -4996);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.line));
    EXPECT_TRUE(Traffic(scanner).empty());
    EXPECT_EQ(BytesOf(ScannerWindow(0)), front) << "nothing changed";
  }
}

TEST_F(OnelineFixture, TheAdjustmentImageHasTheScanWindowsGeometry) {
  struct Case {
    std::string name;
    HostScan scan;
    bool platen;
    uint32_t width, sync, spp, order;
  };
  // A duplex image holds both sides next to each other, 2 x 2550 = 5100 pixels. In line order sync
  // covers one colour plane, so 5100 x 12 / 8 = 7650 bytes for gray and colour alike. In pixel
  // order the three samples lie together, 36 bits a pixel, which gives 36 x 2550 / 8 = 11475.
  const std::vector<Case> cases = {
      {"duplex colour feeder", Colored(Duplex()), false, 5100, 7650, 3, LINE_ORDER},
      {"simplex colour platen", Colored(Simplex()), true, 2550, (36 * 2550 + 7) / 8, 3, PIXEL_ORDER},
      {"simplex gray feeder", Simplex(), false, 2550, (12 * 2550 + 7) / 8, 1, LINE_ORDER},
      {"duplex gray feeder", Duplex(), false, 5100, 7650, 1, LINE_ORDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Translate(c.scan);
    // The number of sides is known only once the scan is translated, so the widths are set after
    // Translate and before the preparation.
    for (uint32_t side = 0; side < korrix.m_ScanData[CVyrSetting::SCANNER].GetSize(); ++side)
      SetScannerWidthInPixels(side, 2550);
    ASSERT_EQ(korrix.PrepareAdjustOneline(), 0);
    SetDriverPlaten(c.platen);
    CVyrImageRasterAndInformation image;
    ASSERT_EQ(korrix.CreateAdjustImageObject(image), 0);
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), 100u);
    EXPECT_EQ(image.GetBps(), 12u);
    EXPECT_EQ(image.GetSpp(), c.spp);
    EXPECT_EQ(image.GetRGBOrder(), c.order);
    EXPECT_EQ(image.GetSync(), c.sync);
    EXPECT_EQ(image.GetXResolution(), 300u);
    EXPECT_EQ(image.GetYResolution(), 300u);
    EXPECT_EQ(image.GetSize(), image.GetLineSize() * 100u);
  }
}

// The strip's 100 lines come from a length of 400 units at 1200 an inch and 300 dpi. With a unit
// of 0 no such height exists, so the call must return -1 and leave the image empty.
TEST_F(OnelineFixture, AMeasurementUnitOfZeroMakesNoImage) {
  Translate(Simplex());
  ASSERT_TRUE(korrix.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, 0));
  CVyrImageRasterAndInformation image;
  EXPECT_EQ(korrix.CreateAdjustImageObject(image), -1);
  EXPECT_EQ(image.GetSize(), 0u);
}

// A 16-bit strip of `height` lines whose sample x of line y is value(x, y).
template <class Value>
void FillStrip(CVyrImageRasterAndInformation& image, uint32_t width, uint32_t height, uint32_t spp, Value value) {
  VYRIMAGEINFO record;
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(height);
  record.lBps = 16;
  record.lSpp = static_cast<int32_t>(spp);
  record.lRGBOrder = LINE_ORDER;
  record.lSync = static_cast<int32_t>(2 * width);
  // A failed ASSERT returns from this helper only, not from the test that called it, and it needs
  // a function without a return value, so FillStrip has to stay void.
  ASSERT_TRUE(image.CreateImageEx(&record));
  // One line spans all its planes: 4 pixels with 3 samples give 12 samples. The x handed to value
  // therefore runs on past the width into the next planes, and x / 4 is the plane number in the
  // colour test.
  const uint32_t samplesPerLine = image.GetLineSize() / 2;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < samplesPerLine; ++x) {
      const uint16_t sample = value(x, y);
      std::memcpy(image.GetPtr() + (uint64_t{y} * samplesPerLine + x) * 2, &sample, 2);
    }
  }
}

TEST_F(OnelineFixture, AveragingGivesEachPositionTheMeanOfItsLinesAtTheUsableWidth) {
  UseSensorVersion(3);  // 40 dummy pixels at 300 dpi
  Translate(Simplex());
  SetScannerWidthInPixels(0, 2600);
  CVyrImageRasterAndInformation image;
  // The sum at position x is 304 + 3 (x % 7), and a third of it, cut to a whole number, is 101 + x
  // % 7. The pattern of 7 shows that positions are not mixed; after 107 it starts again at 101.
  // The width drops from 2600 to 2560, the 40 dummy pixels, but sync stays at 2600 x 2 = 5200
  // bytes.
  const uint16_t levels[3] = {100, 101, 103};
  FillStrip(image, 2600, 3, 1, [&](uint32_t x, uint32_t y) { return static_cast<uint16_t>(levels[y] + x % 7); });
  LogCapture log;
  EXPECT_EQ(korrix.AverageToOneLine(image), 0);
  EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, "img.Width() = 2600, AvailWidth = 2560"));
  EXPECT_EQ(image.GetWidth(), 2560u);
  EXPECT_EQ(image.GetHeight(), 1u);
  EXPECT_EQ(image.GetSync(), 5200u) << "the line keeps its bytes";
  EXPECT_EQ(image.GetSize(), 5200u) << "one line";
  const std::vector<uint16_t> line = Samples16(image, 0, 8);
  EXPECT_EQ(line, (std::vector<uint16_t>{101, 102, 103, 104, 105, 106, 107, 101})) << "(100 + 101 + 103) / 3 = 101";
}

TEST_F(OnelineFixture, AveragingWalksThePlanesOfALineOrderColourLine) {
  Translate(Colored(Simplex()));
  SetScannerWidthInPixels(0, 4);
  CVyrImageRasterAndInformation image;
  // Per line three planes of 4 samples; plane c of line y holds 1000 c + y.
  FillStrip(image, 4, 2, 3, [](uint32_t x, uint32_t y) { return static_cast<uint16_t>(1000 * (x / 4) + 2 * y); });
  EXPECT_EQ(korrix.AverageToOneLine(image), 0);
  // The two lines hold 1000 c and 1000 c + 2 in plane c, so the mean is 1000 c + 1. An average
  // that took neighbouring samples for the colours of one pixel would mix the planes.
  EXPECT_EQ(Samples16(image, 0, 12), (std::vector<uint16_t>{1, 1, 1, 1, 1001, 1001, 1001, 1001, 2001, 2001, 2001, 2001}));
  uint16_t red = 0, green = 0, blue = 0;
  EXPECT_EQ(GetMaxRGB(image, red, green, blue), 2001);
  EXPECT_EQ((std::vector<uint16_t>{red, green, blue}), (std::vector<uint16_t>{1, 1001, 2001}));
}

TEST_F(OnelineFixture, OtherDepthsAreOnlyCutToOneLineAndTheUsableWidth) {
  UseSensorVersion(3);
  Translate(Simplex());
  SetScannerWidthInPixels(0, 2600);
  VYRIMAGEINFO record;
  record.lWidth = 2600;
  record.lHeight = 4;
  record.lBps = 8;
  record.lSpp = 1;
  CVyrImageRasterAndInformation image;
  ASSERT_TRUE(image.CreateImageEx(&record));
  for (uint32_t i = 0; i < image.GetSize(); ++i) image.GetPtr()[i] = static_cast<uint8_t>(i / 2600 + 1);
  EXPECT_EQ(korrix.AverageToOneLine(image), 0);
  EXPECT_EQ(image.GetWidth(), 2560u);
  EXPECT_EQ(image.GetHeight(), 1u);
  EXPECT_EQ(image.GetPtr()[0], 1) << "the first line as it was";
}

TEST_F(OnelineFixture, TheManualAdjustDataComeFromTheRegistryAbsentOnesZero) {
  SetRegistryValue("ManualAdjustAnaproSwitchOn", 1);
  SetRegistryValue("FeederGain.Back", 40);
  Translate(Simplex());
  CVyrStrandelAdjustData adj;
  ASSERT_TRUE(adj.SetSize(40));
  // The block starts out full of 0x55 so that a field the call skips can be told from one it sets
  // to zero.
  for (uint32_t i = 0; i < 40; ++i) adj.At(i) = 0x55;
  EXPECT_EQ(korrix.SetManualAdjustData(adj), 0);
  for (uint32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(adj.GetLEDPowerRed(side), 0u);
    EXPECT_EQ(adj.GetLEDPowerGreen(side), 0u);
    EXPECT_EQ(adj.GetLEDPowerBlue(side), 0u);
    EXPECT_EQ(adj.GetOffset(side), 0u);
    for (uint32_t colour = 0; colour < 3; ++colour) {
      // The registry has one gain per side, and it goes to the three colour fields, which follow
      // each other from GainRed. The back is filled although the scan is simplex.
      EXPECT_EQ(adj.GetValue(CVyrPivexAdjustData::FieldOf(side, CVyrPivexAdjustData::GainRed) + colour),
                side == 1 ? 40u : 0u);
    }
  }
  EXPECT_EQ(adj.At(14), 0x55) << "the LED current is not a manual value";

  // The second call works on the same block. One front value for green must reach both sides,
  // while the offset has a name per side, so the back's offset stays 0.
  SetRegistryValue("FeederColorLight.Front.Green", 700);
  SetRegistryValue("FeederOffset.Front", 31);
  EXPECT_EQ(korrix.SetManualAdjustData(adj), 0);
  EXPECT_EQ(adj.GetLEDPowerGreen(1), 700u) << "the front's powers serve the back";
  EXPECT_EQ(adj.GetOffset(0), 31u);
  EXPECT_EQ(adj.GetOffset(1), 0u);
}

TEST_F(OnelineFixture, TheLightHandlerTakesTheTranslatedScan) {
  HostScan scan = Duplex();
  scan.front[0].Filter().cbSize = 228;
  scan.front[0].Filter().dwFlags104 = kFlag104CustomColorDropout;
  // The sides are given different requests, a custom drop-out on the front and 8-bit colour on the
  // back, so a handler that read one side for both would fail one of the checks.
  scan.back[0].window.Composition(5).Bps(8);
  Translate(scan);
  CVyrStrandelAdjustData adj;
  ASSERT_TRUE(adj.SetSize(40));
  CAdjustLightHandler handler;
  EXPECT_EQ(handler.Init(korrix, adj), 0);
  EXPECT_EQ(handler.m_orgDropOut[0], 4u) << "the host asked a custom drop-out on the front";
  EXPECT_FALSE(handler.IsOrgGrayNoOption(0));
  EXPECT_EQ(handler.m_orgColorMode[1], CAdjustLightHandler::kColor);
  EXPECT_EQ(handler.m_lXResolution, 300u);
}

}  // namespace
}  // namespace vyrtest::calibration
