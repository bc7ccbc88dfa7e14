// CBicubic and its line kernels: the weights, flat and edge lines, the
// kernel each ratio takes, the lines down the page (top and bottom rules,
// exactly m_nDstLines of them in chunks of any size), and what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "imageops/algorithms/Bicubic.h"
#include "imageops/codecs/JpegResult.h"

namespace {

// Checks an image enlarger at two levels. The line kernels and weight table are called directly on
// small arrays whose results can be worked out by hand, while whole images go through Source,
// which owns the pixels and their record, and Enlarge, which configures a CBicubic, initializes it
// and calls WriteBuffer until it returns 0. Output buffers are often prefilled with a marker
// value, so a refused call that still wrote something shows up. The expected numbers depend on
// this constant and on integer results that drop the fraction, so changing either means working
// them out again.
constexpr int32_t kA = -8;

// An 8-bit image of `samples` per pixel and its record.
struct Source {
  uint32_t width, height, samples;
  std::vector<uint8_t> bytes;
  VYRIMAGEINFO record = VyrEmptyImageInfo();

  Source(uint32_t w, uint32_t h, uint32_t s, uint8_t fill = 0) : width(w), height(h), samples(s), bytes(size_t(w) * h * s, fill) {}
  // Samples of a pixel lie side by side and lines follow without padding, matching the lSync that
  // Record sets. There is no bounds check.
  uint8_t& At(uint32_t x, uint32_t y, uint32_t c = 0) { return bytes[(size_t(y) * width + x) * samples + c]; }
  // Rewrites these fields on each call, which also undoes a test's own edits to them. The pointer
  // returned leads into this object, so the Source has to stay in place for as long as an enlarger
  // uses it.
  const VYRIMAGEINFO* Record() {
    record.lpData = bytes.data();
    record.ullDataSize = bytes.size();
    record.lWidth = int32_t(width);
    record.lHeight = int32_t(height);
    record.lSync = int32_t(width * samples);
    record.lBps = 8;
    record.lSpp = int32_t(samples);
    return &record;
  }
};

// The whole enlargement in chunks of `chunkLines`; its lines.
std::vector<uint8_t> Enlarge(Source& source, uint32_t width, uint32_t height, int32_t chunkLines = 1 << 20,
                             int32_t* total = nullptr) {
  CBicubic enlarger;
  enlarger.SetXRatio(width, source.width);
  enlarger.SetYRatio(int32_t(height), int32_t(source.height));
  enlarger.SetSourceInfo(source.Record());
  EXPECT_EQ(enlarger.Initialize(), VYR_S_OK);
  const size_t lineBytes = size_t(width) * source.samples;
  // After the last real line the loop calls WriteBuffer once more. The spare line gives that call
  // a valid pointer and room for a line, so the 0 must come from the enlarger having finished, and
  // a surplus line would be counted instead of overrunning the buffer.
  std::vector<uint8_t> out(lineBytes * height + lineBytes, 0xEE);  // one line to spare
  int32_t lines = 0;
  for (;;) {
    VYRIMAGEINFO chunk = VyrEmptyImageInfo();
    chunk.lpData = out.data() + lineBytes * size_t(lines);
    chunk.lWidth = int32_t(width);
    chunk.lHeight = chunkLines;
    chunk.lSync = int32_t(lineBytes);
    chunk.ullDataSize = out.size() - lineBytes * size_t(lines);
    const int32_t written = enlarger.WriteBuffer(&chunk);
    if (written == 0) break;
    lines += written;
  }
  if (total != nullptr) *total = lines;
  EXPECT_EQ(lines, int32_t(height));
  out.resize(lineBytes * height);
  return out;
}

TEST(BicubicWeights, TheWeightsAtHalfWayAndTheirSumEverywhere) {
  // Halfway is f = 32 of 64 steps, and the far neighbour is then 64 + 32 = 96 steps away. Against
  // a scale of 262144 the weights are -1/8 and 5/8, and 2 x (163840 - 32768) gives the scale back.
  EXPECT_EQ(bicubic::FarWeight(96, kA), -32768);
  EXPECT_EQ(bicubic::NearWeight(32, kA), 163840);
  const bicubic::CubicWeights weights(kA);
  EXPECT_EQ(weights.w[32][0], -32768);
  EXPECT_EQ(weights.w[32][1], 163840);
  EXPECT_EQ(weights.w[32][2], 163840);
  EXPECT_EQ(weights.w[32][3], -32768);
  // An exact sum at each f is what keeps flat areas flat: a total even one short would turn 255
  // into 254 once the fraction is dropped.
  for (int f = 0; f < 64; ++f) {
    EXPECT_EQ(weights.w[f][0] + weights.w[f][1] + weights.w[f][2] + weights.w[f][3], bicubic::kWeightScale) << f;
  }
  EXPECT_EQ(weights.At(0, 9, 77, 200, 3), 77) << "at f = 0 the upper sample itself";
}

TEST(BicubicKernels, EachRatioTakesItsKernel) {
  struct Case {
    uint32_t destination, source, mode;
  };
  // Equal widths report the general mode, although GeneralLine itself refuses to map a line to its
  // own length.
  for (const Case c : {Case{20, 10, CBicubic::kModeDouble}, Case{40, 10, CBicubic::kModeQuadruple},
                       Case{15, 10, CBicubic::kModeOneAndHalf}, Case{17, 10, CBicubic::kModeGeneral},
                       Case{10, 10, CBicubic::kModeGeneral}}) {
    CBicubic enlarger;
    enlarger.SetXRatio(c.destination, c.source);
    EXPECT_EQ(enlarger.GetMode(), c.mode) << c.destination << " from " << c.source;
  }
}

TEST(BicubicKernels, AFlatLineStaysFlatExceptAtTheOneAndAHalfPositions) {
  const std::vector<uint8_t> flat(12, 255);
  std::vector<uint8_t> out(48, 0);
  ASSERT_TRUE(bicubic::DoubleLine(out.data(), flat.data(), 12, 1, kA));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 24), std::vector<uint8_t>(24, 255));
  ASSERT_TRUE(bicubic::QuadrupleLine(out.data(), flat.data(), 12, 1, kA));
  EXPECT_EQ(out, std::vector<uint8_t>(48, 255));
  const bicubic::CubicWeights weights(kA);
  ASSERT_EQ(bicubic::GeneralLine(out.data(), 29, flat.data(), 12, 1, weights), VYR_S_OK);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 29), std::vector<uint8_t>(29, 255));

  // x1.5: the kernel's weights sum to 8191 of 8192, so the interpolated
  // outputs of its inner pairs are 254; copies and the edges stay 255.
  std::vector<uint8_t> half(18, 0);
  ASSERT_TRUE(bicubic::OneAndHalfLine(half.data(), flat.data(), 12, 1, kA));
  for (size_t i = 0; i < half.size(); ++i) {
    // Each pair of source samples yields three outputs, the first a plain copy, hence i % 3. The
    // first and last three outputs belong to the edge pairs.
    const bool interpolated = i >= 3 && i < 15 && i % 3 != 0;
    EXPECT_EQ(half[i], interpolated ? 254 : 255) << i;
  }
}

TEST(BicubicKernels, AnEdgeOvershootsAndIsClamped) {
  const std::vector<uint8_t> edge = {0, 0, 0, 0, 255, 255, 255, 255};
  std::vector<uint8_t> out(16, 7);
  ASSERT_TRUE(bicubic::DoubleLine(out.data(), edge.data(), 8, 1, kA));
  // Before the edge the cubic gives -31, after it 286; between, 127.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 127, 255, 255, 255, 255, 255, 255, 255, 255}));
  std::vector<uint8_t> fourfold(32, 7);
  ASSERT_TRUE(bicubic::QuadrupleLine(fourfold.data(), edge.data(), 8, 1, kA));
  EXPECT_EQ(fourfold[11], 0);    // (-72 x 255) / 512, clamped
  // Output 17 is a quarter of the way from sample 4 to sample 5. The fourth weight, -72, falls on
  // sample 3, which is 0, so the rest add up to 584 of 512 and give 290.
  EXPECT_EQ(fourfold[17], 255);  // (456 + 152 - 24) x 255 / 512, clamped
}

TEST(BicubicKernels, TheGeneralKernelOnlyEnlargesAndOtherKernelsNeedFourSamples) {
  const bicubic::CubicWeights weights(kA);
  const std::vector<uint8_t> line = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> out(8, 0xEE);
  EXPECT_EQ(bicubic::GeneralLine(out.data(), 8, line.data(), 8, 1, weights), VYR_E_FAIL);
  EXPECT_EQ(bicubic::GeneralLine(out.data(), 6, line.data(), 8, 1, weights), VYR_E_FAIL);
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));
  EXPECT_FALSE(bicubic::DoubleLine(out.data(), line.data(), 3, 1, kA));
  EXPECT_FALSE(bicubic::OneAndHalfLine(out.data(), line.data(), 5, 1, kA)) << "an odd source";
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));
}

TEST(BicubicDownThePage, EqualSizesCopyTheImage) {
  Source source(6, 5, 3);
  for (size_t i = 0; i < source.bytes.size(); ++i) source.bytes[i] = uint8_t(i * 13);
  EXPECT_EQ(Enlarge(source, 6, 5), source.bytes);
}

TEST(BicubicDownThePage, AThreeLineSourceTakesTheTopAndTheBottomRules) {
  Source source(4, 3, 1);
  for (uint32_t x = 0; x < 4; ++x) {
    source.At(x, 0) = 0;
    source.At(x, 1) = 100;
    source.At(x, 2) = 200;
  }
  const std::vector<uint8_t> out = Enlarge(source, 4, 7);
  // Top: the first interval mixed at f = 0, 27, 54; bottom: the last
  // interval at f = 18, 45, then beyond the last line at f = 73, 100.
  const std::vector<uint8_t> column = {0, 42, 84, 128, 170, 214, 255};
  for (uint32_t y = 0; y < 7; ++y) {
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(out[size_t(y) * 4 + x], column[y]) << x << ", " << y;
  }
}

TEST(BicubicDownThePage, DoublingKeepsEverySourcePixelAtTheEvenPositions) {
  Source source(9, 7, 3);
  // 37 and 251 share no factor, so the 189 bytes all differ and a swapped pixel, line or channel
  // cannot go unnoticed.
  for (size_t i = 0; i < source.bytes.size(); ++i) source.bytes[i] = uint8_t((i * 37) % 251);
  const std::vector<uint8_t> out = Enlarge(source, 18, 14);
  for (uint32_t y = 0; y < 7; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      for (uint32_t c = 0; c < 3; ++c)
        ASSERT_EQ(out[(size_t(2 * y) * 18 + 2 * x) * 3 + c], source.At(x, y, c)) << x << ", " << y << ", " << c;
    }
  }
  Source flat(8, 6, 1, 255);
  // 8 to 32 takes the fourfold kernel and 8 to 19 the general one, and both must hold 255 across
  // and down the page.
  EXPECT_EQ(Enlarge(flat, 32, 24), std::vector<uint8_t>(32 * 24, 255));
  EXPECT_EQ(Enlarge(flat, 19, 13), std::vector<uint8_t>(19 * 13, 255));
}

TEST(BicubicDownThePage, ExactlyTheDestinationLinesComeOutInChunksOfAnySize) {
  Source source(5, 7, 1, 90);
  // Eleven lines in chunks of 3 arrive as 3, 3, 3, 2 and then 0, so the position has to carry over
  // between calls.
  for (int32_t chunk : {1, 3, 4, 100}) {
    int32_t total = 0;
    Enlarge(source, 10, 11, chunk, &total);
    EXPECT_EQ(total, 11) << chunk;
  }
  // Asking for more than is left gives what is left.
  CBicubic enlarger;
  enlarger.SetXRatio(10, 5);
  enlarger.SetYRatio(11, 7);
  enlarger.SetSourceInfo(source.Record());
  ASSERT_EQ(enlarger.Initialize(), VYR_S_OK);
  std::vector<uint8_t> out(10 * 20, 0);
  // ullDataSize keeps its value from VyrEmptyImageInfo, and the 11 lines expected below mean that
  // this value must not limit the count.
  VYRIMAGEINFO chunk = VyrEmptyImageInfo();
  chunk.lpData = out.data();
  chunk.lWidth = 10;
  chunk.lHeight = 20;
  chunk.lSync = 10;
  EXPECT_EQ(enlarger.WriteBuffer(&chunk), 11);
  EXPECT_EQ(enlarger.WriteBuffer(&chunk), 0);
}

TEST(BicubicBadInput, SizesAndChunksItCannotServeAreRefused) {
  struct Case {
    const char* what;
    uint32_t width, height, dstWidth, dstHeight;
  };
  // Each row breaks one rule: at least 4 pixels across, at least 3 lines, and no destination side
  // smaller than its source. The 4 by 3 image above is the smallest one accepted.
  const Case cases[] = {{"three pixels", 3, 5, 6, 10}, {"two lines", 8, 2, 16, 4},   {"narrower", 8, 5, 7, 10},
                        {"shorter", 8, 5, 16, 4},      {"no width", 8, 5, 0, 10},    {"no lines", 8, 5, 16, 0}};
  for (const Case& c : cases) {
    Source source(c.width, c.height, 1);
    CBicubic enlarger;
    enlarger.SetXRatio(c.dstWidth, c.width);
    enlarger.SetYRatio(int32_t(c.dstHeight), int32_t(c.height));
    enlarger.SetSourceInfo(source.Record());
    EXPECT_EQ(enlarger.Initialize(), VYR_E_FAIL) << c.what;
  }
  Source source(8, 5, 1);
  CBicubic enlarger;
  enlarger.SetXRatio(16, 8);
  enlarger.SetYRatio(10, 6);  // the record has 5 lines
  enlarger.SetSourceInfo(source.Record());
  EXPECT_EQ(enlarger.Initialize(), VYR_E_FAIL);
  // The record is changed without another SetSourceInfo, and Initialize has to notice. The
  // enlarger therefore reads the caller's record through the pointer instead of keeping a copy.
  source.record.lBps = 16;
  enlarger.SetYRatio(10, 5);
  EXPECT_EQ(enlarger.Initialize(), VYR_E_FAIL) << "16-bit samples";

  // Restores 8 bits in the same record. The same enlarger must then initialize, so earlier
  // failures may not leave it unusable.
  source.Record();
  ASSERT_EQ(enlarger.Initialize(), VYR_S_OK);
  std::vector<uint8_t> out(16 * 2, 0xEE);
  VYRIMAGEINFO chunk = VyrEmptyImageInfo();
  chunk.lpData = out.data();
  chunk.lWidth = 15;  // another width
  chunk.lHeight = 2;
  chunk.lSync = 16;
  EXPECT_EQ(enlarger.WriteBuffer(&chunk), 0);
  chunk.lWidth = 16;
  chunk.lSync = 15;  // lines too short
  EXPECT_EQ(enlarger.WriteBuffer(&chunk), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE));
  chunk.lSync = 16;
  chunk.ullDataSize = 16;  // room for one line only
  EXPECT_EQ(enlarger.WriteBuffer(&chunk), 1);

  CBicubic notStarted;
  // This chunk has just been accepted by the other enlarger, so the refusal can only come from the
  // missing Initialize.
  EXPECT_EQ(notStarted.WriteBuffer(&chunk), 0);
  EXPECT_FALSE(notStarted.ReadLine(&chunk));
}

TEST(BicubicDownThePage, ReadLineGivesALineOnlyFromAFullEnoughWindow) {
  Source source(4, 4, 1, 50);
  CBicubic enlarger;
  enlarger.SetXRatio(8, 4);
  enlarger.SetYRatio(8, 4);
  enlarger.SetSourceInfo(source.Record());
  ASSERT_EQ(enlarger.Initialize(), VYR_S_OK);
  std::vector<uint8_t> out(8, 0xEE);
  VYRIMAGEINFO chunk = VyrEmptyImageInfo();
  chunk.lpData = out.data();
  chunk.lWidth = 8;
  chunk.lHeight = 1;
  chunk.lSync = 8;
  EXPECT_FALSE(enlarger.ReadLine(&chunk)) << "nothing loaded yet";
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));
  ASSERT_EQ(enlarger.WriteBuffer(&chunk), 1);  // loads the window
  out.assign(8, 0);
  // ReadLine works from the lines WriteBuffer has already loaded. With a flat source each output
  // line is 50, so this shows that a full line was written but not which one.
  EXPECT_TRUE(enlarger.ReadLine(&chunk));
  EXPECT_EQ(out, std::vector<uint8_t>(8, 50));
}

}  // namespace
