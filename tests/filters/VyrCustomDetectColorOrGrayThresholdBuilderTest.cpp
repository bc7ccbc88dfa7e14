// The Korrix colour-or-gray threshold table: its entries for the sensor
// versions, the dark end that keeps its index, the refusals that leave the
// table as it was, and the band filter's hooks that pick the version.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filters/KorrixTestSupport.h"
#include "filters/VyrCustomDetectColorOrGrayThresholdBuilder.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/SampleSheets.h"

namespace {

using Builder = CVyrCustomDetectColorOrGrayThresholdBuilder;

// A function that returns a value cannot use the ASSERT macros, so a refusal is only recorded here
// and the caller goes on with a table full of 0xEE.
std::vector<uint8_t> Table(uint32_t level, uint32_t version) {
  std::vector<uint8_t> table(256, 0xEE);
  Builder builder(level, version);
  EXPECT_TRUE(builder.BuildThresholdTable(table.data(), 256));
  return table;
}

TEST(KorrixThresholds, LevelFourForBothSensorModels) {
  const std::vector<uint8_t> older = Table(4, 0);
  EXPECT_EQ(older[40], 11);
  EXPECT_EQ(older[100], 21);
  EXPECT_EQ(older[255], 92);
  const std::vector<uint8_t> newer = Table(4, 1);
  EXPECT_EQ(newer[40], 11);
  EXPECT_EQ(newer[100], 23);
  EXPECT_EQ(newer[255], 100);
}

TEST(KorrixThresholds, TheDarkEndKeepsItsIndex) {
  const std::vector<uint8_t> table = Table(4, 0);
  // Level 4 is shown to leave the index only above 24; at 40 the entry is already down to 11.
  for (uint32_t i = 0; i <= 24; ++i) EXPECT_EQ(table[i], i) << i;
  for (uint32_t i = 1; i < 256; ++i) EXPECT_LE(table[i], i) << "never above the level itself: " << i;
}

TEST(KorrixThresholds, AHigherLevelAllowsMoreSpread) {
  const std::vector<uint8_t> low = Table(1, 0);
  const std::vector<uint8_t> high = Table(7, 0);
  EXPECT_LT(low[200], high[200]);
}

// Version 0 refuses level 0, as the cases below show; version 1 reads it as the highest level.
TEST(KorrixThresholds, TheNewerSensorTakesLevelZeroAsSeven) { EXPECT_EQ(Table(0, 1), Table(7, 1)); }

TEST(KorrixThresholds, RefusalsLeaveTheTable) {
  const struct {
    // The length must be exactly 256 and the level 1 to 7. Level 0 with version 1 is missing from
    // the list because it is accepted.
    uint32_t level, version, length;
  } cases[] = {{4, 0, 255}, {4, 0, 257}, {0, 0, 256}, {8, 0, 256}, {8, 1, 256}};
  for (const auto& c : cases) {
    // The three numbers are packed into one that differs for each case: level 8, version 1, length
    // 256 reads 11056.
    SCOPED_TRACE(c.level * 100 + c.version * 10000 + c.length);
    // The buffer is longer than the largest length tried, so a write at entry 256 would land
    // inside it and be seen.
    std::vector<uint8_t> table(300, 0xEE);
    Builder builder(c.level, c.version);
    EXPECT_FALSE(builder.BuildThresholdTable(table.data(), c.length));
    EXPECT_EQ(table, std::vector<uint8_t>(300, 0xEE));
  }
}

TEST(KorrixThresholds, TheCoefficientsOfTheLevels) {
  // The level is passed to GetCoefficient, so the one given to the constructor does not matter
  // here. Levels outside 1 to 7 give 0.
  Builder builder(1, 0);
  EXPECT_DOUBLE_EQ(builder.GetCoefficient(1), 0.001);
  EXPECT_DOUBLE_EQ(builder.GetCoefficient(4), 0.126);
  EXPECT_DOUBLE_EQ(builder.GetCoefficient(7), 0.3);
  EXPECT_DOUBLE_EQ(builder.GetCoefficient(0), 0.0);
  EXPECT_DOUBLE_EQ(builder.GetCoefficient(8), 0.0);
}

TEST(KorrixThresholds, TheHooksNameTheSensorVersion) {
  const struct {
    uint32_t kind;  // korrixtest::SensorKindScope: 1 is version 2, 2 version 3
    uint32_t version;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The scope has to stand before the filter is built and last until the checks are done, since
    // the hook reads the sensor kind in force.
    korrixtest::SensorKindScope kind(c.kind);
    filtertest::FilterModel m;
    m.SetWindows(1, 1);
    CVyrKorrixFilter filter(&m.Model());
    EXPECT_EQ(CVyrKorrixFilter::GetThresholdSensorVersion(), c.version);
    vyrtest::LogCapture log;
    // Both calls fail for want of a detector, yet the version they chose is logged, and that is
    // what the test reads.
    EXPECT_FALSE(filter.SetColorOrGrayParameter(0, 0, 4, 0)) << "no detector to take the table";
    EXPECT_FALSE(filter.SetColorOrGrayParameterWithGamma(0, 0, 4, 0));
    EXPECT_TRUE(
        log.Contains("CVyrKorrixFilter::SetColorOrGrayParameter sensor version = " + std::to_string(c.version)));
    EXPECT_TRUE(log.Contains("CVyrKorrixFilter::SetColorOrGrayParameterWithGamma sensor version = " +
                             std::to_string(c.version)));
  }
}

TEST(KorrixThresholds, AutomaticColourDecidesWithTheFamilysTable) {
  pixtest::PixFaultLibrary pix;
  filtertest::FilterModel m;
  m.SetWindows(1, 1);
  m.Driver().nAutoColor = 0x800001;
  constexpr uint32_t kOffsetSensitivity = 72;  // the window's level
  // Level 4 goes into the window's record, so the table must be the one Table(4, 0) builds. No
  // SensorKindScope is set here, hence version 0.
  m.SetRecordWord(filtertest::D, filtertest::F, 0, kOffsetSensitivity, 4);
  CVyrKorrixFilter filter(&m.Model());
  filter.SetWindowCount(1, 1);
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, scansim::MakeSheet(scansim::SheetKind::GlyphText, 100, 80, 300, false, 3));
  filtertest::SetKeys(page, 0, 0);
  ASSERT_TRUE(filter.RunStep(ProcessList_DetectColorGray, page, 0));
  VYRPIXCOLORMODE record;
  ASSERT_EQ(pix.LastCall("DetectColorMode", &record), 1u);
  EXPECT_EQ(record.pColor->dwThresholdKind, kVyrPixThresholdTable);
  const std::vector<uint8_t> expected = Table(4, 0);
  // The whole table is compared as it reached the library, which covers the way from the record
  // through the filter to the call.
  EXPECT_EQ(std::vector<uint8_t>(record.pColor->byThreshold, record.pColor->byThreshold + 256), expected);
}

}  // namespace
