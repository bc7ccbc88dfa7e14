// The colour-gap correction of the image-processing library, through its
// entry points: the gray bars of a sensor whose red line reads half a line
// ahead come back gray, the same in one call or in bands, upside down and
// through a tone curve and matrix; the band protocol's line counts; the
// handles each page leaves (none); and every refusal writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

using namespace pixtest;

// The sensor of the 300 dpi block: red half a line ahead of green and blue.
constexpr uint32_t kPositions300[3] = {84, 116, 116};
// Worked from the positions above: 116 - 84 = 32, and 32 of 64 parts is half a line. The sheets
// are made with these leads, so they must be kept in step with the positions given to the library.
constexpr int32_t kLead300[3] = {32, 0, 0};  // green's position - each plane's, in 1/64 line
constexpr uint32_t kWidth = 64;
constexpr uint32_t kLines = 400;
// The page divides into four full bands, and the height lists checked below rely on that.
constexpr uint32_t kBand = 100;

// The sRGB matrix the band filter hands over after an sRGB conversion.
constexpr int32_t kSrgbMatrix[9] = {1101, 0, -79, 113, 1092, -182, 259, -372, 1136};

// Taking a reference to an array of three makes the compiler reject a list of any other length.
// The correction depends on the distances from green, not on the positions themselves.
VYRPIXCOLORGAPPARAM Positions(const uint32_t (&positions)[3]) {
  VYRPIXCOLORGAPPARAM parameter;
  parameter.dwRedPosition = positions[0];
  parameter.dwGreenPosition = positions[1];
  parameter.dwBluePosition = positions[2];
  return parameter;
}

// The largest |R - G| and |B - G| of a colour page.
uint32_t WorstGap(const std::vector<uint8_t>& pixels) {
  uint32_t worst = 0;
  // Green is the reference plane, so a perfectly gray page gives 0. The samples are promoted to
  // int before the subtraction, which lets the difference go negative before abs.
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(pixels[i] - pixels[i + 1])));
    worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(pixels[i + 2] - pixels[i + 1])));
  }
  return worst;
}

// The data size is exactly three bytes a pixel with no padding, so a case that takes one byte away
// already makes the record too small for its lines. The caller keeps ownership of the pixels.
VYRPIXIMAGEINFO ColourRecord(uint8_t* data, uint32_t width, uint32_t lines) {
  VYRPIXIMAGEINFO record;
  record.lpData = data;
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(lines);
  record.lSync = static_cast<int32_t>(3 * width);
  record.ullDataSize = uint64_t{3} * width * lines;
  record.lBps = 8;
  record.lSpp = 3;
  record.lXResolution = record.lYResolution = 300;
  return record;
}

// The module comes first because the entry points are bound through it. The two helpers also check
// the protocol on each call, so tests that use them cover success codes and handle clean-up
// without repeating the checks.
class ColorGap : public ::testing::Test {
 protected:
  PixModule pix{ShippedLibrary()};
  PFN_IpGetLastError lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
  PFN_ColorGapCorrect correct = pix.Bind<PFN_ColorGapCorrect>("ColorGapCorrect");
  PFN_ReleaseColorGapHandle release = pix.Bind<PFN_ReleaseColorGapHandle>("ReleaseColorGapHandle");

  // The whole page in one call, in place.
  std::vector<uint8_t> Whole(std::vector<uint8_t> pixels, uint32_t width, VYRPIXCOLORGAP record) {
    const auto lines = static_cast<uint32_t>(pixels.size() / (3 * width));
    VYRPIXIMAGEINFO image = ColourRecord(pixels.data(), width, lines);
    // A final call that starts without a handle is a complete page, so all lines come back at once
    // and no handle may remain in the record.
    record.byFinal = 1;
    EXPECT_EQ(correct(&image, &image, &record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(image.lHeight, static_cast<int32_t>(lines));
    EXPECT_EQ(record.ullHandle, 0u);
    return pixels;
  }

  // The page in bands as the band filter gives them: each band corrected in
  // place, the last one into a new image that holds the lines held back.
  // `heights` collects what each call gave back.
  std::vector<uint8_t> Banded(const std::vector<uint8_t>& pixels, uint32_t width, VYRPIXCOLORGAP record,
                              uint32_t band, std::vector<int32_t>* heights = nullptr) {
    const size_t lineBytes = size_t{3} * width;
    const auto lines = static_cast<uint32_t>(pixels.size() / lineBytes);
    std::vector<uint8_t> out;
    for (uint32_t first = 0; first < lines; first += band) {
      const uint32_t count = std::min(band, lines - first);
      // Each band gets its own copy because the correction overwrites its source, while the
      // caller's page has to stay intact for comparison. The last band may be shorter: 120 lines
      // in bands of 37 end with 9.
      std::vector<uint8_t> bytes(pixels.begin() + static_cast<long>(first * lineBytes),
                                 pixels.begin() + static_cast<long>((first + count) * lineBytes));
      VYRPIXIMAGEINFO source = ColourRecord(bytes.data(), width, count);
      const bool last = first + count == lines;
      // The record carries the handle and the number of held lines from one call to the next, so
      // the same record must go through the bands of a page in order.
      record.byFinal = last ? 1 : 0;
      std::vector<uint8_t> tall;
      VYRPIXIMAGEINFO destination = source;
      if (last) {
        // The last call returns its own lines and those still held, which would not fit into the
        // band. For 100 lines with 2 held, the destination needs room for 102.
        tall.resize((count + record.dwHeldLines) * lineBytes);
        destination = ColourRecord(tall.data(), width, count + record.dwHeldLines);
      }
      EXPECT_EQ(correct(&destination, &source, &record), uint32_t{VYRPIX_OK}) << "band at " << first;
      if (heights != nullptr) heights->push_back(destination.lHeight);
      // The call sets the destination height to the lines it gave back, so that height, and not
      // the number of lines sent in, decides how much is appended.
      out.insert(out.end(), destination.lpData, destination.lpData + destination.lHeight * lineBytes);
    }
    EXPECT_EQ(record.ullHandle, 0u);
    return out;
  }
};

// The address of the parameter block is stored, so callers must pass a named block that outlives
// the record; a temporary would leave the pointer dangling.
VYRPIXCOLORGAP RecordFor(const VYRPIXCOLORGAPPARAM& parameter) {
  VYRPIXCOLORGAP record;
  record.pParameter = &parameter;
  return record;
}

// ------------------------------------------------------------ the bars come back gray

TEST_F(ColorGap, TheRedLineHalfALineAheadIsBroughtBackInOneCallAndInBands) {
  const scansim::SheetImage sheet = scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, kLead300);
  // The uncorrected sheet must show a clear gap first. Without this the check after the correction
  // would also pass on a page that had been gray all along.
  ASSERT_GE(WorstGap(sheet.pixels), 60u);
  const VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
  const std::vector<uint8_t> whole = Whole(sheet.pixels, kWidth, RecordFor(parameter));
  EXPECT_LE(WorstGap(whole), 3u);
  std::vector<int32_t> heights;
  // Bands must match the single call byte for byte, seams included. The first call keeps two lines
  // back, the middle ones return as many as they take, and the last makes up the total of 400.
  EXPECT_EQ(Banded(sheet.pixels, kWidth, RecordFor(parameter), kBand, &heights), whole);
  // Two lines held (the reach of half a line is one, plus one).
  EXPECT_EQ(heights, (std::vector<int32_t>{98, 100, 100, 102}));
}

TEST_F(ColorGap, UpsideDownTheOffsetsAreReversed) {
  // Red is moved the other way round, as on a page whose lines run in the opposite direction,
  // while the positions given to the library stay the same.
  const int32_t behind[3] = {-32, 0, 0};
  const scansim::SheetImage sheet = scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, behind);
  const VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
  VYRPIXCOLORGAP record = RecordFor(parameter);
  EXPECT_GE(WorstGap(Whole(sheet.pixels, kWidth, record)), 60u);  // the wrong way round makes it worse
  // Both helpers copy the record, so the flag set here applies to the two calls below and not to
  // the one above.
  record.dwUpsideDown = 1;
  EXPECT_LE(WorstGap(Whole(sheet.pixels, kWidth, record)), 3u);
  EXPECT_LE(WorstGap(Banded(sheet.pixels, kWidth, record, kBand)), 3u);
}

// The page as the band filter has it after its tone steps: the sensor's
// values through the sRGB matrix, then through a tone curve of gamma 2.2.
struct Toned {
  uint8_t curve[256];
  std::vector<uint8_t> pixels;
};

Toned ThroughTone(const std::vector<uint8_t>& sensor) {
  Toned toned;
  // The curve keeps 0 and 255 in place and lifts the values between them, 64 becoming 136 for
  // example. It is not linear, so halfway between two toned values is not the toned value of
  // halfway.
  for (int i = 0; i < 256; ++i) toned.curve[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1 / 2.2)));
  toned.pixels.resize(sensor.size());
  for (size_t i = 0; i < sensor.size(); i += 3) {
    // Each row of the matrix sums to 1022 or 1023, almost 1024, so gray input stays gray to within
    // rounding. That is why the gap between channels is still a fair measure after the matrix.
    for (int row = 0; row < 3; ++row) {
      const double value = (kSrgbMatrix[3 * row] * sensor[i] + kSrgbMatrix[3 * row + 1] * sensor[i + 1] +
                            kSrgbMatrix[3 * row + 2] * sensor[i + 2]) /
                           1024.0;
      // The value is limited before it is used as an index, since the matrix can leave the table's
      // range: pure red of 255 gives 274, and pure blue gives about -20 for the red row.
      toned.pixels[i + row] = toned.curve[std::clamp<long>(std::lround(value), 0, 255)];
    }
  }
  return toned;
}

TEST_F(ColorGap, ThroughAToneCurveAndAMatrixTheBarsComeBackAsTheyWere) {
  const scansim::SheetImage sheet = scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, kLead300);
  const int32_t inStep[3] = {0, 0, 0};
  // The truth is the same sheet without any shift, put through the same tone steps, so what
  // remains different after the correction is the correction's own error.
  const Toned truth = ThroughTone(scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, inStep).pixels);
  const Toned toned = ThroughTone(sheet.pixels);
  ASSERT_GE(WorstGap(toned.pixels), 60u);
  const VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
  VYRPIXCOLORGAP record = RecordFor(parameter);
  // The curve and the matrix tell the library how the samples were made, so it can interpolate the
  // sensor's values instead of the toned ones. The table belongs to the Toned object, which must
  // live as long as the record is used.
  record.pGamma = toned.curve;
  record.dwGammaLength = 256;
  std::copy(std::begin(kSrgbMatrix), std::end(kSrgbMatrix), record.lMatrix);
  record.byMatrixOn = 1;
  const std::vector<uint8_t> whole = Whole(toned.pixels, kWidth, record);
  EXPECT_EQ(Banded(toned.pixels, kWidth, record, kBand), whole);
  EXPECT_LE(WorstGap(whole), 3u);
  uint32_t worst = 0;
  // Gray alone would not be enough: a page could come back gray at the wrong brightness, so each
  // sample is also compared with the unshifted page.
  for (size_t i = 0; i < whole.size(); ++i) worst = std::max<uint32_t>(worst, std::abs(whole[i] - truth.pixels[i]));
  EXPECT_LE(worst, 3u);
  // Interpolating the toned values as they are misses the truth by more.
  VYRPIXCOLORGAP plain = RecordFor(parameter);
  const std::vector<uint8_t> untoned = Whole(toned.pixels, kWidth, plain);
  uint32_t worstUntoned = 0;
  for (size_t i = 0; i < untoned.size(); ++i)
    worstUntoned = std::max<uint32_t>(worstUntoned, std::abs(untoned[i] - truth.pixels[i]));
  // The margin shows that the curve and the matrix really take part. If the library ignored them,
  // both runs would give the same error and this would fail.
  EXPECT_GT(worstUntoned, worst + 3);
}

// ------------------------------------------------------------ the arithmetic, exactly

// Corrected sample c of pixel x on line y, by the definition: the plane at
// y + o, o = (v - v_green) / 64 lines, between its two lines, the edge
// lines repeated beyond the page.
uint8_t Expected(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t lines, const uint32_t (&v)[3],
                 uint32_t x, uint32_t y, uint32_t c) {
  const int32_t offset = static_cast<int32_t>(v[c]) - static_cast<int32_t>(v[1]);
  // Rounding down, not toward zero, keeps the fraction between 0 and 63. Red at 84 has offset -32,
  // which gives whole -1 and fraction 32, the middle between the line before and this one.
  const int32_t whole = static_cast<int32_t>(std::floor(offset / 64.0));
  const int32_t fraction = offset - 64 * whole;
  const auto at = [&](int64_t line) {
    line = std::clamp<int64_t>(line, 0, lines - 1);
    return static_cast<uint32_t>(pixels[(static_cast<size_t>(line) * width + x) * 3 + c]);
  };
  // The weights add up to 64, and adding 32 before the shift rounds halves up: 10 and 13 at
  // fraction 32 give (320 + 416 + 32) >> 6 = 12. A fraction of 0 returns the sample unchanged.
  return static_cast<uint8_t>(((64 - fraction) * at(int64_t{y} + whole) + fraction * at(int64_t{y} + whole + 1) + 32) >> 6);
}

TEST_F(ColorGap, EverySampleIsTheRoundedInterpolationOfItsPlane) {
  struct Case {
    uint32_t v[3];
    uint32_t band;
  };
  // In the second case red is offset by -40, whole -1 and fraction 24, and blue by 8, whole 0 and
  // fraction 8. In the third they are -2 with 12 and 2 with 56, so five lines around y besides y
  // itself may be read. Bands of 7 leave a last band of one line.
  const Case cases[] = {
      {{84, 116, 116}, 100},   // 300 dpi: two source lines
      {{104, 144, 152}, 37},   // 100 dpi: red back, blue ahead, three source lines
      {{0, 116, 300}, 7},      // two lines back, three ahead, bands shorter than the held lines
      {{116, 116, 116}, 50},   // in step: a copy
  };
  std::minstd_rand random(5);
  const uint32_t width = 13;
  const uint32_t lines = 120;
  std::vector<uint8_t> pixels(size_t{3} * width * lines);
  // Random samples make neighbouring lines differ, so reading a wrong line or plane shows up,
  // which a smooth sheet could hide. The fixed seed keeps the page the same on each run.
  for (uint8_t& sample : pixels) sample = static_cast<uint8_t>(random());
  for (const Case& test : cases) {
    const VYRPIXCOLORGAPPARAM parameter = Positions(test.v);
    const std::vector<uint8_t> whole = Whole(pixels, width, RecordFor(parameter));
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < lines; ++y)
      for (uint32_t x = 0; x < width; ++x)
        for (uint32_t c = 0; c < 3; ++c)
          wrong += whole[(size_t{y} * width + x) * 3 + c] != Expected(pixels, width, lines, test.v, x, y, c);
    // The single call is checked against the definition first. The banded result then only needs
    // to equal it, which extends the proof to the seams between bands.
    EXPECT_EQ(wrong, 0u) << test.v[0] << " " << test.v[2];
    EXPECT_EQ(Banded(pixels, width, RecordFor(parameter), test.band), whole) << test.v[0] << " " << test.v[2];
  }
}

// ------------------------------------------------------------ the band protocol

TEST_F(ColorGap, ALibraryHoldingEightLinesGivesThemBackAtTheLastBand) {
  // Red is offset by 448, seven whole lines, so a line can be finished only when the seventh line
  // after it has arrived. One more is held than that reach.
  const uint32_t seven[3] = {116 + 7 * 64, 116, 116};  // red seven lines behind: eight held
  const VYRPIXCOLORGAPPARAM parameter = Positions(seven);
  scansim::SheetImage sheet = scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, kLead300);
  std::vector<int32_t> heights;
  // The sheet was shifted by half a line and does not match these positions. That does no harm,
  // since the returned pixels are dropped and the heights alone are judged.
  Banded(sheet.pixels, kWidth, RecordFor(parameter), kBand, &heights);
  EXPECT_EQ(heights, (std::vector<int32_t>{92, 100, 100, 108}));

  // A last call without lines gives back exactly the held ones.
  VYRPIXCOLORGAP record = RecordFor(parameter);
  VYRPIXIMAGEINFO band = ColourRecord(sheet.pixels.data(), kWidth, kBand);
  ASSERT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(band.lHeight, 92);
  EXPECT_EQ(record.dwHeldLines, 8u);
  // The buffer has room for exactly the eight held lines, which is the smallest destination the
  // last call can be given when no new lines come.
  std::vector<uint8_t> held(size_t{3} * kWidth * 8, 0);
  VYRPIXIMAGEINFO destination = ColourRecord(held.data(), kWidth, 8);
  VYRPIXIMAGEINFO empty = band;
  // A source of height 0 is accepted here because the page is already under way and the held lines
  // are still to come. Its data pointer and width stay valid.
  empty.lHeight = 0;
  record.byFinal = 1;
  ASSERT_EQ(correct(&destination, &empty, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(destination.lHeight, 8);
  EXPECT_EQ(record.ullHandle, 0u);
  // The last call resets the count together with the handle, so the record is left as it was
  // before the first band.
  EXPECT_EQ(record.dwHeldLines, 0u);
}

TEST_F(ColorGap, AReleasedOrMadeUpHandleIsRefused) {
  const VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
  VYRPIXCOLORGAP record = RecordFor(parameter);
  EXPECT_EQ(release(&record), uint32_t{VYRPIX_E_HANDLE});  // none yet
  std::vector<uint8_t> pixels(size_t{3} * kWidth * kBand, 200);
  VYRPIXIMAGEINFO band = ColourRecord(pixels.data(), kWidth, kBand);
  ASSERT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});
  // The handle is saved because a successful release sets the record's own to 0; without the copy
  // the freed value could not be tried again.
  const uint64_t handle = record.ullHandle;
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(release(&record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(record.ullHandle, 0u);
  // Three kinds of wrong handle are tried: one that was valid and is released, its neighbour, and
  // an arbitrary number. The library must recognise its own live handles and not simply use what
  // it is given.
  for (const uint64_t stale : {handle, handle + 1, uint64_t{0x1234}}) {
    record.ullHandle = stale;
    // The record is built again because the first, successful call lowered its height to the lines
    // it returned. The check below needs the full 100 to show that a refusal leaves the height
    // alone.
    band = ColourRecord(pixels.data(), kWidth, kBand);
    EXPECT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_E_HANDLE});
    EXPECT_EQ(band.lHeight, static_cast<int32_t>(kBand));
    EXPECT_EQ(release(&record), uint32_t{VYRPIX_E_HANDLE});
  }
}

TEST_F(ColorGap, PagesOnSeveralThreadsKeepToTheirOwnHandles) {
  const scansim::SheetImage half = scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, kLead300);
  // The leads match the positions below: 116 - 564 = -448 and 116 - 52 = 64. This page holds more
  // lines than the other and is cut into bands of 37, so state mixed up between the threads would
  // change the result.
  const int32_t far[3] = {-7 * 64, 0, 64};
  const scansim::SheetImage seven = scansim::MakeShiftedPlanesSheet(kWidth, kLines, 300, far);
  const uint32_t farPositions[3] = {116 + 7 * 64, 116, 116 - 64};
  const VYRPIXCOLORGAPPARAM halfParameter = Positions(kPositions300);
  const VYRPIXCOLORGAPPARAM farParameter = Positions(farPositions);
  // The reference results are made before the threads start, so they cannot be affected by calls
  // running at the same time.
  const std::vector<uint8_t> halfAlone = Banded(half.pixels, kWidth, RecordFor(halfParameter), kBand);
  const std::vector<uint8_t> farAlone = Banded(seven.pixels, kWidth, RecordFor(farParameter), 37);
  EXPECT_LE(WorstGap(farAlone), 3u);
  std::atomic<int> wrong{0};
  const auto run = [&](const scansim::SheetImage* sheet, const VYRPIXCOLORGAPPARAM* parameter, uint32_t band,
                       const std::vector<uint8_t>* alone) {
    // Each pass of Banded works on its own copy of the record and its own buffers, so what the two
    // threads share is the library and data they only read. Repeating it six times gives the calls
    // more chance to overlap.
    for (int i = 0; i < 6; ++i)
      if (Banded(sheet->pixels, kWidth, RecordFor(*parameter), band) != *alone) ++wrong;
  };
  std::thread first(run, &half, &halfParameter, kBand, &halfAlone);
  std::thread second(run, &seven, &farParameter, 37u, &farAlone);
  // Both threads use addresses of locals in this test, so they must be joined before it returns
  // and before the counter is read.
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ------------------------------------------------------------ handles of a page (the watching build)

TEST(ColorGapHandles, NoPageLeavesAHandleBehind) {
  // The fault library is declared before the module and is therefore destroyed after it. This test
  // loads its own library, one that exports a count of live handles, and so does not use the
  // fixture.
  PixFaultLibrary fault;
  PixModule pix(vyrtest::FixtureLibrary("pixfault", "vyrpix.dll"));
  auto correct = pix.Bind<PFN_ColorGapCorrect>("ColorGapCorrect");
  auto release = pix.Bind<PFN_ReleaseColorGapHandle>("ReleaseColorGapHandle");
  auto live = pix.Bind<int32_t (*)(uint32_t)>("VyrPixLiveCorrectionHandles");
  const VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
  std::vector<uint8_t> pixels(size_t{3} * kWidth * kBand, 180);
  // Two extra lines are needed because a red offset of half a line holds two lines back until the
  // last band.
  std::vector<uint8_t> tall(size_t{3} * kWidth * (kBand + 2), 0);

  VYRPIXCOLORGAP record = RecordFor(parameter);
  VYRPIXIMAGEINFO band = ColourRecord(pixels.data(), kWidth, kBand);
  record.byFinal = 1;
  ASSERT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});  // a whole page makes none
  EXPECT_EQ(live(0), 0);

  record.byFinal = 0;
  band = ColourRecord(pixels.data(), kWidth, kBand);
  ASSERT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(live(0), 1);
  // The call before shortened the band's height to 98, so the record is described again as a full
  // band. The handle is carried on in the correction record.
  band = ColourRecord(pixels.data(), kWidth, kBand);
  VYRPIXIMAGEINFO destination = ColourRecord(tall.data(), kWidth, kBand + 2);
  record.byFinal = 1;
  ASSERT_EQ(correct(&destination, &band, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(live(0), 0);

  record.byFinal = 0;
  band = ColourRecord(pixels.data(), kWidth, kBand);
  ASSERT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});
  // Releasing is the way to end a page that gets no final band; the held lines are given up with
  // the handle.
  ASSERT_EQ(release(&record), uint32_t{VYRPIX_OK});  // a page given up midway
  EXPECT_EQ(live(0), 0);
}

// ------------------------------------------------------------ refusals write nothing

struct Refusal {
  const char* what;
  uint32_t code;
  // The function receives all four records by reference, so a case can spoil one of them or bring
  // two into a certain relation, such as buffers that overlap.
  std::function<void(VYRPIXIMAGEINFO& source, VYRPIXIMAGEINFO& destination, VYRPIXCOLORGAP& record,
                     VYRPIXCOLORGAPPARAM& parameter)>
      breakIt;
};

const uint8_t kRisingThenFalling[256] = {100, 200};  // then zeros: not monotonic

// Cases start from a valid call and change as little as the refusal needs, so the code can be tied
// to its cause. A table length without a table counts as a null pointer, while a length of 128 is
// refused as a bad value.
const Refusal kRefusals[] = {
    {"record of 119 bytes", VYRPIX_E_RECORD_SIZE, [](auto&, auto&, auto& r, auto&) { r.cbSize = 119; }},
    {"no parameter block", VYRPIX_E_NULL, [](auto&, auto&, auto& r, auto&) { r.pParameter = nullptr; }},
    {"parameter block of 52 bytes", VYRPIX_E_RECORD_SIZE, [](auto&, auto&, auto&, auto& p) { p.cbSize = 52; }},
    {"an offset of 17 lines", VYRPIX_E_PARAMETER,
     [](auto&, auto&, auto&, auto& p) { p.dwRedPosition = p.dwGreenPosition + 17 * 64; }},
    {"final flag 2", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r, auto&) { r.byFinal = 2; }},
    {"upside-down flag 2", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r, auto&) { r.dwUpsideDown = 2; }},
    {"gamma table of 128", VYRPIX_E_PARAMETER, [](auto&, auto&, auto& r, auto&) { r.dwGammaLength = 128; }},
    {"gamma length without a table", VYRPIX_E_NULL, [](auto&, auto&, auto& r, auto&) { r.dwGammaLength = 256; }},
    {"gamma table not monotonic", VYRPIX_E_PARAMETER,
     [](auto&, auto&, auto& r, auto&) {
       r.pGamma = kRisingThenFalling;
       r.dwGammaLength = 256;
     }},
    {"matrix without an inverse", VYRPIX_E_PARAMETER,
     [](auto&, auto&, auto& r, auto&) {
       // With nine equal entries the rows are the same and the determinant is 0, so the tone steps
       // could not be undone.
       std::fill(std::begin(r.lMatrix), std::end(r.lMatrix), 1024);
       r.byMatrixOn = 1;
     }},
    {"4 samples of 6 bits", VYRPIX_E_FORMAT,
     [](auto& s, auto&, auto&, auto&) {
       s.lSpp = 4;
       s.lBps = 6;
     }},
    {"gray band", VYRPIX_E_FORMAT, [](auto& s, auto&, auto&, auto&) { s.lSpp = 1; }},
    {"plane-ordered band", VYRPIX_E_FORMAT, [](auto& s, auto&, auto&, auto&) { s.lRGBOrder = kVyrPixLineOrder; }},
    {"band past its data", VYRPIX_E_GEOMETRY, [](auto& s, auto&, auto&, auto&) { s.ullDataSize -= 1; }},
    {"no band", VYRPIX_E_NULL, [](auto& s, auto&, auto&, auto&) { s.lpData = nullptr; }},
    {"destination shorter than its lines", VYRPIX_E_GEOMETRY,
     [](auto&, auto& d, auto&, auto&) {
       // The data size is lowered along with the height, so the destination is consistent in
       // itself. The refusal can then come only from its having 99 lines for the 100 of a final
       // call.
       d.lHeight -= 1;
       d.ullDataSize -= d.lSync;
     }},
    {"destination of another width", VYRPIX_E_GEOMETRY, [](auto&, auto& d, auto&, auto&) { d.lWidth -= 1; }},
    {"destination one line into the band", VYRPIX_E_PARAMETER,
     [](auto& s, auto& d, auto&, auto&) {
       // The source gives up one line so that the destination, starting one line later, still ends
       // inside the buffer. The two overlap without being the same, and writing a line would
       // destroy the next source line before it is read.
       s.lHeight -= 1;
       s.ullDataSize -= s.lSync;
       d = s;
       d.lpData += d.lSync;
     }},
};

TEST_F(ColorGap, EveryRefusalLeavesBandRecordAndDestinationAsTheyWere) {
  for (const Refusal& refusal : kRefusals) {
    std::vector<uint8_t> pixels(size_t{3} * kWidth * kBand);
    // The samples count upwards and wrap from 255 to 0. A band of one value could hide a write,
    // because interpolating equal samples gives the same samples back.
    std::iota(pixels.begin(), pixels.end(), uint8_t{0});
    const std::vector<uint8_t> before = pixels;
    VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
    VYRPIXCOLORGAP record = RecordFor(parameter);
    record.byFinal = 1;
    VYRPIXIMAGEINFO source = ColourRecord(pixels.data(), kWidth, kBand);
    // Source and destination share the pixels, so the single comparison of the vector covers both
    // of them.
    VYRPIXIMAGEINFO destination = source;
    refusal.breakIt(source, destination, record, parameter);
    // Snapshots are taken after the case has spoiled the records, so they hold what was really
    // passed in. Comparing whole records also catches a changed handle or count of held lines.
    const VYRPIXCOLORGAP recordBefore = record;
    const VYRPIXIMAGEINFO destinationBefore = destination;
    EXPECT_EQ(correct(&destination, &source, &record), refusal.code) << refusal.what;
    // The stored error must equal the returned code, so a caller that asks later learns the same
    // reason.
    EXPECT_EQ(lastError(), refusal.code) << refusal.what;
    EXPECT_EQ(pixels, before) << refusal.what;
    EXPECT_EQ(std::memcmp(&record, &recordBefore, sizeof record), 0) << refusal.what;
    EXPECT_EQ(std::memcmp(&destination, &destinationBefore, sizeof destination), 0) << refusal.what;
  }
}

TEST_F(ColorGap, ALaterBandMustKeepTheFirstBandsWidth) {
  const VYRPIXCOLORGAPPARAM parameter = Positions(kPositions300);
  VYRPIXCOLORGAP record = RecordFor(parameter);
  std::vector<uint8_t> pixels(size_t{3} * kWidth * kBand, 90);
  VYRPIXIMAGEINFO band = ColourRecord(pixels.data(), kWidth, kBand);
  ASSERT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});
  // The record is kept as the first band left it, with its live handle and held lines, to show
  // that the refused band changes none of this.
  const VYRPIXCOLORGAP started = record;
  std::vector<uint8_t> narrow(size_t{3} * (kWidth - 1) * kBand, 7);
  VYRPIXIMAGEINFO other = ColourRecord(narrow.data(), kWidth - 1, kBand);
  // The narrow band is valid in itself, with its own width, line length and data size. It is
  // refused because the page was begun with 64 pixels a line and the held lines have that width.
  EXPECT_EQ(correct(&other, &other, &record), uint32_t{VYRPIX_E_GEOMETRY});
  EXPECT_EQ(narrow, std::vector<uint8_t>(narrow.size(), 7));
  EXPECT_EQ(std::memcmp(&record, &started, sizeof record), 0);
  // The page goes on as if the refused band had not come.
  band = ColourRecord(pixels.data(), kWidth, kBand);
  // All 100 lines come back because the lines held from the first band go out while as many of the
  // new ones are kept. Had the refused band disturbed the state, the height would not fit.
  EXPECT_EQ(correct(&band, &band, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(band.lHeight, static_cast<int32_t>(kBand));
  // The page is not finished with a final band, so its handle has to be released here or it would
  // outlive the test's record.
  EXPECT_EQ(release(&record), uint32_t{VYRPIX_OK});
}

}  // namespace
