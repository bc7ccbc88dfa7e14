// The parts of the deskew-and-auto-size step that stand without the cut:
// the corners trimmed by the host's margins along the slant (64-bit
// products, so a slant part past 46340 trims as a small one does), a trim
// that would turn the page inside out undone, the slant-removal slice from
// the registry and through the gamma, and the straightened page's results.
#include <gtest/gtest.h>

#include <memory>

#include "common/LogCapture.h"
#include "foundation/log/LogFile.h"
#include "filterbase/FilterTestModel.h"

namespace {

using namespace filtertest;

// Corners of a 1000 x 1400 sheet at (100, 100), in the list order the
// slant gives.
struct Corners {
  // Named members let the expected corners be written without regard to the list order, which
  // changes with the slant.
  VYRPOINT ul{100, 100}, ur{1100, 100}, ll{100, 1500}, lr{1100, 1500};
};

// Fills the list in the order TrimFourPoint takes it, so this and Back must change together. The
// start depends on the slant: x below y begins at the upper left, otherwise at the lower left.
// Equal parts, as in the {0, 0} case, take the second order.
void List(const Corners& c, const VYRPOINT& slant, VYRPOINT (&list)[4]) {
  if (slant.x < slant.y) {
    list[0] = c.ul, list[1] = c.ll, list[2] = c.lr, list[3] = c.ur;
  } else {
    list[0] = c.ll, list[1] = c.lr, list[2] = c.ur, list[3] = c.ul;
  }
}

// Inverse of List. It needs the same slant that List was given, or the corners come back under the
// wrong names.
Corners Back(const VYRPOINT (&list)[4], const VYRPOINT& slant) {
  Corners c;
  if (slant.x < slant.y) {
    c.ul = list[0], c.ll = list[1], c.lr = list[2], c.ur = list[3];
  } else {
    c.ll = list[0], c.lr = list[1], c.ur = list[2], c.ul = list[3];
  }
  return c;
}

void ExpectPoint(const VYRPOINT& found, int32_t x, int32_t y, const char* what) {
  EXPECT_EQ(found.x, x) << what;
  EXPECT_EQ(found.y, y) << what;
}

// Each corner's offset is turned by the slant and divided by the slant's whole-number length,
// dropping the fraction. In the slanted case UR starts from (10, -10): x is (10000 + 1000) / 1004
// = 10 and y is (1000 - 10000) / 1004 = -8, so (1100, 100) becomes (1110, 92).
TEST(TrimFourPoint, MovesTheCornersOutAlongTheSlant) {
  const struct {
    const char* what;
    VYRPOINT slant;
    // Negative values push an edge outward and positive ones pull it inward.
    int32_t move[4];  // -top, -left, -right, -bottom
    VYRPOINT ul, ur, ll, lr;
  } cases[] = {
      {"level, margins 10", {1200, 0}, {-10, -10, -10, -10}, {90, 90}, {1110, 90}, {90, 1510}, {1110, 1510}},
      {"a slant part past 46340", {50000, 0}, {-10, -10, -10, -10}, {90, 90}, {1110, 90}, {90, 1510}, {1110, 1510}},
      {"no slant: offsets unturned", {0, 0}, {-1, -2, -3, -4}, {98, 99}, {1103, 99}, {98, 1504}, {1103, 1504}},
      // L = 1004: UL (-10, -10) turns to ((-10000 + 1000) / 1004, (-1000 - 10000) / 1004) = (-8, -10).
      {"slanted", {1000, 100}, {-10, -10, -10, -10}, {92, 90}, {1110, 92}, {90, 1508}, {1108, 1510}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    VYRPOINT list[4];
    List(Corners{}, test.slant, list);
    // Works in place on the list, so the result is read back from the same array.
    CVyrFilter::TrimFourPoint(list, test.move, test.slant);
    const Corners after = Back(list, test.slant);
    ExpectPoint(after.ul, test.ul.x, test.ul.y, "UL");
    ExpectPoint(after.ur, test.ur.x, test.ur.y, "UR");
    ExpectPoint(after.ll, test.ll.x, test.ll.y, "LL");
    ExpectPoint(after.lr, test.lr.x, test.lr.y, "LR");
  }
}

// The trim is all or nothing: once the moved corners are out of order the old ones return, and the
// log line is the only sign of it.
TEST(TrimFourPoint, AMoveThatTurnsThePageInsideOutIsUndone) {
  Corners thin;
  thin.ul = {100, 0}, thin.ur = {1100, 0}, thin.ll = {100, 5}, thin.lr = {1100, 5};
  const VYRPOINT slant{1200, 0};
  const int32_t move[4] = {0, 0, 0, 10};  // the bottom 10 inward: both lower corners above the top
  VYRPOINT list[4];
  List(thin, slant, list);
  vyrtest::LogCapture log;
  CVyrFilter::TrimFourPoint(list, move, slant);
  const Corners after = Back(list, slant);
  // Applied, the move would give y = 5 - 10 = -5, above the top edge at 0, so 5 shows that the old
  // corner was put back.
  ExpectPoint(after.ll, 100, 5, "LL");
  ExpectPoint(after.lr, 1100, 5, "LR");
  EXPECT_TRUE(log.Contains("TrimFourPoint, trim validity=FALSE"));
}

TEST(TrimFourPoint, OfASlantResultByItsMargins) {
  DETECTSLANTRESULT result;
  result.UpperLeft = {100, 100};
  result.UpperRight = {1100, 100};
  result.LowerLeft = {100, 1500};
  result.LowerRight = {1100, 1500};
  result.SlantVector = {1200, 0};
  // Here positive margins move the corners outward, the opposite sign to TrimFourPoint's move
  // array: left 1 takes x from 100 to 99, bottom 4 takes y from 1500 to 1504.
  CVyrFilter::TrimFourPointOfSlantResult(1, 2, 3, 4, result);  // left, top, right, bottom
  ExpectPoint(result.UpperLeft, 99, 98, "UL");
  ExpectPoint(result.UpperRight, 1103, 98, "UR");
  ExpectPoint(result.LowerRight, 1103, 1504, "LR");
}

// Replaces the gamma conversion with a doubling, so a converted slice can be told from a raw one,
// and keeps the arguments of the latest call.
class GammaFilter : public TestFilter {
 public:
  using TestFilter::TestFilter;
  uint32_t ConvertSliceThroughGamma(uint32_t source, uint32_t side, uint32_t window, uint32_t value) override {
    converted = {source, side, window, value};
    return value * 2;
  }
  std::vector<uint32_t> converted;
};

TEST(SkewfixSlice, FromTheRegistryBelow256AndThroughTheGamma) {
  FilterModel m;
  m.SetWindows(1, 1);
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(10, 10, 8));
  SetKeys(page, 1, 0);
  EXPECT_EQ(GammaFilter(&m.Model()).GetSkewfixSlice(page), 50u);
  m.SetFilterValue("DEBUG_SKEWFIX_SLICE", 300);
  // 300 is not below 256, so the result stays at the 50 returned when no value is set.
  EXPECT_EQ(GammaFilter(&m.Model()).GetSkewfixSlice(page), 50u);
  m.SetFilterValue("DEBUG_SKEWFIX_SLICE", 90);
  GammaFilter filter(&m.Model());
  EXPECT_EQ(filter.GetSkewfixSlice(page), 90u);
  EXPECT_TRUE(filter.converted.empty());
  // The conversion runs only once the page carries this flag; before it, the registry value comes
  // back as it is and the override is not called.
  page.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  EXPECT_EQ(filter.GetSkewfixSlice(page), 180u);
  EXPECT_EQ(filter.converted, (std::vector<uint32_t>{0, 1, 0, 90}));
  EXPECT_TRUE(log.Contains("CVyrFilter::GetDetectSizeSlice, Slice for Skewfix = 180"));
}

class DeskewResults : public ::testing::Test {
 protected:
  // The filter is built in the body so that the model already has its windows.
  DeskewResults() {
    m.SetWindows(1, 1);
    filter = std::make_unique<TestFilter>(&m.Model());
    EXPECT_TRUE(page.CreateImage(1600, 2200, 8));
    page.SetXResolution(200);
    page.SetYResolution(200);
    // Both results must be present on the page, or SetDetectResult refuses.
    DETECTSLANTRESULT slant;
    page.SetDetectSlantResult(&slant);
    AUTOSIZERESULT autoSize;
    // 7 and 8 are marker values, unlike any computed size, so a test can see that they were left
    // alone.
    autoSize.Width = 7;
    autoSize.Length = 8;
    page.SetAutoSizeResult(&autoSize);
  }
  // Declared before the filter, which holds on to the model's address, so the model is destroyed
  // after it.
  FilterModel m;
  std::unique_ptr<TestFilter> filter;
  CVyrImageRasterAndInformation page;
};

// With autoSize the corners span the whole image. With folio the paper sits at the right edge:
// (1600 - 1500) * 6 = 600 units from the left. With neither it starts at the origin.
TEST_F(DeskewResults, ThePaperSizeFormDescribesTheStraightPage) {
  // 1600 x 2200 pixels at 200 dpi: 9600 x 13200 units; the paper 1500 x 2000 pixels: 9000 x 12000.
  const struct {
    bool autoSize, folio;
    VYRPOINT ul, lr;
  } cases[] = {{true, false, {0, 0}, {9600, 13200}}, {false, true, {600, 0}, {9600, 12000}},
               {false, false, {0, 0}, {9000, 12000}}};
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.autoSize << test.folio);
    ASSERT_TRUE(filter->CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(page, 1500, 2000, true, test.autoSize,
                                                                              test.folio));
    const DETECTSLANTRESULT* slant = page.GetDetectSlantResult();
    ASSERT_NE(slant, nullptr);
    ExpectPoint(slant->UpperLeft, test.ul.x, test.ul.y, "UL");
    ExpectPoint(slant->LowerRight, test.lr.x, test.lr.y, "LR");
    // A y of 0 means the page is now level.
    ExpectPoint(slant->SlantVector, 6, 0, "slant");
    const AUTOSIZERESULT* autoSize = page.GetAutoSizeResult();
    EXPECT_EQ(autoSize->UpperLeftX, test.ul.x);
    EXPECT_EQ(autoSize->UpperLeftY, test.ul.y);
    EXPECT_EQ(autoSize->Width, 7);  // kept
    EXPECT_EQ(autoSize->Length, 8);
  }
}

TEST_F(DeskewResults, RefusesWithoutResultsTheDeskewFlagOrAResolution) {
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(page, 1500, 2000, false, true, false));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult called nevertheles bDeskew==false"));
  page.SetXResolution(0);
  EXPECT_FALSE(filter->CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(page, 1500, 2000, true, true, false));
  // Restored so that the next refusal can come only from the missing auto-size result.
  page.SetXResolution(200);
  page.SetAutoSizeResult(nullptr);
  EXPECT_FALSE(filter->CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(page, 1500, 2000, true, true, false));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult, image.IsNullDetectSlantResult() "
                      "|| image.IsNullAutoSizeResult()"));
}

}  // namespace
