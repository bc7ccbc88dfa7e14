// Paper-size detection: the library's DetectWidth on one band, and
// CVyrDetectSize adding bands up into a rectangle and handing it out in the
// settings' unit, through the shipped library.
#include <gtest/gtest.h>

#include <set>

#include "common/LogCapture.h"
#include "foundation/image/ImageTempFolder.h"
#include "foundation/system/RegistryKey.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrDetectSize.h"

namespace {

using namespace pixtest;
using scansim::Gray;
using scansim::SheetImage;

constexpr uint8_t kBacking = kBackingLevel;
constexpr uint8_t kPaper = kPaperLevel;

// ------------------------------------------------------------ DetectWidth

struct Found {
  // A nonzero answer says that the call went through, not that paper was found: a band without
  // paper also answers nonzero and shows itself by zeros in the record.
  uint32_t answer;
  VYRPIXDETECTWIDTH record;
};

// One record carries the slice in and the rectangle out, so it starts zeroed and gets dwSlice
// before the call. The result is returned by value because the local module is destroyed on
// return.
Found DetectWidthOf(SheetImage& sheet, uint32_t slice) {
  PixModule pix(ShippedLibrary());
  VYRPIXIMAGEINFO image = RecordOf(sheet);
  Found found{0, {}};
  found.record.dwSlice = slice;
  found.answer = pix.Bind<PFN_DetectWidth>("DetectWidth")(&image, &found.record);
  return found;
}

TEST(DetectWidth, FindsThePaperUnderSaltNoise) {
  // The paper covers rows 30 up to but not including 170, hence the expected length of 140. Specks
  // of noise outside it must not widen the rectangle.
  SheetImage sheet = PaperSheet(200, 30, 170);
  scansim::AddSaltNoise(sheet, 0.01, 5);
  const Found found = DetectWidthOf(sheet, 0);
  ASSERT_NE(found.answer, 0u);
  EXPECT_EQ(found.record.dwX, 40u);
  EXPECT_EQ(found.record.dwWidth, 400u);
  EXPECT_EQ(found.record.dwY, 30u);
  EXPECT_EQ(found.record.dwLength, 140u);
}

TEST(DetectWidth, TheSliceDecidesWhatIsPaper) {
  SheetImage sheet = PaperSheet(100, 0, 100, 120);
  const Found within = DetectWidthOf(sheet, 100);
  ASSERT_NE(within.answer, 0u);
  EXPECT_EQ(within.record.dwX, 40u);
  EXPECT_EQ(within.record.dwWidth, 400u);
  // The same sheet with a higher slice: the call still succeeds, and it is the zero width and
  // length that report the missing paper.
  const Found beyond = DetectWidthOf(sheet, 130);
  ASSERT_NE(beyond.answer, 0u);
  EXPECT_EQ(beyond.record.dwWidth, 0u);
  EXPECT_EQ(beyond.record.dwLength, 0u);
}

TEST(DetectWidth, ABandOfBackingAndNoiseHoldsNoPaper) {
  SheetImage sheet = scansim::MakePlainSheet(480, 100, false, 300, Gray(kBacking));
  scansim::AddSaltNoise(sheet, 0.01, 9);
  const Found found = DetectWidthOf(sheet, 0);
  ASSERT_NE(found.answer, 0u);
  // Adding the four unsigned fields checks them in one go: short of a wrap, the sum is zero only
  // when each of them is.
  EXPECT_EQ(found.record.dwX + found.record.dwY + found.record.dwWidth + found.record.dwLength, 0u);
}

TEST(DetectWidth, ColourPaperOnTheBackingToo) {
  SheetImage sheet = scansim::MakePlainSheet(300, 80, true, 300, Gray(kBacking));
  // The rectangle is given as x, y, width and height. With three samples to a pixel the answers
  // still count pixels: 25 and 200, not 75 and 600.
  scansim::FillRect(sheet, {25, 10, 200, 50}, scansim::Rgb{230, 220, 180});
  const Found found = DetectWidthOf(sheet, 0);
  ASSERT_NE(found.answer, 0u);
  EXPECT_EQ(found.record.dwX, 25u);
  EXPECT_EQ(found.record.dwWidth, 200u);
  EXPECT_EQ(found.record.dwY, 10u);
  EXPECT_EQ(found.record.dwLength, 50u);
}

// ------------------------------------------------------------ CVyrDetectSize

class TestDetectSize : public CVyrDetectSize {
 public:
  using CVyrDetectSize::AddFindings;
  using CVyrDetectSize::m_length;
  using CVyrDetectSize::m_maxWidth;
  using CVyrDetectSize::m_rulx;
  using CVyrDetectSize::m_tmpLength;
  using CVyrDetectSize::m_ulx;
  using CVyrDetectSize::m_uly;
};

class DetectSizeBands : public ::testing::Test {
 protected:
  // Initialize puts the running totals at their start, so a detector that is to measure another
  // page needs it again before the first band.
  void SetUp() override {
    ASSERT_TRUE(detector.Init());
    detector.Initialize();
  }
  // Feeds the sheet in bands of 100 lines.
  void Feed(const SheetImage& sheet) {
    // The detector adds up what it sees, so the bands must come from top to bottom without gaps or
    // overlap. The sheets used here have heights that are multiples of 100, which makes every band
    // a full one.
    for (uint32_t first = 0; first < sheet.height; first += 100) {
      CVyrImageRasterAndInformation band;
      LoadImage(band, sheet, first, 100);
      ASSERT_TRUE(detector.DetectSize(band, 0)) << first;
    }
  }
  TestDetectSize detector;
};

TEST_F(DetectSizeBands, PaperFromTheFirstBandOverTheSecondAndNotInTheThird) {
  // The paper covers rows 40 to 199. The first band adds 60 lines of it and the second 100, giving
  // m_length 160; the paper-free third band leaves its 100 lines in m_tmpLength. The right margin
  // m_rulx is 480 - 40 - 400 = 40. At 300 dpi with 1200 units per inch each pixel is 4 units, so
  // 40, 400 and 160 become 160, 1600 and 640.
  Feed(PaperSheet(300, 40, 200));
  EXPECT_EQ(detector.m_uly, 40u);
  EXPECT_EQ(detector.m_length, 160u);
  EXPECT_EQ(detector.m_tmpLength, 100u);
  EXPECT_EQ(detector.m_ulx, 40u);
  EXPECT_EQ(detector.m_rulx, 40u);
  uint32_t ulx = 0, uly = 0, width = 0, length = 0;
  ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 1200));
  EXPECT_EQ(ulx, 160u);
  EXPECT_EQ(uly, 160u);
  EXPECT_EQ(width, 1600u);
  EXPECT_EQ(length, 640u);
}

TEST_F(DetectSizeBands, APaperFreeBandCountsAboveThePaper) {
  // The first band holds no paper and puts 100 lines above it; the 10 empty rows at the top of the
  // second make m_uly 110. Rows 110 to 159 are the paper, and the 40 rows after it end up in
  // m_tmpLength.
  Feed(PaperSheet(200, 110, 160));
  EXPECT_EQ(detector.m_uly, 110u);
  EXPECT_EQ(detector.m_length, 50u);
  EXPECT_EQ(detector.m_tmpLength, 40u);
}

TEST_F(DetectSizeBands, ABlankPageIsTheWholeImageWithAnErrorLine) {
  Feed(scansim::MakePlainSheet(480, 200, false, 300, Gray(kBacking)));
  // kNone in m_ulx marks that no band held paper so far. The result then takes its rectangle from
  // the page handed in, which is why the page has the size of the bands fed.
  EXPECT_EQ(detector.m_ulx, CVyrDetectSize::kNone);
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakePlainSheet(480, 200, false, 300, Gray(kBacking)));
  vyrtest::LogCapture log;
  ASSERT_TRUE(detector.GetDetectSizeResult(page, 1200));
  const AUTOSIZERESULT* size = page.GetAutoSizeResult();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->UpperLeftX, 0);
  EXPECT_EQ(size->UpperLeftY, 0);
  EXPECT_EQ(size->Width, 480 * 4);
  EXPECT_EQ(size->Length, 200 * 4);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrDetectSize, no band held paper: the whole image (0, 0, 480, 200) is the rectangle"));
}

TEST_F(DetectSizeBands, TheResultGoesIntoTheImageAsSizeAndCorners) {
  Feed(PaperSheet(300, 40, 200));
  CVyrImageRasterAndInformation page;
  LoadImage(page, PaperSheet(300, 40, 200));
  ASSERT_TRUE(detector.GetDetectSizeResult(page, 1200));
  const AUTOSIZERESULT* size = page.GetAutoSizeResult();
  const DETECTSLANTRESULT* slant = page.GetDetectSlantResult();
  ASSERT_NE(size, nullptr);
  ASSERT_NE(slant, nullptr);
  EXPECT_EQ(size->UpperLeftX, 160);
  EXPECT_EQ(size->UpperLeftY, 160);
  EXPECT_EQ(size->Width, 1600);
  EXPECT_EQ(size->Length, 640);
  // The corners follow from the size: the right edge is 160 + 1600 = 1760 and the lower edge 160 +
  // 640 = 800.
  EXPECT_EQ(slant->UpperLeft.x, 160);
  EXPECT_EQ(slant->UpperRight.x, 1760);
  EXPECT_EQ(slant->LowerLeft.y, 800);
  EXPECT_EQ(slant->LowerRight.x, 1760);
  EXPECT_EQ(slant->LowerRight.y, 800);
  EXPECT_EQ(slant->SlantVector.x, 4);
  EXPECT_EQ(slant->SlantVector.y, 0);
  // Both ends of the scaling are refused at zero: first the units per inch, then, with a valid
  // unit, the resolution that would be the divisor.
  EXPECT_FALSE(detector.GetDetectSizeResult(page, 0));
  page.SetXResolution(0);
  EXPECT_FALSE(detector.GetDetectSizeResult(page, 1200));
}

// value x mud / resolution in 64 bits: at 500 dpi 100 pixels are 240
// units (not 2 x 100), at 1600 dpi 75 (not 0); the slant vector never
// becomes the zero vector.
struct Scaling {
  uint32_t resolution;
  uint32_t ulx;
  int32_t slantX;
};

TEST(DetectSizeUnits, PixelsBecomeUnitsWithoutIntegerQuotients) {
  // The slant vector is the rounded-down quotient, raised to at least 1: 1200 / 300 = 4, 1200 /
  // 500 = 2 and 1200 / 1600 = 0, which becomes 1.
  for (const Scaling& c : {Scaling{300, 400, 4}, Scaling{500, 240, 2}, Scaling{1600, 75, 1}}) {
    TestDetectSize detector;
    ASSERT_TRUE(detector.Init());
    detector.Initialize();
    SheetImage sheet = scansim::MakePlainSheet(600, 100, false, c.resolution, Gray(kBacking));
    scansim::FillRect(sheet, {100, 0, 400, 100}, Gray(kPaper));
    CVyrImageRasterAndInformation band;
    LoadImage(band, sheet);
    ASSERT_TRUE(detector.DetectSize(band, 0));
    uint32_t ulx = 0, uly = 0, width = 0, length = 0;
    ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 1200));
    EXPECT_EQ(ulx, c.ulx) << c.resolution;
    // Multiplying before dividing keeps the fraction: 400 pixels at 500 dpi are 480000 / 500 = 960
    // units, while a factor rounded to 2 would give 800.
    EXPECT_EQ(width, uint64_t{400} * 1200 / c.resolution) << c.resolution;
    ASSERT_TRUE(detector.GetDetectSizeResult(band, 1200));
    EXPECT_EQ(band.GetDetectSlantResult()->SlantVector.x, c.slantX) << c.resolution;
  }
}

TEST(DetectSizeBand, ABandWithoutRealLinesFailsAndChangesNothing) {
  TestDetectSize detector;
  ASSERT_TRUE(detector.Init());
  detector.Initialize();
  CVyrImageRasterAndInformation band;
  LoadImage(band, PaperSheet(100, 0, 100));
  // The raster still has its 100 lines; just the count of real lines is zero, and that is the
  // height the logged message shows.
  band.m_vyrImageInfo.lRealImageHeight = 0;
  vyrtest::LogCapture log;
  EXPECT_FALSE(detector.DetectSize(band, 0));
  EXPECT_TRUE(
      log.Has(CLogFile::kLevelError, "CVyrDetectSize::DetectSize, error(srcInfo.lHeight=0, srcInfo.lSync=480)"));
  EXPECT_EQ(detector.m_maxWidth, 0u);
  EXPECT_EQ(detector.m_uly, 0u);
}

TEST(DetectSizeBand, AFindingPastTheBandIsCutBackSoNothingWraps) {
  TestDetectSize detector;
  // Init is left out because AddFindings works here on numbers passed in, without a library call.
  detector.Initialize();
  // A library answering a paper that runs 40 lines and 30 columns past the
  // band it was given.
  detector.AddFindings(380, 90, 130, 50, 480, 100);
  // Of the 50 lines only 100 - 90 = 10 lie in the band, and of the 130 columns only 480 - 380 =
  // 100. Unclipped, the right margin would be 480 - 510, which wraps in unsigned arithmetic.
  EXPECT_EQ(detector.m_length, 10u);
  EXPECT_EQ(detector.m_tmpLength, 0u);
  EXPECT_EQ(detector.m_ulx, 380u);
  EXPECT_EQ(detector.m_rulx, 0u);
  detector.AddFindings(0, 0, 0, 0, 480, 100);
  EXPECT_EQ(detector.m_tmpLength, 100u);
}

TEST(DetectSizeBand, TheDebugSwitchDumpsEveryBand) {
  // The sandbox and the temporary folder are declared before the detector, so they outlive it, and
  // the switch is set before the detector exists.
  vyrtest::RegistrySandbox registry({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  vyrtest::ImageTempFolder temp;
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser((vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
  ASSERT_EQ(key.SetDWORDValue(1, "DetectSize"), 0);
  key.Close();
  TestDetectSize detector;
  ASSERT_TRUE(detector.Init());
  detector.Initialize();
  for (int i = 0; i < 2; ++i) {
    CVyrImageRasterAndInformation band;
    LoadImage(band, PaperSheet(100, 0, 100));
    ASSERT_TRUE(detector.DetectSize(band, 0));
  }
  std::set<std::string> dumps;
  for (const std::string& name : temp.Files()) {
    // A dump is recognised by the prefix "detect" and a full name of 12 characters. The two bands
    // have the same content, so two entries in the set show that the second dump did not replace
    // the first.
    if (name.rfind("detect", 0) == 0 && name.size() == 12) dumps.insert(name);
  }
  EXPECT_EQ(dumps.size(), 2u);
}

}  // namespace
