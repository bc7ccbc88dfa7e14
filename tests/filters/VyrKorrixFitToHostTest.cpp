// The Korrix band filter's two steps that fit a side's page to the host:
// the conversion to the delivered resolutions (plain or moire-reducing by
// the window's moire bits and the target) and the shadow removal past the
// sheet's edge (the library's block, start line and line range, and the
// pages that pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"

namespace {

using namespace filtertest;

// ------------------------------------------------------------ resolution

// Settings asking the host's resolutions of a page the scanner read at
// others, and a gray page read at the scanner's.
struct ResolutionCase {
  ResolutionCase(uint32_t host, uint32_t scanner, int32_t pixels = 16) {
    m.SetWindows(1, 1);
    m.SetResolution(D, F, 0, host, host);
    m.SetResolution(S, F, 0, scanner, scanner);
    MakeImage(page, pixels, pixels, 8, static_cast<int32_t>(scanner), static_cast<int32_t>(scanner));
    SetKeys(page, 0, 0);
  }
  FilterModel m;
  CVyrImageRasterAndInformation page;
};

struct Conversion {
  const char* path = "";
  uint32_t x = 0;
  uint32_t y = 0;
};

class ConvertingKorrix : public CVyrKorrixFilter {
 public:
  using CVyrKorrixFilter::CVyrKorrixFilter;
  bool NormalResolutionConvert(CVyrImageRasterAndInformation&, uint32_t x, uint32_t y) override {
    last = {"plain", x, y};
    return answer;
  }
  bool ResolutionConvertForReduceMoire(CVyrImageRasterAndInformation&, uint32_t x, uint32_t y) override {
    last = {"moire", x, y};
    return answer;
  }
  Conversion last;
  bool answer = true;
};

// A gray page read at 1200 dpi for a host window of x by y with the given
// moire bits of its option control (0 names none), and a filter recording
// the conversion.
struct MoireBitsCase {
  MoireBitsCase(uint32_t x, uint32_t y, std::initializer_list<uint32_t> bits) {
    m.SetWindows(1, 1);
    m.SetResolution(D, F, 0, x, y);
    m.SetResolution(S, F, 0, 1200, 1200);
    for (uint32_t field : bits) {
      if (field != 0) m.SetOptionControl(D, F, 0, field, 1);
    }
    filter = std::make_unique<ConvertingKorrix>(&m.Model());
    MakeImage(page, 16, 16, 8, 1200, 1200);
    SetKeys(page, 0, 0);
  }
  bool Run() { return filter->RunStep(ProcessList_XYResolutionsMatching, page, 0); }
  FilterModel m;
  std::unique_ptr<ConvertingKorrix> filter;
  CVyrImageRasterAndInformation page;
};

TEST(KorrixResolutionMatching, TheMoireBitsAndTheTargetChooseTheConversion) {
  const struct {
    uint32_t field;  // the moire bit set
    uint32_t x, y;   // the host's resolutions
    const char* path;
  } cases[] = {
      {CVyrDefineScanModeData::ReduceMoire600, 300, 300, "moire"},
      {CVyrDefineScanModeData::ReduceMoire600, 400, 600, "plain"},
      {CVyrDefineScanModeData::ReduceMoire300, 200, 200, "moire"},
      {CVyrDefineScanModeData::ReduceMoire300, 300, 300, "plain"},
      {CVyrDefineScanModeData::ReduceMoire300, 600, 200, "moire"},
      {0, 200, 200, "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + std::to_string(c.x) + " x " + std::to_string(c.y));
    MoireBitsCase run(c.x, c.y, {c.field});
    ASSERT_TRUE(run.Run());
    EXPECT_STREQ(run.filter->last.path, c.path);
    EXPECT_EQ(run.filter->last.x, c.x);
    EXPECT_EQ(run.filter->last.y, c.y);
    EXPECT_EQ(run.page.GetProcessFlag(ProcessList_XYResolutionsMatching), uint32_t{VYR_PROCESS_DONE});
  }
}

// With both moire bits set the one for 600 dpi scans decides: 300 x 300
// is below its 400, though not below the other's 300.
TEST(KorrixResolutionMatching, TheBitFor600DpiScansDecidesWhenBothAreSet) {
  MoireBitsCase run(300, 300, {CVyrDefineScanModeData::ReduceMoire600, CVyrDefineScanModeData::ReduceMoire300});
  ASSERT_TRUE(run.Run());
  EXPECT_STREQ(run.filter->last.path, "moire");
}

// After the resolution detection the page goes to the detected resolution,
// not the host window's, and the moire bits are judged on it.
TEST(KorrixResolutionMatching, ADetectedResolutionIsTheTarget) {
  const struct {
    uint32_t field;     // the moire bit set
    uint32_t detected;  // the detection's result; the host window asks 200
    const char* path;
  } cases[] = {
      {CVyrDefineScanModeData::ReduceMoire300, 150, "moire"},
      {CVyrDefineScanModeData::ReduceMoire300, 300, "plain"},  // 200 would be moire
      {CVyrDefineScanModeData::ReduceMoire600, 300, "moire"},
      {0, 150, "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " at " + std::to_string(c.detected));
    MoireBitsCase run(200, 200, {c.field});
    run.page.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
    run.page.SetResolutionResultDPI(static_cast<int32_t>(c.detected));
    ASSERT_TRUE(run.Run());
    EXPECT_STREQ(run.filter->last.path, c.path);
    EXPECT_EQ(run.filter->last.x, c.detected);
    EXPECT_EQ(run.filter->last.y, c.detected);
  }
}

// A detection that found no resolution leaves nothing to convert to: the
// page passes unconverted and the walk goes on.
TEST(KorrixResolutionMatching, ADetectionWithoutAResultConvertsNothing) {
  ResolutionCase c(200, 300);
  c.page.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  ConvertingKorrix filter(&c.m.Model());
  const std::vector<uint8_t> before = Bytes(c.page);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RunStep(ProcessList_XYResolutionsMatching, c.page, 0));
  EXPECT_STREQ(filter.last.path, "");
  EXPECT_TRUE(log.Contains("CVyrFilter::XYResolutionsMatching exit (state=NOTSELECTED)"));
  EXPECT_EQ(Bytes(c.page), before);
}

TEST(KorrixResolutionMatching, AFailedConversionFailsTheStep) {
  ResolutionCase c(200, 300);
  ConvertingKorrix filter(&c.m.Model());
  filter.answer = false;
  EXPECT_FALSE(filter.RunStep(ProcessList_XYResolutionsMatching, c.page, 0));
}

TEST(KorrixResolutionMatching, APageAtTheHostsResolutionsStays) {
  ResolutionCase c(300, 300);
  ConvertingKorrix filter(&c.m.Model());
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RunStep(ProcessList_XYResolutionsMatching, c.page, 0));
  EXPECT_STREQ(filter.last.path, "");
  EXPECT_TRUE(log.Contains("CVyrFilter::XYResolutionsMatching exit (state=NOTSELECTED)"));
}

TEST(KorrixResolutionMatching, ThePageArrivesAtTheHostsResolution) {
  ResolutionCase c(200, 300, 300);
  CVyrKorrixFilter filter(&c.m.Model());
  filter.SetWindowCount(1, 1);  // as the band stage does at every image
  CVyrImageRasterAndInformation& page = c.page;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RunStep(ProcessList_XYResolutionsMatching, page, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::NormalResolutionConvert Start"));
  EXPECT_EQ(page.GetXResolution(), 200u);
  EXPECT_EQ(page.GetYResolution(), 200u);
  EXPECT_EQ(page.GetWidth(), 200u);
  EXPECT_EQ(page.GetHeight(), 200u);
}

// ------------------------------------------------------------ shadow

struct ShadowCall {
  bool made = false;
  VYRPIXREMOVESHADOW block{};
  uint32_t start = 0;
  uint32_t end = 0;
};

class RecordingShadow : public CVyrRemoveShadow {
 public:
  explicit RecordingShadow(ShadowCall& call) : m_call(call) { m_call.made = true; }
  ~RecordingShadow() override {
    m_call.block = m_Record;
    m_call.start = m_dwStart;
    m_call.end = m_dwEnd;
  }

 private:
  ShadowCall& m_call;
};

class ShadowKorrix : public CVyrKorrixFilter {
 public:
  using CVyrKorrixFilter::CVyrKorrixFilter;
  ShadowCall call;

 protected:
  std::unique_ptr<CVyrRemoveShadow> CreateRemoveShadow() override { return std::make_unique<RecordingShadow>(call); }
};

std::vector<uint32_t> Words(const VYRPIXREMOVESHADOW& block) {
  std::vector<uint32_t> words(8);
  std::memcpy(words.data(), &block, sizeof block);
  return words;
}

struct KorrixShadow : ::testing::Test {
  void SetUp() override {
    m.SetWindows(1, 1);
    m.Driver().dwFlags16 |= kFlag16RemoveShadow;
    m.SetResolution(S, F, 0, 300, 300);
    m.SetResolution(S, B, 0, 300, 300);
  }
  // A gray page of `lines` (real height `real`) with the paper's findings.
  void Page(CVyrImageRasterAndInformation& page, uint32_t lines, int32_t length, int32_t top, int32_t bottom,
            uint32_t real, int32_t side = 0) {
    MakeImage(page, 16, static_cast<int32_t>(lines), 8);
    std::fill(page.GetPtr(), page.GetPtr() + page.GetSize(), uint8_t{220});
    page.m_vyrImageInfo.lRealImageHeight = static_cast<int32_t>(real);
    SetKeys(page, side, 0);
    korrixtest::SetPaper(page, length, top, bottom);
  }
  FilterModel m;
};

TEST_F(KorrixShadow, TheTrailingEdgeAndTheBackingBelowIt) {
  // A sheet fed upside down on the front: the shadow lies below the paper.
  m.Driver().nFeedingAngle = 180;
  ShadowKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 3600, 13200, 0, 60, 3600);
  ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  ASSERT_TRUE(filter.call.made);
  EXPECT_EQ(Words(filter.call.block), (std::vector<uint32_t>{32, 0, 0, 0, 0, 0, 3300, 0}));
  EXPECT_EQ(filter.call.start, 0u);
  EXPECT_EQ(filter.call.end, 3418u) << "3315, and 103 lines past the short bottom margin";
  EXPECT_EQ(page.GetProcessFlag(ProcessList_RemoveShadow), uint32_t{VYR_PROCESS_DONE});
}

// The model's debug threshold reaches the library as it is set; the
// low-resolution flag follows the scanner's window, not the page.
TEST_F(KorrixShadow, TheBlockCarriesTheDebugThresholdAndTheReadResolution) {
  m.Driver().nFeedingAngle = 180;
  CRegistryKey general;
  ASSERT_EQ(general.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
  ASSERT_EQ(general.SetDWORDValue(300, "DEBUG_SHADOW_THRESHOLD"), 0);  // above a level: not clamped
  const struct {
    uint32_t scannerResolution;
    uint32_t lowResolution;
  } cases[] = {{100, 1}, {150, 1}, {200, 0}, {300, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scannerResolution);
    m.SetResolution(S, F, 0, c.scannerResolution, c.scannerResolution);
    ShadowKorrix filter(&m.Model());
    CVyrImageRasterAndInformation page;
    Page(page, 3600, 13200, 0, 60, 3600);  // the page itself at 300 dpi
    ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
    ASSERT_TRUE(filter.call.made);
    EXPECT_EQ(Words(filter.call.block), (std::vector<uint32_t>{32, c.lowResolution, 0, 0, 300, 0, 3300, 0}));
  }
}

TEST_F(KorrixShadow, TheRangeStaysWithinThePage) {
  m.Driver().nFeedingAngle = 180;
  const struct { uint32_t lines, real, end; } cases[] = {{3600, 3330, 3330}, {3350, 3600, 3350}, {3600, 0, 3315}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines * 10000 + c.real);
    ShadowKorrix filter(&m.Model());
    CVyrImageRasterAndInformation page;
    Page(page, c.lines, 13200, 0, 60, c.real);
    ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
    EXPECT_EQ(filter.call.end, c.end);
  }
}

TEST_F(KorrixShadow, TheDirectionFollowsFeedAndSide) {
  const struct {
    int32_t angle;
    int32_t side;
    uint32_t upward;
    uint32_t startLine;
    uint32_t end;
  } cases[] = {
      // Upward from the paper's top (top margin 120: line 30); no reach past the end.
      {0, 0, 1, 30, 3345},
      {180, 1, 1, 30, 3345},
      {0, 1, 0, 3330, 3448},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle + c.side);
    m.Record(D, static_cast<uint32_t>(c.side), 0).nFeedingAngle = c.angle;
    m.Record(D, static_cast<uint32_t>(c.side), 0).dwFlags16 |= kFlag16RemoveShadow;
    ShadowKorrix filter(&m.Model());
    CVyrImageRasterAndInformation page;
    Page(page, 3600, 13200, 120, 60, 3600, c.side);
    ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, static_cast<uint32_t>(c.side)));
    EXPECT_EQ(filter.call.block.dwUpward, c.upward);
    EXPECT_EQ(filter.call.block.dwStartLine, c.startLine);
    EXPECT_EQ(filter.call.end, c.end);
  }
}

// With the host's sides read the other way round (ScanSide 1) the host's
// front is the scanner's back: the shadow lies below the paper and the
// scanner's back window tells the read resolution.
TEST_F(KorrixShadow, TheScannersSideDecidesWhenTheHostsSidesAreExchanged) {
  m.SetReadControl(D, F, 0, CVyrDefineScanModeData::ScanSide, 1);
  m.SetResolution(S, B, 0, 150, 150);
  ShadowKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 3600, 13200, 0, 60, 3600);  // the host's front, fed as it is
  ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  ASSERT_TRUE(filter.call.made);
  EXPECT_EQ(Words(filter.call.block), (std::vector<uint32_t>{32, 1, 0, 0, 0, 0, 3300, 0}));
}

TEST_F(KorrixShadow, AWindowBelowTheFirstLineMovesThePaperUp) {
  m.Driver().nFeedingAngle = 180;
  m.SetArea(S, F, 0, 0, 240, 1200, 14000);
  m.SetResolution(S, F, 0, 150, 150);
  ShadowKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 3600, 13200, 0, 60, 3600);
  ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  EXPECT_EQ(filter.call.block.dwStartLine, 3240u) << "300 x (13200 - 240) / 1200";
  EXPECT_EQ(filter.call.block.dwLowResolution, 1u) << "the scanner's window reads at 150 dpi";
}

TEST_F(KorrixShadow, PagesWithoutAnEdgePassWithoutACall) {
  const struct {
    const char* name;
    bool paper;
    bool margin;
    uint32_t yResolution;
    const char* line;
  } cases[] = {
      {"no paper", false, true, 300, "CVyrKorrixFilter::RemoveShadow PaperSizeResult is NULL"},
      {"no margins", true, false, 300, "CVyrKorrixFilter::RemoveShadow MarginResult is NULL"},
      {"no resolution", true, true, 0, "CVyrKorrixFilter::RemoveShadow Invalid Resolution."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShadowKorrix filter(&m.Model());
    CVyrImageRasterAndInformation page;
    MakeImage(page, 16, 40, 8, 300, static_cast<int32_t>(c.yResolution));
    SetKeys(page, 0, 0);
    PAPERSIZERESULT paper;
    if (c.paper) page.SetPaperSizeResult(&paper);
    MARGINRESULT margin;
    if (c.margin) page.SetMarginResult(&margin);
    vyrtest::LogCapture log;
    EXPECT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_FALSE(filter.call.made);
  }
}

TEST_F(KorrixShadow, PaperAboveThePageHasNoShadow) {
  m.SetArea(S, F, 0, 0, 2000, 1200, 14000);
  ShadowKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 400, 1000, 0, 60, 400);  // 1000 + 60 - 2000 < 0
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  EXPECT_TRUE(log.Contains(
      "CVyrKorrixFilter::RemoveShadow exit, no shadow image (lUly=-2000, PaperLength=1000, BottomMargin=60)"));
  EXPECT_FALSE(filter.call.made);
}

TEST_F(KorrixShadow, CancelledItSaysNothing) {
  m.SetFilterValue("CancelRemoveShadow", 1);
  ShadowKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 400, 1000, 0, 60, 400);
  const uint32_t state = page.GetProcessFlag(ProcessList_RemoveShadow);
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  EXPECT_FALSE(filter.call.made);
  EXPECT_FALSE(log.Contains("CVyrKorrixFilter::RemoveShadow Start"));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_RemoveShadow), state);
}

TEST_F(KorrixShadow, AZeroUnitOfMeasureFailsTheStep) {
  m.SetMud(0);
  ShadowKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 400, 1000, 0, 60, 400);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::RemoveShadow, m_setting.GetMUD() == 0"));
  EXPECT_FALSE(filter.call.made);
}

TEST_F(KorrixShadow, TheLibraryLiftsTheBandBelowThePaper) {
  // Paper of 400 lines (1600 MUD), a 10-line shadow under it, backing after.
  m.Driver().nFeedingAngle = 180;
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 600, 1600, 0, 600, 600);
  for (uint32_t y = 400; y < 410; ++y) std::fill_n(page.GetPtr() + y * page.GetSync(), page.GetWidth(), uint8_t{90});
  ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  for (uint32_t y = 0; y < 600; ++y) {
    ASSERT_GT(page.GetPtr()[y * page.GetSync()], 180) << y;
  }
}

TEST_F(KorrixShadow, WithoutTheLibraryTheStepFails) {
  pixtest::FixtureScope scope("pixnoremoveshadow");
  m.Driver().nFeedingAngle = 180;
  CVyrKorrixFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  Page(page, 600, 1600, 0, 600, 600);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.RunStep(ProcessList_RemoveShadow, page, 0));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::RemoveShadow, the shadow-removal library could not be loaded"));
  EXPECT_EQ(Bytes(page), before);
}

}  // namespace
