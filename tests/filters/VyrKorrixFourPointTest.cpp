// The Korrix band filter's four-point and slant detection: the correction
// values, what the detector is set up with (sensor positions, thresholds,
// the carrier sheet), the once-a-sheet rule, the whole-image result, the
// release of the detector, and corners found on a 12-bit plane-order band.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

// What a detector was set up with, kept when the filter releases it.
struct DetectorRecords {
  int made = 0;
  int released = 0;
  bool duplex = false;
  VYRPIXSLANTSENSOR sensor;
  VYRPIXSLANTPAPER paper;
  VYRPIXSLANTDETECT detect;
  std::vector<VYRPIXCARRIERSHEET> carriers;
};

template <class Base>
class RecordingDetector : public Base {
 public:
  explicit RecordingDetector(DetectorRecords& records) : m_records(records) { ++m_records.made; }
  ~RecordingDetector() override {
    ++m_records.released;
    m_records.sensor = this->RecordA();
    m_records.paper = this->RecordB();
    m_records.detect = this->RecordC();
    m_records.carriers.assign(this->m_CarrierSheets.get(), this->m_CarrierSheets.get() + this->m_CarrierSheetCount);
  }

 private:
  DetectorRecords& m_records;
};

class RecordingKorrix : public CVyrKorrixFilter {
 public:
  using CVyrKorrixFilter::CVyrKorrixFilter;
  DetectorRecords records;

 protected:
  CVyrDetectSlantAndSize* CreateDetectSlantAndSize(bool duplex) override {
    records.duplex = duplex;
    if (duplex) return new RecordingDetector<CVyrDetectSlantAndSizeWithDuplex>(records);
    return new RecordingDetector<CVyrDetectSlantAndSize>(records);
  }
};

// A 16-bit plane-order colour band of 12-bit levels: dark backing, and a
// bright sheet over the rectangle given.
void MakeSheetBand(CVyrImageRasterAndInformation& band, int32_t width, int32_t height, int32_t left, int32_t top,
                   int32_t right, int32_t bottom) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = width;
  info.lHeight = height;
  info.lBps = 16;
  info.lSpp = 3;
  info.lRGBOrder = 1;
  info.lSync = 2 * width;
  info.lXResolution = 300;
  info.lYResolution = 300;
  ASSERT_TRUE(band.CreateImageEx(&info));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t p = 0; p < 3; ++p) {
      uint8_t* line = band.GetPtr() + (uint64_t(y) * 3 + p) * band.GetSync();
      for (int32_t x = 0; x < width; ++x) {
        const bool paper = x >= left && x < right && y >= top && y < bottom;
        const uint16_t level = paper ? 3600 : 320;
        std::memcpy(line + 2 * x, &level, 2);
      }
    }
  }
}

struct FourPointTest : ::testing::Test {
  void SetUp() override {
    m.SetWindows(1, 1);
    for (uint32_t side : {F, B}) {
      m.SetResolution(S, side, 0, 300, 300);
      m.SetResolution(D, side, 0, 300, 300);
      m.SetArea(S, side, 0, 0, 0, 9600, 13200);
    }
    m.SetScanData(S, true);
  }
  void AskDeskew(uint32_t side) { m.Driver(side).nDeskew = 1; }
  void UseCarrierSheet() {
    SCANFEEDSETTINGS feed{};
    feed.cbSize = sizeof(feed);
    feed.nCarrierSheet = 1;
    ASSERT_TRUE(m.Model().StoreScanFeedSettings(&feed));
  }
  // A sheet's two 8-bit gray sides, keyed front and back of window 0.
  static void MakeSides(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, int32_t width,
                        int32_t height) {
    MakeImage(front, width, height, 8);
    MakeImage(back, width, height, 8);
    SetKeys(front, 0, 0);
    SetKeys(back, 1, 0);
  }
  FilterModel m;
};

TEST_F(FourPointTest, CorrectionValuesBecomePixelsSigned) {
  m.SetFilterValue("REVISE_FRONT_TOP", 2540);
  m.SetFilterValue("REVISE_FRONT_LEFT", static_cast<uint32_t>(-254));
  m.SetFilterValue("REVISE_BACK_BOTTOM", 2540);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  MakeImage(image, 8, 8, 8, 600, 300);
  int32_t revise[4];
  filter.GetReviseValues(0, image, revise);
  EXPECT_EQ(revise[0], 30) << "top with the Y resolution";
  EXPECT_EQ(revise[1], -6) << "left with the X resolution";
  EXPECT_EQ(revise[2], 0);
  filter.GetReviseValues(1, image, revise);
  EXPECT_EQ(revise[3], 30);
  MakeImage(image, 8, 8, 8, 300, 300);
  filter.GetReviseValues(0, image, revise);
  EXPECT_EQ(revise[1], -3);
}

TEST_F(FourPointTest, ThePairIsMeasuredOnceASheetWhenASideNeedsIt) {
  RecordingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  MakeSheetBand(front, 200, 240, 40, 30, 160, 210);
  MakeSheetBand(back, 200, 240, 40, 30, 160, 210);
  SetKeys(front, 0, 0);
  SetKeys(back, 1, 0);
  {
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0));
    EXPECT_EQ(filter.records.made, 0) << "no side asks: nothing measured";
    EXPECT_NE(front.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  }
  AskDeskew(F);
  ASSERT_TRUE(filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0));
  EXPECT_EQ(filter.records.made, 1);
  EXPECT_EQ(filter.records.released, 1);
  EXPECT_FALSE(filter.HasDetectorForTesting());
  EXPECT_EQ(front.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  EXPECT_EQ(back.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  ASSERT_NE(front.GetDetectSlantResult(), nullptr);
  ASSERT_NE(back.GetDetectSlantResult(), nullptr);
  ASSERT_NE(back.GetAutoSizeResult(), nullptr);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::DetectSlandAnd4Points for both front and back image are already done"));
  EXPECT_EQ(filter.records.made, 1);
}

TEST_F(FourPointTest, CornersOfAPlaneOrderTwelveBitBand) {
  // At 300 dpi and a MUD of 1200 a pixel is 4 units.
  AskDeskew(F);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeSheetBand(band, 400, 500, 50, 60, 350, 440);
  SetKeys(band, 0, 0);
  ASSERT_TRUE(filter.RunStep(ProcessList_FourPointDetection, band, 0));
  EXPECT_EQ(band.GetProcessFlag(ProcessList_FourPointDetection), VYR_PROCESS_DONE);
  EXPECT_EQ(band.GetBps(), 16u) << "the band itself is left as it is";
  const DETECTSLANTRESULT* slant = band.GetDetectSlantResult();
  ASSERT_NE(slant, nullptr);
  EXPECT_NEAR(slant->UpperLeft.x, 200, 8);
  EXPECT_NEAR(slant->UpperLeft.y, 240, 8);
  EXPECT_NEAR(slant->LowerRight.x, 1400, 8);
  EXPECT_NEAR(slant->LowerRight.y, 1760, 8);
  const AUTOSIZERESULT* size = band.GetAutoSizeResult();
  ASSERT_NE(size, nullptr);
  EXPECT_NEAR(size->Width, 1200, 16);
  EXPECT_FALSE(filter.HasDetectorForTesting());
}

TEST_F(FourPointTest, BandsOfOneSideShareTheirDetector) {
  // First, middle and last band: one detector, set up by the first, gone
  // after the last, which leaves the corners of the whole sheet.
  AskDeskew(F);
  RecordingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation whole;
  MakeSheetBand(whole, 400, 480, 50, 60, 350, 440);
  for (uint32_t status : {0u, 1u, 2u}) {
    CVyrImageRasterAndInformation band;
    MakeSheetBand(band, 400, 160, 50, 60 - int32_t(status) * 160, 350, 440 - int32_t(status) * 160);
    SetKeys(band, 0, 0);
    PAPERSIZERESULT paper;
    paper.Length = 1920;
    band.SetPaperSizeResult(&paper);
    ASSERT_TRUE(filter.DetectSlandAnd4Points(band, status, 1, 0, 0)) << status;
    EXPECT_EQ(filter.HasDetectorForTesting(), status != 2) << status;
    if (status == 2) {
      ASSERT_NE(band.GetDetectSlantResult(), nullptr);
      EXPECT_NEAR(band.GetDetectSlantResult()->UpperLeft.y, 240, 8);
      EXPECT_NEAR(band.GetDetectSlantResult()->LowerRight.y, 1760, 8);
    }
  }
  EXPECT_EQ(filter.records.made, 1);
  EXPECT_EQ(filter.records.released, 1);
}

TEST_F(FourPointTest, DefaultThresholdsByResolutionAndTheTurnedFront) {
  struct Case {
    uint32_t yResolution;
    int32_t feedingAngle;
    int32_t shadow, edge;
    int32_t frontEdge;  // of the front's element after a background of 4080 (12 bits)
    uint32_t frontElement;
  };
  const Case cases[] = {{150, 0, 120, 20, 20, 0}, {151, 0, 100, -1, 20, 0}, {300, 180, 100, -1, 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yResolution);
    FilterModel model;
    model.SetWindows(1, 1);
    for (uint32_t side : {F, B}) model.SetResolution(S, side, 0, 300, c.yResolution);
    model.Driver(F).nDeskew = 1;
    model.Driver(F).nFeedingAngle = c.feedingAngle;
    RecordingKorrix filter(&model.Model());
    ASSERT_TRUE(filter.SetBackGroundAverage(0, VYRBACKGROUNDAVERAGE{4080, 4080, 4080, 4080, 12}));
    CVyrImageRasterAndInformation front, back;
    MakeImage(front, 16, 16, 8, 300, static_cast<int32_t>(c.yResolution));
    MakeImage(back, 16, 16, 8, 300, static_cast<int32_t>(c.yResolution));
    SetKeys(front, 0, 0);
    SetKeys(back, 1, 0);
    // Only the front passed the tone step: only its element is adjusted.
    front.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
    vyrtest::LogCapture log;
    filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0);
    ASSERT_EQ(filter.records.made, 1);
    EXPECT_TRUE(filter.records.duplex);
    const VYRPIXSLANTDETECT& d = filter.records.detect;
    EXPECT_EQ(d.lEdgeThreshold[c.frontElement], c.frontEdge);
    EXPECT_EQ(d.lEdgeThreshold[1 - c.frontElement], c.edge);
    EXPECT_EQ(d.lShadowThreshold[1 - c.frontElement], c.shadow);
    EXPECT_TRUE(log.Contains("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex default shadow th = " +
                             std::to_string(c.shadow)));
  }
}

TEST_F(FourPointTest, TheEdgeThresholdFollowsTheBackground) {
  CVyrKorrixFilter filter(&m.Model());
  struct Case {
    uint16_t level;
    uint16_t bits;
    uint32_t bitsPerPixel;
    int32_t edge;
  };
  const Case cases[] = {{4080, 12, 8, 20}, {3000, 12, 8, 30}, {253, 8, 24, 20}, {252, 8, 24, 30}, {4080, 12, 1, 30}};
  for (const Case& c : cases) {
    ASSERT_TRUE(filter.SetBackGroundAverage(0, VYRBACKGROUNDAVERAGE{c.level, 0, c.level, 0, c.bits}));
    int32_t shadow = 100;
    int32_t edge = -1;
    ASSERT_TRUE(filter.AdjustDetectSlantThresholds(0, 0, 1, 0, c.bitsPerPixel, shadow, edge));
    EXPECT_EQ(edge, c.edge) << c.level << " at " << c.bits << " bits";
  }
}

TEST_F(FourPointTest, AToneCurveThatLiftsTheShadowThresholdGivesTheWholeImage) {
  // A downloaded gray curve: 100 becomes 240 (too bright), 0 becomes 0.
  std::vector<uint8_t> curve(256);
  for (int v = 0; v < 256; ++v) curve[v] = static_cast<uint8_t>(v == 0 ? 0 : std::min(255, v + 140));
  for (uint32_t side : {F, B}) {
    m.SetWindowField(S, side, 0, CVyrWindowData::GRC, 1);
    m.SetWindowField(S, side, 0, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray);
    CVyrSendData* gamma = m.Model().SendDataAt(CVyrSetting::kSendGrayGamma, S, side, 0);
    ASSERT_NE(gamma, nullptr);
    ASSERT_TRUE(gamma->Copy(curve.data(), static_cast<uint32_t>(curve.size())));
  }
  AskDeskew(F);
  RecordingKorrix filter(&m.Model());
  EXPECT_EQ(filter.ConvertThresholdByGamma(1, 0, 0, 100), 240u);
  EXPECT_EQ(filter.ConvertThresholdByGamma(1, 0, 0, 0), 1u) << "an entry of 0 maps to 1";
  EXPECT_EQ(filter.ConvertThresholdByGamma(1, 0, 0, 300), 300u);

  CVyrImageRasterAndInformation front, back;
  MakeSides(front, back, 2400, 3300);
  front.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::DetectSlandAnd4Points, invalid GammaData! "));
  EXPECT_FALSE(filter.HasDetectorForTesting()) << "the next sheet starts on a new detector";
  const DETECTSLANTRESULT* slant = front.GetDetectSlantResult();
  ASSERT_NE(slant, nullptr);
  EXPECT_EQ(slant->LowerRight.x, 9600);
  EXPECT_EQ(slant->LowerRight.y, 13200);
  EXPECT_EQ(slant->SlantVector.x, 4);
  EXPECT_EQ(slant->SlantVector.y, 0);
  ASSERT_NE(back.GetAutoSizeResult(), nullptr);
  EXPECT_EQ(back.GetAutoSizeResult()->Width, 9600);
  EXPECT_EQ(back.GetAutoSizeResult()->Length, 13200);
}

TEST_F(FourPointTest, TheCarrierSheetSettings) {
  UseCarrierSheet();
  AskDeskew(F);
  RecordingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  MakeSides(front, back, 64, 64);
  vyrtest::LogCapture log;
  filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0);
  ASSERT_EQ(filter.records.made, 1);
  const VYRPIXSLANTDETECT& d = filter.records.detect;
  EXPECT_EQ(d.lCarrierShadowThreshold[0], 110);
  EXPECT_EQ(d.lCarrierShadowThreshold[1], 110);
  EXPECT_EQ(d.lCarrierEdgeThreshold[0], 30);
  EXPECT_EQ(filter.records.paper.dwCarrierSheet, 1u);
  ASSERT_EQ(filter.records.carriers.size(), 2u);
  const VYRPIXCARRIERSHEET& a4 = filter.records.carriers[0];
  const VYRPIXCARRIERSHEET& legal = filter.records.carriers[1];
  EXPECT_EQ(a4.dwColorA, 0x282828u);
  EXPECT_EQ(a4.dwColorB, 0x282828u);
  const uint32_t a4Words[5] = {9700, 1000, 57344, 216000, 320000};
  EXPECT_EQ(std::vector<uint32_t>(a4.dwValues, a4.dwValues + 5), std::vector<uint32_t>(a4Words, a4Words + 5));
  EXPECT_EQ(legal.dwValues[4], 379000u);
  const uint32_t extra[4] = {11000, 400, 400, 5000};
  EXPECT_EQ(std::vector<uint32_t>(legal.dwExtra, legal.dwExtra + 4), std::vector<uint32_t>(extra, extra + 4));
}

TEST_F(FourPointTest, SensorPositionsACentimetreEitherSideOfTheWindowCentre) {
  AskDeskew(F);
  struct Case {
    int32_t feedingType;
    VYRPIXPOINT left, right;
  };
  const Case cases[] = {{0, {1082, 0}, {1318, 0}}, {2, {-1, -1}, {-1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feedingType);
    RecordingKorrix filter(&m.Model());
    CVyrImageRasterAndInformation band;
    MakeSheetBand(band, 2400, 40, 100, 10, 2300, 40);
    SetKeys(band, 0, 0, c.feedingType);
    filter.RunStep(ProcessList_FourPointDetection, band, 0);
    ASSERT_EQ(filter.records.made, 1);
    EXPECT_EQ(filter.records.sensor.leftSensor.x, c.left.x);
    EXPECT_EQ(filter.records.sensor.leftSensor.y, c.left.y);
    EXPECT_EQ(filter.records.sensor.rightSensor.x, c.right.x);
    EXPECT_EQ(filter.records.sensor.rightSensor.y, c.right.y);
  }
}

// The scanner's window opened 10 mm above and 5 mm left of the sheet's
// edge (the window's corner a negative offset): the sensor positions move
// up and left by as much, and are not read as 4 G units less.
TEST_F(FourPointTest, AWindowOpenedBeforeTheSheetsEdgeGivesSignedSensorPositions) {
  AskDeskew(F);
  m.SetArea(S, F, 0, -236, -472, 9600, 13200);
  RecordingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeSheetBand(band, 2400, 40, 100, 10, 2300, 40);
  SetKeys(band, 0, 0, 0);
  filter.RunStep(ProcessList_FourPointDetection, band, 0);
  ASSERT_EQ(filter.records.made, 1);
  EXPECT_EQ(filter.records.sensor.leftSensor.x, 1082 - 59);
  EXPECT_EQ(filter.records.sensor.leftSensor.y, -118);
  EXPECT_EQ(filter.records.sensor.rightSensor.x, 1318 - 59);
  EXPECT_EQ(filter.records.sensor.rightSensor.y, -118);
}

// The scanner's paper size and margins as results of no length (the
// scanner measured nothing): the whole image is searched and the sheet's
// corners are found, as without the results; a measured length bounds the
// search and finds them too.
TEST_F(FourPointTest, APaperSizeOfNoLengthBoundsNothing) {
  AskDeskew(F);
  for (const int32_t paperLength : {0, 2000}) {
    SCOPED_TRACE(paperLength);
    CVyrKorrixFilter filter(&m.Model());
    CVyrImageRasterAndInformation band;
    MakeSheetBand(band, 400, 500, 50, 60, 350, 440);
    SetKeys(band, 0, 0);
    PAPERSIZERESULT paper;
    paper.Width = 1600;
    paper.Length = paperLength;
    band.SetPaperSizeResult(&paper);
    const MARGINRESULT margins;
    band.SetMarginResult(&margins);
    ASSERT_TRUE(filter.RunStep(ProcessList_FourPointDetection, band, 0));
    const DETECTSLANTRESULT* slant = band.GetDetectSlantResult();
    ASSERT_NE(slant, nullptr);
    EXPECT_NEAR(slant->UpperLeft.y, 240, 8);
    EXPECT_NEAR(slant->LowerRight.y, 1760, 8);
  }
}

TEST_F(FourPointTest, AFailedDetectionReleasesItsDetector) {
  AskDeskew(F);
  m.SetMud(0);
  RecordingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeSheetBand(band, 200, 240, 40, 30, 160, 210);
  SetKeys(band, 0, 0);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.RunStep(ProcessList_FourPointDetection, band, 0));
  EXPECT_EQ(filter.records.released, filter.records.made);
  EXPECT_FALSE(filter.HasDetectorForTesting());
  EXPECT_EQ(band.GetDetectSlantResult(), nullptr);
}

TEST_F(FourPointTest, WholeImageResultNeedsResolutionsAndMud) {
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation image;
  MakeImage(image, 2400, 3300, 8);
  ASSERT_TRUE(filter.SetWholeImageSlantResult(image));
  ASSERT_NE(image.GetDetectSlantResult(), nullptr);
  EXPECT_EQ(image.GetDetectSlantResult()->UpperRight.x, 9600);
  EXPECT_EQ(image.GetDetectSlantResult()->LowerLeft.y, 13200);
  EXPECT_EQ(image.GetDetectSlantResult()->SlantVector.x, 4);
  image.SetXResolution(0);
  EXPECT_FALSE(filter.SetWholeImageSlantResult(image));
}

// The scanner's margins reach the detector as counts of pixels: one it
// reports outside the paper (negative) counts as none, not as some 4 G.
TEST_F(FourPointTest, MarginsOutsideThePaperReachTheDetectorAsNone) {
  AskDeskew(F);
  struct Case {
    int32_t margin;    // in units of the MUD (1200), each side alike
    uint32_t pixels;   // at 300 dpi
  };
  const Case cases[] = {{400, 100}, {0, 0}, {-400, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    RecordingKorrix filter(&m.Model());
    CVyrImageRasterAndInformation band;
    MakeSheetBand(band, 400, 500, 50, 60, 350, 440);
    SetKeys(band, 0, 0);
    MARGINRESULT margins;
    margins.LeftMargin = c.margin;
    margins.TopMargin = c.margin;
    margins.RightMargin = c.margin;
    margins.BottomMargin = c.margin;
    band.SetMarginResult(&margins);
    vyrtest::LogCapture log;
    filter.RunStep(ProcessList_FourPointDetection, band, 0);
    ASSERT_EQ(filter.records.made, 1);
    const VYRPIXSLANTPAPER& paper = filter.records.paper;
    EXPECT_EQ(paper.dwLeftMargin, c.pixels);
    EXPECT_EQ(paper.dwRightMargin, c.pixels);
    EXPECT_EQ(paper.dwTopMargin, c.pixels);
    EXPECT_EQ(paper.dwBottomMargin, c.pixels);
  }
}

// A margin of more pixels than 32 bits hold (a MUD of 1 at 1200 dpi)
// reaches the detector as the most it holds, not as its low 32 bits.
TEST_F(FourPointTest, AMarginBeyond32BitsOfPixelsIsTheMost) {
  AskDeskew(F);
  m.SetMud(1);
  for (uint32_t side : {F, B}) m.SetResolution(S, side, 0, 1200, 1200);
  RecordingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeSheetBand(band, 400, 500, 50, 60, 350, 440);
  SetKeys(band, 0, 0);
  MARGINRESULT margins;
  margins.LeftMargin = 4000000;  // 4.8 G pixels
  band.SetMarginResult(&margins);
  vyrtest::LogCapture log;
  filter.RunStep(ProcessList_FourPointDetection, band, 0);
  ASSERT_EQ(filter.records.made, 1);
  EXPECT_EQ(filter.records.paper.dwLeftMargin, UINT32_MAX);
  EXPECT_EQ(filter.records.paper.dwRightMargin, 0u);
}

// A window longer than 2^31 lines (its length in units of a MUD equal to
// the resolution) is set up as the longest image the detector takes, not
// as one of a negative height it refuses: the sheet's corners are found.
TEST_F(FourPointTest, AWindowLongerThan31BitsOfLinesStillDetects) {
  AskDeskew(F);
  m.SetMud(300);
  m.SetArea(S, F, 0, 0, 0, 400, 0x90000000u);
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeSheetBand(band, 400, 500, 50, 60, 350, 440);
  SetKeys(band, 0, 0);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RunStep(ProcessList_FourPointDetection, band, 0));
  EXPECT_FALSE(log.Contains("CVyrKorrixFilter::PrepareDetectSlandAnd4Points, SetImageInfo failed"));
  const DETECTSLANTRESULT* slant = band.GetDetectSlantResult();
  ASSERT_NE(slant, nullptr);
  EXPECT_NEAR(slant->UpperLeft.y, 60, 2);
  EXPECT_NEAR(slant->LowerRight.y, 440, 2);
}

// The carrier sheet's black level is 8 bits: a setting above 255 is white
// (on a side that passed the tone step, white through its curve), and does
// not come out as its low byte (300 as 44).
TEST_F(FourPointTest, ACarrierSheetBlackLevelAbove255IsWhite) {
  UseCarrierSheet();
  AskDeskew(F);
  for (const uint32_t setting : {255u, 300u, 0x1FFu}) {
    SCOPED_TRACE(setting);
    m.SetFilterValue("DetectSlant_CSBlackTh", setting);
    RecordingKorrix filter(&m.Model());
    CVyrImageRasterAndInformation front, back;
    MakeSides(front, back, 64, 64);
    front.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
    vyrtest::LogCapture log;
    filter.DetectSlandAnd4PointsWidthDuplex(front, back, 3, 1, 0);
    ASSERT_EQ(filter.records.made, 1);
    ASSERT_EQ(filter.records.carriers.size(), 2u);
    // The front passed the tone step: its level is white through the curve.
    const uint32_t frontWhite = filter.ConvertThresholdByGamma(1, 0, 0, 255);
    ASSERT_LT(frontWhite, 256u);
    for (const VYRPIXCARRIERSHEET& sheet : filter.records.carriers) {
      EXPECT_EQ(sheet.dwColorA, frontWhite * 0x010101u);
      EXPECT_EQ(sheet.dwColorB, 0xFFFFFFu);
    }
  }
}

// A stored background depth above 16 bits is no scanner's: the value is
// taken as an 8-bit level as it is, not shifted right by 9 or more (which
// left every bright background dark, or shifted by 32 and more).
TEST_F(FourPointTest, ABackgroundDepthAbove16BitsTakesTheValueAsItIs) {
  CVyrKorrixFilter filter(&m.Model());
  struct Case {
    uint16_t level;
    uint16_t bits;
    int32_t edge;
  };
  const Case cases[] = {{0xFFFF, 16, 20}, {0x1FD, 17, 20}, {0x1FC, 17, 30}, {253, 40, 20}, {253, 41, 20},
                        {0x1FD, 0xFFFF, 20}};
  for (const Case& c : cases) {
    ASSERT_TRUE(filter.SetBackGroundAverage(0, VYRBACKGROUNDAVERAGE{c.level, 0, c.level, 0, c.bits}));
    int32_t shadow = 100;
    int32_t edge = -1;
    ASSERT_TRUE(filter.AdjustDetectSlantThresholds(0, 0, 1, 0, 24, shadow, edge));
    EXPECT_EQ(edge, c.edge) << c.level << " at " << c.bits << " bits";
  }
}

}  // namespace
