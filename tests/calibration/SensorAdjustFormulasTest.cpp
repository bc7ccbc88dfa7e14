// The sensor adjustment's formulas on the numbers that show each: the
// register formulas, the LED power decision's levels, the light-curve
// correction and the averages of a shaded line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestLines.h"
#include "calibration/LightCurveApply.h"
#include "calibration/SensorAdjustFormulas.h"
#include "common/TestSupport.h"
#include "tools/scansim/LightCurveTable.h"

namespace {

using namespace vyrcal;

// The formulas are plain calls on numbers, so one table holds a name, a result and the expected
// value for each, and a single loop compares them. The LED limit is the exception: it changes its
// array in place and has to run before the table is built.
TEST(SensorAdjustFormulas, EachFormulaOnItsCases) {
  struct Case {
    const char* name;
    // Wide enough for register values, unsigned samples and bool results alike; a bool arrives as
    // 1 or 0, which is how the 300 and 600 dpi rows check whether scaling took place.
    int64_t got;
    int64_t expected;
  };
  int32_t scaled[3] = {1200, 800, 600};
  // The three registers add up to 2600 and come out as 1950, each at three quarters, so the ratio
  // between the colours survives the limit.
  const bool scaledAt300 = LimitRegisters(scaled, AvailableLedPower(300));
  int32_t kept[3] = {1200, 800, 600};
  const bool scaledAt600 = LimitRegisters(kept, AvailableLedPower(600));
  // The table copies its values here, so later changes to the arrays would not reach it. Worked
  // rows: the target value is 120 + (2700 - 120) * 95 / 100 = 2571. From 4000 the same rule gives
  // 3806, which the cap cuts to 2611. Gray takes half of that cap with emphasis, 1305, and a third
  // without, 870. The light curve scales only the part above black: 100 + 900 * 8192 / 4096 =
  // 1900.
  const Case cases[] = {
      {"offset: g 0, o 30, minimum 352, target 96", OffsetRegisterFor(30, 0, 352, 96), 65},
      {"offset: a line below the target lowers it", OffsetRegisterFor(30, 0, 96 - 73, 96), 19},
      {"offset: clamped to 255", OffsetRegisterFor(250, 0, 4095, 96), 255},
      {"offset: clamped to 0", OffsetRegisterFor(3, 0, 0, 96), 0},
      {"gain: maximum 2048 to 3072", GainRegisterFor(0, 2048, 3072), 96},
      {"gain: a dark line clamps to 255", GainRegisterFor(0, 0, 3072), 255},
      {"gain: a very bright line clamps to 0", GainRegisterFor(0, 4095, 1000), 0},
      {"gain: from gain 96 the amplification multiplies", GainRegisterFor(96, 3072, 3072), 96},
      {"target value, rate 95", AdjustTargetValue(2700, 120, 95), 2571},
      {"level under the cap", DecidedLightLevel(AdjustTargetValue(2700, 120, 95), false, false), 2571},
      {"level capped", DecidedLightLevel(AdjustTargetValue(4000, 120, 95), false, false), 2611},
      {"gray with emphasis", DecidedLightLevel(4000, true, true), 1305},
      {"gray without options", DecidedLightLevel(4000, true, false), 870},
      {"interpolation to the level", InterpolateRegister(250, 1000, 500, 2000, 1500), 375},
      {"equal reference maxima", InterpolateRegister(250, 1500, 500, 1500, 2611), 0},
      {"300 dpi scales", scaledAt300, 1},
      {"1200 -> 900", scaled[0], 900},
      {"800 -> 600", scaled[1], 600},
      {"600 -> 450", scaled[2], 450},
      {"600 dpi keeps", scaledAt600, 0},
      {"600 dpi keeps 1200", kept[0], 1200},
      {"no power at 400 dpi", AvailableLedPower(400), 0},
      {"light curve 4096 / 4096", LightCurveCorrected(1000, 100, 4096, 4096), 1000},
      {"light curve 8192 / 4096", LightCurveCorrected(1000, 100, 8192, 4096), 1900},
      {"light curve below the black", LightCurveCorrected(50, 100, 8192, 4096), 100},
      {"light curve divisor 0", LightCurveCorrected(1234, 100, 8192, 0), 1234},
      {"light curve: no 32-bit wrap, capped", LightCurveCorrected(65535, 0, 0x10000000u, 4096), 65535},
      {"light curve: 64-bit product in range", LightCurveCorrected(40000, 0, 0x20000u, 0x40000u), 20000},
      {"gray of 3000, 3100, 2900", GrayOfColours(3000, 3100, 2900), 3047},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  // The gray model's rate: the register ratio to x2 at which the dark-
  // corrected response meets (3072 - dark) / 3 on the references' line.
  EXPECT_NEAR(GetRate(250, 500, 1100, 2100, 100, 100, 3072), (990.666 - 0.0) / 2000.0, 1e-3);
  // Both maxima equal their dark values, so the corrected response is 0 at either register. A line
  // without slope has no register to solve for, and the result must be 0 instead of a division by
  // zero.
  EXPECT_EQ(GetRate(250, 500, 100, 100, 100, 100, 3072), 0.0) << "a flat line";
  EXPECT_DOUBLE_EQ(AnaproAmplification(0), 1.0);
}

TEST(SensorAdjustFormulas, AveragesOfALineInBothLayoutsAndOneChannel) {
  VYRBACKGROUNDAVERAGE planes{};
  // Two pixels in line order: both reds first, then both greens, then both blues. Reading them as
  // pixel order would mix the colours and give other averages.
  Line lineOrder(2, 16, 3, LINE_ORDER, {3000, 3000, 3100, 3100, 2900, 2900});
  Make_Average(lineOrder.image, planes);
  EXPECT_EQ(planes.wRed, 3000);
  EXPECT_EQ(planes.wGreen, 3100);
  EXPECT_EQ(planes.wBlue, 2900);
  EXPECT_EQ(planes.wGray, 3047);
  EXPECT_EQ(planes.wBitCount, 16);
  VYRBACKGROUNDAVERAGE pixels{};
  // The same colours interleaved by pixel. The reds 3000 and 3002 average to 3001, which also
  // lifts the gray from 3047 to 3048.
  Line pixelOrder(2, 16, 3, PIXEL_ORDER, {3000, 3100, 2900, 3002, 3100, 2900});
  Make_Average(pixelOrder.image, pixels);
  EXPECT_EQ(pixels.wRed, 3001);
  EXPECT_EQ(pixels.wGray, 3048) << "from red 3001";
  VYRBACKGROUNDAVERAGE gray{};
  // One channel fills only the gray average, (10 + 20 + 33) / 3 = 21, and red stays at its initial
  // 0.
  Line one(3, 16, 1, PIXEL_ORDER, {10, 20, 33});
  Make_Average(one.image, gray);
  EXPECT_EQ(gray.wGray, 21);
  EXPECT_EQ(gray.wRed, 0);
  // Nonzero start values make any write visible, even one that only clears the fields.
  VYRBACKGROUNDAVERAGE untouched{1, 2, 3, 4, 5};
  Line twoLines(2, 16, 1, PIXEL_ORDER, {1, 2, 3, 4}, 2);
  Make_Average(twoLines.image, untouched);
  EXPECT_EQ(untouched.wGray, 1) << "not one line high";
  EXPECT_EQ(untouched.wBitCount, 5);
}

// A white line corrected by the curves of a file.
struct LightCurveLine : ::testing::Test {
  // Must stay declared before the path, whose initializer uses it; members are initialized in
  // order of declaration.
  vyrtest::TempFolder folder;
  std::string path = folder.File("VyrQlmHts78563412.dat");
  CLightCurveAdjustData curves;
  // Sends the curves through a real file, so the reader is tested along with the correction. A
  // failed ASSERT here leaves only this function, not the test that called it.
  void Load(std::vector<scansim::LightCurve> list) {
    scansim::LightCurveTable table;
    table.curves = std::move(list);
    ASSERT_TRUE(scansim::WriteBytesToFile(path, scansim::BuildLightCurveTable(table)));
    ASSERT_TRUE(curves.LoadData(path.c_str()));
  }
  static scansim::LightCurve Curve(uint16_t spp, uint16_t order, std::vector<std::vector<uint32_t>> planes) {
    scansim::LightCurve curve;
    curve.spp = spp;
    curve.order = order;
    curve.bps = 32;
    // Curve values are factors over this divisor: 4096 keeps a sample, 8192 doubles its distance
    // from black.
    curve.divisor = 4096;
    curve.planes = std::move(planes);
    return curve;
  }
  // Copies the bytes out as 16-bit samples; the caller must not ask for more than the image holds.
  static std::vector<uint16_t> Samples(CVyrImageRaster& image, uint32_t count) {
    std::vector<uint16_t> samples(count);
    std::memcpy(samples.data(), image.GetPtr(), 2 * count);
    return samples;
  }
};

TEST_F(LightCurveLine, AGrayDropOutLineTakesTheColourPlaneOfItsColour) {
  // Planes of two values: red doubles, green triples, blue keeps.
  Load({Curve(3, 1, {{8192, 8192}, {12288, 12288}, {4096, 4096}})});
  Line black(2, 16, 1, PIXEL_ORDER, {100, 100});
  Line white(2, 16, 1, PIXEL_ORDER, {1000, 1000});
  white.image.GetImageInfo()->lXResolution = 300;
  // The 2 selects the green plane: 100 + (1000 - 100) * 3 = 2800. The correction is written into
  // the white image itself, reached through its image info.
  EXPECT_TRUE(ApplyLightCurve(curves, *black.image.GetImageInfo(), *white.image.GetImageInfo(), 0, 2, 0));
  EXPECT_EQ(Samples(white.image, 2), (std::vector<uint16_t>{2800, 2800})) << "green's factor 3";
  Line plain(2, 16, 1, PIXEL_ORDER, {1000, 1000});
  plain.image.GetImageInfo()->lXResolution = 300;
  // With 0 in place of the 2 no colour plane is selected, and the three-plane curve is refused and
  // the samples stay at 1000.
  EXPECT_FALSE(ApplyLightCurve(curves, *black.image.GetImageInfo(), *plain.image.GetImageInfo(), 0, 0, 0))
      << "a plain gray line needs a gray curve";
  EXPECT_EQ(Samples(plain.image, 2), (std::vector<uint16_t>{1000, 1000}));
}

TEST_F(LightCurveLine, ALineWiderThanTheCurveKeepsItsLastPixels) {
  // The curve has two entries for a line of six pixels, so two samples become 100 + 900 * 2 = 1900
  // and the other four must stay at 1000.
  Load({Curve(1, 1, {{8192, 8192}})});
  Line black(6, 16, 1, PIXEL_ORDER, {100, 100, 100, 100, 100, 100});
  Line white(6, 16, 1, PIXEL_ORDER, {1000, 1000, 1000, 1000, 1000, 1000});
  white.image.GetImageInfo()->lXResolution = 300;
  EXPECT_TRUE(ApplyLightCurve(curves, *black.image.GetImageInfo(), *white.image.GetImageInfo(), 0, 0, 0));
  EXPECT_EQ(Samples(white.image, 6), (std::vector<uint16_t>{1900, 1900, 1000, 1000, 1000, 1000}));
  white.image.GetImageInfo()->lXResolution = 600;
  EXPECT_FALSE(ApplyLightCurve(curves, *black.image.GetImageInfo(), *white.image.GetImageInfo(), 0, 0, 0))
      << "another resolution";
  EXPECT_FALSE(ApplyLightCurve(curves, *black.image.GetImageInfo(), *white.image.GetImageInfo(), 1, 0, 0))
      << "another side";
}

}  // namespace
