// The Korrix band filter's shading lines: the gains made from the white
// line, the targets and the switches, the raw store, the copies out and
// the debug files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filters/KorrixTestSupport.h"
#include "foundation/image/ImageTempFolder.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

// A one-line 16-bit image of the given samples: gray, or colour in pixel
// or plane order (planes `samples.size() / 3` apart).
void MakeLine(CVyrImageRasterAndInformation& image, const std::vector<uint16_t>& samples, int32_t spp = 1,
              int32_t order = 0) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = static_cast<int32_t>(samples.size()) / spp;
  info.lHeight = 1;
  info.lBps = 16;
  info.lSpp = spp;
  info.lRGBOrder = order;
  info.lSync = order == 1 ? info.lWidth * 2 : static_cast<int32_t>(samples.size()) * 2;
  ASSERT_TRUE(image.CreateImageEx(&info));
  ASSERT_EQ(image.GetSize(), samples.size() * 2);
  std::memcpy(image.GetPtr(), samples.data(), samples.size() * 2);
}

std::vector<uint16_t> SamplesOf(CVyrImageRasterAndInformation& image) {
  std::vector<uint16_t> samples(image.GetSize() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), image.GetPtr(), samples.size() * 2);
  return samples;
}

struct ShadingTest : ::testing::Test {
  void SetUp() override { m.SetWindows(1, 1); }
  // Sets the lines up for a side and answers the gains and the black line.
  void Shade(const std::vector<uint16_t>& black, const std::vector<uint16_t>& white, int32_t spp = 1, int32_t order = 0,
             uint32_t side = 0) {
    CVyrImageRasterAndInformation blackLine;
    CVyrImageRasterAndInformation whiteLine;
    MakeLine(blackLine, black, spp, order);
    MakeLine(whiteLine, white, spp, order);
    filter = std::make_unique<CVyrKorrixFilter>(&m.Model());
    ASSERT_TRUE(filter->SetShadingData(blackLine, whiteLine, side));
    CVyrImageRasterAndInformation blackOut;
    CVyrImageRasterAndInformation gainsOut;
    ASSERT_TRUE(filter->GetShadingData(blackOut, gainsOut, side));
    blacks = SamplesOf(blackOut);
    gains = SamplesOf(gainsOut);
  }
  FilterModel m;
  SensorKindScope kind{0};
  std::unique_ptr<CVyrKorrixFilter> filter;
  std::vector<uint16_t> blacks;
  std::vector<uint16_t> gains;
};

TEST_F(ShadingTest, GainsTowardsTheGrayTarget) {
  // White 3000 over black 200 at target 4607: 4607 x 4096 / 2800 = 6739.
  // White equal to black leaves no level: 65535. A level too low for the
  // target (4607 >= 16 x 200) saturates as well.
  Shade({200, 100, 0}, {3000, 100, 200});
  EXPECT_EQ(gains, (std::vector<uint16_t>{6739, 65535, 65535}));
  EXPECT_EQ(blacks, (std::vector<uint16_t>{12, 6, 0}))
      << "a 16-bit black line is kept at a sixteenth of its 12-bit levels";
}

TEST_F(ShadingTest, TheSensorKindAndTheRegistryChooseTheTargets) {
  {
    SensorKindScope newSensor(2);
    Shade({0}, {4096});
    EXPECT_EQ(gains, std::vector<uint16_t>{4557});
  }
  m.SetFilterValue("ShadingTarget.Feeder.Gray", 2048);
  Shade({0}, {4096});
  EXPECT_EQ(gains, std::vector<uint16_t>{2048});
}

TEST_F(ShadingTest, ColourInPixelAndPlaneOrder) {
  Shade({0, 0, 0, 0, 0, 0}, {4096, 4096, 4096, 4096, 4096, 4096}, 3, 0);
  EXPECT_EQ(gains, (std::vector<uint16_t>{4591, 4527, 4485, 4591, 4527, 4485}));
  // Planes R R, G G, B B; a red target of 0 clears the red gains.
  m.SetFilterValue("ShadingTarget.Feeder.Red", 0);
  Shade({0, 0, 0, 0, 0, 0}, {4096, 4096, 4096, 4096, 4096, 4096}, 3, 1);
  EXPECT_EQ(gains, (std::vector<uint16_t>{0, 0, 4527, 4527, 4485, 4485}));
}

TEST_F(ShadingTest, CancelledShadingIsTheIdentity) {
  m.SetFilterValue("CancelShading", 1);
  Shade({300, 17}, {2000, 4000});
  EXPECT_EQ(gains, (std::vector<uint16_t>{4096, 4096}));
  EXPECT_EQ(blacks, (std::vector<uint16_t>{0, 0}));
}

TEST_F(ShadingTest, ABlackLineShorterThanTheWhiteOneTakesNothingOffTheRest) {
  CVyrImageRasterAndInformation black;
  CVyrImageRasterAndInformation white;
  MakeLine(black, {100});
  MakeLine(white, {4196, 4096, 4096});
  CVyrKorrixFilter filter(&m.Model());
  ASSERT_TRUE(filter.SetShadingData(black, white, 1));
  CVyrImageRasterAndInformation blackOut, gainsOut;
  ASSERT_TRUE(filter.GetShadingData(blackOut, gainsOut, 1));
  EXPECT_EQ(SamplesOf(gainsOut), (std::vector<uint16_t>{4607, 4607, 4607}));
  EXPECT_FALSE(filter.SetShadingData(black, white, 2));
}

TEST_F(ShadingTest, TheDebugSwitchWritesTheThreeLines) {
  vyrtest::ImageTempFolder temp;
  m.SetFilterValue("ShadingDebug", 1);
  Shade({200, 0}, {3000, 0});
  auto read = [&](const char* name) {
    std::ifstream file(temp.File(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  EXPECT_EQ(read("ShadingBlackData.log"), "2\r\n200\r\n0\r\n");
  EXPECT_EQ(read("ShadingWhiteData.log"), "2\r\n6739\r\n65535\r\n");
  EXPECT_EQ(read("ShadingWhiteRawData.log"), "2\r\n3000\r\n0\r\n");
}

TEST_F(ShadingTest, RawDataAreStoredAsTheyCame) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation gainsIn;
  MakeLine(gainsIn, {1, 2, 3});
  ASSERT_TRUE(filter.SetShadingRawData(gainsIn, 0, true));
  CVyrImageRasterAndInformation black, gainsOut;
  ASSERT_TRUE(filter.GetShadingData(black, gainsOut, 0));
  EXPECT_EQ(SamplesOf(gainsOut), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(gainsOut.GetWidth(), 0u) << "the line's own record is kept";
  EXPECT_EQ(black.GetSize(), 0u);
  EXPECT_FALSE(filter.SetShadingRawData(gainsIn, 2, false));
}

}  // namespace
