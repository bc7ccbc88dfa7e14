// Slant and size detection, cover-open correction and rotation of the
// image-processing library through its entry points: sheets fed at a slant
// (marks on their edges, a noisy backing) found within 1.5 pixels and
// 0.05 degrees on a whole page and in 100-line bands alike, both sides of a
// duplex call, the document inside a carrier sheet, revisions and cut-off
// lines, no paper as the whole image; lamp light taken off a page scanned
// with the cover open; a slanted page turned upright onto the straight
// sheet, about either base corner, and against leptonica natively; and
// broken records refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <numbers>
#include <vector>

#include "imageops/libraries/PixTestSupport.h"
#include "runtime/support/Rotation.h"
#include "tools/scansim/SlantSheets.h"

#ifdef VYR_TEST_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

using pixtest::PixModule;

// Applies to each axis on its own, so a corner may lie up to about 2.1 pixels off diagonally.
// Found corners are whole pixels and the true ones fractional, so rounding alone can use up half a
// pixel of it.
constexpr double kCornerTolerance = 1.5;
// In degrees. Along a top edge of 2000 pixels this is a rise of about 1.7 pixels, so a slant
// vector in whole pixels can still meet it.
constexpr double kAngleTolerance = 0.05;

class VyrPixSlant : public ::testing::Test {
 protected:
  // Declared before the function pointers because members are initialised in order and the
  // pointers are bound from it.
  PixModule pix{pixtest::ShippedLibrary()};
  // The same entry point serves slant detection and cover-open correction: the tests hand it
  // either a VYRPIXSLANTSIZE or a VYRPIXCOVEROPEN as its second argument.
  PFN_DetectSlantAndSizeEx detect = pix.Bind<PFN_DetectSlantAndSizeEx>("DetectSlantAndSizeEx");
  PFN_RotateImage rotate = pix.Bind<PFN_RotateImage>("RotateImage");
  PFN_GetRotateImagePaperSize paperSize = pix.Bind<PFN_GetRotateImagePaperSize>("GetRotateImagePaperSize");
};

// The records a detection call is handed, linked as a caller links them.
struct SlantRecords {
  VYRPIXSLANTSIZE main;
  VYRPIXSLANTSENSOR sensor;
  VYRPIXSLANTPAPER paper;
  VYRPIXSLANTDETECT detect;
  // Links the three side records to the main one, so a test only fills in what it varies. The
  // duplex flag also obliges the caller to supply a back image, or a page call is refused with
  // VYRPIX_E_NULL.
  explicit SlantRecords(bool duplex = false) {
    main.lpSensor = &sensor;
    main.lpPaper = &paper;
    main.lpDetect = &detect;
    paper.dwFront = 1;
    paper.dwDuplex = duplex ? 1 : 0;
  }
  // The main record points into the object: a copy would point into this one.
  SlantRecords(const SlantRecords&) = delete;
  SlantRecords& operator=(const SlantRecords&) = delete;
};

// Describes `count` lines from line `first` on without copying them: the record points into the
// sheet's own pixels, so the sheet must outlive it. `first` must lie inside the sheet, as the
// subtraction below is unsigned and would wrap.
VYRPIXIMAGEINFO Lines(scansim::SheetImage& sheet, uint32_t first, uint32_t count) {
  VYRPIXIMAGEINFO record = pixtest::RecordOf(sheet);
  count = std::min(count, sheet.height - first);
  record.lpData += uint64_t{first} * sheet.BytesPerLine();
  record.lHeight = static_cast<int32_t>(count);
  // Height and data size are cut together, since a record whose data size does not fit its lines
  // is refused.
  record.ullDataSize = uint64_t{count} * sheet.BytesPerLine();
  return record;
}

// Non-fatal checks, so one run reports both axes and the remaining corners as well.
void ExpectNear(const VYRPIXPOINT& found, const scansim::SheetPoint& truth, const char* what) {
  EXPECT_NEAR(found.x, truth.x, kCornerTolerance) << what;
  EXPECT_NEAR(found.y, truth.y, kCornerTolerance) << what;
}

// Holds one side's results against the corners the sheet was made with. `rect` is left, top, width
// and height, not right and bottom. Front and back results sit in different records, so the parts
// are passed one by one.
void ExpectSheet(const VYRPIXFOURPOINTS& corners, const VYRPIXPOINT& slant, const int32_t* rect,
                 const scansim::SlantedSheet& sheet, double degrees) {
  ExpectNear(corners.leftTop, sheet.leftTop, "left top");
  ExpectNear(corners.rightTop, sheet.rightTop, "right top");
  ExpectNear(corners.leftBottom, sheet.leftBottom, "left bottom");
  ExpectNear(corners.rightBottom, sheet.rightBottom, "right bottom");
  // Lines are counted downwards, so a positive angle means a top edge that falls towards the
  // right.
  EXPECT_NEAR(std::atan2(slant.y, slant.x) * 180 / std::numbers::pi, degrees, kAngleTolerance);
  // The outermost corner on a side depends on the direction of the slant, for instance left top or
  // left bottom for the left edge, so the true bounding box is taken over the four corners.
  const double left = std::min({sheet.leftTop.x, sheet.leftBottom.x, sheet.rightTop.x, sheet.rightBottom.x});
  const double top = std::min({sheet.leftTop.y, sheet.leftBottom.y, sheet.rightTop.y, sheet.rightBottom.y});
  const double right = std::max({sheet.leftTop.x, sheet.leftBottom.x, sheet.rightTop.x, sheet.rightBottom.x});
  const double bottom = std::max({sheet.leftTop.y, sheet.leftBottom.y, sheet.rightTop.y, sheet.rightBottom.y});
  EXPECT_NEAR(rect[0], left, 2);
  EXPECT_NEAR(rect[1], top, 2);
  // A width is the difference of two edges, so the errors of both can add up; hence the wider
  // tolerance than for a position.
  EXPECT_NEAR(rect[2], right - left, 3);
  EXPECT_NEAR(rect[3], bottom - top, 3);
}

// Feeds a page in bands of `band` lines (0: the whole page in one call).
uint32_t Feed(PFN_DetectSlantAndSizeEx detect, SlantRecords& records, scansim::SheetImage& sheet, uint32_t band,
              scansim::SheetImage* back = nullptr) {
  // Makes the set-image call first, which puts a handle into the main record that the later calls
  // use. Any failing call ends the feed with its code. The handle is not released here: the caller
  // does that with Release once done.
  VYRPIXIMAGEINFO whole = pixtest::RecordOf(sheet);
  records.main.dwMode = kVyrPixSlantSetImage;
  uint32_t code = detect(&whole, &records.main);
  if (code != VYRPIX_OK) return code;
  if (band == 0) {
    VYRPIXIMAGEINFO backRecord;
    if (back != nullptr) {
      backRecord = pixtest::RecordOf(*back);
      records.paper.lpBackImage = &backRecord;
    }
    // A whole page takes a single further call, and the results are in the records when it
    // returns.
    records.main.dwMode = kVyrPixSlantPage;
    return detect(&whole, &records.main);
  }
  for (uint32_t first = 0; first < sheet.height; first += band) {
    // The piece records are made anew for each band; the back is cut at the same lines as the
    // front, so both sides advance together.
    VYRPIXIMAGEINFO piece = Lines(sheet, first, band), backPiece;
    if (back != nullptr) {
      backPiece = Lines(*back, first, band);
      records.paper.lpBackImage = &backPiece;
    }
    records.main.dwMode = first == 0                       ? kVyrPixSlantFirstBand
                          : first + band >= sheet.height ? kVyrPixSlantLastBand
                                                         : kVyrPixSlantMiddleBand;
    code = detect(&piece, &records.main);
    if (code != VYRPIX_OK) return code;
  }
  return VYRPIX_OK;
}

// Needs no image, only the handle in the main record, and checks that the handle is cleared. The
// results stay in the records, and some tests read them after this.
void Release(PFN_DetectSlantAndSizeEx detect, SlantRecords& records) {
  records.main.dwMode = kVyrPixSlantRelease;
  EXPECT_EQ(detect(nullptr, &records.main), VYRPIX_OK);
  EXPECT_EQ(records.main.ullHandle, 0u);
}

// The sheets are made once for all the tests: each is large.
scansim::SlantedSheet Sheet(double degrees, bool colour = false) {
  // Keyed by the exact double, which works because the tests pass literals. The sheet is returned
  // by value, so a test can hand out a writable image without changing the cached one.
  static std::map<std::pair<double, bool>, scansim::SlantedSheet> made;
  const auto key = std::pair{degrees, colour};
  if (made.count(key) == 0) {
    scansim::SlantedSheetSpec spec;
    spec.degrees = degrees;
    spec.colour = colour;
    // Gives each angle its own seed, such as 50 for -5 degrees and 105 for 0.5. The 100 keeps the
    // value from going negative before the cast to unsigned, down to -10 degrees.
    spec.seed = static_cast<uint32_t>(degrees * 10 + 100);
    made.emplace(key, scansim::MakeSlantedSheet(spec));
  }
  return made.at(key);
}

TEST_F(VyrPixSlant, FindsSlantedSheetsOnAWholePageAndInBandsAlike) {
  for (double degrees : {-5.0, -1.0, 0.0, 0.5, 3.0}) {
    // Only the sheet at 0.5 degrees is in colour; the others are gray.
    scansim::SlantedSheet sheet = Sheet(degrees, degrees == 0.5);
    for (uint32_t band : {0u, 100u}) {
      SCOPED_TRACE(testing::Message() << degrees << " degrees, bands of " << band);
      // Fresh records for each way of feeding, so results or a handle from the earlier run cannot
      // carry over.
      SlantRecords records;
      ASSERT_EQ(Feed(detect, records, sheet.image, band), VYRPIX_OK);
      ExpectSheet(records.main.corners, records.main.slant, records.main.lRect, sheet, degrees);
      // A result call after the bands gives the same again.
      const VYRPIXSLANTSIZE before = records.main;
      records.main.dwMode = kVyrPixSlantResult;
      // The image record stays at its defaults: the results must come from what the handle keeps,
      // not from the image passed.
      VYRPIXIMAGEINFO empty;
      ASSERT_EQ(detect(&empty, &records.main), VYRPIX_OK);
      // Compares from lRect on and not the whole record, because dwMode differs between the two
      // calls.
      EXPECT_EQ(std::memcmp(&before.lRect, &records.main.lRect, 40), 0);
      Release(detect, records);
    }
  }
}

TEST_F(VyrPixSlant, DetectsBothSidesOfADuplexCall) {
  // The two sides slant in opposite directions, so results written to the wrong side would fail
  // the checks.
  scansim::SlantedSheet front = Sheet(1.5), back = Sheet(-2.5);
  for (uint32_t band : {0u, 100u}) {
    SCOPED_TRACE(band);
    SlantRecords records(true);
    ASSERT_EQ(Feed(detect, records, front.image, band, &back.image), VYRPIX_OK);
    ExpectSheet(records.main.corners, records.main.slant, records.main.lRect, front, 1.5);
    // The back's results come in the paper record, the front's in the main record.
    ExpectSheet(records.paper.backCorners, records.paper.backSlant, records.paper.lBackRect, back, -2.5);
    Release(detect, records);
  }
}

TEST_F(VyrPixSlant, FindsTheDocumentInsideACarrierSheet) {
  // The carrier is 600 pixels wider and 800 longer than the paper, so its outline is hundreds of
  // pixels away from the paper's on some side and cannot pass for it.
  scansim::SlantedSheetSpec spec;
  spec.degrees = 2;
  spec.carrierWidth = 2200;
  spec.carrierLength = 3000;
  spec.paperWidth = 1600;
  spec.paperLength = 2200;
  spec.paperOffsetX = -150;
  spec.paperOffsetY = -200;
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(spec);
  // The detect record points to this array, so it is declared outside the loop and stays in scope
  // for the calls of both runs.
  VYRPIXCARRIERSHEET carriers[2];
  for (uint32_t band : {0u, 100u}) {
    SCOPED_TRACE(band);
    SlantRecords records(true);
    records.paper.dwCarrierSheet = 1;
    records.detect.lpCarrierSheets = carriers;
    records.detect.dwCarrierSheets = 2;
    records.detect.dwOptionFlags = kVyrPixCarrierSheetOptionMask;
    // The back is a copy of the front, so both sides are held to the same true corners.
    scansim::SlantedSheet back = sheet;
    ASSERT_EQ(Feed(detect, records, sheet.image, band, &back.image), VYRPIX_OK);
    ExpectSheet(records.main.corners, records.main.slant, records.main.lRect, sheet, 2);
    ExpectSheet(records.paper.backCorners, records.paper.backSlant, records.paper.lBackRect, sheet, 2);
    Release(detect, records);
  }
}

TEST_F(VyrPixSlant, RevisionsMoveTheEdgesAndCutOffLinesTheLines) {
  scansim::SlantedSheet sheet = Sheet(0);
  // The unrevised run is the baseline. Comparing against it rather than the true corners cancels
  // the detection's own error, so a tolerance of one pixel is enough.
  SlantRecords plain;
  ASSERT_EQ(Feed(detect, plain, sheet.image, 100), VYRPIX_OK);
  Release(detect, plain);
  SlantRecords revised;
  revised.detect.lFrontRevise[0] = 10;  // top out by 10
  revised.detect.lFrontRevise[1] = -5;  // left in by 5
  revised.sensor.dwCutOffsetLines = 30;
  ASSERT_EQ(Feed(detect, revised, sheet.image, 100), VYRPIX_OK);
  Release(detect, revised);
  // Both shifts lower y: 10 for the top moved outwards and 30 for the cut-off lines, 40 in all.
  EXPECT_NEAR(revised.main.corners.leftTop.y, plain.main.corners.leftTop.y - 10 - 30, 1);
  EXPECT_NEAR(revised.main.corners.rightTop.y, plain.main.corners.rightTop.y - 10 - 30, 1);
  // A negative revision moves the edge inwards, so the left edge goes right by 5. The cut-off
  // lines leave x alone.
  EXPECT_NEAR(revised.main.corners.leftTop.x, plain.main.corners.leftTop.x + 5, 1);
  // The right and bottom edges have no revision, so x stays and y moves by the 30 cut-off lines
  // only.
  EXPECT_NEAR(revised.main.corners.rightBottom.x, plain.main.corners.rightBottom.x, 1);
  EXPECT_NEAR(revised.main.corners.rightBottom.y, plain.main.corners.rightBottom.y - 30, 1);
}

TEST_F(VyrPixSlant, APageWithoutPaperIsTheWholeImage) {
  scansim::SheetImage backing = scansim::MakePlainSheet(600, 400, false, 300, scansim::Gray(20));
  SlantRecords records;
  ASSERT_EQ(Feed(detect, records, backing, 100), VYRPIX_OK);
  Release(detect, records);
  EXPECT_EQ(records.main.lRect[0], 0);
  EXPECT_EQ(records.main.lRect[1], 0);
  // Width and height of the image, as in a rectangle found around paper.
  EXPECT_EQ(records.main.lRect[2], 600);
  EXPECT_EQ(records.main.lRect[3], 400);
  // The corner lies one past the last pixel, so it equals the size: 600, not 599.
  EXPECT_EQ(records.main.corners.rightBottom.x, 600);
  EXPECT_EQ(records.main.corners.rightBottom.y, 400);
  // The slant vector is the whole top edge, level: 600 across and 0 down.
  EXPECT_EQ(records.main.slant.x, 600);
  EXPECT_EQ(records.main.slant.y, 0);
}

TEST_F(VyrPixSlant, RefusesBrokenRecordsAndWritesNothing) {
  // A library object of its own, apart from the fixture's, so the count at the end covers only the
  // handles made in this test.
  pixtest::PixFaultLibrary fault;  // counts the live handles
  // Hides the fixture's `detect` on purpose: calls through that one would not reach the library
  // whose handles are counted.
  const PFN_DetectSlantAndSizeEx detect = fault.Bind<PFN_DetectSlantAndSizeEx>("DetectSlantAndSizeEx");
  scansim::SlantedSheet sheet = Sheet(1);
  VYRPIXIMAGEINFO whole = pixtest::RecordOf(sheet.image);
  // One pixel wider than the page set for the handle, the smallest mismatch a band can have.
  scansim::SheetImage wide = scansim::MakePlainSheet(sheet.image.width + 1, 10, false, 300, scansim::Gray(20));
  VYRPIXIMAGEINFO wideRecord = pixtest::RecordOf(wide);
  const struct {
    const char* what;
    uint32_t mode;
    // Breaks one thing in records that were good for the set-image call, so the expected code can
    // only come from that change.
    void (*spoil)(SlantRecords&);
    bool wideBand;
    uint32_t code;
  } cases[] = {
      {"main record short", kVyrPixSlantPage, [](SlantRecords& r) { r.main.cbSize = 100; }, false,
       VYRPIX_E_RECORD_SIZE},
      {"sensor record short", kVyrPixSlantPage, [](SlantRecords& r) { r.sensor.cbSize = 28; }, false,
       VYRPIX_E_RECORD_SIZE},
      {"detect record short", kVyrPixSlantPage, [](SlantRecords& r) { r.detect.cbSize = 116; }, false,
       VYRPIX_E_RECORD_SIZE},
      {"no paper record", kVyrPixSlantPage, [](SlantRecords& r) { r.main.lpPaper = nullptr; }, false, VYRPIX_E_NULL},
      {"threshold past 255", kVyrPixSlantPage, [](SlantRecords& r) { r.detect.lBackgroundThreshold[0] = 300; },
       false, VYRPIX_E_PARAMETER},
      {"unknown mode", 9, [](SlantRecords&) {}, false, VYRPIX_E_MODE},
      {"made-up handle", kVyrPixSlantResult, [](SlantRecords& r) { r.main.ullHandle = 0x1234; }, false,
       VYRPIX_E_HANDLE},
      {"band wider than the image", kVyrPixSlantFirstBand, [](SlantRecords&) {}, true, VYRPIX_E_GEOMETRY},
      {"duplex without the back", kVyrPixSlantPage, [](SlantRecords& r) { r.paper.dwDuplex = 1; }, false,
       VYRPIX_E_NULL},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    SlantRecords records;
    records.main.dwMode = kVyrPixSlantSetImage;
    ASSERT_EQ(detect(&whole, &records.main), VYRPIX_OK);
    // Kept aside because the made-up handle case overwrites the one in the record.
    const uint64_t handle = records.main.ullHandle;
    test.spoil(records);
    records.main.dwMode = test.mode;
    // Taken after the spoiling and the mode change, so any later difference was written by the
    // refused call.
    const VYRPIXSLANTSIZE before = records.main;
    const VYRPIXSLANTPAPER paperBefore = records.paper;
    EXPECT_EQ(detect(test.wideBand ? &wideRecord : &whole, &records.main), test.code);
    EXPECT_EQ(std::memcmp(&before, &records.main, sizeof(before)), 0);
    EXPECT_EQ(std::memcmp(&paperBefore, &records.paper, sizeof(paperBefore)), 0);
    // Releases through fresh records, as the spoiled ones could be refused again. That the release
    // succeeds also shows the handle outlived the refused call.
    SlantRecords release;
    release.main.ullHandle = handle;
    Release(detect, release);
  }
  // No handle may be left, neither from the set-image calls nor from a call that was refused.
  EXPECT_EQ(fault.LiveCorrectionHandles(3), 0);
}

// ------------------------------------------------------------ cover open

TEST_F(VyrPixSlant, CoverOpenTakesTheLampLightOff) {
  for (bool colour : {false, true}) {
    SCOPED_TRACE(colour);
    scansim::SlantedSheetSpec spec;
    spec.imageWidth = 600;
    spec.imageHeight = 800;
    spec.paperWidth = 400;
    spec.paperLength = 500;
    spec.centreX = 300;
    spec.centreY = 400;
    // Leaves room for the lamp: its brightest value is 60 + 14 = 74, so paper of 180 reaches 254
    // and is not clipped at 255. Clipped light could not be taken off again.
    spec.paper = 180;
    spec.colour = colour;
    // Kept as the expected result; the light is added to a copy.
    const scansim::SheetImage lampFree = scansim::MakeSlantedSheet(spec).image;
    // A smooth lamp field at a quarter of the size, brightest at the top.
    scansim::SheetImage lamp = scansim::MakePlainSheet(150, 200, false, 75, scansim::Gray(0));
    for (uint32_t y = 0; y < lamp.height; ++y) {
      // The values run from 11 at the bottom left to 74 at the top right, so the unsigned
      // subtraction does not wrap and the cast loses nothing.
      for (uint32_t x = 0; x < lamp.width; ++x) lamp.pixels[y * lamp.width + x] = static_cast<uint8_t>(60 - y / 4 + x / 10);
    }
    scansim::SheetImage scanned = lampFree;
    for (uint32_t y = 0; y < scanned.height; ++y) {
      for (uint32_t x = 0; x < scanned.width; ++x) {
        // The lamp as the quarter-size field sampled at the pixel's centre.
        const double lx = std::clamp((x + 0.5) / 4 - 0.5, 0.0, 149.0), ly = std::clamp((y + 0.5) / 4 - 0.5, 0.0, 199.0);
        // For column 4, lx is 4.5 / 4 - 0.5 = 0.625, so the light is mixed from lamp columns 0 and
        // 1 with weight 0.625 on the second.
        const uint32_t x0 = static_cast<uint32_t>(lx), y0 = static_cast<uint32_t>(ly);
        // Keeps the neighbour inside the field. At the last column or line the weight of the
        // neighbour is 0 anyway.
        const uint32_t x1 = std::min(x0 + 1, 149u), y1 = std::min(y0 + 1, 199u);
        const double fx = lx - x0, fy = ly - y0;
        auto at = [&](uint32_t px, uint32_t py) { return static_cast<double>(lamp.pixels[py * 150 + px]); };
        const double light = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                             (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        // The lamp image is gray, so a colour pixel gets the same light on each of its samples.
        for (uint32_t c = 0; c < scanned.samplesPerPixel; ++c) {
          uint8_t& s = scanned.pixels[(uint64_t{y} * scanned.width + x) * scanned.samplesPerPixel + c];
          // Limited before the cast, which would not saturate. The cast drops the fraction, so up
          // to one level is already lost here.
          s = static_cast<uint8_t>(std::min(255.0, s + light));
        }
      }
    }
    VYRPIXIMAGEINFO lampRecord = pixtest::RecordOf(lamp);
    VYRPIXCOVEROPEN record;
    // The record repeats the size of the lamp image, and the two must agree; the last case of this
    // test breaks that with a width of 151.
    record.dwLampOffWidth = lamp.width;
    record.dwLampOffHeight = lamp.height;
    record.dwLampOffXResolution = 75;
    record.lpLampOff = &lampRecord;
    VYRPIXIMAGEINFO image = pixtest::RecordOf(scanned);
    // Corrects in place: the image record points into `scanned`, which is compared with the
    // lamp-free page next.
    ASSERT_EQ(detect(&image, &record), VYRPIX_OK);
    uint32_t worst = 0;
    for (size_t i = 0; i < scanned.pixels.size(); ++i) {
      worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(scanned.pixels[i] - lampFree.pixels[i])));
    }
    // Two levels allow for the fraction cut off when the light was added and for rounding in the
    // correction.
    EXPECT_LE(worst, 2u);
    record.dwMode = kVyrPixSlantRelease;
    // The release must succeed without pixel data.
    image.lpData = nullptr;
    EXPECT_EQ(detect(&image, &record), VYRPIX_OK);
    // A lamp-off size other than its image's is refused, the page untouched.
    const std::vector<uint8_t> kept = scanned.pixels;
    record.dwMode = kVyrPixSlantPage;
    record.dwLampOffWidth = 151;
    // Made anew because the data pointer was cleared for the release.
    image = pixtest::RecordOf(scanned);
    EXPECT_EQ(detect(&image, &record), VYRPIX_E_PARAMETER);
    EXPECT_EQ(scanned.pixels, kept);
  }
}

// ------------------------------------------------------------ rotation

// The straight sheet the slanted one should turn into: the same paper at
// (0, 0) of an image of its own size.
scansim::SheetImage StraightSheet(bool colour, uint32_t extraWidth = 0) {
  static std::map<std::pair<bool, uint32_t>, scansim::SheetImage> made;
  const auto key = std::pair{colour, extraWidth};
  if (made.count(key) != 0) return made.at(key);
  scansim::SlantedSheetSpec spec;
  // With no extra width the image is exactly the paper, 2000 x 2800. Extra width goes to the left:
  // with 200 the centre is at 1200 and the paper covers columns 200 to 2199.
  spec.imageWidth = 2000 + extraWidth;
  spec.imageHeight = 2800;
  spec.centreX = extraWidth + 1000;
  spec.centreY = 1400;
  spec.colour = colour;
  spec.backingNoise = 0;
  return made.emplace(key, scansim::MakeSlantedSheet(spec).image).first->second;
}

// Builds the record a caller would fill from a detection, but from the true corners, so the
// rotation tests do not depend on how well detection works. `width` and `height` are the
// destination's size and may be wider than the paper.
ROTATEIMAGEINFO RotationOf(const scansim::SlantedSheet& sheet, uint32_t width, uint32_t height) {
  ROTATEIMAGEINFO record;
  auto point = [](const scansim::SheetPoint& p) {
    return VYRPIXPOINT{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
  };
  record.leftTop = point(sheet.leftTop);
  record.rightTop = point(sheet.rightTop);
  record.leftBottom = point(sheet.leftBottom);
  record.rightBottom = point(sheet.rightBottom);
  // Taken from the rounded corners, so the slant and the corners agree with each other.
  record.slant = {record.rightTop.x - record.leftTop.x, record.rightTop.y - record.leftTop.y};
  record.dwBitsPerPixel = 8 * sheet.image.samplesPerPixel;
  record.dwWidth = sheet.image.width;
  record.dwPaperWidth = width;
  record.dwPaperHeight = height;
  record.byPrecise = 1;
  record.dwFill = VyrPixColor(20, 20, 20);
  return record;
}

// The mean difference of two images over columns [left, right) and lines
// [top, bottom).
double MeanDifference(const scansim::SheetImage& a, const scansim::SheetImage& b, uint32_t left, uint32_t right,
                      uint32_t top, uint32_t bottom) {
  // Counts samples, not pixels, so a colour pixel adds three. Both images must have the same
  // samples per pixel, and the area must not be empty, as the sum is divided by the count.
  double sum = 0;
  uint64_t count = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left * a.samplesPerPixel; x < right * a.samplesPerPixel; ++x) {
      sum += std::abs(a.Line(y)[x] - b.Line(y)[x]);
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

TEST_F(VyrPixSlant, PaperSizeIsTheMeanOfOppositeEdges) {
  for (double degrees : {-5.0, 0.5, 3.0}) {
    const scansim::SlantedSheet sheet = Sheet(degrees);
    // The paper size goes in as 0 x 0, so the values checked can only come from the call.
    ROTATEIMAGEINFO record = RotationOf(sheet, 0, 0);
    ASSERT_EQ(paperSize(&record), VYRPIX_OK);
    EXPECT_NEAR(record.dwPaperWidth, 2000, 1);
    EXPECT_NEAR(record.dwPaperHeight, 2800, 1);
  }
  // An edge of 70000 pixels is refused and the paper size stays 0.
  ROTATEIMAGEINFO huge;
  huge.rightTop = {70000, 0};
  huge.rightBottom = {70000, 100};
  huge.leftBottom = {0, 100};
  EXPECT_EQ(paperSize(&huge), VYRPIX_E_GEOMETRY);
  EXPECT_EQ(huge.dwPaperWidth, 0u);
  // The corners are still too far apart, yet the code changes: the record's size is checked before
  // its geometry.
  huge.cbSize = 160;
  EXPECT_EQ(paperSize(&huge), VYRPIX_E_RECORD_SIZE);
}

TEST_F(VyrPixSlant, TurnsASlantedPageOntoTheStraightSheet) {
  // Each angle in one form: the turn is the same code for both depths.
  const std::pair<double, bool> turns[] = {{-5.0, false}, {1.5, true}, {3.0, false}};
  for (const auto& [degrees, colour] : turns) {
    {
      SCOPED_TRACE(testing::Message() << degrees << " degrees, colour " << colour);
      scansim::SlantedSheet sheet = Sheet(degrees, colour);
      const scansim::SheetImage straight = StraightSheet(colour);
      // Starts black, so destination pixels the turn leaves unwritten raise the difference from
      // the light sheet.
      scansim::SheetImage turned = scansim::MakePlainSheet(2000, 2800, colour, 300, scansim::Gray(0));
      VYRPIXIMAGEINFO source = pixtest::RecordOf(sheet.image), destination = pixtest::RecordOf(turned);
      VYRPIXROTATEEXTENDED extended;
      ROTATEIMAGEINFO record = RotationOf(sheet, 2000, 2800);
      record.dwFlags = kVyrPixRotateExtendedFlags;
      record.lpExtended = &extended;
      ASSERT_EQ(rotate(&source, &destination, &record), VYRPIX_OK);
      // Leaves out three pixels along the borders, where rounded corners and interpolation can mix
      // in the backing.
      EXPECT_LT(MeanDifference(turned, straight, 3, 1997, 3, 2797), 2.0);
      // Rounding can shift the two ends of the 2000-pixel top edge by a pixel against each other,
      // about 0.0005 radians, so 0.001 leaves some room.
      EXPECT_NEAR(extended.dRadian, degrees * std::numbers::pi / 180, 0.001);
      EXPECT_EQ(record.leftTopAfter.x, 0);
      EXPECT_EQ(record.leftTopAfter.y, 0);
      // The record's corners are whole pixels: the turn's angle is theirs.
      EXPECT_NEAR(record.rightBottomAfter.x, 2000, 2);
      EXPECT_NEAR(record.rightBottomAfter.y, 2800, 2);
      EXPECT_NEAR(record.slantAfter.x, 2000, 1);
      // Exactly 0, unlike the lengths: after the turn the top edge is level.
      EXPECT_EQ(record.slantAfter.y, 0);
    }
  }
}

TEST_F(VyrPixSlant, TurnsAboutTheRightTopCornerAndSamplesNearestWhenAsked) {
  scansim::SlantedSheet sheet = Sheet(2);
  // A destination 200 pixels wider than the paper: the paper ends at its
  // right edge, the fill is on its left.
  const scansim::SheetImage straight = StraightSheet(false, 200);
  scansim::SheetImage turned = scansim::MakePlainSheet(2200, 2800, false, 300, scansim::Gray(0));
  VYRPIXIMAGEINFO source = pixtest::RecordOf(sheet.image), destination = pixtest::RecordOf(turned);
  // The width here is the destination's 2200, not the paper's 2000, because a destination that
  // differs from the record's size is refused.
  ROTATEIMAGEINFO record = RotationOf(sheet, 2200, 2800);
  record.byBase = kVyrPixBaseRightTop;
  ASSERT_EQ(rotate(&source, &destination, &record), VYRPIX_OK);
  // Starts at column 203, past the 200 columns of fill and the same three-pixel border as on the
  // other sides.
  EXPECT_LT(MeanDifference(turned, straight, 203, 2197, 3, 2797), 2.0);
  EXPECT_NEAR(record.rightTopAfter.x, 2200, 1);
  EXPECT_NEAR(record.leftTopAfter.x, 200, 1);
  record.byPrecise = 0;
  record.byBase = kVyrPixBaseRightTop;
  ASSERT_EQ(rotate(&source, &destination, &record), VYRPIX_OK);
  // Nearest sampling places edges and text only to the whole pixel, so a larger mean is accepted
  // than with interpolation.
  EXPECT_LT(MeanDifference(turned, straight, 203, 2197, 3, 2797), 3.0);
}

TEST_F(VyrPixSlant, RotationRefusesBrokenRecordsAndWritesNothing) {
  scansim::SlantedSheet sheet = Sheet(1);
  scansim::SheetImage turned = scansim::MakePlainSheet(2000, 2800, false, 300, scansim::Gray(7));
  const std::vector<uint8_t> untouched = turned.pixels;
  // Serves the depth case only: a colour destination for a gray source.
  scansim::SheetImage colourTurned = scansim::MakePlainSheet(2000, 2800, true, 300, scansim::Gray(7));
  const struct {
    const char* what;
    // Gets the rotation record and the destination's image record; the source stays good in every
    // case.
    void (*spoil)(ROTATEIMAGEINFO&, VYRPIXIMAGEINFO&);
    bool colourDestination;
    uint32_t code;
  } cases[] = {
      {"record short", [](ROTATEIMAGEINFO& r, VYRPIXIMAGEINFO&) { r.cbSize = 152; }, false, VYRPIX_E_RECORD_SIZE},
      {"bits not the source's", [](ROTATEIMAGEINFO& r, VYRPIXIMAGEINFO&) { r.dwBitsPerPixel = 24; }, false,
       VYRPIX_E_PARAMETER},
      {"destination size not the record's", [](ROTATEIMAGEINFO& r, VYRPIXIMAGEINFO&) { r.dwPaperHeight = 2900; },
       false, VYRPIX_E_GEOMETRY},
      {"corner far outside", [](ROTATEIMAGEINFO& r, VYRPIXIMAGEINFO&) { r.rightBottom = {90000, 3000}; }, false,
       VYRPIX_E_PARAMETER},
      {"no top edge", [](ROTATEIMAGEINFO& r, VYRPIXIMAGEINFO&) { r.rightTop = r.leftTop; }, false,
       VYRPIX_E_PARAMETER},
      {"extended without its record", [](ROTATEIMAGEINFO& r, VYRPIXIMAGEINFO&) { r.dwFlags = 5; }, false,
       VYRPIX_E_NULL},
      {"depth of the destination", [](ROTATEIMAGEINFO&, VYRPIXIMAGEINFO&) {}, true, VYRPIX_E_FORMAT},
      {"destination short of its lines", [](ROTATEIMAGEINFO&, VYRPIXIMAGEINFO& d) { d.ullDataSize -= 1; }, false,
       VYRPIX_E_GEOMETRY},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    VYRPIXIMAGEINFO source = pixtest::RecordOf(sheet.image);
    VYRPIXIMAGEINFO destination = pixtest::RecordOf(test.colourDestination ? colourTurned : turned);
    ROTATEIMAGEINFO record = RotationOf(sheet, 2000, 2800);
    test.spoil(record, destination);
    // Taken after the spoiling, so the comparison shows only what the refused call wrote.
    const ROTATEIMAGEINFO before = record;
    EXPECT_EQ(rotate(&source, &destination, &record), test.code);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof(record)), 0);
    EXPECT_EQ(turned.pixels, untouched);
  }
}

#ifdef VYR_TEST_HAVE_LEPTONICA
// Turned about the page's centre, our turn and leptonica's agree inside the
// page: the same direction and nearly the same levels.
TEST_F(VyrPixSlant, TurnsAsLeptonicaDoes) {
  const double degrees = 1.5, a = degrees * std::numbers::pi / 180;
  scansim::SlantedSheet sheet = Sheet(degrees);
  const uint32_t w = sheet.image.width, h = sheet.image.height;
  PIX* source = pixCreate(static_cast<l_int32>(w), static_cast<l_int32>(h), 8);
  // Set pixel by pixel because leptonica packs samples into 32-bit words in its own order, so the
  // lines cannot simply be copied across.
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) pixSetPixel(source, static_cast<l_int32>(x), static_cast<l_int32>(y), sheet.image.Line(y)[x]);
  }
  // leptonica turns clockwise for a positive angle; the page is turned back.
  PIX* oracle = pixRotateAMGray(source, static_cast<l_float32>(-a), 20);
  // The whole image's quad turned by the slant about its centre.
  const double cx = w / 2.0, cy = h / 2.0;
  // Turns an offset from the page's centre by the slant and gives the whole-pixel position. The
  // four page corners put through it form a quad whose upright turn is a turn of the page about
  // its centre.
  auto corner = [&](double u, double v) {
    return VYRPIXPOINT{static_cast<int32_t>(std::lround(cx + u * std::cos(a) - v * std::sin(a))),
                       static_cast<int32_t>(std::lround(cy + u * std::sin(a) + v * std::cos(a)))};
  };
  scansim::SheetImage turned = scansim::MakePlainSheet(w, h, false, 300, scansim::Gray(0));
  // Supplies the sizes, depth and fill. The corners are replaced below, while the slant stays that
  // of the sheet's top edge, which runs at the same angle.
  ROTATEIMAGEINFO record = RotationOf(sheet, w, h);
  record.leftTop = corner(-cx, -cy);
  record.rightTop = corner(cx, -cy);
  record.leftBottom = corner(-cx, cy);
  record.rightBottom = corner(cx, cy);
  VYRPIXIMAGEINFO from = pixtest::RecordOf(sheet.image), to = pixtest::RecordOf(turned);
  ASSERT_EQ(rotate(&from, &to, &record), VYRPIX_OK);
  double sum = 0;
  uint64_t count = 0;
  // Skips 200 pixels on each side, where the turn brings in fill from beyond the page and the two
  // need not agree.
  for (uint32_t y = 200; y < h - 200; ++y) {
    for (uint32_t x = 200; x < w - 200; ++x) {
      l_uint32 value = 0;
      pixGetPixel(oracle, static_cast<l_int32>(x), static_cast<l_int32>(y), &value);
      sum += std::abs(static_cast<int>(value) - turned.Line(y)[x]);
      ++count;
    }
  }
  EXPECT_LT(sum / static_cast<double>(count), 1.5);
  // pixDestroy takes the pointer's address and sets the pointer to null.
  pixDestroy(&oracle);
  pixDestroy(&source);
}
#endif

}  // namespace

namespace {

// The turn's fast interior kernel gives the reference loop's bytes, for
// turns that leave the source on every side, in gray and colour.
TEST(TurnKernel, GivesTheReferenceLoopsBytes) {
  for (uint32_t channels : {1u, 3u}) {
    // Odd sizes with no padding between lines: the stride set below is the width times the
    // channels.
    std::vector<uint8_t> source(uint64_t{301} * 257 * channels);
    uint32_t random = 12345;
    // A linear congruential generator with a fixed start, so a failure repeats. The top byte is
    // used because the low bits of such a generator have short periods.
    for (uint8_t& b : source) b = static_cast<uint8_t>((random = random * 1664525u + 1013904223u) >> 24);
    vyrrt::RasterView from;
    from.data = source.data();
    from.width = 301;
    from.height = 257;
    from.stride = 301 * channels;
    from.channels = channels;
    from.bits = 8;
    for (double degrees : {-7.0, -0.3, 0.0, 2.5, 45.0}) {
      for (double originX : {-20.0, 0.0, 13.7}) {
        SCOPED_TRACE(testing::Message() << channels << " channels, " << degrees << " degrees, origin " << originX);
        vyrrt::TurnMap map;
        map.cosine = std::cos(degrees * std::numbers::pi / 180);
        map.sine = std::sin(degrees * std::numbers::pi / 180);
        map.originX = originX;
        // Moves the origin the other way down the page, by 10 lines for -20 and by -6.85 for 13.7,
        // so fractional starts are covered on both axes.
        map.originY = -originX / 2;
        // The buffers start with different bytes, 0 and 1, so a byte that neither kernel writes
        // makes the comparison fail.
        std::vector<uint8_t> fast(uint64_t{320} * 270 * channels), reference(fast.size(), 1);
        // Copies channels and bits from the source view. The destination is larger than the
        // source, so even at 0 degrees with origin 0 the columns from 301 on lie outside it.
        vyrrt::RasterView to = from;
        to.width = 320;
        to.height = 270;
        to.stride = 320 * channels;
        to.data = fast.data();
        vyrrt::TurnRaster(from, to, map, vyrrt::Sampling::Bilinear, 0x405060);
        // Only the buffer changes between the two calls, so a difference can come from the kernel
        // alone.
        to.data = reference.data();
        vyrrt::TurnRaster(from, to, map, vyrrt::Sampling::Bilinear, 0x405060, vyrrt::TurnKernel::Reference);
        EXPECT_EQ(fast, reference);
      }
    }
  }
}

}  // namespace
