// The deskew-and-auto-size step on sheets fed at a slant: turned straight
// and cut to the paper (auto size) or to the window, its results and
// location rewritten for the straight page and the cut-out left done; the
// pages it only cuts (corners too close) or refuses (1-bit), a library
// failure that leaves the page as it came, the binarising slice through
// the scanner's gamma, and the slant-removal path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/SlantSheets.h"

namespace {

using namespace filtertest;
using pixtest::LoadImage;
using pixtest::SampleAt;

constexpr uint32_t kDeskewAsked = 1;
constexpr int32_t kUnitsPerPixel = 4;  // MUD 1200 at 300 dpi

VYRPOINT Units(const scansim::SheetPoint& p) {
  return VYRPOINT{static_cast<int32_t>(std::lround(p.x * kUnitsPerPixel)),
                  static_cast<int32_t>(std::lround(p.y * kUnitsPerPixel))};
}

class DeskewStep : public ::testing::Test {
 protected:
  DeskewStep() {
    m.SetWindows(1, 1);
    m.Driver().nDeskew = kDeskewAsked;
    filter = std::make_unique<TestFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
  }
  // A sheet at `degrees` with the corners its detection found, in MUD.
  scansim::SlantedSheet Sheet(double degrees, bool colour = false, int32_t side = 0) {
    scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(scansim::SmallSlantedSheetSpec(degrees, colour));
    const CVyrImageRasterAndInformation fresh;  // a new page: no step done yet
    std::memcpy(page.m_nProcessFlag, fresh.m_nProcessFlag, sizeof(page.m_nProcessFlag));
    LoadImage(page, sheet.image);
    SetKeys(page, side, 0);
    DETECTSLANTRESULT slant;
    slant.UpperLeft = Units(sheet.leftTop);
    slant.UpperRight = Units(sheet.rightTop);
    slant.LowerLeft = Units(sheet.leftBottom);
    slant.LowerRight = Units(sheet.rightBottom);
    slant.SlantVector = {slant.UpperRight.x - slant.UpperLeft.x, slant.UpperRight.y - slant.UpperLeft.y};
    page.SetDetectSlantResult(&slant);
    AUTOSIZERESULT autoSize;
    autoSize.UpperLeftX = 111;
    autoSize.UpperLeftY = 222;
    autoSize.Width = 4000;
    autoSize.Length = 5600;
    page.SetAutoSizeResult(&autoSize);
    MARGINRESULT margins;
    margins.TopMargin = 7;
    page.SetMarginResult(&margins);
    return sheet;
  }
  void AskAutoSize() { m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1); }
  bool Run() {
    return filter->DeskewAndAutoSizeCut(page, COMPLETE_IMAGE, CVyrFilter::kScannerSource, CVyrFilter::kDriverSource,
                                        0);
  }
  void SetMaxWidth(uint32_t units) {  // at the base resolution of 1200
    CVyrInquiryExData& inquiry = m.Model().m_InquiryEx[D];
    ASSERT_TRUE(inquiry.SetSize(64));
    ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::BaseXResolution, 1200));
    ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::BaseYResolution, 1200));
    ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::MaxWidth, units));
  }

  FilterModel m;
  std::unique_ptr<TestFilter> filter;
  CVyrImageRasterAndInformation page;
};

// Paper two pixels inside every edge, the whole way along, but where the
// sheet's dark marks touch the edges (60 pixels of the left and right
// edges a third of the way down, of the top and bottom two thirds across).
void ExpectPaperToTheEdges(CVyrImageRaster& image) {
  const uint32_t w = image.GetWidth(), h = image.GetHeight();
  const auto nearMark = [](uint32_t at, uint32_t mark) { return at + 34 > mark && at < mark + 34; };
  int dark = 0;
  for (uint32_t y = 2; y + 2 < h; ++y) {
    if (nearMark(y, h / 3)) continue;
    dark += (SampleAt(image, 2, y) < 150) + (SampleAt(image, w - 3, y) < 150);
  }
  for (uint32_t x = 2; x + 2 < w; ++x) {
    if (nearMark(x, 2 * w / 3)) continue;
    dark += (SampleAt(image, x, 2) < 150) + (SampleAt(image, x, h - 3) < 150);
  }
  EXPECT_EQ(dark, 0);
}

TEST_F(DeskewStep, TurnsASlantedSheetStraightAndCutsItToThePaper) {
  AskAutoSize();
  for (double degrees : {-5.0, 0.5, 3.0}) {
    SCOPED_TRACE(degrees);
    Sheet(degrees);
    ASSERT_TRUE(Run());
    EXPECT_NEAR(page.GetWidth(), 1000, 2);
    EXPECT_NEAR(page.GetHeight(), 1400, 2);
    ExpectPaperToTheEdges(page);
    const DETECTSLANTRESULT* slant = page.GetDetectSlantResult();
    ASSERT_NE(slant, nullptr);
    EXPECT_EQ(slant->UpperLeft.x, 0);
    EXPECT_EQ(slant->UpperLeft.y, 0);
    EXPECT_NEAR(slant->LowerRight.x, int32_t(page.GetWidth()) * kUnitsPerPixel, 8);
    EXPECT_NEAR(slant->LowerRight.y, int32_t(page.GetHeight()) * kUnitsPerPixel, 8);
    const AUTOSIZERESULT* autoSize = page.GetAutoSizeResult();
    ASSERT_NE(autoSize, nullptr);
    EXPECT_EQ(autoSize->UpperLeftX, 0);
    EXPECT_EQ(autoSize->UpperLeftY, 0);
    EXPECT_EQ(autoSize->Width, 4000);  // the size stays
    const MARGINRESULT* margins = page.GetMarginResult();
    ASSERT_NE(margins, nullptr);
    EXPECT_EQ(margins->cbSize, 24u);
    EXPECT_EQ(margins->TopMargin, 0);
    for (int id : {ProcessList_DeskewAndAutoSizeCut, ProcessList_AutoSizeCut, ProcessList_CutOut}) {
      EXPECT_EQ(page.GetProcessFlag(id), uint32_t{VYR_PROCESS_DONE}) << id;
    }
  }
}

TEST_F(DeskewStep, AColourSheetKeepsItsDepth) {
  AskAutoSize();
  Sheet(-1, true);
  ASSERT_TRUE(Run());
  EXPECT_EQ(page.GetBpp(), 24u);
  EXPECT_NEAR(page.GetWidth(), 1000, 2);
  ExpectPaperToTheEdges(page);
}

TEST_F(DeskewStep, AnAutoSizedPageIsCentredInTheFeedPath) {
  // 1600 pixels at 200 dpi are 9600 units of a path 10200 wide.
  AskAutoSize();
  SetMaxWidth(10200);
  ASSERT_TRUE(page.CreateImage(1600, 300, 8));
  std::memset(page.GetPtr(), 200, page.GetSize());
  page.SetXResolution(200);
  page.SetYResolution(200);
  SetKeys(page, 0, 0);
  DETECTSLANTRESULT slant;
  slant.UpperLeft = {0, 0}, slant.UpperRight = {9600, 0}, slant.LowerLeft = {0, 1800}, slant.LowerRight = {9600, 1800};
  slant.SlantVector = {1200, 0};
  page.SetDetectSlantResult(&slant);
  AUTOSIZERESULT autoSize;
  page.SetAutoSizeResult(&autoSize);
  ASSERT_TRUE(Run());
  EXPECT_EQ(page.GetWidth(), 1600u);
  EXPECT_EQ(page.GetImageLocationULX(), 300);
  EXPECT_EQ(page.GetImageLocationLRX(), 9900);
  EXPECT_EQ(page.GetImageLocationULY(), 0);
  EXPECT_EQ(page.GetImageLocationLRY(), 1800);
}

TEST_F(DeskewStep, WithoutAutoSizeThePageIsCutToTheWindow) {
  // A window of 800 x 1000 pixels at 300 dpi at the paper's corner.
  m.SetResolution(D, F, 0, 300, 300);
  m.SetArea(D, F, 0, 0, 0, 3200, 4000);
  m.Driver().nPaperAreaULX = 400;
  m.Driver().nPaperAreaULY = 40;
  Sheet(2);
  ASSERT_TRUE(Run());
  EXPECT_EQ(page.GetWidth(), 800u);
  EXPECT_EQ(page.GetHeight(), 1000u);
  EXPECT_GT(SampleAt(page, 400, 500), 200);  // straight paper inside
  EXPECT_EQ(page.GetProcessFlag(ProcessList_CutOut), uint32_t{VYR_PROCESS_DONE});
  EXPECT_NE(page.GetProcessFlag(ProcessList_AutoSizeCut), uint32_t{VYR_PROCESS_DONE});
}

TEST_F(DeskewStep, ALeftHandPageIsPlacedAtItsAreasRightEdgeAndCutFromTheLeft) {
  m.SetResolution(D, F, 0, 300, 300);
  m.SetArea(D, F, 0, 0, 0, 400, 400);  // 100 x 100 pixels
  m.Driver().nPaperAreaULX = 1000;
  m.Driver().nPaperAreaULY = 20;
  m.Driver().nPaperAreaWidth = 6000;
  MakeImage(page, 160, 100, 8);
  SetKeys(page, 0, 0);
  const std::vector<uint8_t> before = Bytes(page);
  ASSERT_TRUE(filter->LocateStraightPage(page, false, false));
  EXPECT_EQ(page.GetImageLocationLRX(), 7000);
  EXPECT_EQ(page.GetImageLocationULX(), 7000 - 640);
  EXPECT_EQ(page.GetImageLocationULY(), 20);
  ASSERT_TRUE(filter->CVyrFilterDeskewAndAutoSizeCutFilter_CutOut(page, false));
  ASSERT_EQ(page.GetWidth(), 100u);
  EXPECT_EQ(page.GetPtr()[0], before[60]);  // the 60 surplus columns went from the left
  EXPECT_EQ(page.GetPtr()[page.GetSync() * 10 + 99], before[160 * 10 + 159]);
}

TEST_F(DeskewStep, CornersTooCloseOnlyCutThePage) {
  m.SetResolution(D, F, 0, 300, 300);
  m.SetArea(D, F, 0, 0, 0, 400, 400);
  MakeImage(page, 160, 100, 8);
  SetKeys(page, 0, 0);
  DETECTSLANTRESULT slant;
  slant.UpperLeft = {0, 0}, slant.UpperRight = {63, 0}, slant.LowerLeft = {0, 400}, slant.LowerRight = {63, 400};
  slant.SlantVector = {1200, 0};
  page.SetDetectSlantResult(&slant);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(log.Contains("SkewCorrection is calling with bad parameter."));
  ASSERT_EQ(page.GetWidth(), 100u);
  EXPECT_EQ(page.GetPtr()[page.GetSync() * 50 + 30], before[160 * 50 + 30]);  // not turned
  EXPECT_EQ(page.GetDetectSlantResult()->UpperRight.x, 63);                   // results stay
}

// Until the band corrections feed the slant detectors, a page without
// corners goes on untouched for the cut-out step to cut; the step that
// needs the corners still refuses to run without them.
TEST_F(DeskewStep, APageWithoutCornersGoesOnUntilTheDetectorsAreFed) {
  ASSERT_TRUE(page.CreateImage(64, 64, 8));
  SetKeys(page, 0, 0);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_TRUE(Run());
  EXPECT_TRUE(log.Contains("CVyrFilter::DeskewAndAutoSizeCut, no slant result: the slant detection that feeds this "
                           "step is not built yet"));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_NE(page.GetProcessFlag(ProcessList_CutOut), uint32_t{VYR_PROCESS_DONE});
  EXPECT_NE(page.GetProcessFlag(ProcessList_DeskewAndAutoSizeCut), uint32_t{VYR_PROCESS_DONE});
  EXPECT_FALSE(filter->CVyrFilterDeskewAndAutoSizeCutFilter(page, true, false));
  EXPECT_TRUE(log.Contains("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, DetectSlantResult is null"));
}

TEST_F(DeskewStep, ABinaryPageIsRefused) {
  ASSERT_TRUE(page.CreateImage(64, 64, 1));
  SetKeys(page, 0, 0);
  DETECTSLANTRESULT slant;
  page.SetDetectSlantResult(&slant);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(log.Contains("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, deskew for Bpp = 1 is not implemented"));
  EXPECT_NE(page.GetProcessFlag(ProcessList_DeskewAndAutoSizeCut), uint32_t{VYR_PROCESS_DONE});
}

TEST_F(DeskewStep, ALibraryFailureLeavesThePageAsItCame) {
  pixtest::PixFaultLibrary fault;
  AskAutoSize();
  Sheet(1.5);
  page.SetImageLocationUpperLeft(11, 22);
  const std::vector<uint8_t> before = Bytes(page);
  const DETECTSLANTRESULT slant = *page.GetDetectSlantResult();
  fault.Fail("RotateImage", VYRPIX_E_INTERNAL);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(log.Contains("CVyrFilter::DeskewAndAutoSizeCut, the deskew failed (code=-4996)"));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetWidth(), 1200u);
  EXPECT_EQ(std::memcmp(page.GetDetectSlantResult(), &slant, sizeof(slant)), 0);
  EXPECT_EQ(page.GetAutoSizeResult()->UpperLeftX, 111);
  EXPECT_EQ(page.GetMarginResult()->TopMargin, 7);
  EXPECT_EQ(page.GetImageLocationULX(), 11);
  EXPECT_NE(page.GetProcessFlag(ProcessList_DeskewAndAutoSizeCut), uint32_t{VYR_PROCESS_DONE});
  EXPECT_NE(page.GetProcessFlag(ProcessList_CutOut), uint32_t{VYR_PROCESS_DONE});
}

TEST_F(DeskewStep, TheBinarisingSliceGoesThroughTheScannersGreenTable) {
  m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 128);
  ASSERT_TRUE(page.CreateImage(64, 64, 8));
  SetKeys(page, 0, 0);
  uint32_t slice = 0;
  ASSERT_TRUE(filter->GetDeskewBinarizeSlice(page, slice));
  EXPECT_EQ(slice, std::clamp<uint32_t>(filter->GetThresholdTable(128), 1, 254));

  std::vector<uint8_t> green(256, 0);  // every level to 0: the slice clamps to 1
  ASSERT_TRUE(m.Model().StoreSendTable(CVyrSetting::kSendGreenGamma, S, F, 0, green.data(), 256));
  page.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  page.m_AssistantInformation.nProcessedGamma = COLOR_GAMMA_PROCESSED;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->GetDeskewBinarizeSlice(page, slice));
  EXPECT_EQ(slice, 1u);
  EXPECT_TRUE(log.Contains("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter binary slice = 1"));
  std::fill(green.begin(), green.end(), 255);  // and to 255: 254
  ASSERT_TRUE(m.Model().StoreSendTable(CVyrSetting::kSendGreenGamma, S, F, 0, green.data(), 256));
  ASSERT_TRUE(filter->GetDeskewBinarizeSlice(page, slice));
  EXPECT_EQ(slice, 254u);
  green.resize(512, 255);
  ASSERT_TRUE(m.Model().StoreSendTable(CVyrSetting::kSendGreenGamma, S, F, 0, green.data(), 512));
  EXPECT_FALSE(filter->GetDeskewBinarizeSlice(page, slice));  // not 256 entries
  page.m_AssistantInformation.nProcessedGamma = NO_GAMMA_PROCESSED;
  EXPECT_FALSE(filter->GetDeskewBinarizeSlice(page, slice));
  EXPECT_TRUE(log.Contains("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, Invalid Gamma Parameter!"));
}

TEST_F(DeskewStep, TheSlantRemovalPathStraightensASheet) {
  AskAutoSize();
  for (bool colour : {false, true}) {
    SCOPED_TRACE(colour);
    Sheet(3, colour);
    ASSERT_TRUE(filter->SkewfixDeskewAndAutosize(page, true, true));
    EXPECT_NEAR(page.GetWidth(), 1000, 2);
    EXPECT_NEAR(page.GetHeight(), 1400, 2);
    EXPECT_GT(SampleAt(page, 20, 30), 200);
    EXPECT_GT(SampleAt(page, page.GetWidth() - 20, page.GetHeight() - 30), 200);
    EXPECT_EQ(page.GetMarginResult()->TopMargin, 0);
    EXPECT_EQ(page.GetDetectSlantResult()->LowerRight.x, int32_t(page.GetWidth()) * kUnitsPerPixel);
  }
}

// A colour page in plane order (each line its red, green and blue plane
// lines, the slant-removal library's depth 124) straightens as one in
// pixel order does.
TEST_F(DeskewStep, TheSlantRemovalPathStraightensAPlaneOrderSheet) {
  AskAutoSize();
  Sheet(3, true);
  const uint32_t w = page.GetWidth(), h = page.GetHeight();
  std::vector<uint8_t> planes(size_t{3} * w * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < 3; ++c)
        planes[(size_t{3} * y + c) * w + x] = page.GetPtr()[size_t{y} * page.GetSync() + 3 * x + c];
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = static_cast<int32_t>(w);
  record.lHeight = static_cast<int32_t>(h);
  record.lBps = 8;
  record.lSpp = 3;
  record.lRGBOrder = LINE_ORDER;
  record.lSync = static_cast<int32_t>(w);
  record.lXResolution = static_cast<int32_t>(page.GetXResolution());
  record.lYResolution = static_cast<int32_t>(page.GetYResolution());
  const DETECTSLANTRESULT slant = *page.GetDetectSlantResult();
  ASSERT_TRUE(page.CreateImageEx(&record));
  std::memcpy(page.GetPtr(), planes.data(), planes.size());
  page.SetDetectSlantResult(&slant);
  ASSERT_TRUE(filter->SkewfixDeskewAndAutosize(page, true, true));
  EXPECT_EQ(page.GetRGBOrder(), static_cast<uint32_t>(LINE_ORDER));
  EXPECT_NEAR(page.GetWidth(), 1000, 2);
  EXPECT_NEAR(page.GetHeight(), 1400, 2);
  // Paper in every plane near the corners, as in pixel order.
  const size_t sync = page.GetSync();
  for (size_t plane = 0; plane < 3; ++plane) {
    EXPECT_GT(page.GetPtr()[(size_t{3} * 30 + plane) * sync + 20], 200) << plane;
    EXPECT_GT(page.GetPtr()[(size_t{3} * (page.GetHeight() - 30) + plane) * sync + page.GetWidth() - 20], 200) << plane;
  }
}

TEST_F(DeskewStep, TheSlantRemovalPathWithoutAutoSizeCutsToTheWindow) {
  m.SetResolution(D, F, 0, 300, 300);
  m.SetArea(D, F, 0, 0, 0, 3200, 4000);  // 800 x 1000 pixels
  Sheet(-3);
  ASSERT_TRUE(filter->SkewfixDeskewAndAutosize(page, true, false));
  EXPECT_EQ(page.GetWidth(), 800u);
  EXPECT_EQ(page.GetHeight(), 1000u);
  for (uint32_t x : {10u, 400u, 790u}) EXPECT_GT(SampleAt(page, x, 500), 200) << x;
  EXPECT_EQ(page.GetDetectSlantResult()->UpperLeft.x, 0);
}

TEST_F(DeskewStep, TheSlantRemovalPathServesTwoThreads) {
  AskAutoSize();
  TestFilter second(&m.Model());
  second.SetWindowCount(1, 1);
  Sheet(-2);
  CVyrImageRasterAndInformation copy;
  ASSERT_TRUE(copy.Duplicate(page));
  bool first = false, next = false;
  std::thread a([&] { first = filter->SkewfixDeskewAndAutosize(page, true, true); });
  std::thread b([&] { next = second.SkewfixDeskewAndAutosize(copy, true, true); });
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(next);
  EXPECT_EQ(Bytes(page), Bytes(copy));
}

// Two sides joined as a folio page, the front in the left half: the back is
// the right-hand page, the front the left-hand one.
class FolioDeskew : public DeskewStep {
 protected:
  FolioDeskew() {
    for (uint32_t side : {F, B}) {
      m.Driver(side).dwFlags8 |= kFlag8Folio;
      m.Driver(side).lpFolioSetting = &element;
      m.Driver(side).nFolioSettingCount = 1;
    }
    element.nFeederType = 0;
    element.bPutFrontSideInRightSide = 0;
  }
  ~FolioDeskew() override {
    for (uint32_t side : {F, B}) {
      m.Driver(side).lpFolioSetting = nullptr;
      m.Driver(side).nFolioSettingCount = 0;
    }
  }
  FOLIOSETTING element;
};

TEST_F(FolioDeskew, ALeftHandPageTurnsAboutItsRightTopAndIsCutFromTheLeft) {
  // The paper's right-top lands at the page's right-top (1200, 0): the
  // paper lies in columns 200 to 1200, and a window 800 pixels wide cut
  // from the left keeps paper only.
  m.SetResolution(D, F, 0, 300, 300);
  m.SetArea(D, F, 0, 0, 0, 3200, 4000);
  Sheet(2, false, 0);
  ASSERT_TRUE(Run());
  ASSERT_EQ(page.GetWidth(), 800u);
  EXPECT_EQ(page.GetHeight(), 1000u);
  for (uint32_t x : {5u, 400u, 794u}) {
    EXPECT_GT(SampleAt(page, x, 6), 200) << x;
    EXPECT_GT(SampleAt(page, x, 995), 200) << x;
  }
  EXPECT_EQ(page.GetProcessFlag(ProcessList_DeskewAndAutoSizeCut), uint32_t{VYR_PROCESS_DONE});
}

TEST_F(FolioDeskew, TheSlantRemovalPathMirrorsALeftHandPageAndBack) {
  AskAutoSize();
  m.SetReadControl(D, B, 0, CVyrDefineScanModeData::AutoSize, 1);
  Sheet(3, false, 0);
  ASSERT_TRUE(filter->SkewfixDeskewAndAutosize(page, true, true));
  EXPECT_NEAR(page.GetWidth(), 1000, 2);
  EXPECT_NEAR(page.GetHeight(), 1400, 2);
  for (uint32_t x : {20u, 500u}) {
    EXPECT_GT(SampleAt(page, x, 30), 200) << x;
    EXPECT_GT(SampleAt(page, page.GetWidth() - x, page.GetHeight() - 30), 200) << x;
  }
  // The sheet's top edge mark, two thirds across, is there again, not a
  // third across: the page was mirrored back.
  EXPECT_LT(SampleAt(page, 2 * page.GetWidth() / 3, 4), 100);
  EXPECT_GT(SampleAt(page, page.GetWidth() / 3, 4), 200);
}

}  // namespace
