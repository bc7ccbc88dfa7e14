// The table-binarisation library through its entry point: text on paper
// shaded from 120 to 230 comes out black on white; the brightness moves
// the contrast a pixel needs; the area is clipped and what lies outside
// is white; every pixel agrees with a brute-force mean of its window on a
// noisy page (edges and corners included); broken records are refused
// with the destination untouched; and the library's exports.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/lutbin/LutBinApi.h"

namespace {

// A gray page held exactly at its bytes, and a 1-bit destination for it.
struct GrayPage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  // Lines are rounded up to whole 32-bit words: 53 pixels give (53 + 31) / 32 * 4 = 8 bytes, 70
  // give 12. It stands before out because members are initialised in declaration order and out
  // takes its size from it.
  uint32_t outStride = 0;
  std::vector<uint8_t> out;

  // The destination starts as 0x5A, a mix of set and clear bits, so a byte the library skips shows
  // up neither as all white nor as all black.
  explicit GrayPage(const scansim::SheetImage& sheet)
      : width(sheet.width),
        height(sheet.height),
        pixels(sheet.pixels),
        outStride((sheet.width + 31) / 32 * 4),
        out(uint64_t{outStride} * sheet.height, 0x5A) {}

  // The record points into pixels, so the page has to outlive it. Lines carry no padding, which is
  // why dwSync equals the width. The area's right and bottom are exclusive, and tests that want
  // another area overwrite the fields afterwards.
  LUTBINSOURCE Source() const {
    LUTBINSOURCE source;
    source.lpData = pixels.data();
    source.dwSync = width;
    source.dwHeight = height;
    source.lAreaRight = static_cast<int32_t>(width);
    source.lAreaBottom = static_cast<int32_t>(height);
    return source;
  }
  // The stated size is exactly outStride times height, with nothing to spare, so a test can take
  // off a single byte and expect a refusal.
  LUTBINDESTINATION Destination() {
    LUTBINDESTINATION destination;
    destination.lpData = out.data();
    destination.dwDataSize = static_cast<uint32_t>(out.size());
    destination.dwSync = outStride;
    return destination;
  }
  // A clear bit is black, and the highest bit of a byte is its leftmost pixel: x = 10 reads byte 1
  // shifted right by 5.
  bool Black(uint32_t x, uint32_t y) const { return ((out[uint64_t{y} * outStride + x / 8] >> (7 - x % 8)) & 1) == 0; }
};

class LutBinLibrary : public ::testing::Test {
 protected:
  // Declared before binarize, whose initialiser binds through it; swapping the two would use the
  // module before it is constructed.
  pixtest::PixModule library{detectortest::RuntimeLibrary("lutbin.dll")};
  PFN_Table_Bina_Ex binarize = library.Bind<PFN_Table_Bina_Ex>("Table_Bina_Ex");
};

TEST_F(LutBinLibrary, TextOnShadedPaperComesOutBlackOnWhite) {
  // Paper shading from 120 at the left to 230 at the right, text of ink
  // 50 levels below the paper under it.
  scansim::SheetImage paper = scansim::MakePlainSheet(1500, 900, false, 300, scansim::Gray(255));
  for (uint32_t y = 0; y < paper.height; ++y) {
    for (uint32_t x = 0; x < paper.width; ++x) {
      // Multiplying before dividing keeps the ramp in whole numbers: x = 0 gives 120, x = 750
      // gives 175 and x = 1499 gives 230.
      paper.pixels[uint64_t{y} * paper.width + x] = static_cast<uint8_t>(120 + 110 * x / (paper.width - 1));
    }
  }
  scansim::SheetImage ink = scansim::MakePlainSheet(paper.width, paper.height, false, 300, scansim::Gray(255));
  scansim::DrawTextPage(ink, 30, 60, 4);  // black text: where it is, the page gets the paper less 50
  scansim::SheetImage page = paper;
  std::vector<bool> isText(page.pixels.size());
  for (size_t i = 0; i < page.pixels.size(); ++i) {
    isText[i] = ink.pixels[i] < 128;
    // The paper is never below 120, so the result is at least 70 and cannot wrap around in the
    // byte.
    if (isText[i]) page.pixels[i] = static_cast<uint8_t>(paper.pixels[i] - 50);
  }
  GrayPage gray(page);
  ASSERT_EQ(binarize(gray.Source(), gray.Destination(), 0), LUTBIN_OK);
  uint64_t text = 0, textBlack = 0, background = 0, backgroundWhite = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    for (uint32_t x = 0; x < page.width; ++x) {
      if (isText[uint64_t{y} * page.width + x]) {
        ++text, textBlack += gray.Black(x, y);
      } else {
        ++background, backgroundWhite += !gray.Black(x, y);
      }
    }
  }
  // Makes sure the page really carries text before the shares are judged, and keeps the first
  // division away from zero.
  ASSERT_GT(text, 10000u);
  // The shares leave room for dense spots. With the offset of 12 that brightness 0 gives, and
  // leaving the slight shading aside, ink 50 levels down stays black only while less than 76% of
  // its window is ink, since 50 - 50 * 0.76 = 12.
  EXPECT_GE(static_cast<double>(textBlack) / text, 0.97);
  EXPECT_GE(static_cast<double>(backgroundWhite) / background, 0.99);
}

TEST_F(LutBinLibrary, BrightnessMovesTheContrastABlackPixelNeeds) {
  // A stroke three pixels wide of `depth` levels below flat paper of 180.
  struct ContrastCase {
    int32_t brightness;
    uint8_t depth;
    bool strokeBlack;
    bool paperBlack;
  };
  // The expectations follow from black meaning gray < window mean - (12 - brightness / 2). The
  // stroke fills 3 of the window's 15 columns, so its centre lies 0.8 * depth below the mean. At
  // brightness 0, depth 40 gives 32 > 12 and is black, depth 10 gives 8 and is white. At -50 the
  // offset is 37: 48 passes, 32 does not. At 24 the offset is 0, and flat paper, equal to its
  // mean, stays white; at 49 and 50 it is negative, so even flat paper turns black.
  const ContrastCase cases[] = {
      {0, 40, true, false}, {0, 10, false, false}, {-50, 60, true, false}, {-50, 40, false, false},
      {50, 0, true, true},  {49, 0, true, true},   {24, 10, true, false},  {24, 0, false, false},
  };
  for (const ContrastCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << ", depth " << int{c.depth});
    scansim::SheetImage sheet = scansim::MakePlainSheet(64, 40, false, 300, scansim::Gray(180));
    scansim::FillRect(sheet, {30, 5, 3, 30}, scansim::Gray(static_cast<uint8_t>(180 - c.depth)));
    GrayPage gray(sheet);
    ASSERT_EQ(binarize(gray.Source(), gray.Destination(), c.brightness), LUTBIN_OK);
    EXPECT_EQ(gray.Black(31, 20), c.strokeBlack);
    EXPECT_EQ(gray.Black(5, 20), c.paperBlack);
  }
}

TEST_F(LutBinLibrary, EveryPixelAgreesWithABruteForceMeanOfItsWindow) {
  constexpr uint32_t kWidth = 53, kHeight = 41;
  scansim::SheetImage sheet = scansim::MakePlainSheet(kWidth, kHeight, false, 300, scansim::Gray(0));
  std::mt19937 random(40);
  for (uint8_t& p : sheet.pixels) p = static_cast<uint8_t>(100 + random() % 80);
  struct AreaCase {
    int32_t left, top, right, bottom;
  };
  // The whole page, an area inside it, and one reaching past the left, top and right edges, which
  // clips to 0, 0, 53, 20.
  const AreaCase areas[] = {{0, 0, 53, 41}, {5, 3, 40, 30}, {-9, -9, 99, 20}};
  for (const AreaCase& a : areas) {
    for (int32_t brightness : {0, 30, -30}) {
      SCOPED_TRACE(testing::Message() << "area " << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                      << " brightness " << brightness);
      GrayPage gray(sheet);
      LUTBINSOURCE source = gray.Source();
      source.lAreaLeft = a.left, source.lAreaTop = a.top, source.lAreaRight = a.right, source.lAreaBottom = a.bottom;
      ASSERT_EQ(binarize(source, gray.Destination(), brightness), LUTBIN_OK);
      const int32_t left = std::max(a.left, 0), top = std::max(a.top, 0);
      const int32_t right = std::min<int32_t>(a.right, kWidth), bottom = std::min<int32_t>(a.bottom, kHeight);
      // The offsets tried are 12, -3 and 27 for brightness 0, 30 and -30.
      const int32_t offset = 12 - brightness / 2;
      uint32_t mismatches = 0, blacks = 0;
      for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(kWidth); ++x) {
          bool black = false;
          if (x >= left && x < right && y >= top && y < bottom) {
            double sum = 0, count = 0;  // the 15 x 15 window, within the area
            // The window shrinks at the area's edges instead of reading pixels beyond them, and
            // the mean divides by the pixels really counted: the top left corner of the whole page
            // averages 8 x 8 = 64 of them.
            for (int32_t v = std::max(top, y - 7); v <= std::min(bottom - 1, y + 7); ++v) {
              for (int32_t u = std::max(left, x - 7); u <= std::min(right - 1, x + 7); ++u) {
                sum += sheet.pixels[uint64_t(v) * kWidth + u], ++count;
              }
            }
            // The mean keeps its fraction and the comparison is strict. A mean of 139.5 with
            // offset 12 makes 127 black and 128 white; a gray exactly at its threshold is white.
            black = sheet.pixels[uint64_t(y) * kWidth + x] < sum / count - offset;
          }
          mismatches += black != gray.Black(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
          blacks += black;
        }
      }
      EXPECT_EQ(mismatches, 0u);
      // Without black pixels an all-white result would agree with the reference and prove little.
      EXPECT_GT(blacks, 0u);
    }
  }
}

TEST_F(LutBinLibrary, BrokenRecordsAreRefusedWithTheDestinationUntouched) {
  const scansim::SheetImage sheet = scansim::MakePlainSheet(70, 20, false, 300, scansim::Gray(90));
  struct Broken {
    const char* what;
    int32_t code;
    // A plain function pointer is enough because the lambdas below capture nothing; each one
    // damages a single aspect of records that are otherwise valid.
    void (*breakIt)(LUTBINSOURCE&, LUTBINDESTINATION&);
  };
  const Broken cases[] = {
      {"no source data", LUTBIN_E_NULL, [](LUTBINSOURCE& s, LUTBINDESTINATION&) { s.lpData = nullptr; }},
      {"no destination data", LUTBIN_E_NULL, [](LUTBINSOURCE&, LUTBINDESTINATION& d) { d.lpData = nullptr; }},
      {"no lines", LUTBIN_E_GEOMETRY, [](LUTBINSOURCE& s, LUTBINDESTINATION&) { s.dwHeight = 0; }},
      {"lines of no bytes", LUTBIN_E_GEOMETRY, [](LUTBINSOURCE& s, LUTBINDESTINATION&) { s.dwSync = 0; }},
      {"inverted area", LUTBIN_E_GEOMETRY,
       [](LUTBINSOURCE& s, LUTBINDESTINATION&) { std::swap(s.lAreaLeft, s.lAreaRight); }},
      {"empty area", LUTBIN_E_GEOMETRY, [](LUTBINSOURCE& s, LUTBINDESTINATION&) { s.lAreaBottom = s.lAreaTop; }},
      {"area wholly outside", LUTBIN_E_GEOMETRY,
       [](LUTBINSOURCE& s, LUTBINDESTINATION&) { s.lAreaLeft = 500, s.lAreaRight = 600; }},
      {"destination lines too short", LUTBIN_E_GEOMETRY, [](LUTBINSOURCE&, LUTBINDESTINATION& d) { d.dwSync = 8; }},
      {"destination one byte short", LUTBIN_E_GEOMETRY, [](LUTBINSOURCE&, LUTBINDESTINATION& d) { d.dwDataSize -= 1; }},
  };
  // Page and records are built anew for each case, so one case's damage cannot cause the next
  // one's refusal. The 70-pixel lines need 9 bytes, which makes a dwSync of 8 just too short.
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    GrayPage gray(sheet);
    LUTBINSOURCE source = gray.Source();
    LUTBINDESTINATION destination = gray.Destination();
    c.breakIt(source, destination);
    const std::vector<uint8_t> before = gray.out;
    EXPECT_EQ(binarize(source, destination, 0), c.code);
    EXPECT_EQ(gray.out, before);
  }
  // An area reaching past the page is clipped to it (the width is the
  // bytes per line): everything written, within the destination.
  GrayPage gray(sheet);
  LUTBINSOURCE source = gray.Source();
  source.lAreaLeft = -5, source.lAreaRight = 9000, source.lAreaBottom = 9000;
  ASSERT_EQ(binarize(source, gray.Destination(), 0), LUTBIN_OK);
  // The last pixel of the page. The 0x5A fill has its bit clear, which reads as black, so white
  // here shows that the clipped area was written to its very end.
  EXPECT_FALSE(gray.Black(69, 19));
}

TEST_F(LutBinLibrary, OutsideTheAreaIsWhite) {
  const scansim::SheetImage sheet = scansim::MakePlainSheet(80, 30, false, 300, scansim::Gray(200));
  GrayPage gray(sheet);
  LUTBINSOURCE source = gray.Source();
  // Columns 20 and 60 both fall in the middle of a byte, so the area's edges have to be cut bit by
  // bit. At brightness 50 the offset is -13, and 200 < 213 makes the flat paper black.
  source.lAreaLeft = 20, source.lAreaRight = 60, source.lAreaTop = 10, source.lAreaBottom = 20;
  // Brightness 50 turns flat paper black: inside the area only.
  ASSERT_EQ(binarize(source, gray.Destination(), 50), LUTBIN_OK);
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 80; ++x) {
      const bool inside = x >= 20 && x < 60 && y >= 10 && y < 20;
      ASSERT_EQ(gray.Black(x, y), inside) << x << "," << y;
    }
  }
}

// Comparing whole sets catches an extra export as well as a missing one.
TEST_F(LutBinLibrary, ExportsExactlyItsEntryPoint) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("lutbin.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"Table_Bina_Ex"}));
}

}  // namespace
