// The Korrix band filter's internal gamma: the window's brightness and
// contrast read as the scanner reads them, text enhancement, the curve the
// page needs, the filter modes, one table per page side kept for its later
// bands, the "GammaData" dump, and the depths it cannot map.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/image/ImageTempFolder.h"
#include "imageops/libraries/PixTestSupport.h"
#include "settings/VyrGammaTable.h"

namespace {

using namespace filtertest;

// The settings' own table for the parameters.
std::vector<uint8_t> Curve(int32_t brightness, int32_t contrast, uint32_t mode, uint32_t picture = 0,
                           uint32_t feedingType = 0) {
  // The structure takes the mode last, while this helper takes it third so that picture and
  // feeding type can be left at 0. Keep the two orders apart when adding a parameter.
  GAMMATABLEPARAMETER parameter{brightness, contrast, picture, feedingType, mode};
  std::vector<uint8_t> table(256);
  EXPECT_TRUE(CVyrSetting::CreateGammaTable(table.data(), 256, &parameter));
  return table;
}

// A 16 x 16 gray page holding every level once.
void Ramp(CVyrImageRasterAndInformation& page, int32_t feedingType = 0) {
  // Because byte i of the page holds level i, the mapped page is the lookup table itself, and
  // tests can compare its bytes with a Curve directly.
  MakeImage(page, 16, 16, 8);
  std::iota(page.GetPtr(), page.GetPtr() + 256, uint8_t{0});
  SetKeys(page, 0, 0, feedingType);
}

// One filter lives through a whole test, so a table it keeps for a page side is still there at the
// next call. The tests on bands depend on this.
struct KorrixInternalGamma : ::testing::Test {
  void SetUp() override { m.SetWindows(1, 1); }
  void SetWindow(uint32_t brightness, uint32_t contrast) {
    m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, brightness);
    m.SetWindowField(D, F, 0, CVyrWindowData::Contrast, contrast);
  }
  // The ramp through the internal gamma as GRC calls it.
  std::vector<uint8_t> Mapped(uint32_t required = GRAY_GAMMA_PROCESSED, uint32_t status = COMPLETE_IMAGE) {
    // The page is new on each call, so whatever carries over from one call to the next is held by
    // the filter and not by the image.
    CVyrImageRasterAndInformation page;
    Ramp(page);
    EXPECT_TRUE(filter.InternalGamma(page, status, 1, D, required));
    return Bytes(page);
  }
  // The model has to be declared before the filter, since members are initialised in this order
  // and the filter is built from the model.
  FilterModel m;
  CVyrKorrixFilter filter{&m.Model()};
};

TEST(KorrixInternalGammaLevels, BrightnessAndContrastAsTheScannerReadsThem) {
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaBrightnessOf(0), 128);
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaBrightnessOf(200), 200);
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaBrightnessOf(300), 255);
  // Zero means unset and gives the middle level 4; the formula 1 + contrast * 7 / 255 would have
  // given 1.
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaContrastOf(0), 4);
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaContrastOf(255), 7) << "8, clamped";
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaContrastOf(36), 1) << "1 + 252 / 255";
  // 128 * 7 is 896, and 896 / 255 is 3 in whole numbers, so the result is 4, the same as for an
  // unset contrast.
  EXPECT_EQ(CVyrKorrixFilter::InternalGammaContrastOf(128), 4);
}

TEST_F(KorrixInternalGamma, AnUnsetWindowTakesTheNeutralCurve) {
  SetWindow(0, 0);
  EXPECT_EQ(Mapped(), Curve(128, 4, 2));
}

TEST_F(KorrixInternalGamma, TheCurveFollowsTheGammaThePageNeeds) {
  SetWindow(150, 200);
  const struct {
    uint32_t required;
    // The last case, 7, is none of the three named gammas and falls back to mode 0.
    uint32_t mode;
  } cases[] = {{DITHER_GAMMA_PROCESSED, 1}, {GRAY_GAMMA_PROCESSED, 2}, {COLOR_GAMMA_PROCESSED, 5}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.required);
    // A contrast of 200 becomes level 6: 1400 / 255 is 5, plus 1. Each pass counts as a complete
    // image, so the table is built anew for every mode.
    EXPECT_EQ(Mapped(c.required), Curve(150, 200 * 7 / 255 + 1, c.mode));
  }
}

TEST_F(KorrixInternalGamma, TextEnhancementUsesTheNeutralLevels) {
  SetWindow(40, 250);
  // The window's 40 and 250 are far from neutral, so a filter that still read them would give a
  // visibly different curve.
  m.Driver().nTextEnhancement = 1;
  EXPECT_EQ(Mapped(), Curve(128, 4, 2));
}

TEST_F(KorrixInternalGamma, TheFilterModeReplacesTheCurve) {
  SetWindow(90, 60);
  const struct {
    uint32_t filterMode;
    // Filter modes 1 and 2 select curve modes 0 and 1, although the page asks for the gray gamma,
    // which would be mode 2. Modes 3 and 9 drop the curve, but brightness and contrast still count
    // for the first two.
    int32_t curveMode;  // -1: the identity
  } cases[] = {{1, 0}, {2, 1}, {3, -1}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filterMode);
    m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::FilterModeFront, c.filterMode);
    std::vector<uint8_t> expected(256);
    if (c.curveMode < 0) {
      std::iota(expected.begin(), expected.end(), uint8_t{0});
    } else {
      expected = Curve(90, 60 * 7 / 255 + 1, static_cast<uint32_t>(c.curveMode));
    }
    // With a filter mode set, the top entry is forced to 255 whatever the curve gives there, so
    // full white stays full white.
    expected[255] = 255;
    vyrtest::LogCapture log;
    EXPECT_EQ(Mapped(), expected);
    EXPECT_TRUE(log.Contains("FilterMode is " + std::to_string(c.filterMode)));
  }
}

TEST_F(KorrixInternalGamma, AMiddleBandKeepsTheFirstBandsTable) {
  SetWindow(60, 0);
  const std::vector<uint8_t> first = Mapped(GRAY_GAMMA_PROCESSED, FIRST_BAND);
  EXPECT_EQ(first, Curve(60, 4, 2));
  // The window changes in the middle of the page. Later bands must ignore that, or the page would
  // show a step in brightness where two bands meet.
  SetWindow(220, 0);
  EXPECT_EQ(Mapped(GRAY_GAMMA_PROCESSED, MIDDLE_BAND), first);
  EXPECT_EQ(Mapped(GRAY_GAMMA_PROCESSED, LAST_BAND), first);
  EXPECT_EQ(Mapped(GRAY_GAMMA_PROCESSED, COMPLETE_IMAGE), Curve(220, 4, 2)) << "a new page builds anew";
}

// A band of another depth whose table cannot be made leaves the side with
// no table: the next band builds one for its own depth rather than
// running through tables sized for the failed one.
TEST_F(KorrixInternalGamma, AFailedRebuildLeavesNoTableForTheNextBand) {
  SetWindow(60, 0);
  const std::vector<uint8_t> first = Mapped(GRAY_GAMMA_PROCESSED, FIRST_BAND);
  CVyrImageRasterAndInformation colour;
  MakeImage(colour, 16, 4, 24);
  SetKeys(colour, 0, 0, 3);  // no feeding type 3: no curve
  // A middle band would normally reuse the stored table, but 24 bits do not match the 8-bit one,
  // so a rebuild is tried and fails on the feeding type.
  EXPECT_FALSE(filter.InternalGamma(colour, MIDDLE_BAND, 1, D, GRAY_GAMMA_PROCESSED));
  // The window still says 60, so the table built anew for this band equals the first one.
  EXPECT_EQ(Mapped(GRAY_GAMMA_PROCESSED, MIDDLE_BAND), first);
}

TEST_F(KorrixInternalGamma, AColourPageMapsEveryPlane) {
  SetWindow(170, 0);
  CVyrImageRasterAndInformation page;
  MakeImage(page, 16, 4, 24);
  SetKeys(page, 0, 0);
  const std::vector<uint8_t> before = Bytes(page);
  ASSERT_TRUE(filter.InternalGamma(page, COMPLETE_IMAGE, 1, D, COLOR_GAMMA_PROCESSED));
  const std::vector<uint8_t> curve = Curve(170, 4, 5);
  const std::vector<uint8_t> after = Bytes(page);
  // This page is not a ramp, so each byte is looked up by its old value. All three planes share
  // one curve, here mode 5 for colour.
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], curve[before[i]]) << i;
}

// A depth the table cannot serve is not an error: the step returns true, leaves the page alone and
// says so in the log. A curve that cannot be made, by contrast, fails the step.
TEST_F(KorrixInternalGamma, DepthsWithoutAnEntryPerSamplePassUnchanged) {
  SetWindow(200, 0);
  for (int32_t bits : {1, 16, 48}) {
    SCOPED_TRACE(bits);
    CVyrImageRasterAndInformation page;
    MakeImage(page, 16, 4, bits);
    SetKeys(page, 0, 0);
    const std::vector<uint8_t> before = Bytes(page);
    vyrtest::LogCapture log;
    EXPECT_TRUE(filter.InternalGamma(page, COMPLETE_IMAGE, 1, D, GRAY_GAMMA_PROCESSED));
    EXPECT_EQ(Bytes(page), before);
    EXPECT_TRUE(
        log.Contains("CVyrKorrixFilter::InternalGamma, no curve for " + std::to_string(bits) + " bits per pixel"));
  }
}

TEST_F(KorrixInternalGamma, CurvesTheSettingsCannotMakeFailTheStep) {
  CVyrImageRasterAndInformation page;
  Ramp(page, 3);  // no feeding type 3
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.InternalGamma(page, COMPLETE_IMAGE, 1, D, GRAY_GAMMA_PROCESSED));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::InternalGamma, CreateGammaTable failed"));
  EXPECT_EQ(Bytes(page), before);
}

TEST_F(KorrixInternalGamma, ALibraryWithoutTheLookupFailsTheStep) {
  // The scope has to exist before the call that loads the library. The feeding type is valid here,
  // so the logged line shows that the library and not the curve stopped the step.
  pixtest::FixtureScope scope("pixnogammafuncex");
  CVyrImageRasterAndInformation page;
  Ramp(page);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.InternalGamma(page, COMPLETE_IMAGE, 1, D, GRAY_GAMMA_PROCESSED));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::InternalGamma, the gamma library could not be loaded"));
}

TEST_F(KorrixInternalGamma, GammaDebugWritesTheTable) {
  vyrtest::ImageTempFolder temp;
  m.SetFilterValue("GammaDebug", 1);
  SetWindow(180, 0);
  // The fixture's own filter was built before GammaDebug was set, so a new one is made that sees
  // the value from the start.
  CVyrKorrixFilter debugging(&m.Model());
  CVyrImageRasterAndInformation page;
  Ramp(page);
  ASSERT_TRUE(debugging.InternalGamma(page, COMPLETE_IMAGE, 1, D, GRAY_GAMMA_PROCESSED));
  // Binary mode keeps the carriage returns, which text mode on Windows would drop before the
  // comparison.
  std::ifstream file(temp.File("GammaData"), std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The dump is a title, the number of entries and then one decimal value per line, 258 lines in
  // all, each ended by CR LF.
  std::string expected = "trace gamma data\r\n256\r\n";
  for (uint8_t value : Curve(180, 4, 2)) expected += std::to_string(value) + "\r\n";
  EXPECT_EQ(text, expected);
}

// A picture flag or a feeding type the settings have no curve family for
// is named in the log and fails the step with the page as it was.
TEST_F(KorrixInternalGamma, APictureFlagOrFeedingTypeWithoutAFamilyIsNamed) {
  const struct {
    int32_t picture;
    int32_t feedingType;
    const char* line;
  } cases[] = {
      {2, 0, "CVyrSetting::CreateGammaTable, invalid picture flag(2)"},
      {0, 3, "CVyrSetting::CreatePictureOffGammaTable, invalid feeding type flag(3)"},
      {1, 3, "CVyrSetting::CreatePictureOnGammaTable, invalid feeding type(3)"},
  };
  // Feeding type 3 fails with the picture flag at 0 and at 1, but a different function names it
  // each time. Flag 2 is refused before the feeding type matters.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture) + " " + std::to_string(c.feedingType));
    m.Driver().nPictureMode = static_cast<uint32_t>(c.picture);
    CVyrKorrixFilter korrix(&m.Model());
    CVyrImageRasterAndInformation page;
    Ramp(page, c.feedingType);
    const std::vector<uint8_t> before = Bytes(page);
    vyrtest::LogCapture log;
    EXPECT_FALSE(korrix.InternalGamma(page, COMPLETE_IMAGE, 1, D, GRAY_GAMMA_PROCESSED));
    EXPECT_TRUE(log.Contains(c.line));
    // Two lines are expected per failure: the settings name the cause, and the filter then reports
    // that its step failed.
    EXPECT_TRUE(log.Contains("CVyrKorrixFilter::InternalGamma, CreateGammaTable failed"));
    EXPECT_EQ(Bytes(page), before);
  }
}

}  // namespace
