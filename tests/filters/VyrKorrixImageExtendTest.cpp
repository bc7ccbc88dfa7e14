// Extension to 16 bits: one-sided 12-bit sensor lines of every sensor kind
// round-tripped through the simulator's encoder, the 8-bit widening, the
// step's state, bad input refused, and the page's side data kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

// Every test here starts from a model whose scanner window asks for 12 bits, because the step
// converts only when the window does; a test that needs another depth overrides the field before
// it runs the step.
class Extension : public ::testing::Test {
 protected:
  Extension() {
    m.SetWindows(1, 1);
    m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 12);
  }
  // Going through RunStep rather than calling the conversion directly also covers the decision
  // whether to run and the process flag left on the image. The last argument is fixed at 0, so a
  // test for the other value has to call RunStep itself.
  bool Extend(CVyrKorrixFilter& filter, CVyrImageRasterAndInformation& image) {
    return filter.RunStep(ProcessList_ImageExtend12To16, image, 0);
  }
  FilterModel m;
};

struct SensorCase {
  uint32_t kind;
  uint32_t resolution;
  uint32_t samples;
};

class ExtendRoundTrip : public Extension, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(ExtendRoundTrip, EncodedLinesComeBackInScanOrder) {
  const SensorCase c = GetParam();
  SensorKindScope kind(c.kind);
  const scansim::SensorGeometry sensor = Geometry(c.kind, c.resolution);
  // Only this many samples can be compared. A line may be longer than the part the sensor layout
  // covers, and the samples past that part do not come back from the encoder's input.
  const uint32_t arranged = scansim::ArrangedSamples(sensor, c.samples);
  std::vector<std::vector<uint16_t>> targets;
  std::vector<std::vector<uint8_t>> raw;
  for (uint32_t line = 0; line < 3; ++line) {
    targets.push_back(RandomLine(c.samples, 30 + line));
    // targets holds the line in scan order and raw the same line as the sensor would deliver it,
    // so the comparison below passes only if the step undoes the encoder exactly.
    raw.push_back(scansim::EncodeSensorLine(sensor, targets.back()));
  }
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  Make12BitImage(image, c.samples, raw, c.resolution);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Extend(filter, image));
  ASSERT_EQ(image.GetBps(), 16u);
  // Each sample takes two bytes after the step: 2592 samples give a line of 5184 bytes, where
  // 12-bit packing needed 3888.
  ASSERT_EQ(image.GetSync(), 2 * c.samples);
  for (uint32_t line = 0; line < 3; ++line) {
    for (uint32_t i = 0; i < arranged; ++i) {
      ASSERT_EQ(Sample16(image, line, i), targets[line][i]) << "line " << line << " sample " << i;
    }
  }
  EXPECT_EQ(image.GetProcessFlag(ProcessList_ImageExtend12To16), VYR_PROCESS_DONE);
  // Success alone is not enough: a line that does not fit the layout also returns true, but logs
  // an error and is unpacked by a simpler path. No error line means the layout path was taken.
  for (const auto& l : log.Lines()) EXPECT_NE(l.level, CLogFile::kLevelError) << l.text;
}

INSTANTIATE_TEST_SUITE_P(Sensors, ExtendRoundTrip,
                         ::testing::Values(SensorCase{0, 300, 2592}, SensorCase{0, 600, 5184}, SensorCase{1, 300, 2592},
                                           SensorCase{1, 600, 5184}, SensorCase{2, 300, 2592}, SensorCase{2, 600, 5184},
                                           SensorCase{0, 200, 1701}),
                         [](const ::testing::TestParamInfo<SensorCase>& info) {
                           // The name is built from kind and resolution only, as in Kind0At300,
                           // and gtest needs unique names. A second sample count for an existing
                           // pair would therefore have to be added to the name.
                           return "Kind" + std::to_string(info.param.kind) + "At" +
                                  std::to_string(info.param.resolution);
                         });

TEST_F(Extension, KindZeroAt300WritesAndTurnsTheArrangedPart) {
  SensorKindScope kind(0);
  const uint32_t n = 2592;
  std::vector<uint16_t> raw(n);
  // Each sample's value is its own raw position, so an output value tells which input it came
  // from. The largest, 2591, still fits in 12 bits.
  for (uint32_t i = 0; i < n; ++i) raw[i] = static_cast<uint16_t>(i);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  Make12BitImage(image, n, {scansim::PackSamples12(raw)}, 300);
  ASSERT_TRUE(Extend(filter, image));
  // Before the turn position 2335 held the middle segment's first sample;
  // after it, position 0 does.
  EXPECT_EQ(Sample16(image, 0, 0), 3 * 11 + 1);
  // The turn swaps position 0 with 2335, so the arranged part is 2336 samples long and the
  // remaining 256 of the 2592 are never written.
  for (uint32_t i = 2336; i < n; ++i) ASSERT_EQ(Sample16(image, 0, i), 0) << i;  // as created
}

TEST_F(Extension, LineTooShortForTheFixedLayoutIsUnpackedInReverse) {
  SensorKindScope kind(1);
  const uint32_t n = 2000;
  std::vector<uint16_t> raw(n);
  for (uint32_t i = 0; i < n; ++i) raw[i] = static_cast<uint16_t>(i);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  Make12BitImage(image, n, {scansim::PackSamples12(raw)}, 300);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Extend(filter, image));
  // Without a layout the line is merely reversed: sample 0 holds 1999 and sample 1999 holds 0.
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(Sample16(image, 0, i), n - 1 - i);
  bool reported = false;
  for (const auto& l : log.Lines()) {
    // The step succeeds even so, which leaves the error line as the only sign that the layout was
    // not applied. One matching line among all those logged is enough.
    reported |= l.level == CLogFile::kLevelError && l.text.find("do not fit the sensor layout") != std::string::npos;
  }
  EXPECT_TRUE(reported);
}

TEST_F(Extension, ShortTwelveBitDataIsRefusedAndTheBandStays) {
  SensorKindScope kind(0);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  MakeImage(image, 64, 4, 12, 300, 300);
  // Three bytes hold two 12-bit samples, so the data ends just short of what 64 by 4 samples need.
  // The qualified call picks the base class's SetSize whatever the derived class declares.
  ASSERT_TRUE(image.CVyrImageRaster::SetSize(image.GetSize() - 3));
  const std::vector<uint8_t> before = Bytes(image);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Extend(filter, image));
  EXPECT_EQ(Bytes(image), before);
  EXPECT_EQ(image.GetBps(), 12u);
  // A refused step must not look finished: the flag stays at NOTSELECTED, and depth and bytes are
  // those from before the call.
  EXPECT_EQ(image.GetProcessFlag(ProcessList_ImageExtend12To16), VYR_PROCESS_NOTSELECTED);
}

TEST_F(Extension, ThePageKeepsItsResultsStatesAndSideData) {
  SensorKindScope kind(0);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  MakeImage(image, 64, 4, 12, 200, 200);
  SetKeys(image, 1, 3);
  image.SetResolutionResultDPI(200);
  image.SetProcessFlag(ProcessList_CutOffset, VYR_PROCESS_DONE);
  image.SetImageLocationLowerRight(10, 20);
  image.m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
  image.m_vyrImageInfo.lRealImageHeight = 4;
  image.SetBlankSpace(true);
  // This run passes 1 as the last argument, and the fixture has set the depth only for the field
  // that goes with 0, so this one needs its 12 bits too.
  m.SetWindowField(S, B, 0, CVyrWindowData::Bps, 12);
  ASSERT_TRUE(filter.RunStep(ProcessList_ImageExtend12To16, image, 1));
  EXPECT_EQ(image.GetBps(), 16u);
  ASSERT_NE(image.GetAdditionalImageInformation(), nullptr);
  EXPECT_EQ(image.GetAdditionalImageInformation()->nWindowID, 3);
  EXPECT_EQ(image.GetResolutionResultDPI(), 200);
  EXPECT_EQ(image.GetProcessFlag(ProcessList_CutOffset), VYR_PROCESS_DONE);
  EXPECT_EQ(image.GetProcessFlag(ProcessList_ImageExtend12To16), VYR_PROCESS_DONE);
  EXPECT_EQ(image.GetImageLocationLRY(), 20);
  EXPECT_EQ(image.GetProcessedGamma(), GRAY_GAMMA_PROCESSED);
  EXPECT_EQ(image.GetRealImageHeight(), 4u);
  EXPECT_TRUE(image.IsBlankSpace());
}

// The window asks for 12 bits but the band already has 8, so there is nothing to unpack; the step
// still counts as done.
TEST_F(Extension, EightBitBandIsMarkedDoneUnchanged) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeImage(band, 8, 4, 8);
  const std::vector<uint8_t> before = Bytes(band);
  ASSERT_TRUE(Extend(filter, band));
  EXPECT_EQ(Bytes(band), before);
  EXPECT_EQ(band.GetBps(), 8u);
  EXPECT_EQ(band.GetProcessFlag(ProcessList_ImageExtend12To16), VYR_PROCESS_DONE);
}

// The reverse case: the band has 12 bits but the window says 8. RunStep returns true although
// nothing was converted, so its result does not prove a 16-bit image.
TEST_F(Extension, NotWantedForAnEightBitScannerWindow) {
  m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 8);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeImage(band, 8, 4, 12);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Extend(filter, band));
  EXPECT_EQ(band.GetBps(), 12u);
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::ImageExtend12To16 exit (state=NOTSELECTED)"));
}

TEST_F(Extension, EightBitSamplesWidenAsTheyAre) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  VYRIMAGEINFO record;  // line-order colour: three plane lines per line
  record.lWidth = 3;
  record.lHeight = 2;
  record.lBps = 8;
  record.lSpp = 3;
  record.lRGBOrder = LINE_ORDER;
  record.lSync = 3;
  ASSERT_TRUE(image.CreateImageEx(&record));
  ASSERT_EQ(image.GetSize(), 18u);
  // The values run from 250 to 255 and must keep their numbers: 255 becomes 255 in 16 bits, not
  // 65535.
  for (uint32_t i = 0; i < image.GetSize(); ++i) image.GetPtr()[i] = static_cast<uint8_t>(250 + i % 6);
  // Called directly because the step itself leaves an 8-bit band as it is.
  ASSERT_TRUE(filter.ImageExtend16(image, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(image.GetBps(), 16u);
  EXPECT_EQ(image.GetSync(), 6u);
  EXPECT_EQ(image.GetSize(), 36u);
  for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(Sample16(image, 0, i), 250 + i % 6) << i;
}

TEST_F(Extension, SixteenBitImagesAreLeftAlone) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  MakeImage(image, 4, 2, 16);
  const std::vector<uint8_t> before = Bytes(image);
  EXPECT_TRUE(filter.ImageExtend16(image, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(Bytes(image), before);
  // An image that was never created counts as nothing to do, not as a failure.
  CVyrImageRasterAndInformation empty;
  EXPECT_TRUE(filter.ImageExtend16(empty, COMPLETE_IMAGE, 1, 0, 0));
}

}  // namespace
