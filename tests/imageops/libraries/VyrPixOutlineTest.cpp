// The sheet outline and image mask of the image-processing library through
// their entry points: a slanted sheet on a dark backing found within two
// pixels on gray, colour and 1-bit pages of either flavour and the backing
// whitened around it; a caller's copy of the outline masks alike; no paper
// found holds nothing; the release frees only the library's arrays; and
// broken records and outlines are refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "imageops/libraries/DetectorLibrarySupport.h"

namespace {

using detectortest::FormedPage;
using detectortest::PageForm;
using pixtest::PixModule;

class VyrPixOutline : public ::testing::Test {
 protected:
  PixModule pix{pixtest::ShippedLibrary()};
  PFN_DetectOutline detect = pix.Bind<PFN_DetectOutline>("DetectOutline");
  PFN_ImageMask mask = pix.Bind<PFN_ImageMask>("ImageMask");
  PFN_ReleaseOutline release = pix.Bind<PFN_ReleaseOutline>("ReleaseOutline");
};

constexpr uint8_t kBacking = 16;
constexpr uint8_t kPaper = 235;
constexpr double kSlantDegrees = 3;

// A sheet 500 x 700 pixels turned by kSlantDegrees about the middle of a
// page of 800 x 1000, with text on it.
struct SlantedSheet {
  static constexpr double kCentreX = 400, kCentreY = 500, kHalfWidth = 250, kHalfHeight = 350;
  scansim::SheetImage sheet = scansim::MakePlainSheet(800, 1000, false, 300, scansim::Gray(kBacking));

  static bool OnPaper(double x, double y) {
    const double a = kSlantDegrees * std::numbers::pi / 180;
    const double dx = x - kCentreX, dy = y - kCentreY;
    const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
    return std::abs(u) <= kHalfWidth && std::abs(v) <= kHalfHeight;
  }
  SlantedSheet() {
    for (uint32_t y = 0; y < sheet.height; ++y) {
      for (uint32_t x = 0; x < sheet.width; ++x) {
        if (OnPaper(x + 0.5, y + 0.5)) sheet.pixels[uint64_t{y} * sheet.width + x] = kPaper;
      }
    }
    // Text well inside the paper, darker than the backing's level + 32.
    scansim::DrawText(sheet, vyrrt::FontFace::Text, "Outline of a sheet", 260, 400, 40);
  }
  // Within `reach` pixels of a corner of the sheet, both ways.
  bool NearCorner(double x, double y, double reach) const {
    const double a = kSlantDegrees * std::numbers::pi / 180;
    for (const auto& [u, v] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
      const double cx = kCentreX + u * kHalfWidth * std::cos(a) - v * kHalfHeight * std::sin(a);
      const double cy = kCentreY + u * kHalfWidth * std::sin(a) + v * kHalfHeight * std::cos(a);
      if (std::abs(x + 0.5 - cx) <= reach && std::abs(y + 0.5 - cy) <= reach) return true;
    }
    return false;
  }
  // The first and last paper column of line y, or false when it has none.
  static bool TrueEdges(uint32_t y, int32_t& first, int32_t& last) {
    first = -1;
    for (int32_t x = 0; x < 800; ++x) {
      if (OnPaper(x + 0.5, y + 0.5)) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return first >= 0;
  }
};

TEST_F(VyrPixOutline, FindsASlantedSheetAndWhitensTheBackingAroundIt) {
  const SlantedSheet slanted;
  for (PageForm form : {PageForm::Gray, PageForm::Colour, PageForm::BilevelSetBitBlack, PageForm::BilevelSetBitWhite}) {
    SCOPED_TRACE(static_cast<int>(form));
    FormedPage page(slanted.sheet, form);
    const std::vector<uint8_t> original = page.bytes;
    VYRPIXOUTLINE outline;
    outline.dwLevel = kBacking;
    ASSERT_EQ(detect(&page.record, &outline), VYRPIX_OK);
    EXPECT_NE(outline.dwHeld, 0u);
    EXPECT_EQ(page.bytes, original);
    // A point on the first and last line with paper and on every eighth
    // line between, within 2 pixels.
    uint32_t top = 0, bottom = 999, lines = 0;
    int32_t first = 0, last = 0;
    while (!SlantedSheet::TrueEdges(top, first, last)) ++top;
    while (!SlantedSheet::TrueEdges(bottom, first, last)) --bottom;
    for (uint32_t y = top + 1; y < bottom; ++y) lines += y % kVyrPixOutlineStep == 0;
    lines += 2;
    EXPECT_EQ(outline.lpFirst[0].y, static_cast<int32_t>(top));
    EXPECT_EQ(outline.lpFirst[lines - 1].y, static_cast<int32_t>(bottom));
    ASSERT_EQ(outline.dwFirstCount, lines);
    ASSERT_EQ(outline.dwSecondCount, lines);
    for (uint32_t i = 0; i < lines; ++i) {
      const VYRPIXPOINT left = outline.lpFirst[i], right = outline.lpSecond[i];
      ASSERT_EQ(left.y, right.y);
      int32_t first = 0, last = 0;
      ASSERT_TRUE(SlantedSheet::TrueEdges(static_cast<uint32_t>(left.y), first, last));
      EXPECT_NEAR(left.x, first, 2) << left.y;
      EXPECT_NEAR(right.x, last, 2) << right.y;
    }
    // Masked: the backing white beyond two pixels of the edges, the paper
    // (text included) as it was two pixels and a sampling step inside.
    const FormedPage before(slanted.sheet, form);
    ASSERT_EQ(mask(&page.record, &outline), VYRPIX_OK);
    uint32_t backingLeft = 0, paperChanged = 0;
    for (uint32_t y = 0; y < 1000; ++y) {
      for (uint32_t x = 0; x < 800; ++x) {
        const auto paperAt = [](double u, double v) { return SlantedSheet::OnPaper(u, v); };
        const bool farOutside = !paperAt(x - 2.0, y + 0.5) && !paperAt(x + 3.0, y + 0.5) && !paperAt(x + 0.5, y + 0.5);
        const bool deepInside = paperAt(x - 2.0, y + 0.5) && paperAt(x + 3.0, y + 0.5) && paperAt(x + 0.5, y - 8.0) &&
                                paperAt(x + 0.5, y + 9.0);
        // The edges run straight between sampled lines: across a corner
        // the outline cuts it, within a sampling step of it.
        backingLeft += farOutside && !page.White(x, y) && !slanted.NearCorner(x, y, kVyrPixOutlineStep);
        paperChanged += deepInside && page.Sample(x, y) != before.Sample(x, y);
      }
    }
    EXPECT_EQ(backingLeft, 0u);
    EXPECT_EQ(paperChanged, 0u);
    EXPECT_EQ(release(&outline), VYRPIX_OK);
    EXPECT_EQ(outline.dwHeld, 0u);
    EXPECT_EQ(outline.lpFirst, nullptr);
  }
}

TEST_F(VyrPixOutline, ACallersCopyMasksAlikeAndTheReleaseFreesOnlyTheLibrarysArrays) {
  const SlantedSheet slanted;
  FormedPage byLibrary(slanted.sheet, PageForm::Gray), byCopy(slanted.sheet, PageForm::Gray);
  VYRPIXOUTLINE outline;
  outline.dwLevel = kBacking;
  ASSERT_EQ(detect(&byLibrary.record, &outline), VYRPIX_OK);
  std::vector<VYRPIXPOINT> first(outline.lpFirst, outline.lpFirst + outline.dwFirstCount);
  std::vector<VYRPIXPOINT> second(outline.lpSecond, outline.lpSecond + outline.dwSecondCount);
  VYRPIXOUTLINE copy = outline;
  copy.lpFirst = first.data();
  copy.lpSecond = second.data();
  ASSERT_EQ(mask(&byLibrary.record, &outline), VYRPIX_OK);
  ASSERT_EQ(mask(&byCopy.record, &copy), VYRPIX_OK);
  EXPECT_EQ(byCopy.bytes, byLibrary.bytes);
  // The copy says it is held, but its arrays are the caller's: refused,
  // left as they are.
  const VYRPIXOUTLINE copyBefore = copy;
  EXPECT_EQ(release(&copy), uint32_t{VYRPIX_E_PARAMETER});
  EXPECT_EQ(std::memcmp(&copy, &copyBefore, sizeof copy), 0);
  // A second detection into the same record frees the first arrays (the
  // leak check of the sanitizer build would see them otherwise).
  ASSERT_EQ(detect(&byLibrary.record, &outline), VYRPIX_OK);
  EXPECT_EQ(release(&outline), VYRPIX_OK);
  EXPECT_EQ(release(&outline), VYRPIX_OK);  // nothing held: nothing to do
  VYRPIXOUTLINE small;
  small.cbSize = 60;
  EXPECT_EQ(release(&small), uint32_t{VYRPIX_E_RECORD_SIZE});
  EXPECT_EQ(release(nullptr), uint32_t{VYRPIX_E_NULL});
}

TEST_F(VyrPixOutline, NoPaperHoldsNothingAndBrokenOutlinesMaskNothing) {
  // All backing: nothing found, and an outline held before is given up.
  FormedPage dark(scansim::MakePlainSheet(200, 100, false, 300, scansim::Gray(kBacking)), PageForm::Gray);
  const SlantedSheet slanted;
  FormedPage page(slanted.sheet, PageForm::Gray);
  VYRPIXOUTLINE outline;
  outline.dwLevel = kBacking;
  ASSERT_EQ(detect(&page.record, &outline), VYRPIX_OK);
  EXPECT_EQ(detect(&dark.record, &outline), uint32_t{VYRPIX_E_NOT_FOUND});
  EXPECT_EQ(outline.dwHeld, 0u);
  EXPECT_EQ(outline.lpFirst, nullptr);
  EXPECT_EQ(outline.dwFirstCount, 0u);
  // The paper at the backing's level + 32 is not paper; one above is.
  FormedPage dim(scansim::MakePlainSheet(200, 100, false, 300, scansim::Gray(kBacking + 32)), PageForm::Gray);
  EXPECT_EQ(detect(&dim.record, &outline), uint32_t{VYRPIX_E_NOT_FOUND});
  FormedPage light(scansim::MakePlainSheet(200, 100, false, 300, scansim::Gray(kBacking + 33)), PageForm::Gray);
  ASSERT_EQ(detect(&light.record, &outline), VYRPIX_OK);
  EXPECT_EQ(outline.dwFirstCount, 14u);  // lines 0, 8, ..., 96 and the last, 99
  EXPECT_EQ(release(&outline), VYRPIX_OK);

  // Outlines the mask refuses, the page untouched.
  VYRPIXPOINT points[3] = {{10, 0}, {10, 8}, {10, 16}};
  VYRPIXPOINT disordered[3] = {{10, 0}, {10, 16}, {10, 8}};
  struct Broken {
    const char* what;
    uint32_t code;
    VYRPIXOUTLINE outline;
  };
  VYRPIXOUTLINE good;
  good.lpFirst = points, good.dwFirstCount = 3, good.lpSecond = points, good.dwSecondCount = 3;
  Broken cases[] = {{"a count without its array", VYRPIX_E_PARAMETER, good},
                    {"points out of line order", VYRPIX_E_PARAMETER, good},
                    {"a record of 60 bytes", VYRPIX_E_RECORD_SIZE, good}};
  cases[0].outline.lpSecond = nullptr;
  cases[1].outline.lpFirst = disordered;
  cases[2].outline.cbSize = 60;
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    FormedPage target(slanted.sheet, PageForm::Gray);
    const std::vector<uint8_t> original = target.bytes;
    EXPECT_EQ(mask(&target.record, &c.outline), c.code);
    EXPECT_EQ(target.bytes, original);
  }
  FormedPage target(slanted.sheet, PageForm::Gray);
  EXPECT_EQ(mask(&target.record, nullptr), uint32_t{VYRPIX_E_NULL});
  // Detection refuses a level above 255 and broken images, holding nothing.
  VYRPIXOUTLINE refused;
  refused.dwLevel = 256;
  EXPECT_EQ(detect(&page.record, &refused), uint32_t{VYRPIX_E_PARAMETER});
  refused.dwLevel = kBacking;
  VYRPIXIMAGEINFO shortData = page.record;
  shortData.ullDataSize -= 1;
  EXPECT_EQ(detect(&shortData, &refused), uint32_t{VYRPIX_E_GEOMETRY});
  VYRPIXIMAGEINFO deep = page.record;
  deep.lBps = 16;
  EXPECT_EQ(detect(&deep, &refused), uint32_t{VYRPIX_E_FORMAT});
  EXPECT_EQ(refused.dwHeld, 0u);
  EXPECT_EQ(refused.lpFirst, nullptr);
}

}  // namespace
