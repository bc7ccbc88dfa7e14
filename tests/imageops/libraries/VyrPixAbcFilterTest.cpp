// The background flattening of the image-processing library through its
// entry point: shaded gray paper and tinted colour paper turn white while
// text keeps its contrast; every sample agrees with a brute-force maximum
// of its square; in place as into another image; broken records refused
// with the destination untouched.
#include <gtest/gtest.h>

#include <random>

#include "imageops/libraries/DetectorLibrarySupport.h"

namespace {

using pixtest::PixModule;

// Members are initialised in the order they are declared, so pix must stay above abc: Bind reads
// the module that the line before it has loaded. GoogleTest builds a fresh fixture for each test,
// so no test inherits a loaded module from another.
class VyrPixAbcFilter : public ::testing::Test {
 protected:
  PixModule pix{pixtest::ShippedLibrary()};
  PFN_ABCFilter abc = pix.Bind<PFN_ABCFilter>("ABCFilter");
};

// The record points straight into the vector, so the vector must outlive it and must not be
// resized while the record is in use. Lines are packed without padding: lSync is width times
// samples, and 120 colour pixels make 360 bytes a line.
VYRPIXIMAGEINFO RecordOf(std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, uint32_t spp) {
  VYRPIXIMAGEINFO image;
  image.lpData = bytes.data();
  image.lWidth = static_cast<int32_t>(width);
  image.lHeight = static_cast<int32_t>(height);
  image.lSync = static_cast<int32_t>(width * spp);
  image.ullDataSize = bytes.size();
  image.lBps = 8;
  image.lSpp = static_cast<int32_t>(spp);
  image.lXResolution = image.lYResolution = 200;
  return image;
}

VYRPIXABCFILTER Record(int32_t line, int32_t block = 16) {
  VYRPIXABCFILTER record;
  record.dwMode = 0x80000002;
  record.lLine = line;
  record.lBlock = block;
  return record;
}

TEST_F(VyrPixAbcFilter, ShadedPaperTurnsWhiteAndTextKeepsItsContrast) {
  // Paper shading from 120 at the left to 230 at the right, text 80
  // levels below the paper under it.
  constexpr uint32_t kWidth = 1500, kHeight = 700;
  scansim::SheetImage ink = scansim::MakePlainSheet(kWidth, kHeight, false, 200, scansim::Gray(255));
  scansim::DrawTextPage(ink, 28, 50, 12);
  // The output starts at 7, far below white, so a paper sample that the filter failed to write
  // would pull darkestPaper down to 7 and fail the test.
  std::vector<uint8_t> page(kWidth * kHeight), out(page.size(), 7);
  std::vector<bool> isText(page.size());
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const size_t i = size_t{y} * kWidth + x;
      // The product is taken before the division, so the ramp runs from exactly 120 at x = 0 to
      // exactly 230 at x = 1499. Text therefore lies between 40 and 150, and subtracting 80 cannot
      // wrap below zero.
      const auto paper = static_cast<uint8_t>(120 + 110 * x / (kWidth - 1));
      isText[i] = ink.pixels[i] < 128;
      page[i] = isText[i] ? static_cast<uint8_t>(paper - 80) : paper;
    }
  }
  VYRPIXIMAGEINFO source = RecordOf(page, kWidth, kHeight, 1), destination = RecordOf(out, kWidth, kHeight, 1);
  VYRPIXABCFILTER record = Record(3);
  ASSERT_EQ(abc(&destination, &source, &record), VYRPIX_OK);
  uint8_t darkestPaper = 255, lightestText = 0;
  // The two extremes are gathered over the whole page, so a single badly flattened pixel is enough
  // to fail. The ink mask decides which side a pixel counts for, not its flattened value.
  for (size_t i = 0; i < page.size(); ++i) {
    if (isText[i]) {
      lightestText = std::max(lightestText, out[i]);
    } else {
      darkestPaper = std::min(darkestPaper, out[i]);
    }
  }
  // White is not reached exactly because the square also sees the lighter paper to the right. Over
  // 24 columns the ramp rises by at most 2 levels, so paper of 120 is divided by up to 122 and
  // gives 251.
  EXPECT_GE(darkestPaper, 250);
  // The highest value expected for text is 150 * 255 / 230, about 166, so the limit leaves a
  // margin of four levels. A background level taken from the text itself would turn the text white
  // and break this.
  EXPECT_LE(lightestText, 170);  // 150 / 230 of white at the lightest paper
  EXPECT_EQ(record.dwMode, 0x80000002u);
}

TEST_F(VyrPixAbcFilter, TintedColourPaperTurnsWhiteChannelByChannel) {
  constexpr uint32_t kWidth = 120, kHeight = 80;
  std::vector<uint8_t> page, out(kWidth * kHeight * 3, 7);
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) page.insert(page.end(), {230, 200, 150});
  // A stroke of half the paper's levels.
  for (uint32_t y = 30; y < 34; ++y) {
    for (uint32_t x = 10; x < 110; ++x) {
      // The stroke is 4 lines high while the square reaches 16 pixels each way, so the square of
      // every stroke pixel still holds paper. A stroke thicker than the square would be taken for
      // background and turn white.
      uint8_t* p = page.data() + (size_t{y} * kWidth + x) * 3;
      p[0] = 115, p[1] = 100, p[2] = 75;
    }
  }
  VYRPIXIMAGEINFO source = RecordOf(page, kWidth, kHeight, 3), destination = RecordOf(out, kWidth, kHeight, 3);
  VYRPIXABCFILTER record = Record(2);
  ASSERT_EQ(abc(&destination, &source, &record), VYRPIX_OK);
  const uint8_t* paper = out.data() + (size_t{5} * kWidth + 5) * 3;
  EXPECT_EQ(std::vector<uint8_t>(paper, paper + 3), (std::vector<uint8_t>{255, 255, 255}));
  const uint8_t* stroke = out.data() + (size_t{31} * kWidth + 60) * 3;
  // Exact halves round up: 115 * 255 / 230 is 127.5, and adding half the divisor before dividing
  // gives (29325 + 115) / 230 = 128. The other two channels come to 128 the same way, each against
  // its own maximum.
  EXPECT_EQ(std::vector<uint8_t>(stroke, stroke + 3), (std::vector<uint8_t>{128, 128, 128}));
}

TEST_F(VyrPixAbcFilter, EverySampleAgreesWithABruteForceMaximumAndInPlaceAlike) {
  // The fixed seed gives the same pages on each run, so a mismatch can be reproduced.
  std::mt19937 random(122);
  // Pages the library goes down a line at a time (29 lines) and, for the
  // taller windows, in strips of columns (9 lines); narrower than a strip,
  // and several strips with a part strip (in place, a strip must not read
  // the flattened samples of the one before).
  for (const uint32_t kHeight : {29u, 9u}) {
  for (const uint32_t kWidth : {37u, 301u}) {
  for (uint32_t spp : {1u, 3u}) {
    for (int32_t line : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << kWidth << " x " << kHeight << ", " << spp << " samples, line " << line);
      std::vector<uint8_t> page(kWidth * kHeight * spp);
      for (uint8_t& v : page) v = static_cast<uint8_t>(random() % 256);
      std::vector<uint8_t> out(page.size(), 7), inPlace = page;
      VYRPIXIMAGEINFO source = RecordOf(page, kWidth, kHeight, spp);
      VYRPIXIMAGEINFO destination = RecordOf(out, kWidth, kHeight, spp);
      VYRPIXIMAGEINFO same = RecordOf(inPlace, kWidth, kHeight, spp);
      VYRPIXABCFILTER record = Record(line, 5);
      ASSERT_EQ(abc(&destination, &source, &record), VYRPIX_OK);
      // The same record serves as source and destination here. The page vector stays out of this
      // call because the brute-force check below still needs the original samples.
      ASSERT_EQ(abc(&same, &same, &record), VYRPIX_OK);
      EXPECT_EQ(inPlace, out);
      const int32_t half = line * 5 / 2;
      uint32_t mismatches = 0;
      for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(kWidth); ++x) {
          for (uint32_t c = 0; c < spp; ++c) {
            uint32_t level = 0;
            // The window is cut off at the page edges rather than padded. With 9 lines and a reach
            // of 7, the middle line's window is cut at both top and bottom.
            for (int32_t v = std::max(0, y - half); v <= std::min<int32_t>(kHeight - 1, y + half); ++v) {
              for (int32_t u = std::max(0, x - half); u <= std::min<int32_t>(kWidth - 1, x + half); ++u) {
                level = std::max<uint32_t>(level, page[(size_t(v) * kWidth + u) * spp + c]);
              }
            }
            const uint32_t sample = page[(size_t(y) * kWidth + x) * spp + c];
            // A square that is black throughout has no level to divide by and comes out white.
            // Otherwise the sample is part of its own square, so it cannot exceed the level and
            // the result stays within 255: sample 100 under level 200 gives 128.
            const uint32_t expected = level == 0 ? 255 : (sample * 255 + level / 2) / level;
            // Mismatches are summed and checked once, so a broken filter reports one number for
            // each combination instead of thousands of failures.
            mismatches += out[(size_t(y) * kWidth + x) * spp + c] != expected;
          }
        }
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
  }
  }
}

TEST_F(VyrPixAbcFilter, BrokenRecordsAreRefusedWithTheDestinationUntouched) {
  constexpr uint32_t kWidth = 20, kHeight = 10;
  std::vector<uint8_t> page(kWidth * kHeight, 90);
  struct Broken {
    const char* what;
    uint32_t code;
    void (*breakIt)(VYRPIXIMAGEINFO&, VYRPIXIMAGEINFO&, VYRPIXABCFILTER&);
  };
  // Each case spoils one thing in records that are otherwise valid, so the code returned can be
  // tied to it. The square over the limit is 257 * 16 = 4112, and the short source line has 19
  // bytes for 20 pixels.
  const Broken cases[] = {
      {"record of 80 bytes", VYRPIX_E_RECORD_SIZE, [](auto&, auto&, auto& r) { r.cbSize = 80; }},
      {"line 0", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r) { r.lLine = 0; }},
      {"block -1", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r) { r.lBlock = -1; }},
      {"a square over 4096", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r) { r.lLine = 257, r.lBlock = 16; }},
      {"no destination data", VYRPIX_E_NULL, [](auto& d, auto&, auto&) { d.lpData = nullptr; }},
      {"destination a line shorter", VYRPIX_E_GEOMETRY, [](auto& d, auto&, auto&) { d.lHeight -= 1; }},
      {"destination data one byte short", VYRPIX_E_GEOMETRY, [](auto& d, auto&, auto&) { d.ullDataSize -= 1; }},
      {"source lines shorter than their pixels", VYRPIX_E_GEOMETRY, [](auto&, auto& s, auto&) { s.lSync -= 1; }},
      {"1-bit source", VYRPIX_E_FORMAT, [](auto&, auto& s, auto&) { s.lBps = 1; }},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // Output and records are built anew for each case, so damage from one case cannot reach the
    // next and the fill of 7 proves that nothing was written.
    std::vector<uint8_t> out(page.size(), 7);
    VYRPIXIMAGEINFO source = RecordOf(page, kWidth, kHeight, 1), destination = RecordOf(out, kWidth, kHeight, 1);
    VYRPIXABCFILTER record = Record(1);
    c.breakIt(destination, source, record);
    EXPECT_EQ(abc(&destination, &source, &record), c.code);
    EXPECT_EQ(out, std::vector<uint8_t>(page.size(), 7));
  }
  std::vector<uint8_t> out(page.size(), 7);
  VYRPIXIMAGEINFO source = RecordOf(page, kWidth, kHeight, 1), destination = RecordOf(out, kWidth, kHeight, 1);
  EXPECT_EQ(abc(&destination, &source, nullptr), uint32_t{VYRPIX_E_NULL});
}

}  // namespace
