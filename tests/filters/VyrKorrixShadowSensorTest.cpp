// The Korrix band filter's shadow step against the simulator's sheets,
// whose edge casts a dark band on the backing: above the paper on a sheet
// fed as it lies, below it on one fed turned (and on the back, which sees
// the sheet the other way up). The step takes the band out on the lines
// the paper's findings give and leaves paper and backing as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "filters/KorrixTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/EdgeShadow.h"

namespace {

using namespace filtertest;

constexpr uint32_t kResolution = 300;
constexpr uint8_t kPaper = 230;
constexpr uint8_t kBacking = 240;
// In 1/1200 inch: 30 lines of margin above and below 300 lines of paper.
constexpr int32_t kTopMargin = 120;
constexpr int32_t kPaperLength = 1200;
constexpr int32_t kBottomMargin = 120;
constexpr uint32_t kPaperTop = 30;
constexpr uint32_t kPaperLines = 300;
constexpr uint32_t kLines = 360;

// The largest distance of any sample of lines [first, end) from `level`.
int Farthest(const std::vector<uint8_t>& pixels, uint32_t bytesPerLine, uint32_t first, uint32_t end, int level) {
  int farthest = 0;
  for (uint64_t i = uint64_t{first} * bytesPerLine; i < uint64_t{end} * bytesPerLine; ++i)
    farthest = std::max(farthest, std::abs(pixels[i] - level));
  return farthest;
}

TEST(KorrixShadowThroughTheSensor, TheEdgesShadowBandBecomesPaperAndNothingElseChanges) {
  const struct Case {
    const char* name;
    uint32_t side;
    int32_t angle;
    bool colour;
    bool above;  // where the band lies
  } cases[] = {
      {"front as it lies, gray", 0, 0, false, true},
      {"front as it lies, colour", 0, 0, true, true},
      {"front turned, gray", 0, 180, false, false},
      {"back as it lies, colour", 1, 0, true, false},
  };
  const scansim::EdgeShadow band = scansim::EdgeShadowAt(kResolution);
  ASSERT_EQ(band.lines, 12u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterModel m;
    m.SetWindows(1, 1);
    m.SetResolution(S, c.side, 0, kResolution, kResolution);
    m.Record(D, c.side, 0).dwFlags16 |= kFlag16RemoveShadow;
    m.Record(D, c.side, 0).nFeedingAngle = c.angle;
    const scansim::SheetImage sheet = scansim::MakeShadowedSheet(16, kLines, kResolution, c.colour, kPaperTop,
                                                                 kPaperLines, c.above, kPaper, kBacking);
    CVyrImageRasterAndInformation page;
    pixtest::LoadImage(page, sheet);
    page.m_vyrImageInfo.lRealImageHeight = static_cast<int32_t>(kLines);
    SetKeys(page, static_cast<int32_t>(c.side), 0);
    korrixtest::SetPaper(page, kPaperLength, kTopMargin, kBottomMargin);
    const uint32_t first = c.above ? kPaperTop - band.lines : kPaperTop + kPaperLines;
    const uint32_t bytes = sheet.BytesPerLine();
    ASSERT_GT(Farthest(sheet.pixels, bytes, first, first + band.lines, kPaper), 100) << "the band is there";

    CVyrKorrixFilter filter(&m.Model());
    ASSERT_TRUE(filter.RunStep(ProcessList_RemoveShadow, page, c.side));
    const std::vector<uint8_t> after = Bytes(page);
    EXPECT_LE(Farthest(after, bytes, first, first + band.lines, kPaper), 4) << "the band reads as paper";
    EXPECT_EQ(Farthest(after, bytes, kPaperTop, kPaperTop + kPaperLines, kPaper), 0) << "the paper is untouched";
    EXPECT_EQ(Farthest(after, bytes, 0, std::min(first, kPaperTop), kBacking), 0) << "the backing above";
    EXPECT_EQ(Farthest(after, bytes, std::max(first + band.lines, kPaperTop + kPaperLines), kLines, kBacking), 0)
        << "the backing below";
    EXPECT_EQ(page.GetProcessFlag(ProcessList_RemoveShadow), uint32_t{VYR_PROCESS_DONE});
  }
}

}  // namespace
