// The wrappers of one page each: resolution detection, show-through
// removal, shadow removal and colour saturation, through the shipped
// library on pages whose content is known to the pixel.
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrColorSaturation.h"
#include "imageops/libraries/VyrDetectResolution.h"
#include "imageops/libraries/VyrEraseBackPage.h"
#include "imageops/libraries/VyrRemoveShadow.h"

namespace {

using namespace pixtest;
using scansim::Gray;
using scansim::Rgb;

// ------------------------------------------------------------ resolution

struct Resolved {
  // The zeros double as the sign of failure: Resolve returns them untouched when Init or Detect
  // fails, and no test here expects a resolution of 0.
  uint32_t resolution = 0;
  uint32_t main = 0;
  uint32_t sub = 0;
};

// Loads the sheet, runs one detector over it and gathers its three answers. Callers use the record
// only to pass insets.
Resolved Resolve(const scansim::SheetImage& sheet, const VYRPIXRESOLUTION& insets = VYRPIXRESOLUTION{}) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, sheet);
  VYRPIXRESOLUTION record = insets;
  // Size and resolution are taken from the sheet and overwrite whatever the caller's record held,
  // so they cannot disagree with the page.
  record.dwWidth = sheet.width;
  record.dwHeight = sheet.height;
  record.dwXResolution = record.dwYResolution = sheet.resolution;
  CVyrDetectResolution detector;
  Resolved resolved;
  if (!detector.Init(&record) || !detector.Detect(page)) return resolved;
  resolved.resolution = detector.GetResolution();
  resolved.main = detector.GetMain();
  resolved.sub = detector.GetSub();
  return resolved;
}

TEST(DetectResolution, TheGlyphHeightChoosesTheResolution) {
  struct Case {
    uint32_t height;
    uint32_t resolution;
  };
  // The least resolution at which the glyphs are 20 pixels high, never
  // above the page's own.
  for (const Case c : {Case{30, 200}, Case{60, 150}, Case{15, 300}}) {
    // At 300, glyphs of 30 need 300 * 20 / 30 = 200. Glyphs of 60 would do with 100 but get 150,
    // the least value given out. Glyphs of 15 would need 400 and are held at the page's 300.
    const Resolved resolved = Resolve(GlyphPage(c.height));
    EXPECT_EQ(resolved.resolution, c.resolution) << c.height;
    EXPECT_EQ(resolved.main, c.height);
    EXPECT_GE(resolved.sub, 1u);
    // Integer division gives limits of 7, 15 and 3 for the three heights.
    EXPECT_LE(resolved.sub, c.height / 4) << "the stroke is a fraction of the glyph";
  }
}

TEST(DetectResolution, APageWithoutGlyphsKeepsItsResolution) {
  const Resolved blank = Resolve(scansim::MakeSheet(scansim::SheetKind::Blank, 80, 60, 300, false));
  // With no glyph to measure, the call still succeeds and answers with the page's resolution,
  // while both sizes stay 0.
  EXPECT_EQ(blank.resolution, 300u);
  EXPECT_EQ(blank.main, 0u);
  EXPECT_EQ(blank.sub, 0u);
  // Below the least resolution the page keeps its own as well.
  EXPECT_EQ(Resolve(GlyphPage(30, 100)).resolution, 100u);
}

TEST(DetectResolution, InsetsLeavingNoAreaGiveTheSourceResolution) {
  VYRPIXRESOLUTION insets;
  // The page is 1000 wide, so 600 from the left and 400 from the right meet exactly and leave no
  // column.
  insets.dwLeft = 600;
  insets.dwRight = 400;
  const Resolved none = Resolve(GlyphPage(30), insets);
  EXPECT_EQ(none.resolution, 300u);
  EXPECT_EQ(none.main, 0u);
  EXPECT_EQ(none.sub, 0u);
  // The side insets are cleared so that the top inset alone, 900 on a page 800 high, removes the
  // area.
  insets.dwLeft = insets.dwRight = 0;
  insets.dwTop = 900;
  EXPECT_EQ(Resolve(GlyphPage(30), insets).main, 0u);
}

TEST(DetectResolution, OnlyTheAreaInsideTheInsetsIsRead) {
  // Glyphs in the left half, more and taller bars in the right half.
  scansim::SheetImage sheet = GlyphPage(30);
  // The right half is painted over with paper first, so none of the page's own glyphs remain
  // between the new bars.
  scansim::FillRect(sheet, {500, 0, 500, 800}, Gray(240));
  // This draws 12 rows of 61 bars, each 4 wide and 50 high with gaps of 4, enough to outnumber the
  // glyphs on the left.
  for (uint32_t y = 10; y + 50 < 800; y += 64) {
    for (uint32_t x = 510; x + 4 < 1000; x += 8) scansim::FillRect(sheet, {x, y, 4, 50}, Gray(20));
  }
  VYRPIXRESOLUTION insets;
  // With no insets the bars are in the majority, and their height of 50 is reported.
  EXPECT_EQ(Resolve(sheet, insets).main, 50u);
  // The inset cuts at column 500, exactly where the bars' half begins, so only glyphs of 30 are
  // left.
  insets.dwRight = 500;
  EXPECT_EQ(Resolve(sheet, insets).main, 30u);
}

TEST(DetectResolution, TheAreaComesFromTheMarginsAndFourMillimetres) {
  // The using declaration makes the record readable for the test; the class adds no behaviour.
  class Probe : public CVyrDetectResolution {
   public:
    using CVyrDetectResolution::m_Record;
  } detector;
  CVyrImageRasterAndInformation page;
  LoadImage(page, GlyphPage(30));
  // The detector never had an Init, so the area has to be worked out without the library.
  detector.SetDetectArea(page, 1200);
  EXPECT_EQ(detector.m_Record.dwLeft, 0u);  // no margins, nothing set
  MARGINRESULT margins;
  margins.LeftMargin = 40;
  margins.RightMargin = 0;
  margins.TopMargin = 1200;
  margins.BottomMargin = -400;
  page.SetMarginResult(&margins);
  detector.SetDetectArea(page, 1200);
  // The margins are in units of 1200 to the inch and the page has 300, so 40 becomes 10. Four
  // millimetres at 300 are 4 / 25.4 * 300, about 47.
  EXPECT_EQ(detector.m_Record.dwLeft, 10u + 47u);
  EXPECT_EQ(detector.m_Record.dwRight, 47u);
  EXPECT_EQ(detector.m_Record.dwTop, 300u + 47u);
  // -400 becomes -100, and adding 47 gives -53, which is held at 0 because the field cannot take a
  // negative inset.
  EXPECT_EQ(detector.m_Record.dwBottom, 0u);  // a negative inset is none
}

// ------------------------------------------------------------ show-through

TEST(EraseBackPage, TheLevelDecidesWhetherTheShowThroughGoes) {
  // Level 3 erases and level 2 does not, yet Page must succeed at both: leaving the show-through
  // in place is a valid outcome, not a failure.
  for (const auto& [level, erased] : {std::pair<uint32_t, bool>{3, true}, {2, false}}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, ShowThroughPage(true));
    CVyrEraseBackPage eraser;
    ASSERT_TRUE(eraser.Init(level));
    ASSERT_TRUE(eraser.Page(page));
    const uint8_t showThrough = erased ? scansim::kShowThroughPaper : scansim::kShowThroughLevel;
    for (uint32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(SampleAt(page, kShowThroughAt + 5, 30, c), showThrough) << level;
      // The real text and the bare paper must keep their values at both levels; only the faint
      // patch may change.
      EXPECT_EQ(SampleAt(page, kTextAt + 5, 30, c), scansim::kShowThroughInk) << level;
      EXPECT_EQ(SampleAt(page, kPaperAt + 5, 30, c), scansim::kShowThroughPaper) << level;
    }
    // The red stamp is sampled by channel, because a stamp turned gray could still have a
    // plausible brightness.
    EXPECT_EQ(SampleAt(page, kRedAt + 5, 30, 0), scansim::kStampRed.r);
    EXPECT_EQ(SampleAt(page, kRedAt + 5, 30, 1), scansim::kStampRed.g);
  }
}

TEST(EraseBackPage, AGrayPageAlike) {
  for (const auto& [level, erased] : {std::pair<uint32_t, bool>{3, true}, {2, false}}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, ShowThroughPage(false));
    // Read from the loaded page before erasing, so the test need not know which gray the red stamp
    // has become.
    const uint8_t red = SampleAt(page, kRedAt + 5, 30);
    CVyrEraseBackPage eraser;
    ASSERT_TRUE(eraser.Init(level));
    ASSERT_TRUE(eraser.PageGray(page));
    EXPECT_EQ(SampleAt(page, kShowThroughAt + 5, 30), erased ? scansim::kShowThroughPaper : scansim::kShowThroughLevel)
        << level;
    EXPECT_EQ(SampleAt(page, kTextAt + 5, 30), scansim::kShowThroughInk);
    EXPECT_EQ(SampleAt(page, kRedAt + 5, 30), red);
  }
}

TEST(EraseBackPage, PageGrayTakesOnlyEightBitPages) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, ShowThroughPage(true));
  const std::vector<uint8_t> before = Bytes(page);
  CVyrEraseBackPage eraser;
  ASSERT_TRUE(eraser.Init(3));
  vyrtest::LogCapture log;
  // The colour page has 24 bits a pixel; the refusal must name that depth in the log and leave the
  // pixels alone.
  EXPECT_FALSE(eraser.PageGray(page));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrEraseBackPage::PageGray, unsupported bpp(24)"));
  EXPECT_EQ(Bytes(page), before);
}

TEST(EraseBackPage, PageGrayReadsTheLinesAtThePagesOwnStride) {
  // A gray page with padded lines: the pad bytes are neither read as
  // pixels nor written.
  CVyrImageRasterAndInformation page;
  VYRIMAGEINFO info;
  info.lWidth = 30;
  info.lHeight = 20;
  // Lines of 30 pixels are stored 32 bytes apart, which leaves two pad bytes at the end of each.
  info.lSync = 32;
  info.lBps = 8;
  info.lSpp = 1;
  info.lXResolution = info.lYResolution = 300;
  ASSERT_TRUE(page.CreateImageEx(&info));
  for (uint32_t y = 0; y < 20; ++y) {
    uint8_t* line = page.GetPtr() + y * 32;
    std::fill(line, line + 30, uint8_t{240});
    // Columns 10 to 19 play the show-through: 200 on paper of 240.
    std::fill(line + 10, line + 20, uint8_t{200});
    // The pad value differs from both gray levels, so a write into the padding shows up.
    line[30] = line[31] = 0x5A;
  }
  CVyrEraseBackPage eraser;
  ASSERT_TRUE(eraser.Init(3));
  ASSERT_TRUE(eraser.PageGray(page));
  EXPECT_EQ(SampleAt(page, 15, 10), 240);
  EXPECT_EQ(page.GetPtr()[10 * 32 + 30], 0x5A);
  EXPECT_EQ(page.GetPtr()[10 * 32 + 31], 0x5A);
}

// ------------------------------------------------------------ shadow

// Paper of 230 down to line 60, a shadow of 12 lines of 120, the backing.
scansim::SheetImage ShadowPage(bool colour) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(50, 100, colour, 300, Gray(16));
  scansim::FillRect(sheet, {0, 0, 50, 60}, Gray(230));
  scansim::FillRect(sheet, {0, 60, 50, 12}, Gray(120));
  return sheet;
}

TEST(RemoveShadow, TheShadowBelowThePaperTakesThePapersLevel) {
  for (bool colour : {false, true}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, ShadowPage(colour));
    VYRPIXREMOVESHADOW record;
    // The search starts on the first shadow line, directly below the paper.
    record.dwStartLine = 60;
    CVyrRemoveShadow shadow;
    ASSERT_TRUE(shadow.Init(&record));
    ASSERT_TRUE(shadow.SetRange(0, 72));
    ASSERT_TRUE(shadow.Page(page));
    for (uint32_t y : {60u, 65u, 71u}) EXPECT_EQ(SampleAt(page, 25, y), 230) << y << (colour ? " colour" : " gray");
    EXPECT_EQ(SampleAt(page, 25, 72), 16) << "the backing past the range stays";
    EXPECT_EQ(SampleAt(page, 25, 59), 230);
  }
}

TEST(RemoveShadow, UpwardTheShadowAboveThePaperGoes) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(50, 100, false, 300, Gray(230));
  scansim::FillRect(sheet, {0, 28, 50, 12}, Gray(120));
  CVyrImageRasterAndInformation page;
  LoadImage(page, sheet);
  VYRPIXREMOVESHADOW record;
  record.dwUpward = 1;
  // Working upward, the start is the lowest shadow line, 39, and the run ends at 28. No range is
  // set here, so Page must also work without one.
  record.dwStartLine = 39;
  CVyrRemoveShadow shadow;
  ASSERT_TRUE(shadow.Init(&record));
  ASSERT_TRUE(shadow.Page(page));
  EXPECT_EQ(SampleAt(page, 10, 28), 230);
  EXPECT_EQ(SampleAt(page, 10, 39), 230);
}

TEST(RemoveShadow, AThresholdAboveTheStepKeepsTheLines) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, ShadowPage(false));
  VYRPIXREMOVESHADOW record;
  record.dwStartLine = 60;
  // The step from 230 to 120 is 110 and stays under this threshold, so the lines do not count as
  // shadow.
  record.dwThreshold = 120;  // the shadow is 110 darker
  CVyrRemoveShadow shadow;
  ASSERT_TRUE(shadow.Init(&record));
  ASSERT_TRUE(shadow.SetRange(0, 72));
  // Finding nothing to remove is still a success; only the sample below shows that the line was
  // kept.
  ASSERT_TRUE(shadow.Page(page));
  EXPECT_EQ(SampleAt(page, 25, 60), 120);
}

TEST(RemoveShadow, TheRangeMustLieInTheImage) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, ShadowPage(false));
  const std::vector<uint8_t> before = Bytes(page);
  VYRPIXREMOVESHADOW record;
  record.dwStartLine = 60;
  CVyrRemoveShadow shadow;
  ASSERT_TRUE(shadow.Init(&record));
  EXPECT_FALSE(shadow.SetRange(10, 5));  // ignored
  // SetRange does not know the image, so an end one line past it is accepted here and refused only
  // when Page sees the real height.
  EXPECT_TRUE(shadow.SetRange(0, page.GetHeight() + 1));
  EXPECT_FALSE(shadow.Page(page));
  EXPECT_EQ(Bytes(page), before);
  // A missing record is refused even on an object that was already initialised.
  EXPECT_FALSE(shadow.Init(nullptr));
}

// ------------------------------------------------------------ colour saturation

constexpr Rgb kBlue{40, 60, 200};
// Its patch covers 50 x 200 = 10000 pixels, against 3600 for the stamp and 1000 for the blue line,
// so it wins whenever it is counted.
constexpr Rgb kGreen{40, 190, 60};

// A red stamp and a thin blue line inside the sheet's corners, a larger
// green patch outside them.
scansim::SheetImage SaturationPage() {
  scansim::SheetImage sheet = scansim::MakePlainSheet(300, 200, true, 300, Gray(240));
  scansim::FillRect(sheet, {40, 40, 60, 60}, scansim::kStampRed);
  scansim::FillRect(sheet, {40, 150, 200, 5}, kBlue);
  // The patch starts at column 250 and the inner corners end at 240, so ten columns of plain paper
  // lie between them.
  scansim::FillRect(sheet, {250, 0, 50, 200}, kGreen);
  return sheet;
}

// The corners (ul, ur, ll, lr) around the stamp and the line, short of
// the green patch.
constexpr int32_t kInside[8] = {10, 10, 240, 10, 10, 190, 240, 190};
// All corners at zero mean that no area is given and the whole image counts.
constexpr int32_t kNone[8] = {};

// Runs one measurement on a fresh page. The corners come as a reference to an array of exactly 8,
// so a shorter array does not compile and the copy below stays in bounds.
uint32_t Saturation(uint32_t kind, uint32_t colour = 0, const int32_t (&corners)[8] = kInside) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, SaturationPage());
  VYRPIXCOLORSATURATION record;
  record.dwEdgeThreshold = 16;
  record.dwKind = kind;
  // For the given-hue kind this field carries the colour whose hue is sought; the other calls
  // leave it at 0.
  record.dwLevel = colour;
  std::copy(corners, corners + 8, record.lCorners);
  CVyrColorSaturation saturation;
  // Failure has its own value, because 0 is a valid answer meaning that no colour was found.
  if (!saturation.Init(&record) || !saturation.Page(page)) return 0xFFFFFFFF;
  return saturation.GetResult();
}

TEST(ColorSaturation, TheFullestHueInsideTheCornersIsTheStamp) {
  EXPECT_EQ(Saturation(kVyrPixSaturationFullestHue), VyrPixColor(200, 40, 40));
  // Without corners the whole image counts, and the green patch is fuller.
  EXPECT_EQ(Saturation(kVyrPixSaturationFullestHue, 0, kNone), VyrPixColor(kGreen.r, kGreen.g, kGreen.b));
}

TEST(ColorSaturation, CornersOutsideTheImageAreClippedToIt) {
  // Clipped to the sheet, these corners span all of it, so the green patch counts again.
  constexpr int32_t kBeyond[8] = {-5000, -4000, 90000, -4000, -5000, 70000, 90000, 70000};
  EXPECT_EQ(Saturation(kVyrPixSaturationFullestHue, 0, kBeyond), VyrPixColor(kGreen.r, kGreen.g, kGreen.b));
  // A slanted sheet reaching past the left edge still leaves the green out.
  constexpr int32_t kSlanted[8] = {-30, 0, 240, 20, -50, 200, 220, 220};
  // The right edge runs from column 240 to 220 and so stays left of the green at 250, though other
  // corners lie outside the image.
  EXPECT_EQ(Saturation(kVyrPixSaturationFullestHue, 0, kSlanted), VyrPixColor(200, 40, 40));
}

TEST(ColorSaturation, TheGivenHueFindsTheThinLine) {
  // The hues need not be equal: pure blue lies at 240 degrees and the line at 232.5. The answer is
  // the line's own colour, not the one asked for.
  EXPECT_EQ(Saturation(kVyrPixSaturationGivenHue, VyrPixColor(0, 0, 255)), VyrPixColor(kBlue.r, kBlue.g, kBlue.b));
  EXPECT_EQ(Saturation(kVyrPixSaturationGivenHue, VyrPixColor(128, 128, 128)), 0u);  // a gray has no hue
  EXPECT_EQ(Saturation(kVyrPixSaturationGivenHue, VyrPixColor(255, 255, 0)), 0u);    // no yellow on the sheet
}

TEST(ColorSaturation, AllSaturatedPixelsAwayFromEdgesAverage) {
  // The stamp's 58 x 58 inner pixels and the line's 198 x 3.
  const uint64_t red = 58 * 58, blue = 198 * 3, all = red + blue;
  // Adding half the divisor rounds to the nearest whole number. For red that is (3364 * 200 + 594
  // * 40 + 1979) / 3958 = 176; green and blue come to 43 and 64.
  const auto mean = [&](uint32_t a, uint32_t b) { return static_cast<uint32_t>((red * a + blue * b + all / 2) / all); };
  EXPECT_EQ(Saturation(kVyrPixSaturationAll), VyrPixColor(mean(200, kBlue.r), mean(40, kBlue.g), mean(40, kBlue.b)));
}

TEST(ColorSaturation, AGrayPageHasNoSaturatedColour) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, ShowThroughPage(false));
  VYRPIXCOLORSATURATION record;
  // A value that cannot come from a gray page, so the 0 below proves that the result was written
  // and not just left over.
  record.dwResult = 77;
  CVyrColorSaturation saturation;
  ASSERT_TRUE(saturation.Init(&record));
  vyrtest::LogCapture log;
  // A page without colour is a success with result 0, not an error.
  ASSERT_TRUE(saturation.Page(page));
  EXPECT_EQ(saturation.GetResult(), 0u);
  VYRPIXCOLORSATURATION wrongKind;
  wrongKind.dwKind = 3;
  // Init takes the unknown kind without complaint; the library rejects it only when Page passes
  // the record on.
  ASSERT_TRUE(saturation.Init(&wrongKind));
  EXPECT_FALSE(saturation.Page(page));
  EXPECT_EQ(saturation.GetLibraryError(), uint32_t{VYRPIX_E_PARAMETER});
}

}  // namespace
