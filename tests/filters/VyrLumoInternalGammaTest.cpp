// The Lumo family's internal gamma: the window's brightness and contrast
// as the library's straight curve, one table per side, reached from the
// GRC step; the Korrix band filter's own curve replaces it there.
#include <gtest/gtest.h>

#include <vector>

#include "filterbase/FilterTestModel.h"
#include "filters/VyrKorrixFilter.h"
#include "filters/VyrLumoFilter.h"
#include "imageops/libraries/PixTestSupport.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace {

using namespace filtertest;

TEST(LumoInternalGamma, TheContrastLevelOfAWindow) {
  EXPECT_EQ(CVyrLumoFilter::ContrastLevelOf(128), 4) << "(768 + 128) / 255 + 1";
  EXPECT_EQ(CVyrLumoFilter::ContrastLevelOf(255), 7);
  EXPECT_EQ(CVyrLumoFilter::ContrastLevelOf(10), 1);
  EXPECT_EQ(CVyrLumoFilter::ContrastLevelOf(0), 4);
}

// A gray page through GRC on a gray window the scanner sent without a
// curve: the internal gamma lifts it by the brightness above 128.
template <class Filter>
std::vector<uint8_t> GrayPageThroughGrc(FilterModel& m, uint32_t brightness, uint32_t contrast, uint32_t side = F) {
  m.SetWindows(1, 1);
  m.SetWindowField(D, side, 0, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray);
  m.SetWindowField(D, side, 0, CVyrWindowData::Brightness, brightness);
  m.SetWindowField(D, side, 0, CVyrWindowData::Contrast, contrast);
  Filter filter(&m.Model());
  filter.SetWindowCount(1, 1);
  CVyrImageRasterAndInformation page;
  MakeImage(page, 16, 16, 8);
  for (uint32_t i = 0; i < 256; ++i) page.GetPtr()[i] = static_cast<uint8_t>(i);
  SetKeys(page, static_cast<int32_t>(side), 0);
  EXPECT_TRUE(filter.GRC(page, COMPLETE_IMAGE, 1, 0, side));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_GRC), uint32_t{VYR_PROCESS_DONE});
  return std::vector<uint8_t>(page.GetPtr(), page.GetPtr() + page.GetSize());
}

// The library's own curve for the same settings.
std::vector<uint8_t> LibraryCurve(int32_t brightness, int32_t level) {
  pixtest::PixModule pix(pixtest::ShippedLibrary());
  std::vector<uint8_t> table(256);
  EXPECT_EQ(pix.Bind<PFN_GetGammaData>("GetGammaData")(table.data(), 256, 8, kVyrPixGammaKindGray, brightness, level),
            uint32_t{VYRPIX_OK});
  return table;
}

TEST(LumoInternalGamma, AGrayPageTakesTheWindowsCurve) {
  FilterModel m;
  EXPECT_EQ(GrayPageThroughGrc<CVyrLumoFilter>(m, 148, 128), LibraryCurve(20, 4));
  FilterModel steep;
  EXPECT_EQ(GrayPageThroughGrc<CVyrLumoFilter>(steep, 128, 255, B), LibraryCurve(0, 7));
}

// The Korrix family replaces the straight curve by the scanner's own:
// GRC reaches the settings' curve of the window's levels.
TEST(LumoInternalGamma, AKorrixPageGetsTheScannersCurve) {
  FilterModel m;
  GAMMATABLEPARAMETER parameter{100, 10 * 7 / 255 + 1, 0, 0, 2};
  std::vector<uint8_t> scanners(256);
  ASSERT_TRUE(CVyrSetting::CreateGammaTable(scanners.data(), 256, &parameter));
  const std::vector<uint8_t> page = GrayPageThroughGrc<CVyrKorrixFilter>(m, 100, 10);
  EXPECT_EQ(page, scanners);
  EXPECT_NE(page, LibraryCurve(-28, 1));
}

TEST(LumoInternalGamma, LineArtGoesOnWithoutACurve) {
  FilterModel m;
  m.SetWindows(1, 1);
  CVyrLumoFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakeImage(page, 16, 4, 1);
  SetKeys(page, 0, 0);
  const std::vector<uint8_t> before(page.GetPtr(), page.GetPtr() + page.GetSize());
  EXPECT_TRUE(filter.InternalGamma(page, COMPLETE_IMAGE, 1, 0, SIMPLE_BINARY_GAMMA_PROCESSED));
  EXPECT_EQ(std::vector<uint8_t>(page.GetPtr(), page.GetPtr() + page.GetSize()), before);
}

}  // namespace
