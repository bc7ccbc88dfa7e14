// The filter preparation of a SCAN (the sensor adjustment's frame and the
// background image for warp correction) and the calibration pushes between
// manual sheets, against the simulator. The adjustment itself is the test's:
// its hook answers what a case needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <thread>

#include "CalibrationTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/messages/VyrImgMsg.h"

namespace vyrtest::calibration {
namespace {

using scansettings::WindowBytes;
using scansim::AdjustmentLight;

// Reaches protected members of an object that is not a PrepareMembers. Naming a member through the
// derived class passes the access check, yet the resulting pointer belongs to the class that
// declares the member, so it applies to a plain CVyrVSKorrix without a cast. The references
// returned are the object's own members, and writing to them changes its state.
struct PrepareMembers : CVyrVSKorrix {
  static auto& BackgroundImage(CVyrVSKorrix& k) { return k.*(&PrepareMembers::m_BackgroundImage); }
  static auto& BlackShading(CVyrVSKorrix& k) { return k.*(&PrepareMembers::m_BlackShadingData); }
  static auto& WhiteShading(CVyrVSKorrix& k) { return k.*(&PrepareMembers::m_WhiteShadingData); }
  static auto& Averages(CVyrVSKorrix& k) { return k.*(&PrepareMembers::m_BackGroundAverage); }
  static auto& MultiStream(CVyrVSKorrix& k) { return k.*(&PrepareMembers::m_bMultiStream); }
  static auto& ScanQueue(CVyrVSKorrix& k) { return k.*(&PrepareMembers::m_qScanImage); }
};

constexpr uint32_t kWarpRecordSize = kFilterSettingsWarp;

// Sets the switch and the record size together, because the switch counts only if the record is
// long enough to contain it; a later test shortens the record and the same switch is ignored. The
// scan is taken by value, so the caller's copy stays without warp correction.
HostScan WithWarp(HostScan scan) {
  scan.EachWindow([](scansettings::HostWindow& w) {
    w.Filter().nCorrectWarp = 1;
    w.filterSize = kWarpRecordSize;
  });
  return scan;
}

// Searching backwards from position 0 can match at the start of the line only, so a prefix that
// occurs later, inside the data part, is not counted.
std::vector<std::string> Starting(const std::vector<std::string>& traffic, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : traffic)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The expected log line of a SET WINDOW: command, bar, data. The length is written to bytes 6 to 8
// from the window's real size, so 56 bytes give 00 00 38.
std::string SetWindowLine(const Bytes& window) {
  Bytes cdb = scansettings::Hex("24 00 00 00 00 00 00 00 00 00");
  scansettings::PutBE(cdb, 6, window.size(), 3);
  return "W " + scansim::HexOf(cdb) + " | " + scansim::HexOf(window);
}

// The same for a DEFINE SCAN MODE page. Its length has one byte, 14h for a page of 20, so the cast
// fits pages of up to 255 bytes.
std::string ReadControlLine(const Bytes& page) {
  return "W D6 10 00 00 " + scansim::HexOf(Bytes{static_cast<uint8_t>(page.size())}) + " 00 | " +
         scansim::HexOf(page);
}

// The sensor line at 300 dpi of a sensor of version 3: 2592 positions, the
// last 40 of them dummy pixels.
constexpr uint32_t kSensorPositions = 2592;
constexpr uint32_t kUsablePixels = 2552;

// A background image of 50 lines as wide as the source line (narrower than
// the scanner's widest line), its usable pixels at the level.
void ExpectLevel(CVyrImageRasterAndInformation& image, uint8_t level) {
  // Depth and sizes are asserted before the rows are touched: the loop walks a raw pointer over
  // 2592 x 50 = 129600 bytes and would leave the buffer if the image were smaller.
  ASSERT_EQ(image.GetBps(), 8u);
  ASSERT_EQ(image.GetSpp(), 1u);
  ASSERT_EQ(image.GetHeight(), 50u);
  ASSERT_EQ(image.GetWidth(), kSensorPositions);
  ASSERT_EQ(image.GetSize(), uint64_t{kSensorPositions} * 50);
  for (uint32_t line = 0; line < 50; ++line) {
    const uint8_t* row = image.GetPtr() + uint64_t{line} * kSensorPositions;
    // The count must match exactly. 2552 pixels have the level, and the 40 dummy pixels must not,
    // so a line filled throughout with the level fails too.
    EXPECT_EQ(std::count(row, row + kSensorPositions, level), kUsablePixels) << "line " << line;
  }
}

struct PrepareFixture : CalibrationFixture {
  int adjustments = 0;
  int32_t adjustAnswer = 0;

  void SetUp() override {
    CalibrationFixture::SetUp();
    // Stands in for the sensor adjustment. The answer is looked up when the hook is called, so a
    // test may set adjustAnswer after SetUp, and the counter shows whether the preparation got as
    // far as the adjustment.
    korrix.onAdjustImageSensor = [this] {
      ++adjustments;
      return adjustAnswer;
    };
  }
  // The scan translated with a sensor of version 3 at 300 dpi.
  void Prepare(const HostScan& scan) {
    UseSensorVersion(3);
    Translate(scan);
  }
  Bytes ScannerWindowBytes(uint32_t side) { return BytesOf(ScannerWindow(side)); }
  Bytes ScannerReadControl(uint32_t side) {
    return BytesOf(*korrix.ReadControlAt(CVyrSetting::SCANNER, side, 0));
  }
  // Looks for a SCAN or for a READ of data type 00h, the image data. Panel reads use type 84h and
  // GET MEMORY has another operation code, so neither counts.
  bool AnyImageReadOrScan() {
    for (const std::string& line : Traffic(scanner))
      if (line.rfind("W 1B", 0) == 0 || line.rfind("R 28 00 00", 0) == 0) return true;
    return false;
  }
};

// ------------------------------------------------------------ the adjustment's frame

TEST_F(PrepareFixture, TheAdjustmentStartsWithTheSheetUnloadedThenAdjustsAndClearsThePreviousError) {
  Prepare(Simplex());
  // Set beforehand so that the check after the call shows the flag being cleared by a successful
  // preparation, not merely being down from the start.
  Members::ErrorInPreviousBatch(korrix).store(true);
  EXPECT_EQ(korrix.PrepareFilterSettings(), 0);
  const auto traffic = Traffic(scanner);
  ASSERT_FALSE(traffic.empty());
  // The OBJECT POSITION command must be the very first one; the light curve and the adjustment
  // follow it.
  EXPECT_EQ(traffic.front(), "N 31 02 00 00 00 00 00 00 00 00");
  EXPECT_EQ(adjustments, 1);
  EXPECT_FALSE(Members::ErrorInPreviousBatch(korrix).load());
  EXPECT_FALSE(AnyImageReadOrScan()) << "no warp correction: no background read";
}

TEST_F(PrepareFixture, AFailedStepOfTheAdjustmentEndsThePreparationWithItsCode) {
  struct Case {
    std::string name;
    Bytes failing;            // the command the scanner refuses; empty: the adjustment fails
    int32_t adjustAnswer;
    int adjustments;
    size_t commands;          // what reached the scanner
  };
  // The counts spell out the order of steps: a refused 31h stops after one command, a refused 3Bh
  // after two, both before the adjustment hook runs. In the last row the hook itself fails, and
  // its 0 means that the number of commands is not compared.
  const std::vector<Case> cases = {
      {"OBJECT POSITION", {0x31}, 0, 0, 1},
      {"light curve", {0x3B}, 0, 0, 2},
      {"adjustment", {}, -4711, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Simplex());
    adjustments = 0;
    adjustAnswer = c.adjustAnswer;
    // Raised before each run. A failed adjustment must leave it up, whereas a successful one takes
    // it down.
    Members::ErrorInPreviousBatch(korrix).store(true);
    if (!c.failing.empty()) scanner.Fail(c.failing, -9, scansim::ScannerSimulator::SenseOf(4, 0x44, 0));
    LogCapture log;
    // The scanner's code or the hook's, whichever the case provokes; either must come back
    // unchanged and appear in the log text.
    const int32_t expected = c.failing.empty() ? c.adjustAnswer : -9;
    EXPECT_EQ(korrix.PrepareFilterSettings(), expected);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::PrepareFilterSettings, AdjustSensorLight failed(" +
                                                   std::to_string(expected) + ")"));
    EXPECT_EQ(adjustments, c.adjustments);
    if (c.commands != 0) {
      EXPECT_EQ(Traffic(scanner).size(), c.commands);
    }
    EXPECT_FALSE(AnyImageReadOrScan());
    EXPECT_TRUE(Members::ErrorInPreviousBatch(korrix).load()) << "the next SCAN adjusts in full";
  }
}

// The host's SCAN ends with the preparation's code; no scan reaches the scanner.
TEST_F(PrepareFixture, TheHostsScanEndsWithAFailedPreparationsCode) {
  UseSensorVersion(3);
  // Warp correction is switched on, so a preparation that went on after the failed adjustment
  // would scan for the background image and be caught by the last check.
  session.Configure(WithWarp(Simplex()));
  korrix.InstallStage();
  // The commands of the configuration are removed from the log, which leaves what OnScan itself
  // causes.
  scanner.ClearLog();
  adjustAnswer = -4711;
  // A SCAN with a list of one window identifier, as byte 4 says; the list holds window 0.
  Bytes cdb = scansettings::Hex("1B 00 00 00 01 00");
  Bytes ids = {0};
  LogCapture log;
  // The code passes through two levels, each with its own log line, and the host receives -4711 as
  // the hook gave it.
  EXPECT_EQ(korrix.OnScan(cdb.data(), ids.data(), static_cast<uint32_t>(ids.size())), -4711);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::PrepareFilterSettings, AdjustSensorLight failed(-4711)"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::OnScan, PrepareFilterSettings failed (iErr=-4711)"));
  EXPECT_EQ(adjustments, 1);
  EXPECT_FALSE(AnyImageReadOrScan());
}

// ------------------------------------------------------------ the background image

TEST_F(PrepareFixture, WithoutWarpCorrectionNoCommandIsSentAndTheImagesAreKept) {
  Prepare(Simplex());
  CVyrImageRasterAndInformation& kept = PrepareMembers::BackgroundImage(korrix)[0];
  // A small image of 4 x 2 pixels at 8 bits, 8 bytes in all, serves as a marker: without warp
  // correction the method has to return before it empties or replaces the images.
  ASSERT_TRUE(kept.CreateImage(4, 2, 8));
  EXPECT_EQ(korrix.GetBackgroundImage(), 0);
  EXPECT_TRUE(Traffic(scanner).empty());
  EXPECT_EQ(kept.GetSize(), 8u);
}

// A record that ends before nCorrectWarp has none.
TEST_F(PrepareFixture, ARecordWithoutTheWarpFieldAsksNoBackground) {
  HostScan scan = WithWarp(Simplex());
  // The size ends exactly where nCorrectWarp begins. The field in memory still holds 1 from
  // WithWarp, so only the record size can make the switch count as absent.
  scan.EachWindow([](scansettings::HostWindow& w) { w.filterSize = offsetof(SCANFILTERSETTINGS, nCorrectWarp); });
  Prepare(scan);
  EXPECT_EQ(korrix.GetBackgroundImage(), 0);
  EXPECT_TRUE(Traffic(scanner).empty());
}

struct GoldenBackground {
  std::string name;
  bool duplex;
  // Both sides are scanned through the same identifier 254, FEh, given once for simplex and twice
  // for duplex.
  std::string scan;  // the SCAN of window 254
};

struct BackgroundTraffic : PrepareFixture, ::testing::WithParamInterface<GoldenBackground> {};

TEST_P(BackgroundTraffic, TheShortReadGoesOutWithChangedSettingsAndTheScansOwnAfter) {
  const GoldenBackground& c = GetParam();
  Prepare(WithWarp(c.duplex ? Duplex() : Simplex()));
  const uint32_t sides = c.duplex ? 2 : 1;
  // The settings as the translation left them. They are the base from which the changed bytes are
  // worked out and also what must be sent and kept again at the end.
  Bytes windowsBefore[2], pagesBefore[2];
  for (uint32_t side = 0; side < sides; ++side) {
    windowsBefore[side] = ScannerWindowBytes(side);
    pagesBefore[side] = ScannerReadControl(side);
    // The changed page differs from this one by cleared bits. If the auto-size bit were already
    // off, the comparison could not show that the method clears it.
    ASSERT_NE(pagesBefore[side][10] & scansettings::bits::kAutoSize, 0) << "warp reads the whole page";
  }
  ASSERT_EQ(korrix.GetBackgroundImage(), 0);

  std::vector<std::string> expected;
  for (uint32_t side = 0; side < sides; ++side) {
    // 50 lines at 300 dpi in 1/1200 inch: 1200 x 50 / 300.
    WindowBytes changed{windowsBefore[side]};
    changed.Length(200).Bps(12);
    expected.push_back(SetWindowLine(changed.bytes));
  }
  scansettings::PageBytes page{pagesBefore[0]};  // the front's page serves both sides
  // Batch and auto-size are both bits of byte 10. They are cleared for this read so that it is one
  // short piece of the fixed length set above.
  page.Bits(10, scansettings::bits::kBatch, false).Bits(10, scansettings::bits::kAutoSize, false);
  expected.push_back(ReadControlLine(page.bytes));
  expected.push_back(c.scan);
  const auto traffic = Traffic(scanner);
  size_t at = 0;
  // After the expected settings and the SCAN come at least one image read, the OBJECT POSITION,
  // one window per side and one page. For duplex that is 4 + 2 + 2 + 1 = 9 commands. The number of
  // image reads is left open, and the loop below steps over them.
  ASSERT_GE(traffic.size(), expected.size() + 2 + sides + 1);
  for (; at < expected.size(); ++at) EXPECT_EQ(traffic[at], expected[at]) << at;
  while (at < traffic.size() && traffic[at].rfind("R 28 00 00", 0) == 0) ++at;
  ASSERT_LT(at, traffic.size());
  EXPECT_EQ(traffic[at++], "N 31 00 00 00 00 00 00 00 00 00");
  // The restored settings go out in the same order as the changed ones, windows by side and then
  // the front's page, and with the bytes saved before the call.
  for (uint32_t side = 0; side < sides; ++side) EXPECT_EQ(traffic[at++], SetWindowLine(windowsBefore[side]));
  EXPECT_EQ(traffic[at++], ReadControlLine(pagesBefore[0]));
  EXPECT_EQ(at, traffic.size()) << "nothing after the restored settings";
  // Option and filter pages are not part of this exchange: sending them would alter settings that
  // the restoring commands do not put back.
  EXPECT_TRUE(Starting(traffic, "W D6 10 00 00 14 00 | 00 00 00 00 30").empty()) << "no option control";
  EXPECT_TRUE(Starting(traffic, "W D6 10 00 00 14 00 | 00 00 00 00 36").empty()) << "no filter control";
  // The model is checked apart from the traffic: the scanner may have its old settings back while
  // the object still holds the changed ones, and the next scan would then start from those.
  for (uint32_t side = 0; side < sides; ++side) {
    EXPECT_EQ(ScannerWindowBytes(side), windowsBefore[side]);
    EXPECT_EQ(ScannerReadControl(side), pagesBefore[side]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, BackgroundTraffic,
                         ::testing::Values(GoldenBackground{"Simplex", false, "W 1B 00 00 00 01 00 | FE"},
                                           GoldenBackground{"Duplex", true, "W 1B 00 00 00 02 00 | FE FE"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PrepareFixture, TheBackgroundImagesHoldTheLitLevelOfEachSideAt8Bits) {
  Prepare(WithWarp(Duplex()));
  // The scanner's width in the model is set to the 2592 positions of the sensor line, the width
  // ExpectLevel demands of the image.
  for (uint32_t side = 0; side < 2; ++side) SetScannerWidthInPixels(side, kSensorPositions);
  // The levels have 12 bits and the image keeps the upper eight: C40h becomes C4h and 9A0h becomes
  // 9Ah. Two different levels show that the combined stream is split with the front at index 0 and
  // the back at index 1.
  scanner.SetAdjustmentProfile(AdjustmentLight::kLit, 0, 0, {0xC40});
  scanner.SetAdjustmentProfile(AdjustmentLight::kLit, 1, 0, {0x9A0});
  ASSERT_EQ(korrix.GetBackgroundImage(), 0);
  const uint8_t levels[2] = {0xC4, 0x9A};
  for (uint32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    CVyrImageRasterAndInformation& image = PrepareMembers::BackgroundImage(korrix)[side];
    ASSERT_EQ(image.GetBps(), 8u);
    ExpectLevel(image, levels[side]);
  }
}

TEST_F(PrepareFixture, ASimplexBackgroundIsKeptAsTheFrontsImage) {
  Prepare(WithWarp(Simplex()));
  SetScannerWidthInPixels(0, kSensorPositions);
  // 7F0h becomes 7Fh after the low four bits are dropped.
  scanner.SetAdjustmentProfile(AdjustmentLight::kLit, 0, 0, {0x7F0});
  ASSERT_EQ(korrix.GetBackgroundImage(), 0);
  CVyrImageRasterAndInformation& image = PrepareMembers::BackgroundImage(korrix)[0];
  ExpectLevel(image, 0x7F);
  // The back image must be empty: a simplex read fills index 0 and leaves nothing for a second
  // side.
  EXPECT_EQ(PrepareMembers::BackgroundImage(korrix)[1].GetSize(), 0u);
}

TEST_F(PrepareFixture, AFailedStepOfTheBackgroundReadEndsItWithItsCodeAndLine) {
  struct Case {
    std::string name;
    Bytes failing;
    std::vector<std::string> lines;
  };
  // The lines run from the inner method to the outer. A refused READ has only the outer line,
  // while the other three commands are also logged where they are sent. The prefix 28 00 00 picks
  // image reads and leaves panel reads alone.
  const std::vector<Case> cases = {
      {"SET WINDOW",
       {0x24},
       {"CVyrVSKorrix::BackupSetting_for_GetBackgroundImage, ExecWrite SetWindow failed(-9)",
        "CVyrVSKorrix::PrepareFilterSettings, SendSetting_for_GetBackgroundImage failed(-9)"}},
      {"DEFINE SCAN MODE",
       {0xD6},
       {"CVyrVSKorrix::BackupSetting_for_GetBackgroundImage, ExecWrite SetScanParam_Read failed(-9)",
        "CVyrVSKorrix::PrepareFilterSettings, SendSetting_for_GetBackgroundImage failed(-9)"}},
      {"SCAN",
       {0x1B},
       {"CVyrVSKorrix::ReadImage_for_GetBackgroundImage, complexed failed(-9)",
        "CVyrVSKorrix::PrepareFilterSettings, ReadImage_for_GetBackgroundImage failed(-9)"}},
      {"READ",
       {0x28, 0x00, 0x00},
       {"CVyrVSKorrix::PrepareFilterSettings, ReadImage_for_GetBackgroundImage failed(-9)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(WithWarp(Simplex()));
    scanner.Fail(c.failing, -9, scansim::ScannerSimulator::SenseOf(4, 0x44, 0));
    LogCapture log;
    // Called through PrepareFilterSettings, so the adjustment has to succeed first; adjustAnswer
    // is still 0 here and the failing commands are not used before the background read.
    EXPECT_EQ(korrix.PrepareFilterSettings(), -9);
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Has(CLogFile::kLevelError, line)) << line;
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::PrepareFilterSettings, GetBackgroundImage failed(-9)"));
    // Whatever step fails, no partly read image may stay behind where the warp correction would
    // find it.
    EXPECT_EQ(PrepareMembers::BackgroundImage(korrix)[0].GetSize(), 0u);
  }
}

TEST_F(PrepareFixture, AWindowWithoutYResolutionIsRefusedBeforeAnythingIsSentOrChanged) {
  Prepare(WithWarp(Duplex()));
  // The length of the read is worked out as 1200 x 50 / resolution, so zero has no result. The bad
  // value is put on the back to show that both sides are checked before the first one is changed.
  ASSERT_TRUE(ScannerWindow(1).SetValue(CVyrWindowData::YResolution, 0));
  const Bytes front = ScannerWindowBytes(0);
  const Bytes page = ScannerReadControl(0);
  LogCapture log;
  EXPECT_EQ(korrix.GetBackgroundImage(), -4996);
  EXPECT_TRUE(Traffic(scanner).empty());
  EXPECT_EQ(ScannerWindowBytes(0), front) << "the front is not changed either";
  EXPECT_EQ(ScannerReadControl(0), page);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::PrepareFilterSettings, ChangeSetting_for_GetBackgroundImage failed(-4996)"));
}

TEST_F(PrepareFixture, WithoutTheCombinedStreamTheReadFailsAndTheSettingsStayChanged) {
  Prepare(WithWarp(Simplex()));
  // Switches off the combined stream on which the image read depends. The settings have been
  // changed by then, and the failure leaves before they are restored.
  PrepareMembers::MultiStream(korrix) = 0;
  const Bytes before = ScannerWindowBytes(0);
  EXPECT_EQ(korrix.GetBackgroundImage(), -4996);
  WindowBytes changed{before};
  // 200 is 50 lines at 300 dpi in 1/1200 inch, the same change as in a successful read; what
  // differs is that here it remains in the model.
  changed.Length(200).Bps(12);
  EXPECT_EQ(ScannerWindowBytes(0), changed.bytes) << "the next translation rewrites them";
  EXPECT_FALSE(AnyImageReadOrScan());
}

TEST_F(PrepareFixture, TheDebugValueWritesBothSidesBitmapsAndAdvances) {
  // The value serves as switch and as counter: 3 becomes part of the file names, and the stored
  // value must be 4 afterwards so that the next image gets new names.
  scansettings::SetRegistryValue("DebugWriteBackgroundImage", 3);
  Prepare(WithWarp(Duplex()));
  ASSERT_EQ(korrix.GetBackgroundImage(), 0);
  EXPECT_TRUE(std::filesystem::exists(temp.File("BackgroundImageFront3.bmp")));
  EXPECT_TRUE(std::filesystem::exists(temp.File("BackgroundImageBack3.bmp")));
  // Read back through the key's own path, since the new value has to be in the registry and not
  // just in the object.
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
  EXPECT_EQ(key.QueryDWORDValue("DebugWriteBackgroundImage", 0), 4u);
}

TEST_F(PrepareFixture, TheDebugValueWritesTheSimplexBitmap) {
  scansettings::SetRegistryValue("DebugWriteBackgroundImage", 3);
  Prepare(WithWarp(Simplex()));
  ASSERT_EQ(korrix.GetBackgroundImage(), 0);
  // A simplex read writes one bitmap under a name of its own, spelled "Simplext" as the code has
  // it, not under the front's name.
  EXPECT_TRUE(std::filesystem::exists(temp.File("BackgroundImageSimplext3.bmp")));
}

// ------------------------------------------------------------ 16 bits to 8

void MakeImage16(CVyrImageRasterAndInformation& image, uint32_t width, uint32_t height, uint32_t spp, int32_t order,
                 const std::vector<uint16_t>& samples) {
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(height);
  record.lBps = 16;
  record.lSpp = static_cast<int32_t>(spp);
  record.lRGBOrder = order;
  // Bytes from one row to the next. In pixel order a row holds all samples of its pixels, 2 x spp
  // x width; in line order it holds a single colour's, 2 x width. Two pixels of three colours give
  // 12 and 4.
  record.lSync = static_cast<int32_t>(order == PIXEL_ORDER ? 2 * spp * width : 2 * width);
  record.lXResolution = 300;
  record.lYResolution = 300;
  ASSERT_TRUE(image.CreateImageEx(&record));
  // The size is checked before the copy: a wrong number of samples would make memcpy run past the
  // image or leave part of it unset.
  ASSERT_EQ(image.GetSize(), samples.size() * 2);
  std::memcpy(image.GetPtr(), samples.data(), samples.size() * 2);
}

Bytes BytesOfImage(CVyrImageRaster& image) { return Bytes(image.GetPtr(), image.GetPtr() + image.GetSize()); }

TEST_F(PrepareFixture, TwelveSignificantBitsBecomeTheirTopEight) {
  Prepare(Simplex());
  CVyrImageRasterAndInformation image;
  // The low four bits are cut off without rounding: 4095 becomes 255, 16 becomes 1 and 15 becomes
  // 0.
  MakeImage16(image, 3, 1, 1, PIXEL_ORDER, {4095, 16, 15});
  ASSERT_EQ(korrix.Change12in16_to_8_for_GetBackgroundImage(image), 0);
  EXPECT_EQ(image.GetBps(), 8u);
  EXPECT_EQ(image.GetWidth(), 3u) << "the source line is narrower than the scanner's";
  EXPECT_EQ(BytesOfImage(image), (Bytes{255, 1, 0}));
}

TEST_F(PrepareFixture, PlanesBecomePixelOrderTriples) {
  Prepare(Simplex());
  CVyrImageRasterAndInformation image;
  // Two lines of two pixels: red plane, green plane, blue plane per line.
  MakeImage16(image, 2, 2, 3, LINE_ORDER,
              {0x100, 0x110, 0x200, 0x210, 0x300, 0x310, 0x400, 0x410, 0x500, 0x510, 0x600, 0x610});
  // The first pixel takes the first sample of each plane, 100h, 200h and 300h, and becomes 10 20
  // 30; the second becomes 11 21 31. The second line starts again with its own three planes at
  // 400h.
  ASSERT_EQ(korrix.Change12in16_to_8_for_GetBackgroundImage(image), 0);
  EXPECT_EQ(image.GetRGBOrder(), static_cast<uint32_t>(PIXEL_ORDER));
  // Two pixels of three bytes and no padding at the end of the row.
  EXPECT_EQ(image.GetSync(), 6u);
  EXPECT_EQ(BytesOfImage(image), (Bytes{0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x40, 0x50, 0x60, 0x41, 0x51, 0x61}));
}

TEST_F(PrepareFixture, AnImageOfAnotherDepthIsRefused) {
  Prepare(Simplex());
  CVyrImageRasterAndInformation image;
  // 8 bits is the depth the conversion produces, so an image converted a second time is turned
  // down with -4501 and keeps its depth.
  ASSERT_TRUE(image.CreateImage(4, 2, 8));
  LogCapture log;
  EXPECT_EQ(korrix.Change12in16_to_8_for_GetBackgroundImage(image), -4501);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::Change12in16_to_8_for_GetBackgroundImage, unsupported bps(8)"));
  EXPECT_EQ(image.GetBps(), 8u);
}

// ------------------------------------------------------------ the pushes

void MakeLine(CVyrImageRasterAndInformation& line, std::initializer_list<uint8_t> bytes) {
  // One row of 8-bit gray, as wide as the list is long. The image is created first because the
  // copy writes straight into its buffer.
  ASSERT_TRUE(line.CreateImage(static_cast<int32_t>(bytes.size()), 1, 8));
  std::copy(bytes.begin(), bytes.end(), line.GetPtr());
}

struct PushFixture : PrepareFixture {
  CVyrMsgQueue& Queue() { return PrepareMembers::ScanQueue(korrix); }
  void SetUp() override {
    PrepareFixture::SetUp();
    // Room for four messages, which the test of the full queue relies on when it pushes exactly
    // four fillers.
    ASSERT_TRUE(Queue().Create(4));
  }
  // Pop hands out a raw pointer that the receiver has to delete, so it is put into a unique_ptr at
  // once. A null result means that nothing came within the time.
  std::unique_ptr<CVyrMsg> TakeWithin(uint32_t milliseconds) {
    CVyrMsg* message = nullptr;
    if (!Queue().Pop(message, milliseconds)) return nullptr;
    return std::unique_ptr<CVyrMsg>(message);
  }
  // Does not wait: a push made on this same thread has already put its message into the queue when
  // it returns.
  std::unique_ptr<CVyrMsg> Take() { return TakeWithin(0); }
};

TEST_F(PushFixture, TheShadingMessageCarriesCopiesOfBothSidesLinesAndAverages) {
  Prepare(Simplex());
  // Six images or records with values of their own, so that a swap of front and back or of black
  // and white shows in the comparison.
  MakeLine(PrepareMembers::BlackShading(korrix)[0], {1, 2});
  MakeLine(PrepareMembers::WhiteShading(korrix)[0], {3, 4});
  MakeLine(PrepareMembers::BlackShading(korrix)[1], {5, 6});
  MakeLine(PrepareMembers::WhiteShading(korrix)[1], {7, 8});
  PrepareMembers::Averages(korrix)[0] = {100, 101, 102, 103, 12};
  PrepareMembers::Averages(korrix)[1] = {200, 201, 202, 203, 12};
  ASSERT_EQ(korrix.PushAdjustData(), 0);
  std::unique_ptr<CVyrMsg> taken = Take();
  // The queue carries the base type; the cast proves that the message really is the shading one
  // before its own accessors are used.
  auto* message = dynamic_cast<CVyrShadingDataMsg*>(taken.get());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetType(), 19u);
  // First index is the side, second the kind: the black line comes as the first image and the
  // white line as the second.
  const Bytes expected[2][2] = {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(BytesOfImage(*message->GetFirstImage(side)), expected[side][0]);
    EXPECT_EQ(BytesOfImage(*message->GetSecondImage(side)), expected[side][1]);
    // Equal bytes at a different address: the message owns its copy, so the object may overwrite
    // its lines for the next sheet while the receiver still reads these.
    EXPECT_NE(message->GetFirstImage(side)->GetPtr(), PrepareMembers::BlackShading(korrix)[side].GetPtr());
    VYRBACKGROUNDAVERAGE record;
    // The record is copied into a local of the right type and not read through a cast pointer, so
    // its alignment inside the message does not matter.
    std::memcpy(&record, message->GetRecord(side), sizeof(record));
    EXPECT_EQ(record.wGray, side == 0 ? 100 : 200);
    EXPECT_EQ(record.wBlue, side == 0 ? 103 : 203);
    EXPECT_EQ(record.wBitCount, 12);
  }
}

TEST_F(PushFixture, TheBackgroundMessageCarriesBothImages) {
  Prepare(Duplex());
  // The two images have different widths, 3 and 2, so each must travel with its own size.
  MakeLine(PrepareMembers::BackgroundImage(korrix)[0], {10, 11, 12});
  MakeLine(PrepareMembers::BackgroundImage(korrix)[1], {20, 21});
  ASSERT_EQ(korrix.PushBackgroundImageData(), 0);
  std::unique_ptr<CVyrMsg> taken = Take();
  auto* message = dynamic_cast<CVyrBackgroundImageDataMsg*>(taken.get());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetType(), 28u);
  EXPECT_EQ(BytesOfImage(*message->GetImage(0)), (Bytes{10, 11, 12}));
  EXPECT_EQ(BytesOfImage(*message->GetImage(1)), (Bytes{20, 21}));
}

// A simplex scan has no back lines: the message goes with that side empty.
TEST_F(PushFixture, AFullQueueIsWaitedFor) {
  Prepare(Simplex());
  MakeLine(PrepareMembers::BlackShading(korrix)[0], {1, 2});
  // Fills the queue to its four places; a wait of 0 would fail here if there were less room.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Queue().Push(new CVyrMsg(VYR_MSG_IMAGE_DONE), 0));
  // Starts at 1, a value different from the expected 0, so that the check shows the push has
  // really returned.
  std::atomic<int32_t> result{1};
  // The push blocks until there is room, hence the second thread; on this one it would wait for a
  // reader that never comes.
  std::thread pusher([&] { result = korrix.PushAdjustData(); });
  // The pusher can only finish once a slot is free.
  for (int i = 0; i < 4; ++i) {
    // The fillers have to come out first, in the order of pushing. Ten seconds is an upper limit
    // for a slow machine, not an expected delay.
    std::unique_ptr<CVyrMsg> message = TakeWithin(10000);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetType(), static_cast<uint32_t>(VYR_MSG_IMAGE_DONE));
  }
  std::unique_ptr<CVyrMsg> shading = TakeWithin(10000);
  // Joined before result is read, so the push has ended and its answer is final.
  pusher.join();
  EXPECT_EQ(result.load(), 0);
  ASSERT_NE(shading, nullptr);
  auto* message = dynamic_cast<CVyrShadingDataMsg*>(shading.get());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(BytesOfImage(*message->GetFirstImage(0)), (Bytes{1, 2}));
  // The back lines were never made, and the message is still sent; its receiver must be ready for
  // images of size 0.
  EXPECT_EQ(message->GetFirstImage(1)->GetSize(), 0u);
  EXPECT_EQ(message->GetSecondImage(1)->GetSize(), 0u);
}

// Answers false to each step of an image allocation, which makes the copies inside a message
// impossible.
bool RefuseBuffers(CVyrImageRaster::AllocationStep, uint32_t) { return false; }

TEST_F(PushFixture, AMessageThatCannotBeMadeOrQueuedIsReported) {
  Prepare(Simplex());
  MakeLine(PrepareMembers::BlackShading(korrix)[0], {1, 2});
  MakeLine(PrepareMembers::BackgroundImage(korrix)[0], {1, 2});
  {
    // Set after MakeLine, which needs memory for its own images. The hook belongs to the class and
    // not to one image, so it would hit every image made while it is in place; it is taken out
    // again before the results are checked.
    CVyrImageRaster::SetAllocationHookForTesting(&RefuseBuffers);
    LogCapture log;
    const int32_t shading = korrix.PushAdjustData();
    const int32_t background = korrix.PushBackgroundImageData();
    CVyrImageRaster::SetAllocationHookForTesting(nullptr);
    // -4997 stands for a message that could not be built, in contrast to the -4996 of a refused
    // push below. The queue must be empty afterwards, since a message without its images may not
    // be delivered.
    EXPECT_EQ(shading, -4997);
    EXPECT_EQ(background, -4997);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                        "CVyrVSKorrix::PushAdjustData, new CVyrShadingDataMsg(VYR_MSG_SHADING_DATA) is failed"));
    EXPECT_TRUE(Queue().IsEmpty());
  }
  // A queue that was never made refuses every push.
  KorrixUnderTest unqueued;
  LogCapture log;
  // This object never had Create called on its queue. The message itself can be built, so the
  // failure lies in the push, and it is reported at once without waiting.
  EXPECT_EQ(unqueued.PushAdjustData(), -4996);
  EXPECT_EQ(unqueued.PushBackgroundImageData(), -4996);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::PushAdjustData m_qScanImage.Push((CVyrMsg *)pMsg) failed"));
}

}  // namespace
}  // namespace vyrtest::calibration
