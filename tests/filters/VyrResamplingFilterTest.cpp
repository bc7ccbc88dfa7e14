// The page filter of a prescan: its band filter on the whole page, then the
// page steps, for one side and for both sides of a sheet; without its band
// filter it refuses every page.
#include "filters/VyrResamplingFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // The list is held by reference and must outlive the filter.
  RecordingBandFilter(CVyrSetting* setting, std::vector<std::string>& calls) : TestFilter(setting), m_calls(calls) {}
  bool EditImageFilter_CommonPart_Simplex(uint32_t status, uint32_t side) override {
    m_calls.push_back("common " + std::to_string(side) + " status " + std::to_string(status));
    // Fails on an empty working image, so a run in which the page never reached the band filter
    // cannot pass unnoticed.
    return m_ImageForMultiStream[side].GetSize() != 0;
  }
  bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t side,
                                      bool move) override {
    CVyrImageRasterAndInformation& working = m_ImageForMultiStream[side];
    // The window id comes from the working image's keys and not from a parameter. The recorded
    // number thus shows whether the page filter set the id before the call.
    const uint32_t window = KeysOf(working).Window();
    m_calls.push_back("individual " + std::to_string(side) + " window " + std::to_string(window) +
                      (move ? " moved" : " copied") + " status " + std::to_string(status));
    // The call is recorded before this check, so a failing window still appears in the list.
    if (window == m_failingWindow) return false;
    // A moved image is handed over and ends the use of the working image. A copy leaves the
    // working image in place for the next window, so one common part can serve several individual
    // parts.
    if (move) {
      image.Attach(working);
    } else if (!image.Duplicate(working)) {
      return false;
    }
    // The mark goes on the image handed out, after the copy, so the working image keeps its first
    // byte. Window 2, for example, gives 0xB2. An empty image has no byte to mark.
    if (image.GetSize() != 0) image.GetPtr()[0] = static_cast<uint8_t>(0xB0 + window);
    return true;
  }
  // The individual part of that window fails.
  void FailWindow(uint32_t window) { m_failingWindow = window; }

 private:
  std::vector<std::string>& m_calls;
  // No window in these tests has this id, so nothing fails until FailWindow is called.
  uint32_t m_failingWindow = UINT32_MAX;
};

struct ResamplingFilterTest : ::testing::Test {
  void SetUp() override { PrepareModel(m); }
  std::unique_ptr<CVyrResamplingFilter> MakeFilter(bool withBand = true) {
    // The page filter takes ownership of the band filter, so the plain pointer kept here is valid
    // only as long as the returned filter lives. Without a band filter it is null and must not be
    // used.
    band = withBand ? new RecordingBandFilter(&m.Model(), calls) : nullptr;
    auto filter = std::make_unique<CVyrResamplingFilter>(&m.Model(), band);
    filter->SetOutputQueue(delivered.Queue());
    return filter;
  }
  // PrepareModel's window, `front` and `back` times.
  void PrepareWindows(uint32_t front, uint32_t back) {
    m.SetWindows(front, back);
    // Every window needs a resolution and an area in both sources, and the model's own count sets
    // the loop's limit, so sides with different numbers of windows are filled correctly.
    for (uint32_t source : {D, S}) {
      for (uint32_t side : {F, B}) {
        for (uint32_t window = 0; window < m.Model().GetWindowCount(source, side); ++window) {
          m.SetResolution(source, side, window, 300, 300);
          m.SetArea(source, side, window, 0, 0, 9920, 14030);
        }
      }
    }
  }
  // The last `hostWindows` windows of the side are the host's; each of them
  // in `barcodeWindows` asks barcodes on a dithered image and so gets a
  // binary detection window of its own in front of them.
  void SetDetectionWindows(uint32_t side, uint32_t hostWindows, const std::vector<uint32_t>& barcodeWindows,
                           uint32_t expectedDetectionWindows) {
    m.Model().m_HostWindowCount[side] = hostWindows;
    for (uint32_t window : barcodeWindows) {
      m.SetWindowField(D, side, window, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionDithered);
      DETECTBARCODEINFO barcode{};
      barcode.cbSize = sizeof(barcode);
      // The barcode request is added to a copy of the window's settings and then stored through
      // the model, which keeps the other settings of that window as they were.
      SCANFILTERSETTINGS record = m.Driver(side, window);
      record.lpDetectBarcodeInfo = &barcode;
      ASSERT_TRUE(m.Model().StoreScanFilterSettings(D, side, window, &record));
    }
    // Checks that the model arrives at the same number, since the expected call lists depend on
    // it. A failure ends this helper alone, not the calling test.
    ASSERT_EQ(m.Model().GetDetectionWindowCount(side), expectedDetectionWindows);
  }
  // Two windows a side, each side's host window behind a detection window
  // of its own; the host asked both sides or one.
  void PrepareDuplexDetection(bool bothSides) {
    // The windows come first because window 1 must exist before it can be given a composition and
    // barcode settings. Afterwards window 0 of each side is the detection window and window 1 the
    // host's.
    PrepareWindows(2, 2);
    m.SetScanData(D, bothSides);
    SetDetectionWindows(F, 1, {1}, 1);
    SetDetectionWindows(B, 1, {1}, 1);
  }
  struct Sheet {
    std::unique_ptr<CVyrImageRasterAndInformation> front{NewPage(64, 8, 8)};
    std::unique_ptr<CVyrImageRasterAndInformation> back{NewPage(64, 8, 8)};
    // NewPage's keys serve for the front. The back must be keyed as such, or its results would be
    // taken for the front's.
    Sheet() { SetKeys(*back, B, 0); }
  };
  FilterModel m;
  Delivered delivered;
  // Shared with the band filter by reference. As a fixture member it outlives the filters, which
  // are locals of the tests.
  std::vector<std::string> calls;
  RecordingBandFilter* band = nullptr;  // owned by the filter
};

TEST_F(ResamplingFilterTest, AOneWindowSideRunsTheBandFilterOnceOverTheWholePageThenItsPageSteps) {
  m.SetScanData(D, false);
  auto filter = MakeFilter();
  // A plain pointer, because on success the filter takes the page and sets the pointer to null. A
  // unique_ptr kept beside it would delete the page a second time.
  CVyrImageRasterAndInformation* page = NewPage(64, 8, 8);
  ASSERT_TRUE(filter->PageFilter(page, F));
  EXPECT_EQ(page, nullptr) << "handed on";
  // A single window needs no copy, so the working image is moved out. Status 3 in both calls
  // stands for the whole page being handled in one go.
  EXPECT_EQ(calls, (std::vector<std::string>{"common 0 status 3", "individual 0 window 0 moved status 3"}));
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->GetPtr()[0], 0xB0) << "the band filter's page, not the raw one";
  EXPECT_EQ(images[0]->GetWidth(), 64u);
}

TEST_F(ResamplingFilterTest, APreviewKeepsTheProcessedPageWithTheCaller) {
  m.SetScanData(D, false);
  auto filter = MakeFilter();
  // With no queue there is nobody to hand the page to, so the caller keeps the same object with
  // the processed pixels in it. The unique_ptr may own it here for that reason.
  filter->SetOutputQueue(nullptr);
  filter->SetNoCompression(true);
  filter->SetNoExpansion(true);
  std::unique_ptr<CVyrImageRasterAndInformation> owned(NewPage(64, 8, 8));
  // PageFilter may change the pointer it is given, so it gets this second one, and the comparison
  // afterwards shows that it was left alone.
  CVyrImageRasterAndInformation* page = owned.get();
  ASSERT_TRUE(filter->PageFilter(page, F));
  ASSERT_EQ(page, owned.get());
  EXPECT_EQ(page->GetPtr()[0], 0xB0);
  EXPECT_TRUE(delivered.Take().empty());
}

// The delivered count goes with the flag: 2 images when the back is wanted, 1 when it is not. Both
// duplex tests run once for each case.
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
  // The expected calls are the same in both cases: the common part runs for both sides before
  // either individual part, and the flag affects only what is delivered. Here even the last window
  // is copied, not moved.
  ASSERT_TRUE(filter->PageFilter_Duplex(*front, *back, GetParam().duplexOutput, false));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"common 0 status 3", "common 1 status 3", "individual 0 window 0 copied status 3",
                                      "individual 1 window 0 copied status 3"}));
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), GetParam().delivered);
  for (auto& image : images) EXPECT_EQ(image->GetPtr()[0], 0xB0);
  // An undelivered back is still processed, and the result is written into the caller's own page.
  if (!GetParam().duplexOutput) {
    EXPECT_EQ(back->GetPtr()[0], 0xB0) << "the back stays with the caller, processed";
  }
}

// The name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Outputs, ResamplingDuplex,
                         ::testing::Values(DuplexCase{"BothSides", true, 2}, DuplexCase{"FrontOnly", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResamplingFilterTest, WithoutItsBandFilterEveryPageIsRefused) {
  m.SetScanData(D, true);
  // Refusal must leave the page with its owner and the queue empty, for a single side as well as
  // for a sheet. The filter can be built without the band filter, so the check happens on each
  // page.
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
  // Different numbers for the two sides, so that exchanged sides would show.
  filter->SetWindowCount(2, 1);
  EXPECT_EQ(filter->GetImageFilter()->GetWindowCount(F), 2u);
  EXPECT_EQ(filter->GetImageFilter()->GetWindowCount(B), 1u);
}

// Counts whole lines that are equal to the text. A line that merely contains it does not count.
size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}
size_t CountOf(const vyrtest::LogCapture& log, const std::string& text) { return CountOf(log.Texts(), text); }

size_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a plain prefix test.
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// The log lines from `first` to `last`.
std::vector<std::string> LinesBetween(const vyrtest::LogCapture& log, const std::string& first,
                                      const std::string& last) {
  // Works on one copy of the log so that all iterators belong to the same list. Both end lines are
  // included. If the first is missing, the second search starts at the end and finds nothing, so
  // either missing line gives an empty result.
  const std::vector<std::string> lines = log.Texts();
  const auto begin = std::find(lines.begin(), lines.end(), first);
  const auto end = std::find(begin, lines.end(), last);
  return end == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(begin, end + 1);
}

// Logged once for each run of the page steps, so counting it tells how many images went through
// them.
const char* const kPageStepsStart = "CVyrEditPageFilter::PageFilter start";

struct DetectionPassCase {
  const char* name;
  std::vector<uint32_t> barcodeWindows;  // of the two host windows, 1 and 2
  std::vector<std::string> calls;
  // The mark also gives the number of detection windows, since the page goes out as the window
  // after them: 0xB2 - 0xB0 = 2 of them, windows 0 and 1, and the page as window 2.
  uint8_t deliveredMark;  // 0xB0 + the delivered window id
  bool countsDisagree;
};

class ResamplingDetectionPass : public ResamplingFilterTest, public ::testing::WithParamInterface<DetectionPassCase> {};

// Three windows: the detection windows run on copies with nothing pushed,
// then the page itself as the window after them. With one detection window
// for three windows the pass still covers the detection window only and
// the page goes out as window 1, the disagreement logged.
TEST_P(ResamplingDetectionPass, DetectionWindowsRunOnCopiesAndThePageGoesOutAsTheWindowAfterThem) {
  PrepareWindows(3, 1);
  m.SetScanData(D, false);
  SetDetectionWindows(F, 2, GetParam().barcodeWindows, static_cast<uint32_t>(GetParam().deliveredMark - 0xB0));
  auto filter = MakeFilter();
  vyrtest::LogCapture log;
  CVyrImageRasterAndInformation* page = NewPage(64, 8, 8);
  // Taken before the call, because the page is gone afterwards. Only the first byte may differ in
  // the delivered image.
  const std::vector<uint8_t> original = Bytes(*page);
  ASSERT_TRUE(filter->PageFilter(page, F));
  EXPECT_EQ(calls, GetParam().calls);
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), 1u) << "the detection pass delivers nothing";
  std::vector<uint8_t> bytes = Bytes(*images[0]);
  ASSERT_EQ(bytes.size(), original.size());
  EXPECT_EQ(bytes[0], GetParam().deliveredMark);
  EXPECT_TRUE(std::equal(bytes.begin() + 1, bytes.end(), original.begin() + 1)) << "the page itself, not a copy";
  // One run for the page and one for each detection window: 3 for the mark 0xB2, 2 for 0xB1.
  EXPECT_EQ(CountOf(log, kPageStepsStart), 1u + (GetParam().deliveredMark - 0xB0))
      << "the page steps ran on each detection image and on the page";
  // The pass works without a queue so that its images are not delivered. The filter and its G4
  // compressor each hold the queue, so both must have it back before the page itself is sent.
  EXPECT_EQ(filter->GetOutputQueue(), delivered.Queue()) << "the queue comes back after the pass";
  EXPECT_EQ(filter->GetCompG4().GetQueue(), delivered.Queue());
  // Two detection windows and the page's own make the 3 windows there are. One and the page's own
  // make 2, and the message is expected in that case alone.
  EXPECT_EQ(HasLineStarting(log, "CVyrResamplingFilter::PageFilterForDetectionImage, Front has 3 windows for 1 "),
            GetParam().countsDisagree);
}

// In both lists the common part appears twice, once for the detection pass and once for the page.
// The detection windows are copied, and only the final window is moved.
INSTANTIATE_TEST_SUITE_P(
    Windows, ResamplingDetectionPass,
    ::testing::Values(DetectionPassCase{"TwoDetectionWindows",
                                        {1, 2},
                                        {"common 0 status 3", "individual 0 window 0 copied status 3",
                                         "individual 0 window 1 copied status 3", "common 0 status 3",
                                         "individual 0 window 2 moved status 3"},
                                        0xB2,
                                        false},
                      DetectionPassCase{"OneDetectionWindowForThreeWindows",
                                        {2},
                                        {"common 0 status 3", "individual 0 window 0 copied status 3",
                                         "common 0 status 3", "individual 0 window 1 moved status 3"},
                                        0xB1,
                                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sides with one detection window each; the back's page steps, in the
// pass and for the delivered page, only with duplex output.
TEST_P(ResamplingDuplex, TheDetectionPassRunsOnBothSidesAndTheBacksPageStepsOnlyWithDuplexOutput) {
  PrepareDuplexDetection(true);
  auto filter = MakeFilter();
  vyrtest::LogCapture log;
  Sheet sheet;
  ASSERT_TRUE(filter->PageFilter_Duplex(*sheet.front, *sheet.back, GetParam().duplexOutput, false));
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "common 0 status 3", "common 1 status 3", "individual 0 window 0 copied status 3",
                       "individual 1 window 0 copied status 3", "common 0 status 3", "common 1 status 3",
                       "individual 0 window 1 copied status 3", "individual 1 window 1 copied status 3"}));
  // With duplex output both sides run their page steps in the pass and again for the page, 2 * 2 =
  // 4. Without it the front alone does, which gives 2.
  EXPECT_EQ(CountOf(log, kPageStepsStart), GetParam().duplexOutput ? 4u : 2u);
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), GetParam().delivered);
  // Window 0 was the detection window of each side, so the delivered images carry the mark of
  // window 1.
  for (auto& image : images) EXPECT_EQ(image->GetPtr()[0], 0xB1) << "delivered as the window after the detection one";
}

// The host asked one side: the back's detection window gets its id and its
// results saved (for the back, not over the front's), without the band
// filter's individual part.
TEST_F(ResamplingFilterTest, WithOneHostWindowIdentifierTheBacksDetectionWindowsSkipTheIndividualPart) {
  // False makes the host's scan one-sided, while the back still has a detection window of its own
  // to be dealt with.
  PrepareDuplexDetection(false);
  auto filter = MakeFilter();
  vyrtest::LogCapture log;
  Sheet sheet;
  ASSERT_TRUE(filter->PageFilter_Duplex(*sheet.front, *sheet.back, false, false));
  // The first three calls belong to the detection pass. With both sides asked there would be a
  // fourth, the individual part of the back's window 0. The calls after that are for the page
  // itself and are not checked here.
  const std::vector<std::string> pass(calls.begin(), calls.begin() + 3);
  EXPECT_EQ(pass, (std::vector<std::string>{"common 0 status 3", "common 1 status 3",
                                            "individual 0 window 0 copied status 3"}));
  // The page's own run logs some of the same texts, so the counts below are taken from the pass
  // alone.
  const std::vector<std::string> passLog =
      LinesBetween(log, "CVyrResamplingFilter::PageFilterForDetectionImage_Duplex start",
                   "CVyrResamplingFilter::PageFilterForDetectionImage_Duplex end");
  EXPECT_EQ(CountOf(passLog, "SetWindowIDToEditImageFilter start"), 2u) << "both sides' detection windows get their id";
  const std::string saved = "CVyrFilter::SaveDetectedInformation, SetBarcodeDetectionResult(side=";
  EXPECT_EQ(CountStarting(passLog, saved + "Back, srcWindow=0"), 1u) << "the back's results are saved for the back";
  // A third line for the front would mean that the back's results had been stored under the wrong
  // side and had replaced the front's.
  EXPECT_EQ(CountStarting(passLog, saved + "Front, srcWindow=0"), 2u)
      << "the front's by the band filter and by its page steps, not a third time by the back";
}

TEST_F(ResamplingFilterTest, AFailedDetectionPassLeavesEveryDeliveryPathWithoutAQueue) {
  PrepareWindows(2, 1);
  m.SetScanData(D, false);
  SetDetectionWindows(F, 1, {1}, 1);
  auto filter = MakeFilter();
  // Window 0 is the detection window, so the failure falls inside the pass, while the queue is
  // taken away. The call must follow MakeFilter, which creates the band filter.
  band->FailWindow(0);
  vyrtest::LogCapture log;
  std::unique_ptr<CVyrImageRasterAndInformation> owned(NewPage(64, 8, 8));
  CVyrImageRasterAndInformation* page = owned.get();
  EXPECT_FALSE(filter->PageFilter(page, F));
  EXPECT_EQ(page, owned.get()) << "the page stays with the caller";
  // Unlike after a successful pass, the queue is not put back. Neither the filter nor its G4
  // compressor can deliver again until the caller sets an output queue.
  EXPECT_EQ(filter->GetOutputQueue(), nullptr);
  EXPECT_EQ(filter->GetCompG4().GetQueue(), nullptr);
  EXPECT_TRUE(delivered.Take().empty());
  // The failure is logged at both levels: the individual part that failed inside the pass, then
  // the pass as a whole in PageFilter.
  EXPECT_TRUE(log.Contains(
      "CVyrResamplingFilter::PageFilterForDetectionImage, EditImageFilter_IndividualPart(front_image, imageStatus, "
      "Front, false)"));
  EXPECT_TRUE(log.Contains("CVyrResamplingFilter::PageFilter, PageFilterForDetectionImage failed"));
}

}  // namespace
