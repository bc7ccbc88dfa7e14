// The normal chain: the fourteen steps in their order with their labels,
// the band statuses the detections get, the debug dumps and the numbers
// left behind, the folio variant's agreement of the two halves, the
// per-window resampling set-up and the raw-image dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "platform/Platform.h"

namespace {

using namespace filtertest;

// Every step of the chain records that it ran (with the band status it
// was given) and does nothing else; the detections give each image the
// result a test chooses.
class ChainFilter : public TestFilter {
 public:
  using CVyrFilter::m_CutOut;
  using CVyrFilter::m_RawImage;
  using TestFilter::TestFilter;

// The # operator records each step under its method name, which need not be the label the chain
// logs: IsolateNotchComplement lands in calls under that name, while kChainLabels expects
// IsolateErase in the log.
#define VYR_RECORDING_STEP(Step)                                                                       \
  bool Step(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t, uint32_t, uint32_t) override { \
    return Record(#Step, image, status);                                                               \
  }
  VYR_RECORDING_STEP(ResolutionConvert)
  VYR_RECORDING_STEP(EraseBackPage)
  VYR_RECORDING_STEP(DropOutColor)
  VYR_RECORDING_STEP(EmphasisColor)
  VYR_RECORDING_STEP(ColorToGray)
  VYR_RECORDING_STEP(GRC)
  VYR_RECORDING_STEP(SRGBConversion)
  VYR_RECORDING_STEP(Edge)
  VYR_RECORDING_STEP(GrayToBinary)
  VYR_RECORDING_STEP(IsolateNotchComplement)
  VYR_RECORDING_STEP(End)
#undef VYR_RECORDING_STEP
  bool DetectSize(CVyrImageRasterAndInformation& image, uint32_t status) override {
    // Written out by hand because DetectSize takes only the image and the status, so the macro's
    // five-parameter signature would not override it.
    return Record("DetectSize", image, status);
  }
  bool DetectColorGrayBinary(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t, uint32_t,
                             uint32_t) override {
    // The half is recognised by its address. Any image other than left gets the right-hand value,
    // so while left is null a lone page is given rightMode.
    const int32_t mode = &image == left ? leftMode : rightMode;
    // Zero means that no result is set at all, which is how a test produces a half whose result is
    // still null.
    if (mode != 0) {
      COLORORGRAYRESULT result{};
      result.nImageMode = mode;
      image.SetColorOrGrayResult(&result);
    }
    return Record("DetectColorGrayBinary", image, status);
  }
  bool DetectResolution(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t, uint32_t,
                        uint32_t) override {
    // Same address rule as for the mode, and a dpi of 0 again leaves the image without a result.
    const int32_t dpi = &image == left ? leftDpi : rightDpi;
    if (dpi != 0) {
      RESOLUTIONRESULT result{};
      result.ResultDPI = dpi;
      image.SetResolutionResult(&result);
    }
    return Record("DetectResolution", image, status);
  }

  // Pushes name and status together, so calls[i] and statuses[i] describe the same step. The push
  // comes before the verdict, so a failing step is still the last entry in calls. An empty failAt
  // matches no step name and lets the whole chain succeed.
  bool Record(const char* step, CVyrImageRasterAndInformation&, uint32_t status) {
    calls.push_back(step);
    statuses.push_back(status);
    return failAt != step;
  }

  std::vector<std::string> calls;
  std::vector<uint32_t> statuses;
  std::string failAt;
  // Not owned. A test must point it at its left image before the run, or both halves receive the
  // right-hand values.
  const CVyrImageRasterAndInformation* left = nullptr;
  int32_t leftMode = 0, rightMode = 0, leftDpi = 0, rightDpi = 0;
};

// These are the labels in the log, in running order. The detection of the colour mode has to stay
// first, because the middle-band test builds its expectation by dropping the first entry.
const std::vector<std::string> kChainLabels = {
    "DetectColorGrayBinary", "DetectResolution", "ResolutionConvert", "EraseBackPage", "DropOutColor",
    "EmphasisColor",         "ColorToGray",      "DetectSize",        "GRC",           "SRGBConversion",
    "Edge",                  "GrayToBinary",     "IsolateErase",      "End"};

class NormalChain : public ::testing::Test {
 protected:
  NormalChain() {
    m.SetWindows(1, 1);
    filter = std::make_unique<ChainFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
    filter->SizeWindowResultVectors();
    MakeImage(page, 8, 4, 8);
    SetKeys(page, 0, 0);
  }
  // The labels of the chain's step lines, in order.
  static std::vector<std::string> Labels(const vyrtest::LogCapture& log, const std::string& chain) {
    // Only texts that begin with the chain's name and an opening bracket count, so the closing
    // line "CVyrFilter::raw_NormalFilter end" adds no label.
    std::vector<std::string> labels;
    for (const std::string& text : log.Texts()) {
      if (text.rfind(chain + "[", 0) != 0) continue;
      // Takes what stands between the brackets. For "raw_NormalFilter[End]FrontImage" the chain
      // name has 16 characters and the closing bracket is at 20, so 20 - 16 - 1 = 3 characters are
      // read from position 17, giving "End".
      labels.push_back(text.substr(chain.size() + 1, text.find(']') - chain.size() - 1));
    }
    return labels;
  }
  // A dump that is found is also deleted, so a later check for the same name can only succeed if
  // the file was written again. The light-dump test relies on this when it expects number 005
  // twice.
  static bool TakeDump(const std::string& name) {
    const std::string path = vyr::platform::TempFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    std::remove(path.c_str());
    return true;
  }

  // Declared before the filter, which is built on a pointer to this model. Members are destroyed
  // in reverse order, so the filter goes first.
  FilterModel m;
  std::unique_ptr<ChainFilter> filter;
  CVyrImageRasterAndInformation page;
};

TEST_F(NormalChain, RunsTheFourteenStepsInOrderWithTheirLabels) {
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->NormalFilter(page, COMPLETE_IMAGE, 0));
  EXPECT_EQ(Labels(log, "raw_NormalFilter"), kChainLabels);
  EXPECT_TRUE(log.Contains("raw_NormalFilter[End]FrontImage width=8,length=4"));
  EXPECT_TRUE(log.Contains("CVyrFilter::raw_NormalFilter end"));
}

TEST_F(NormalChain, AMiddleBandSkipsTheColourDecisionButDetectsResolutionAsAPage) {
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->NormalFilter(page, MIDDLE_BAND, 1));
  std::vector<std::string> expected(kChainLabels.begin() + 1, kChainLabels.end());
  EXPECT_EQ(Labels(log, "raw_NormalFilter"), expected);
  ASSERT_EQ(filter->calls[0], "DetectResolution");
  // The first recorded step is the resolution detection, and it sees COMPLETE_IMAGE although the
  // chain was called with MIDDLE_BAND. Entry 1, the resolution conversion, already has the band's
  // own status again.
  EXPECT_EQ(filter->statuses[0], uint32_t{COMPLETE_IMAGE});
  EXPECT_EQ(filter->statuses[1], uint32_t{MIDDLE_BAND}) << "the other steps keep the band's status";
  EXPECT_TRUE(log.Contains("raw_NormalFilter[End]BackImage width=8,length=4"));
}

TEST_F(NormalChain, AFailingStepEndsTheChain) {
  filter->failAt = "GRC";
  EXPECT_FALSE(filter->NormalFilter(page, COMPLETE_IMAGE, 0));
  EXPECT_EQ(filter->calls.back(), "GRC");
  // GRC is the ninth of the fourteen steps, so the five after it were never called.
  EXPECT_EQ(filter->calls.size(), 9u);
}

TEST_F(NormalChain, TheLightDumpsAreNumberedAndTheNumberMovesOn) {
  m.SetFilterValue("DebugFilteringImageLight", 5);
  ChainFilter own(&m.Model());
  ASSERT_TRUE(own.NormalFilter(page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(TakeDump("NormalFilterStartImage005.bmp"));
  EXPECT_TRUE(TakeDump("NormalFilterEndImage005.bmp"));
  EXPECT_EQ(m.GetFilterValue("DebugFilteringImageLight", 0), 6u);

  // The number had moved on to 6 and is put back while the same filter is kept. Expecting 005
  // again therefore shows that the number is read from the model for each run and not remembered
  // by the filter.
  m.SetFilterValue("DebugFilteringImageLight", 5);
  CVyrImageRasterAndInformation right;
  MakeImage(right, 8, 4, 8);
  SetKeys(right, 1, 0);
  ASSERT_TRUE(own.NormalFilter_Folio(page, right, COMPLETE_IMAGE));
  for (const char* name : {"NormalFilterStartImage005.bmp", "NormalFilterStartImage006.bmp",
                           "NormalFilterEndImage005.bmp", "NormalFilterEndImage006.bmp"}) {
    EXPECT_TRUE(TakeDump(name)) << name;
  }
  // A pair uses up two numbers, one for each half, so 5 becomes 7 where a single page made it 6.
  EXPECT_EQ(m.GetFilterValue("DebugFilteringImageLight", 0), 7u);
}

TEST_F(NormalChain, TheStepDumpsKeepTheirNumber) {
  m.SetFilterValue("DebugNormalFilteringImage", 2);
  ChainFilter own(&m.Model());
  ASSERT_TRUE(own.NormalFilter(page, COMPLETE_IMAGE, 0));
  // The file names follow no single pattern: some have "Image" before the number and others do
  // not, so they are spelled out in full.
  for (const char* name : {"DetectColorGrayBinary002.bmp", "SRGBConversionImage002.bmp", "IsolateErase002.bmp",
                           "EndImage002.bmp"}) {
    EXPECT_TRUE(TakeDump(name)) << name;
  }
  // Unlike the light dumps, the number stays at 2, so another run would write to the same names.
  EXPECT_EQ(m.GetFilterValue("DebugNormalFilteringImage", 0), 2u);
}

TEST_F(NormalChain, TheFolioHalvesAgreeOnModeAndResolution) {
  CVyrImageRasterAndInformation right;
  MakeImage(right, 8, 4, 8);
  SetKeys(right, 1, 0);
  filter->left = &page;
  // The halves are made to disagree in both respects, with the winning value on a different side
  // each time: colour comes from the left, 300 dpi from the right. Simply copying one half's
  // results to the other would fail one of the checks below.
  filter->leftMode = kImageModeColor;
  filter->rightMode = kImageModeSimpleBinary;
  filter->leftDpi = 200;
  filter->rightDpi = 300;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->NormalFilter_Folio(page, right, COMPLETE_IMAGE));
  EXPECT_EQ(page.GetColorOrGrayImageMode(), kImageModeColor);
  EXPECT_EQ(right.GetColorOrGrayImageMode(), kImageModeColor);
  EXPECT_EQ(page.GetResolutionResultDPI(), 300);
  EXPECT_EQ(right.GetResolutionResultDPI(), 300);
  // Each label is expected twice in a row, 28 entries in all, because a step handles both halves
  // before the next step starts. Running the whole chain on one half and then on the other would
  // give a different order.
  std::vector<std::string> twice;
  for (const std::string& label : kChainLabels) twice.insert(twice.end(), {label, label});
  EXPECT_EQ(Labels(log, "NormalFilter_Folio"), twice);
  EXPECT_TRUE(log.Contains("NormalFilter_Folio[DetectSize]BackImage width=8,length=4"));
}

TEST_F(NormalChain, AFolioHalfWithoutAResultFailsThePair) {
  // Each row withholds exactly one result. The second row gives both halves a mode, so that the
  // pair gets past the colour check and fails at the resolution.
  const struct {
    int32_t leftMode, rightMode, leftDpi, rightDpi;
    const char* error;
  } cases[] = {
      {kImageModeGray, 0, 300, 300,
       "CVyrFilter::NormalFilter_Folio, imageLeft.IsNullColorOrGrayResult()=FALSE, "
       "imageRight.IsNullColorOrGrayResult()=TRUE"},
      {kImageModeGray, kImageModeGray, 0, 300,
       "CVyrFilter::NormalFilter_Folio, imageLeft.IsNullResolutionResult()=TRUE, "
       "imageRight.IsNullResolutionResult()=FALSE"},
  };
  for (const auto& c : cases) {
    // A new filter and new images for each row keep results set in one round from satisfying the
    // null checks of the next.
    ChainFilter own(&m.Model());
    CVyrImageRasterAndInformation left;
    CVyrImageRasterAndInformation right;
    MakeImage(left, 8, 4, 8);
    MakeImage(right, 8, 4, 8);
    own.left = &left;
    own.leftMode = c.leftMode;
    own.rightMode = c.rightMode;
    own.leftDpi = c.leftDpi;
    own.rightDpi = c.rightDpi;
    vyrtest::LogCapture log;
    EXPECT_FALSE(own.NormalFilter_Folio(left, right, COMPLETE_IMAGE));
    EXPECT_TRUE(log.Contains(c.error)) << c.error;
  }
}

TEST_F(NormalChain, AResamplingWindowLeftOfTheDriversCutsFromTheLeftEdge) {
  constexpr uint32_t R = CVyrSetting::RESAMPLING;
  m.SetResolution(D, F, 0, 300, 300);
  m.SetResolution(R, F, 0, 200, 200);
  m.SetArea(D, F, 0, 1200, 600, 4800, 2400);  // 1 inch in, 4 x 2 inches
  m.SetArea(R, F, 0, 600, 1200, 2400, 1200);  // half an inch left of it, half an inch lower
  MakeImage(page, 1200, 600, 8);
  SetKeys(page, 0, 0);
  vyrtest::LogCapture log;
  filter->PrepareResamplingWindow(page, false);
  const CVyrCutOut* cut = filter->m_CutOut.Get(0, 0);
  ASSERT_NE(cut, nullptr);
  // The window starts 600 units left of the driver's, which would be -150 pixels at 300 dpi, and
  // the offset is held at 0. Downwards it starts 600 units lower, half an inch, which gives 150
  // lines.
  EXPECT_EQ(cut->m_OffsetX, 0);
  EXPECT_EQ(cut->m_OffsetY, 150);
  // Width and length are those of the incoming page, 1200 x 600. The new size is the resampling
  // window's 2 x 1 inches at the driver window's 300 dpi, 600 x 300; its own 200 dpi does not
  // enter into it.
  EXPECT_EQ(cut->m_Width, 1200);
  EXPECT_EQ(cut->m_Length, 600);
  EXPECT_EQ(cut->m_NewWidth, 600);
  EXPECT_EQ(cut->m_NewLength, 300);
  EXPECT_EQ(cut->m_MUD, 1200u);
  EXPECT_TRUE(log.Contains("cutout:width=1200, length=600, offset x=0, offset y=150, newWidth=600, newLength=300, "
                           "mud=1200"));
}

TEST_F(NormalChain, TheRawImageDumpGathersASidesBandsAndMovesTheNumberOn) {
  m.SetFilterValue("RawImage", 3);
  ChainFilter own(&m.Model());
  for (uint32_t status : {uint32_t{FIRST_BAND}, uint32_t{MIDDLE_BAND}}) own.CollectRawImage(page, status, 0);
  // The page has 4 lines and is passed in as two bands, so 8 lines are held before the last band
  // arrives.
  EXPECT_EQ(own.m_RawImage[0].GetHeight(), 8u);
  own.CollectRawImage(page, LAST_BAND, 0);
  EXPECT_TRUE(TakeDump("rawImageFront[03].bmp"));
  EXPECT_EQ(m.GetFilterValue("RawImage", 0), 4u);
  // The last band completes the side: the file is written under number 03, the number becomes 4
  // and the buffer is emptied, so the next side does not start with old lines.
  EXPECT_EQ(own.m_RawImage[0].GetSize(), 0u);
}

TEST_F(NormalChain, TheBaseSaysWhatItDoesNotPassOn) {
  vyrtest::LogCapture log;
  filter->SetPaperSizeResult(page, 0);
  filter->SetMarginResult(page, 0);
  // The two calls towards the detecter report failure to their caller as well as logging it. For
  // the two result setters above, the log line is the only thing checked.
  EXPECT_FALSE(filter->SetPaperSizeToFourPointDetecter(page, 0));
  EXPECT_FALSE(filter->SetMarginToFourPointDetecter(page, 0));
  for (const char* line : {"SetPaperSizeResult is not implemented", "SetMarginResult is not implemented.",
                           "SetPaperSizeToFourPointDetecter is not implemented",
                           "SetMarginToFourPointDetecter is not implemented"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

}  // namespace
