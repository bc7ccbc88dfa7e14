// The slant-removal library through its entry points: slanted sheets on a
// backing straightened onto the straight sheet in gray, colour in pixel
// order and colour in line order (depth 124), the result sized to the
// paper; a 1-bit text page turned level by its lines; a slant beyond 10
// degrees copied unchanged; the mode calls; bad arguments refused with
// nothing written; and exactly its six entry points exported.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/skewfix/SkewfixApi.h"
#include "tools/scansim/SlantSheets.h"

namespace {

// Loads the library and binds its entry points before SetUp runs. The module member must stay
// first, because the members after it are initialised from it. The size and slant calls take no
// page: they report on the latest removal, so a test reads them before it removes another slant.
class SkewfixLibrary : public ::testing::Test {
 protected:
  // The mode is held in the library between calls, so each test starts from the same one whatever
  // an earlier test set.
  void SetUp() override { setMode(kSkewfixMultiValued | kSkewfixPaperSize); }
  pixtest::PixModule library{detectortest::RuntimeLibrary("skewfix.dll")};
  PFN_rm_slant removeSlant = library.Bind<PFN_rm_slant>("rm_slant");
  PFN_get_slant slant = library.Bind<PFN_get_slant>("get_slant");
  PFN_rms_getwidth width = library.Bind<PFN_rms_getwidth>("rms_getwidth");
  PFN_rms_getheight height = library.Bind<PFN_rms_getheight>("rms_getheight");
  PFN_rms_modeset setMode = library.Bind<PFN_rms_modeset>("rms_modeset");
  PFN_rms_getinfo info = library.Bind<PFN_rms_getinfo>("rms_getinfo");
};

scansim::SlantedSheetSpec Spec(double degrees, bool colour) { return scansim::SmallSlantedSheetSpec(degrees, colour); }

// Red a little above and blue a little below the gray level, so a plane
// mixed up with another shows.
void Tint(scansim::SheetImage& sheet) {
  // Steps by whole pixels, so the sheet must have three samples per pixel. The sums are made as
  // int and clamped before they are narrowed: 250 becomes 255 rather than wrapping to 4, and 5
  // becomes 0.
  for (size_t i = 0; i < sheet.pixels.size(); i += 3) {
    sheet.pixels[i] = static_cast<uint8_t>(std::min(255, sheet.pixels[i] + 10));
    sheet.pixels[i + 2] = static_cast<uint8_t>(std::max(0, sheet.pixels[i + 2] - 10));
  }
}

// Pixel order to line order: each line the red, the green, the blue plane.
std::vector<uint8_t> ToLineOrder(const scansim::SheetImage& sheet) {
  std::vector<uint8_t> planes(sheet.pixels.size());
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) planes[(uint64_t{y} * 3 + c) * sheet.width + x] = sheet.Line(y)[x * 3 + c];
    }
  }
  return planes;
}

// Mean absolute difference of the bytes in a window, its far ends excluded. Each buffer has its
// own stride, because the result keeps the page's line length while the expected sheet has its
// own. The window must not be empty, since the sum is divided by its count.
double MeanDifference(const std::vector<uint8_t>& a, uint32_t strideA, const std::vector<uint8_t>& b,
                      uint32_t strideB, uint32_t bytesFrom, uint32_t bytesTo, uint32_t top, uint32_t bottom) {
  double sum = 0;
  uint64_t count = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = bytesFrom; x < bytesTo; ++x) {
      sum += std::abs(a[uint64_t{y} * strideA + x] - b[uint64_t{y} * strideB + x]);
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

enum class Form { Gray, PixelOrder, LineOrder };

TEST_F(SkewfixLibrary, StraightensSlantedSheetsToThePaper) {
  const std::pair<Form, double> cases[] = {
      {Form::Gray, -5.0}, {Form::Gray, 3.0}, {Form::PixelOrder, 1.5}, {Form::LineOrder, -2.0}};
  for (const auto& [form, degrees] : cases) {
    {
      SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", " << degrees << " degrees");
      const bool colour = form != Form::Gray;
      scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(Spec(degrees, colour));
      scansim::SlantedSheetSpec straightSpec = Spec(0, colour);
      // The centre of a 1000 by 1400 paper, which puts its top left corner at (0, 0). That is
      // where the paper is expected in a result cut to its size, so the two can be compared byte
      // for byte.
      straightSpec.centreX = 500;
      straightSpec.centreY = 700;
      straightSpec.backingNoise = 0;
      scansim::SheetImage straight = scansim::MakeSlantedSheet(straightSpec).image;
      if (colour) {
        // Both sheets get the same tint, and before the change to line order, since Tint works on
        // pixel order.
        Tint(sheet.image);
        Tint(straight);
      }
      std::vector<uint8_t> page = sheet.image.pixels, expected = straight.pixels;
      if (form == Form::LineOrder) {
        page = ToLineOrder(sheet.image);
        expected = ToLineOrder(straight);
      }
      std::vector<uint8_t> work(page.size(), 0);
      const uint32_t stride = sheet.image.BytesPerLine();
      // Both colour layouts have the same line length, so the depth value alone tells the library
      // which one it is given.
      const uint32_t depth = form == Form::Gray ? 8 : form == Form::PixelOrder ? 24 : kSkewfixDepthLineOrderColour;
      ASSERT_EQ(removeSlant(page.data(), work.data(), stride, 1200, 1600, depth, 0), SKEWFIX_OK);
      EXPECT_NEAR(slant(), degrees, 0.05);
      EXPECT_NEAR(width(), 1000, 1);
      EXPECT_NEAR(height(), 1400, 1);
      if (form == Form::LineOrder) {
        for (uint32_t plane = 0; plane < 3; ++plane) {
          // The planes stay 1200 bytes apart although the paper is only 1000 wide, so the last one
          // is compared from 2403 to 3397. Three pixels along each edge are left out.
          EXPECT_LT(MeanDifference(work, stride, expected, straight.BytesPerLine(), plane * 1200 + 3,
                                   plane * 1200 + 997, 3, 1397),
                    2.0)
              << plane;
        }
      } else {
        // The window is in bytes: columns 3 to 997 are bytes 9 to 2991 in colour.
        const uint32_t spp = colour ? 3 : 1;
        EXPECT_LT(MeanDifference(work, stride, expected, straight.BytesPerLine(), 3 * spp, 997 * spp, 3, 1397), 2.0);
      }
      SKEWFIXINFO last;
      info(&last);
      EXPECT_EQ(last.lResult, SKEWFIX_OK);
      // The corners are those of the slanted paper on the page handed in: the first value is the
      // left top x, the eighth the right bottom y.
      EXPECT_NEAR(last.lCorners[0], sheet.leftTop.x, 1.5);
      EXPECT_NEAR(last.lCorners[7], sheet.rightBottom.y, 1.5);
    }
  }
}

TEST_F(SkewfixLibrary, WithoutThePaperSizeTheResultIsThePage) {
  // Replaces the mode of SetUp and so drops the paper size. The result is then as large as the
  // page, 1200 by 1600, not the 1000 by 1400 of the paper.
  setMode(kSkewfixMultiValued);
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(Spec(2, false));
  std::vector<uint8_t> work(sheet.image.pixels.size());
  ASSERT_EQ(removeSlant(sheet.image.pixels.data(), work.data(), 1200, 1200, 1600, 8, 128), SKEWFIX_OK);
  EXPECT_EQ(width(), 1200);
  EXPECT_EQ(height(), 1600);
}

TEST_F(SkewfixLibrary, ASlantBeyondTenDegreesCopiesThePage) {
  scansim::SlantedSheetSpec spec = Spec(12, false);
  // A smaller paper, so that it fits the page when turned by 12 degrees: 800 by 1100 then spans
  // about 1011 by 1242 pixels, while 1000 by 1400 would be about 1269 wide on a page of 1200.
  spec.paperWidth = 800;
  spec.paperLength = 1100;
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(spec);
  std::vector<uint8_t> work(sheet.image.pixels.size(), 0);
  // The copy has a result code of its own, and the slant that was too large is still reported.
  EXPECT_EQ(removeSlant(sheet.image.pixels.data(), work.data(), 1200, 1200, 1600, 8, 0), SKEWFIX_PAGE_COPIED);
  EXPECT_EQ(work, sheet.image.pixels);
  EXPECT_NEAR(slant(), 12, 0.1);
  EXPECT_EQ(width(), 1200);
}

// A 1-bit text page, its lines at `degrees`, set bit black.
detectortest::BilevelPage SlantedText(double degrees) {
  scansim::SheetImage upright = pixtest::GlyphPage(24);
  scansim::SheetImage turned = scansim::MakePlainSheet(upright.width, upright.height, false, 300, scansim::Gray(240));
  const double a = degrees * std::numbers::pi / 180, cx = upright.width / 2.0, cy = upright.height / 2.0;
  for (uint32_t y = 0; y < turned.height; ++y) {
    for (uint32_t x = 0; x < turned.width; ++x) {
      // The upright page's point that lands here after a turn by `a`.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      // Goes from the turned page back to the upright one, so each pixel gets a value and no gaps
      // open. With 2 degrees, a point 100 pixels right of the centre takes its value from about
      // 3.5 rows higher, so a positive slant makes the lines fall towards the right.
      const double ux = cx + dx * std::cos(a) + dy * std::sin(a), uy = cy - dx * std::sin(a) + dy * std::cos(a);
      // Tested before the casts to unsigned, which need a value that is not negative. Points
      // outside the upright page keep the plain 240.
      if (ux >= 0 && uy >= 0 && ux < upright.width && uy < upright.height) {
        turned.pixels[uint64_t{y} * turned.width + x] = upright.Line(static_cast<uint32_t>(uy))[static_cast<uint32_t>(ux)];
      }
    }
  }
  return detectortest::BilevelPage(turned);
}

TEST_F(SkewfixLibrary, TurnsABinaryTextPageLevel) {
  // A 1-bit page is refused while the multi-valued mode of SetUp is on.
  setMode(0);
  for (double degrees : {-3.0, 2.0}) {
    SCOPED_TRACE(degrees);
    detectortest::BilevelPage page = SlantedText(degrees);
    std::vector<uint8_t> work(page.bits.size(), 0xAA);
    ASSERT_EQ(removeSlant(page.bits.data(), work.data(), page.stride, page.width, page.height, 1, 0), SKEWFIX_OK);
    EXPECT_NEAR(slant(), degrees, 0.1);
    // The turned page's lines are level.
    std::vector<uint8_t> again(work.size(), 0);
    // Measures the result of the first removal as a page of its own, so the check rests on the
    // pixels written and not on what the first call reported.
    ASSERT_EQ(removeSlant(work.data(), again.data(), page.stride, page.width, page.height, 1, 0), SKEWFIX_OK);
    EXPECT_NEAR(slant(), 0, 0.1);
  }
}

// Each call answers with the mode now in force, and the query value changes nothing. Setting
// multi-valued alone clears the paper size. A value with no mode bit in it, 0x10, leaves the mode
// alone, unlike 0, which other tests use to clear it.
TEST_F(SkewfixLibrary, ModeCallsSetOnlyTheirBits) {
  EXPECT_EQ(setMode(kSkewfixQueryMode), kSkewfixMultiValued | kSkewfixPaperSize);
  EXPECT_EQ(setMode(kSkewfixMultiValued), kSkewfixMultiValued);
  EXPECT_EQ(setMode(0x10), kSkewfixMultiValued);
  EXPECT_EQ(setMode(kSkewfixQueryMode), kSkewfixMultiValued);
}

TEST_F(SkewfixLibrary, RefusesBadArgumentsAndWritesNothing) {
  std::vector<uint8_t> page(100 * 80, 200), work(100 * 80, 7);
  const std::vector<uint8_t> untouched = work;
  // The rows differ from an acceptable call in one respect. At depth 16, for example, 50 pixels
  // fill the 100-byte line exactly, so only the depth is wrong; in colour, 40 pixels need 120
  // bytes and the line has 100.
  const struct {
    const char* what;
    const uint8_t* page;
    uint8_t* work;
    uint32_t stride, width, height, depth;
    int32_t code;
  } cases[] = {
      {"no page", nullptr, work.data(), 100, 100, 80, 8, SKEWFIX_E_NULL},
      {"no work", page.data(), nullptr, 100, 100, 80, 8, SKEWFIX_E_NULL},
      {"work is the page", work.data(), work.data(), 100, 100, 80, 8, SKEWFIX_E_NULL},
      {"depth 16", page.data(), work.data(), 100, 50, 80, 16, SKEWFIX_E_DEPTH},
      {"no width", page.data(), work.data(), 100, 0, 80, 8, SKEWFIX_E_GEOMETRY},
      {"lines too short", page.data(), work.data(), 99, 100, 80, 8, SKEWFIX_E_GEOMETRY},
      {"colour lines too short", page.data(), work.data(), 100, 40, 80, 24, SKEWFIX_E_GEOMETRY},
      {"binary page in multi-valued mode", page.data(), work.data(), 100, 100, 80, 1, SKEWFIX_E_MODE},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(removeSlant(test.page, test.work, test.stride, test.width, test.height, test.depth, 0), test.code);
    // Compared after each row, so a write is pinned to the call that made it.
    EXPECT_EQ(work, untouched);
  }
  // The opposite mismatch to the last row: an 8-bit page while multi-valued mode is off.
  setMode(0);
  EXPECT_EQ(removeSlant(page.data(), work.data(), 100, 100, 80, 8, 0), SKEWFIX_E_MODE);
  EXPECT_EQ(work, untouched);
}

TEST(SkewfixLibraryExports, ExportsExactlyItsEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("skewfix.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"rm_slant", "get_slant", "rms_getwidth", "rms_getheight", "rms_modeset",
                                          "rms_getinfo"}));
}

}  // namespace
