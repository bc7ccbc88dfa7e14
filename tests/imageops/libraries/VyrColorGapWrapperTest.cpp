// The colour-gap wrapper: the bands of a page through First, Mid and Last
// with the lines the library holds back, the whole-image range, blank
// bands held one band and delivered in order (never lost), the parameter
// block copied by its size but at most 56 bytes, and the handles a page
// leaves (none), through the shipped library and the watching build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/LogCapture.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrColorGapCorrect.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

using namespace pixtest;

constexpr uint32_t kWidth = 64;
constexpr uint32_t kLines = 400;
constexpr uint32_t kBand = 100;
constexpr int32_t kLead300[3] = {32, 0, 0};  // red half a line ahead
constexpr int32_t kSrgbMatrix[9] = {1101, 0, -79, 113, 1092, -182, 259, -372, 1136};

// The band filter's 300 dpi block (size, then values 1 to 13).
constexpr uint32_t kBlock300[14] = {56, 84, 116, 116, 88, 64, 100, 116, 80, 56, 128, 160, 72, 92};
// Red seven lines behind: the library holds eight lines.
constexpr uint32_t kBlockEight[14] = {56, 116 + 7 * 64, 116, 116, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

uint32_t WorstGap(CVyrImageRaster& image) {
  uint32_t worst = 0;
  const std::vector<uint8_t> pixels = Bytes(image);
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(pixels[i] - pixels[i + 1])));
    worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(pixels[i + 2] - pixels[i + 1])));
  }
  return worst;
}

scansim::SheetImage Shifted(const int32_t (&lead)[3] = kLead300, uint32_t lines = kLines) {
  return scansim::MakeShiftedPlanesSheet(kWidth, lines, 300, lead);
}

// A band of `lines` lines of one colour value, blank-flagged when asked.
void FlatBand(CVyrImageRasterAndInformation& band, uint32_t lines, uint8_t value, bool blank) {
  LoadImage(band, scansim::MakePlainSheet(kWidth, lines, true, 300, scansim::Gray(value)));
  band.SetBlankSpace(blank);
}

class ColorGapWrapper : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gap.Init()); }

  // The sheet through the wrapper band by band: the heights of what came
  // back and every line, joined.
  std::vector<uint8_t> Banded(const scansim::SheetImage& sheet, uint32_t band, std::vector<uint32_t>* heights) {
    std::vector<uint8_t> out;
    for (uint32_t first = 0; first < sheet.height; first += band) {
      CVyrImageRasterAndInformation image;
      LoadImage(image, sheet, first, band);
      const bool last = first + band >= sheet.height;
      EXPECT_TRUE(first == 0 ? gap.First(image) : last ? gap.Last(image) : gap.Mid(image)) << first;
      if (heights != nullptr) heights->push_back(image.GetHeight());
      const std::vector<uint8_t> bytes = Bytes(image);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }
  std::vector<uint8_t> Whole(const scansim::SheetImage& sheet) {
    CVyrImageRasterAndInformation image;
    LoadImage(image, sheet);
    gap.SetFinal(true);
    EXPECT_TRUE(gap.First(image));
    gap.SetFinal(false);
    EXPECT_EQ(image.GetHeight(), sheet.height);
    return Bytes(image);
  }

  CVyrColorGapCorrect gap;
};

// ------------------------------------------------------------ the bars come back gray

TEST_F(ColorGapWrapper, TheShiftedPlanesComeBackGrayInBandsAsInOneImageAndUpsideDown) {
  const scansim::SheetImage sheet = Shifted();
  CVyrImageRasterAndInformation before;
  LoadImage(before, sheet);
  ASSERT_GE(WorstGap(before), 60u);
  gap.SetParameter(kBlock300);
  std::vector<uint32_t> heights;
  const std::vector<uint8_t> banded = Banded(sheet, kBand, &heights);
  EXPECT_EQ(heights, (std::vector<uint32_t>{98, 100, 100, 102}));
  EXPECT_EQ(banded, Whole(sheet));
  CVyrImageRasterAndInformation after;
  LoadImage(after, sheet);
  std::memcpy(after.GetPtr(), banded.data(), banded.size());
  EXPECT_LE(WorstGap(after), 3u);

  // Turned by 180 degrees the red line trails: the direction flag reverses it.
  const int32_t behind[3] = {-32, 0, 0};
  const scansim::SheetImage turned = Shifted(behind);
  gap.SetUpsideDown(true);
  std::memcpy(after.GetPtr(), Banded(turned, kBand, nullptr).data(), banded.size());
  EXPECT_LE(WorstGap(after), 3u);
}

TEST_F(ColorGapWrapper, TheToneCurveAndMatrixReachTheLibraryAsTheLibraryWouldUseThem) {
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1 / 2.2)));
  const scansim::SheetImage sheet = Shifted();
  gap.SetParameter(kBlock300);
  ASSERT_TRUE(gap.SetGammaTable(curve, 256));
  ASSERT_TRUE(gap.SetColorMatrix(kSrgbMatrix, true));
  const std::vector<uint8_t> wrapped = Whole(sheet);

  // The same call made directly, with the record the wrapper should build.
  PixModule pix(ShippedLibrary());
  auto correct = pix.Bind<PFN_ColorGapCorrect>("ColorGapCorrect");
  VYRPIXCOLORGAPPARAM parameter;
  std::memcpy(&parameter, kBlock300, sizeof parameter);
  VYRPIXCOLORGAP record;
  record.byFinal = 1;
  record.pParameter = &parameter;
  record.pGamma = curve;
  record.dwGammaLength = 256;
  std::copy(std::begin(kSrgbMatrix), std::end(kSrgbMatrix), record.lMatrix);
  record.byMatrixOn = 1;
  scansim::SheetImage direct = sheet;
  VYRPIXIMAGEINFO image = RecordOf(direct);
  ASSERT_EQ(correct(&image, &image, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(wrapped, direct.pixels);

  // Without them the result differs: they were used.
  ASSERT_TRUE(gap.SetGammaTable(nullptr, 0));
  ASSERT_TRUE(gap.SetColorMatrix(nullptr, false));
  EXPECT_NE(Whole(sheet), wrapped);
}

// ------------------------------------------------------------ the band protocol

TEST_F(ColorGapWrapper, ALibraryHoldingEightLinesGivesThemBackAtTheLastBand) {
  gap.SetParameter(kBlockEight);
  std::vector<uint32_t> heights;
  Banded(Shifted(), kBand, &heights);
  EXPECT_EQ(heights, (std::vector<uint32_t>{92, 100, 100, 108}));
  EXPECT_EQ(gap.GetRecord().ullHandle, 0u);

  // An empty last band gives exactly the held lines.
  const scansim::SheetImage sheet = Shifted();
  CVyrImageRasterAndInformation band;
  LoadImage(band, sheet, 0, kBand);
  ASSERT_TRUE(gap.First(band));
  EXPECT_EQ(band.GetHeight(), kBand - 8);
  CVyrImageRasterAndInformation empty;
  ASSERT_TRUE(empty.CreateImage(static_cast<int32_t>(kWidth), 1, 24));
  ASSERT_TRUE(empty.SetHeight(0));
  ASSERT_TRUE(gap.Last(empty));
  EXPECT_EQ(empty.GetHeight(), 8u);
  EXPECT_EQ(empty.GetSize(), 8u * 3 * kWidth);
  EXPECT_EQ(gap.GetRecord().ullHandle, 0u);
  // Next page: the settings are still there and a new page opens.
  heights.clear();
  Banded(sheet, kBand, &heights);
  EXPECT_EQ(heights, (std::vector<uint32_t>{92, 100, 100, 108}));
}

TEST_F(ColorGapWrapper, AMiddleBandWithoutAFirstOpensThePage) {
  gap.SetParameter(kBlockEight);
  CVyrImageRasterAndInformation band;
  LoadImage(band, Shifted(), 0, kBand);
  vyrtest::LogCapture log;
  ASSERT_TRUE(gap.Mid(band));
  EXPECT_TRUE(log.Contains("This image is First image, First Process start."));
  EXPECT_EQ(band.GetHeight(), kBand - 8);
  EXPECT_NE(gap.GetRecord().ullHandle, 0u);
}

TEST_F(ColorGapWrapper, TheRangeOfAWholeImage) {
  gap.SetParameter(kBlock300);
  const scansim::SheetImage sheet = Shifted(kLead300, 1600);
  // Beyond the image: refused, nothing changed.
  {
    CVyrImageRasterAndInformation image;
    LoadImage(image, sheet, 0, 1500);
    ASSERT_TRUE(gap.SetRange(0, 2000));
    gap.SetFinal(true);
    const std::vector<uint8_t> before = Bytes(image);
    EXPECT_FALSE(gap.First(image));
    EXPECT_EQ(Bytes(image), before);
  }
  // Lines 0 to 1499 of 1600: those corrected as an image of their own, the
  // rest untouched.
  {
    CVyrImageRasterAndInformation image;
    LoadImage(image, sheet);
    ASSERT_TRUE(gap.SetRange(0, 1500));
    gap.SetFinal(true);
    ASSERT_TRUE(gap.First(image));
    EXPECT_EQ(image.GetHeight(), 1600u);
    CVyrImageRasterAndInformation part;
    LoadImage(part, sheet, 0, 1500);
    CVyrColorGapCorrect alone;
    ASSERT_TRUE(alone.Init());
    alone.SetParameter(kBlock300);
    alone.SetFinal(true);
    ASSERT_TRUE(alone.First(part));
    const std::vector<uint8_t> bytes = Bytes(image);
    const size_t cut = size_t{1500} * 3 * kWidth;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<long>(cut), Bytes(part).begin()));
    EXPECT_TRUE(
        std::equal(bytes.begin() + static_cast<long>(cut), bytes.end(), sheet.pixels.begin() + static_cast<long>(cut)));
  }
  // Not final: the range is not read and the band opens a page.
  {
    CVyrImageRasterAndInformation image;
    LoadImage(image, sheet, 0, 1500);
    ASSERT_TRUE(gap.SetRange(0, 2000));
    gap.SetFinal(false);
    EXPECT_TRUE(gap.First(image));
    EXPECT_EQ(image.GetHeight(), 1498u);
  }
  EXPECT_FALSE(gap.SetRange(5, 5));
}

TEST_F(ColorGapWrapper, BandsThatDoNotMatchTheFirstAreRefusedUnchanged) {
  gap.SetParameter(kBlock300);
  struct Case {
    const char* what;
    uint32_t spp, bps, order;
  } const kFirstCases[] = {
      {"4 samples of 6 bits", 4, 6, PIXEL_ORDER}, {"gray", 1, 8, PIXEL_ORDER}, {"line order", 3, 8, LINE_ORDER}};
  for (const Case& c : kFirstCases) {
    CVyrImageRasterAndInformation band;
    FlatBand(band, 20, 100, false);
    band.m_vyrImageInfo.lSpp = static_cast<int32_t>(c.spp);
    band.m_vyrImageInfo.lBps = static_cast<int32_t>(c.bps);
    band.m_vyrImageInfo.lRGBOrder = static_cast<int32_t>(c.order);
    const std::vector<uint8_t> before = Bytes(band);
    vyrtest::LogCapture log;
    EXPECT_FALSE(gap.First(band)) << c.what;
    EXPECT_TRUE(log.Contains("Error in CVyrColorGapCorrect ImageData.")) << c.what;
    EXPECT_EQ(Bytes(band), before) << c.what;
  }
  CVyrImageRasterAndInformation first;
  LoadImage(first, Shifted(), 0, kBand);
  ASSERT_TRUE(gap.First(first));
  for (const bool last : {false, true}) {
    CVyrImageRasterAndInformation wide;
    LoadImage(wide, scansim::MakePlainSheet(kWidth + 4, 30, true, 300, scansim::Gray(90)));
    const std::vector<uint8_t> before = Bytes(wide);
    EXPECT_FALSE(last ? gap.Last(wide) : gap.Mid(wide));
    EXPECT_EQ(Bytes(wide), before);
    EXPECT_EQ(wide.GetHeight(), 30u);
  }
  EXPECT_NE(gap.GetRecord().ullHandle, 0u);  // the page goes on
}

// ------------------------------------------------------------ blank bands

TEST_F(ColorGapWrapper, BlankBandsAfterACorrectedBandComeOutOneBandLate) {
  gap.SetParameter(kBlockEight);
  CVyrImageRasterAndInformation first, blank1, blank2, blank3;
  LoadImage(first, Shifted(), 0, kBand);
  FlatBand(blank1, 30, 11, true);
  FlatBand(blank2, 40, 22, true);
  FlatBand(blank3, 50, 33, true);
  ASSERT_TRUE(gap.First(first));
  ASSERT_EQ(first.GetHeight(), kBand - 8);

  // The first blank band comes back holding the flushed lines, not blank.
  ASSERT_TRUE(gap.Mid(blank1));
  EXPECT_EQ(blank1.GetHeight(), 8u);
  EXPECT_FALSE(blank1.IsBlankSpace());
  EXPECT_EQ(gap.GetRecord().ullHandle, 0u);
  // The second comes back as the first blank band.
  ASSERT_TRUE(gap.Mid(blank2));
  EXPECT_EQ(blank2.GetHeight(), 30u);
  EXPECT_EQ(SampleAt(blank2, 0, 29), 11);
  // The last comes back as the second and third joined, flagged blank.
  ASSERT_TRUE(gap.Last(blank3));
  EXPECT_TRUE(blank3.IsBlankSpace());
  ASSERT_EQ(blank3.GetHeight(), 90u);
  EXPECT_EQ(SampleAt(blank3, 5, 0), 22);
  EXPECT_EQ(SampleAt(blank3, 5, 39), 22);
  EXPECT_EQ(SampleAt(blank3, 5, 40), 33);
  EXPECT_EQ(SampleAt(blank3, 5, 89), 33);
  EXPECT_FALSE(gap.IsHoldingBlankBand());
}

TEST_F(ColorGapWrapper, AHeldBlankBandGoesOutAheadOfTheNextBandsLines) {
  gap.SetParameter(kBlockEight);
  const scansim::SheetImage sheet = Shifted();
  CVyrImageRasterAndInformation blank, band, rest, last;
  FlatBand(blank, 30, 11, true);
  ASSERT_TRUE(gap.Mid(blank));
  EXPECT_EQ(blank.GetSize(), 0u);  // held back
  EXPECT_TRUE(gap.IsHoldingBlankBand());

  LoadImage(band, sheet, 0, kBand);
  ASSERT_TRUE(gap.Mid(band));
  // The 30 blank lines first, then the band's 92 corrected ones.
  ASSERT_EQ(band.GetHeight(), 30u + kBand - 8);
  EXPECT_EQ(SampleAt(band, 3, 0), 11);
  EXPECT_EQ(SampleAt(band, 3, 29), 11);
  EXPECT_FALSE(band.IsBlankSpace());
  EXPECT_FALSE(gap.IsHoldingBlankBand());
  CVyrColorGapCorrect alone;
  ASSERT_TRUE(alone.Init());
  alone.SetParameter(kBlockEight);
  CVyrImageRasterAndInformation reference;
  LoadImage(reference, sheet, 0, kBand);
  ASSERT_TRUE(alone.First(reference));
  const std::vector<uint8_t> bytes = Bytes(band);
  EXPECT_TRUE(std::equal(bytes.begin() + 30 * 3 * kWidth, bytes.end(), Bytes(reference).begin()));

  // The page ends with every line: none is lost or moved to another page.
  LoadImage(last, sheet, kBand, kBand);
  ASSERT_TRUE(gap.Last(last));
  EXPECT_EQ(band.GetHeight() + last.GetHeight(), 30u + 2 * kBand);
  EXPECT_EQ(gap.GetRecord().ullHandle, 0u);
}

TEST_F(ColorGapWrapper, ALastBandWithABlankBandHeldAndNoPageJoinsThem) {
  gap.SetParameter(kBlock300);
  CVyrImageRasterAndInformation blank, last;
  FlatBand(blank, 30, 11, true);
  ASSERT_TRUE(gap.Mid(blank));
  FlatBand(last, 10, 44, true);
  ASSERT_TRUE(gap.Last(last));
  ASSERT_EQ(last.GetHeight(), 40u);
  EXPECT_EQ(SampleAt(last, 0, 29), 11);
  EXPECT_EQ(SampleAt(last, 0, 30), 44);
  EXPECT_TRUE(last.IsBlankSpace());
  // Nothing held, no page: a last band passes as it is.
  CVyrImageRasterAndInformation plain;
  FlatBand(plain, 10, 50, false);
  ASSERT_TRUE(gap.Last(plain));
  EXPECT_EQ(plain.GetHeight(), 10u);
}

// ------------------------------------------------------------ the parameter block

TEST_F(ColorGapWrapper, TheParameterBlockIsCopiedByItsSizeButNeverBeyondFiftySixBytes) {
  // A block that states 200 bytes and has 56: the copy stops at 56 (under
  // the address sanitiser a longer read or write would stop the test).
  uint32_t* block = new uint32_t[14];
  std::copy(std::begin(kBlock300), std::end(kBlock300), block);
  block[0] = 200;
  gap.SetParameter(block);
  delete[] block;
  ASSERT_NE(gap.GetRecord().pParameter, nullptr);
  EXPECT_EQ(gap.GetRecord().pParameter->cbSize, 56u);
  EXPECT_EQ(gap.GetRecord().pParameter->dwRedPosition, 84u);
  const scansim::SheetImage sheet = Shifted();
  CVyrImageRasterAndInformation image;
  LoadImage(image, sheet);
  gap.SetFinal(true);
  ASSERT_TRUE(gap.First(image));
  EXPECT_LE(WorstGap(image), 3u);

  // A block that states less keeps what it states; the library refuses it.
  const uint32_t shortBlock[4] = {16, 84, 116, 116};
  gap.SetParameter(shortBlock);
  EXPECT_EQ(gap.GetRecord().pParameter->cbSize, 16u);
  LoadImage(image, sheet);
  EXPECT_FALSE(gap.First(image));
  gap.SetParameter(nullptr);
  EXPECT_EQ(gap.GetRecord().pParameter, nullptr);
}

// ------------------------------------------------------------ handles and entry points

TEST(ColorGapWrapperHandles, NoHandleOutlivesItsPageOrTheWrapper) {
  PixFaultLibrary fault;
  const scansim::SheetImage sheet = Shifted();
  {
    CVyrColorGapCorrect gap;
    ASSERT_TRUE(gap.Init());
    gap.SetParameter(kBlock300);
    for (uint32_t first = 0; first < kLines; first += kBand) {
      CVyrImageRasterAndInformation band;
      LoadImage(band, sheet, first, kBand);
      ASSERT_TRUE(first == 0 ? gap.First(band) : first + kBand == kLines ? gap.Last(band) : gap.Mid(band));
      EXPECT_EQ(fault.LiveCorrectionHandles(0), first + kBand == kLines ? 0 : 1) << first;
    }
    // A page left open when the wrapper goes.
    CVyrImageRasterAndInformation band;
    LoadImage(band, sheet, 0, kBand);
    ASSERT_TRUE(gap.First(band));
    EXPECT_EQ(fault.LiveCorrectionHandles(0), 1);
    // A first band while a page is open starts a new one, the old released.
    LoadImage(band, sheet, 0, kBand);
    ASSERT_TRUE(gap.First(band));
    EXPECT_EQ(fault.LiveCorrectionHandles(0), 1);
  }
  EXPECT_EQ(fault.LiveCorrectionHandles(0), 0);
}

TEST(ColorGapWrapperHandles, AFailingCallLeavesTheBandAsItWas) {
  PixFaultLibrary fault;
  CVyrColorGapCorrect gap;
  ASSERT_TRUE(gap.Init());
  gap.SetParameter(kBlock300);
  CVyrImageRasterAndInformation band;
  LoadImage(band, Shifted(), 0, kBand);
  const std::vector<uint8_t> before = Bytes(band);
  fault.Fail("ColorGapCorrect", VYRPIX_E_PARAMETER);
  vyrtest::LogCapture log;
  EXPECT_FALSE(gap.First(band));
  EXPECT_TRUE(log.Contains("First Function Failed."));
  EXPECT_EQ(Bytes(band), before);
}

TEST(ColorGapWrapperHandles, ALibraryWithoutTheColourGapPairIsNotReady) {
  FixtureScope scope("pixnocolorgap");
  CVyrColorGapCorrect gap;
  EXPECT_FALSE(gap.Init());
  CVyrImageRasterAndInformation band;
  LoadImage(band, Shifted(), 0, kBand);
  EXPECT_FALSE(gap.First(band));
}

}  // namespace
