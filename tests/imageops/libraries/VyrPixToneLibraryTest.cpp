// The tone and cleaning entry points of the image-processing library on
// their own: binarisation, edge emphasis, the bin filter and the dot
// eraser, what they make of known pages, how bands join, and what they
// refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/DetectionSheets.h"

namespace {

using namespace pixtest;

// A page of one or three 8-bit samples, or of 1 bit, its bytes exactly
// what its record promises.
struct Page {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 1;
  uint32_t bits = 8;
  // Dots per inch, copied to both axes of the record. The dot eraser takes its size limit from it:
  // at the default of 300 a 4 x 4 dot still goes.
  int32_t resolution = 300;
  // Under 0 a set bit is black, under 1 it is white. The dot eraser needs this to turn bIsWhite
  // into the bit value it looks for.
  int32_t flavour = 0;
  std::vector<uint8_t> bytes;

  Page() = default;
  // The fill is a byte, not a pixel value: at 1 bit, 0x55 gives alternating pixels and 0xA5 a
  // mixed pattern.
  Page(uint32_t w, uint32_t h, uint32_t c, uint32_t b, uint8_t fill = 0) : width(w), height(h), channels(c), bits(b) {
    bytes.assign(size_t{Stride()} * h, fill);
  }
  // Lines are packed, with no padding beyond the last partial byte: 60 pixels at 1 bit take 8
  // bytes, 50 gray pixels take 50. Whatever is assigned to bytes as a whole must have this same
  // layout.
  uint32_t Stride() const { return bits == 1 ? (width + 7) / 8 : width * channels; }
  uint8_t* Line(uint32_t y) { return bytes.data() + size_t{y} * Stride(); }
  // The leftmost pixel is the top bit of its byte: x = 10 lies in byte 1 and is shifted down by 5.
  uint32_t Bit(uint32_t x, uint32_t y) const { return (bytes[size_t{y} * Stride() + x / 8] >> (7 - x % 8)) & 1; }
  void SetBit(uint32_t x, uint32_t y, uint32_t v) {
    uint8_t& b = bytes[size_t{y} * Stride() + x / 8];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    b = static_cast<uint8_t>(v ? b | mask : b & ~mask);
  }
  // For 1-bit pages, as it works through SetBit. Nothing is clipped, so the rectangle must lie
  // inside the page.
  void Fill(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t v) {
    for (uint32_t y = y0; y < y0 + h; ++y)
      for (uint32_t x = x0; x < x0 + w; ++x) SetBit(x, y, v);
  }
  // Lines [first, first + lines) as a record of their own.
  VYRPIXIMAGEINFO Record(uint32_t first = 0, uint32_t lines = UINT32_MAX) {
    // The default of UINT32_MAX is cut to the lines that are left, so Record() covers the whole
    // page. first must not exceed height, or the unsigned difference wraps round.
    lines = std::min(lines, height - first);
    VYRPIXIMAGEINFO record;
    // The record borrows the page's buffer, so the page must outlive it and bytes must not be
    // reallocated meanwhile. The other fields are copies: after a change to flavour or resolution
    // a new record has to be taken.
    record.lpData = bytes.data() + size_t{first} * Stride();
    record.lWidth = static_cast<int32_t>(width);
    record.lHeight = static_cast<int32_t>(lines);
    record.lSync = static_cast<int32_t>(Stride());
    record.ullDataSize = size_t{lines} * Stride();
    record.lBps = static_cast<int32_t>(bits);
    record.lSpp = static_cast<int32_t>(channels);
    record.lXResolution = record.lYResolution = resolution;
    record.lPixelFlavor = flavour;
    return record;
  }
  // Counts by pixel and not by byte, so that the padding bits of a partial last byte stay out of
  // the sum.
  size_t CountBits() const {
    size_t n = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) n += Bit(x, y);
    return n;
  }
};

Page GrayOf(const scansim::SheetImage& sheet) {
  // Despite the name the sheet's own number of samples is kept, so a colour sheet stays colour.
  // The pixels replace the buffer whole and must be packed the way Stride() expects.
  Page page(sheet.width, sheet.height, sheet.samplesPerPixel, 8);
  page.bytes = sheet.pixels;
  page.resolution = static_cast<int32_t>(sheet.resolution);
  return page;
}

class VyrPixTone : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in the order they are declared, and the
  // entry points below are bound through this module.
  PixModule pix{ShippedLibrary()};
  PFN_IpGetLastError lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
  PFN_BinalizeRectEx binalize = pix.Bind<PFN_BinalizeRectEx>("BinalizeRectEx");
  PFN_BinalizeHandle releaseBinalize = pix.Bind<PFN_BinalizeHandle>("ReleaseBinalizeHandle");
  PFN_EdgeFunc edgeStart = pix.Bind<PFN_EdgeFunc>("EdgeFuncStartEx");
  PFN_EdgeFunc edgeCont = pix.Bind<PFN_EdgeFunc>("EdgeFuncContEx");
  PFN_EdgeFunc edgeFinish = pix.Bind<PFN_EdgeFunc>("EdgeFuncFinishEx");
  PFN_EdgeFunc edgePage = pix.Bind<PFN_EdgeFunc>("EdgeFuncEx");
  PFN_EdgeFuncHandle releaseEdge = pix.Bind<PFN_EdgeFuncHandle>("ReleaseEdgeFuncHandle");
  PFN_BinFilter binStart = pix.Bind<PFN_BinFilter>("BinFilterStart");
  PFN_BinFilter binCont = pix.Bind<PFN_BinFilter>("BinFilterCont");
  PFN_BinFilter binEnd = pix.Bind<PFN_BinFilter>("BinFilterEnd");
  PFN_BinFilter binPage = pix.Bind<PFN_BinFilter>("BinFilter");
  PFN_BinFilterHandle releaseBin = pix.Bind<PFN_BinFilterHandle>("ReleaseBinFilterHandle");
  PFN_EraseDot eraseStart = pix.Bind<PFN_EraseDot>("EraseDotStart");
  PFN_EraseDot eraseCont = pix.Bind<PFN_EraseDot>("EraseDotCont");
  PFN_EraseDot eraseEnd = pix.Bind<PFN_EraseDot>("EraseDotEnd");
  PFN_EraseDot erasePage = pix.Bind<PFN_EraseDot>("EraseDot");
  PFN_EraseDotHandle releaseErase = pix.Bind<PFN_EraseDotHandle>("ReleaseEraseDotHandle");

  // Runs one whole page through the library and releases the handle at once, so nothing carries
  // over to the next call. Tests that join bands have to call binalize themselves and keep one
  // record throughout.
  Page Binalized(Page& source, uint32_t method, uint32_t thr1, uint32_t thr2 = 0) {
    // Relies on the doubling methods having the highest numbers, with the doubled diffusion first
    // among them. A new method of single size numbered above it would get a destination of the
    // wrong size here.
    const uint32_t factor = method >= kVyrPixBinalizeDoubledDiffusion ? 2 : 1;
    // The alternating fill is neither all 0 nor all 1, so an area the library left unwritten does
    // not pass for a flat result.
    Page out(source.width * factor, source.height * factor, 1, 1, 0x55);
    VYRPIXBINALIZE record;
    record.dwMethod = method;
    record.dwThreshold1 = thr1;
    record.dwThreshold2 = thr2;
    VYRPIXIMAGEINFO to = out.Record();
    VYRPIXIMAGEINFO from = source.Record();
    EXPECT_EQ(binalize(&to, &from, &record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(releaseBinalize(&record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(record.ullHandle, 0u);
    return out;
  }
};

// ------------------------------------------------------------ binarisation

TEST_F(VyrPixTone, AFixedThresholdSplitsARampAtTheThreshold) {
  Page ramp(256, 2, 1, 8);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 256; ++x) ramp.Line(y)[x] = static_cast<uint8_t>(x);
  for (uint32_t method : {kVyrPixBinalizeThreshold, kVyrPixBinalizeColorThreshold}) {
    // The threshold itself belongs to the light side: 146 gives a 1 and 147 a 0.
    const Page bits = Binalized(ramp, method, 147);
    for (uint32_t x = 0; x < 256; ++x) ASSERT_EQ(bits.Bit(x, 1), x < 147 ? 1u : 0u) << "method " << method << " x " << x;
  }
}

TEST_F(VyrPixTone, ColourIsWeighedAsTheSystemWeighsItsGray) {
  // (255, 0, 0) is 76, (0, 255, 0) 150 and (0, 0, 255) 28: each splits
  // between the threshold at its level and the next.
  const struct {
    // The three pure colours add up to 254 while white has to reach 255, so the white row checks
    // something the other three do not imply.
    uint8_t r, g, b;
    uint32_t gray;
  } kCases[] = {{255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 28}, {255, 255, 255, 255}};
  for (const auto& c : kCases) {
    Page colour(4, 1, 3, 8);
    for (uint32_t x = 0; x < 4; ++x) {
      colour.Line(0)[3 * x] = c.r;
      colour.Line(0)[3 * x + 1] = c.g;
      colour.Line(0)[3 * x + 2] = c.b;
    }
    EXPECT_EQ(Binalized(colour, kVyrPixBinalizeColorThreshold, c.gray).Bit(0, 0), 0u) << c.gray;
    // White has no next level within 8 bits, so its upper side is not tried.
    if (c.gray < 255) {
      EXPECT_EQ(Binalized(colour, kVyrPixBinalizeColorThreshold, c.gray + 1).Bit(0, 0), 1u) << c.gray;
    }
  }
}

TEST_F(VyrPixTone, DiffusionKeepsTheMeanAndBandsJoinAsTheWholePage) {
  Page flat(200, 200, 1, 8, 191);
  const Page whole = Binalized(flat, kVyrPixBinalizeDiffusion, 128);
  // A set bit is black, so the expected share is (255 - 191) / 255, about 0.251. The tolerance of
  // 0.01 allows 400 of the 40000 pixels.
  const double black = double(whole.CountBits()) / (200.0 * 200.0);
  EXPECT_NEAR(black, 0.25, 0.01);

  // A page with structure, given in bands of 37, 100 and 63 lines.
  Page page = GrayOf(scansim::MakeShadedTextSheet(200, 200, 300, 230, 90, 60, 3).sheet);
  const Page reference = Binalized(page, kVyrPixBinalizeDiffusion, 128);
  Page banded(200, 200, 1, 1);
  // One record serves the three bands: its handle carries the state of the diffusion from one band
  // to the next, and is released after the last. The joined result could not equal the whole page
  // if each band began afresh.
  VYRPIXBINALIZE record;
  record.dwMethod = kVyrPixBinalizeDiffusion;
  // The reference was made with a second threshold of 0, so the comparison below also expects this
  // value to make no difference to diffusion.
  record.dwThreshold1 = record.dwThreshold2 = 128;
  uint32_t first = 0;
  for (uint32_t lines : {37u, 100u, 63u}) {
    // Binarisation gives as many lines as it takes, with none held back, so source and destination
    // use the same line range.
    VYRPIXIMAGEINFO to = banded.Record(first, lines);
    VYRPIXIMAGEINFO from = page.Record(first, lines);
    ASSERT_EQ(binalize(&to, &from, &record), uint32_t{VYRPIX_OK});
    EXPECT_NE(record.ullHandle, 0u);
    first += lines;
  }
  EXPECT_EQ(releaseBinalize(&record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(banded.bytes, reference.bytes);
}

TEST_F(VyrPixTone, LocalThresholdsReadTextOnAShadedGroundThatAFixedOneLoses) {
  const scansim::ShadedText shaded = scansim::MakeShadedTextSheet(600, 600, 300, 240, 120, 40, 5);
  Page page = GrayOf(shaded.sheet);
  // The share of pixels whose bit differs from the sheet's own ink map, which holds one entry a
  // pixel in line order, 1 for ink. The comparison binds tighter than +=, so each mismatch adds 1.
  const auto misclassified = [&](const Page& bits) {
    size_t wrong = 0;
    for (uint32_t y = 0; y < page.height; ++y)
      for (uint32_t x = 0; x < page.width; ++x) wrong += bits.Bit(x, y) != shaded.ink[size_t{y} * page.width + x];
    return double(wrong) / (double(page.width) * page.height);
  };
  EXPECT_LT(misclassified(Binalized(page, kVyrPixBinalizeLocalContrast, 127, 0)), 0.01);
  EXPECT_LT(misclassified(Binalized(page, kVyrPixBinalizeLocalMean, 127, 0)), 0.01);
  EXPECT_GT(misclassified(Binalized(page, kVyrPixBinalizeThreshold, 147)), 0.20);
}

// The comparisons are strict, so a method that ignored the first threshold would fail even though
// its output was otherwise sound.
TEST_F(VyrPixTone, AHigherFirstThresholdDarkensTheLocalMethods) {
  const scansim::ShadedText shaded = scansim::MakeShadedTextSheet(200, 200, 300, 200, 200, 40, 5);
  Page page = GrayOf(shaded.sheet);
  for (uint32_t method : {kVyrPixBinalizeLocalContrast, kVyrPixBinalizeLocalMean}) {
    const size_t light = Binalized(page, method, 60).CountBits();
    const size_t middle = Binalized(page, method, 127).CountBits();
    const size_t dark = Binalized(page, method, 255).CountBits();
    EXPECT_LT(light, middle) << method;
    EXPECT_LT(middle, dark) << method;
  }
}

TEST_F(VyrPixTone, DoubledMethodsGiveTwiceTheSize) {
  Page page(50, 20, 1, 8, 100);
  for (uint32_t x = 25; x < 50; ++x)
    for (uint32_t y = 0; y < 20; ++y) page.Line(y)[x] = 200;
  // Replication keeps the step where it was, bilinear smooths it, and both
  // leave the flat parts as they are.
  for (uint32_t method : {kVyrPixBinalizeSmoothDoubled, kVyrPixBinalizeDoubledThreshold}) {
    // 150 lies halfway between the two levels. The step after source column 24 falls between
    // columns 49 and 50 of the output; those two are left unchecked, as bilinear mixes the levels
    // there.
    const Page bits = Binalized(page, method, 150);
    ASSERT_EQ(bits.width, 100u);
    ASSERT_EQ(bits.height, 40u);
    for (uint32_t y = 0; y < 40; ++y) {
      EXPECT_EQ(bits.Bit(0, y), 1u);
      EXPECT_EQ(bits.Bit(48, y), 1u);
      EXPECT_EQ(bits.Bit(51, y), 0u);
      EXPECT_EQ(bits.Bit(99, y), 0u);
    }
  }
  // The width comes from Binalized, so the library's part in this check is to accept a destination
  // of twice the size and return VYRPIX_OK.
  const Page diffused = Binalized(page, kVyrPixBinalizeDoubledDiffusion, 128);
  EXPECT_EQ(diffused.width, 100u);
}

// Each case starts from a call that would be served and spoils it through breakIt or the size of
// the destination. A refusal has to give the same code as return value and through IpGetLastError,
// leave the destination's bytes alone and open no handle.
TEST_F(VyrPixTone, BinarisationRefusesWhatItCannotServeAndWritesNothing) {
  Page source(16, 4, 1, 8, 10);
  const struct {
    const char* what;
    uint32_t code;
    uint32_t width, height;
    std::function<void(VYRPIXIMAGEINFO& from, VYRPIXIMAGEINFO& to, VYRPIXBINALIZE& record)> breakIt;
  } kCases[] = {
      {"16-bit source", VYRPIX_E_FORMAT, 16, 4, [](auto& from, auto&, auto&) { from.lBps = 16; }},
      {"plane-order source", VYRPIX_E_FORMAT, 16, 4,
       [](auto& from, auto&, auto&) {
         // Three samples of 4 pixels fit the 16-byte line, but the destination is still 16 pixels
         // wide. The widths therefore disagree as well, and the expected code shows that the
         // format is reported ahead of the geometry.
         from.lSpp = 3;
         from.lWidth = 4;
         from.lRGBOrder = kVyrPixLineOrder;
       }},
      {"destination of another width", VYRPIX_E_GEOMETRY, 8, 4, [](auto&, auto&, auto&) {}},
      {"destination of the source's size for method 13", VYRPIX_E_GEOMETRY, 16, 4,
       [](auto&, auto&, auto& r) { r.dwMethod = kVyrPixBinalizeSmoothDoubled; }},
      {"destination too short", VYRPIX_E_GEOMETRY, 16, 4, [](auto&, auto& to, auto&) { to.ullDataSize -= 1; }},
      {"8-bit destination", VYRPIX_E_FORMAT, 16, 4, [](auto&, auto& to, auto&) { to.lBps = 8; }},
      {"unknown method", VYRPIX_E_MODE, 16, 4, [](auto&, auto&, auto& r) { r.dwMethod = 5; }},
      {"record of another size", VYRPIX_E_RECORD_SIZE, 16, 4, [](auto&, auto&, auto& r) { r.cbSize = 28; }},
  };
  for (const auto& c : kCases) {
    // The width and height of a case are those of the destination; the source stays 16 x 4.
    Page out(c.width, c.height, 1, 1, 0xA5);
    VYRPIXIMAGEINFO to = out.Record();
    VYRPIXIMAGEINFO from = source.Record();
    VYRPIXBINALIZE record;
    record.dwThreshold1 = 128;
    c.breakIt(from, to, record);
    EXPECT_EQ(binalize(&to, &from, &record), c.code) << c.what;
    EXPECT_EQ(lastError(), c.code) << c.what;
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 0xA5)) << c.what;
    EXPECT_EQ(record.ullHandle, 0u) << c.what;
  }
}

// ------------------------------------------------------------ edge emphasis

TEST_F(VyrPixTone, EdgeEmphasisLeavesFlatPagesAndSteepensStepsMoreWithEachLevel) {
  // Starts at the untouched dark level, so that level 1 already has to darken the pixel beside the
  // step.
  int previous = 100;
  for (uint32_t level = 1; level <= 5; ++level) {
    Page flat(20, 10, 1, 8, 137);
    VYRPIXEDGE record;
    record.dwLevel = level;
    VYRPIXIMAGEINFO image = flat.Record();
    // Source and destination are the same record: the whole-page call has to work in place.
    ASSERT_EQ(edgePage(&image, &image, &record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(flat.bytes, std::vector<uint8_t>(flat.bytes.size(), 137)) << level;

    Page step(20, 10, 1, 8, 100);
    for (uint32_t y = 0; y < 10; ++y)
      for (uint32_t x = 10; x < 20; ++x) step.Line(y)[x] = 200;
    image = step.Record();
    ASSERT_EQ(edgePage(&image, &image, &record), uint32_t{VYRPIX_OK});
    // The dark side dips further below 100 with each level (the bright
    // side clamps at 255 from level 4 on).
    const int dark = step.Line(5)[9];
    EXPECT_LT(dark, previous) << "level " << level;
    EXPECT_GT(step.Line(5)[10], 200) << level;
    EXPECT_EQ(step.Line(5)[0], 100) << level;
    EXPECT_EQ(step.Line(5)[19], 200) << level;
    previous = dark;
  }
}

TEST_F(VyrPixTone, EdgeBandsHoldBackTheBlursReachAndEqualTheWholePage) {
  const scansim::SheetImage sheet = scansim::MakeSheet(scansim::SheetKind::Photo, 20, 20, 100, true, 4);
  for (uint32_t level : {2u, 3u}) {
    // The blur looks 1 line beyond a pixel at level 2 and 2 lines at level 3. That many lines at
    // the end of a band cannot be finished until the next band is there.
    const uint32_t held = level <= 2 ? 1 : 2;
    Page page = GrayOf(sheet);
    // A copy, because the whole-page call overwrites its input and the bands below need the
    // original.
    Page whole = page;
    VYRPIXEDGE wholeRecord;
    wholeRecord.dwLevel = level | kVyrPixEdgeColor;
    VYRPIXIMAGEINFO wholeImage = whole.Record();
    ASSERT_EQ(edgePage(&wholeImage, &wholeImage, &wholeRecord), uint32_t{VYRPIX_OK});

    VYRPIXEDGE record;
    record.dwLevel = level | kVyrPixEdgeColor;
    std::vector<uint8_t> joined;
    uint32_t first = 0;
    // The last band takes what is left, so the sheet must be more than 55 lines high.
    const uint32_t bands[] = {30, 25, page.height - 55};
    for (size_t b = 0; b < 3; ++b) {
      VYRPIXIMAGEINFO band = page.Record(first, bands[b]);
      std::vector<uint8_t> out(size_t{page.Stride()} * (bands[b] + held), 0);
      VYRPIXIMAGEINFO to = band;
      to.lpData = out.data();
      // On entry lHeight is the room offered, on return the lines written. The last band needs
      // room for the held lines on top of its own.
      to.lHeight = static_cast<int32_t>(bands[b] + (b == 2 ? held : 0));
      to.ullDataSize = out.size();
      const PFN_EdgeFunc pass = b == 0 ? edgeStart : b == 1 ? edgeCont : edgeFinish;
      ASSERT_EQ(pass(&to, &band, &record), uint32_t{VYRPIX_OK});
      // At level 3 the passes give 28, 25 and the rest plus 2 lines, which together make up the
      // page's height again.
      const uint32_t expected = b == 0 ? bands[b] - held : b == 1 ? bands[b] : bands[b] + held;
      EXPECT_EQ(to.lHeight, static_cast<int32_t>(expected)) << "level " << level << " band " << b;
      // Goes by the height the pass returned: the buffer is larger than what was written, and its
      // unused tail must not get into the joined page.
      joined.insert(joined.end(), out.begin(), out.begin() + static_cast<long>(size_t{page.Stride()} * to.lHeight));
      first += bands[b];
    }
    EXPECT_EQ(record.dwStarted, 1u);
    EXPECT_EQ(joined, whole.bytes) << "level " << level;
    EXPECT_EQ(releaseEdge(&record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(record.ullHandle, 0u);
  }
}

TEST_F(VyrPixTone, EdgeStartWorksInPlaceAndAContinueWithoutAStartIsRefused) {
  Page page(10, 8, 1, 8, 90);
  VYRPIXEDGE record;
  record.dwLevel = 3;
  VYRPIXIMAGEINFO band = page.Record();
  // No start has run on this record, so there is no handle to continue from.
  EXPECT_EQ(edgeCont(&band, &band, &record), uint32_t{VYRPIX_E_HANDLE});
  EXPECT_EQ(edgeStart(&band, &band, &record), uint32_t{VYRPIX_OK});
  // The start took 8 lines and held back 2, and it wrote the new height into the record. band
  // therefore describes 6 lines in the calls that follow.
  EXPECT_EQ(band.lHeight, 6);
  // Levels run from 1 to 5. The refusals here and below must leave the started page intact, since
  // the finish at the end still has to give its two held lines.
  record.dwLevel = 6;
  EXPECT_EQ(edgeCont(&band, &band, &record), uint32_t{VYRPIX_E_PARAMETER});
  record.dwLevel = 3;
  // A band of another width does not join the page.
  Page other(12, 8, 1, 8, 90);
  VYRPIXIMAGEINFO wide = other.Record();
  EXPECT_EQ(edgeCont(&wide, &wide, &record), uint32_t{VYRPIX_E_GEOMETRY});
  EXPECT_EQ(other.bytes, std::vector<uint8_t>(other.bytes.size(), 90));
  // The finish band gives the held lines too; an empty one only those.
  std::vector<uint8_t> out(20, 0);
  VYRPIXIMAGEINFO flush = band;
  flush.lpData = out.data();
  flush.lHeight = 2;
  flush.ullDataSize = out.size();
  // No lines, no data and a null pointer are valid for the finish, which then gives out just the
  // two lines held since the start.
  VYRPIXIMAGEINFO empty = band;
  empty.lHeight = 0;
  empty.lpData = nullptr;
  empty.ullDataSize = 0;
  EXPECT_EQ(edgeFinish(&flush, &empty, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(flush.lHeight, 2);
  EXPECT_EQ(out, std::vector<uint8_t>(20, 90));
  EXPECT_EQ(releaseEdge(&record), uint32_t{VYRPIX_OK});
}

// ------------------------------------------------------------ bin filter

TEST_F(VyrPixTone, TheBinFilterFillsNotchesRemovesDotsAndBridgesGaps) {
  // Flags in bit values: a stroke of value 1 (rows 4-7) with a one-pixel
  // notch, a one-pixel gap and a lone value-1 dot on value-0 paper.
  Page page(32, 16, 1, 1, 0);
  page.Fill(2, 4, 28, 4, 1);
  page.SetBit(10, 4, 0);        // notch: three of its four neighbours 1
  page.Fill(20, 4, 1, 4, 0);    // gap across the stroke
  page.SetBit(16, 12, 1);       // a dot
  const struct {
    // For notches and bridges the digit in the flag's name is the value written, for dots it is
    // the value removed.
    uint32_t flags;
    bool notch, gap, dot;
  } kCases[] = {{kVyrPixBinNotch1, true, false, false},
                // The notch is a gap across as well.
                {kVyrPixBinBridge1, true, true, false},
                {kVyrPixBinDot1, false, false, true},
                // The dot is a value-1 notch and gap in value-0 paper.
                {kVyrPixBinNotch0, false, false, true},
                {kVyrPixBinBridge0, false, false, true},
                {0, false, false, false}};
  // Traced for kVyrPixBinNotch1: pixel (10, 4) has 1s to the left, right and below and is filled.
  // Pixel (20, 5) in the gap has 1s to the left and right but 0s above and below, two of four, and
  // stays open until a bridge flag closes it.
  for (const auto& c : kCases) {
    Page out(32, 16, 1, 1, 0);
    VYRPIXBINFILTER record;
    record.dwFlags = c.flags;
    VYRPIXIMAGEINFO to = out.Record();
    VYRPIXIMAGEINFO from = page.Record();
    ASSERT_EQ(binPage(&to, &from, &record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(out.Bit(10, 4), c.notch ? 1u : 0u) << std::hex << c.flags;
    EXPECT_EQ(out.Bit(20, 5), c.gap ? 1u : 0u) << std::hex << c.flags;
    EXPECT_EQ(out.Bit(16, 12), c.dot ? 0u : 1u) << std::hex << c.flags;
    // A pixel inside the stroke, which none of the flags may change.
    EXPECT_EQ(out.Bit(5, 5), 1u);
  }
}

TEST_F(VyrPixTone, MajoritySmoothsAJaggedEdge) {
  Page page(32, 16, 1, 1, 0);
  page.Fill(0, 8, 32, 8, 1);
  // Over the 3 x 3 pixels around it a bump counts 4 ones of 9, itself and three below, and a bite
  // 5. A majority clears the one and fills the other. Bumps and bites are 3 columns apart, so that
  // no such square holds two of them.
  for (uint32_t x = 3; x < 32; x += 6) page.SetBit(x, 7, 1);  // bumps above the edge
  for (uint32_t x = 6; x < 32; x += 6) page.SetBit(x, 8, 0);  // bites below it
  Page out(32, 16, 1, 1, 0);
  VYRPIXBINFILTER record;
  record.dwFlags = kVyrPixBinMajority | 0x2000 | 3;
  VYRPIXIMAGEINFO to = out.Record();
  VYRPIXIMAGEINFO from = page.Record();
  ASSERT_EQ(binPage(&to, &from, &record), uint32_t{VYRPIX_OK});
  // The outermost columns are left out, as their neighbourhood runs off the page.
  for (uint32_t x = 1; x < 31; ++x) {
    EXPECT_EQ(out.Bit(x, 7), 0u) << x;
    EXPECT_EQ(out.Bit(x, 8), 1u) << x;
  }
  // The same request with 4 in place of 3 in the low bits has to be refused.
  record.dwFlags = kVyrPixBinMajority | 4;
  EXPECT_EQ(binPage(&to, &from, &record), uint32_t{VYRPIX_E_PARAMETER});
}

TEST_F(VyrPixTone, BinFilterBandsGiveOneLineFewerThenOneMoreAndEqualThePage) {
  const scansim::NoisyBilevel noisy = scansim::MakeNoisyBilevelSheet(200, 300, 300, 20, 1, 9);
  Page page(200, 300, 1, 1);
  page.bytes = noisy.bits;
  VYRPIXBINFILTER record;
  record.dwFlags = kVyrPixBinDot1;
  Page whole(200, 300, 1, 1);
  VYRPIXIMAGEINFO to = whole.Record();
  VYRPIXIMAGEINFO from = page.Record();
  ASSERT_EQ(binPage(&to, &from, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(whole.bytes, noisy.clean) << "every one-pixel speck gone, the text as it was";

  std::vector<uint8_t> joined;
  const PFN_BinFilter passes[] = {binStart, binCont, binEnd};
  // A line can be judged once the line below it is known, so the start holds back its last one and
  // the end pass gives it out: 99 + 100 + 101 = 300.
  const int32_t expected[] = {99, 100, 101};
  for (uint32_t b = 0; b < 3; ++b) {
    VYRPIXIMAGEINFO band = page.Record(100 * b, 100);
    std::vector<uint8_t> out(size_t{page.Stride()} * 101, 0);
    VYRPIXIMAGEINFO dst = band;
    dst.lpData = out.data();
    // Room for the largest of the three passes is offered each time; the pass lowers lHeight to
    // what it wrote.
    dst.lHeight = 101;
    dst.ullDataSize = out.size();
    ASSERT_EQ(passes[b](&dst, &band, &record), uint32_t{VYRPIX_OK});
    EXPECT_EQ(dst.lHeight, expected[b]);
    joined.insert(joined.end(), out.begin(), out.begin() + page.Stride() * dst.lHeight);
  }
  EXPECT_EQ(joined, whole.bytes);
  EXPECT_EQ(releaseBin(&record), uint32_t{VYRPIX_OK});
  // Gray is not served.
  Page gray(8, 4, 1, 8);
  VYRPIXIMAGEINFO g = gray.Record();
  EXPECT_EQ(binPage(&g, &g, &record), uint32_t{VYRPIX_E_FORMAT});
}

// ------------------------------------------------------------ dot eraser

TEST_F(VyrPixTone, SmallDotsVanishWhileBlocksAndStrokesStay) {
  // Flavour 0 (a set bit black), bIsWhite 0: value 1 is the dot colour.
  Page page(120, 60, 1, 1, 0);
  page.flavour = 0;
  page.Fill(10, 10, 2, 2, 1);   // 2 x 2 dot
  page.Fill(30, 10, 4, 4, 1);   // 4 x 4: the largest dot at 300 dpi
  page.Fill(50, 10, 6, 6, 1);   // block
  page.Fill(10, 40, 100, 2, 1); // stroke
  page.Fill(0, 20, 2, 2, 1);    // at the left edge: kept
  Page out(120, 60, 1, 1);
  VYRPIXERASEDOT record;
  record.bIsWhite = 1;  // value 0 under flavour 0
  VYRPIXIMAGEINFO to = out.Record();
  VYRPIXIMAGEINFO from = page.Record();
  ASSERT_EQ(erasePage(&to, &from, &record, nullptr), uint32_t{VYRPIX_OK});
  EXPECT_EQ(out.bytes, page.bytes) << "value-0 dots asked for: none there";
  record.bIsWhite = 0;
  // The value looked for is 1 where bIsWhite equals the flavour and 0 where they differ. Here both
  // are 0, so the set bits are the candidates.
  ASSERT_EQ(erasePage(&to, &from, &record, nullptr), uint32_t{VYRPIX_OK});
  EXPECT_EQ(out.Bit(10, 10) + out.Bit(11, 11), 0u);
  EXPECT_EQ(out.Bit(31, 11), 0u);
  EXPECT_EQ(out.Bit(52, 12), 1u);
  EXPECT_EQ(out.Bit(60, 41), 1u);
  EXPECT_EQ(out.Bit(0, 20), 1u);
  // The total catches changes the sampled pixels would miss: just the 2 x 2 dot (4) and the 4 x 4
  // dot (16) may be gone.
  EXPECT_EQ(out.CountBits(), page.CountBits() - 4 - 16);
  // The same page in flavour 1 with bIsWhite 1 means the same value.
  page.flavour = 1;
  // The record holds a copy of the flavour and has to be taken anew; the pixels are the same.
  from = page.Record();
  record.bIsWhite = 1;
  Page again(120, 60, 1, 1);
  to = again.Record();
  ASSERT_EQ(erasePage(&to, &from, &record, nullptr), uint32_t{VYRPIX_OK});
  EXPECT_EQ(again.bytes, out.bytes);
}

TEST_F(VyrPixTone, DotSizeFollowsTheResolution) {
  Page page(60, 30, 1, 1, 0);
  page.Fill(10, 10, 3, 3, 1);
  // The limit has to be below 3 pixels at 75 and 150 dpi and at least 3 at 300. The destination
  // keeps the default of 300 in all three runs, so it is the source's resolution that counts.
  for (const auto& [resolution, erased] : {std::pair{150, false}, std::pair{300, true}, std::pair{75, false}}) {
    page.resolution = resolution;
    Page out(60, 30, 1, 1);
    VYRPIXERASEDOT record;
    record.bIsWhite = 0;  // flavour 0: value 1
    VYRPIXIMAGEINFO to = out.Record();
    VYRPIXIMAGEINFO from = page.Record();
    ASSERT_EQ(erasePage(&to, &from, &record, nullptr), uint32_t{VYRPIX_OK});
    EXPECT_EQ(out.Bit(11, 11), erased ? 0u : 1u) << resolution;
  }
}

TEST_F(VyrPixTone, DotBandsMeasureFirstHoldBackAndEqualThePage) {
  const scansim::NoisyBilevel noisy = scansim::MakeNoisyBilevelSheet(240, 300, 300, 30, 2, 4);
  Page page(240, 300, 1, 1);
  page.bytes = noisy.bits;
  page.flavour = 0;
  VYRPIXERASEDOT record;  // bIsWhite 0 under flavour 0: black specks
  Page whole(240, 300, 1, 1);
  VYRPIXIMAGEINFO to = whole.Record();
  VYRPIXIMAGEINFO from = page.Record();
  ASSERT_EQ(erasePage(&to, &from, &record, nullptr), uint32_t{VYRPIX_OK});
  EXPECT_EQ(whole.bytes, noisy.clean);

  const PFN_EraseDot passes[] = {eraseStart, eraseCont, eraseEnd};
  const uint32_t bands[] = {120, 90, 90};
  // The largest dot at 300 dpi is 4 lines high, and one more line is needed to see that it has
  // ended. The passes thus give 115, 90 and 95 lines, 300 in all.
  const int32_t held = 4 + 1;
  std::vector<uint8_t> joined;
  uint32_t first = 0;
  for (uint32_t b = 0; b < 3; ++b) {
    VYRPIXIMAGEINFO band = page.Record(first, bands[b]);
    int32_t lines = -1;
    // A null destination asks for the line count alone. It may be asked again with the same
    // answer, and the band is taken in only by the call with a destination.
    ASSERT_EQ(passes[b](nullptr, &band, &record, &lines), uint32_t{VYRPIX_OK});
    const int32_t expected = static_cast<int32_t>(bands[b]) + (b == 0 ? -held : b == 2 ? held : 0);
    EXPECT_EQ(lines, expected) << b;
    int32_t again = -1;
    ASSERT_EQ(passes[b](nullptr, &band, &record, &again), uint32_t{VYRPIX_OK});
    EXPECT_EQ(again, lines) << "measuring keeps the state";
    // Sized exactly from the measured count, which is why the whole buffer can be appended to the
    // joined page.
    std::vector<uint8_t> out(size_t{page.Stride()} * lines, 0);
    VYRPIXIMAGEINFO dst = band;
    dst.lpData = out.data();
    dst.lHeight = lines;
    dst.ullDataSize = out.size();
    ASSERT_EQ(passes[b](&dst, &band, &record, &again), uint32_t{VYRPIX_OK});
    joined.insert(joined.end(), out.begin(), out.end());
    first += bands[b];
  }
  EXPECT_EQ(joined, whole.bytes);
  EXPECT_EQ(releaseErase(&record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(record.ullHandle, 0u);
}

TEST_F(VyrPixTone, ADestinationShortOfTheLinesIsRefusedAndTheBandIsNotTaken) {
  Page page(64, 40, 1, 1, 0);
  page.Fill(20, 20, 2, 2, 1);
  VYRPIXERASEDOT record;
  // 20 lines less the 5 held back at 300 dpi leave 15 to write, one more than the destination
  // offers.
  VYRPIXIMAGEINFO band = page.Record(0, 20);
  int32_t lines = 0;
  std::vector<uint8_t> out(8 * 14, 0xEE);
  VYRPIXIMAGEINFO dst = band;
  dst.lpData = out.data();
  dst.lHeight = 14;  // the pass writes 15
  dst.ullDataSize = out.size();
  EXPECT_EQ(eraseStart(&dst, &band, &record, &lines), uint32_t{VYRPIX_E_GEOMETRY});
  EXPECT_EQ(out, std::vector<uint8_t>(8 * 14, 0xEE));
  EXPECT_EQ(record.ullHandle, 0u);
  // The refused start left no state behind, so a continue on the same record is turned away even
  // when it only measures.
  EXPECT_EQ(eraseCont(nullptr, &band, &record, &lines), uint32_t{VYRPIX_E_HANDLE});
}

}  // namespace
