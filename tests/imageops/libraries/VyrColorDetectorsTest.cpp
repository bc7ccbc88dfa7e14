// The colour decisions on sheets of 300 dpi: CVyrDetectColorGrayBinary
// (colour, gray or binary for a page, within the host's candidates) and
// CVyrDetectColorOrGray (colour or gray, band by band), through the shipped
// library or the build that watches its calls.
#include <gtest/gtest.h>

#include <memory>

#include "common/LogCapture.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrDetectColorGrayBinary.h"
#include "imageops/libraries/VyrDetectColorOrGray.h"
#include "settings/VyrToneCurves.h"

namespace {

using namespace pixtest;
using scansim::SheetKind;

// Offers the three modes at once, so the answer depends on the sheet and not on a missing
// candidate.
constexpr uint32_t kAny = kVyrPixModeColor | kVyrPixModeGray | kVyrPixModeBinary;

// The using-declarations make the two records public, so a test can read what the setters and Init
// stored without running a detection.
class TestColorGrayBinary : public CVyrDetectColorGrayBinary {
 public:
  using CVyrDetectColorGrayBinary::m_Record2;
  using CVyrDetectColorGrayBinary::m_Record3;
};

// A sheet of 100 x 80 mm at 300 dpi.
scansim::SheetImage Sheet(SheetKind kind, bool colour) { return scansim::MakeSheet(kind, 100, 80, 300, colour, 7); }

// Keeps the defaults when Init refuses, so ran tells a refusal from a page that was judged. The
// first four values come from the detector, imageMode from the page.
struct Decision {
  bool ran = false;
  uint32_t result = 0;
  uint32_t lines = 0;
  uint32_t block = 0;
  int32_t imageMode = 0;
};

// The detector set up as the band filter sets it up: explicit thresholds,
// the tone curve of brightness 128 and contrast 4, the levels of slice 0.
Decision Decide(const scansim::SheetImage& sheet, uint32_t mask, uint32_t binaryKind = 0) {
  // The setters run before Init, so thresholds and curve have to survive it. A caller that wants
  // another set-up needs its own detector, as this one ends with the call.
  TestColorGrayBinary detector;
  CVyrImageRasterAndInformation page;
  LoadImage(page, sheet);
  detector.SetColorGrayThreshold(0, 0, CVyrDetectColorGrayBinary::kGrayBinaryBase, 0, binaryKind);
  uint8_t curve[256];
  MakeGammaCurve_Gray(curve, 256, 128, 4);
  detector.SetGammaTableInfo(curve, 99, 176);
  Decision decision;
  if (!detector.Init(mask, page.GetWidth(), page.GetHeight(), 300, 300, 300)) return decision;
  decision.ran = detector.Page(page);
  detector.GetDetectColorGrayBinary(&decision.result, &decision.lines, &decision.block);
  // Page writes its choice into the page as well as into the detector. Reading both lets a test
  // catch a result that never reached the image.
  decision.imageMode = page.GetColorOrGrayImageMode();
  return decision;
}

// The lines of the stamp the colour count sees: all but the first two,
// whose columns have not yet run three lines deep.
uint32_t StampLines(const scansim::SheetImage& sheet) {
  // Counts a line once however many red pixels it has, because the inner loop stops at the first.
  // Red and green are compared and blue is not. The sheet needs at least two such lines: the count
  // is unsigned, and 1 - 2 would wrap to a huge number.
  uint32_t lines = 0;
  for (uint32_t y = 0; y < sheet.height; ++y) {
    const uint8_t* line = sheet.Line(y);
    for (uint32_t x = 0; x < sheet.width; ++x) {
      if (line[3 * x] == scansim::kStampRed.r && line[3 * x + 1] == scansim::kStampRed.g) {
        ++lines;
        break;
      }
    }
  }
  return lines - 2;
}

// The capture is created before Decide so that it is in place when the detector logs. The binary
// kind passed in shows up twice, as the page's image mode and as a name in the log.
TEST(DetectColorGrayBinary, GlyphTextIsBinaryAndTakesItsBinarisation) {
  vyrtest::LogCapture log;
  const Decision decision = Decide(Sheet(SheetKind::GlyphText, false), kAny, CVyrDetectColorGrayBinary::kKov2);
  ASSERT_TRUE(decision.ran);
  EXPECT_EQ(decision.result, kVyrPixModeBinary);
  EXPECT_EQ(decision.imageMode, kImageModeKov2);
  EXPECT_TRUE(log.Contains("DETECTCOLORMODE_BINARY"));
  EXPECT_TRUE(log.Contains("KOV2"));
}

// The sheet stays the same and is binary in each call, so the image mode can differ through the
// kind alone. Kind 9 has no mode of its own here and falls to kImageModeSimpleBinary.
TEST(DetectColorGrayBinary, TheBinaryKindPicksTheImageMode) {
  const scansim::SheetImage text = Sheet(SheetKind::GlyphText, false);
  EXPECT_EQ(Decide(text, kAny, CVyrDetectColorGrayBinary::kErrorDiffusion).imageMode, kImageModeErrorDiffusion);
  EXPECT_EQ(Decide(text, kAny, CVyrDetectColorGrayBinary::kKov1).imageMode, kImageModeKov1);
  EXPECT_EQ(Decide(text, kAny, CVyrDetectColorGrayBinary::kFtf).imageMode, kImageModeFtf);
  EXPECT_EQ(Decide(text, kAny, 9).imageMode, kImageModeSimpleBinary);
}

// The sheet holds no colour but many tones between paper and ink, so with the three candidates
// open the answer has to be gray.
TEST(DetectColorGrayBinary, AGrayGradientIsGray) {
  vyrtest::LogCapture log;
  const Decision decision = Decide(Sheet(SheetKind::Photo, false), kAny);
  EXPECT_EQ(decision.result, kVyrPixModeGray);
  EXPECT_EQ(decision.imageMode, kImageModeGray);
  EXPECT_TRUE(log.Contains("DETECTCOLORMODE_8BITGRAY"));
}

TEST(DetectColorGrayBinary, ARedStampOfTwoPercentIsColourAndItsLinesAreCounted) {
  const scansim::SheetImage sheet = Sheet(SheetKind::Stamps, true);
  vyrtest::LogCapture log;
  const Decision decision = Decide(sheet, kAny);
  EXPECT_EQ(decision.result, kVyrPixModeColor);
  EXPECT_EQ(decision.imageMode, kImageModeColor);
  // The expected count is taken from the pixels of the same sheet, so it follows the stamps if
  // their size or place changes.
  EXPECT_EQ(decision.lines, StampLines(sheet));
  // The block value stays 0 when colour is found and may be answered. It becomes 1 when colour is
  // found but is no candidate, as OnlyTheCandidatesAreAnswered shows.
  EXPECT_EQ(decision.block, 0u);
  EXPECT_TRUE(log.Contains("DETECTCOLORMODE_24BITCOLOR"));
}

// The sheet is stored in colour and has coloured edges, yet no line may count as colour. A line
// count above 0 would mean that fringes leak into the count even where the final answer is still
// right.
TEST(DetectColorGrayBinary, FringesAroundBlackTextAreNotColourNorGray) {
  const Decision decision = Decide(Sheet(SheetKind::Fringes, true), kAny);
  EXPECT_EQ(decision.result, kVyrPixModeBinary);
  EXPECT_EQ(decision.lines, 0u);
}

TEST(DetectColorGrayBinary, SoftEdgesOfTextAreNotGrayButAGrayPatchIs) {
  // Text whose strokes fade through two mid-tone pixels on either side.
  scansim::SheetImage sheet = scansim::MakePlainSheet(300, 200, false, 300, scansim::Gray(240));
  // x runs from 20 to 260 in steps of 12, which gives 21 strokes with 6 pixels of paper between
  // them.
  for (uint32_t x = 20; x + 12 < 280; x += 12) {
    // The wide gray bar goes first and the dark core over its middle, leaving 2 gray, 2 dark and 2
    // gray pixels. In the other order the gray would cover the core.
    scansim::FillRect(sheet, {x, 20, 6, 160}, scansim::Gray(130));
    scansim::FillRect(sheet, {x + 2, 20, 2, 160}, scansim::Gray(20));
  }
  // The soft edges make up 21 x 4 x 160 = 13440 of 60000 pixels, about 22 % of the page. That is
  // more mid-tone than the 7.5 % patch below, so the amount of gray alone cannot decide: gray
  // beside a stroke has to be told from gray in a flat area.
  EXPECT_EQ(Decide(sheet, kAny).result, kVyrPixModeBinary);
  scansim::FillRect(sheet, {0, 0, 300, 15}, scansim::Gray(130));  // 7.5 % of the page
  EXPECT_EQ(Decide(sheet, kAny).result, kVyrPixModeGray);
}

// Takes away the mode each sheet would get by itself and checks which remaining candidate replaces
// it: colour gives way to binary, binary to gray and gray to binary.
TEST(DetectColorGrayBinary, OnlyTheCandidatesAreAnswered) {
  const scansim::SheetImage stamp = Sheet(SheetKind::Stamps, true);
  const Decision grayOrBinary = Decide(stamp, kVyrPixModeGray | kVyrPixModeBinary);
  EXPECT_EQ(grayOrBinary.result, kVyrPixModeBinary);
  EXPECT_EQ(grayOrBinary.block, 1u);  // it looked colour
  const Decision colourOrGray = Decide(Sheet(SheetKind::GlyphText, false), kVyrPixModeColor | kVyrPixModeGray);
  EXPECT_EQ(colourOrGray.result, kVyrPixModeGray);
  const Decision colourOrBinary = Decide(Sheet(SheetKind::Photo, false), kVyrPixModeColor | kVyrPixModeBinary);
  EXPECT_EQ(colourOrBinary.result, kVyrPixModeBinary);
}

// An unknown answer from the library is no failure: Page still returns true and the raw 7 can be
// read back, but the page keeps the mode it had.
TEST(DetectColorGrayBinary, AnAnswerOfNoKnownModeChangesNothing) {
  PixFaultLibrary pix;
  pix.ForceResult("DetectColorMode", 7);
  CVyrImageRasterAndInformation page;
  LoadImage(page, Sheet(SheetKind::Stamps, true));
  // Sets a mode by hand beforehand, so that a page left alone can be told from one that was given
  // some default.
  page.SetColorOrGrayImageMode(kImageModeGray);
  CVyrDetectColorGrayBinary detector;
  detector.SetColorGrayThreshold(0, 0, 136, 0, 0);
  ASSERT_TRUE(detector.Init(kAny, page.GetWidth(), page.GetHeight(), 300, 300, 300));
  EXPECT_TRUE(detector.Page(page));
  EXPECT_EQ(page.GetColorOrGrayImageMode(), kImageModeGray);
  uint32_t result = 0;
  // The line and block pointers may be null when the caller wants the result alone.
  detector.GetDetectColorGrayBinary(&result, nullptr, nullptr);
  EXPECT_EQ(result, 7u);
}

// Runs Init twice on one detector. The second call at 300 dpi has to bring the option back to 0,
// so Init must write it afresh and not merely add the flag at low resolution. The sizes are looked
// up in both records because Init fills both.
TEST(DetectColorGrayBinary, InitSetsTheLowResolutionOptionBelow300Dpi) {
  TestColorGrayBinary detector;
  ASSERT_TRUE(detector.Init(kAny, 10, 20, 200, 200, 200));
  EXPECT_EQ(detector.m_Record2.dwOption, kVyrPixLowResolutionOption);
  EXPECT_EQ(detector.m_Record2.dwWidth, 10u);
  EXPECT_EQ(detector.m_Record3.dwLength, 20u);
  ASSERT_TRUE(detector.Init(kAny, 10, 20, 300, 300, 300));
  EXPECT_EQ(detector.m_Record2.dwOption, 0u);
}

TEST(DetectColorGrayBinary, TheToneCurveGivesItsWhitePoint) {
  TestColorGrayBinary detector;
  uint8_t curve[256];
  // The curve first reaches 255 at index 235, since 235 + 20 = 255, and stays there up to the end.
  // Without the min the cast would wrap index 236 to 0.
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(std::min(255, i + 20));
  detector.SetGammaTableInfo(curve, 99, 176);
  EXPECT_EQ(detector.m_Record3.byWhiteFrom, 235);
  EXPECT_EQ(detector.m_Record3.byLower, 99);
  EXPECT_EQ(detector.m_Record3.byUpper, 176);
  // Entries 235 to 254 still hold 255, yet the white point is now 0xFF. A curve that does not end
  // in 255 gets that value whatever lies below its last entry.
  curve[255] = 254;
  detector.SetGammaTableInfo(curve, 1, 2);
  EXPECT_EQ(detector.m_Record3.byWhiteFrom, 0xFF);
}

// ------------------------------------------------------------ the threshold table

class Builder : public CVyrDetectColorOrGrayThresholdBuilder {
 public:
  Builder(bool accepts, uint8_t level) : m_accepts(accepts), m_level(level) {}
  // Fills the 256 entries with one level, so a test may look at any index. On refusal it leaves
  // the table untouched, which lets the caller keep its earlier thresholds.
  bool BuildThresholdTable(uint8_t* table, uint32_t size) override {
    if (!m_accepts || size != 256) return false;
    std::fill(table, table + size, m_level);
    return true;
  }
  // The override satisfies the interface; the table above is filled without a coefficient.
  double GetCoefficient(uint32_t) override { return 0; }

 private:
  bool m_accepts;
  uint8_t m_level;
};

// Tries the refusing builder first, while the kind is still explicit. Trying it after the
// accepting one would not show whether a refusal changes the kind.
TEST(DetectColorGrayBinary, ARefusingBuilderLeavesTheThresholdKind) {
  TestColorGrayBinary detector;
  detector.SetColorGrayThreshold(1, 2, 136, 3, 0);
  Builder refusing(false, 0);
  EXPECT_FALSE(detector.SetThresholdTable(refusing));
  EXPECT_EQ(detector.m_Record2.dwThresholdKind, kVyrPixThresholdExplicit);
  Builder accepting(true, 9);
  EXPECT_TRUE(detector.SetThresholdTable(accepting));
  EXPECT_EQ(detector.m_Record2.dwThresholdKind, kVyrPixThresholdTable);
  EXPECT_EQ(detector.m_Record2.byThreshold[200], 9);
}

TEST(DetectColorGrayBinary, TheLibraryHonoursTheTable) {
  // The stamp is (200, 40, 40), a spread of 160. A level of 100 lies below it and gives colour, a
  // level of 200 lies above it and does not.
  for (const auto& [level, colour] : {std::pair<uint8_t, bool>{100, true}, {200, false}}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, Sheet(SheetKind::Stamps, true));
    CVyrDetectColorGrayBinary detector;
    detector.SetColorGrayThreshold(0, 0, 136, 0, 0);
    Builder table(true, level);  // the stamp's channels spread 160 apart
    ASSERT_TRUE(detector.SetThresholdTable(table));
    ASSERT_TRUE(detector.Init(kAny, page.GetWidth(), page.GetHeight(), 300, 300, 300));
    ASSERT_TRUE(detector.Page(page));
    EXPECT_EQ(page.GetColorOrGrayImageMode() == kImageModeColor, colour) << int(level);
  }
}

// The spread of the patch is 240 - 180 = 60, between the thresholds 56 and 68, so the answer
// changes from sensitivity 4 to 5. Sensitivity 0 has to behave like 4, and 100, far beyond the
// other values, must still not be colour.
TEST(DetectColorGrayBinary, TheSensitivityRaisesTheColourThreshold) {
  // A pale patch, channels 60 apart, of a fifth of the page.
  scansim::SheetImage sheet = scansim::MakePlainSheet(200, 100, true, 300, scansim::Gray(240));
  scansim::FillRect(sheet, {0, 0, 40, 100}, scansim::Rgb{240, 200, 180});
  // Thresholds 8 + 12 x sensitivity: 20, 56 (also for 0), 68, 92.
  for (const auto& [sensitivity, colour] :
       {std::pair<uint32_t, bool>{1, true}, {4, true}, {0, true}, {5, false}, {7, false}, {100, false}}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, sheet);
    CVyrDetectColorGrayBinary detector;
    detector.SetColorGrayThreshold(sensitivity, 0, 136, 0, 0);
    ASSERT_TRUE(detector.Init(kAny, 200, 100, 300, 300, 300));
    ASSERT_TRUE(detector.Page(page));
    EXPECT_EQ(page.GetColorOrGrayImageMode() == kImageModeColor, colour) << sensitivity;
  }
}

// ------------------------------------------------------------ the detection area

TEST(DetectColorGrayBinary, TheAreaComesFromTheMarginsAndThePaper) {
  // The margins are scaled from 1200 units to 300 dpi: 120 becomes 30, 240 becomes 60, 80 becomes
  // 20, and the paper length 1000 becomes 250. Left and right gain a further 47 pixels, the top
  // does not, and the width stays the full 600.
  TestColorGrayBinary detector;
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakePlainSheet(600, 400, true, 300, scansim::Gray(240)));
  MARGINRESULT margins;
  margins.LeftMargin = 120;  // units of 1/1200 inch
  margins.RightMargin = 240;
  margins.TopMargin = 80;
  page.SetMarginResult(&margins);
  detector.SetDetectArea(page, 1200);
  EXPECT_EQ(detector.m_Record3.dwAreaLeft, 0u);  // nothing without a paper size
  PAPERSIZERESULT paper;
  paper.Length = 1000;
  page.SetPaperSizeResult(&paper);
  // A unit count of 0 cannot be scaled by, so the call has to leave the area as it was.
  detector.SetDetectArea(page, 0);
  EXPECT_EQ(detector.m_Record3.dwAreaLeft, 0u);
  detector.SetDetectArea(page, 1200);
  EXPECT_EQ(detector.m_Record3.dwAreaLeft, 30u + 47u);  // 4 mm at 300 dpi is 47 pixels
  EXPECT_EQ(detector.m_Record3.dwAreaRight, 60u + 47u);
  EXPECT_EQ(detector.m_Record2.dwAreaTop, 20u);
  EXPECT_EQ(detector.m_Record3.dwAreaTop, 20u);
  EXPECT_EQ(detector.m_Record2.dwAreaLength, 250u);
  EXPECT_EQ(detector.m_Record3.dwAreaWidth, 600u);
}

TEST(DetectColorGrayBinary, ColourOutsideTheAreaDoesNotCount) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(600, 400, true, 300, scansim::Gray(240));
  // The strip is 40 pixels wide and the area starts at 30 + 47 = 77, so the red lies wholly
  // outside it.
  scansim::FillRect(sheet, {0, 0, 40, 400}, scansim::kStampRed);  // in the left margin
  CVyrImageRasterAndInformation page;
  LoadImage(page, sheet);
  MARGINRESULT margins;
  margins.LeftMargin = 120;
  page.SetMarginResult(&margins);
  PAPERSIZERESULT paper;
  // 1600 units are 400 lines at 300 dpi, the full height, so it is the left edge and not the
  // length that shuts the red out.
  paper.Length = 1600;
  page.SetPaperSizeResult(&paper);
  CVyrDetectColorGrayBinary detector;
  detector.SetColorGrayThreshold(0, 0, 136, 0, 0);
  detector.SetDetectArea(page, 1200);
  ASSERT_TRUE(detector.Init(kAny, 600, 400, 300, 300, 300));
  ASSERT_TRUE(detector.Page(page));
  // Asks only that the page is not colour; gray or binary would both do.
  EXPECT_NE(page.GetColorOrGrayImageMode(), kImageModeColor);
}

// ------------------------------------------------------------ band by band

TEST(DetectColorOrGray, ThreeBandsOfTheStampSheetAreColourAndTheHandleGoes) {
  PixFaultLibrary pix;
  const scansim::SheetImage sheet = Sheet(SheetKind::Stamps, true);
  // The division drops up to two lines. The last band is loaded from 2 x third to the end of the
  // sheet and picks them up, so the line count can match the whole sheet.
  const uint32_t third = sheet.height / 3;
  {
    // The inner block ends the detector's life before the live handles are counted again, so the
    // final 0 shows that its destructor releases the handle.
    CVyrDetectColorOrGray detector;
    ASSERT_TRUE(detector.Init(sheet.width, sheet.height, 300, 300));
    EXPECT_EQ(pix.LiveHandles(), 1);
    detector.SetThreshold(0, 0);
    CVyrImageRasterAndInformation first, middle, last;
    LoadImage(first, sheet, 0, third);
    LoadImage(middle, sheet, third, third);
    LoadImage(last, sheet, 2 * third);
    ASSERT_TRUE(detector.First(first));
    ASSERT_TRUE(detector.Mid(middle));
    ASSERT_TRUE(detector.Last(last));
    uint32_t colour = 0, lines = 0;
    vyrtest::LogCapture log;
    detector.GetDetectColorOrGrayResult(&colour, &lines);
    EXPECT_NE(colour, 0u);
    EXPECT_EQ(lines, StampLines(sheet));  // a stamp across a band edge still counts whole
    EXPECT_TRUE(log.Contains("CVyrDetectColorOrGray::GetDetectColorOrGrayResult(1, " + std::to_string(lines) + ")"));

    // The next page starts afresh: a gray page after it is not colour.
    CVyrImageRasterAndInformation gray;
    LoadImage(gray, Sheet(SheetKind::GlyphText, true));
    ASSERT_TRUE(detector.Page(gray));
    // Both variables still hold the non-zero values of the stamp page, so reading 0 shows that the
    // call writes them and that nothing was carried over.
    detector.GetDetectColorOrGrayResult(&colour, &lines);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(lines, 0u);
  }
  EXPECT_EQ(pix.LiveHandles(), 0);
}

// The count must be 1 and not 2: a second Init that merely overwrote the handle would leave the
// first one alive with no owner.
TEST(DetectColorOrGray, ASecondInitReleasesTheFirstHandle) {
  PixFaultLibrary pix;
  CVyrDetectColorOrGray detector;
  ASSERT_TRUE(detector.Init(10, 10, 300, 300));
  ASSERT_TRUE(detector.Init(10, 10, 300, 300));
  EXPECT_EQ(pix.LiveHandles(), 1);
}

}  // namespace
