// The Korrix band filter's shading steps: the per-sample correction of
// 12-bit and 8-bit bands, bands without shading lines, plane-order colour
// into pixel order, blank space, lines shorter than the band, the real
// image height, and the 16-bit-to-16-bit form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

// An image of the given samples, `lines` alike lines: gray (spp 1) or
// colour in pixel (order 0) or plane order (order 1, the samples of one
// line given plane after plane).
void MakeBand(CVyrImageRasterAndInformation& image, const std::vector<uint16_t>& line, int32_t bps, int32_t spp,
              int32_t order, int32_t lines = 1) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = static_cast<int32_t>(line.size()) / spp;
  info.lHeight = lines;
  info.lBps = bps;
  info.lSpp = spp;
  info.lRGBOrder = order;
  const int32_t bytes = bps / 8;
  info.lSync = (order == 1 ? info.lWidth : static_cast<int32_t>(line.size())) * bytes;
  info.lXResolution = 300;
  info.lYResolution = 300;
  ASSERT_TRUE(image.CreateImageEx(&info));
  for (int32_t y = 0; y < lines; ++y) {
    uint8_t* out = image.GetPtr() + uint64_t(y) * image.GetLineSize64();
    for (size_t i = 0; i < line.size(); ++i) {
      if (bps == 16) {
        std::memcpy(out + 2 * i, &line[i], 2);
      } else {
        out[i] = static_cast<uint8_t>(line[i]);
      }
    }
  }
}

std::vector<uint8_t> Line8(CVyrImageRasterAndInformation& image, uint32_t y = 0) {
  const uint8_t* line = image.GetPtr() + uint64_t{y} * image.GetLineSize64();
  return std::vector<uint8_t>(line, line + image.GetLineSize64());
}

std::vector<uint16_t> Line16(CVyrImageRasterAndInformation& image, uint32_t y = 0) {
  std::vector<uint16_t> samples(image.GetLineSize64() / 2);
  std::memcpy(samples.data(), image.GetPtr() + uint64_t{y} * image.GetLineSize64(), samples.size() * 2);
  return samples;
}

struct ShadingStepTest : ::testing::Test {
  void SetUp() override {
    m.SetWindows(1, 1);
    filter = std::make_unique<CVyrKorrixFilter>(&m.Model());
  }
  // Stores the side's lines as the filter keeps them: black at 8-bit
  // scale, gains with 4096 as 1.0.
  void SetLines(const std::vector<uint16_t>& black, const std::vector<uint16_t>& gains, uint32_t side = 0) {
    CVyrImageRasterAndInformation line;
    MakeBand(line, black, 16, 1, 0);
    ASSERT_TRUE(filter->SetShadingRawData(line, side, false));
    MakeBand(line, gains, 16, 1, 0);
    ASSERT_TRUE(filter->SetShadingRawData(line, side, true));
  }
  bool Shade(CVyrImageRasterAndInformation& image, uint32_t side = 0) {
    return filter->RunStep(ProcessList_Shading, image, side);
  }
  FilterModel m;
  std::unique_ptr<CVyrKorrixFilter> filter;
};

TEST_F(ShadingStepTest, TwelveBitLevelsLoseSixteenTimesTheStoredBlack) {
  // Stored black 100 is the dark level 1600: 2000 keeps 400, x 8192/65536
  // = 50; 1900 above the dark level gives 237; below it 0; gain 65535 on
  // a bright level saturates at 255.
  SetLines({100, 100, 100, 0}, {8192, 8192, 8192, 65535});
  CVyrImageRasterAndInformation band;
  MakeBand(band, {2000, 3500, 1500, 4000}, 16, 1, 0, 2);
  SetKeys(band, 0, 0);
  DETECTSLANTRESULT slant;
  slant.SlantVector = {7, 0};
  band.SetDetectSlantResult(&slant);
  band.SetProcessFlag(ProcessList_FourPointDetection, VYR_PROCESS_DONE);
  ASSERT_TRUE(Shade(band));
  EXPECT_EQ(band.GetBps(), 8u);
  EXPECT_EQ(band.GetSync(), 4u);
  EXPECT_EQ(Line8(band, 0), (std::vector<uint8_t>{50, 237, 0, 255}));
  EXPECT_EQ(Line8(band, 1), Line8(band, 0));
  EXPECT_EQ(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  // The shaded band keeps what the steps before found.
  EXPECT_EQ(band.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  ASSERT_NE(band.GetDetectSlantResult(), nullptr);
  EXPECT_EQ(band.GetDetectSlantResult()->SlantVector.x, 7);
}

TEST_F(ShadingStepTest, EightAndTwelveBitReadsOfOneSheetAgree) {
  // The same light read at 12 bits (x 16) and at 8 bits: one result.
  SetLines({10, 20, 5}, {4096, 6000, 9000});
  CVyrImageRasterAndInformation eight, twelve;
  MakeBand(eight, {200, 150, 90}, 8, 1, 0);
  MakeBand(twelve, {3200, 2400, 1440}, 16, 1, 0);
  ASSERT_TRUE(Shade(eight));
  ASSERT_TRUE(Shade(twelve));
  EXPECT_EQ(Line8(eight), (std::vector<uint8_t>{190, 190, 186}));
  EXPECT_EQ(Line8(twelve), Line8(eight));
}

TEST_F(ShadingStepTest, WithoutShadingLines) {
  {
    // 16 bits: the 12-bit levels / 16 in 8 bits, the step still to do.
    CVyrImageRasterAndInformation band;
    MakeBand(band, {4095, 5000, 1600, 15}, 16, 1, 0, 3);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(band.GetBps(), 8u);
    EXPECT_EQ(band.GetSync(), 4u);
    EXPECT_EQ(band.GetSize(), 12u);
    EXPECT_EQ(Line8(band, 2), (std::vector<uint8_t>{255, 255, 100, 0}));
    EXPECT_NE(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  }
  {
    // Plane order comes out in pixel order, as with lines: red 10 20,
    // green 30 40, blue 50 60 become the pixels (10,30,50) (20,40,60).
    CVyrImageRasterAndInformation band;
    MakeBand(band, {160, 320, 480, 640, 800, 960}, 16, 3, 1, 2);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(band.GetRGBOrder(), 0u);
    EXPECT_EQ(band.GetSync(), 6u);
    EXPECT_EQ(band.GetSize(), 12u);
    EXPECT_EQ(Line8(band, 1), (std::vector<uint8_t>{10, 30, 50, 20, 40, 60}));
    EXPECT_NE(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  }
  {
    // 8-bit plane order likewise, every line from its own planes.
    CVyrImageRasterAndInformation band;
    MakeBand(band, {1, 2, 3, 4, 5, 6}, 8, 3, 1, 3);
    band.GetPtr()[2 * 6] = 9;  // the last line's first red sample
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(band.GetRGBOrder(), 0u);
    EXPECT_EQ(band.GetSync(), 6u);
    EXPECT_EQ(Line8(band, 0), (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(Line8(band, 2), (std::vector<uint8_t>{9, 3, 5, 2, 4, 6}));
    EXPECT_NE(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  }
  {
    CVyrImageRasterAndInformation band;
    MakeBand(band, {1, 2, 3}, 8, 1, 0);
    const std::vector<uint8_t> before = Bytes(band);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(Bytes(band), before);
    EXPECT_NE(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  }
}

TEST_F(ShadingStepTest, ATwelveBitBandNotExtendedIsOnlyMarkedDone) {
  SetLines({0, 0}, {4096, 4096});
  CVyrImageRasterAndInformation band;
  MakeImage(band, 8, 4, 12);
  const std::vector<uint8_t> before = Bytes(band);
  ASSERT_TRUE(Shade(band));
  EXPECT_EQ(Bytes(band), before);
  EXPECT_EQ(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
}

TEST_F(ShadingStepTest, PlaneOrderComesOutInPixelOrderWithTheFirstBlackPlane) {
  // Width 4: black planes 10 / 50 / 60, gain planes 1.0 / 2.0 / 0.5. Green
  // and blue lose the red plane's black and take their own gains.
  SetLines({10, 10, 10, 10, 50, 50, 50, 50, 60, 60, 60, 60},
           {4096, 4096, 4096, 4096, 8192, 8192, 8192, 8192, 2048, 2048, 2048, 2048});
  for (int32_t bps : {8, 16}) {
    SCOPED_TRACE(bps);
    const uint16_t level = bps == 8 ? 110 : 110 * 16;
    CVyrImageRasterAndInformation band;
    MakeBand(band, std::vector<uint16_t>(12, level), bps, 3, 1, 2);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(band.GetRGBOrder(), 0u);
    EXPECT_EQ(band.GetSync(), 12u);
    EXPECT_EQ(band.GetLineSize(), 12u);
    EXPECT_EQ(band.GetHeight(), 2u);
    const std::vector<uint8_t> pixel = {100, 200, 50};
    std::vector<uint8_t> wanted;
    for (int x = 0; x < 4; ++x) wanted.insert(wanted.end(), pixel.begin(), pixel.end());
    EXPECT_EQ(Line8(band, 1), wanted);
    EXPECT_EQ(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  }
}

// An 8-bit plane-order band shades to the bytes of its 12-bit form (each
// level sixteen times): per plane its own gains and the first black plane,
// samples past shading lines shorter than the band unshaded, dark samples
// at 0 and bright ones at 255; lines reaching the whole band alike.
TEST_F(ShadingStepTest, EightBitPlaneOrderShadesAsItsTwelveBitForm) {
  struct Case {
    uint32_t width;
    uint32_t held;  // samples a shading plane holds
  };
  for (const Case& c : {Case{37, 37}, Case{37, 29}, Case{5, 1}}) {
    SCOPED_TRACE(c.held);
    std::vector<uint16_t> black(3 * c.held), gains(3 * c.held);
    for (uint32_t i = 0; i < 3 * c.held; ++i) {
      black[i] = static_cast<uint16_t>((i * 7) % 40);
      gains[i] = static_cast<uint16_t>(2048 + (i * 997) % 12000);
    }
    SetLines(black, gains);
    const uint32_t lines = 3;
    std::vector<uint16_t> eight(3 * c.width * lines);
    for (size_t i = 0; i < eight.size(); ++i) eight[i] = static_cast<uint16_t>((i * 53 + 11) % 256);
    std::vector<std::vector<uint8_t>> shaded[2];
    for (const int32_t bps : {8, 16}) {
      for (uint32_t y = 0; y < lines; ++y) {
        std::vector<uint16_t> line(eight.begin() + 3 * c.width * y, eight.begin() + 3 * c.width * (y + 1));
        if (bps == 16) {
          for (uint16_t& level : line) level = static_cast<uint16_t>(level * 16);
        }
        CVyrImageRasterAndInformation band;
        MakeBand(band, line, bps, 3, 1);
        vyrtest::LogCapture log;
        ASSERT_TRUE(Shade(band));
        ASSERT_EQ(band.GetRGBOrder(), 0u);
        shaded[bps / 16].push_back(Line8(band));
      }
    }
    EXPECT_EQ(shaded[0], shaded[1]);
    // The first pixel's green: its level less the red plane's first black,
    // by the green plane's first gain.
    const uint32_t green = eight[c.width];
    const uint32_t expected = green <= black[0] ? 0 : std::min<uint32_t>(gains[c.held] * (green - black[0]) / 4096, 255);
    EXPECT_EQ(shaded[0][0][1], expected);
  }
}

TEST_F(ShadingStepTest, BlankSpaceIsNotShaded) {
  SetLines({10, 10, 10, 10, 10, 10}, {8192, 8192, 8192, 8192, 8192, 8192});
  {
    CVyrImageRasterAndInformation band;
    MakeBand(band, {200, 100, 50, 40, 30, 20}, 8, 3, 0, 2);
    band.SetBlankSpace(true);
    const std::vector<uint8_t> before = Bytes(band);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(Bytes(band), before);
    EXPECT_EQ(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
  }
  {
    // Plane order: kept, but in pixel order.
    CVyrImageRasterAndInformation band;
    MakeBand(band, {1, 2, 3, 4, 5, 6}, 8, 3, 1);
    band.SetBlankSpace(true);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(Line8(band), (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
    EXPECT_TRUE(band.IsBlankSpace());
  }
  {
    // 16 bits: the levels / 16.
    CVyrImageRasterAndInformation band;
    MakeBand(band, {1600, 3200, 4095}, 16, 1, 0);
    band.SetBlankSpace(true);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(Line8(band), (std::vector<uint8_t>{100, 200, 255}));
  }
}

TEST_F(ShadingStepTest, LinesShorterThanTheBandShadeOnlyWhatTheyHold) {
  // 2600 pixels over lines of 2592 samples per plane: the last 8 pixels
  // pass unshaded (level / 16), once reported.
  const uint32_t width = 2600;
  const uint32_t held = 2592;
  std::vector<uint16_t> black(3 * held, 0);
  std::vector<uint16_t> gains(3 * held, 8192);
  SetLines(black, gains);
  CVyrImageRasterAndInformation band;
  MakeBand(band, std::vector<uint16_t>(3 * width, 1600), 16, 3, 1, 3);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Shade(band));
  const std::vector<uint8_t> line = Line8(band, 2);
  ASSERT_EQ(line.size(), 3u * width);
  for (uint32_t x : {0u, held - 1}) EXPECT_EQ(line[3 * x + 2], 200) << x;
  for (uint32_t x : {held, width - 1}) EXPECT_EQ(line[3 * x + 1], 100) << x;
  size_t reports = 0;
  for (const auto& entry : log.Lines()) reports += entry.level == CLogFile::kLevelError;
  EXPECT_EQ(reports, 1u);

  // Pixel-order and gray bands longer than the lines alike.
  CVyrImageRasterAndInformation gray;
  SetLines({0, 0}, {8192, 8192});
  MakeBand(gray, {1600, 1600, 1600, 1600}, 16, 1, 0);
  ASSERT_TRUE(Shade(gray));
  EXPECT_EQ(Line8(gray), (std::vector<uint8_t>{200, 200, 100, 100}));
}

TEST_F(ShadingStepTest, LinesFromTheRealHeightOnTakeTheBackground) {
  SetLines({0, 0, 0}, {4096, 4096, 4096});
  ASSERT_TRUE(filter->SetBackGroundAverage(0, VYRBACKGROUNDAVERAGE{3200, 1600, 2400, 3200, 12}));
  struct Case {
    int32_t bps, spp, order;
    std::vector<uint8_t> blank;
  };
  const Case cases[] = {
      {16, 1, 0, {200, 200, 200}},
      {8, 1, 0, {200, 200, 200}},
      {16, 3, 0, {100, 150, 200}},
      {8, 3, 1, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bps << " bits, " << c.spp << " samples, order " << c.order);
    CVyrImageRasterAndInformation band;
    MakeBand(band, std::vector<uint16_t>(3, c.bps == 16 ? 800 : 50), c.bps, c.spp, c.order, 5);
    band.m_vyrImageInfo.lRealImageHeight = 3;
    SetKeys(band, 0, 0);
    ASSERT_TRUE(Shade(band));
    EXPECT_EQ(Line8(band, 2)[0], 50);
    const std::vector<uint8_t> last = Line8(band, 4);
    EXPECT_EQ(std::vector<uint8_t>(last.begin(), last.begin() + 3), c.blank);
    EXPECT_EQ(Line8(band, 3), Line8(band, 4));
  }
}

TEST_F(ShadingStepTest, Shading16KeepsTwelveBitLevels) {
  // 1000 over stored black 50 (dark 800), gain 2.0: 400.
  SetLines({50, 50, 50, 0, 0, 0}, {8192, 8192, 8192, 4096, 4096, 4096});
  CVyrImageRasterAndInformation band;
  MakeBand(band, {1000, 700, 3000, 1000, 4000, 5000}, 16, 3, 1, 2);
  ASSERT_TRUE(filter->Shading16(band, 3, 1, 0, 0));
  EXPECT_EQ(band.GetBps(), 16u);
  EXPECT_EQ(Line16(band, 1), (std::vector<uint16_t>{400, 0, 4095, 1000, 4000, 4095}));

  // Cancelled shading: gains 1.0 and no black, so levels are only clipped.
  m.SetFilterValue("CancelShading", 1);
  CVyrImageRasterAndInformation black, white;
  MakeBand(black, std::vector<uint16_t>(6, 300), 16, 3, 1);
  MakeBand(white, std::vector<uint16_t>(6, 3000), 16, 3, 1);
  ASSERT_TRUE(filter->SetShadingData(black, white, 0));
  MakeBand(band, {1000, 700, 3000, 1000, 4000, 5000}, 16, 3, 1);
  ASSERT_TRUE(filter->Shading16(band, 3, 1, 0, 0));
  EXPECT_EQ(Line16(band), (std::vector<uint16_t>{1000, 700, 3000, 1000, 4000, 4095}));
}

TEST_F(ShadingStepTest, Shading16PaintsLinesFromTheRealHeightWithTheBackground) {
  // The background at 8 bits: gray 200, colour (100, 150, 200); as 12-bit
  // levels sixteen times that, so that the band at 8 bits shows it.
  SetLines({0, 0, 0, 0, 0, 0}, {8192, 8192, 8192, 8192, 8192, 8192});
  ASSERT_TRUE(filter->SetBackGroundAverage(0, VYRBACKGROUNDAVERAGE{3200, 1600, 2400, 3200, 12}));
  struct Case {
    int32_t spp;
    std::vector<uint16_t> blank;  // a blank line, plane after plane
  };
  const Case cases[] = {{1, {3200, 3200}}, {3, {1600, 1600, 2400, 2400, 3200, 3200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spp << " samples");
    CVyrImageRasterAndInformation band;
    MakeBand(band, std::vector<uint16_t>(2 * c.spp, 1000), 16, c.spp, 1, 5);
    band.m_vyrImageInfo.lRealImageHeight = 3;
    SetKeys(band, 0, 0);
    ASSERT_TRUE(filter->Shading16(band, 3, 1, 0, 0));
    EXPECT_EQ(Line16(band, 2), std::vector<uint16_t>(2 * c.spp, 2000)) << "the real lines are shaded";
    EXPECT_EQ(Line16(band, 3), c.blank);
    EXPECT_EQ(Line16(band, 4), c.blank);
  }
}

TEST_F(ShadingStepTest, Shading16RefusesEightBitsAndPixelOrder) {
  SetLines({0, 0, 0}, {4096, 4096, 4096});
  struct Case {
    int32_t bps, order;
    const char* error;
  };
  const Case cases[] = {{8, 1, "CVyrKorrixFilter::Shading16 image.GetBps() != 16"},
                        {16, 0, "CVyrKorrixFilter::Shading16 not implemented"}};
  for (const Case& c : cases) {
    CVyrImageRasterAndInformation band;
    MakeBand(band, {10, 20, 30}, c.bps, 3, c.order);
    const std::vector<uint8_t> before = Bytes(band);
    vyrtest::LogCapture log;
    EXPECT_FALSE(filter->Shading16(band, 3, 1, 0, 0));
    EXPECT_TRUE(log.Contains(c.error));
    EXPECT_EQ(Bytes(band), before);
  }
}

TEST_F(ShadingStepTest, ABandThatDoesNotHoldItsLinesIsRefused) {
  SetLines({0}, {4096});
  CVyrImageRasterAndInformation band;
  MakeBand(band, {100, 100, 100, 100}, 16, 1, 0, 4);
  ASSERT_TRUE(band.CVyrImageRaster::SetSize(10));  // the record still states 4 lines of 8 bytes
  EXPECT_FALSE(Shade(band));
  EXPECT_EQ(band.GetBps(), 16u);
  EXPECT_NE(band.GetProcessFlag(ProcessList_Shading), VYR_PROCESS_DONE);
}

}  // namespace
