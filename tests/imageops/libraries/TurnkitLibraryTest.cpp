// The turning library through its entry points: a slanted sheet turned
// upright about its left-top corner (fnImgRotate3) onto the straight sheet,
// about its right-top corner (fnImgRotate2) into a wider destination, the
// same pixels as the image-processing library's RotateImage for the same
// record, the paper's size, broken records refused with nothing written,
// and exactly its three entry points exported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/turnkit/TurnkitApi.h"
#include "tools/scansim/SlantSheets.h"

namespace {

// Loads turnkit.dll and looks up its entry points anew for each test, since gtest builds a fresh
// fixture object per test. library has to stay the first member: members are initialised in the
// order they are declared, and the three Bind calls go through it. A test fills a
// TURNKITROTATEINFO, passes it to one of these pointers and reads the results back from the same
// record.
class TurnkitLibrary : public ::testing::Test {
 protected:
  pixtest::PixModule library{detectortest::RuntimeLibrary("turnkit.dll")};
  PFN_fnGetPaperSize paperSize = library.Bind<PFN_fnGetPaperSize>("fnGetPaperSize");
  PFN_fnImgRotate rightTop = library.Bind<PFN_fnImgRotate>("fnImgRotate2");
  PFN_fnImgRotate leftTop = library.Bind<PFN_fnImgRotate>("fnImgRotate3");
};

// The paper is fixed at 1000 x 1400 and centred in height, while centreX places it sideways. It
// covers centreX - 500 to centreX + 500: with centreX 650 in an image 1150 wide that is 150 to
// 1150, flush with the right edge.
scansim::SlantedSheetSpec Spec(double degrees, double centreX, uint32_t imageWidth, uint32_t imageHeight) {
  scansim::SlantedSheetSpec spec;
  spec.imageWidth = imageWidth;
  spec.imageHeight = imageHeight;
  spec.paperWidth = 1000;
  spec.paperLength = 1400;
  spec.centreX = centreX;
  spec.centreY = imageHeight / 2.0;
  spec.degrees = degrees;
  return spec;
}

// Corners are rounded to whole pixels because the record holds integers, so a coordinate may be
// off by up to half a pixel; sizes derived from them are checked within 1. cbSize is left at the
// record's default.
TURNKITROTATEINFO RecordOf(const scansim::SlantedSheet& sheet) {
  TURNKITROTATEINFO record;
  auto point = [](const scansim::SheetPoint& p) {
    return VYRPIXPOINT{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
  };
  record.leftTop = point(sheet.leftTop);
  record.rightTop = point(sheet.rightTop);
  record.leftBottom = point(sheet.leftBottom);
  record.rightBottom = point(sheet.rightBottom);
  // Has to agree with the source image's depth; the refusal test puts 24 here and expects
  // TURNKIT_E_PARAMETER.
  record.dwBitsPerPixel = 8;
  record.dwWidth = sheet.image.width;
  record.byPrecise = 1;
  record.dwFill = 20;
  return record;
}

double MeanDifference(const scansim::SheetImage& a, const scansim::SheetImage& b, uint32_t left, uint32_t right) {
  double sum = 0;
  uint64_t count = 0;
  for (uint32_t y = 3; y < 1397; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      sum += std::abs(a.Line(y)[x] - b.Line(y)[x]);
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

TEST_F(TurnkitLibrary, TurnsAboutEitherTopCornerOntoTheStraightSheet) {
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(Spec(2.5, 600, 1200, 1600));
  TURNKITROTATEINFO record = RecordOf(sheet);
  // The measurement goes into the record that both turns then use. The turns do not depend on it:
  // the next test calls leftTop without measuring first.
  ASSERT_EQ(paperSize(&record), TURNKIT_OK);
  EXPECT_NEAR(record.dwPaperWidth, 1000, 1);
  EXPECT_NEAR(record.dwPaperHeight, 1400, 1);
  VYRPIXIMAGEINFO source = pixtest::RecordOf(sheet.image);

  scansim::SlantedSheetSpec straightSpec = Spec(0, 500, 1000, 1400);
  straightSpec.backingNoise = 0;
  const scansim::SheetImage straight = scansim::MakeSlantedSheet(straightSpec).image;
  scansim::SheetImage turned = scansim::MakePlainSheet(1000, 1400, false, 300, scansim::Gray(0));
  VYRPIXIMAGEINFO destination = pixtest::RecordOf(turned);
  ASSERT_EQ(leftTop(&source, &destination, &record), TURNKIT_OK);
  EXPECT_LT(MeanDifference(turned, straight, 3, 997), 2.0);
  EXPECT_EQ(record.leftTopAfter.x, 0);
  EXPECT_EQ(record.leftTopAfter.y, 0);
  EXPECT_NEAR(record.rightBottomAfter.x, 1000, 1);

  // 150 pixels wider: the paper ends at the right edge.
  straightSpec = Spec(0, 650, 1150, 1400);
  straightSpec.backingNoise = 0;
  const scansim::SheetImage straightRight = scansim::MakeSlantedSheet(straightSpec).image;
  scansim::SheetImage wide = scansim::MakePlainSheet(1150, 1400, false, 300, scansim::Gray(0));
  destination = pixtest::RecordOf(wide);
  ASSERT_EQ(rightTop(&source, &destination, &record), TURNKIT_OK);
  // Columns 153 to 1146 stay three pixels inside the paper, which starts at 1150 - 1000 = 150.
  EXPECT_LT(MeanDifference(wide, straightRight, 153, 1147), 2.0);
  EXPECT_NEAR(record.rightTopAfter.x, 1150, 1);
  EXPECT_NEAR(record.leftTopAfter.x, 150, 1);
}

TEST_F(TurnkitLibrary, TurnsAsTheImageProcessingLibraryDoes) {
  pixtest::PixModule pix{pixtest::ShippedLibrary()};
  const auto rotate = pix.Bind<PFN_RotateImage>("RotateImage");
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(Spec(-1.5, 600, 1200, 1600));
  VYRPIXIMAGEINFO source = pixtest::RecordOf(sheet.image);
  for (uint8_t precise : {uint8_t{0}, uint8_t{1}}) {
    TURNKITROTATEINFO record = RecordOf(sheet);
    record.byPrecise = precise;
    ROTATEIMAGEINFO pixRecord;
    // Both records share their leading layout, so a byte copy carries the corners, depth and fill
    // across. It brings turnkit's own cbSize along too, which is why the size is set again
    // afterwards.
    std::memcpy(static_cast<void*>(&pixRecord), &record, sizeof(record));
    pixRecord.cbSize = sizeof(pixRecord);
    pixRecord.dwPaperWidth = 1000;
    pixRecord.dwPaperHeight = 1400;
    scansim::SheetImage ours = scansim::MakePlainSheet(1000, 1400, false, 300, scansim::Gray(0)), theirs = ours;
    VYRPIXIMAGEINFO to = pixtest::RecordOf(ours), pixTo = pixtest::RecordOf(theirs);
    ASSERT_EQ(leftTop(&source, &to, &record), TURNKIT_OK);
    ASSERT_EQ(rotate(&source, &pixTo, &pixRecord), VYRPIX_OK);
    EXPECT_EQ(ours.pixels, theirs.pixels) << int{precise};
    // Compared as raw bytes from leftTopAfter on, so both records must lay out this stretch alike.
    EXPECT_EQ(std::memcmp(&record.leftTopAfter, &pixRecord.leftTopAfter, 40), 0);
  }
}

TEST_F(TurnkitLibrary, RefusesBrokenRecordsAndWritesNothing) {
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(Spec(1, 600, 1200, 1600));
  scansim::SheetImage turned = scansim::MakePlainSheet(1000, 1400, false, 300, scansim::Gray(7));
  const std::vector<uint8_t> untouched = turned.pixels;
  const struct {
    const char* what;
    void (*spoil)(TURNKITROTATEINFO&, VYRPIXIMAGEINFO&);
    int32_t code;
  } cases[] = {
      {"record of the vyrpix size", [](TURNKITROTATEINFO& r, VYRPIXIMAGEINFO&) { r.cbSize = 168; },
       TURNKIT_E_RECORD_SIZE},
      {"bits not the source's", [](TURNKITROTATEINFO& r, VYRPIXIMAGEINFO&) { r.dwBitsPerPixel = 24; },
       TURNKIT_E_PARAMETER},
      {"corner far outside", [](TURNKITROTATEINFO& r, VYRPIXIMAGEINFO&) { r.leftBottom = {-5000, 900}; },
       TURNKIT_E_PARAMETER},
      {"destination without data", [](TURNKITROTATEINFO&, VYRPIXIMAGEINFO& d) { d.lpData = nullptr; },
       TURNKIT_E_NULL},
      {"destination of 16-bit samples", [](TURNKITROTATEINFO&, VYRPIXIMAGEINFO& d) { d.lBps = 16; },
       TURNKIT_E_FORMAT},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    VYRPIXIMAGEINFO source = pixtest::RecordOf(sheet.image), destination = pixtest::RecordOf(turned);
    TURNKITROTATEINFO record = RecordOf(sheet);
    test.spoil(record, destination);
    // Taken after the spoiling, so the comparison below shows only what the library wrote.
    const TURNKITROTATEINFO before = record;
    EXPECT_EQ(leftTop(&source, &destination, &record), test.code);
    EXPECT_EQ(rightTop(&source, &destination, &record), test.code);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof(record)), 0);
    EXPECT_EQ(turned.pixels, untouched);
  }
  TURNKITROTATEINFO huge;
  huge.rightTop = {70000, 0};
  huge.rightBottom = {70000, 10};
  huge.leftBottom = {0, 10};
  EXPECT_EQ(paperSize(&huge), TURNKIT_E_GEOMETRY);
  EXPECT_EQ(huge.dwPaperWidth, 0u);
  EXPECT_EQ(paperSize(nullptr), TURNKIT_E_NULL);
}

TEST(TurnkitLibraryExports, ExportsExactlyItsEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("turnkit.dll"), names));
  // Comparing whole sets fails on an extra export as well as on a missing one.
  EXPECT_EQ(names, (std::set<std::string>{"fnGetPaperSize", "fnImgRotate2", "fnImgRotate3"}));
}

}  // namespace
