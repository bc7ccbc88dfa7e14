// The text-direction library through its entry point: pages of running
// text turned by each right angle at 200, 300 and 600 dpi, clean, speckled
// and slightly skewed, each answered with its turn (and, natively, the
// same turn as an independent reader finds); too little text, blank
// pages, bits past the width, broken records without a byte read outside,
// and the library's exports.
#include <gtest/gtest.h>

#include <set>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/textdir/TextDirApi.h"

#ifdef VYR_TEST_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

using detectortest::BilevelPage;

class TextDirLibrary : public ::testing::Test {
 protected:
  pixtest::PixModule library{detectortest::RuntimeLibrary("textdir.dll")};
  PFN_OcrRecognizeDirection recognize = library.Bind<PFN_OcrRecognizeDirection>("OcrRecognizeDirection");

  static TEXTDIRIMAGE RecordOf(const BilevelPage& page) {
    TEXTDIRIMAGE image;
    image.lpData = page.bits.data();
    image.dwSync = page.stride;
    image.lWidth = static_cast<int32_t>(page.width);
    image.lHeight = static_cast<int32_t>(page.height);
    image.lXResolution = static_cast<int32_t>(page.resolution);
    return image;
  }

  // The library's code and, on success, its degrees (else 999).
  std::pair<uint32_t, uint32_t> Recognize(const TEXTDIRIMAGE& image) const {
    uint32_t degrees = 999;
    const uint32_t code = recognize(&image, &degrees);
    return {code, degrees};
  }
};

// A sheet of running text in the font, cells `cellInches` high (a tenth
// of an inch is about eight-point type), `lines` lines at most.
scansim::SheetImage TextSheet(uint32_t dpi, double widthInches, double heightInches, uint32_t seed,
                              uint32_t lines = UINT32_MAX, double cellInches = 0.1) {
  const auto cell = static_cast<uint32_t>(dpi * cellInches);
  const uint32_t margin = dpi / 3;
  const uint32_t pitch = cell * 13 / 10;
  uint32_t height = static_cast<uint32_t>(heightInches * dpi);
  if (lines != UINT32_MAX) height = std::min(height, 2 * margin + (lines - 1) * pitch + cell);
  scansim::SheetImage sheet =
      scansim::MakePlainSheet(static_cast<uint32_t>(widthInches * dpi), height, false, dpi, scansim::Gray(255));
  scansim::DrawTextPage(sheet, cell, margin, seed);
  return sheet;
}

#ifdef VYR_TEST_HAVE_LEPTONICA
// The turn an independent reader finds (leptonica's orientation
// detector on the same 1-bit page), or -1 when it cannot tell.
int LeptonicaDegrees(const BilevelPage& page) {
  PIX* pix = pixCreate(static_cast<l_int32>(page.width), static_cast<l_int32>(page.height), 1);
  l_uint32* words = pixGetData(pix);
  const l_int32 wpl = pixGetWpl(pix);
  for (uint32_t y = 0; y < page.height; ++y) {
    for (uint32_t x = 0; x < page.width; ++x) {
      if (page.Black(x, y)) words[uint64_t{y} * wpl + x / 32] |= 0x80000000u >> (x % 32);
    }
  }
  // The detector is tuned for about 300 dpi and clean pages: speckle (any
  // piece under three pixels both ways) goes first, as it would before
  // any orientation detection.
  const auto replace = [&pix](PIX* other) {
    pixDestroy(&pix);
    pix = other;
  };
  replace(pixSelectBySize(pix, 3, 3, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
  if (page.resolution >= 450) replace(pixReduceRankBinary2(pix, 1, nullptr));
  // The monospaced font's letters line up across the lines, which gives
  // the detector's quarter-turn reading more weight than on real text:
  // one confidence at 1.5 times the other decides (2.5 by default).
  constexpr l_float32 kLeastRatio = 1.5f;
  l_float32 upConfidence = 0, leftConfidence = 0;
  l_int32 orientation = L_TEXT_ORIENT_UNKNOWN;
  const bool ok = pixOrientDetect(pix, &upConfidence, &leftConfidence, 0, 0) == 0 &&
                  makeOrientDecision(upConfidence, leftConfidence, 0, kLeastRatio, &orientation, 0) == 0;
  pixDestroy(&pix);
  if (!ok) return -1;
  switch (orientation) {
    case L_TEXT_ORIENT_UP:
      return 0;
    case L_TEXT_ORIENT_RIGHT:  // the letters' tops to the right: a clockwise quarter turn
      return 90;
    case L_TEXT_ORIENT_DOWN:
      return 180;
    case L_TEXT_ORIENT_LEFT:
      return 270;
    default:
      return -1;
  }
}
#endif

TEST_F(TextDirLibrary, TellsEachRightAngleAtEachResolutionCleanSpeckledAndSkewed) {
  enum class Flaw { None, Speckle, Skew };
  struct FlawCase {
    const char* name;
    Flaw flaw;
  };
  const FlawCase flaws[] = {{"clean", Flaw::None}, {"2% speckle", Flaw::Speckle}, {"1 degree skew", Flaw::Skew}};
  // Ten-point type at 200 dpi, eight-point at 300 and 600.
  const std::pair<uint32_t, double> sizes[] = {{200, 0.14}, {300, 0.1}, {600, 0.1}};
  for (const auto& [dpi, cellInches] : sizes) {
    for (const FlawCase& flaw : flaws) {
      scansim::SheetImage upright =
          TextSheet(dpi, 4.5, 4.0, dpi + static_cast<uint32_t>(flaw.flaw), UINT32_MAX, cellInches);
      if (flaw.flaw == Flaw::Skew) upright = scansim::SkewSheet(upright, 1.0);
      for (int quarter = 0; quarter < 4; ++quarter) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi, " << flaw.name << ", " << quarter * 90 << " degrees");
        scansim::SheetImage sheet = scansim::TurnSheet(upright, quarter);
        if (flaw.flaw == Flaw::Speckle) scansim::AddPepperNoise(sheet, 0.02, dpi + static_cast<uint32_t>(quarter));
        const BilevelPage page(sheet, 4);
        const auto [code, degrees] = Recognize(RecordOf(page));
        ASSERT_EQ(code, TEXTDIR_OK);
        EXPECT_EQ(degrees, static_cast<uint32_t>(quarter * 90));
#ifdef VYR_TEST_HAVE_LEPTONICA
        EXPECT_EQ(LeptonicaDegrees(page), static_cast<int>(degrees));
#endif
      }
    }
  }
}

TEST_F(TextDirLibrary, TooLittleTextIsAnsweredWithItsCodeAndTheAnswerLeftAlone) {
  struct LittleCase {
    const char* name;
    uint32_t lines;  // 0: a blank page
    uint32_t code;
  };
  const LittleCase cases[] = {
      {"blank", 0, TEXTDIR_E_TOO_LITTLE_TEXT},
      {"one line", 1, TEXTDIR_E_TOO_LITTLE_TEXT},
      {"two lines", 2, TEXTDIR_E_TOO_LITTLE_TEXT},
      {"three lines", 3, TEXTDIR_OK},
  };
  for (const LittleCase& c : cases) {
    for (int quarter : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << quarter * 90 << " degrees");
      scansim::SheetImage sheet = c.lines == 0 ? scansim::MakePlainSheet(2480, 3508, false, 300, scansim::Gray(255))
                                               : TextSheet(300, 6, 8, 7, c.lines);
      const BilevelPage page(scansim::TurnSheet(sheet, quarter));
      const auto [code, degrees] = Recognize(RecordOf(page));
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(degrees, c.code == TEXTDIR_OK ? static_cast<uint32_t>(quarter * 90) : 999u);
    }
  }
  // Speckle alone is no text.
  scansim::SheetImage noise = scansim::MakePlainSheet(1200, 1500, false, 300, scansim::Gray(255));
  scansim::AddPepperNoise(noise, 0.02, 3);
  EXPECT_EQ(Recognize(RecordOf(BilevelPage(noise))).first, TEXTDIR_E_TOO_LITTLE_TEXT);
}

TEST_F(TextDirLibrary, BitsPastTheWidthAreNotRead) {
  // Upside-down text described as the page (750 columns, the last byte
  // shared with what lies beyond), more text turned a quarter beyond it:
  // a wide page handed over as its first columns reads as those alone.
  const scansim::SheetImage described = scansim::TurnSheet(TextSheet(300, 2.5, 4, 21), 2);
  const scansim::SheetImage beyond = scansim::TurnSheet(TextSheet(300, 4, 3, 22), 1);
  ASSERT_EQ(described.height, beyond.height);
  scansim::SheetImage both =
      scansim::MakePlainSheet(described.width + beyond.width, described.height, false, 300, scansim::Gray(255));
  for (uint32_t y = 0; y < both.height; ++y) {
    std::memcpy(both.pixels.data() + uint64_t{y} * both.width, described.Line(y), described.width);
    std::memcpy(both.pixels.data() + uint64_t{y} * both.width + described.width, beyond.Line(y), beyond.width);
  }
  const BilevelPage page(both);
  TEXTDIRIMAGE image = RecordOf(page);
  image.lWidth = static_cast<int32_t>(described.width);
  EXPECT_EQ(Recognize(image), std::make_pair(uint32_t{TEXTDIR_OK}, 180u));
  // Read whole, the larger part beyond wins.
  image.lWidth = static_cast<int32_t>(both.width);
  EXPECT_EQ(Recognize(image), std::make_pair(uint32_t{TEXTDIR_OK}, 90u));
}

TEST_F(TextDirLibrary, BrokenRecordsAreRefusedWithoutReadingThePage) {
  const BilevelPage page(TextSheet(300, 2, 2, 5));
  struct Broken {
    const char* what;
    uint32_t code;
    void (*breakIt)(TEXTDIRIMAGE&);
  };
  const Broken cases[] = {
      {"no data", TEXTDIR_E_NULL, [](TEXTDIRIMAGE& i) { i.lpData = nullptr; }},
      {"width 0", TEXTDIR_E_GEOMETRY, [](TEXTDIRIMAGE& i) { i.lWidth = 0; }},
      {"height -1", TEXTDIR_E_GEOMETRY, [](TEXTDIRIMAGE& i) { i.lHeight = -1; }},
      {"width 10201", TEXTDIR_E_GEOMETRY, [](TEXTDIRIMAGE& i) { i.lWidth = kTextDirMaxSide + 1; }},
      {"height 10201", TEXTDIR_E_GEOMETRY, [](TEXTDIRIMAGE& i) { i.lHeight = kTextDirMaxSide + 1; }},
      {"lines shorter than the width", TEXTDIR_E_GEOMETRY, [](TEXTDIRIMAGE& i) { i.dwSync = 10; }},
      {"resolution 0", TEXTDIR_E_GEOMETRY, [](TEXTDIRIMAGE& i) { i.lXResolution = 0; }},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    TEXTDIRIMAGE image = RecordOf(page);
    c.breakIt(image);
    EXPECT_EQ(Recognize(image), std::make_pair(c.code, 999u));
  }
  // A resolution no scan has: text far below a line's least height, and
  // working memory bounded by the page, not by the resolution.
  TEXTDIRIMAGE absurd = RecordOf(page);
  absurd.lXResolution = INT32_MAX;
  EXPECT_EQ(Recognize(absurd), std::make_pair(uint32_t{TEXTDIR_E_TOO_LITTLE_TEXT}, 999u));
  uint32_t degrees = 999;
  EXPECT_EQ(recognize(nullptr, &degrees), uint32_t{TEXTDIR_E_NULL});
  const TEXTDIRIMAGE image = RecordOf(page);
  EXPECT_EQ(recognize(&image, nullptr), uint32_t{TEXTDIR_E_NULL});
  EXPECT_EQ(degrees, 999u);
}

TEST_F(TextDirLibrary, ExportsExactlyItsEntryPoint) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("textdir.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"OcrRecognizeDirection"}));
}

}  // namespace
