// Automatic colour through the product with the host's sensitivity of the
// colour decision: the product builds the scanner family's threshold table
// of that level (how far the channels must spread at each brightness for a
// pixel to count as colour) and the detector decides by it. Forms whose
// two rules are a muted tint (brightest channel 140, spread 34) on a
// colour window tell the table apart from the plain threshold: level 4's
// table asks a spread above 30 at 140, level 5's above 38, the plain
// threshold of the default sensitivity above 56. Only level 4 may find the
// rules colour; the other batches deliver the form in gray.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;

// Brightest channel 140, darkest 106.
constexpr scansim::Rgb kMutedTint{140, 106, 106};

struct SensitivityCase {
  const char* name;
  uint32_t sensitivity;
  uint32_t bitsPerPixel;  // of every delivered page
};

BatchSpec SpecOf(const SensitivityCase& c) {
  BatchSpec spec;
  spec.sheets = 2;
  spec.bitsPerPixel = 24;
  spec.resolution = 300;
  spec.widthMm = 210;
  spec.heightMm = 60;
  spec.forms = true;
  spec.formColours.red = kMutedTint;
  spec.formColours.blue = kMutedTint;
  spec.autoColor = true;
  spec.colourOrGraySensitivity = c.sensitivity;
  return spec;
}

struct AutoColourThresholds : endtoend::ProductFixture, ::testing::WithParamInterface<SensitivityCase> {};

TEST_P(AutoColourThresholds, TheTableOfTheHostsLevelDecidesWhetherTheTintIsColour) {
  const SensitivityCase& c = GetParam();
  const BatchSpec spec = SpecOf(c);
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<uint32_t> depths;
  const vyrhost::BatchOutcome outcome =
      batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { depths.push_back(scanned.page.bitsPerPixel); });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(depths, std::vector<uint32_t>(spec.sheets, c.bitsPerPixel));
}

const SensitivityCase kSensitivityCases[] = {
    {"Level4TableFindsColour", 4, 24},
    {"Level5TableFindsGray", 5, 8},
    // No level: the builder has no table, the plain threshold stays.
    {"DefaultThresholdFindsGray", 0, 8},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, AutoColourThresholds, ::testing::ValuesIn(kSensitivityCases),
                         [](const ::testing::TestParamInfo<SensitivityCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
