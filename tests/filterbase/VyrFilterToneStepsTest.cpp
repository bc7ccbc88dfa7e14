// The tone steps of the filter framework: the threshold tables, the
// binarisation and gray steps with the binariser they keep per side and
// window, the gamma steps (the required kind, the inverse of the scanner's
// curve, the host's tables, the picture curve, the 10-to-8 reduction), edge
// emphasis and the dot and notch cleaning, through the image-processing
// library and its test build that watches the calls.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "imageops/libraries/PixTestSupport.h"
#include "settings/VyrGammaTable.h"

namespace {

using namespace filtertest;
using pixtest::PixFaultLibrary;

// Runs the tone steps of one real filter against an in-memory settings model and checks the pages,
// process flags, log lines and library calls they leave. ToneFilter counts the three gamma steps
// and then hands each call to CVyrFilter, so the behaviour under test is not replaced. The
// ToneSteps fixture joins it to a model: a test writes window fields or tables into the model,
// builds a page, runs a step and reads the result. Settings may be changed after the filter
// exists, since it works on the model by pointer. Multi-band tests must send FIRST_BAND,
// MIDDLE_BAND and LAST_BAND in that order.
class ToneFilter : public TestFilter {
 public:
  using CVyrFilter::m_Binalize;
  using CVyrFilter::m_Edge;
  using TestFilter::TestFilter;

  // The kind and the count are recorded before the real step runs, so a call that fails or throws
  // is counted too. The qualified call is needed: an unqualified one would come back here without
  // end.
  bool InternalGamma(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t mode, uint32_t source,
                     uint32_t required) override {
    internalRequired = required;
    ++internalCalls;
    return CVyrFilter::InternalGamma(image, status, mode, source, required);
  }
  bool CustomGamma(CVyrImageRasterAndInformation& image, uint32_t required) override {
    ++customCalls;
    return CVyrFilter::CustomGamma(image, required);
  }
  bool PictureGamma(CVyrImageRasterAndInformation& image, uint32_t required) override {
    ++pictureCalls;
    return CVyrFilter::PictureGamma(image, required);
  }
  uint32_t internalRequired = 0;
  int internalCalls = 0;
  int customCalls = 0;
  int pictureCalls = 0;
};

class ToneSteps : public ::testing::Test {
 protected:
  // Model and filter are given the same counts, one window on each side, and the filter is created
  // after the model has its windows.
  ToneSteps() {
    m.SetWindows(1, 1);
    filter = std::make_unique<ToneFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
    filter->SizeWindowResultVectors();
  }
  // The fill covers the whole buffer, including padding at the line ends. Its meaning follows the
  // depth: one gray value at 8 bits, three equal channels at 24, and eight pixels per byte at 1
  // bit. The keys tie the page to side 0, window 0, whose settings the tests change.
  void Page(CVyrImageRasterAndInformation& page, int32_t width, int32_t height, int32_t bits, uint8_t fill) {
    MakeImage(page, width, height, bits);
    std::fill(page.GetPtr(), page.GetPtr() + page.GetSize(), fill);
    SetKeys(page, 0, 0);
  }
  // A downloaded table of a family for (source, front, window 0).
  void Table(uint32_t family, uint32_t source, const std::vector<uint8_t>& bytes) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test would run on
    // without its table.
    CVyrSendData* data = m.Model().SendDataAt(family, source, F, 0);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  // The ends are clamped, not wrapped. Ramp(20) takes 100 to 120, and 235 and everything above it
  // to 255, so its inverse is exact only for inputs below 235. Tests that undo a ramp need values
  // from that part.
  static std::vector<uint8_t> Ramp(int offset) {
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::clamp(i + offset, 0, 255));
    return table;
  }
  // The host asks a binary window the scanner delivers in gray.
  void BinaryWindow(uint32_t composition = CVyrWindowData::kCompositionBiLevel) {
    m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, composition);
    m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 8);
  }
  // Call it after a step that has binarised: the record is filled from the latest BinalizeRectEx
  // call that the test library saw.
  VYRPIXBINALIZE LastBinalize(PixFaultLibrary& pix) {
    VYRPIXBINALIZE record;
    pix.LastCall("BinalizeRectEx", &record);
    return record;
  }

  // Declared before the filter, and so destroyed after it, because the filter is built on a
  // pointer to this model.
  FilterModel m;
  std::unique_ptr<ToneFilter> filter;
};

// ------------------------------------------------------------ tables

TEST_F(ToneSteps, ThresholdTablesFallAsTheBrightnessRises) {
  const uint8_t kBrightness[] = {0, 64, 128, 192, 255};
  const uint8_t kOld[] = {227, 187, 147, 91, 36};
  const uint8_t kNew[] = {227, 185, 144, 89, 36};
  const uint8_t kKov2[] = {230, 187, 143, 91, 40};
  // The sensor version belongs to the whole process, so the old one is kept and put back below.
  // The checks between are EXPECT, not ASSERT, so that a mismatch cannot return before the version
  // is restored.
  const uint32_t before = vyr::ExchangeSensorVersion(1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(filter->GetThresholdTable(kBrightness[i]), kOld[i]) << int(kBrightness[i]);
  vyr::ExchangeSensorVersion(vyr::kSensorVersion3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(filter->GetThresholdTable(kBrightness[i]), kNew[i]) << int(kBrightness[i]);
  vyr::ExchangeSensorVersion(before);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(filter->GetThresholdTableKov2(kBrightness[i]), kKov2[i]);
  // The listed rows of KOV2 begin where the table says, and every table
  // never rises.
  const std::pair<uint8_t, uint8_t> kRows[] = {{144, 130}, {160, 117}, {176, 104}, {208, 78}, {224, 65}, {240, 51}};
  for (const auto& [b, value] : kRows) EXPECT_EQ(filter->GetThresholdTableKov2(b), value) << int(b);
  // Starts at 1 so that b - 1 stays in range. Neighbours may be equal, as the tables hold steps;
  // what must not happen is a higher threshold for a brighter setting.
  for (int b = 1; b < 256; ++b) {
    EXPECT_LE(filter->GetThresholdTableKov2(static_cast<uint8_t>(b)),
              filter->GetThresholdTableKov2(static_cast<uint8_t>(b - 1)));
    EXPECT_LE(filter->GetThresholdTable(static_cast<uint8_t>(b)), filter->GetThresholdTable(static_cast<uint8_t>(b - 1)));
  }
}

TEST_F(ToneSteps, TheAbcBrightnessIsReadByNinthsOrFromTheRegistry) {
  // 256 / 9 is about 28.4, so 28 still lies in the first ninth and gives 131, while 29 opens the
  // second and gives 123. The value 255 lies in the last.
  const std::pair<uint8_t, uint8_t> kCases[] = {{0, 131}, {28, 131}, {29, 123}, {255, 60}};
  for (const auto& [b, value] : kCases) EXPECT_EQ(filter->GetABCBrightness(b), value) << int(b);
  // The value is wider than a byte on purpose: its low byte, 0x34, is the answer for every
  // brightness in the list, so the setting replaces the table altogether.
  m.SetFilterValue("ABC_Brightness", 0x1234);
  for (const auto& [b, value] : kCases) EXPECT_EQ(filter->GetABCBrightness(b), 0x34) << int(b);
}

// ------------------------------------------------------------ binarisation

TEST_F(ToneSteps, AHalftoneWindowDiffusesAndABinaryOneThresholds) {
  PixFaultLibrary pix;
  // Both cases run on the same filter, side and window. The threshold page therefore also shows
  // that the binariser kept from the diffusion page does not pass its method on.
  for (const auto& [composition, method, mode] :
       {std::tuple{CVyrWindowData::kCompositionDithered, kVyrPixBinalizeDiffusion, 2u},
        std::tuple{CVyrWindowData::kCompositionBiLevel, kVyrPixBinalizeThreshold, 1u}}) {
    BinaryWindow(composition);
    CVyrImageRasterAndInformation page;
    Page(page, 32, 8, 8, 30);
    ASSERT_TRUE(filter->GrayToBinary(page, COMPLETE_IMAGE, 1, 0, 0));
    EXPECT_EQ(LastBinalize(pix).dwMethod, method);
    EXPECT_EQ(page.GetBinarizeMode(), mode);
    EXPECT_EQ(page.GetBpp(), 1u);
    EXPECT_EQ(page.GetPixelFlavor(), 0u);
    // Gray 30 is black at the threshold: flavour 0 holds it as set bits.
    if (method == kVyrPixBinalizeThreshold) {
      // 32 pixels at one bit are 4 bytes per line, for 8 lines. The diffusion case has no such
      // check, because its dots form a pattern and not one uniform value.
      EXPECT_EQ(Bytes(page), std::vector<uint8_t>(4 * 8, 0xFF));
    }
    EXPECT_EQ(page.GetProcessFlag(ProcessList_GrayToBinary), uint32_t{VYR_PROCESS_DONE});
  }
  // The diffusion holds a library handle between bands; after complete pages it must have been
  // given back.
  EXPECT_EQ(pix.LiveHandles(), 0);
}

TEST_F(ToneSteps, ADetectedResolutionDoublesThePage) {
  BinaryWindow();
  CVyrImageRasterAndInformation page;
  Page(page, 100, 50, 8, 200);
  page.SetXResolution(200);
  page.SetYResolution(200);
  // Stands in for the detection step, which does not run here: the flag is what tells GrayToBinary
  // that the 200 dpi on the page was detected.
  page.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  ASSERT_TRUE(filter->GrayToBinary(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetWidth(), 200u);
  EXPECT_EQ(page.GetHeight(), 100u);
  EXPECT_EQ(page.GetXResolution(), 400u);
  // 200 pixels at one bit each take 25 bytes. Pixels and resolution double together, so the page
  // keeps its physical size.
  EXPECT_EQ(page.GetSync(), 25u);
}

TEST_F(ToneSteps, ThreeBandsSetTheParametersOnceAndTheNextPageAfresh) {
  PixFaultLibrary pix;
  BinaryWindow();
  // The expected 147 depends on the sensor version of the process: under version 3 the same
  // brightness gives 144.
  m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 128);  // threshold 147
  const uint32_t status[] = {FIRST_BAND, MIDDLE_BAND, LAST_BAND};
  for (int b = 0; b < 3; ++b) {
    CVyrImageRasterAndInformation band;
    Page(band, 16, 4, 8, 100);
    ASSERT_TRUE(filter->GrayToBinary(band, status[b], 1, 0, 0));
    // From the second band on the model already holds brightness 255, whose threshold is 36.
    // Reading 147 there proves that the parameters taken at FIRST_BAND serve the whole page.
    EXPECT_EQ(LastBinalize(pix).dwThreshold1, 147u) << "band " << b;
    // A change in the middle of the page waits for the next page.
    m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 255);
  }
  CVyrImageRasterAndInformation next;
  Page(next, 16, 4, 8, 100);
  // LAST_BAND has closed the page before, so this FIRST_BAND reads the settings again and gets the
  // 36 of brightness 255.
  ASSERT_TRUE(filter->GrayToBinary(next, FIRST_BAND, 1, 0, 0));
  EXPECT_EQ(LastBinalize(pix).dwThreshold1, 36u);
}

TEST_F(ToneSteps, APageFailingHalfWayLeavesTheNextPageItsOwnMethod) {
  PixFaultLibrary pix;
  BinaryWindow(CVyrWindowData::kCompositionDithered);
  CVyrImageRasterAndInformation first;
  Page(first, 16, 4, 8, 100);
  ASSERT_TRUE(filter->GrayToBinary(first, FIRST_BAND, 1, 0, 0));
  EXPECT_EQ(pix.LiveHandles(), 1) << "the diffusion's error line";
  // The failure stays in force until it is cleared with a null name further down, so the middle
  // band meets it while the diffusion's handle is still open.
  pix.Fail("BinalizeRectEx", VYRPIX_E_INTERNAL);
  CVyrImageRasterAndInformation middle;
  Page(middle, 16, 4, 8, 100);
  MakeImage(middle, 16, 4, 8);
  SetKeys(middle, 0, 0);
  // Taken right before the failing call, so the comparison holds whatever the rebuilt image
  // contains.
  const std::vector<uint8_t> before = Bytes(middle);
  const uint32_t stateBefore = middle.GetProcessFlag(ProcessList_GrayToBinary);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->GrayToBinary(middle, MIDDLE_BAND, 1, 0, 0));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::GrayToBinary, Binalize(image) is failed"));
  EXPECT_EQ(Bytes(middle), before);
  EXPECT_EQ(middle.GetProcessFlag(ProcessList_GrayToBinary), stateBefore);
  pix.Fail(nullptr, 0);

  BinaryWindow(CVyrWindowData::kCompositionBiLevel);
  CVyrImageRasterAndInformation next;
  Page(next, 16, 4, 8, 100);
  // The dithered page never got its LAST_BAND. A new page must therefore drop the leftover state
  // by itself: with the old binariser kept, the method would still be diffusion and its handle
  // would still be live.
  ASSERT_TRUE(filter->GrayToBinary(next, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(LastBinalize(pix).dwMethod, kVyrPixBinalizeThreshold);
  EXPECT_EQ(next.GetBinarizeMode(), 1u);
  EXPECT_EQ(pix.LiveHandles(), 0);
}

TEST_F(ToneSteps, ColorToGrayConvertsKeepsAutoColourAndRefusesPlanes) {
  CVyrImageRasterAndInformation page;
  Page(page, 8, 4, 24, 0);
  // The lines are 8 x 3 = 24 bytes, with no padding, so a step of 3 meets the first channel of
  // each pixel throughout. The usual red weight of 0.299 gives 76.2, hence 76.
  for (uint32_t i = 0; i < page.GetSize(); i += 3) page.GetPtr()[i] = 255;  // red: 76
  ASSERT_TRUE(filter->ColorToGray(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetBpp(), 8u);
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(8 * 4, 76));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_ColorToGray), uint32_t{VYR_PROCESS_DONE});

  CVyrImageRasterAndInformation colour;
  Page(colour, 8, 4, 24, 90);
  COLORORGRAYRESULT result{};
  result.nImageMode = kImageModeColor;
  colour.SetColorOrGrayResult(&result);
  // The result alone is not the whole finding: the detection is also marked as done. With both in
  // place the step reports success and leaves the page at 24 bits.
  colour.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  ASSERT_TRUE(filter->ColorToGray(colour, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(colour.GetBpp(), 24u);

  CVyrImageRasterAndInformation planes;
  Page(planes, 8, 4, 24, 90);
  // Plane order is not converted here but refused with an error, so such pages have to be put into
  // pixel order before this step.
  planes.SetRGBOrder(LINE_ORDER);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->ColorToGray(planes, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::ColorToGray, ColorToGray(image) is failed"));
}

// ------------------------------------------------------------ gamma

TEST_F(ToneSteps, InverseTablesAndTheTenToEightReduction) {
  uint8_t identity[256];
  std::iota(identity, identity + 256, 0);
  uint8_t inverse[256];
  CVyrFilter::BuildInverseGammaTable(identity, inverse);
  EXPECT_TRUE(std::equal(identity, identity + 256, inverse));
  uint8_t curve[256];
  // The curve ends at 200, reached by input 255 alone, since 254 gives 199. Outputs above 200 have
  // no input at all, and their inverse must be 255 as well.
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(i * 200 / 255);
  CVyrFilter::BuildInverseGammaTable(curve, inverse);
  EXPECT_EQ(inverse[200], 255);
  for (int y = 201; y < 256; ++y) EXPECT_EQ(inverse[y], 255) << y;
  // The inverse must name an input whose curve value is not below y. For y = 100 that is 128 or
  // more: 127 gives 99 and 128 gives 100.
  for (int y = 0; y <= 200; ++y) EXPECT_GE(curve[inverse[y]], y) << y;

  // 1024 entries of two bytes each, the high byte first; entry 1023 is stored as 03 FF.
  std::vector<uint8_t> ramp(2048);
  for (uint32_t j = 0; j < 1024; ++j) {
    ramp[2 * j] = static_cast<uint8_t>(j >> 8);
    ramp[2 * j + 1] = static_cast<uint8_t>(j);
  }
  uint8_t out[256];
  ASSERT_TRUE(filter->ChangeGammaTable10to8(out, ramp.data()));
  // Four entries make one output, rounded. Group k holds 4k to 4k + 3, whose sum is 16k + 6;
  // adding 8 and shifting right by 4 gives k again, so a straight ramp reduces to the identity.
  EXPECT_TRUE(std::equal(identity, identity + 256, out));
  // Byte 8 is where entry 4 begins, so this sets the four entries of output 1 to the 10-bit
  // maximum. The rounded 256 does not fit a byte and has to be limited to 255; plain truncation
  // would store 0.
  for (int j = 0; j < 4; ++j) {
    ramp[8 + 2 * j] = 0x03;
    ramp[8 + 2 * j + 1] = 0xFF;
  }
  ASSERT_TRUE(filter->ChangeGammaTable10to8(out, ramp.data()));
  EXPECT_EQ(out[1], 255) << "4 x 1023 + 8 >> 4 is 256";
}

TEST_F(ToneSteps, CancelGammaLeavesThePage) {
  m.SetFilterValue("CancelGamma", 1);
  CVyrImageRasterAndInformation page;
  Page(page, 8, 4, 8, 100);
  page.m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
  const uint32_t stateBefore = page.GetProcessFlag(ProcessList_GRC);
  ASSERT_TRUE(filter->GRC(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(32, 100));
  // Cancelling counts as success but does not mark the step as done, so the flag cannot be used to
  // tell a cancelled step from one that has not run.
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GRC), stateBefore);
  EXPECT_EQ(page.GetProcessedGamma(), uint32_t{GRAY_GAMMA_PROCESSED});
}

TEST_F(ToneSteps, AGrayCurveOnAGrayWindowIsLeftAlone) {
  m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray);
  CVyrImageRasterAndInformation page;
  Page(page, 8, 4, 8, 100);
  page.m_AssistantInformation.nProcessedGamma = GRAY_GAMMA_PROCESSED;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->GRC(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::GRC exit (state=DONE)"));
  // The page already carries the kind of curve the window needs, so none of the three gamma steps
  // may be entered. Checking the bytes alone would miss a step that ran without effect.
  EXPECT_EQ(filter->internalCalls + filter->customCalls + filter->pictureCalls, 0);
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(32, 100));
}

TEST_F(ToneSteps, AColourCurveOnAPageMadeGrayIsInvertedThenTheGrayOneApplied) {
  // The scanner applied +20 on every colour channel; the host downloaded
  // a gray table of +5 for the window, which automatic colour made gray.
  for (uint32_t family : {CVyrSetting::kSendRedGamma, CVyrSetting::kSendGreenGamma, CVyrSetting::kSendBlueGamma}) {
    // The inversion works on each colour channel, so the source's red, green and blue families all
    // need their table.
    Table(family, S, Ramp(20));
  }
  Table(CVyrSetting::kSendGrayGamma, D, Ramp(5));
  m.SetWindowField(D, F, 0, CVyrWindowData::GRC, 1);
  m.Driver().nAutoColor = 0x800080;
  CVyrImageRasterAndInformation page;
  Page(page, 8, 4, 24, 120);
  page.m_AssistantInformation.nProcessedGamma = COLOR_GAMMA_PROCESSED;
  COLORORGRAYRESULT result{};
  result.nImageMode = kImageModeGray;
  page.SetColorOrGrayResult(&result);
  page.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  // With this detection not selected the page stays gray, and a gray curve is what GRC has to
  // supply.
  page.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_NOTSELECTED);
  ASSERT_TRUE(filter->ColorToGray(page, COMPLETE_IMAGE, 1, 0, 0));
  // Once the scanner's curve is undone, the page must say that it carries none; GRC relies on this
  // to apply the host's table to plain values.
  EXPECT_EQ(page.GetProcessedGamma(), uint32_t{NO_GAMMA_PROCESSED});
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(32, 100)) << "120 before the +20 curve";
  ASSERT_TRUE(filter->GRC(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(filter->customCalls, 1);
  // 100 + 5. Had the scanner's curve been left in, the result would be 125.
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(32, 105));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GRC), uint32_t{VYR_PROCESS_DONE});
}

TEST_F(ToneSteps, TextEnhancementAsksGrayForOneAndNoneOtherwise) {
  for (const auto& [enhancement, required] : {std::pair{1u, 3u}, std::pair{2u, 0u}, std::pair{3u, 0u}, std::pair{4u, 0u}}) {
    m.Driver().nTextEnhancement = enhancement;
    CVyrImageRasterAndInformation page;
    Page(page, 8, 4, 8, 100);
    // 99 is none of the expected answers, so a call that succeeds without writing its result is
    // noticed.
    uint32_t asked = 99;
    ASSERT_TRUE(filter->GetRequiredGamma(page, asked));
    EXPECT_EQ(asked, required) << enhancement;
  }
}

TEST_F(ToneSteps, ARequiredKindThatCannotBeHadThrowsAndAFailedGammaIsStillDone) {
  m.Driver().nAutoColor = 0x800080;
  CVyrImageRasterAndInformation page;
  Page(page, 8, 4, 8, 100);
  page.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  page.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
  EXPECT_THROW(filter->GRC(page, COMPLETE_IMAGE, 1, 0, 0), int);
  // EXPECT_THROW checks the type alone, so the call is made again to read the code. It also shows
  // that the first throw leaves the page in a state that gives the same answer.
  try {
    filter->GRC(page, COMPLETE_IMAGE, 1, 0, 0);
  } catch (int code) {
    EXPECT_EQ(code, -4996);
  }

  // A downloaded gray table of 1024 entries: CustomGamma fails, the step
  // is done all the same.
  m.Driver().nAutoColor = 0;
  m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray);
  m.SetWindowField(D, F, 0, CVyrWindowData::GRC, 1);
  // One byte per entry and 1024 of them, where the step accepts a table of PRIMARY_GAMMA_SIZE. The
  // size is checked before any pixel is touched, so the page keeps its 100.
  Table(CVyrSetting::kSendGrayGamma, D, std::vector<uint8_t>(1024, 7));
  CVyrImageRasterAndInformation gray;
  Page(gray, 8, 4, 8, 100);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->GRC(gray, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::CustomGamma, gamma size(=1024) is not PRIMARY_GAMMA_SIZE"));
  // The flag says that the step has been passed, not that a curve was applied; the return value
  // carries the failure.
  EXPECT_EQ(gray.GetProcessFlag(ProcessList_GRC), uint32_t{VYR_PROCESS_DONE});
  EXPECT_EQ(Bytes(gray), std::vector<uint8_t>(32, 100));
}

TEST_F(ToneSteps, ThePictureCurveTakesTheContrastLevel) {
  // Contrast 255 is level 8 clamped to 7, contrast 1 level 1: the curves
  // the settings model builds for those levels.
  for (const auto& [contrast, level] : {std::pair{255u, 7}, std::pair{1u, 1}, std::pair{0u, 4}}) {
    m.SetWindowField(D, F, 0, CVyrWindowData::Contrast, contrast);
    // Brightness 0 is read as the middle, which is why the expected curve below is built with 128.
    // Contrast 0 is likewise the middle level 4, not a value under the level 1 of contrast 1.
    m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 0);
    CVyrImageRasterAndInformation page;
    MakeImage(page, 16, 16, 8);
    // One pixel for each gray value, in order and without padding (16 x 16 = 256), so the page
    // after the step is the curve itself and can be compared entry by entry.
    for (uint32_t i = 0; i < 256; ++i) page.GetPtr()[i] = static_cast<uint8_t>(i);
    SetKeys(page, 0, 0, 1);
    ASSERT_TRUE(filter->PictureGamma(page, GRAY_GAMMA_PROCESSED));
    uint8_t expected[256];
    ASSERT_TRUE(CVyrSetting::CreatePictureOnFlatbedGammaTable(expected, 256, 128, level, 2));
    EXPECT_EQ(Bytes(page), std::vector<uint8_t>(expected, expected + 256)) << contrast;
  }
}

// ------------------------------------------------------------ edge and dots

TEST_F(ToneSteps, CancelEdgeAnswersAtOnceAndABandOutsideTheProtocolFails) {
  m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 3);
  CVyrImageRasterAndInformation page;
  Page(page, 8, 8, 8, 100);
  const uint32_t stateBefore = page.GetProcessFlag(ProcessList_Edge);
  // 7 is none of the band states. The edge level is set, so the step has work to do and gets as
  // far as refusing the state; with CancelEdge the same call succeeds, as the cancel is looked at
  // first.
  EXPECT_FALSE(filter->Edge(page, 7, 1, 0, 0));
  m.SetFilterValue("CancelEdge", 1);
  EXPECT_TRUE(filter->Edge(page, 7, 1, 0, 0));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_Edge), stateBefore);
}

TEST_F(ToneSteps, EdgeBandsReadTheLevelAtTheFirstBandAndGiveEveryLineBack) {
  PixFaultLibrary pix;
  m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 3);
  uint32_t lines = 0;
  const uint32_t status[] = {FIRST_BAND, MIDDLE_BAND, LAST_BAND};
  for (int b = 0; b < 3; ++b) {
    CVyrImageRasterAndInformation band;
    Page(band, 8, 10, 8, 100);
    band.SetImageLocationUpperLeft(5, 6);
    ASSERT_TRUE(filter->Edge(band, status[b], 1, 0, 0));
    // The heights are read after the step and only their sum is checked: 3 bands of 10 lines must
    // give 30, however the step divides them among the bands.
    lines += band.GetHeight();
    EXPECT_EQ(band.GetProcessFlag(ProcessList_Edge), uint32_t{VYR_PROCESS_DONE});
    EXPECT_EQ(band.GetImageLocationULX(), 5);
    // Lowers the level once the first band is through. The finishing call at LAST_BAND must still
    // carry 3.
    m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 1);
  }
  EXPECT_EQ(lines, 30u);
  VYRPIXEDGE record;
  pix.LastCall("EdgeFuncFinishEx", &record);
  EXPECT_EQ(record.dwLevel, 3u) << "the level of the first band";
}

TEST_F(ToneSteps, DotCleaningRunsOnWholeBilevelPagesOnly) {
  m.Driver().nNotchIsolateComplement = 0x10;
  CVyrImageRasterAndInformation colour;
  Page(colour, 8, 8, 24, 100);
  const uint32_t stateBefore = colour.GetProcessFlag(ProcessList_IsolateNotchComplement);
  vyrtest::LogCapture log;
  // A page that is not bilevel is passed over with success, its flag unchanged, so the step can
  // stand in a chain that also carries gray and colour pages.
  EXPECT_TRUE(filter->IsolateNotchComplement(colour, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::IsolateNotchComplement is skiped, not binary image"));
  EXPECT_EQ(colour.GetProcessFlag(ProcessList_IsolateNotchComplement), stateBefore);

  CVyrImageRasterAndInformation empty;
  SetKeys(empty, 0, 0);
  log.Clear();
  // The image is empty and the state is wrong, so both checks could object. The state has to be
  // tested first: its message must appear and the one about the size must not.
  EXPECT_FALSE(filter->IsolateNotchComplement(empty, LAST_BAND, 1, 0, 0));
  EXPECT_FALSE(log.Has(CLogFile::kLevelError, "IsolateErase, image.GetSize() = 0"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::IsolateNotchComplement imageStatus is not CompleteImage"));
}

TEST_F(ToneSteps, ACleanedPageKeepsItsInformationAndHasFlavourZero) {
  m.Driver().nNotchIsolateComplement = 0x10;  // black dots
  CVyrImageRasterAndInformation page;
  Page(page, 64, 32, 1, 0x00);  // flavour 0: white
  for (uint32_t y = 10; y < 12; ++y) page.GetPtr()[y * 8 + 3] = 0x18;  // a 2 x 2 black dot
  page.SetImageLocationUpperLeft(40, 50);
  COLORORGRAYRESULT result{};
  result.nImageMode = kImageModeSimpleBinary;
  page.SetColorOrGrayResult(&result);
  page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_DONE);
  ASSERT_TRUE(filter->IsolateNotchComplement(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(8 * 32, 0x00));
  // Location, image mode and the earlier step's flag were set before the cleaning and must outlast
  // it, along with the new pixels.
  EXPECT_EQ(page.GetImageLocationULX(), 40);
  EXPECT_EQ(page.GetColorOrGrayImageMode(), kImageModeSimpleBinary);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GrayToBinary), uint32_t{VYR_PROCESS_DONE});
  EXPECT_EQ(page.GetProcessFlag(ProcessList_IsolateNotchComplement), uint32_t{VYR_PROCESS_DONE});
  EXPECT_EQ(page.GetPixelFlavor(), 0u);
}

TEST_F(ToneSteps, AFailingEraserLeavesThePageItsInformation) {
  PixFaultLibrary pix;
  m.Driver().nNotchIsolateComplement = 0x31;
  CVyrImageRasterAndInformation page;
  Page(page, 64, 32, 1, 0xFF);
  page.SetImageLocationUpperLeft(40, 50);
  page.SetProcessFlag(ProcessList_GrayToBinary, VYR_PROCESS_DONE);
  pix.Fail("EraseDot", VYRPIX_E_INTERNAL, 1);
  EXPECT_FALSE(filter->IsolateNotchComplement(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetImageLocationULX(), 40);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GrayToBinary), uint32_t{VYR_PROCESS_DONE});
  // The step stops at the failing eraser: no later BinFilter call is made, and the page still has
  // its location and the flag of the earlier step.
  EXPECT_EQ(pix.Calls("BinFilter"), 0u);
}

}  // namespace
