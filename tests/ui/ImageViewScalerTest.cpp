// The image pane's scaler over every depth and layout it draws, against
// its plain reference loop and against blocks worked out by hand, and the
// records it refuses without reading them.
#include "ui/ImageViewScaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using vyrui::MakeViewBitmap;
using vyrui::MakeViewBitmapReference;
using vyrui::SourcePart;
using vyrui::ViewBitmap;

// A page whose data is exactly as long as its record says, so a read past
// it is seen by the address sanitizer.
struct Page {
  // Value-initialised, so the fields the constructor leaves alone, lCompType among them, are zero
  // in a page nobody has spoiled.
  VYRIMAGEINFO info{};
  // Owns the samples; info.lpData is only a raw pointer into this array, so the page has to
  // outlive every call that is given its info.
  std::unique_ptr<uint8_t[]> data;

  // The last argument adds bytes to the end of each row, so a scaler that steps by the width
  // instead of by lSync reads the wrong samples.
  Page(int32_t width, int32_t height, int32_t bps, int32_t spp, int32_t order, int32_t padding = 0) {
    info.lWidth = width;
    info.lHeight = height;
    info.lBps = bps;
    info.lSpp = spp;
    info.lRGBOrder = order;
    // Bilevel rows round up to whole bytes: 203 pixels take 26. With one sample both other
    // branches give the width, so the order passed for grey pages makes no difference.
    const int32_t natural = bps == 1 ? (width + 7) / 8 : (order == LINE_ORDER ? width : width * spp);
    info.lSync = natural + padding;
    // In LINE_ORDER lSync is the length of one plane's row, and a line holds three of them.
    // ColourPlanesReduced has 257 + 2 = 259 bytes per plane row, 777 per line and 777 * 199 =
    // 154623 in all.
    const uint64_t line = static_cast<uint64_t>(info.lSync) * (spp == 3 && order == LINE_ORDER ? 3 : 1);
    info.ullDataSize = line * height;
    data = std::make_unique<uint8_t[]>(info.ullDataSize);
    info.lpData = data.get();
    // A pattern with no period of the block sizes.
    uint32_t seed = 12345u + static_cast<uint32_t>(width * 31 + height);
    for (uint64_t i = 0; i < info.ullDataSize; ++i) {
      // Unsigned arithmetic wraps, so a page of a given size has the same bytes on each run. The
      // byte is taken from bits 16 to 23 because the low bits of such a generator repeat after
      // very few steps.
      seed = seed * 1103515245u + 12345u;
      data[i] = static_cast<uint8_t>(seed >> 16);
    }
  }
  // The last two fields are counts of columns and rows, not the right and bottom edges.
  SourcePart Whole() const { return {0, 0, info.lWidth, info.lHeight}; }
};

// One page, the part of it to scale, the target size dw x dh, and the depth and samples the result
// must have. The result depth is listed apart because a bilevel page can come out as grey.
struct ScaleCase {
  const char* name;
  int32_t width, height, bps, spp, order, padding;
  SourcePart part;
  int32_t dw, dh;
  int32_t resultBps, resultSpp;
};

// Each row runs through both implementations, so a change to one of them that alters a rounding or
// a bound shows up here.
class ScalerTable : public ::testing::TestWithParam<ScaleCase> {};

// The calls are asserted, not just expected: if both refused the page, two empty bitmaps would
// compare equal further down. The final comparison takes in the padding at the row ends too, so
// both loops must leave the same bytes there.
TEST_P(ScalerTable, TheKernelMatchesTheReferenceLoop) {
  const ScaleCase& c = GetParam();
  Page page(c.width, c.height, c.bps, c.spp, c.order, c.padding);
  ViewBitmap kernel;
  ViewBitmap reference;
  ASSERT_EQ(MakeViewBitmap(page.info, c.part, c.dw, c.dh, kernel), 0);
  ASSERT_EQ(MakeViewBitmapReference(page.info, c.part, c.dw, c.dh, reference), 0);
  EXPECT_EQ(kernel.width, c.dw);
  EXPECT_EQ(kernel.height, c.dh);
  EXPECT_EQ(kernel.bps, c.resultBps);
  EXPECT_EQ(kernel.spp, c.resultSpp);
  EXPECT_EQ(kernel.sync % 4, 0);
  // Compared in bits so that bilevel rows fit the same check: 250 pixels need 250 bits, and the
  // shortest row that is a multiple of 4 bytes has 32 bytes, or 256 bits.
  EXPECT_GE(kernel.sync * 8, c.dw * c.resultBps * c.resultSpp);
  EXPECT_EQ(kernel.bytes.size(), static_cast<size_t>(kernel.sync) * c.dh);
  EXPECT_EQ(kernel.bytes, reference.bytes);
}

// Bilevel turns grey only when both directions shrink: 202 x 156 into 37 x 29 does, into 250 x 29
// it stays at one bit. For the reciprocal's limit, a 254 x 254 part in one pixel is at most 255 x
// 255 = 65025 pixels, just under 65536, while half of 1000 x 201 is at least 100500.
INSTANTIATE_TEST_SUITE_P(
    EveryLayout, ScalerTable,
    ::testing::Values(
        ScaleCase{"BilevelReducedToGrey", 203, 157, 1, 1, 0, 3, {0, 0, 202, 156}, 37, 29, 8, 1},
        ScaleCase{"BilevelReducedOneWayStaysBilevel", 203, 157, 1, 1, 0, 0, {0, 0, 202, 156}, 250, 29, 1, 1},
        ScaleCase{"BilevelEnlarged", 21, 13, 1, 1, 0, 1, {3, 2, 17, 10}, 61, 47, 1, 1},
        ScaleCase{"GreyReduced", 301, 211, 8, 1, 0, 3, {5, 7, 290, 200}, 41, 33, 8, 1},
        ScaleCase{"GreyEnlarged", 9, 7, 8, 1, 0, 0, {0, 0, 8, 6}, 50, 45, 8, 1},
        ScaleCase{"ColourInterleavedReduced", 257, 199, 8, 3, PIXEL_ORDER, 1, {0, 0, 256, 198}, 45, 31, 8, 3},
        ScaleCase{"ColourInterleavedEnlarged", 11, 5, 8, 3, PIXEL_ORDER, 0, {1, 1, 9, 3}, 37, 23, 8, 3},
        ScaleCase{"ColourPlanesReduced", 257, 199, 8, 3, LINE_ORDER, 2, {10, 20, 240, 170}, 45, 31, 8, 3},
        ScaleCase{"ColourPlanesEnlarged", 7, 6, 8, 3, LINE_ORDER, 0, {0, 0, 6, 5}, 33, 29, 8, 3},
        ScaleCase{"OnePixelPage", 1, 1, 8, 3, PIXEL_ORDER, 0, {0, 0, 1, 1}, 4, 4, 8, 3},
        // Blocks of up to 2^16 pixels take the mean by reciprocal, larger
        // ones by integer division.
        ScaleCase{"BlocksAtTheReciprocalsLimit", 256, 256, 8, 3, PIXEL_ORDER, 0, {0, 0, 254, 254}, 1, 1, 8, 3},
        ScaleCase{"BlocksPastTheReciprocalsLimit", 1000, 201, 8, 3, LINE_ORDER, 0, {0, 0, 1000, 201}, 2, 1, 8, 3}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// A 4 x 2 grey page into 2 x 1: blocks share their edge column.
TEST(Scaler, GreyBlocksAreMeansOverInclusiveBounds) {
  Page page(4, 2, 8, 1, 0);
  const uint8_t bytes[] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::copy(std::begin(bytes), std::end(bytes), page.data.get());
  ViewBitmap out;
  ASSERT_EQ(MakeViewBitmap(page.info, {0, 0, 4, 2}, 2, 1, out), 0);
  // Columns 0..2 and 2..3 of both rows.
  EXPECT_EQ(out.bytes[0], (10 + 20 + 30 + 50 + 60 + 70) / 6);
  // The second block would end at column 4, which the page does not have, so it stops at 3 and is
  // divided by its own 4 pixels: 220 / 4 = 55. The first gives 240 / 6 = 40.
  EXPECT_EQ(out.bytes[1], (30 + 40 + 70 + 80) / 4);
}

// Each channel is constant, so the mean equals the input and only the order can differ. A caller
// that needs blue first from interleaved data with red first has to swap the samples itself.
TEST(Scaler, PlanesComeOutBlueFirstAndInterleavedKeepsItsOrder) {
  Page planes(2, 1, 8, 3, LINE_ORDER);
  const uint8_t planeBytes[] = {200, 200, 100, 100, 10, 10};  // red plane, green plane, blue plane
  std::copy(std::begin(planeBytes), std::end(planeBytes), planes.data.get());
  ViewBitmap out;
  ASSERT_EQ(MakeViewBitmap(planes.info, {0, 0, 2, 1}, 1, 1, out), 0);
  // Only three bytes are compared, since the row is padded to a multiple of 4.
  EXPECT_EQ((std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 3)), (std::vector<uint8_t>{10, 100, 200}));

  Page pixels(2, 1, 8, 3, PIXEL_ORDER);
  const uint8_t pixelBytes[] = {200, 100, 10, 200, 100, 10};
  std::copy(std::begin(pixelBytes), std::end(pixelBytes), pixels.data.get());
  ASSERT_EQ(MakeViewBitmap(pixels.info, {0, 0, 2, 1}, 1, 1, out), 0);
  EXPECT_EQ((std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 3)), (std::vector<uint8_t>{200, 100, 10}));
}

// A set bit is black. Block 0 is 255 - 2040 / 18 = 255 - 113 = 142, with the division cut to a
// whole number before the subtraction.
TEST(Scaler, BilevelGreyIsTheShareOfWhiteAndEnlargingPicksTheCornerBit) {
  Page page(16, 2, 1, 1, 0);
  // Row 0: the first 8 pixels set; row 1: none.
  const uint8_t bytes[] = {0xFF, 0x00, 0x00, 0x00};
  std::copy(std::begin(bytes), std::end(bytes), page.data.get());
  ViewBitmap grey;
  ASSERT_EQ(MakeViewBitmap(page.info, {0, 0, 16, 2}, 2, 1, grey), 0);
  ASSERT_EQ(grey.bps, 8);
  // Block 0: columns 0..8 of both rows, 8 of 18 set; block 1: 8..15, none.
  EXPECT_EQ(grey.bytes[0], 255 - 255 * 8 / 18);
  EXPECT_EQ(grey.bytes[1], 255);

  ViewBitmap bits;
  // Starts at column 6, inside the first byte, so the bit offset within a byte is exercised as
  // well. The leftmost result pixel is the highest bit, which makes four black and four white
  // pixels 0xF0.
  ASSERT_EQ(MakeViewBitmap(page.info, {6, 0, 4, 2}, 8, 4, bits), 0);
  ASSERT_EQ(bits.bps, 1);
  // Columns 6, 7 set, 8, 9 not; each source pixel spans two result pixels.
  EXPECT_EQ(bits.bytes[0], 0xF0);
  // Result rows 0 and 1 both come from source row 0, so row 2 is the first to show source row 1.
  // It is found by sync, as rows are padded.
  EXPECT_EQ(bits.bytes[static_cast<size_t>(bits.sync) * 2], 0x00) << "row 1 has no set bit";
}

// A plain function pointer is enough because the lambdas in the table capture nothing. Each one
// spoils a request that would otherwise be valid.
struct RefusedCase {
  const char* name;
  void (*spoil)(VYRIMAGEINFO& info, SourcePart& part, int32_t& dw);
};

class RefusedRecord : public ::testing::TestWithParam<RefusedCase> {};

// 87 is the system's ERROR_INVALID_PARAMETER. Both implementations must refuse alike, and the
// result must stay empty.
TEST_P(RefusedRecord, IsAnsweredInvalidParameterWithoutBeingRead) {
  Page page(40, 30, 8, 3, PIXEL_ORDER);
  SourcePart part = page.Whole();
  int32_t dw = 10;
  // Changes only the record or the request; the array behind it keeps its 40 * 3 * 30 = 3600
  // bytes.
  GetParam().spoil(page.info, part, dw);
  ViewBitmap out;
  EXPECT_EQ(MakeViewBitmap(page.info, part, dw, 10, out), 87);
  EXPECT_EQ(MakeViewBitmapReference(page.info, part, dw, 10, out), 87);
  EXPECT_TRUE(out.bytes.empty());
}

// Each case is meant to fail on one rule alone. PlanesLongerThanTheData has rows of 50 bytes,
// enough for 40 pixels, but needs 50 * 3 * 30 = 4500 bytes of the 3600. The odd depths and the two
// samples would fit the row length, so the format itself is what is refused.
INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedRecord,
    ::testing::Values(
        RefusedCase{"SyncBelowTheWidthsBytes", [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lSync = 3 * 40 - 1; }},
        RefusedCase{"DataBelowHeightTimesLine",
                    [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.ullDataSize -= 1; }},
        RefusedCase{"PlanesLongerThanTheData",
                    [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lRGBOrder = LINE_ORDER; i.lSync = 50; }},
        RefusedCase{"SixteenBitsPerSample", [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lBps = 16; i.lSpp = 1; }},
        RefusedCase{"FourBitsPerSample", [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lBps = 4; i.lSpp = 1; }},
        RefusedCase{"TwoSamples", [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lSpp = 2; }},
        RefusedCase{"Compressed", [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lCompType = COMPTYPE_JPEG; }},
        RefusedCase{"NoData", [](VYRIMAGEINFO& i, SourcePart&, int32_t&) { i.lpData = nullptr; }},
        RefusedCase{"PartPastTheRightEdge", [](VYRIMAGEINFO&, SourcePart& p, int32_t&) { p.left = 1; }},
        RefusedCase{"PartPastTheBottom", [](VYRIMAGEINFO&, SourcePart& p, int32_t&) { p.rows = 31; }},
        RefusedCase{"EmptyTarget", [](VYRIMAGEINFO&, SourcePart&, int32_t& dw) { dw = 0; }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
