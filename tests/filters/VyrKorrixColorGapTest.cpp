// The Korrix band filter's colour-gap step: the sensor's block chosen by
// the Y resolution, the corrections already applied handed to the wrapper,
// the paper's lines as each page's range, the pages that pass, and a
// wrapper that could not be set up tried again at the next page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

using namespace filtertest;
using korrixtest::SetPaper;

constexpr uint32_t kWidth = 64;
// Offsets for red, green and blue in turn: 32 stands for half a line, so a whole line would be 64.
// Green and blue stay where they are.
constexpr int32_t kRedHalfLineAhead[3] = {32, 0, 0};

// Lays the block out as plain 32-bit words so a failed comparison prints the numbers. The copy
// takes sizeof block bytes into 14 words, so the structure must not grow past 56 bytes; a smaller
// one would leave zeros at the end.
std::vector<uint32_t> BlockWords(const VYRPIXCOLORGAPPARAM& block) {
  std::vector<uint32_t> words(14);
  std::memcpy(words.data(), &block, sizeof block);
  return words;
}

// Largest distance of either outer channel from the middle one, over the whole page: a pixel of
// 200, 90, 100 counts as 110. The walk goes in threes without regard to line ends, so the stored
// line length must be a multiple of 3. At 64 pixels a line is 192 bytes, which is a multiple of 4
// as well, so rounding up to 4 bytes adds no padding.
uint32_t WorstGap(CVyrImageRaster& image) {
  uint32_t worst = 0;
  const std::vector<uint8_t> pixels = pixtest::Bytes(image);
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(pixels[i] - pixels[i + 1])));
    worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(pixels[i + 2] - pixels[i + 1])));
  }
  return worst;
}

// Bars whose red plane the sensor read half a line ahead, as the 300 dpi
// block describes.
void FringedPage(CVyrImageRasterAndInformation& page, uint32_t lines = 400) {
  // The sheet is made for 300 dpi whatever the test is about. The tests for 250, 400 and 600 dpi
  // change only the model's resolution, and that is what the step goes by.
  pixtest::LoadImage(page, scansim::MakeShiftedPlanesSheet(kWidth, lines, 300, kRedHalfLineAhead));
  SetKeys(page, 0, 0);
}

struct KorrixColorGap : ::testing::Test {
  void SetUp() override {
    m.SetWindows(1, 1);
    for (uint32_t source : {D, S}) m.SetResolution(source, F, 0, 300, 300);
  }
  bool Run(CVyrImageRasterAndInformation& page) { return filter.RunStep(ProcessList_ColorGapCorrect, page, 0); }
  // A missing wrapper is recorded as a failure and an empty one is returned, so the checks that
  // follow read a default record and not a null pointer. EXPECT is used because ASSERT cannot
  // return from a function that yields a value.
  const CVyrColorGapCorrect& Wrapper() {
    const CVyrColorGapCorrect* wrapper = filter.GetColorGapCorrect(F);
    EXPECT_NE(wrapper, nullptr);
    static const CVyrColorGapCorrect none;
    return wrapper != nullptr ? *wrapper : none;
  }
  FilterModel m;
  // Must stay below the model: members are built in the order declared, and the filter is given
  // the model's address.
  CVyrKorrixFilter filter{&m.Model()};
};

TEST(KorrixColorGapBlocks, EveryResolutionOfTheSensorHasItsBlock) {
  const std::vector<uint32_t> low = {56, 104, 144, 152, 88, 64, 144, 152, 80, 56, 144, 160, 64, 96};
  const std::vector<uint32_t> at200 = {56, 96, 136, 144, 88, 64, 136, 144, 80, 56, 144, 160, 64, 96};
  const std::vector<uint32_t> at300 = {56, 84, 116, 116, 88, 64, 100, 116, 80, 56, 128, 160, 72, 92};
  const std::vector<uint32_t> at600 = {56, 84, 116, 116, 88, 64, 100, 108, 80, 48, 128, 160, 72, 92};
  const struct {
    uint32_t resolution;
    const std::vector<uint32_t>* words;
  } cases[] = {{100, &low}, {150, &low}, {400, &low}, {200, &at200}, {240, &at300}, {300, &at300}, {600, &at600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    VYRPIXCOLORGAPPARAM block;
    ASSERT_TRUE(CVyrKorrixFilter::GetColorGapParameter(c.resolution, block));
    EXPECT_EQ(BlockWords(block), *c.words);
  }
  // There is no falling back to a neighbour: 250 lies between 240 and 300, which both have a
  // block, and is still refused.
  for (uint32_t resolution : {0u, 75u, 250u, 1200u}) {
    VYRPIXCOLORGAPPARAM block;
    EXPECT_FALSE(CVyrKorrixFilter::GetColorGapParameter(resolution, block)) << resolution;
  }
}

TEST_F(KorrixColorGap, AColourPageLosesItsFringes) {
  CVyrImageRasterAndInformation page;
  FringedPage(page);
  // Without a clear fringe beforehand, the small gap asked for after the run would prove nothing.
  ASSERT_GT(WorstGap(page), 60u);
  vyrtest::LogCapture log;
  ASSERT_TRUE(Run(page));
  EXPECT_LE(WorstGap(page), 3u);
  EXPECT_EQ(page.GetHeight(), 400u);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_ColorGapCorrect), uint32_t{VYR_PROCESS_DONE});
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::VyrColorGap class is Inited."));
  // Stops the test before the next check reads through the pointer, which is also null if no block
  // was handed over.
  ASSERT_NE(Wrapper().GetRecord().pParameter, nullptr);
  EXPECT_EQ(BlockWords(*Wrapper().GetRecord().pParameter),
            (std::vector<uint32_t>{56, 84, 116, 116, 88, 64, 100, 116, 80, 56, 128, 160, 72, 92}));
  EXPECT_EQ(Wrapper().GetRecord().dwGammaLength, 0u) << "no curve applied yet";
  EXPECT_EQ(Wrapper().GetRecord().byMatrixOn, 0);
  EXPECT_EQ(Wrapper().GetRecord().dwUpsideDown, 0u);
}

TEST_F(KorrixColorGap, PagesWithoutFringesToTakeOutPass) {
  struct Case {
    const char* name;
    int32_t bits;
    uint32_t rgbOrder;
    bool cancelled;
  };
  // Each case breaks one condition only: 8 bits a pixel, an RGB order of 1, or the cancel setting.
  // The step reports success for them, yet leaves bytes and flag alone and builds no wrapper.
  for (const Case c : {Case{"gray", 8, 0, false}, Case{"plane order", 24, 1, false}, Case{"cancelled", 24, 0, true}}) {
    SCOPED_TRACE(c.name);
    FilterModel own;
    own.SetWindows(1, 1);
    own.SetResolution(S, F, 0, 300, 300);
    own.SetFilterValue("CancelColorGap", c.cancelled ? 1 : 0);
    CVyrImageRasterAndInformation page;
    MakeImage(page, 16, 20, c.bits);
    page.m_vyrImageInfo.lRGBOrder = static_cast<int32_t>(c.rgbOrder);
    SetKeys(page, 0, 0);
    const std::vector<uint8_t> before = Bytes(page);
    const uint32_t state = page.GetProcessFlag(ProcessList_ColorGapCorrect);
    CVyrKorrixFilter korrix(&own.Model());
    EXPECT_TRUE(korrix.RunStep(ProcessList_ColorGapCorrect, page, 0));
    EXPECT_EQ(Bytes(page), before);
    EXPECT_EQ(page.GetProcessFlag(ProcessList_ColorGapCorrect), state) << "the step stays to be done";
    EXPECT_EQ(korrix.GetColorGapCorrect(F), nullptr);
  }
}

// Only a page whose step is still to be done is corrected: one already
// corrected, or read where the scanner aligns its colour lines itself,
// passes as it is.
TEST_F(KorrixColorGap, APageNotAwaitingTheStepPassesUntouched) {
  const struct {
    const char* name;
    uint32_t yResolution;
    bool done;
    const char* line;
  } cases[] = {
      {"already corrected", 300, true, "CVyrKorrixFilter::ColorGapCorrect exit (state=DONE)"},
      {"400 dpi", 400, false, "CVyrKorrixFilter::ColorGapCorrect exit (state=NOTSELECTED)"},
      {"600 dpi", 600, false, "CVyrKorrixFilter::ColorGapCorrect exit (state=NOTSELECTED)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilterModel own;
    own.SetWindows(1, 1);
    own.SetResolution(S, F, 0, c.yResolution, c.yResolution);
    CVyrImageRasterAndInformation page;
    FringedPage(page);
    // Set before the flag is read below, so the later comparison shows that the run left DONE
    // standing.
    if (c.done) page.SetProcessFlag(ProcessList_ColorGapCorrect, VYR_PROCESS_DONE);
    const std::vector<uint8_t> before = Bytes(page);
    const uint32_t state = page.GetProcessFlag(ProcessList_ColorGapCorrect);
    CVyrKorrixFilter korrix(&own.Model());
    vyrtest::LogCapture log;
    EXPECT_TRUE(korrix.RunStep(ProcessList_ColorGapCorrect, page, 0));
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_EQ(Bytes(page), before);
    EXPECT_EQ(page.GetProcessFlag(ProcessList_ColorGapCorrect), state);
    EXPECT_EQ(korrix.GetColorGapCorrect(F), nullptr);
  }
}

TEST_F(KorrixColorGap, TheCorrectionsAlreadyMadeGoToTheLibrary) {
  m.Driver().nFeedingAngle = 180;
  // The host's and the scanner's windows ask different curves: the library
  // must get the one the scanner applied.
  for (uint32_t source : {D, S}) m.SetWindowField(source, F, 0, CVyrWindowData::ImageComposition, 5);
  m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 200);
  m.SetWindowField(S, F, 0, CVyrWindowData::Brightness, 60);
  CVyrImageRasterAndInformation page;
  FringedPage(page);
  // These flags tell the step what has already been done to the page: GRC brings in the tone
  // table, the sRGB conversion the matrix, and the direction correction, together with the 180
  // degree feed, the upside-down mark. They must be set before the run.
  page.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  page.SetProcessFlag(ProcessList_SRGBConversion, VYR_PROCESS_DONE);
  page.SetProcessFlag(ProcessList_CorrectUnusualScanningDirection, VYR_PROCESS_DONE);
  ASSERT_TRUE(Run(page));
  const VYRPIXCOLORGAP& record = Wrapper().GetRecord();
  std::vector<uint8_t> expected(256);
  ASSERT_TRUE(filter.GetGammaTableForImageProc(S, F, 0, expected.data()));
  std::vector<uint8_t> hosts(256);
  ASSERT_TRUE(filter.GetGammaTableForImageProc(D, F, 0, hosts.data()));
  // If both windows gave the same table, the check below could not tell whose was handed over.
  ASSERT_NE(expected, hosts);
  // Has to hold before 256 bytes are read through the record's pointer.
  ASSERT_EQ(record.dwGammaLength, 256u);
  EXPECT_EQ(std::vector<uint8_t>(record.pGamma, record.pGamma + 256), expected) << "the scanner's tone table";
  EXPECT_EQ(record.byMatrixOn, 1);
  EXPECT_EQ(std::vector<int32_t>(record.lMatrix, record.lMatrix + 9),
            (std::vector<int32_t>{1101, 0, -79, 113, 1092, -182, 259, -372, 1136}));
  EXPECT_EQ(record.dwUpsideDown, 1u);
}

TEST_F(KorrixColorGap, ATurnedSheetNotYetTurnedBackKeepsTheOffsets) {
  // The feeding angle alone does not set the upside-down mark; the page must also carry the
  // direction correction as done, as in the test before.
  m.Driver().nFeedingAngle = 180;
  CVyrImageRasterAndInformation page;
  FringedPage(page);
  ASSERT_TRUE(Run(page));
  EXPECT_EQ(Wrapper().GetRecord().dwUpsideDown, 0u);
}

TEST_F(KorrixColorGap, EachPageIsCorrectedOnItsOwnPaperLines) {
  // Paper 2000, top 30, bottom 50 (MUD 1200) at 300 dpi: 520 lines.
  CVyrImageRasterAndInformation page;
  FringedPage(page, 600);
  // (2000 + 30 + 50) units * 300 dpi / 1200 units an inch = 520 lines, fewer than the page's 600,
  // so the paper sets the range.
  SetPaper(page, 2000, 30, 50);
  const std::vector<uint8_t> before = Bytes(page);
  ASSERT_TRUE(Run(page));
  EXPECT_EQ(Wrapper().GetRangeStart(), 0u);
  EXPECT_EQ(Wrapper().GetRangeEnd(), 520u);
  const size_t paperBytes = size_t{520} * page.GetSync();
  EXPECT_TRUE(std::equal(before.begin() + paperBytes, before.end(), Bytes(page).begin() + paperBytes))
      << "the lines past the paper stay";

  // A shorter page with the same findings: its own height.
  CVyrImageRasterAndInformation shorter;
  FringedPage(shorter, 400);
  SetPaper(shorter, 2000, 30, 50);
  ASSERT_TRUE(Run(shorter));
  // The findings again give 520, but the page has only 400 lines and the range is cut to them. The
  // same filter serves all three pages, so a range kept from the page before would show here.
  EXPECT_EQ(Wrapper().GetRangeEnd(), 400u);
  EXPECT_LE(WorstGap(shorter), 3u);

  // A page without findings after one with them: all its lines.
  CVyrImageRasterAndInformation bare;
  FringedPage(bare, 300);
  ASSERT_TRUE(Run(bare));
  EXPECT_EQ(Wrapper().GetRangeEnd(), 300u);
  EXPECT_LE(WorstGap(bare), 3u);
}

TEST_F(KorrixColorGap, AZeroUnitOfMeasureIsRefused) {
  // The unit of measure is the divisor when paper units become lines, so 0 gives no usable range.
  // The step fails and the page keeps its bytes.
  m.SetMud(0);
  CVyrImageRasterAndInformation page;
  FringedPage(page);
  SetPaper(page, 2000, 30, 50);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Run(page));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::VyrColorGap, m_setting.GetMUD() == 0"));
  EXPECT_EQ(Bytes(page), before);
}

// A wrapper that cannot be set up is not kept: each later page tries again,
// fails the same way and never runs a wrapper without library or block.
TEST_F(KorrixColorGap, AFailedSetUpIsTriedAgainAtEveryPage) {
  struct Case {
    const char* name;
    uint32_t resolution;
    const char* fixture;
    const char* error;
    bool toneCurveApplied = false;  // GRC done, with a curve the settings cannot make
  };
  // One case for each thing the set-up needs: a block for the resolution, the library's entries,
  // and a tone table once GRC is marked done.
  for (const Case c : {Case{"250 dpi", 250, nullptr, "CVyrKorrixFilter::ColorGapCorrect, no sensor lines for 250 dpi"},
                       Case{"no colour-gap entries", 300, "pixnocolorgap",
                            "CVyrKorrixFilter::ColorGapCorrect, the colour-gap library could not be loaded"},
                       Case{"no tone table", 300, nullptr,
                            "CVyrKorrixFilter::ColorGapCorrect, GetGammaTableForImageProc failed", true}}) {
    SCOPED_TRACE(c.name);
    // Declared ahead of the filter and outside the page loop, so the fixture is in force for both
    // pages and is released only after the filter is gone.
    std::unique_ptr<pixtest::FixtureScope> scope;
    if (c.fixture != nullptr) scope = std::make_unique<pixtest::FixtureScope>(c.fixture);
    FilterModel own;
    own.SetWindows(1, 1);
    own.SetResolution(S, F, 0, c.resolution, c.resolution);
    if (c.toneCurveApplied) own.SetWindowField(S, F, 0, CVyrWindowData::ImageComposition, 3);  // no curve mode 3
    CVyrKorrixFilter korrix(&own.Model());
    // The second page is the point of the loop: with a fresh log for each pass, the same error has
    // to be written again, and the wrapper must still be null.
    for (int pageNumber = 0; pageNumber < 2; ++pageNumber) {
      CVyrImageRasterAndInformation page;
      FringedPage(page);
      if (c.toneCurveApplied) page.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
      const std::vector<uint8_t> before = Bytes(page);
      vyrtest::LogCapture log;
      EXPECT_FALSE(korrix.RunStep(ProcessList_ColorGapCorrect, page, 0)) << pageNumber;
      EXPECT_TRUE(log.Contains(c.error)) << pageNumber;
      EXPECT_EQ(korrix.GetColorGapCorrect(F), nullptr);
      EXPECT_EQ(Bytes(page), before);
    }
  }
}

}  // namespace
