// The facts the per-image questions read of an image: results present or
// absent, format and the four step states.
#include <gtest/gtest.h>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "settings/VyrImageSetting.h"

namespace {

// The step numbers are handed in by the caller. 6 is not among them, and the second test relies on
// that.
constexpr VyrImageStepIds kSteps = {3, 4, 5, 9};

// Create is not called and no record is set, so each fact has to fall back to zero.
// hasResolutionResult is what tells a missing result from a stored resolution of 0.
TEST(ImageFacts, MissingRecordsReadAsZero) {
  CVyrImageRasterAndInformation image;
  const VyrImageFacts facts = CVyrImageSetting::FactsOf(image, kSteps);
  EXPECT_EQ(facts.nSide, 0);
  EXPECT_EQ(facts.nWindowID, 0);
  EXPECT_EQ(facts.nfeedingType, 0);
  EXPECT_EQ(facts.nImageMode, 0);
  EXPECT_FALSE(facts.hasResolutionResult);
  EXPECT_EQ(facts.ResultDPI, 0);
}

// Fills every record with values other than the defaults, so a fact that is not copied shows up as
// a mismatch.
TEST(ImageFacts, ReadsResultsFormatAndTheNamedSteps) {
  CVyrImageRasterAndInformation image;
  ASSERT_TRUE(image.Create());
  ADDITIONALIMAGEINFORMATION info{};
  // Each record carries its own size, which is filled in before the record is handed over.
  info.cbSize = sizeof(info);
  info.nSide = 1;
  info.nWindowID = 2;
  info.nfeedingType = 2;
  image.SetAdditionalImageInformation(&info);
  COLORORGRAYRESULT colorOrGray{};
  colorOrGray.cbSize = sizeof(colorOrGray);
  colorOrGray.nImageMode = 102;
  image.SetColorOrGrayResult(&colorOrGray);
  RESOLUTIONRESULT resolution{};
  resolution.cbSize = sizeof(resolution);
  resolution.ResultDPI = 150;
  image.SetResolutionResult(&resolution);
  ASSERT_TRUE(image.SetBps(8));
  ASSERT_TRUE(image.SetSpp(3));
  image.SetProcessFlag(kSteps.detectColorGray, 1);
  // State 2 shows that the states are passed on as numbers and not reduced to done or not done.
  image.SetProcessFlag(kSteps.detectGrayBinary, 2);
  image.SetProcessFlag(kSteps.detectResolution, 1);
  image.SetProcessFlag(kSteps.deskewAndAutoSizeCut, 0);
  image.SetProcessFlag(6, 1);  // a step that is not asked about

  const VyrImageFacts facts = CVyrImageSetting::FactsOf(image, kSteps);
  EXPECT_EQ(facts.nSide, 1);
  EXPECT_EQ(facts.nWindowID, 2);
  EXPECT_EQ(facts.nfeedingType, 2);
  EXPECT_EQ(facts.nImageMode, 102);
  EXPECT_TRUE(facts.hasResolutionResult);
  EXPECT_EQ(facts.ResultDPI, 150);
  EXPECT_EQ(facts.bitsPerSample, 8u);
  EXPECT_EQ(facts.samplesPerPixel, 3u);
  EXPECT_EQ(facts.stateDetectColorGray, 1u);
  EXPECT_EQ(facts.stateDetectGrayBinary, 2u);
  EXPECT_EQ(facts.stateDetectResolution, 1u);
  EXPECT_EQ(facts.stateDeskewAndAutoSizeCut, 0u);
}

}  // namespace
