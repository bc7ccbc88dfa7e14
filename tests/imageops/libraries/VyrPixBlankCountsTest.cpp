// The blank-page counts of the image-processing library through its entry
// points: change points of bars and patches in 1-bit, gray and colour
// pages (either polarity), rectangles clipped, empty and inverted, the
// slice, black pixels counted exactly, bits past the width never read,
// and broken records refused with nothing written.
#include <gtest/gtest.h>

#include <random>

#include "imageops/libraries/DetectorLibrarySupport.h"

namespace {

using detectortest::FormedPage;
using detectortest::PageForm;
using pixtest::PixModule;

// The module is declared before the two entry points because their initialisers bind through it.
// Both functions are tested side by side, since they must agree on what a change point is.
class VyrPixBlankCounts : public ::testing::Test {
 protected:
  PixModule pix{pixtest::ShippedLibrary()};
  PFN_CountEdge countEdge = pix.Bind<PFN_CountEdge>("CountEdge");
  PFN_IsBlankPageEx2 isBlank = pix.Bind<PFN_IsBlankPageEx2>("IsBlankPageEx2");
};

// Ten bars 12 pixels wide, 12 apart, over the whole height of a gray sheet
// (ink 40 on paper 220).
scansim::SheetImage TenBars(uint32_t width = 400, uint32_t height = 300) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(width, height, false, 300, scansim::Gray(220));
  // The tenth bar starts at 276 and ends before 288, so on the default width all bars have paper
  // on both sides and give two changes each. Running the full height, they give no change from
  // line to line.
  for (uint32_t bar = 0; bar < 10; ++bar) scansim::FillRect(sheet, {60 + 24 * bar, 0, 12, height}, scansim::Gray(40));
  return sheet;
}

TEST_F(VyrPixBlankCounts, TenBarsGiveTwentyChangesALineInEveryForm) {
  const scansim::SheetImage sheet = TenBars();
  for (PageForm form : {PageForm::BilevelSetBitBlack, PageForm::BilevelSetBitWhite, PageForm::Gray, PageForm::Colour}) {
    SCOPED_TRACE(static_cast<int>(form));
    FormedPage page(sheet, form, 4);
    COUNT_EDGE_INFO info;
    // The right and bottom edges are exclusive: 280 - 25 gives 255 lines, and the columns from 20
    // to 379 take in all ten bars. Hence 20 changes on each of 255 lines.
    info.rEct = {20, 25, 380, 280};
    ASSERT_EQ(countEdge(&page.record, &info), VYRPIX_OK);
    EXPECT_EQ(info.dwEdgeX, 20u * 255);
    EXPECT_EQ(info.dwEdgeY, 0u);
    // Lying bars: the counts change places.
    FormedPage turned(scansim::TurnSheet(sheet, 1), form, 4);
    info.rEct = {25, 20, 280, 380};
    // The same info record is used again with the earlier counts still in it. Expecting 0 across
    // the page therefore also proves that the call replaces the counts instead of adding to them.
    ASSERT_EQ(countEdge(&turned.record, &info), VYRPIX_OK);
    EXPECT_EQ(info.dwEdgeX, 0u);
    EXPECT_EQ(info.dwEdgeY, 20u * 255);
  }
}

TEST_F(VyrPixBlankCounts, RectanglesAreClippedAndEmptyOrInvertedOnesCountNothing) {
  FormedPage page(TenBars(), PageForm::Gray);
  struct RectCase {
    const char* name;
    VYRPIXRECT rect;
    uint32_t edgeX;
  };
  // The third bar covers columns 108 to 119, so its last change needs column 120 as well; a right
  // edge of 121 just includes it, while 120 would give 5 changes a line. The inverted rectangle is
  // not swapped into order, which would have counted all ten bars.
  const RectCase cases[] = {
      {"the whole page and beyond", {-50, -50, 9000, 9000}, 20u * 300},
      {"the first three bars", {0, 0, 121, 300}, 6u * 300},
      {"inside one bar", {62, 0, 70, 300}, 0},
      {"inverted", {380, 280, 20, 20}, 0},
      {"empty", {100, 100, 100, 200}, 0},
      {"wholly outside", {500, 0, 600, 300}, 0},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    COUNT_EDGE_INFO info;
    info.rEct = c.rect;
    // Both counts start at 777, so the cases that expect 0 show that the call stores a zero rather
    // than leaving the fields alone.
    info.dwEdgeX = info.dwEdgeY = 777;
    ASSERT_EQ(countEdge(&page.record, &info), VYRPIX_OK);
    EXPECT_EQ(info.dwEdgeX, c.edgeX);
    EXPECT_EQ(info.dwEdgeY, 0u);
  }
}

TEST_F(VyrPixBlankCounts, TheSliceDecidesWhatIsBlack) {
  // Patches of 100 and 180 on paper of 240: each 40 x 40, apart.
  scansim::SheetImage sheet = scansim::MakePlainSheet(200, 100, false, 300, scansim::Gray(240));
  scansim::FillRect(sheet, {20, 30, 40, 40}, scansim::Gray(100));
  scansim::FillRect(sheet, {120, 30, 40, 40}, scansim::Gray(180));
  FormedPage page(sheet, PageForm::Gray);
  struct SliceCase {
    uint32_t slice;
    uint32_t patches;
  };
  // A level below the slice is black: 101 takes in the patch of 100 and 181 the patch of 180,
  // while 90 leaves both as paper. A level equal to the slice is not tried here.
  for (const SliceCase& c : {SliceCase{90, 0}, SliceCase{101, 1}, SliceCase{128, 1}, SliceCase{181, 2}}) {
    SCOPED_TRACE(c.slice);
    COUNT_EDGE_INFO info;
    info.dwBinarizeBrightness_Slice = c.slice;
    info.rEct = {0, 0, 200, 100};
    ASSERT_EQ(countEdge(&page.record, &info), VYRPIX_OK);
    // A patch has a left and a right side over 40 lines, and a top and a bottom over 40 columns,
    // so it adds 80 changes in each direction. The gap between the patches keeps their edges from
    // merging.
    EXPECT_EQ(info.dwEdgeX, c.patches * 2 * 40);
    EXPECT_EQ(info.dwEdgeY, c.patches * 2 * 40);
    VYRPIXBLANKPAGE blank;
    blank.dwSlice = c.slice;
    // The blank-page call takes no rectangle, so the rectangle above covers the whole page to make
    // the two results comparable.
    ASSERT_EQ(isBlank(&page.record, &blank), VYRPIX_OK);
    EXPECT_EQ(blank.dwBlackPixels, c.patches * 1600);
    EXPECT_EQ(blank.dwEdgeX, info.dwEdgeX);
  }
}

TEST_F(VyrPixBlankCounts, BlackPixelsAreCountedExactlyAndBitsPastTheWidthAreNotRead) {
  // Random bits on a 1-bit page of 203 pixels a line (the last byte and
  // the padding of each line all set).
  constexpr uint32_t kWidth = 203, kHeight = 97, kStride = 28;
  // A line of 203 pixels fills 25 bytes and 3 bits, which leaves 5 spare bits and two padding
  // bytes. All of them stay set, so reading past the width would add up to 21 black pixels a line.
  std::vector<uint8_t> bits(kStride * kHeight, 0xFF);
  std::mt19937 random(116);
  uint32_t black = 0, changesX = 0, changesY = 0;
  std::vector<uint8_t> flags(kWidth * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool set = random() % 5 == 0;
      flags[y * kWidth + x] = set;
      // The first pixel of a byte is its highest bit: x = 10 clears mask 0x20 in byte 1. Bits
      // start set and are cleared for white pixels, so the loop never touches those past the
      // width.
      if (!set) bits[y * kStride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      black += set;
      // A change is counted at the later of two neighbours, so the first column and the first line
      // have nothing to compare with and add none.
      if (x > 0) changesX += flags[y * kWidth + x] != flags[y * kWidth + x - 1];
      if (y > 0) changesY += flags[y * kWidth + x] != flags[(y - 1) * kWidth + x];
    }
  }
  VYRPIXIMAGEINFO image;
  image.lpData = bits.data();
  image.lWidth = kWidth;
  image.lHeight = kHeight;
  image.lSync = kStride;
  image.ullDataSize = bits.size();
  image.lBps = 1;
  image.lSpp = 1;
  // With this flavour and dwSetBitWhite left at its default, set bits count as black, which is how
  // the reference count above was made.
  image.lPixelFlavor = 1;
  VYRPIXBLANKPAGE blank;
  // These two values are handed in only to check that they come back as they were, while the
  // counts in the same record are filled.
  blank.dwPercent = 1234;
  blank.dwOption = 257;
  ASSERT_EQ(isBlank(&image, &blank), VYRPIX_OK);
  EXPECT_EQ(blank.dwBlackPixels, black);
  EXPECT_EQ(blank.dwEdgeX, changesX);
  EXPECT_EQ(blank.dwEdgeY, changesY);
  EXPECT_EQ(blank.dwPercent, 1234u);
  EXPECT_EQ(blank.dwOption, 257u);
  // The set bit white: the other pixels are black, the changes the same.
  blank.dwSetBitWhite = 1;
  // The image record still carries flavour 1, so the flag in the blank-page record decides the
  // polarity. Black becomes 19691 minus the earlier count, while a change between neighbours stays
  // a change.
  ASSERT_EQ(isBlank(&image, &blank), VYRPIX_OK);
  EXPECT_EQ(blank.dwBlackPixels, kWidth * kHeight - black);
  EXPECT_EQ(blank.dwEdgeX, changesX);
  COUNT_EDGE_INFO info;
  info.rEct = {0, 0, kWidth, kHeight};
  ASSERT_EQ(countEdge(&image, &info), VYRPIX_OK);
  EXPECT_EQ(info.dwEdgeX, changesX);
  EXPECT_EQ(info.dwEdgeY, changesY);
}

TEST_F(VyrPixBlankCounts, BrokenRecordsAreRefusedWithNothingWritten) {
  FormedPage page(TenBars(40, 20), PageForm::Gray);
  struct Broken {
    const char* what;
    uint32_t code;
    void (*breakIt)(VYRPIXIMAGEINFO&, COUNT_EDGE_INFO&, VYRPIXBLANKPAGE&);
  };
  // The loop runs both functions on each case, so a fault in a request record has to be put into
  // both records. A fault in the image record is shared by the two calls.
  const Broken cases[] = {
      {"record sizes below their own", VYRPIX_E_RECORD_SIZE,
       [](auto&, auto& c, auto& b) { c.dwSize = 36, b.cbSize = 80; }},
      {"image record of 120", VYRPIX_E_RECORD_SIZE, [](auto& i, auto&, auto&) { i.cbSize = 120; }},
      {"no data", VYRPIX_E_NULL, [](auto& i, auto&, auto&) { i.lpData = nullptr; }},
      {"data one byte short", VYRPIX_E_GEOMETRY, [](auto& i, auto&, auto&) { i.ullDataSize -= 1; }},
      {"lines shorter than their pixels", VYRPIX_E_GEOMETRY, [](auto& i, auto&, auto&) { i.lSync -= 1; }},
      {"height 0", VYRPIX_E_GEOMETRY, [](auto& i, auto&, auto&) { i.lHeight = 0; }},
      {"16-bit gray", VYRPIX_E_FORMAT, [](auto& i, auto&, auto&) { i.lBps = 16; }},
      {"slice 256", VYRPIX_E_PARAMETER,
       [](auto&, auto& c, auto& b) { c.dwBinarizeBrightness_Slice = 256, b.dwSlice = 256; }},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy still points at the page's pixels, but breaking its fields leaves page.record valid
    // for the next case and for the calls after the loop.
    VYRPIXIMAGEINFO image = page.record;
    COUNT_EDGE_INFO info;
    info.rEct = {0, 0, 40, 20};
    info.dwEdgeX = info.dwEdgeY = 99;
    VYRPIXBLANKPAGE blank;
    blank.dwBlackPixels = blank.dwEdgeX = 99;
    c.breakIt(image, info, blank);
    // The snapshots are taken after the record is broken and before the calls, so the comparison
    // covers every field of the refused record and not just the counts.
    const COUNT_EDGE_INFO infoBefore = info;
    const VYRPIXBLANKPAGE blankBefore = blank;
    EXPECT_EQ(countEdge(&image, &info), c.code);
    EXPECT_EQ(std::memcmp(&info, &infoBefore, sizeof info), 0);
    EXPECT_EQ(isBlank(&image, &blank), c.code);
    EXPECT_EQ(std::memcmp(&blank, &blankBefore, sizeof blank), 0);
  }
  // These refusals stand apart from the table because each concerns one of the two functions: the
  // method exists in one record, the polarity flag in the other, and a null record has no fields
  // to compare.
  COUNT_EDGE_INFO info;
  info.dwBinarizeMethod = 9;
  EXPECT_EQ(countEdge(&page.record, &info), uint32_t{VYRPIX_E_MODE});
  EXPECT_EQ(countEdge(&page.record, nullptr), uint32_t{VYRPIX_E_NULL});
  EXPECT_EQ(isBlank(&page.record, nullptr), uint32_t{VYRPIX_E_NULL});
  VYRPIXBLANKPAGE blank;
  blank.dwSetBitWhite = 2;
  EXPECT_EQ(isBlank(&page.record, &blank), uint32_t{VYRPIX_E_PARAMETER});
}

}  // namespace
