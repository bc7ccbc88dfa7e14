// Side separation of combined front/back data: 8-bit interleaving, 12-bit
// sensor lines of every sensor kind round-tripped through the simulator's
// encoder, bad input refused, and the images' side data kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

// Each test builds one combined image in memory, hands it to Separate and compares both outputs
// with the samples it started from. Separate works in place: the combined image becomes the front
// and the second image receives the back. The fixture's model supplies the scanner windows, and
// the width derived from them decides how many samples per side are kept, so a test sets them with
// ScannerWidth before it separates. The parameterized tests reuse this fixture and take their
// input from the simulator's encoder, with the sensor kind held in a scope object while Separate
// runs.
class Separation : public ::testing::Test {
 protected:
  Separation() { m.SetWindows(1, 1); }

  // The scanner windows of both sides, `pixels` wide at `resolution`.
  void ScannerWidth(uint32_t pixels, uint32_t resolution) {
    // Areas are given in 1/1200 inch, so 3 pixels at 300 dpi become 3 * 1200 / 300 = 12. The
    // division is exact for the 200, 300 and 600 dpi used here; another resolution could round the
    // width down.
    for (uint32_t side : {F, B}) {
      m.SetResolution(S, side, 0, resolution, resolution);
      m.SetArea(S, side, 0, 0, 0, pixels * 1200 / resolution, 1200);
    }
  }

  FilterModel m;
};

// Even bytes belong to the front and are read from the line's end, odd bytes belong to the back
// and are read forwards. The window width of 3 equals half of the 6 bytes, so nothing is cut off.
TEST_F(Separation, EightBitLineGoesFrontReversedBackInOrder) {
  ScannerWidth(3, 300);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 6, 1, 8);
  const uint8_t line[] = {0xF0, 0xB0, 0xF1, 0xB1, 0xF2, 0xB2};
  std::memcpy(combined.GetPtr(), line, sizeof(line));
  combined.SetBlankSpace(true);
  ASSERT_TRUE(filter.Separate(combined, back));
  EXPECT_EQ(Bytes(combined), (std::vector<uint8_t>{0xF2, 0xF1, 0xF0}));
  EXPECT_EQ(Bytes(back), (std::vector<uint8_t>{0xB0, 0xB1, 0xB2}));
  EXPECT_EQ(combined.GetWidth(), 3u);
  EXPECT_EQ(back.GetSync(), 3u);
  EXPECT_TRUE(back.IsBlankSpace());
}

// Five bytes cannot be shared equally between two sides. The refusal has to come before any write,
// because the combined image is also the output.
TEST_F(Separation, OddEightBitLineIsRefusedAndNothingChanges) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 5, 2, 8);
  const std::vector<uint8_t> before = Bytes(combined);
  EXPECT_FALSE(filter.Separate(combined, back));
  EXPECT_EQ(Bytes(combined), before);
  EXPECT_EQ(combined.GetWidth(), 5u);
  EXPECT_EQ(back.GetSize(), 0u);
}

TEST_F(Separation, ShortTwelveBitDataIsRefused) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 8, 4, 12);
  // The qualified call shortens only the raster's data by one byte; the image still states 4 lines
  // of 12 bits, which the data no longer fill.
  ASSERT_TRUE(combined.CVyrImageRaster::SetSize(combined.GetSize() - 1));
  const std::vector<uint8_t> before = Bytes(combined);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.Separate(combined, back));
  EXPECT_EQ(Bytes(combined), before);
  EXPECT_EQ(combined.GetBps(), 12u);
  EXPECT_EQ(back.GetSize(), 0u);
}

// Success here does not mean that pixels were split: the samples stay as they are, the back gets a
// width but no data, and both widths drop to the window's 3.
TEST_F(Separation, SixteenBitDataOnlyTakeTheWindowWidths) {
  ScannerWidth(3, 300);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 8, 2, 16);
  const std::vector<uint8_t> before = Bytes(combined);
  ASSERT_TRUE(filter.Separate(combined, back));
  EXPECT_EQ(Bytes(combined), before);
  EXPECT_EQ(combined.GetWidth(), 3u);
  EXPECT_EQ(back.GetWidth(), 3u);
  EXPECT_EQ(back.GetSize(), 0u);
}

// Half of 8 bytes is 4 samples per side. A window of 10 would reach past them, so the width stays
// 4 and the call still succeeds.
TEST_F(Separation, WindowWiderThanTheLineIsNotTaken) {
  ScannerWidth(10, 300);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 8, 1, 8);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.Separate(combined, back));
  EXPECT_EQ(combined.GetWidth(), 4u);
  EXPECT_EQ(back.GetWidth(), 4u);
}

TEST_F(Separation, BothImagesKeepTheirResultsStatesAndSideData) {
  ScannerWidth(3, 300);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 6, 2, 8);
  SetKeys(combined, 0, 2);
  combined.SetResolutionResultDPI(300);
  combined.SetProcessFlag(ProcessList_CutOffset, VYR_PROCESS_DONE);
  combined.SetImageLocationLowerRight(50, 60);
  // The back gets its own keys beforehand, so the later check shows that separation does not
  // overwrite its side with the front's 0.
  SetKeys(back, 1, 2);
  ASSERT_TRUE(filter.Separate(combined, back));
  EXPECT_EQ(combined.GetResolutionResultDPI(), 300);
  EXPECT_EQ(combined.GetAdditionalImageInformation()->nWindowID, 2);
  EXPECT_EQ(combined.GetProcessFlag(ProcessList_CutOffset), VYR_PROCESS_DONE);
  EXPECT_EQ(combined.GetImageLocationLRY(), 60);
  EXPECT_EQ(back.GetAdditionalImageInformation()->nSide, 1);
}

// ------------------------------------------------ 12-bit sensor lines

struct SensorCase {
  uint32_t kind;
  uint32_t resolution;
};

class SeparateRoundTrip : public Separation, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(SeparateRoundTrip, EncodedLinesComeBackExactly) {
  const SensorCase c = GetParam();
  SensorKindScope kind(c.kind);
  const scansim::SensorGeometry sensor = Geometry(c.kind, c.resolution);
  const uint32_t side = c.resolution == 300 ? 2592 : 5184;
  // The arranged count, not the raw count per side, is the width expected after separation, so it
  // also sets the window and bounds the comparison.
  const uint32_t arranged = scansim::ArrangedSamples(sensor, side);
  ScannerWidth(arranged, c.resolution);

  std::vector<std::vector<uint16_t>> fronts, backs;
  std::vector<std::vector<uint8_t>> raw;
  for (uint32_t line = 0; line < 3; ++line) {
    // Every line and side gets a different second argument, so swapped lines or sides would show
    // up as wrong samples.
    fronts.push_back(RandomLine(side, 10 + line));
    backs.push_back(RandomLine(side, 20 + line));
    raw.push_back(scansim::EncodeCombinedLine(sensor, fronts.back(), backs.back()));
  }
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  Make12BitImage(combined, 2 * side, raw, c.resolution);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.Separate(combined, back));
  ASSERT_EQ(combined.GetBps(), 16u);
  ASSERT_EQ(combined.GetWidth(), arranged);
  ASSERT_EQ(back.GetWidth(), arranged);
  for (uint32_t line = 0; line < 3; ++line) {
    for (uint32_t i = 0; i < arranged; ++i) {
      ASSERT_EQ(Sample16(combined, line, i), fronts[line][i]) << "front line " << line << " sample " << i;
      ASSERT_EQ(Sample16(back, line, i), backs[line][i]) << "back line " << line << " sample " << i;
    }
  }
  // Separate also succeeds when it falls back to plain unpacking, but then it logs an error.
  // Finding none shows that the sensor layout was really used.
  for (const auto& l : log.Lines()) EXPECT_NE(l.level, CLogFile::kLevelError) << l.text;
}

INSTANTIATE_TEST_SUITE_P(Sensors, SeparateRoundTrip,
                         ::testing::Values(SensorCase{0, 300}, SensorCase{0, 600}, SensorCase{1, 300},
                                           SensorCase{1, 600}, SensorCase{2, 300}, SensorCase{2, 600}),
                         [](const ::testing::TestParamInfo<SensorCase>& info) {
                           // Yields names such as Kind0At300; GoogleTest needs them unique and
                           // free of spaces or punctuation.
                           return "Kind" + std::to_string(info.param.kind) + "At" +
                                  std::to_string(info.param.resolution);
                         });

TEST_F(Separation, ResolutionWithoutDummiesUsesThePlainRoutine) {
  SensorKindScope kind(0);
  const scansim::SensorGeometry sensor = Geometry(0, 200);
  // Guards the premise: if this geometry had dummies, the test would no longer reach the plain
  // routine.
  ASSERT_EQ(sensor.Dummies(), 0u);
  const std::vector<uint16_t> front = RandomLine(99, 1), rear = RandomLine(99, 2);
  ScannerWidth(99, 200);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  Make12BitImage(combined, 198, {scansim::EncodeCombinedLine(sensor, front, rear)}, 200);
  ASSERT_TRUE(filter.Separate(combined, back));
  for (uint32_t i = 0; i < 99; ++i) {
    ASSERT_EQ(Sample16(combined, 0, i), front[i]);
    ASSERT_EQ(Sample16(back, 0, i), rear[i]);
  }
}

TEST_F(Separation, LineTooShortForTheFixedLayoutIsUnpackedPlainly) {
  SensorKindScope kind(1);
  const uint32_t side = 2400;  // the layout of kind 1 at 300 dpi needs 2592
  std::vector<uint16_t> raw(2 * side);
  // The modulo keeps each value within 12 bits, so sample 4096 starts again at 0.
  for (uint32_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(i % 4096);
  ScannerWidth(side, 300);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  Make12BitImage(combined, 2 * side, {scansim::PackSamples12(raw)}, 300);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.Separate(combined, back));
  EXPECT_EQ(Sample16(combined, 0, side - 1), raw[0]);
  // Plain unpacking gives even samples to the front in reverse: of 4800 samples, the last even
  // one, 4798, comes first and holds 4798 - 4096 = 702.
  EXPECT_EQ(Sample16(combined, 0, 0), raw[2 * side - 2]);
  EXPECT_EQ(Sample16(back, 0, 0), raw[1]);
  bool reported = false;
  for (const auto& l : log.Lines()) {
    reported |= l.level == CLogFile::kLevelError && l.text.find("do not fit the sensor layout") != std::string::npos;
  }
  EXPECT_TRUE(reported);
}

TEST_F(Separation, EightBitCombinedLinesRoundTrip) {
  ScannerWidth(5, 300);
  const std::vector<uint8_t> front = {1, 2, 3, 4, 5}, rear = {9, 8, 7, 6, 5};
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, back;
  MakeImage(combined, 10, 1, 8);
  // Since separation reverses the front, the encoder must store it backwards: 5, 9, 4, 8, 3, 7, 2,
  // 6, 1, 5.
  const std::vector<uint8_t> raw = scansim::EncodeCombinedLine8(front, rear);
  std::memcpy(combined.GetPtr(), raw.data(), raw.size());
  ASSERT_TRUE(filter.Separate(combined, back));
  EXPECT_EQ(Bytes(combined), front);
  EXPECT_EQ(Bytes(back), rear);
}

}  // namespace
