// The punch-hole steps past their state check: one side or both sides of a
// sheet (flatbed, an empty other side and sides that do not mirror take
// one side), the level from the filter's key clamped for the library, the
// other side's reduced copy turned and cut to this side without touching
// the other side's page, 1-bit pages ending in flavour 0, removal closing
// the holder, and detections on two threads each at their own level,
// through the punch-hole library's build that watches its calls.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <tuple>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "imageops/libraries/HoleRemoval.h"
#include "imageops/libraries/PunchLibraryFixture.h"

namespace {

using namespace filtertest;

// The scanner's width: 10200 MUD (8.5 inches at MUD 1200).
constexpr int32_t kSheetWidth = 10200;
// 10 inches at 1200 MUD per inch. A pixel at 100 dpi is 12 MUD, so the default 850 x 1000 page
// covers the sheet exactly: 850 x 12 = 10200 and 1000 x 12 = 12000.
constexpr int32_t kSheetLength = 12000;

// A filter whose gamma maps every slice to one level.
class LevelFilter : public TestFilter {
 public:
  LevelFilter(CVyrSetting* setting, uint32_t level) : TestFilter(setting), m_level(level) {}
  // The slice and its position are ignored, so a level seen in the library can be traced back to
  // the filter that supplied it.
  uint32_t ConvertSliceThroughGamma(uint32_t, uint32_t, uint32_t, uint32_t) override { return m_level; }

 private:
  uint32_t m_level;
};

// Each test gets its own library, model and filter. The inquiry values set here use the same 1200
// resolution and sheet size that Page places its images on.
struct HoleSteps : ::testing::Test {
  HoleSteps() {
    m.SetWindows(1, 1);
    CVyrInquiryExData& inquiry = m.Model().m_InquiryEx[S];
    EXPECT_TRUE(inquiry.SetSize(64));
    EXPECT_TRUE(inquiry.SetValue(CVyrInquiryExData::BaseXResolution, 1200));
    EXPECT_TRUE(inquiry.SetValue(CVyrInquiryExData::BaseYResolution, 1200));
    EXPECT_TRUE(inquiry.SetValue(CVyrInquiryExData::MaxWidth, kSheetWidth));
    EXPECT_TRUE(inquiry.SetValue(CVyrInquiryExData::MaxLength, kSheetLength));
  }

  // A page of one side on the whole sheet (MUD 1200): `width` x `height`
  // pixels, its bytes counting up.
  static void Page(CVyrImageRasterAndInformation& image, int32_t side, int32_t bits = 8, int32_t width = 850,
                   int32_t height = 1000, int32_t resolution = 100) {
    // The place set below is the whole sheet whatever the pixel size, so the caller keeps the two
    // consistent where it matters: 2550 x 3000 at 300 dpi covers the same 10200 x 12000 MUD as the
    // defaults.
    MakeImage(image, width, height, bits, resolution, resolution);
    SetKeys(image, side, 0);
    image.SetImageLocationUpperLeft(0, 0);
    image.SetImageLocationLowerRight(kSheetWidth, kSheetLength);
    image.SetImageLocationDegree(0);
  }
  // A running count over the whole test; compare it before and after a step rather than with a
  // fixed number.
  uint32_t SimplexCalls() const { return library.Calls("ImgDeleteHole1_detect"); }
  uint32_t DuplexCalls() const { return library.Calls("ImgDeleteHole2_detect"); }

  // The order of these members matters. The library is built first and destroyed last, so holders
  // still attached to the filter's images go while it is there, and the model must exist before
  // the filter takes its address.
  punchtest::PunchLibrary library{"punchfault"};
  FilterModel m;
  TestFilter filter{&m.Model()};
};

// ------------------------------------------------------------ one side or both

TEST_F(HoleSteps, OnlyMirroringSidesOfAFedSheetAreDetectedTogether) {
  struct Case {
    const char* what;
    int32_t feeding;
    bool back;
    int32_t backTop;
    bool duplex;
  } const kCases[] = {
      {"mirroring sides", 0, true, 0, true},
      {"flatbed", 1, true, 0, false},
      {"an empty back", 0, false, 0, false},
      {"the back one MUD lower", 0, true, 1, false},
  };
  for (const Case& c : kCases) {
    CVyrImageRasterAndInformation empty;
    // The filter is shared by all cases, so the page left by the case before is replaced with an
    // empty image; otherwise the empty back case would still find a back.
    filter.m_ImageForMultiStream[B].Attach(empty);
    if (c.back) {
      Page(filter.m_ImageForMultiStream[B], 1, 1);
      // Only the upper edge moves; the lower right corner stays at the sheet's end. One MUD, a
      // twelfth of a pixel at 100 dpi, is already enough to stop the sides from mirroring.
      filter.m_ImageForMultiStream[B].SetImageLocationUpperLeft(0, c.backTop);
    }
    CVyrImageRasterAndInformation image;
    Page(image, 0, 1);
    // Page sets the keys without a feeding value, so they are set again here, after it, with the
    // one of the case.
    SetKeys(image, 0, 0, c.feeding);
    const uint32_t simplex = SimplexCalls(), duplex = DuplexCalls();
    ASSERT_TRUE(filter.DetectHoleBody(image)) << c.what;
    EXPECT_EQ(DuplexCalls() - duplex, c.duplex ? 1u : 0u) << c.what;
    EXPECT_EQ(SimplexCalls() - simplex, c.duplex ? 0u : 1u) << c.what;
    EXPECT_EQ(image.GetProcessFlag(ProcessList_DetectHole), uint32_t{VYR_PROCESS_DONE}) << c.what;
    ASSERT_NE(image.m_AssistantInformation.pHoleHandle, nullptr) << c.what;
    EXPECT_EQ(image.m_AssistantInformation.pHoleHandle->IsDuplex(), c.duplex) << c.what;
  }
  // Each pass destroys its image, and the holder's library handle must go with it, for both the
  // one-sided and the two-sided kind.
  EXPECT_EQ(library.Live(), 0);
}

TEST_F(HoleSteps, AOneSidedScanLogsTheEmptyOtherSideAndDetectsThisSide) {
  CVyrImageRasterAndInformation image;
  Page(image, 0, 1);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.DetectHoleBody(image));
  EXPECT_TRUE(log.Contains("CVyrFilter::DetectHole, m_ImageForMultiStream[Back].GetSize() == 0"));
  // An empty other side is an ordinary route to one-sided detection, so it may be logged but not
  // as a failure.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("failed"), std::string::npos) << line.text;
}

TEST_F(HoleSteps, TheStepsAnswerTrueWithoutRunningWhileTheirStateSaysSo) {
  CVyrImageRasterAndInformation image;
  Page(image, 0, 1);
  const uint32_t simplex = SimplexCalls();
  // True here means only that there was nothing to do: no library call is made and the image gets
  // no holder, so callers can't take the result as proof of a detection.
  EXPECT_TRUE(filter.DetectHole(image, 3, S, D, 0));
  EXPECT_TRUE(filter.DeleteHole(image, 3, S, D, 0));
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter.FillHoleArea(image, 3, S, D, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::FillHoleArea exit (state=NOTSELECTED)"));
  EXPECT_EQ(SimplexCalls(), simplex);
  EXPECT_EQ(image.m_AssistantInformation.pHoleHandle, nullptr);
}

// ------------------------------------------------------------ the level

TEST_F(HoleSteps, TheKeysLevelIsClampedToWhatTheLibraryTakes) {
  CVyrImageRasterAndInformation image;
  Page(image, 0);
  EXPECT_EQ(filter.GetHoleLevel(image), 128);  // not set
  const struct {
    uint32_t value;
    uint8_t level;
  } kCases[] = {{300, 128}, {256, 128}, {0, 1}, {255, 254}, {77, 77}};
  // Values above 255 fall back to the default 128 instead of being cut to the top of the range,
  // while 0 and 255 move by one to stay within 1 to 254.
  for (const auto& c : kCases) {
    m.SetFilterValue("DEBUG_DETECT_HOLE_SLICE", c.value);
    EXPECT_EQ(filter.GetHoleLevel(image), c.level) << c.value;
  }
  // Through the window's gamma once it is applied (the base filter's gives 0).
  image.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  // The key still holds 77 from the last case, so the 0 shows that the gamma now decides instead
  // of the key. GetHoleLevel then raises that 0 to 1.
  EXPECT_EQ(filter.GetBinalizeSliceForDetectHole(image), 0u);
  EXPECT_EQ(filter.GetHoleLevel(image), 1);
}

TEST_F(HoleSteps, DetectionsOnTwoThreadsEachReachTheLibraryAtTheirOwnLevel) {
  // Both filters work on one model at the same time. Their levels lie inside 1 to 254, so clamping
  // leaves them as they are.
  LevelFilter low(&m.Model(), 40), high(&m.Model(), 200);
  // Both threads add to this count, and the check is made once on the main thread after the joins.
  std::atomic<int> wrong{0};
  const auto run = [&](CVyrFilter* which, int32_t level) {
    for (int i = 0; i < 8; ++i) {
      CVyrImageRasterAndInformation image;
      Page(image, 0, 8, 300, 400);
      // With this step marked done the level comes from ConvertSliceThroughGamma. Without it both
      // threads would get the default 128 and the test could not tell them apart.
      image.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
      // The null check has to come before GetHandle, and the level is asked for while the image,
      // and with it the handle, is still alive.
      if (!which->DetectHoleSimplex(image) || image.m_AssistantInformation.pHoleHandle == nullptr ||
          library.LevelOf(image.m_AssistantInformation.pHoleHandle->GetHandle()) != level) {
        ++wrong;
      }
    }
  };
  std::thread first(run, &low, 40);
  std::thread second(run, &high, 200);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(library.Live(), 0);
}

// ------------------------------------------------------------ flavours and removal

TEST_F(HoleSteps, ABilevelPageEndsInFlavourZeroWhateverItCameWith) {
  for (const int32_t flavour : {0, 1}) {
    CVyrImageRasterAndInformation image;
    Page(image, 0, 1);
    image.SetPixelFlavor(flavour);
    const std::vector<uint8_t> before = Bytes(image);
    ASSERT_TRUE(filter.DetectHoleBody(image));
    EXPECT_EQ(image.GetPixelFlavor(), 0u);
    std::vector<uint8_t> expected = before;
    if (flavour == 1) {
      // Going from flavour 1 to 0 swaps the meaning of the bits, so each byte is inverted to keep
      // the picture the same: 0x0F becomes 0xF0. A page that came with flavour 0 keeps its bytes.
      for (uint8_t& byte : expected) byte = static_cast<uint8_t>(~byte);
    }
    EXPECT_EQ(Bytes(image), expected) << flavour;
  }
}

TEST_F(HoleSteps, RemovalClosesTheHolderAndMarksTheStep) {
  CVyrImageRasterAndInformation image;
  Page(image, 0, 1);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.DeleteHoleBody(image));  // nothing detected
  ASSERT_TRUE(filter.DetectHoleBody(image));
  ASSERT_EQ(library.Live(), 1);
  // Taken after detection, so the difference below counts only the close made by the removal.
  const uint32_t closes = library.Calls("ImgDeleteHole1_close");
  ASSERT_TRUE(filter.DeleteHoleBody(image));
  EXPECT_EQ(library.Calls("ImgDeleteHole1_close"), closes + 1);
  EXPECT_EQ(library.Live(), 0);
  EXPECT_EQ(image.m_AssistantInformation.pHoleHandle, nullptr);
  EXPECT_EQ(image.GetProcessFlag(ProcessList_DeleteHole), uint32_t{VYR_PROCESS_DONE});
  EXPECT_EQ(image.GetPixelFlavor(), 0u);
}

// ------------------------------------------------------------ the other side's reduced copy

TEST_F(HoleSteps, TheOtherSidesPageKeepsItsResultsLocationAndHolder) {
  CVyrImageRasterAndInformation& back = filter.m_ImageForMultiStream[B];
  Page(back, 1, 8, 2550, 3000, 300);  // a 300 dpi gray back, turned by 90
  // The turn forces the reduced copy to be rotated as well as scaled, so a step working on the
  // page itself would show in its degree or bytes.
  back.SetImageLocationDegree(90);
  AUTOSIZERESULT size{};
  size.UpperLeftX = 10;
  size.Width = 2000;
  size.Length = 3000;
  back.SetAutoSizeResult(&size);
  // The back gets a holder of its own, so the pointer compared below shows whether detection on
  // the front replaced or cleared it.
  back.m_AssistantInformation.pHoleHandle = CHoleRemoval::NewHandle(CHoleHandle::kSimplex);
  CHoleHandle* backHolder = back.m_AssistantInformation.pHoleHandle;
  const std::vector<uint8_t> backBytes = Bytes(back);

  CVyrImageRasterAndInformation image;
  Page(image, 0, 1);
  // Called directly, past the choice between one side and both that DetectHoleBody makes.
  ASSERT_TRUE(filter.DetectHoleDuplex(image));
  ASSERT_NE(image.m_AssistantInformation.pHoleHandle, nullptr);
  EXPECT_TRUE(image.m_AssistantInformation.pHoleHandle->IsDuplex());
  EXPECT_EQ(back.GetImageLocationDegree(), 90);
  EXPECT_EQ(back.GetImageLocationLRX(), kSheetWidth);
  ASSERT_NE(back.GetAutoSizeResult(), nullptr);
  EXPECT_EQ(back.GetAutoSizeResult()->UpperLeftX, 10);
  EXPECT_EQ(back.GetAutoSizeResult()->Width, 2000);
  EXPECT_EQ(back.m_AssistantInformation.pHoleHandle, backHolder);
  EXPECT_EQ(Bytes(back), backBytes);
}

TEST_F(HoleSteps, TheReducedCopyIsAHundredDpiOneBitAndTurnedToThisSide) {
  CVyrImageRasterAndInformation back;
  Page(back, 1, 8, 2550, 3000, 300);
  back.SetImageLocationDegree(90);
  CVyrImageRasterAndInformation image;
  Page(image, 0, 1);
  // The first argument is changed in place, so a caller that needs its page afterwards must pass a
  // copy. Here 2550 x 3000 shrinks by 3 to 850 x 1000, and going from degree 90 to 0 is -90, which
  // is done as 270.
  ASSERT_TRUE(filter.CreateSmallImages(back, image));
  EXPECT_EQ(back.GetBpp(), 1u);
  EXPECT_EQ(back.GetPixelFlavor(), 1u);
  EXPECT_EQ(back.GetXResolution(), 100u);
  EXPECT_EQ(back.GetImageLocationDegree(), 0);
  // 850 x 1000 at 100 dpi, turned by 270: 1000 x 850.
  EXPECT_EQ(std::make_tuple(back.GetWidth(), back.GetHeight()), std::make_tuple(1000u, 850u));
}

TEST_F(HoleSteps, ACopyAlreadyInTheDegreeIsNotTurnedAndMinusNinetyTurnsByTwoSeventy) {
  CVyrImageRasterAndInformation small;
  Page(small, 1, 8, 40, 20);
  small.SetImageLocationDegree(90);
  vyrtest::LogCapture log;
  // The copy already lies at 90, so the call succeeds at once and the width stays 40. The next
  // call wants 0: 0 - 90 = -90, plus 360 gives 270, and 40 x 20 becomes 20 x 40.
  ASSERT_TRUE(filter.CreateSmallImages_Rotate(small, 90));
  EXPECT_TRUE(log.Contains("CVyrFilter::CreateSmallImages_Rotate exit"));
  EXPECT_EQ(small.GetWidth(), 40u);
  ASSERT_TRUE(filter.CreateSmallImages_Rotate(small, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::RotationMain start(angle=270)"));
  EXPECT_EQ(std::make_tuple(small.GetWidth(), small.GetHeight()), std::make_tuple(20u, 40u));
}

TEST_F(HoleSteps, TheCutIsTakenFromTheEdgesTheWayTheCopyLies) {
  // The copy's place is the whole sheet: 850 x 1000 pixels at 100 dpi; the
  // cut (1200, 2400)-(6000, 9600) MUD is (100, 200)-(500, 800) in them.
  const struct {
    // A copy lying at 180 has its edges swapped, so the cut starts at 850 - 500 = 350 across. Down
    // the page 1000 - 800 = 200 happens to equal the upright value, so only x tells the two cases
    // apart.
    int32_t degree;
    uint32_t x, y, width, height;
  } kCases[] = {{0, 100, 200, 400, 600}, {180, 350, 200, 400, 600}};
  for (const auto& c : kCases) {
    CVyrImageRasterAndInformation small;
    Page(small, 1);
    small.SetImageLocationDegree(c.degree);
    const std::vector<uint8_t> before = Bytes(small);
    ASSERT_TRUE(filter.CreateSmallImages_CutOut(small, 1200, 2400, 6000, 9600)) << c.degree;
    ASSERT_EQ(std::make_tuple(small.GetWidth(), small.GetHeight()), std::make_tuple(c.width, c.height)) << c.degree;
    // The index relies on 8-bit pixels and rows of exactly 850 bytes; the upright cut starts at
    // byte 200 x 850 + 100 = 170100.
    EXPECT_EQ(small.GetPtr()[0], before[size_t{c.y} * 850 + c.x]) << c.degree;
  }
  // The same place: nothing cut; a larger one: refused.
  CVyrImageRasterAndInformation small;
  Page(small, 1);
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter.CreateSmallImages_CutOut(small, 0, 0, kSheetWidth, kSheetLength));
  EXPECT_TRUE(log.Contains("CVyrFilter::CreateSmallImages_CutOut exit(rcImg==rcSub)"));
  // 120 MUD is 10 pixels past the right edge. The cut can only shrink a copy, and a refusal leaves
  // it at its old width.
  EXPECT_FALSE(filter.CreateSmallImages_CutOut(small, 0, 0, kSheetWidth + 120, kSheetLength));
  EXPECT_TRUE(log.Contains("CVyrFilter::CreateSmallImages_CutOut, error(enlarge case)"));
  EXPECT_EQ(small.GetWidth(), 850u);
}

TEST_F(HoleSteps, AReductionNeedsBothResolutionsAndLeavesTheSourceAlone) {
  CVyrImageRasterAndInformation source, reduced;
  Page(source, 0, 1, 600, 300, 300);
  const std::vector<uint8_t> before = Bytes(source);
  ASSERT_TRUE(filter.CreateSmallImages_Rescon_core(reduced, source, 100, 100));  // 3 to 1: picked bits
  EXPECT_EQ(std::make_tuple(reduced.GetWidth(), reduced.GetHeight(), reduced.GetBpp()),
            std::make_tuple(200u, 100u, 1u));
  EXPECT_EQ(Bytes(source), before);
  CVyrImageRasterAndInformation halved;
  ASSERT_TRUE(filter.CreateSmallImages_Rescon_core(halved, source, 150, 150));  // the packed-bit factor 2
  EXPECT_EQ(std::make_tuple(halved.GetWidth(), halved.GetHeight(), halved.GetXResolution()),
            std::make_tuple(300u, 150u, 150u));
  // Only the Y resolution is cleared while X stays at 300, so one missing value is enough for a
  // refusal.
  source.SetYResolution(0);
  EXPECT_FALSE(filter.CreateSmallImages_Rescon_core(reduced, source, 100, 100));
}

}  // namespace
