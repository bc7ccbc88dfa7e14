// The warp correction of the image-processing library, through its entry
// points: the warp gamma of a backing reference, the contour of a bowed
// page (its paper columns, highest top and median length), the page made
// straight (edges and text lines within 2 pixels of the flat page), the
// background and the caller's top lines, the plane-ordered layout alike,
// the handles of each kind refused for another and none left behind, and
// every refusal writing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/WarpTestSupport.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

using namespace pixtest;
using warptest::WorstShift;

// Corrected puts this level in all three colour values, so a single byte of the output can be
// checked for background in gray and colour alike.
constexpr uint8_t kBackground = 16;

// A plane-ordered copy of a pixel-ordered colour sheet: each line a red, a
// green and a blue plane line.
std::vector<uint8_t> PlaneOrdered(const scansim::SheetImage& sheet) {
  // Expects three samples per pixel; a gray sheet would be read past the end of its lines. The
  // total size does not change, as the two layouts hold the same samples in another order.
  std::vector<uint8_t> planes(sheet.pixels.size());
  for (uint32_t y = 0; y < sheet.height; ++y) {
    const uint8_t* line = sheet.Line(y);
    // Widened to 64 bits before the multiplication, so a large sheet cannot overflow the offset.
    uint8_t* out = planes.data() + uint64_t{y} * sheet.BytesPerLine();
    // Plane c starts c * width bytes into the output line. With a width of 4, the green sample of
    // pixel 1 moves from byte 3 * 1 + 1 = 4 to byte 1 * 4 + 1 = 5.
    for (uint32_t x = 0; x < sheet.width; ++x)
      for (uint32_t c = 0; c < 3; ++c) out[c * sheet.width + x] = line[3 * x + c];
  }
  return planes;
}

// Binds the entry points afresh for each test and chains them as a caller must: a gamma from the
// reference, a contour from the gamma, a correction from the contour. The helpers return raw
// handles and release nothing, so each test gives its handles back itself.
class Warp : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in the order they are declared, and the
  // pointers below are bound through it.
  PixModule pix{ShippedLibrary()};
  PFN_IpGetLastError lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
  PFN_InitializeWarpGammaInfo initGamma = pix.Bind<PFN_InitializeWarpGammaInfo>("InitializeWarpGammaInfo");
  PFN_CreateGammaForWarpCorrection createGamma =
      pix.Bind<PFN_CreateGammaForWarpCorrection>("CreateGammaForWarpCorrection");
  PFN_ReleaseGammaForWarpCorrection releaseGamma =
      pix.Bind<PFN_ReleaseGammaForWarpCorrection>("ReleaseGammaForWarpCorrection");
  PFN_InitializeWarpContourInfo initContour = pix.Bind<PFN_InitializeWarpContourInfo>("InitializeWarpContourInfo");
  PFN_DetectContour detect = pix.Bind<PFN_DetectContour>("DetectContour");
  PFN_ReleaseWarpCorrectionHandle releaseContour =
      pix.Bind<PFN_ReleaseWarpCorrectionHandle>("ReleaseWarpCorrectionHandle");
  PFN_CorrectWarp correct = pix.Bind<PFN_CorrectWarp>("CorrectWarp");

  // The record is initialised before the gamma is made from it. Failures are noted with EXPECT,
  // since ASSERT cannot be used in a function that returns a value; after a failure the caller
  // goes on with handle 0. The caller owns the gamma.
  uint64_t GammaOf(scansim::SheetImage& reference) {
    VYRPIXWARPGAMMA record;
    EXPECT_NE(initGamma(&record), 0u);
    VYRPIXIMAGEINFO image = RecordOf(reference);
    const uint64_t gamma = createGamma(&image, &record);
    EXPECT_NE(gamma, 0u);
    return gamma;
  }

  // The contour of `image` against `gamma`, its record written to `record`.
  uint64_t ContourOf(VYRPIXIMAGEINFO image, uint64_t gamma, VYRPIXWARPCONTOUR& record) {
    // Cleared first, so nothing from an earlier detection survives and two records can be compared
    // byte by byte. The gamma goes in before the initialiser runs, which relies on the initialiser
    // leaving that field alone.
    record = VYRPIXWARPCONTOUR{};
    record.ullGamma = gamma;
    EXPECT_NE(initContour(&record), 0u);
    VYRPIXWARPERROR error;
    // A result of 0 means no contour; the error record then supplies the code and text for the
    // failure message.
    const uint64_t contour = detect(&image, &record, &error);
    EXPECT_NE(contour, 0u) << error.lCode << " " << (error.lpText != nullptr ? error.lpText : "");
    return contour;
  }

  // The sheet corrected with its own contour, background filled.
  std::vector<uint8_t> Corrected(scansim::SheetImage& sheet, uint64_t contour, VYRPIXWARPCORRECT* used = nullptr) {
    // Starts at 0, not at the background level of 16, so a pixel that was never written cannot
    // pass for filled background.
    std::vector<uint8_t> out(sheet.pixels.size(), 0);
    VYRPIXIMAGEINFO source = RecordOf(sheet);
    // Copying the source record gives the destination the same size, layout and resolution. The
    // buffer must differ, because a destination lying over its source is refused.
    VYRPIXIMAGEINFO destination = source;
    destination.lpData = out.data();
    VYRPIXWARPCORRECT record;
    record.ullContour = contour;
    record.dwBackground = VyrPixColor(kBackground, kBackground, kBackground);
    EXPECT_EQ(correct(&destination, &source, &record), uint32_t{VYRPIX_OK});
    // Copied after the call, because the library reports the page box it used in the same record.
    if (used != nullptr) *used = record;
    return out;
  }
};

// ------------------------------------------------------------ the warp gamma

TEST_F(Warp, TheGammaIsTheBackingLevelOfEveryColumn) {
  // The streak covers 3 of the 40 lines, so a column's median stays at the backing level. A mean
  // would not: in the middle it would be (37 * 16 + 3 * 250) / 40, about 34, and break the upper
  // bound of 16 below.
  scansim::BowedPage shape;
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 40);
  scansim::FillRect(reference, {0, 10, shape.width, 3}, scansim::Gray(250));  // a streak the median ignores
  VYRPIXWARPGAMMA record;
  ASSERT_NE(initGamma(&record), 0u);
  // The initialiser itself chooses the median; the test sets no statistic.
  EXPECT_EQ(record.dwStatistic, uint32_t{kVyrPixWarpLevelMedian});
  VYRPIXIMAGEINFO image = RecordOf(reference);
  const uint64_t gamma = createGamma(&image, &record);
  ASSERT_NE(gamma, 0u);
  // Creating the gamma writes back to the record: one level for each column of the reference, and
  // their mean.
  EXPECT_EQ(record.dwColumns, shape.width);
  // 16 in the middle, 8 darker at the ends: the mean lies between.
  EXPECT_GT(record.dwMeanLevel, 8u);
  EXPECT_LT(record.dwMeanLevel, 16u);
  EXPECT_NE(releaseGamma(gamma), 0u);
  EXPECT_EQ(releaseGamma(gamma), 0u);  // once only
  // Read straight after the refused second release, so the code belongs to that call.
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_HANDLE});
}

// ------------------------------------------------------------ the contour and the correction

TEST_F(Warp, ABowedPageComesOutStraightInGrayAndInBothColourLayouts) {
  // Both passes run the whole chain with sheets and handles of their own; the colour pass adds the
  // plane-ordered layout.
  for (const bool colour : {false, true}) {
    scansim::BowedPage shape;
    shape.colour = colour;
    scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
    scansim::BowedPage flatShape = shape;
    // With both bows at 0 the same page is drawn flat, which gives the target the corrected page
    // is measured against.
    flatShape.topBow = flatShape.bottomBow = 0;
    const scansim::SheetImage flat = scansim::MakeBowedSheet(flatShape);
    scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
    const uint64_t gamma = GammaOf(reference);

    VYRPIXWARPCONTOUR found;
    const uint64_t contour = ContourOf(RecordOf(bowed), gamma, found);
    ASSERT_NE(contour, 0u);
    EXPECT_NEAR(found.dwFirstColumn, shape.paperLeft, 2) << colour;
    // paperRight lies one past the paper, so the last paper column is paperRight - 1.
    EXPECT_NEAR(found.dwLastColumn, shape.paperRight - 1, 2) << colour;
    EXPECT_NEAR(found.dwHighestTop, shape.paperTop, 1) << colour;
    EXPECT_NEAR(found.dwMedianLength, shape.paperLength, 2) << colour;

    // Plane order finds the same contour.
    if (colour) {
      std::vector<uint8_t> planes = PlaneOrdered(bowed);
      VYRPIXIMAGEINFO lineOrder = RecordOf(bowed);
      lineOrder.lpData = planes.data();
      lineOrder.lRGBOrder = kVyrPixLineOrder;
      // In plane order the line step counts one plane, width bytes, and not the 3 * width of a
      // pixel-ordered line. The data size stays as it was, since three such plane lines take the
      // same room.
      lineOrder.lSync = static_cast<int32_t>(bowed.width);
      VYRPIXWARPCONTOUR again;
      const uint64_t other = ContourOf(lineOrder, gamma, again);
      // Compares the whole record and not just the four measures. That works because both
      // detections used the same gamma and both records were cleared first.
      EXPECT_EQ(std::memcmp(&again, &found, sizeof found), 0);
      EXPECT_NE(releaseContour(other), 0u);
    }

    VYRPIXWARPCORRECT used;
    const std::vector<uint8_t> out = Corrected(bowed, contour, &used);
    EXPECT_EQ(used.dwLeft, found.dwFirstColumn);
    // The box is half open: right is one past the last paper column, and bottom is the highest top
    // plus the median length. The straightened page therefore starts at the highest point of the
    // bowed edge.
    EXPECT_EQ(used.dwRight, found.dwLastColumn + 1);
    EXPECT_EQ(used.dwTop, found.dwHighestTop);
    EXPECT_EQ(used.dwBottom, found.dwHighestTop + found.dwMedianLength);

    // Compared in gray: the green plane of a colour page.
    const auto grayOf = [&](const std::vector<uint8_t>& pixels) {
      // A gray page is already in the form wanted and is returned as a copy.
      if (!colour) return pixels;
      std::vector<uint8_t> gray(pixels.size() / 3);
      // Takes the middle sample of each pixel: bytes 1, 4, 7 and so on.
      for (size_t i = 0; i < gray.size(); ++i) gray[i] = pixels[3 * i + 1];
      return gray;
    };
    scansim::SheetImage flatGray = flat;
    // Has to change along with the pixels: the green plane has one byte per pixel, and with the
    // old count of 3 the line addresses would run past it.
    flatGray.samplesPerPixel = 1;
    flatGray.pixels = grayOf(flat.pixels);
    // Guards the check after it: if the sheet were hardly bowed, a correction that did nothing
    // would also come out within 2 pixels.
    EXPECT_GE(WorstShift(grayOf(bowed.pixels), flatGray, shape), 18) << colour;  // bowed as drawn
    EXPECT_LE(WorstShift(grayOf(out), flatGray, shape), 2) << colour;
    // Outside the paper: the background.
    EXPECT_EQ(out[0], kBackground);
    EXPECT_EQ(out[out.size() - 1], kBackground);
    // Released inside the loop, since the next pass makes a new contour and a new gamma.
    EXPECT_NE(releaseContour(contour), 0u);
    EXPECT_NE(releaseGamma(gamma), 0u);
  }
}

TEST_F(Warp, TheCallersTopLinesAndTheSourceOutsideThePaperAreKeptWhenAsked) {
  scansim::BowedPage shape;
  // Leaves 40 lines below the paper's nominal end, so there is room outside the paper at the foot
  // as well.
  shape.height = 40 + shape.paperTop + shape.paperLength;
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
  const uint64_t gamma = GammaOf(reference);
  VYRPIXWARPCONTOUR found;
  const uint64_t contour = ContourOf(RecordOf(bowed), gamma, found);

  struct Case {
    // Number of lines at the top that belong to the caller and must not be written.
    uint32_t topFill;
    // 1 fills the surroundings of the paper with the background colour, 0 keeps what the source
    // has there.
    uint32_t fillOutside;
    uint32_t untouchedLines;  // lines left as the destination had them
  };
  // Some lines kept, then more lines than the page has, which leaves the whole destination alone,
  // then none kept with the surroundings taken from the source.
  const Case cases[] = {{50, 1, 50}, {50000, 1, shape.height}, {0, 0, 0}};
  for (const Case& test : cases) {
    // The value 77 marks bytes the library has not written; it differs from the fill of 200.
    std::vector<uint8_t> out(bowed.pixels.size(), 77);
    VYRPIXIMAGEINFO source = RecordOf(bowed);
    VYRPIXIMAGEINFO destination = source;
    destination.lpData = out.data();
    VYRPIXWARPCORRECT record;
    record.ullContour = contour;
    // The gray output is expected to hold 200, the first value, and not a blend of the three such
    // as their mean, 66.
    record.dwBackground = VyrPixColor(200, 0, 0);
    record.dwTopFillLines = test.topFill;
    record.dwFillOutside = test.fillOutside;
    ASSERT_EQ(correct(&destination, &source, &record), uint32_t{VYRPIX_OK}) << test.topFill;
    // Counts one byte per pixel, so it holds for a gray sheet. For 50 lines it is 50 * width,
    // which is also the index of the first byte the library may write.
    const size_t kept = size_t{test.untouchedLines} * bowed.width;
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<long>(kept), [](uint8_t v) { return v == 77; }));
    // When the caller keeps all the lines, kept equals the size of the buffer and out[kept] would
    // lie past its end.
    if (test.untouchedLines < shape.height) {
      // The line after the caller's, in the backing's first column.
      const uint8_t expected = test.fillOutside == 1 ? 200 : bowed.Line(test.untouchedLines)[0];
      EXPECT_EQ(out[kept], expected) << test.topFill;
    }
  }
  EXPECT_NE(releaseContour(contour), 0u);
  EXPECT_NE(releaseGamma(gamma), 0u);
}

TEST_F(Warp, APageWithoutPaperHasNoContourAndSaysWhy) {
  scansim::BowedPage shape;
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
  // A second backing reference stands in for the page: it has the right width but no paper that
  // would stand out from the gamma.
  scansim::SheetImage empty = scansim::MakeBackingReference(shape, 200);
  const uint64_t gamma = GammaOf(reference);
  VYRPIXWARPCONTOUR record;
  record.ullGamma = gamma;
  ASSERT_NE(initContour(&record), 0u);
  VYRPIXWARPERROR error;
  VYRPIXIMAGEINFO image = RecordOf(empty);
  EXPECT_EQ(detect(&image, &record, &error), 0u);
  // The error record holds the code as a signed number while the constants are unsigned, hence the
  // cast.
  EXPECT_EQ(error.lCode, static_cast<int32_t>(VYRPIX_E_NO_CONTOUR));
  // Asserted and not just expected, because strlen on a null pointer would bring the whole run
  // down.
  ASSERT_NE(error.lpText, nullptr);
  EXPECT_GT(std::strlen(error.lpText), 0u);
  // The same reason is given twice, in the error record and as the last error. It is read here
  // before another entry point is called.
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_NO_CONTOUR});
  EXPECT_NE(releaseGamma(gamma), 0u);
}

// ------------------------------------------------------------ handles

TEST_F(Warp, AHandleIsRefusedForAnotherKindAndOnceReleased) {
  scansim::BowedPage shape;
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
  const uint64_t gamma = GammaOf(reference);
  VYRPIXWARPCONTOUR found;
  const uint64_t contour = ContourOf(RecordOf(bowed), gamma, found);
  ASSERT_NE(contour, 0u);
  // Both crossed releases must leave the handle alive as well as fail: the contour and the gamma
  // are each released with success further down.
  EXPECT_EQ(releaseContour(gamma), 0u);  // a gamma is no contour
  EXPECT_EQ(releaseGamma(contour), 0u);  // and the other way round
  VYRPIXWARPCONTOUR byContour;
  // The initialiser accepts the record with the wrong kind of handle in it; the refusal comes from
  // the detection.
  byContour.ullGamma = contour;
  ASSERT_NE(initContour(&byContour), 0u);
  VYRPIXIMAGEINFO image = RecordOf(bowed);
  // The error record is optional. With a null pointer the reason is still available from
  // lastError.
  EXPECT_EQ(detect(&image, &byContour, nullptr), 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_HANDLE});

  std::vector<uint8_t> out(bowed.pixels.size(), 5);
  VYRPIXIMAGEINFO destination = image;
  destination.lpData = out.data();
  VYRPIXWARPCORRECT record;
  // First a live handle of the wrong kind, then, after the release, the right kind but no longer
  // alive. Both get the same code.
  record.ullContour = gamma;
  EXPECT_EQ(correct(&destination, &image, &record), uint32_t{VYRPIX_E_HANDLE});
  EXPECT_NE(releaseContour(contour), 0u);
  record.ullContour = contour;
  EXPECT_EQ(correct(&destination, &image, &record), uint32_t{VYRPIX_E_HANDLE});
  // Checked once after both refusals, so neither may have written a byte of the destination.
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 5));
  EXPECT_NE(releaseGamma(gamma), 0u);
}

TEST(WarpHandles, NoHandleOfEitherKindIsLeftBehind) {
  PixFaultLibrary fault;
  PixModule pix(vyrtest::FixtureLibrary("pixfault", "vyrpix.dll"));
  // Counts the live handles of one kind: 1 stands for gammas and 2 for contours, as the counts
  // after each creation show.
  auto live = pix.Bind<int32_t (*)(uint32_t)>("VyrPixLiveCorrectionHandles");
  auto initGamma = pix.Bind<PFN_InitializeWarpGammaInfo>("InitializeWarpGammaInfo");
  auto createGamma = pix.Bind<PFN_CreateGammaForWarpCorrection>("CreateGammaForWarpCorrection");
  auto releaseGamma = pix.Bind<PFN_ReleaseGammaForWarpCorrection>("ReleaseGammaForWarpCorrection");
  auto initContour = pix.Bind<PFN_InitializeWarpContourInfo>("InitializeWarpContourInfo");
  auto detect = pix.Bind<PFN_DetectContour>("DetectContour");
  auto releaseContour = pix.Bind<PFN_ReleaseWarpCorrectionHandle>("ReleaseWarpCorrectionHandle");
  scansim::BowedPage shape;
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);

  VYRPIXWARPGAMMA gammaRecord;
  ASSERT_NE(initGamma(&gammaRecord), 0u);
  VYRPIXIMAGEINFO referenceImage = RecordOf(reference);
  const uint64_t gamma = createGamma(&referenceImage, &gammaRecord);
  // Counted right after the creation, so a handle made twice would show here and not just at the
  // end.
  EXPECT_EQ(live(1), 1);
  VYRPIXWARPCONTOUR record;
  record.ullGamma = gamma;
  ASSERT_NE(initContour(&record), 0u);
  VYRPIXIMAGEINFO image = RecordOf(bowed);
  const uint64_t contour = detect(&image, &record, nullptr);
  EXPECT_EQ(live(2), 1);
  // A failed detection makes none.
  VYRPIXIMAGEINFO empty = RecordOf(reference);
  // The reference used as a page has no paper, so the detection fails; the count of contours must
  // stay at the one found before.
  EXPECT_EQ(detect(&empty, &record, nullptr), 0u);
  EXPECT_EQ(live(2), 1);
  EXPECT_NE(releaseContour(contour), 0u);
  EXPECT_NE(releaseGamma(gamma), 0u);
  // Both counts return to 0, so neither the releases nor the failed detection left a handle
  // behind.
  EXPECT_EQ(live(1), 0);
  EXPECT_EQ(live(2), 0);

  // The watching build keeps the lines the last call was given, and no
  // byte past them.
  auto lastBytes = pix.Bind<uint32_t (*)(const char*, uint8_t*, uint32_t)>("VyrPixLastImageBytes");
  // Two pixels in three planes take 2 * 3 = 6 bytes. The two 99s lie past the line but inside the
  // declared data size of 8.
  std::vector<uint8_t> planes = {1, 2, 3, 4, 5, 6, 99, 99};
  VYRPIXIMAGEINFO line = RecordOf(bowed);
  line.lpData = planes.data();
  line.lWidth = 2;
  line.lHeight = 1;
  line.lSync = 2;
  line.lSpp = 3;
  line.lRGBOrder = kVyrPixLineOrder;
  line.ullDataSize = planes.size();
  // The call is refused, yet its image bytes are still recorded, so no live gamma is needed here.
  EXPECT_EQ(detect(&line, &record, nullptr), 0u);  // the gamma is gone
  std::vector<uint8_t> seen(8, 0);
  ASSERT_EQ(lastBytes("DetectContour", seen.data(), 8), 6u);
  // The last two bytes keep the 0 they started with, which shows that the 99s were not copied even
  // though the buffer had room for them.
  EXPECT_EQ(seen, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
  // An image without lines has no bytes to keep, even though its data pointer and size are still
  // set.
  line.lHeight = 0;
  EXPECT_EQ(detect(&line, &record, nullptr), 0u);
  EXPECT_EQ(lastBytes("DetectContour", nullptr, 0), 0u);
}

// ------------------------------------------------------------ refusals write nothing

struct ContourRefusal {
  // Printed when a check fails, to tell which row of the table it was.
  const char* what;
  uint32_t code;
  // Takes a valid image and a valid record and spoils one thing in them.
  std::function<void(VYRPIXIMAGEINFO&, VYRPIXWARPCONTOUR&)> breakIt;
};

// Each row breaks a single rule, so the code that comes back can be put down to that rule.
// Thresholds 0 and 256 lie just outside the range of an 8-bit level, and a data size one byte
// short is already too small.
const ContourRefusal kContourRefusals[] = {
    {"contour record of 191 bytes", VYRPIX_E_RECORD_SIZE, [](auto&, auto& r) { r.cbSize = 191; }},
    {"threshold 0", VYRPIX_E_PARAMETER, [](auto&, auto& r) { r.dwThreshold = 0; }},
    {"threshold 256", VYRPIX_E_PARAMETER, [](auto&, auto& r) { r.dwThreshold = 256; }},
    {"no run", VYRPIX_E_PARAMETER, [](auto&, auto& r) { r.dwRunLines = 0; }},
    {"median width 0", VYRPIX_E_PARAMETER, [](auto&, auto& r) { r.dwMedianWidth = 0; }},
    {"no gamma", VYRPIX_E_HANDLE, [](auto&, auto& r) { r.ullGamma = 0; }},
    {"16-bit samples", VYRPIX_E_FORMAT, [](auto& i, auto&) { i.lBps = 16; }},
    {"image past its data", VYRPIX_E_GEOMETRY, [](auto& i, auto&) { i.ullDataSize -= 1; }},
    {"plane order, lines short of three planes", VYRPIX_E_GEOMETRY,
     [](auto& i, auto&) {
       i.lRGBOrder = kVyrPixLineOrder;
       // One byte less than a plane line needs. The image must be a colour one for this row, which
       // is why the test draws its page in colour.
       i.lSync = i.lWidth - 1;
     }},
    {"resolution 0", VYRPIX_E_PARAMETER, [](auto& i, auto&) { i.lXResolution = 0; }},
};

TEST_F(Warp, EveryRefusedDetectionWritesNothingButItsError) {
  scansim::BowedPage shape;
  shape.colour = true;
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
  const uint64_t gamma = GammaOf(reference);
  for (const ContourRefusal& refusal : kContourRefusals) {
    VYRPIXWARPCONTOUR record;
    record.ullGamma = gamma;
    // Set up again for each row, as the row before has spoiled its own copy.
    ASSERT_NE(initContour(&record), 0u);
    VYRPIXIMAGEINFO image = RecordOf(bowed);
    refusal.breakIt(image, record);
    // Taken after the row has done its damage, so the comparison shows what the library changed
    // and not what the test did.
    const VYRPIXWARPCONTOUR before = record;
    VYRPIXWARPERROR error;
    EXPECT_EQ(detect(&image, &record, &error), 0u) << refusal.what;
    EXPECT_EQ(error.lCode, static_cast<int32_t>(refusal.code)) << refusal.what;
    EXPECT_EQ(lastError(), refusal.code) << refusal.what;
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << refusal.what;
  }
  EXPECT_NE(releaseGamma(gamma), 0u);
}

struct CorrectionRefusal {
  const char* what;
  uint32_t code;
  // The source comes first here, whereas the library call takes the destination first.
  std::function<void(VYRPIXIMAGEINFO& source, VYRPIXIMAGEINFO& destination, VYRPIXWARPCORRECT&)> breakIt;
};

const CorrectionRefusal kCorrectionRefusals[] = {
    {"record of 60 bytes", VYRPIX_E_RECORD_SIZE, [](auto&, auto&, auto& r) { r.cbSize = 60; }},
    {"fill flag 2", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r) { r.dwFillOutside = 2; }},
    {"report flag 2", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r) { r.dwReportBox = 2; }},
    {"no contour", VYRPIX_E_HANDLE, [](auto&, auto&, auto& r) { r.ullContour = 0; }},
    {"destination of another width", VYRPIX_E_GEOMETRY, [](auto&, auto& d, auto&) { d.lWidth -= 1; }},
    {"source of another width", VYRPIX_E_GEOMETRY,
     [](auto& s, auto& d, auto&) {
       // Both images are narrowed alike, so they still agree with each other and the mismatch left
       // is with the width of the contour.
       s.lWidth -= 1;
       d.lWidth -= 1;
     }},
    {"source shorter than the contour", VYRPIX_E_GEOMETRY,
     [](auto& s, auto& d, auto&) {
       // Shortened together for the same reason: one line less than the page the contour was found
       // on is enough for a refusal.
       s.lHeight -= 1;
       d.lHeight -= 1;
     }},
    {"destination in another layout", VYRPIX_E_GEOMETRY, [](auto&, auto& d, auto&) { d.lSpp = 3; d.lSync *= 3; d.ullDataSize *= 3; }},
    {"destination over the source", VYRPIX_E_PARAMETER, [](auto& s, auto& d, auto&) { d.lpData = s.lpData; }},
};

TEST_F(Warp, EveryRefusedCorrectionWritesNothing) {
  scansim::BowedPage shape;
  scansim::SheetImage reference = scansim::MakeBackingReference(shape, 30);
  scansim::SheetImage bowed = scansim::MakeBowedSheet(shape);
  // Needed above all for the row that lays the destination over the source: a stray write there
  // would land in the sheet and not in the output buffer.
  const std::vector<uint8_t> bowedBefore = bowed.pixels;
  const uint64_t gamma = GammaOf(reference);
  VYRPIXWARPCONTOUR found;
  const uint64_t contour = ContourOf(RecordOf(bowed), gamma, found);
  for (const CorrectionRefusal& refusal : kCorrectionRefusals) {
    // Three times the page, because one row describes a destination with three samples per pixel;
    // its declared size must be backed by real memory.
    std::vector<uint8_t> out(bowed.pixels.size() * 3, 9);
    VYRPIXIMAGEINFO source = RecordOf(bowed);
    // Copied before the row is applied, so a row can change one of the two images and leave the
    // other valid.
    VYRPIXIMAGEINFO destination = source;
    destination.lpData = out.data();
    VYRPIXWARPCORRECT record;
    record.ullContour = contour;
    refusal.breakIt(source, destination, record);
    const VYRPIXWARPCORRECT before = record;
    EXPECT_EQ(correct(&destination, &source, &record), refusal.code) << refusal.what;
    // The correction returns its code directly, and the last error has to agree with it.
    EXPECT_EQ(lastError(), refusal.code) << refusal.what;
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << refusal.what;
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 9)) << refusal.what;
    EXPECT_EQ(bowed.pixels, bowedBefore) << refusal.what;
  }
  EXPECT_NE(releaseContour(contour), 0u);
  EXPECT_NE(releaseGamma(gamma), 0u);
}

}  // namespace
