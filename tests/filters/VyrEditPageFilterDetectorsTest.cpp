// The page filter's detectors: the blank-page count and decision (the
// software count, the scanner's counts, the threshold's edge, the speed
// mode of the side that counts), the text orientation with its retry on a
// reduced copy, and the band steps a page list may name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/LogCapture.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/PageFilterTestSupport.h"
#include "imageops/libraries/BlankSkipThresh.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using namespace pagetest;
namespace ff = filterfields;

// The detect type of counts the filter made itself, as opposed to
// BlankSkipThresh::kCountsFromScanner.
constexpr uint32_t kCountedHere = 0;

// A gray or colour page of a simulated sheet, for side 0, window 0.
std::unique_ptr<CVyrImageRasterAndInformation> PageOf(const scansim::SheetImage& sheet) {
  std::unique_ptr<CVyrImageRasterAndInformation> page(
      NewPage(static_cast<int32_t>(sheet.width), static_cast<int32_t>(sheet.height),
              static_cast<int32_t>(sheet.samplesPerPixel * 8), static_cast<int32_t>(sheet.resolution),
              static_cast<int32_t>(sheet.resolution)));
  for (uint32_t y = 0; y < sheet.height; ++y) {
    // Copied line by line, because the page's line size need not equal the sheet's. The offset is
    // formed in 64 bits for tall pages.
    std::copy(sheet.Line(y), sheet.Line(y) + sheet.BytesPerLine(), page->GetPtr() + uint64_t{y} * page->GetLineSize());
  }
  return page;
}

struct DetectorsTest : ::testing::Test {
  void SetUp() override { PrepareModel(m); }
  void AskBlankPage(uint32_t intensity, uint32_t side = F) {
    // Detection needs both the bit and an intensity above 0; an intensity of 0 leaves the page
    // undecided.
    m.SetRecordWord(D, side, 0, ff::kFlags16.offset, ff::kDetectBlankPaperBit);
    m.SetRecordWord(D, side, 0, ff::kIntensityOfDetectBlankPaper.offset, intensity);
  }
  // A page whose every byte is `value`.
  static std::unique_ptr<CVyrImageRasterAndInformation> Plain(int32_t width, int32_t height, int32_t bpp,
                                                              uint8_t value, int32_t dpi = 300) {
    std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(width, height, bpp, dpi, dpi));
    // Fills the whole buffer and not just the visible pixels, so a 1-bit page can be given 0 or
    // 0xFF as well.
    std::fill(page->GetPtr(), page->GetPtr() + page->GetSize(), value);
    return page;
  }
  // Counts as the preprocess stage stores the scanner's.
  static void ScannerCounts(CVyrImageRasterAndInformation& page, int32_t x, int32_t y) {
    BLANKPAGERESULT counts;
    counts.NumberOfChangePointX = x;
    counts.NumberOfChangePointY = y;
    // This type selects the scanner's threshold curves. With the detection flag set as done below,
    // the step skips its own count and goes on to the decision, whose flag stays clear.
    counts.BlankPageDetectType = static_cast<int32_t>(BlankSkipThresh::kCountsFromScanner);
    page.SetBlankPageResult(&counts);
    page.SetProcessFlag(ProcessList_BlankPageDetection, VYR_PROCESS_DONE);
  }
  FilterModel m;
};

// Corners in pixels at 300 dpi, given in 1/1200 inch.
void SetCorners(CVyrImageRasterAndInformation& page, VYRPOINT ul, VYRPOINT ur, VYRPOINT ll, VYRPOINT lr) {
  DETECTSLANTRESULT corners;
  // At 300 dpi a pixel is 1200 / 300 = 4 units, so {10, 20} is stored as {40, 80}. The helper fits
  // pages of that resolution only.
  corners.UpperLeft = {ul.x * 4, ul.y * 4};
  corners.UpperRight = {ur.x * 4, ur.y * 4};
  corners.LowerLeft = {ll.x * 4, ll.y * 4};
  corners.LowerRight = {lr.x * 4, lr.y * 4};
  page.SetDetectSlantResult(&corners);
}

// ------------------------------------------------------------ blank page

TEST_F(DetectorsTest, TheSoftwareCountTellsAWhitePageFromAStripedOne) {
  AskBlankPage(10);
  CVyrEditPageFilter filter(&m.Model());
  auto white = Plain(400, 400, 8, 0xFF);
  auto striped = Plain(400, 400, 8, 0xFF);
  for (uint32_t y = 0; y < striped->GetHeight(); ++y) {
    uint8_t* line = striped->GetPtr() + y * striped->GetLineSize();
    // Two black and two white pixels in turn. The width of 400 is a multiple of 4, so x + 1 stays
    // inside the line.
    for (uint32_t x = 0; x < striped->GetWidth(); x += 4) line[x] = line[x + 1] = 0;
  }
  ASSERT_TRUE(filter.BlankPageDetection(*white, COMPLETE_IMAGE, 0));
  ASSERT_TRUE(filter.BlankPageDetection(*striped, COMPLETE_IMAGE, 0));
  ASSERT_FALSE(white->IsNullBlankPageResult());
  ASSERT_FALSE(striped->IsNullBlankPageResult());
  EXPECT_EQ(white->GetBlankPageResult()->bIsBlankPage, 1);
  EXPECT_EQ(striped->GetBlankPageResult()->bIsBlankPage, 0);
  EXPECT_GT(striped->GetBlankPageResult()->NumberOfChangePointX, 1000);
  EXPECT_EQ(striped->GetBlankPageResult()->GetDetectType(), static_cast<int32_t>(kCountedHere));
  for (auto* page : {white.get(), striped.get()}) {
    EXPECT_EQ(page->GetProcessFlag(ProcessList_BlankPageDetection), VYR_PROCESS_DONE);
    EXPECT_EQ(page->GetProcessFlag(ProcessList_BlankPageDecision), VYR_PROCESS_DONE);
  }
}

TEST_F(DetectorsTest, NoIntensityOrAJpegPageLeavesThePageUndecided) {
  {
    // An intensity of 0 is no failure: the step returns true but leaves no result and neither
    // flag, so a later reader cannot take the page for a decided one.
    AskBlankPage(0);
    CVyrEditPageFilter filter(&m.Model());
    auto page = Plain(100, 100, 8, 0xFF);
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.BlankPageDetection(*page, COMPLETE_IMAGE, 0));
    EXPECT_TRUE(log.Contains("lSlice <= 0, exit"));
    EXPECT_TRUE(page->IsNullBlankPageResult());
    EXPECT_NE(page->GetProcessFlag(ProcessList_BlankPageDetection), VYR_PROCESS_DONE);
    EXPECT_NE(page->GetProcessFlag(ProcessList_BlankPageDecision), VYR_PROCESS_DONE);
  }
  {
    AskBlankPage(10);
    CVyrEditPageFilter filter(&m.Model());
    auto page = Plain(100, 100, 8, 0xFF);
    // A page with this compression type is passed over in the same way, although its intensity
    // would allow a count.
    ASSERT_TRUE(page->SetCompType(128));
    ASSERT_TRUE(filter.BlankPageDetection(*page, COMPLETE_IMAGE, 0));
    EXPECT_TRUE(page->IsNullBlankPageResult());
    EXPECT_NE(page->GetProcessFlag(ProcessList_BlankPageDecision), VYR_PROCESS_DONE);
  }
}

// The scanner's counts are decided without a count here, with the
// scanner's curves; a count equal to the threshold is blank, one above not.
TEST_F(DetectorsTest, TheScannersCountsDecideAtTheThreshold) {
  AskBlankPage(10);
  CVyrEditPageFilter filter(&m.Model());
  const int32_t thresh = BlankSkipThresh::GetThresh(10, 8, 300, BlankSkipThresh::kCountsFromScanner, 1);
  // The two sets of curves must differ at this point, otherwise the cases below could not tell
  // which one was used.
  ASSERT_NE(thresh, BlankSkipThresh::GetThresh(10, 8, 300, kCountedHere, 1));
  struct Case {
    int32_t x, y;
    uint8_t blank;
  };
  // The sum of both counts is compared: thresh - 5 + 5 meets the threshold and is blank, thresh -
  // 5 + 6 is one above it and is not.
  for (const Case& c : {Case{thresh - 5, 5, 1}, Case{thresh - 5, 6, 0}, Case{0, 0, 1}}) {
    // A striped page: a software count would never call it blank.
    auto page = Plain(200, 200, 8, 0);
    for (uint32_t i = 0; i < page->GetSize(); i += 3) page->GetPtr()[i] = 0xFF;
    ScannerCounts(*page, c.x, c.y);
    ASSERT_TRUE(filter.BlankPageDetection(*page, COMPLETE_IMAGE, 0));
    EXPECT_EQ(page->GetBlankPageResult()->bIsBlankPage, c.blank) << c.x + c.y << " against " << thresh;
    // The scanner's count is still there, so the filter has not replaced it with its own.
    EXPECT_EQ(page->GetBlankPageResult()->NumberOfChangePointX, c.x);
    EXPECT_EQ(page->GetProcessFlag(ProcessList_BlankPageDecision), VYR_PROCESS_DONE);
  }
}

// With the host's back scanned first (ScanSide 1) a back page counts with
// the front scanner window's speed mode: 1-bit at 400 dpi, 300 points are
// blank in the quality mode (threshold 304) and not at high speed (267).
TEST_F(DetectorsTest, ABackPageUnderScanSideOneTakesTheFrontsSpeedMode) {
  // These two checks pin the premise: if the curves change, the test stops here and not with a
  // puzzling result below. The last argument is 1 for the quality mode and 0 for high speed.
  ASSERT_EQ(BlankSkipThresh::GetThresh(3, 1, 400, BlankSkipThresh::kCountsFromScanner, 1), 304);
  ASSERT_EQ(BlankSkipThresh::GetThresh(3, 1, 400, BlankSkipThresh::kCountsFromScanner, 0), 267);
  struct Case {
    uint32_t scanSide;
    uint32_t frontHighSpeed, backHighSpeed;
    uint8_t blank;
  };
  const Case cases[] = {
      {1, 0, 1, 1},  // the front's quality mode counts
      {1, 1, 0, 0},  // the front's high speed counts
      {2, 0, 1, 0},  // both sides: the back's own high speed
      {3, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // A new model for each case, so that no speed mode or scan side is carried over from the one
    // before.
    FilterModel model;
    PrepareModel(model);
    model.SetRecordWord(D, B, 0, ff::kFlags16.offset, ff::kDetectBlankPaperBit);
    model.SetRecordWord(D, B, 0, ff::kIntensityOfDetectBlankPaper.offset, 3);
    model.SetReadControl(D, F, 0, CVyrDefineScanModeData::ScanSide, c.scanSide);
    model.SetWindowField(S, F, 0, CVyrWindowData::HighSpeed, c.frontHighSpeed);
    model.SetWindowField(S, B, 0, CVyrWindowData::HighSpeed, c.backHighSpeed);
    CVyrEditPageFilter filter(&model.Model());
    auto page = Plain(64, 64, 1, 0, 400);
    SetKeys(*page, 1, 0);
    // 150 + 150 = 300 lies between the thresholds 267 and 304, so the decision alone shows which
    // speed mode was used.
    ScannerCounts(*page, 150, 150);
    ASSERT_TRUE(filter.BlankPageDetection(*page, COMPLETE_IMAGE, 1));
    EXPECT_EQ(page->GetBlankPageResult()->bIsBlankPage, c.blank) << "ScanSide " << c.scanSide;
  }
}

// ------------------------------------------------------------ text orientation

TEST(TextOrientationRetry, TheReducedCopysResolution) {
  struct Case {
    uint32_t from, to;
  };
  // The resolution is divided by 2, by 4 from 1200 and by 8 from 2400, which keeps the copy
  // between 200 and 600 dpi in these cases. The division drops the remainder: 1199 gives 599.
  // Pages of 300 dpi and less keep their resolution, which means no retry.
  for (const Case& c : {Case{300, 300}, Case{200, 200}, Case{400, 200}, Case{600, 300}, Case{1199, 599},
                        Case{1200, 300}, Case{2399, 599}, Case{2400, 300}, Case{4800, 600}}) {
    EXPECT_EQ(CVyrEditPageFilter::GetTextOrientationRetryResolution(c.from), c.to) << c.from;
  }
}

// A page without text fails recognition: angle 0 and DONE; at 300 dpi no
// second attempt, above it a second one on the reduced copy.
TEST_F(DetectorsTest, FailingRecognitionGivesAngleZeroAndIsRetriedOnlyAbove300Dpi) {
  m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit);
  CVyrEditPageFilter filter(&m.Model());
  for (int32_t dpi : {300, 600}) {
    // Two inches a side at either resolution, so only the dpi differs between the rounds.
    auto page = Plain(dpi * 2, dpi * 2, 8, 0xFF, dpi);
    TEXTORIENTATIONRESULT stale;
    // An old angle that a failed recognition must replace with 0; left alone, it would turn the
    // page by a result that is no longer true.
    stale.nTextAngle = 90;
    page->SetTextOrientationResult(&stale);
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.RecognizeTextOrientation(*page, COMPLETE_IMAGE, 0)) << dpi;
    EXPECT_TRUE(HasLineStarting(log, "CFilterTextOrientationRecognition error")) << dpi;
    EXPECT_EQ(HasLineStarting(log, "CVyrEditPageFilter::RecognizeTextOrientation_retry, CFilterTextOrientationRecognition"),
              dpi > 300)
        << dpi;
    ASSERT_FALSE(page->IsNullTextOrientationResult());
    EXPECT_EQ(page->GetTextOrientationResult()->nTextAngle, 0) << dpi;
    EXPECT_EQ(page->GetProcessFlag(ProcessList_RecognizeTextOrientation), VYR_PROCESS_DONE) << dpi;
  }
}

TEST_F(DetectorsTest, TheScannersOwnRecognitionLeavesTheResultAlone) {
  m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit);
  // With the bit set in both records the step counts as not selected: it returns true, keeps the
  // stored 270 and does not mark itself done.
  m.SetRecordWord(S, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit);
  CVyrEditPageFilter filter(&m.Model());
  auto page = Plain(100, 100, 8, 0xFF);
  TEXTORIENTATIONRESULT scanner;
  scanner.nTextAngle = 270;
  page->SetTextOrientationResult(&scanner);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RecognizeTextOrientation(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::RecognizeTextOrientation exit (state=NOTSELECTED)"));
  EXPECT_EQ(page->GetTextOrientationResult()->nTextAngle, 270);
  EXPECT_NE(page->GetProcessFlag(ProcessList_RecognizeTextOrientation), VYR_PROCESS_DONE);
}

// A text sheet turned a quarter each way is recognised as turned, the two
// ways opposite; the upright sheet as upright.
TEST_F(DetectorsTest, ATurnedTextPageReportsItsAngle) {
  m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit);
  CVyrEditPageFilter filter(&m.Model());
  scansim::SheetImage sheet = scansim::MakePlainSheet(1500, 1500, false, 300, scansim::Gray(250));
  scansim::DrawTextPage(sheet, 36, 100, 7);
  // Indexed by quarter turns; entry 2 stays unused because the half turn is not tried.
  int32_t angles[4] = {};
  for (int turns : {0, 1, 3}) {
    auto page = PageOf(scansim::TurnSheet(sheet, turns));
    ASSERT_TRUE(filter.RecognizeTextOrientation(*page, COMPLETE_IMAGE, 0));
    angles[turns] = page->GetTextOrientationResult()->nTextAngle;
  }
  EXPECT_EQ(angles[0], 0);
  EXPECT_TRUE(angles[1] == 90 || angles[1] == 270) << angles[1];
  // Together with the line above this allows only 90 and 270 or 270 and 90. Which turn gives which
  // angle is checked by the walk further down.
  EXPECT_EQ(angles[1] + angles[3], 360);
}

// A long page at 600 dpi whose text (turned a quarter) lies below the
// lines the recogniser looks at: the page itself shows it nothing, the
// 300-dpi copy, half as long, shows it the text, and the copy's angle is
// the page's.
TEST_F(DetectorsTest, TextFoundOnlyOnTheReducedCopyGivesThePageItsAngle) {
  m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit);
  CVyrEditPageFilter filter(&m.Model());
  constexpr uint32_t kSide = 1400;
  constexpr uint32_t kTextTop = 10500;  // below the recogniser's 10200 lines
  scansim::SheetImage text = scansim::MakePlainSheet(kSide, kSide, false, 600, scansim::Gray(250));
  scansim::DrawTextPage(text, 72, 200, 7);
  const scansim::SheetImage turned = scansim::TurnSheet(text, 1);
  scansim::SheetImage page = scansim::MakePlainSheet(kSide, kTextTop + kSide + 100, false, 600, scansim::Gray(250));
  // The sheets are gray, one byte a pixel, and of equal width, so a line is kSide bytes in both.
  for (uint32_t y = 0; y < kSide; ++y)
    std::copy(turned.Line(y), turned.Line(y) + kSide, page.pixels.begin() + uint64_t{kTextTop + y} * kSide);
  auto image = PageOf(page);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RecognizeTextOrientation(*image, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(HasLineStarting(log, "CFilterTextOrientationRecognition error")) << "the page itself shows no text";
  EXPECT_TRUE(HasLineStarting(
      log, "CVyrEditPageFilter::RecognizeTextOrientation_retry, CFilterTextOrientationRecognition success"));
  ASSERT_FALSE(image->IsNullTextOrientationResult());
  // The same text as a page of its own is read at once, at the same angle.
  auto alone = PageOf(turned);
  ASSERT_TRUE(filter.RecognizeTextOrientation(*alone, COMPLETE_IMAGE, 0));
  const int32_t angle = image->GetTextOrientationResult()->nTextAngle;
  EXPECT_TRUE(angle == 90 || angle == 270) << angle;
  EXPECT_EQ(angle, alone->GetTextOrientationResult()->nTextAngle);
  EXPECT_EQ(image->GetProcessFlag(ProcessList_RecognizeTextOrientation), VYR_PROCESS_DONE);
  EXPECT_EQ(image->GetXResolution(), 600u) << "the page keeps its resolution";
}

// ------------------------------------------------------------ patch code

struct PatchArea {
  // One page layout and the band expected from it. Margins and areas are in units of 1/1200 inch
  // and the rest in page lines, so at 300 dpi four units make a line.
  int32_t topMargin, bottomMargin;  // MUD; no margin result when both are 0
  uint32_t windowULY, paperULY;     // MUD
  int32_t height;                   // page lines
  int32_t wantY, wantHeight;
};

TEST_F(DetectorsTest, ThePatchBandAlongTheLeadingEdge) {
  const uint32_t mud = m.Model().GetMUD();
  // The numbers of the table are worked out for 1200 units an inch.
  ASSERT_EQ(mud, 1200u);
  const PatchArea cases[] = {
      {0, 0, 0, 0, 4000, 0, 1125},     // 3.75 inches at 300 dpi
      {0, 0, 0, 0, 900, 0, 900},       // a shorter page whole
      {400, 0, 0, 0, 4000, 100, 1125}, // below a top margin of 100 lines
      {-400, 0, 0, 0, 4000, 0, 1025},  // the lead already took 100 lines
      {0, 0, 1200, 400, 4000, 0, 925}, // 200 lines below the paper area's top
      {0, 2400, 0, 0, 700, 0, 100},    // what the bottom margin leaves
      // Margins beyond the page leave no band rather than wrapping.
      {4000, 4000, 0, 0, 700, 700, 0},
  };
  for (const PatchArea& c : cases) {
    FilterModel model;
    PrepareModel(model);
    model.SetArea(D, F, 0, 0, static_cast<int32_t>(c.windowULY), 9920, 14030);
    model.SetRecordWord(D, F, 0, ff::kPaperAreaULY.offset, c.paperULY);
    CVyrEditPageFilter filter(&model.Model());
    auto page = Plain(50, c.height, 8, 0xFF);
    // With both margins 0 the page carries no margin result at all, so these cases also cover the
    // step without one.
    if (c.topMargin != 0 || c.bottomMargin != 0) {
      MARGINRESULT margins;
      margins.TopMargin = c.topMargin;
      margins.BottomMargin = c.bottomMargin;
      page->SetMarginResult(&margins);
    }
    // The -1 values show that x and y are written even when they come out as 0.
    int32_t width = 0, height = 0, x = -1, y = -1;
    // An empty band is not an error here: the call returns true with height 0, and the caller has
    // to check the height.
    ASSERT_TRUE(filter.GetPatchcodeSearchArea(*page, width, height, x, y));
    EXPECT_EQ(width, 50);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, c.wantY) << c.topMargin;
    EXPECT_EQ(height, c.wantHeight) << c.topMargin << " " << c.bottomMargin << " " << c.height;
  }
}

TEST_F(DetectorsTest, APageWithoutABandOrAResolution) {
  m.SetRecordWord(D, F, 0, ff::kDetectPatchcodeType.offset, 0x3F);
  CVyrEditPageFilter filter(&m.Model());
  auto page = Plain(50, 100, 8, 0xFF);
  MARGINRESULT margins;
  // 1200 units are 300 lines, more than the 100 the page has, so no band is left.
  margins.TopMargin = 1200;
  page->SetMarginResult(&margins);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RecognizePatchcode(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(HasLineStarting(log, "CVyrEditPageFilter::RecognizePatchcode, no detection area"));
  // Without a band the step succeeds but is not marked done, which tells this page from one that
  // was searched and had no code.
  EXPECT_NE(page->GetProcessFlag(ProcessList_RecognizePatchcode), VYR_PROCESS_DONE);
  // A zero resolution fails the step, unlike an empty band: units cannot be turned into lines with
  // it.
  page->SetYResolution(0);
  EXPECT_FALSE(filter.RecognizePatchcode(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::RecognizePatchcode, yres==0 || mud==0"));
}

TEST(PatchcodeKind, TheHostsOrientationsOneToFourReadZeroToThree) {
  // Orientation 0 and those above 4 fall back to 0, the same as orientation 1.
  const uint32_t want[] = {0, 0, 1, 2, 3, 0, 0};
  for (uint32_t orientation = 0; orientation < 7; ++orientation) {
    EXPECT_EQ(CVyrEditPageFilter::GetPatchcodeKind(orientation), want[orientation]) << orientation;
  }
}

// A patch 2 sheet reports 2; blank paper reports none, DONE all the same.
TEST_F(DetectorsTest, APatchSheetReportsItsCode) {
  m.SetRecordWord(D, F, 0, ff::kDetectPatchcodeType.offset, 0x3F);
  m.SetRecordWord(D, F, 0, ff::kDetectPatchcodeOrientation.offset, 1);
  CVyrEditPageFilter filter(&m.Model());
  for (int patch : {0, 2, 6}) {
    scansim::SheetImage sheet = scansim::MakePlainSheet(1500, 1800, false, 300, scansim::Gray(245));
    // Patch 0 draws nothing, so the first round is the blank sheet and its result must be 0.
    if (patch != 0) scansim::DrawPatch(sheet, patch, 0);
    auto page = PageOf(sheet);
    ASSERT_TRUE(filter.RecognizePatchcode(*page, COMPLETE_IMAGE, 0)) << patch;
    ASSERT_FALSE(page->IsNullPatchcodeResult());
    // The result object exists even when nothing was found; only the code in it tells the two
    // apart.
    EXPECT_EQ(page->GetPatchcodeResult()->nDetectedPatchcode, patch);
    EXPECT_EQ(page->GetProcessFlag(ProcessList_RecognizePatchcode), VYR_PROCESS_DONE);
  }
}

// ------------------------------------------------------------ colour saturation

TEST_F(DetectorsTest, TheEdgeThresholdOfTheFilterKey) {
  CVyrEditPageFilter filter(&m.Model());
  // The value used as long as the filter key is not stored.
  EXPECT_EQ(filter.GetColorSaturationEdgeThreshold(), 16u);
  struct Case {
    uint32_t stored, used;
  };
  // Values above 255 are cut to 255, with 0xFFFFFFFF as the exception: it is passed on as it is. A
  // stored 0 is used too and does not bring back the default of 16.
  for (const Case& c : {Case{300, 255}, Case{0xFFFFFFFF, 0xFFFFFFFF}, Case{40, 40}, Case{0, 0}}) {
    m.SetFilterValue("color_saturation_edge_th", c.stored);
    EXPECT_EQ(filter.GetColorSaturationEdgeThreshold(), c.used) << c.stored;
  }
}

// A red photo reports a red colour; without a slant result the library is
// given no corners; a 1-bit page gets no result.
TEST_F(DetectorsTest, APhotosSaturationColourIsStored) {
  for (uint32_t mode : {1u, 2u, 3u}) {
    FilterModel model;
    PrepareModel(model);
    model.SetRecordWord(D, F, 0, ff::kColorSaturationMode.offset, mode);
    model.SetRecordWord(D, F, 0, 40, 0x0000FF);  // the hue asked by mode 3: red
    CVyrEditPageFilter filter(&model.Model());
    auto page = Plain(120, 120, 24, 0);
    // 120 pixels of three bytes make a line of 360, so a step of 3 stays on the first channel from
    // line to line.
    for (uint32_t i = 0; i < page->GetSize(); i += 3) page->GetPtr()[i] = 230;  // red first in pixel order
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.ColorSaturation(*page, COMPLETE_IMAGE, 0)) << mode;
    EXPECT_TRUE(log.Contains("CVyrColorSaturation::Init ul = (0,0), ur = (0,0), ll = (0,0), lr = (0,0)"));
    ASSERT_FALSE(page->IsNullColorSaturationResult());
    // Red sits in the low byte, green and blue above it. The tests ask only that red is the
    // strongest, since the three modes need not agree on the exact colour.
    const uint32_t colour = page->GetColorSaturationResult()->crResult;
    EXPECT_GT(colour & 0xFF, (colour >> 8) & 0xFF) << std::hex << colour << " mode " << mode;
    EXPECT_GT(colour & 0xFF, (colour >> 16) & 0xFF) << std::hex << colour << " mode " << mode;
    EXPECT_EQ(page->GetProcessFlag(ProcessList_ColorSaturation), VYR_PROCESS_DONE);
  }
  m.SetRecordWord(D, F, 0, ff::kColorSaturationMode.offset, 1);
  CVyrEditPageFilter filter(&m.Model());
  auto binary = Plain(64, 64, 1, 0);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.ColorSaturation(*binary, COMPLETE_IMAGE, 0));
  // A 1-bit page is no failure: the step returns true and stores nothing.
  EXPECT_TRUE(log.Contains("No ColorSaturation because of binary image"));
  EXPECT_TRUE(binary->IsNullColorSaturationResult());
}

TEST_F(DetectorsTest, TheCornersReachTheLibraryInPixels) {
  m.SetRecordWord(D, F, 0, ff::kColorSaturationMode.offset, 1);
  CVyrEditPageFilter filter(&m.Model());
  auto page = Plain(200, 200, 24, 128);
  // SetCorners stores these times four, for example {760, 720} for the last one. The log must show
  // the pixels again, so the step has to convert back with the page's resolution.
  SetCorners(*page, {10, 20}, {190, 20}, {10, 180}, {190, 180});
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.ColorSaturation(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrColorSaturation::Init ul = (10,20), ur = (190,20), ll = (10,180), lr = (190,180)"));
}

// ------------------------------------------------------------ Embery filter

// A level above 0FFFh is limited there, the mode bits kept; the library
// takes levels 1 to 3 and refuses the rest, which fails the step.
TEST_F(DetectorsTest, TheEmberyFlagsCarryTheLevelAndTheFlavoursMode) {
  struct Case {
    uint32_t level;
    int32_t flavour;
    const char* flags;
    bool runs;
  };
  // The level fills the low 12 bits and the mode sits above it, 0x3000 for flavour 0 and 0x1000
  // for flavour 1. 0x12345 is limited to 0xFFF and gives 0x3fff; merely masking it would give
  // 0x3345.
  for (const Case& c : {Case{2, 0, "0x3002", true}, Case{2, 1, "0x1002", true}, Case{0x12345, 0, "0x3fff", false}}) {
    FilterModel model;
    PrepareModel(model);
    model.SetRecordWord(D, F, 0, ff::kEmberyFilter.offset, 1);
    // The level is the word after the one that switches the filter on.
    model.SetRecordWord(D, F, 0, ff::kEmberyFilter.offset + 4, c.level);
    CVyrEditPageFilter filter(&model.Model());
    auto page = Plain(64, 32, 1, 0);
    ASSERT_TRUE(page->SetPixelFlavor(c.flavour));
    TEXTORIENTATIONRESULT text;
    // A mark to look for later: the step puts a new raster into the page, and the results found
    // before it must not be lost with the old one. This holds for the case that fails as well.
    text.nTextAngle = 180;
    page->SetTextOrientationResult(&text);
    vyrtest::LogCapture log;
    EXPECT_EQ(filter.EmberyFilter(*page, COMPLETE_IMAGE, 0), c.runs) << c.flags;
    EXPECT_TRUE(log.Contains(std::string("CVyrEditPageFilter::EmberyFilter, dwFlags = ") + c.flags)) << c.flags;
    EXPECT_EQ(page->GetProcessFlag(ProcessList_EmberyFilter) == VYR_PROCESS_DONE, c.runs);
    // The results stay with the page across the new raster.
    ASSERT_FALSE(page->IsNullTextOrientationResult());
    EXPECT_EQ(page->GetTextOrientationResult()->nTextAngle, 180);
    EXPECT_EQ(page->GetBpp(), 1u);
    EXPECT_EQ(page->GetWidth(), 64u);
  }
}

TEST_F(DetectorsTest, AGrayPageLeavesTheEmberyFilterUnchanged) {
  m.SetRecordWord(D, F, 0, ff::kEmberyFilter.offset, 1);
  m.SetRecordWord(D, F, 0, ff::kEmberyFilter.offset + 4, 2);
  CVyrEditPageFilter filter(&m.Model());
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(40, 30, 8));
  const std::vector<uint8_t> before = Bytes(*page);
  // Only the 1-bit pages above are filtered. An 8-bit page with the same settings returns true,
  // unchanged and not marked done.
  ASSERT_TRUE(filter.EmberyFilter(*page, COMPLETE_IMAGE, 0));
  EXPECT_EQ(Bytes(*page), before);
  EXPECT_NE(page->GetProcessFlag(ProcessList_EmberyFilter), VYR_PROCESS_DONE);
}

// ------------------------------------------------------------ rotation

TEST_F(DetectorsTest, TheTextsAngleCountsAgainstTheHostsRotation) {
  struct Case {
    uint32_t host;
    int32_t text;
    bool turned;
    int32_t location;
  };
  // The turn is the host's rotation less the text's angle, brought into 0 to 359: 90 - 90 = 0
  // needs no turn, 0 - 90 becomes 270, and 90 - 0 stays 90.
  for (const Case& c : {Case{90, 90, false, 0}, Case{0, 90, true, 270}, Case{90, 0, true, 90}}) {
    FilterModel model;
    PrepareModel(model);
    model.SetWindowField(D, F, 0, CVyrWindowData::Rotation, c.host);
    CVyrEditPageFilter filter(&model.Model());
    // Three by two, so that a turn which forgot to swap width and height would show.
    std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(3, 2, 8));
    const std::vector<uint8_t> before = Bytes(*page);
    TEXTORIENTATIONRESULT text;
    text.nTextAngle = c.text;
    page->SetTextOrientationResult(&text);
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.RotationFilter(*page, COMPLETE_IMAGE, 0));
    EXPECT_EQ(log.Contains("CVyrEditPageFilter::RotationFilter exit (state=NOTSELECTED)"), !c.turned);
    EXPECT_EQ(page->GetImageLocationDegree(), c.location);
    if (!c.turned) {
      EXPECT_EQ(Bytes(*page), before);
      continue;
    }
    ASSERT_EQ(page->GetWidth(), 2u);
    ASSERT_EQ(page->GetHeight(), 3u);
    EXPECT_EQ(page->GetProcessFlag(ProcessList_RotationFilter), VYR_PROCESS_DONE);
    // Clockwise by 90: source (x, y) lands at (H - 1 - y, x); by 270 at (y, W - 1 - x).
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 3; ++x) {
        // With H = 2 and W = 3 the formulas become 1 - y and 2 - x. At 270 the source pixel (0, 0)
        // lands at (0, 2), the lower left of the turned page.
        const uint32_t nx = c.location == 90 ? 1 - y : y;
        const uint32_t ny = c.location == 90 ? x : 2 - x;
        // The copy is read with three bytes a line, which holds because the lines of this page
        // have no padding.
        EXPECT_EQ(page->GetPtr()[ny * page->GetLineSize() + nx], before[y * 3 + x]) << x << "," << y;
      }
    }
  }
}

TEST_F(DetectorsTest, ABinaryPageTurnsToItsExactSizeWithItsBarcodes) {
  m.SetWindowField(D, F, 0, CVyrWindowData::Rotation, 90);
  CVyrEditPageFilter filter(&m.Model());
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(100, 50, 1));
  BARCODERESULT codes;
  ASSERT_TRUE(codes.AllocateEntries(1));
  // A turn by 90 sends (x, y) to (200 - y, x). The old bottom gives the new left and the old top
  // the new right, so left and right stay in order.
  codes.lpBarcodeData[0].rcBarcode = VYRRECT{40, 80, 120, 100};  // MUD: the page is 400 x 200
  codes.nUnitX = codes.nUnitY = 1200;
  ASSERT_TRUE(page->SetBarcodeResult(&codes));
  // The paper's corners (MUD 40..360 x 20..180) turn with the page and
  // change names, so that UpperLeft is again the upper left one.
  SetCorners(*page, {10, 5}, {90, 5}, {10, 45}, {90, 45});
  ASSERT_TRUE(filter.RotationFilter(*page, COMPLETE_IMAGE, 0));
  ASSERT_FALSE(page->IsNullDetectSlantResult());
  const DETECTSLANTRESULT& corners = *page->GetDetectSlantResult();
  // The lower left corner, stored as (40, 180), goes to (200 - 180, 40) = (20, 40) and is now the
  // upper left one. Each of the other three takes the name of the place it reaches in the same
  // way.
  EXPECT_EQ(corners.UpperLeft.x, 20);
  EXPECT_EQ(corners.UpperLeft.y, 40);
  EXPECT_EQ(corners.UpperRight.x, 180);
  EXPECT_EQ(corners.UpperRight.y, 40);
  EXPECT_EQ(corners.LowerLeft.x, 20);
  EXPECT_EQ(corners.LowerLeft.y, 360);
  EXPECT_EQ(corners.LowerRight.x, 180);
  EXPECT_EQ(corners.LowerRight.y, 360);
  EXPECT_EQ(page->GetWidth(), 50u);
  EXPECT_EQ(page->GetHeight(), 100u);
  // 50 pixels of one bit need 7 bytes. Padding to four bytes would give 8.
  EXPECT_EQ(page->GetLineSize(), 7u);
  EXPECT_EQ(page->GetImageLocationDegree(), 90);
  ASSERT_FALSE(page->IsNullBarcodeResult());
  const VYRRECT& turned = page->GetBarcodeResult()->lpBarcodeData[0].rcBarcode;
  EXPECT_EQ(turned.left, 200 - 100);
  EXPECT_EQ(turned.top, 40);
  EXPECT_EQ(turned.right, 200 - 80);
  EXPECT_EQ(turned.bottom, 120);
}

// ------------------------------------------------------------ black background

TEST_F(DetectorsTest, AnUprightPageIsFramedInBlack) {
  CVyrEditPageFilter filter(&m.Model());
  auto page = Plain(1000, 1000, 8, 0xAA);
  SetCorners(*page, {50, 100}, {950, 100}, {50, 900}, {950, 900});
  ASSERT_TRUE(filter.ChangeBackgroundColorToBlack(*page, COMPLETE_IMAGE, 0));
  EXPECT_EQ(page->GetProcessFlag(ProcessList_ChangeBackgroundColorToBlack), VYR_PROCESS_DONE);
  for (uint32_t y = 0; y < 1000; ++y) {
    const uint8_t* line = page->GetPtr() + y * page->GetLineSize();
    for (uint32_t x = 0; x < 1000; ++x) {
      const bool inside = y >= 100 && y < 900 && x >= 50 && x < 950;
      if (line[x] != (inside ? 0xAA : 0)) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(line[x]);
        // Stops at the first wrong pixel; otherwise a shifted edge could report hundreds of
        // thousands of them.
        return;
      }
    }
  }
}

TEST_F(DetectorsTest, ABinaryLineKeepsThePixelsFromItsLeftEdge) {
  CVyrEditPageFilter filter(&m.Model());
  auto page = Plain(64, 8, 1, 0xFF);
  // Neither edge falls on a byte border: 13 is bit 5 of byte 1 and 50 is bit 2 of byte 6, counted
  // from the high end. Both bytes must be cleared in part only.
  SetCorners(*page, {13, 0}, {50, 0}, {13, 8}, {50, 8});
  ASSERT_TRUE(filter.ChangeBackgroundColorToBlack(*page, COMPLETE_IMAGE, 0));
  for (uint32_t y = 0; y < 8; ++y) {
    const uint8_t* line = page->GetPtr() + y * page->GetLineSize();
    EXPECT_EQ(line[0], 0x00);
    EXPECT_EQ(line[1], 0x07);  // pixels 13 to 15
    EXPECT_EQ(line[5], 0xFF);
    EXPECT_EQ(line[6], 0xC0);  // pixels 48 and 49
    EXPECT_EQ(line[7], 0x00);
  }
}

TEST_F(DetectorsTest, CornersBeyondTheImageClearNothing) {
  CVyrEditPageFilter filter(&m.Model());
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(100, 80, 24));
  const std::vector<uint8_t> before = Bytes(*page);
  // All four corners lie outside, some at negative positions. Each edge has to be limited to the
  // image before it is used as an index.
  SetCorners(*page, {-20, -20}, {200, -20}, {-20, 300}, {200, 300});
  ASSERT_TRUE(filter.ChangeBackgroundColorToBlack(*page, COMPLETE_IMAGE, 0));
  EXPECT_EQ(Bytes(*page), before);
}

// A slanted top with a level bottom edge (not a turned rectangle): the
// level edge bounds no span, nothing divides by zero, and every line keeps
// the part between the edges it crosses.
TEST_F(DetectorsTest, ALevelEdgeUnderASlantedTopBoundsNoSpan) {
  CVyrEditPageFilter filter(&m.Model());
  // Both slopes of the top edge are tried, since each puts the higher corner on the other side.
  for (bool upRight : {true, false}) {
    auto page = Plain(200, 200, 8, 0xAA);
    if (upRight) {
      SetCorners(*page, {20, 40}, {180, 20}, {20, 180}, {180, 180});
    } else {
      SetCorners(*page, {20, 20}, {180, 40}, {20, 180}, {180, 180});
    }
    ASSERT_TRUE(filter.ChangeBackgroundColorToBlack(*page, COMPLETE_IMAGE, 0)) << upRight;
    const uint8_t* mid = page->GetPtr() + 100 * page->GetLineSize();
    EXPECT_EQ(mid[19], 0);
    EXPECT_EQ(mid[20], 0xAA);
    EXPECT_EQ(mid[179], 0xAA);
    EXPECT_EQ(mid[180], 0);
    EXPECT_EQ(page->GetPtr()[190 * page->GetLineSize() + 100], 0);  // below the bottom
    EXPECT_EQ(page->GetPtr()[10 * page->GetLineSize() + 100], 0);   // above the top
  }
}

TEST_F(DetectorsTest, APageWithoutCornersFailsTheBlackBackground) {
  CVyrEditPageFilter filter(&m.Model());
  auto page = Plain(20, 20, 8, 0xAA);
  vyrtest::LogCapture log;
  // Without a slant result there is no telling paper from background, so the step fails and does
  // not guess.
  EXPECT_FALSE(filter.ChangeBackgroundColorToBlack(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::ChangeBackgroundColorToBlack, DETECTSLANTRESULT is null"));
}

// ------------------------------------------------------------ the walk

// Through the whole list: a text sheet fed turned a quarter arrives as the
// upright scan, byte for byte, with its angle and not blank; white paper
// arrives blank.
TEST_F(DetectorsTest, TheWalkTurnsATurnedTextPageUprightAndMarksBlankPaper) {
  m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit);
  AskBlankPage(10);
  CVyrEditPageFilter filter(&m.Model());
  Delivered delivered;
  // The queue must be set before the first page, because the walk delivers its pages through it.
  filter.SetOutputQueue(delivered.Queue());
  scansim::SheetImage sheet = scansim::MakePlainSheet(1500, 1500, false, 300, scansim::Gray(250));
  scansim::DrawTextPage(sheet, 36, 100, 7);
  auto upright = PageOf(sheet);
  const std::vector<uint8_t> uprightBytes = Bytes(*upright);
  for (int turns : {1, 3}) {
    // The pointer is released because the filter takes the page over; it comes back through the
    // queue.
    CVyrImageRasterAndInformation* page = PageOf(scansim::TurnSheet(sheet, turns)).release();
    ASSERT_TRUE(filter.PageFilter(page, 0)) << turns;
    auto images = delivered.Take();
    ASSERT_EQ(images.size(), 1u);
    CVyrImageRasterAndInformation& out = *images[0];
    EXPECT_EQ(out.GetWidth(), 1500u);
    EXPECT_EQ(out.GetHeight(), 1500u);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two buffers of 2250000 bytes
    // each.
    EXPECT_TRUE(Bytes(out) == uprightBytes) << "turned " << turns;
    ASSERT_FALSE(out.IsNullTextOrientationResult());
    // Recognition has to run before the rotation: the angle of 90 found for one quarter turn
    // becomes a turn by 270, which brings the page upright. The result keeps the angle as it was
    // found.
    EXPECT_EQ(out.GetTextOrientationResult()->nTextAngle, turns == 1 ? 90 : 270);
    ASSERT_FALSE(out.IsNullBlankPageResult());
    EXPECT_EQ(out.GetBlankPageResult()->bIsBlankPage, 0);
  }
  // Paper of 250 and not pure white, the same shade as behind the text above, so the blank
  // decision rests on the missing text.
  CVyrImageRasterAndInformation* paper = Plain(1500, 1500, 8, 250).release();
  ASSERT_TRUE(filter.PageFilter(paper, 0));
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), 1u);
  ASSERT_FALSE(images[0]->IsNullBlankPageResult());
  EXPECT_EQ(images[0]->GetBlankPageResult()->bIsBlankPage, 1);
}

// ------------------------------------------------------------ band steps a page list may name

TEST_F(DetectorsTest, TheNotchStepOfAPageRunsOnlyWhenItsEntryIsClear) {
  m.Driver().nNotchIsolateComplement = 0x10;
  CVyrEditPageFilter filter(&m.Model());
  // Done and the plain value 2 both stop the step, so an entry need not be done to block it.
  for (uint32_t state : {uint32_t{VYR_PROCESS_DONE}, 2u}) {
    auto page = Plain(16, 20, 8, 0x80);
    page->SetProcessFlag(ProcessList_IsolateNotchComplement, state);
    const std::vector<uint8_t> before = Bytes(*page);
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.IsolateNotchErase_Page(*page, COMPLETE_IMAGE, 0));
    EXPECT_TRUE(log.Contains("CVyrEditPageFilter::IsolateNotchErase_Page exit since process has already done"));
    EXPECT_FALSE(log.Contains("End IsolateNotchErase_Page"));
    EXPECT_EQ(Bytes(*page), before);
    // The entry must come out as it went in: the early exit does not turn a 2 into done.
    EXPECT_EQ(page->GetProcessFlag(ProcessList_IsolateNotchComplement), state);
  }
}

}  // namespace
