// The page steps against answers and requests of the image-processing
// library that a real page cannot make it give: the test build of the
// library records what each step asked and answers what the test forces.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/PageFilterTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"

namespace {

using namespace pagetest;
namespace ff = filterfields;

constexpr uint32_t kSaturationColourOffset = 40;  // the colour whose hue mode 3 asks

struct LibraryAnswersTest : ::testing::Test {
  void SetUp() override { PrepareModel(m); }
  static std::unique_ptr<CVyrImageRasterAndInformation> Plain(int32_t width, int32_t height, int32_t bpp,
                                                              uint8_t value) {
    std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(width, height, bpp));
    std::fill(page->GetPtr(), page->GetPtr() + page->GetSize(), value);
    return page;
  }
  FilterModel m;
  pixtest::PixFaultLibrary pix;
};

// The library's answer is a patch code only from 1 to 6: anything else
// (7 is the first past them) is stored as no patch code.
TEST_F(LibraryAnswersTest, APatchAnswerOutsideOneToSixIsStoredAsNone) {
  m.SetRecordWord(D, F, 0, ff::kDetectPatchcodeType.offset, 0x3F);
  m.SetRecordWord(D, F, 0, ff::kDetectPatchcodeOrientation.offset, 1);
  CVyrEditPageFilter filter(&m.Model());
  struct Case {
    uint32_t answered;
    int32_t stored;
  };
  for (const Case& c : {Case{7, 0}, Case{0xFFFFFFFF, 0}, Case{6, 6}, Case{1, 1}}) {
    pix.ForceResult("DetectPatchCode", c.answered);
    auto page = Plain(600, 800, 8, 0xF0);
    ASSERT_TRUE(filter.RecognizePatchcode(*page, COMPLETE_IMAGE, 0)) << c.answered;
    ASSERT_FALSE(page->IsNullPatchcodeResult()) << c.answered;
    EXPECT_EQ(page->GetPatchcodeResult()->nDetectedPatchcode, c.stored) << c.answered;
    EXPECT_EQ(page->GetProcessFlag(ProcessList_RecognizePatchcode), VYR_PROCESS_DONE) << c.answered;
  }
  EXPECT_EQ(pix.Calls("DetectPatchCode"), 4u);
}

// The host's saturation modes reach the library as its kinds (1 all
// colours, 2 the fullest hue, 3 a given hue, whose colour goes with it),
// and what it answers is the page's result.
TEST_F(LibraryAnswersTest, TheSaturationModeAndColourReachTheLibrary) {
  constexpr uint32_t kColour = 0x3366CC;
  struct Case {
    uint32_t mode;
    uint32_t kind;
    uint32_t level;
  };
  for (const Case& c : {Case{1, kVyrPixSaturationAll, 0}, Case{2, kVyrPixSaturationFullestHue, 0},
                        Case{3, kVyrPixSaturationGivenHue, kColour}}) {
    FilterModel model;
    PrepareModel(model);
    model.SetRecordWord(D, F, 0, ff::kColorSaturationMode.offset, c.mode);
    model.SetRecordWord(D, F, 0, kSaturationColourOffset, kColour);
    CVyrEditPageFilter filter(&model.Model());
    pix.ForceResult("ColorSaturation", 0x00A0B0C0);
    auto page = Plain(64, 64, 24, 0x80);
    ASSERT_TRUE(filter.ColorSaturation(*page, COMPLETE_IMAGE, 0)) << c.mode;
    VYRPIXCOLORSATURATION asked;
    ASSERT_GE(pix.LastCall("ColorSaturation", &asked), 1u);
    EXPECT_EQ(asked.dwMode, kVyrPixSaturationMeasure) << c.mode;
    EXPECT_EQ(asked.dwKind, c.kind) << c.mode;
    EXPECT_EQ(asked.dwLevel, c.level) << c.mode;
    ASSERT_FALSE(page->IsNullColorSaturationResult()) << c.mode;
    EXPECT_EQ(page->GetColorSaturationResult()->crResult, 0x00A0B0C0u) << c.mode;
  }
}

}  // namespace
