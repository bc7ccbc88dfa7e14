// The resolution steps: which conversion the resolution step takes for a
// window (the choice rule, the detected or the window's resolution), the
// box reduction with pixel repetition, the cubic enlargement and its
// kernels, the moire conversion with its retry at the fixed read
// resolution, the location trim, and the images each refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "imageops/libraries/PixTestSupport.h"

namespace {

using namespace filtertest;
using pixtest::PixFaultLibrary;

// The framework with its two conversions watched (or run, when asked).
class ResolutionFilter : public TestFilter {
 public:
  using CVyrFilter::m_ReduceMoire;
  using CVyrFilter::m_ResCon;
  using TestFilter::TestFilter;

  bool NormalResolutionConvert(CVyrImageRasterAndInformation& image, uint32_t x, uint32_t y) override {
    calls.push_back("normal " + std::to_string(x) + " x " + std::to_string(y));
    return run ? CVyrFilter::NormalResolutionConvert(image, x, y) : answer;
  }
  bool ResolutionConvertForReduceMoire(CVyrImageRasterAndInformation& image, uint32_t x, uint32_t y) override {
    calls.push_back("moire " + std::to_string(x) + " x " + std::to_string(y));
    return run ? CVyrFilter::ResolutionConvertForReduceMoire(image, x, y) : answer;
  }

  std::vector<std::string> calls;
  bool run = true;
  bool answer = true;
};

class ResolutionSteps : public ::testing::Test {
 protected:
  ResolutionSteps() {
    m.SetWindows(1, 1);
    filter = std::make_unique<ResolutionFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
    filter->SizeWindowResultVectors();
  }
  // The front window asks for automatic resolution detection and delivers
  // x by y dpi; the scanner reads it at a fixed resolution of `fixedMode`.
  void Window(uint32_t x, uint32_t y, uint32_t fixedMode = CVyrDefineScanModeData::kReduceMoireOff) {
    m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
    m.SetResolution(D, F, 0, x, y);
    m.SetOptionControl(D, F, 0, CVyrDefineScanModeData::ReduceMoire600,
                       fixedMode == CVyrDefineScanModeData::kReduceMoire600);
    m.SetOptionControl(D, F, 0, CVyrDefineScanModeData::ReduceMoire300,
                       fixedMode == CVyrDefineScanModeData::kReduceMoire300);
  }
  // A new gray page: its pixels count up, no step has run on it.
  void Gray(int32_t width, int32_t height, int32_t xres, int32_t yres) {
    MakeImage(page, width, height, 8, xres, yres);
    SetKeys(page, 0, 0);
    std::fill(std::begin(page.m_nProcessFlag), std::end(page.m_nProcessFlag), uint32_t{VYR_PROCESS_NOTYET});
  }
  bool Convert() {
    return filter->ResolutionConvert(page, COMPLETE_IMAGE, CVyrFilter::kScannerSource, CVyrFilter::kDriverSource, 0);
  }

  FilterModel m;
  std::unique_ptr<ResolutionFilter> filter;
  CVyrImageRasterAndInformation page;
};

TEST(ResolutionChoice, TheFixedReadResolutionDecidesBelowWhichTheMoireConversionRuns) {
  struct Case {
    uint32_t mode, resolution;
    bool normal;
  };
  const Case cases[] = {{0, 100, true},  {0, 1200, true}, {1, 399, false}, {1, 400, true},
                        {2, 299, false}, {2, 300, true},  {3, 1200, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CVyrFilter::IsNormalResolutionConversion(c.mode, c.resolution), c.normal) << c.mode << " " << c.resolution;
  }
}

// ------------------------------------------------------------ the step

TEST_F(ResolutionSteps, TheSmallerTargetAndTheFixedModeChooseTheConversion) {
  struct Case {
    uint32_t x, y, mode;
    const char* call;
  };
  const Case cases[] = {{300, 600, CVyrDefineScanModeData::kReduceMoire600, "moire 300 x 600"},
                        {400, 600, CVyrDefineScanModeData::kReduceMoire600, "normal 400 x 600"},
                        {600, 200, CVyrDefineScanModeData::kReduceMoire300, "moire 600 x 200"},
                        {300, 300, CVyrDefineScanModeData::kReduceMoireOff, "normal 300 x 300"}};
  filter->run = false;
  for (const Case& c : cases) {
    Window(c.x, c.y, c.mode);
    Gray(60, 60, 600, 600);
    filter->calls.clear();
    EXPECT_TRUE(Convert());
    EXPECT_EQ(filter->calls, std::vector<std::string>{c.call});
    EXPECT_EQ(page.GetProcessFlag(ProcessList_ResolutionConvert), VYR_PROCESS_DONE);
  }
  // The state is DONE after a failed conversion too, and the step is not
  // run again.
  filter->answer = false;
  Window(300, 300);
  Gray(60, 60, 600, 600);
  EXPECT_FALSE(Convert());
  EXPECT_EQ(page.GetProcessFlag(ProcessList_ResolutionConvert), VYR_PROCESS_DONE);
  filter->calls.clear();
  vyrtest::LogCapture log;
  EXPECT_TRUE(Convert());
  EXPECT_TRUE(filter->calls.empty());
  EXPECT_TRUE(log.Contains("CVyrFilter::ResolutionConvert exit (state=DONE)"));
}

TEST_F(ResolutionSteps, WithoutAutomaticResolutionTheImageIsUntouched) {
  m.SetResolution(D, F, 0, 200, 200);
  Gray(60, 60, 300, 300);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_TRUE(Convert());
  EXPECT_TRUE(log.Contains("CVyrFilter::ResolutionConvert exit (state=NOTSELECTED)"));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetXResolution(), 300u);
  EXPECT_NE(page.GetProcessFlag(ProcessList_ResolutionConvert), VYR_PROCESS_DONE);
}

TEST_F(ResolutionSteps, AnImageAtTheTargetIsDoneWithoutAConversion) {
  Window(300, 300);
  Gray(60, 60, 300, 300);
  filter->run = false;
  vyrtest::LogCapture log;
  EXPECT_TRUE(Convert());
  EXPECT_TRUE(filter->calls.empty());
  EXPECT_TRUE(log.Contains("CVyrFilter::ResolutionConvert exit since src and dst resolutions are same"));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_ResolutionConvert), VYR_PROCESS_DONE);
}

TEST_F(ResolutionSteps, ADetectedResolutionIsTheTargetAndAMissingOneFails) {
  Window(300, 300);
  Gray(60, 60, 300, 300);
  page.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  RESOLUTIONRESULT detected;
  detected.ResultDPI = 150;
  page.SetResolutionResult(&detected);
  filter->run = false;
  EXPECT_TRUE(Convert());
  EXPECT_EQ(filter->calls, std::vector<std::string>{"normal 150 x 150"});

  Gray(60, 60, 300, 300);
  page.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  detected.ResultDPI = 0;
  page.SetResolutionResult(&detected);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrImageSetting::GetXResolutionDeliveringToDriver is failed, detected resolution = 0"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::ResolutionConvert is failed, could not get XResolution"));
  EXPECT_NE(page.GetProcessFlag(ProcessList_ResolutionConvert), VYR_PROCESS_DONE) << "no target, no state";

  // A window without a resolution has no target either.
  Window(0, 300);
  Gray(60, 60, 300, 300);
  filter->calls.clear();
  vyrtest::LogCapture windowLog;
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(windowLog.Has(CLogFile::kLevelError, "CVyrFilter::ResolutionConvert is failed, could not get XResolution"));
  EXPECT_TRUE(filter->calls.empty());
  EXPECT_EQ(page.GetWidth(), 60u);
}

// ------------------------------------------------------------ normal conversion

// An A4 page at 300 dpi to 200: 1653 x 2338 pixels, and the location loses
// what the integer sizes cut off (9920 - 9918 and 14032 - 14028 MUD).
TEST_F(ResolutionSteps, AnA4PageReducedLosesTheCutOffInItsLocation) {
  Window(200, 200);
  Gray(2480, 3508, 300, 300);
  page.SetImageLocationUpperLeft(0, 0);
  page.SetImageLocationLowerRight(9920, 14032);
  ASSERT_TRUE(Convert());
  EXPECT_EQ(page.GetWidth(), 1653u);
  EXPECT_EQ(page.GetHeight(), 2338u);
  EXPECT_EQ(page.GetXResolution(), 200u);
  EXPECT_EQ(page.GetImageLocationLRX(), 9918);
  EXPECT_EQ(page.GetImageLocationLRY(), 14028);
  EXPECT_EQ(page.GetImageLocationULX(), 0);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_ResolutionConvert), VYR_PROCESS_DONE) << "the states came along";
  EXPECT_EQ(filter->m_ResCon.Get(0, 0), nullptr) << "the converter is released";
}

TEST_F(ResolutionSteps, GrowingAcrossWhileShrinkingDownReducesAndRepeats) {
  // 3 x 4 pixels at 300 dpi to 600 x 150: 6 x 2, each pixel twice, each
  // pair of lines averaged.
  ASSERT_TRUE(page.CreateImage(3, 4, 8));
  page.SetXResolution(300);
  page.SetYResolution(300);
  SetKeys(page, 0, 0);
  const uint8_t lines[4][3] = {{10, 20, 30}, {12, 22, 33}, {100, 0, 255}, {101, 1, 254}};
  for (uint32_t y = 0; y < 4; ++y) std::memcpy(page.GetPtr() + y * page.GetSync(), lines[y], 3);
  ASSERT_TRUE(filter->NormalResolutionConvert(page, 600, 150));
  ASSERT_EQ(page.GetWidth(), 6u);
  ASSERT_EQ(page.GetHeight(), 2u);
  const uint8_t* first = page.GetPtr();
  const uint8_t* second = page.GetPtr() + page.GetSync();
  EXPECT_EQ(std::vector<uint8_t>(first, first + 6), (std::vector<uint8_t>{11, 11, 21, 21, 31, 31}));
  EXPECT_EQ(std::vector<uint8_t>(second, second + 6), (std::vector<uint8_t>{100, 100, 0, 0, 254, 254}));
  EXPECT_EQ(page.GetXResolution(), 600u);
  EXPECT_EQ(page.GetYResolution(), 150u);
}

// A 1-bit page halves by picking pixels and lines: stripes two pixels wide
// and two lines high come out one pixel and one line each, whichever of a
// pair is picked.
TEST_F(ResolutionSteps, AOneBitPageShrinksByPickingItsPixelsAndLines) {
  ASSERT_TRUE(page.CreateImage(16, 8, 1));
  page.SetXResolution(300);
  page.SetYResolution(300);
  SetKeys(page, 0, 0);
  for (uint32_t y = 0; y < 8; ++y) {
    const bool dark = (y / 2) % 2 == 0;
    page.GetPtr()[y * page.GetSync()] = dark ? 0xCC : 0x00;
    page.GetPtr()[y * page.GetSync() + 1] = dark ? 0xCC : 0xFF;
  }
  ASSERT_TRUE(filter->NormalResolutionConvert(page, 150, 150));
  ASSERT_EQ(page.GetBps() * page.GetSpp(), 1u);
  ASSERT_EQ(page.GetWidth(), 8u);
  ASSERT_EQ(page.GetHeight(), 4u);
  const std::vector<uint8_t> expected = {0xAA, 0x0F, 0xAA, 0x0F};
  for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(page.GetPtr()[y * page.GetSync()], expected[y]) << "line " << y;
  EXPECT_EQ(page.GetXResolution(), 150u);
  EXPECT_EQ(page.GetYResolution(), 150u);
}

// Flat 255 stays 255 through the x2 kernel (its weights sum to 64) but
// becomes 254 at the interpolated places of the x1.5 kernel (8191).
TEST_F(ResolutionSteps, EnlargementTakesTheKernelOfItsRatio) {
  struct Case {
    uint32_t x;
    uint32_t width;
    bool dips;
  };
  for (const Case c : {Case{450, 60, true}, Case{600, 80, false}, Case{1200, 160, false}}) {
    MakeImage(page, 40, 10, 8, 300, 300);
    std::fill(page.GetPtr(), page.GetPtr() + page.GetSize(), uint8_t{255});
    SetKeys(page, 0, 0);
    ASSERT_TRUE(filter->NormalResolutionConvert(page, c.x, 300)) << c.x;
    ASSERT_EQ(page.GetWidth(), c.width);
    ASSERT_EQ(page.GetHeight(), 10u);
    EXPECT_EQ(page.GetXResolution(), c.x);
    uint32_t dips = 0;
    for (uint32_t i = 0; i < page.GetSize(); ++i) {
      const uint8_t v = page.GetPtr()[i];
      ASSERT_TRUE(v == 255 || v == 254) << c.x << " at " << i << ": " << int(v);
      dips += v == 254;
    }
    EXPECT_EQ(dips > 0, c.dips) << c.x;
  }
}

TEST_F(ResolutionSteps, SamplesTheConvertersDoNotServeAreRefused) {
  struct Case {
    int32_t bps, spp;
  };
  for (const Case c : {Case{16, 1}, Case{8, 2}}) {
    VYRIMAGEINFO info;
    info.lWidth = 40;
    info.lHeight = 20;
    info.lBps = c.bps;
    info.lSpp = c.spp;
    info.lSync = 40 * c.bps * c.spp / 8;
    info.lXResolution = info.lYResolution = 300;
    ASSERT_TRUE(page.CreateImageEx(&info));
    SetKeys(page, 0, 0);
    std::fill(page.GetPtr(), page.GetPtr() + page.GetSize(), uint8_t{77});
    vyrtest::LogCapture log;
    EXPECT_FALSE(filter->NormalResolutionConvert(page, 150, 150)) << c.bps << " x " << c.spp;
    EXPECT_EQ(page.GetWidth(), 40u);
    EXPECT_EQ(page.GetXResolution(), 300u);
    EXPECT_EQ(filter->m_ResCon.Get(0, 0), nullptr) << "no converter is left behind";
  }
  // Too small for the cubic window: refused, the image kept.
  MakeImage(page, 3, 10, 8, 300, 300);
  SetKeys(page, 0, 0);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->NormalResolutionConvert(page, 600, 600));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrFilter::NormalResolutionExpansion is failed, bicubic cannot initialize!! rtn = 0x80004005"));
  EXPECT_EQ(page.GetWidth(), 3u);
  // No resolution: an error, not a division by zero.
  MakeImage(page, 30, 10, 8, 0, 300);
  EXPECT_FALSE(filter->NormalResolutionConvert(page, 150, 150));
}

// A converter the window prepared is used as it is, whatever the targets,
// and released after the conversion.
TEST_F(ResolutionSteps, APreparedConverterServesUnchanged) {
  auto prepared = std::make_unique<CVyrResCon>();
  ASSERT_TRUE(prepared->SetImageFormat(8, 1));
  ASSERT_TRUE(prepared->SetXRatio(10, 40));
  ASSERT_TRUE(prepared->SetYRatio(5, 20));
  prepared->Reset();
  filter->m_ResCon.Reset(0, 0, std::move(prepared));
  MakeImage(page, 40, 20, 8, 300, 300);
  SetKeys(page, 0, 0);
  ASSERT_TRUE(filter->NormalResolutionReduction(page, 150, 150));
  EXPECT_EQ(page.GetWidth(), 10u);
  EXPECT_EQ(page.GetHeight(), 5u);
  EXPECT_EQ(filter->m_ResCon.Get(0, 0), nullptr);
}

// ------------------------------------------------------------ moire conversion

TEST_F(ResolutionSteps, TheMoireConversionRunsThroughTheLibraryAndReleasesItsObject) {
  PixFaultLibrary pix;
  Window(200, 200, CVyrDefineScanModeData::kReduceMoire600);
  Gray(600, 300, 600, 600);
  ASSERT_TRUE(Convert());
  EXPECT_EQ(filter->calls, std::vector<std::string>{"moire 200 x 200"});
  EXPECT_EQ(page.GetWidth(), 200u);
  EXPECT_EQ(page.GetHeight(), 100u);
  EXPECT_EQ(page.GetXResolution(), 200u);
  EXPECT_EQ(filter->m_ReduceMoire.Get(0, 0), nullptr);
  EXPECT_EQ(pix.LiveStates(), 0);
  // Without a fixed read resolution the moire conversion has nothing to do.
  Window(200, 200);
  Gray(60, 60, 600, 600);
  EXPECT_TRUE(filter->ResolutionConvertForReduceMoire(page, 200, 200));
  EXPECT_EQ(page.GetWidth(), 60u);
}

// The library refuses a source of 1200 dpi: the image is first brought to
// the fixed 600 dpi by the normal conversion, then initialised again.
TEST_F(ResolutionSteps, ARefusedSourceIsFirstBroughtToTheFixedResolution) {
  PixFaultLibrary pix;
  pix.RefuseMoireSourceAbove(600);
  Window(300, 300, CVyrDefineScanModeData::kReduceMoire600);
  Gray(1200, 600, 1200, 1200);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Convert());
  EXPECT_EQ(filter->calls, (std::vector<std::string>{"moire 300 x 300", "normal 600 x 600"}));
  EXPECT_TRUE(log.Contains(
      "CVyrFilter::RetryReduceMoireInitialize, xres:1200 --> 600, yres:1200 --> 600, width: 1200 --> 600, length: 600 "
      "--> 300"));
  EXPECT_TRUE(log.Contains("CVyrFilter::RetryReduceMoireInitialize end"));
  EXPECT_TRUE(log.Contains("CVyrFilter::ResolutionConvertForReduceMoire dstWidth = 300, dwLength = 150, xres = 300, "
                           "yres = 300, srcWidth = 600, srcLength = 300"));
  EXPECT_EQ(page.GetWidth(), 300u);
  EXPECT_EQ(page.GetHeight(), 150u);
  EXPECT_EQ(page.GetXResolution(), 300u);
  VYRPIXREDUCEMOIRE record;
  EXPECT_EQ(pix.LastCall("ReduceMoire", &record), 3u) << "the refused Init, the second Init, the page";
  EXPECT_EQ(record.dwSrcXResolution, 600u);
  EXPECT_EQ(pix.LiveStates(), 0);
}

TEST_F(ResolutionSteps, ASourceNotAboveTheFixedResolutionBothWaysCannotBeRetried) {
  PixFaultLibrary pix;
  pix.RefuseMoireSourceAbove(200);
  Window(200, 200, CVyrDefineScanModeData::kReduceMoire600);
  Gray(600, 300, 600, 300);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::RetryReduceMoireInitialize, unable to retry"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::ResolutionConvertForReduceMoire, initialize failed"));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetXResolution(), 600u);
  EXPECT_EQ(filter->m_ReduceMoire.Get(0, 0), nullptr);
  EXPECT_EQ(pix.LiveStates(), 0);
}

}  // namespace
