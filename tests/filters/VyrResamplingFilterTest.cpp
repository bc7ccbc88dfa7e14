// The page filter of a prescan: its band filter on the whole page, then the
// page steps, for one side and for both sides of a sheet; without its band
// filter it refuses every page.
#include "filters/VyrResamplingFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/PageFilterTestSupport.h"

namespace {

using namespace pagetest;

// A band filter that records its parts and marks the page it processed:
// the individual part hands the working image on (moved or copied) with
// its first byte set to 0xB0 plus the window id it was given.
class RecordingBandFilter : public TestFilter {
 public:
  RecordingBandFilter(CVyrSetting* setting, std::vector<std::string>& calls) : TestFilter(setting), m_calls(calls) {}
  bool EditImageFilter_CommonPart_Simplex(uint32_t status, uint32_t side) override {
    m_calls.push_back("common " + std::to_string(side) + " status " + std::to_string(status));
    return m_ImageForMultiStream[side].GetSize() != 0;
  }
  bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t side,
                                      bool move) override {
    CVyrImageRasterAndInformation& working = m_ImageForMultiStream[side];
    const uint32_t window = KeysOf(working).Window();
    m_calls.push_back("individual " + std::to_string(side) + " window " + std::to_string(window) +
                      (move ? " moved" : " copied") + " status " + std::to_string(status));
    if (move) {
      image.Attach(working);
    } else if (!image.Duplicate(working)) {
      return false;
    }
    if (image.GetSize() != 0) image.GetPtr()[0] = static_cast<uint8_t>(0xB0 + window);
    return true;
  }

 private:
  std::vector<std::string>& m_calls;
};

struct ResamplingFilterTest : ::testing::Test {
  void SetUp() override { PrepareModel(m); }
  std::unique_ptr<CVyrResamplingFilter> MakeFilter(bool withBand = true) {
    auto filter = std::make_unique<CVyrResamplingFilter>(
        &m.Model(), withBand ? new RecordingBandFilter(&m.Model(), calls) : nullptr);
    filter->SetOutputQueue(delivered.Queue());
    return filter;
  }
  FilterModel m;
  Delivered delivered;
  std::vector<std::string> calls;
};

TEST_F(ResamplingFilterTest, AOneWindowSideRunsTheBandFilterOnceOverTheWholePageThenItsPageSteps) {
  m.SetScanData(D, false);
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(64, 8, 8);
  ASSERT_TRUE(filter->PageFilter(page, F));
  EXPECT_EQ(page, nullptr) << "handed on";
  EXPECT_EQ(calls, (std::vector<std::string>{"common 0 status 3", "individual 0 window 0 moved status 3"}));
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->GetPtr()[0], 0xB0) << "the band filter's page, not the raw one";
  EXPECT_EQ(images[0]->GetWidth(), 64u);
}

TEST_F(ResamplingFilterTest, APreviewKeepsTheProcessedPageWithTheCaller) {
  m.SetScanData(D, false);
  auto filter = MakeFilter();
  filter->SetOutputQueue(nullptr);
  filter->SetNoCompression(true);
  filter->SetNoExpansion(true);
  std::unique_ptr<CVyrImageRasterAndInformation> owned(NewPage(64, 8, 8));
  CVyrImageRasterAndInformation* page = owned.get();
  ASSERT_TRUE(filter->PageFilter(page, F));
  ASSERT_EQ(page, owned.get());
  EXPECT_EQ(page->GetPtr()[0], 0xB0);
  EXPECT_TRUE(delivered.Take().empty());
}

struct DuplexCase {
  const char* name;
  bool duplexOutput;
  size_t delivered;
};

class ResamplingDuplex : public ResamplingFilterTest, public ::testing::WithParamInterface<DuplexCase> {};

TEST_P(ResamplingDuplex, BothSidesAreProcessedAndTheBackDeliveredOnlyWithDuplexOutput) {
  m.SetScanData(D, true);
  auto filter = MakeFilter();
  std::unique_ptr<CVyrImageRasterAndInformation> front(NewPage(64, 8, 8));
  std::unique_ptr<CVyrImageRasterAndInformation> back(NewPage(64, 8, 8));
  SetKeys(*back, B, 0);
  ASSERT_TRUE(filter->PageFilter_Duplex(*front, *back, GetParam().duplexOutput, false));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"common 0 status 3", "common 1 status 3", "individual 0 window 0 copied status 3",
                                      "individual 1 window 0 copied status 3"}));
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), GetParam().delivered);
  for (auto& image : images) EXPECT_EQ(image->GetPtr()[0], 0xB0);
  if (!GetParam().duplexOutput) {
    EXPECT_EQ(back->GetPtr()[0], 0xB0) << "the back stays with the caller, processed";
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ResamplingDuplex,
                         ::testing::Values(DuplexCase{"BothSides", true, 2}, DuplexCase{"FrontOnly", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResamplingFilterTest, WithoutItsBandFilterEveryPageIsRefused) {
  m.SetScanData(D, true);
  auto filter = MakeFilter(false);
  vyrtest::LogCapture log;
  std::unique_ptr<CVyrImageRasterAndInformation> owned(NewPage(64, 8, 8));
  CVyrImageRasterAndInformation* page = owned.get();
  EXPECT_FALSE(filter->PageFilter(page, F));
  EXPECT_EQ(page, owned.get()) << "the page stays with the caller";
  std::unique_ptr<CVyrImageRasterAndInformation> back(NewPage(64, 8, 8));
  SetKeys(*back, B, 0);
  EXPECT_FALSE(filter->PageFilter_Duplex(*owned, *back, true, false));
  EXPECT_TRUE(delivered.Take().empty());
  EXPECT_TRUE(log.Contains("CVyrResamplingFilter::PageFilter, no band filter: the page cannot be processed"));
}

TEST_F(ResamplingFilterTest, TheWindowCountsReachTheBandFilter) {
  auto filter = MakeFilter();
  filter->SetWindowCount(2, 1);
  EXPECT_EQ(filter->GetImageFilter()->GetWindowCount(F), 2u);
  EXPECT_EQ(filter->GetImageFilter()->GetWindowCount(B), 1u);
}

}  // namespace
