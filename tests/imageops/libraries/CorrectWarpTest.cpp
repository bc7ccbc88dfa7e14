// The warp wrapper: the side's gamma built once, a bowed page straightened
// through gamma, contour and correction, a plane-order page detected in
// pixel order, the real height and the top fill as the library gets them,
// the refusals before any call, the corrected box in the results, and a
// contour shared by two images released once, through the shipped library
// and the build that watches its calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "common/LogCapture.h"
#include "imageops/libraries/CorrectWarp.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/WarpTestSupport.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

using namespace pixtest;

constexpr uint8_t kBackground = 16;

// The two objects let go of their library after each test: a test build
// kept loaded would carry its call counts into the next test.
class CorrectWarp : public ::testing::Test {
 protected:
  void TearDown() override {
    CCorrectWarp::ForSide(0)->Unload();
    CCorrectWarp::ForSide(1)->Unload();
  }
};
using CorrectWarpCalls = CorrectWarp;

// The front's object, loaded afresh from whatever library the test has
// put first.
CCorrectWarp& FreshWarp() {
  CCorrectWarp& warp = *CCorrectWarp::ForSide(0);
  EXPECT_TRUE(warp.Init());
  // Boxes and margins are given in these units per inch. It must be set before a correction, which
  // is refused while it is 0.
  warp.mud = 1200;
  warp.SetBackgroundColor(VyrPixColor(kBackground, kBackground, kBackground));
  return warp;
}

// Runs the steps in the order they depend on each other: the gamma goes into the warp object,
// Detect hangs the contour on the page, and CorrectWarp reads it from there. A failed detection is
// returned at once, since there would be no contour to correct by. The gamma stays in the object
// afterwards, so the caller releases it.
int32_t Straighten(CCorrectWarp& warp, scansim::SheetImage& bowed, const scansim::BowedPage& shape,
                   CVyrImageRasterAndInformation& page) {
  CVyrImageRasterAndInformation reference;
  LoadImage(reference, scansim::MakeBackingReference(shape, 30));
  EXPECT_EQ(warp.SetGammaInfo(reference), 0);
  LoadImage(page, bowed);
  const int32_t detected = warp.Detect(page);
  return detected != 0 ? detected : warp.CorrectWarp(page);
}

TEST_F(CorrectWarp, OnlyTheFrontAndTheBackHaveAnObject) {
  EXPECT_NE(CCorrectWarp::ForSide(0), nullptr);
  EXPECT_NE(CCorrectWarp::ForSide(1), CCorrectWarp::ForSide(0));
  EXPECT_EQ(CCorrectWarp::ForSide(2), nullptr);
}

TEST_F(CorrectWarp, ABowedPageComesOutStraightWithTheBoxInItsResults) {
  CCorrectWarp& warp = FreshWarp();
  scansim::BowedPage shape;
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
  // The same page without its bow is what the corrected one is measured against.
  scansim::BowedPage flatShape = shape;
  flatShape.topBow = flatShape.bottomBow = 0;
  const scansim::SheetImage flat = scansim::MakeBowedSheet(flatShape);
  CVyrImageRasterAndInformation page;
  AUTOSIZERESULT size{};
  // The bowed page must start at least 18 off the flat one; otherwise the limit of 2 after the
  // correction could be met by doing nothing.
  ASSERT_GE(warptest::WorstShift(bowed.pixels, flat, shape), 18);
  CVyrImageRasterAndInformation reference;
  LoadImage(reference, scansim::MakeBackingReference(shape, 30));
  ASSERT_EQ(warp.SetGammaInfo(reference), 0);
  LoadImage(page, bowed);
  // The result is attached zeroed and before the correction, so the box read from the page
  // afterwards can only have come from CorrectWarp.
  page.SetAutoSizeResult(&size);
  ASSERT_EQ(warp.Detect(page), 0);
  ASSERT_NE(page.GetContourHandle(), nullptr);
  ASSERT_EQ(warp.CorrectWarp(page), 0);
  EXPECT_LE(warptest::WorstShift(Bytes(page), flat, shape), 2);
  EXPECT_EQ(SampleAt(page, 0, 0), kBackground);
  // The box in MUD 1200 at 300 dpi: four units a pixel.
  ASSERT_NE(page.GetAutoSizeResult(), nullptr);
  // A tolerance of 8 units is two pixels, in keeping with the shift allowed above.
  EXPECT_NEAR(page.GetAutoSizeResult()->UpperLeftX, 4 * static_cast<int32_t>(shape.paperLeft), 8);
  EXPECT_NEAR(page.GetAutoSizeResult()->Length, 4 * static_cast<int32_t>(shape.paperLength), 8);
  EXPECT_NE(page.GetContourHandle(), nullptr);  // still the image's
  EXPECT_EQ(warp.ReleaseGammaInfo(), 0);
}

TEST_F(CorrectWarp, TheCorrectedBoxReplacesSizeSlantAndAutoSize) {
  // No Init here: changeResult is given a record filled in by hand, so the test needs no answer
  // from the library.
  CCorrectWarp& warp = *CCorrectWarp::ForSide(0);
  warp.mud = 1200;
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(8, 8, 8));
  page.SetXResolution(300);
  page.SetYResolution(300);
  AUTOSIZERESULT autoSize{};
  // The 77 here and the 55 below are marks that show whether a result was overwritten.
  autoSize.Width = 77;
  PAPERSIZERESULT paper{};
  paper.Length = 55;
  DETECTSLANTRESULT slant{};
  page.SetAutoSizeResult(&autoSize);
  page.SetPaperSizeResult(&paper);
  page.SetDetectSlantResult(&slant);
  VYRPIXWARPCORRECT record;
  // A box with all four edges at zero is empty, and the results already on the page must survive
  // it.
  record.dwLeft = record.dwRight = record.dwTop = record.dwBottom = 0;
  warp.changeResult(page, record);
  EXPECT_EQ(page.GetAutoSizeResult()->Width, 77);
  EXPECT_EQ(page.GetPaperSizeResult()->Length, 55);

  // A box of 100 by 200 pixels at 300 dpi. With four units a pixel its corner (10, 20) becomes
  // (40, 80), its width 400 and its length 800; the right edge 110 gives 440 and the bottom edge
  // 220 gives 880.
  record.dwLeft = 10;
  record.dwRight = 110;
  record.dwTop = 20;
  record.dwBottom = 220;
  warp.changeResult(page, record);
  const AUTOSIZERESULT& a = *page.GetAutoSizeResult();
  EXPECT_EQ(std::make_tuple(a.UpperLeftX, a.UpperLeftY, a.Width, a.Length), std::make_tuple(40, 80, 400, 800));
  const DETECTSLANTRESULT& s = *page.GetDetectSlantResult();
  // The vector has no vertical part, since the corrected page stands straight.
  EXPECT_EQ(std::make_tuple(s.SlantVector.x, s.SlantVector.y), std::make_tuple(4, 0));
  EXPECT_EQ(std::make_tuple(s.UpperRight.x, s.UpperRight.y, s.LowerLeft.x, s.LowerLeft.y),
            std::make_tuple(440, 80, 40, 880));
  EXPECT_EQ(page.GetPaperSizeResult()->Length, 800);
}

// ------------------------------------------------------------ through the watching build

TEST_F(CorrectWarpCalls, TheGammaIsBuiltOnceUntilItIsReset) {
  // The watching build has to be in place before FreshWarp, whose Init loads the library.
  PixFaultLibrary fault;
  CCorrectWarp& warp = FreshWarp();
  scansim::BowedPage shape;
  CVyrImageRasterAndInformation reference;
  LoadImage(reference, scansim::MakeBackingReference(shape, 30));
  // Calls are compared with this starting count, not with an absolute number.
  const uint32_t made = fault.Calls("CreateGammaForWarpCorrection");
  ASSERT_EQ(warp.SetGammaInfo(reference), 0);
  // Capturing starts after the first SetGammaInfo, so the message can only come from the second.
  // That one still answers 0 but builds nothing.
  vyrtest::LogCapture log;
  EXPECT_EQ(warp.SetGammaInfo(reference), 0);
  EXPECT_TRUE(log.Contains("CCorrectWarp::SetGammaInfo gamma is already set"));
  EXPECT_EQ(fault.Calls("CreateGammaForWarpCorrection"), made + 1);
  EXPECT_EQ(fault.LiveCorrectionHandles(1), 1);
  // A reset makes a second gamma and lets go of the first: two calls in all, yet still one live
  // handle.
  EXPECT_EQ(warp.ResetGammaInfo(reference), 0);
  EXPECT_EQ(fault.Calls("CreateGammaForWarpCorrection"), made + 2);
  EXPECT_EQ(fault.LiveCorrectionHandles(1), 1);
  EXPECT_EQ(warp.ReleaseGammaInfo(), 0);
  EXPECT_EQ(fault.LiveCorrectionHandles(1), 0);
}

TEST_F(CorrectWarpCalls, APlaneOrderPageIsDetectedInPixelOrder) {
  PixFaultLibrary fault;
  CCorrectWarp& warp = FreshWarp();
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(2, 1, 24));
  page.SetRGBOrder(LINE_ORDER);
  // In line order the sync is the bytes of one plane's line, here 2. The buffer has to be sized
  // again after this change, to 2 bytes by 3 planes by 1 line, the 6 bytes copied in below.
  page.m_vyrImageInfo.lSync = 2;
  ASSERT_TRUE(page.ResizeBuffer());
  const uint8_t planes[6] = {1, 2, 3, 4, 5, 6};  // R {1, 2}, G {3, 4}, B {5, 6}
  std::memcpy(page.GetPtr(), planes, 6);
  EXPECT_EQ(warp.Detect(page), CCorrectWarp::kFailure);  // no paper on two pixels
  uint8_t seen[6] = {};
  // The watching build keeps the bytes of the last image it was handed, so the order the library
  // saw can be read even though the detection failed.
  ASSERT_EQ(fault.Bind<uint32_t (*)(const char*, uint8_t*, uint32_t)>("VyrPixLastImageBytes")("DetectContour", seen, 6),
            6u);
  // Pixel 0 takes the first sample of each plane (1, 3, 5) and pixel 1 the second (2, 4, 6). The
  // page itself must still hold its planes as they were.
  EXPECT_EQ(std::vector<uint8_t>(seen, seen + 6), (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(std::vector<uint8_t>(page.GetPtr(), page.GetPtr() + 6), std::vector<uint8_t>(planes, planes + 6));
}

TEST_F(CorrectWarpCalls, ARealHeightOfZeroLeavesTheWholeImageToTheContour) {
  PixFaultLibrary fault;
  CCorrectWarp& warp = FreshWarp();
  // Pairs of real height and the height the library sees on a 100-line image: 0 means not set and
  // gives all 100, 60 is used as it is, and 500 is cut to the 100 lines there are.
  for (const auto& [real, seen] : {std::make_pair(0, 100), std::make_pair(60, 60), std::make_pair(500, 100)}) {
    CVyrImageRasterAndInformation page;
    ASSERT_TRUE(page.CreateImage(50, 100, 8));
    page.m_vyrImageInfo.lRealImageHeight = real;
    // The answer is not looked at, as only the record handed to the library matters here.
    warp.Detect(page);
    VYRPIXWARPCONTOUR contour;
    VYRPIXIMAGEINFO image;
    fault.LastCall("DetectContour", &contour, &image);
    EXPECT_EQ(image.lHeight, seen) << real;
  }
}

TEST_F(CorrectWarpCalls, RefusalsComeBeforeAnyCall) {
  PixFaultLibrary fault;
  CCorrectWarp& warp = FreshWarp();
  // Each step below removes the cause of the refusal before it, so the checks are met in their
  // order: no contour, a contour without a handle, no units, no resolution. The count at the end
  // shows that none of them reached the library.
  const uint32_t calls = fault.Calls("CorrectWarp");
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(20, 20, 8));
  vyrtest::LogCapture log;
  EXPECT_EQ(warp.CorrectWarp(page), CCorrectWarp::kFailure);
  EXPECT_TRUE(log.Contains("CCorrectWarp::CorrectWarp, null ContourHandle"));
  page.SetContourHandle(new CContourHandle(nullptr, nullptr));
  EXPECT_EQ(warp.CorrectWarp(page), CCorrectWarp::kFailure);
  EXPECT_TRUE(log.Contains("CCorrectWarp::CorrectWarp, null handle"));
  // The value only has to be non-null to get past the handle check; the remaining refusals come
  // before the library could use it.
  page.SetContourHandle(new CContourHandle(reinterpret_cast<void*>(uintptr_t{0x77}), nullptr));
  warp.mud = 0;
  EXPECT_EQ(warp.CorrectWarp(page), CCorrectWarp::kFailure);
  EXPECT_TRUE(log.Contains("CCorrectWarp::CorrectWarp, mud == 0"));
  warp.mud = 1200;
  EXPECT_EQ(warp.CorrectWarp(page), CCorrectWarp::kFailure);  // no resolution
  EXPECT_TRUE(log.Contains("CCorrectWarp::CorrectWarp, xres=0, yres=0"));
  EXPECT_EQ(fault.Calls("CorrectWarp"), calls);
}

TEST_F(CorrectWarpCalls, TheTopFillStopsAtTheImagesLinesAndAFailureChangesNothing) {
  PixFaultLibrary fault;
  CCorrectWarp& warp = FreshWarp();
  CVyrImageRasterAndInformation page;
  // The image has 40 lines while the margin set below asks for 200 / 1200 * 300 = 50, so the fill
  // has to be cut to 40.
  ASSERT_TRUE(page.CreateImage(20, 40, 8));
  page.SetXResolution(300);
  page.SetYResolution(300);
  // One even level over the whole buffer makes any write by the failed correction visible.
  std::memset(page.GetPtr(), 200, page.GetSize());
  MARGINRESULT margin{};
  margin.TopMargin = 200;  // 50 lines at 300 dpi
  page.SetMarginResult(&margin);
  AUTOSIZERESULT size{};
  size.Width = 9;
  page.SetAutoSizeResult(&size);
  // A handle the library never gave: the correction is refused.
  page.SetContourHandle(new CContourHandle(reinterpret_cast<void*>(uintptr_t{0x77}), nullptr));
  EXPECT_NE(warp.CorrectWarp(page), 0);
  VYRPIXWARPCORRECT record;
  fault.LastCall("CorrectWarp", &record);
  EXPECT_EQ(record.dwTopFillLines, 40u);
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(page.GetSize(), 200));
  // The box goes into the results only after a successful correction, so the mark of 9 stays, and
  // the page keeps its contour.
  EXPECT_EQ(page.GetAutoSizeResult()->Width, 9);
  EXPECT_NE(page.GetContourHandle(), nullptr);
}

TEST_F(CorrectWarpCalls, AContourSharedByTwoImagesIsReleasedOnce) {
  PixFaultLibrary fault;
  CCorrectWarp& warp = FreshWarp();
  scansim::BowedPage shape;
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
  auto first = std::make_unique<CVyrImageRasterAndInformation>();
  ASSERT_EQ(Straighten(warp, bowed, shape, *first), 0);
  EXPECT_EQ(fault.LiveCorrectionHandles(2), 1);
  auto second = std::make_unique<CVyrImageRasterAndInformation>();
  // The copy shares the contour holder itself, as the equal pointers show. The library's handle
  // must therefore outlive the first image and go with the second.
  ASSERT_TRUE(second->Copy(*first));
  EXPECT_EQ(second->GetContourHandle(), first->GetContourHandle());
  first.reset();
  EXPECT_EQ(fault.LiveCorrectionHandles(2), 1);
  second.reset();
  EXPECT_EQ(fault.LiveCorrectionHandles(2), 0);
  // The gamma belongs to the warp object and not to an image, so it outlives both pages until it
  // is released here.
  EXPECT_EQ(warp.ReleaseGammaInfo(), 0);
  EXPECT_EQ(fault.LiveCorrectionHandles(1), 0);
}

TEST_F(CorrectWarpCalls, ALibraryWithoutTheWarpEntriesIsNotReady) {
  FixtureScope scope("pixnowarp");
  CCorrectWarp& warp = *CCorrectWarp::ForSide(1);
  vyrtest::LogCapture log;
  EXPECT_FALSE(warp.Init());
  EXPECT_TRUE(log.Contains("GetProcAddress Error in CCorrectWarp::raw_GetProcAddress()"));
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(20, 20, 8));
  // After the failed Init a detection must answer with a failure and not call an entry that was
  // never found.
  EXPECT_EQ(warp.Detect(page), CCorrectWarp::kFailure);
}

}  // namespace
