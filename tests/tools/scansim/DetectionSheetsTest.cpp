// The sample sheets of the detection steps: the same on every run, and
// holding exactly what the detectors are checked against.
#include <gtest/gtest.h>

#include <set>

#include "tools/scansim/DetectionSheets.h"

namespace {

using scansim::SheetImage;
using scansim::SheetKind;

constexpr SheetKind kDetectionKinds[] = {SheetKind::PaperOnBacking, SheetKind::GlyphText,   SheetKind::Stamps,
                                         SheetKind::Fringes,        SheetKind::ShowThrough, SheetKind::Shadow};

// Ink is the exact level 20 in every sample, not a threshold, so a blended or tinted pixel does
// not count. A gray sheet has one sample a pixel, and the test of samplesPerPixel keeps p[1] and
// p[2] from being read there.
bool IsInk(const SheetImage& sheet, uint32_t x, uint32_t y) {
  const uint8_t* p = sheet.Line(y) + uint64_t{x} * sheet.samplesPerPixel;
  return p[0] == 20 && (sheet.samplesPerPixel == 1 || (p[1] == 20 && p[2] == 20));
}

TEST(DetectionSheets, EveryKindIsSeededAndNamed) {
  std::set<std::string> names;
  for (SheetKind kind : kDetectionKinds) {
    // 60 x 50 mm at 150 dpi: 60 * 150 / 25.4 = 354.3 and 50 * 150 / 25.4 = 295.3, rounded to 354 x
    // 295.
    const SheetImage a = scansim::MakeSheet(kind, 60, 50, 150, true, 3);
    EXPECT_EQ(a.width, 354u);
    EXPECT_EQ(a.height, 295u);
    EXPECT_EQ(a.samplesPerPixel, 3u);
    EXPECT_EQ(a.pixels, scansim::MakeSheet(kind, 60, 50, 150, true, 3).pixels);
    names.insert(scansim::SheetName(kind));
  }
  // A set drops duplicates, so six entries mean that no two kinds share a name.
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(scansim::SheetName(SheetKind::Stamps), "stamps");
  EXPECT_NE(scansim::MakeSheet(SheetKind::GlyphText, 60, 50, 150, false, 3).pixels,
            scansim::MakeSheet(SheetKind::GlyphText, 60, 50, 150, false, 4).pixels);
}

// Every line of text is inked over exactly one glyph height of lines.
TEST(DetectionSheets, GlyphsAreExactlyOneHeightHigh) {
  for (uint32_t height : {15u, 30u, 60u}) {
    SheetImage sheet = scansim::MakePlainSheet(700, 500, false, 300, scansim::Gray(240));
    scansim::GlyphText text;
    text.glyphHeight = height;
    text.margin = 30;
    scansim::DrawGlyphText(sheet, text, 5);
    std::vector<bool> inked(sheet.height, false);
    for (uint32_t y = 0; y < sheet.height; ++y) {
      for (uint32_t x = 0; x < sheet.width && !inked[y]; ++x) inked[y] = IsInk(sheet, x, y);
    }
    uint32_t runs = 0;
    // The loop has no step of its own: a blank line advances y by one, an inked run advances it to
    // the run's end. Two lines of text that touched would merge into one run longer than the glyph
    // height and fail.
    for (uint32_t y = 0; y < sheet.height;) {
      if (!inked[y]) {
        ++y;
        continue;
      }
      uint32_t run = 0;
      while (y < sheet.height && inked[y]) ++run, ++y;
      EXPECT_EQ(run, height) << height;
      ++runs;
    }
    // Without this a sheet with no ink would pass, since the height is checked only once a run is
    // found.
    EXPECT_GT(runs, 2u) << height;
  }
}

TEST(DetectionSheets, TheStampCoversTwoPercentInRed) {
  const SheetImage sheet = scansim::MakeSheet(SheetKind::Stamps, 100, 80, 300, true, 1);
  uint64_t red = 0;
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      const uint8_t* p = sheet.Line(y) + 3 * x;
      red += p[0] == scansim::kStampRed.r && p[1] == scansim::kStampRed.g && p[2] == scansim::kStampRed.b;
    }
  }
  // 100 x 80 mm at 300 dpi is 1181 x 945 = 1116045 pixels, so two percent is about 22321 red ones.
  // The tolerance admits 1.9 to 2.1 percent.
  const double share = static_cast<double>(red) / (double(sheet.width) * sheet.height);
  EXPECT_NEAR(share, 0.02, 0.001);
}

TEST(DetectionSheets, FringesLieBesideTheInkOnly) {
  const SheetImage sheet = scansim::MakeSheet(SheetKind::Fringes, 100, 80, 300, true, 1);
  uint64_t fringes = 0;
  // Two pixels are left out on each side so that x + d and y + d below stay inside the sheet for d
  // from -2 to 2.
  for (uint32_t y = 2; y + 2 < sheet.height; ++y) {
    for (uint32_t x = 2; x + 2 < sheet.width; ++x) {
      const uint8_t* p = sheet.Line(y) + 3 * x;
      if (p[0] == p[1] && p[1] == p[2]) continue;  // paper or ink
      ++fringes;
      bool beside = false;
      // Ink is sought along the row and the column only, so a fringe pixel that touches ink just
      // diagonally would fail.
      for (int d = -2; d <= 2; ++d) {
        beside |= IsInk(sheet, x + d, y) || IsInk(sheet, x, y + d);
      }
      EXPECT_TRUE(beside) << x << "," << y;
    }
  }
  EXPECT_GT(fringes, 1000u);
}

TEST(DetectionSheets, PaperLiesOnTheBackingWithNoise) {
  const SheetImage sheet = scansim::MakeSheet(SheetKind::PaperOnBacking, 60, 40, 100, false, 1);
  const uint32_t inset = 39;  // 10 mm at 100 dpi
  // Two pixels left of the paper lies backing (16), but the noise may have hit this very pixel, so
  // 255 passes too. The centre of the paper is checked below in the same way with 235.
  EXPECT_EQ(sheet.Line(inset + 5)[inset - 2] == 16 || sheet.Line(inset + 5)[inset - 2] == 255, true);
  uint64_t noise = 0;
  for (uint8_t sample : sheet.pixels) noise += sample == 255;
  EXPECT_NEAR(static_cast<double>(noise) / sheet.pixels.size(), 0.01, 0.002);
  EXPECT_EQ(
      sheet.Line(sheet.height / 2)[sheet.width / 2] == 235 || sheet.Line(sheet.height / 2)[sheet.width / 2] == 255,
      true);
}

TEST(DetectionSheets, TheShadowIsADarkBandBelowThePaper) {
  const SheetImage sheet = scansim::MakeSheet(SheetKind::Shadow, 50, 100, 300, false, 1);
  const uint32_t paper = sheet.height * 9 / 10;
  EXPECT_EQ(sheet.Line(paper - 1)[10], 230);
  EXPECT_EQ(sheet.Line(paper)[10], 120);
  EXPECT_EQ(sheet.Line(paper + 11)[10], 120);
  EXPECT_EQ(sheet.Line(paper + 12)[10], 16);
}

TEST(DetectionSheets, TheShowThroughSheetHoldsItsFourLevels) {
  const SheetImage sheet = scansim::MakeSheet(SheetKind::ShowThrough, 210, 297, 100, false, 1);
  std::set<uint8_t> levels(sheet.pixels.begin(), sheet.pixels.end());
  EXPECT_TRUE(levels.count(scansim::kShowThroughPaper));
  EXPECT_TRUE(levels.count(scansim::kShowThroughLevel));
  EXPECT_TRUE(levels.count(scansim::kShowThroughInk));
  EXPECT_EQ(levels.size(), 4u);  // and the red patch's brightness
}

}  // namespace
