#include "pipeline/separators/SeparatorPivexType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/image/VyrImageRaster.h"
#include "pipeline/separators/ArraycorrectPivexType.h"
#include "settings/VyrGammaTable.h"

namespace {

using namespace sensorlines;
using Bytes = std::vector<uint8_t>;

class ScopedSensorVersion {
 public:
  explicit ScopedSensorVersion(uint32_t version) : m_previous(vyr::ExchangeSensorVersion(version)) {}
  ~ScopedSensorVersion() { vyr::ExchangeSensorVersion(m_previous); }

 private:
  uint32_t m_previous;
};

// Places one side's pixels into a raw line the way the sensor interleaves
// them: the inverse of the decoder over the same ranges.
void Interleave(const SideSegments& ranges, uint32_t streams, const uint16_t* pixels, std::vector<uint16_t>& raw) {
  size_t position = 0;
  for (const Segment& segment : ranges.segment) {
    for (int32_t group = segment.high; group >= segment.low; --group) {
      raw[static_cast<size_t>(group) * streams + segment.stream] = pixels[position++];
    }
  }
}

Bytes Pack12(const std::vector<uint16_t>& samples) {
  Bytes packed((samples.size() * 3 + 1) / 2, 0);
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    packed[3 * i / 2] = static_cast<uint8_t>(samples[i] & 0xFF);
    packed[3 * i / 2 + 1] = static_cast<uint8_t>((samples[i] >> 8) | ((samples[i + 1] & 0x0F) << 4));
    packed[3 * i / 2 + 2] = static_cast<uint8_t>(samples[i + 1] >> 4);
  }
  return packed;
}

VYRIMAGEINFO RawRecord(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t dpi) {
  VYRIMAGEINFO info{};
  info.cbSize = kVyrImageInfoSize;
  info.lWidth = width;
  info.lHeight = height;
  info.lSync = sync;
  info.lBps = bps;
  info.lSpp = 1;
  info.lXResolution = dpi;
  info.lYResolution = dpi;
  return info;
}

// A duplex 8-bit page of 300 dpi sensor lines: every pixel of both sides
// comes back where it was, the first side mirrored by the family's decoder,
// whatever the block boundaries.
TEST(SeparatorPivexType, AnEightBitDuplexPageSeparatesPixelExactOverSeveralBlocks) {
  ScopedSensorVersion version(0);
  constexpr uint32_t kWidth = 5616, kHalf = 2808, kLines = 5, kPixels = 2552;
  SideSegments firstRanges{}, secondRanges{};
  ASSERT_TRUE(FixedRanges8(0, 0, 300, kFirstSideStreams, firstRanges));
  ASSERT_TRUE(FixedRanges8(0, 0, 300, kSecondSideStreams, secondRanges));
  Bytes raw;
  std::vector<Bytes> front(kLines, Bytes(kPixels)), back(kLines, Bytes(kPixels));
  for (uint32_t line = 0; line < kLines; ++line) {
    std::vector<uint16_t> samples(kWidth, 0), mirroredFront(kPixels), backPixels(kPixels);
    for (uint32_t x = 0; x < kPixels; ++x) {
      front[line][x] = static_cast<uint8_t>(x * 7 + line);
      back[line][x] = static_cast<uint8_t>(x * 3 + 100 + line);
      mirroredFront[kPixels - 1 - x] = front[line][x];
      backPixels[x] = back[line][x];
    }
    Interleave(firstRanges, kDuplexStreams, mirroredFront.data(), samples);
    Interleave(secondRanges, kDuplexStreams, backPixels.data(), samples);
    for (uint16_t s : samples) raw.push_back(static_cast<uint8_t>(s));
  }
  Bytes first(kLines * kHalf), second(kLines * kHalf);
  CSeparatorStrandelType separator;
  separator.Start(first.data(), first.size(), second.data(), second.size());
  // Two blocks: 2 lines, then 3 lines.
  separator.m_SrcImgInfo = RawRecord(kWidth, 2, kWidth, 8, 300);
  ASSERT_EQ(separator.Separate(raw.data(), 2 * kWidth), kSeparatorOk);
  separator.m_SrcImgInfo = RawRecord(kWidth, 3, kWidth, 8, 300);
  ASSERT_EQ(separator.Separate(raw.data() + 2 * kWidth, 3 * kWidth), kSeparatorOk);
  EXPECT_EQ(separator.GetFirstLength(), kLines * kHalf);
  EXPECT_EQ(separator.GetSecondLength(), kLines * kHalf);
  for (uint32_t line = 0; line < kLines; ++line) {
    EXPECT_TRUE(std::equal(front[line].begin(), front[line].end(), first.begin() + line * kHalf)) << line;
    EXPECT_TRUE(std::equal(back[line].begin(), back[line].end(), second.begin() + line * kHalf)) << line;
  }
}

// 12-bit duplex lines of layout 1: the ranges come from the dummy counts,
// the samples are written as 16-bit words, the width in bytes per side.
TEST(SeparatorPivexType, ATwelveBitDuplexLineReordersToSixteenBitSamplesByTheDummyCounts) {
  ScopedSensorVersion version(2);    // layout 1: left 24, middle 0, right 16 at 300 dpi
  constexpr uint32_t kWidth = 5184;  // 864 groups per stream
  const VYRDUMMYPIXELS dummy = VyrLookupDummyPixels(1, 300);
  const SideSegments firstRanges = CountedRanges(864, dummy, kFirstSideStreams);
  const SideSegments secondRanges = CountedRanges(864, dummy, kSecondSideStreams);
  ASSERT_EQ(firstRanges.Pixels(), 3 * 864 - 40);
  std::vector<uint16_t> samples(kWidth, 0), front(firstRanges.Pixels()), back(secondRanges.Pixels());
  for (size_t x = 0; x < front.size(); ++x) {
    front[x] = static_cast<uint16_t>((x * 5) % 4096);
    back[x] = static_cast<uint16_t>((4095 - x) % 4096);
  }
  Interleave(firstRanges, kDuplexStreams, front.data(), samples);
  Interleave(secondRanges, kDuplexStreams, back.data(), samples);
  const Bytes raw = Pack12(samples);
  Bytes first(kWidth), second(kWidth);
  CSeparatorStrandelType separator;  // the 12-bit path is not mirrored
  separator.Start(first.data(), first.size(), second.data(), second.size());
  separator.m_SrcImgInfo = RawRecord(kWidth, 1, static_cast<int32_t>(raw.size()), 12, 300);
  ASSERT_EQ(separator.Separate(raw.data(), raw.size()), kSeparatorOk);
  EXPECT_EQ(separator.GetFirstLength(), kWidth);
  for (size_t x = 0; x < front.size(); ++x) {
    ASSERT_EQ(first[2 * x] | (first[2 * x + 1] << 8), front[x]) << x;
    ASSERT_EQ(second[2 * x] | (second[2 * x + 1] << 8), back[x]) << x;
  }
}

struct RefusalCase {
  const char* name;
  int32_t sync;
  int32_t bps;
  uint64_t blockBytes;
  uint64_t capacity;
  int32_t result;
  uint64_t written;
};

class SeparatorPivexTypeRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Bad blocks write nothing: an odd line size at 1 and 8 bits and other depths are
// passed by, a block shorter than its lines and outputs too small refused.
TEST_P(SeparatorPivexTypeRefusals, WriteNothing) {
  const RefusalCase& c = GetParam();
  ScopedSensorVersion version(0);
  const Bytes raw(c.blockBytes, 0x5A);
  Bytes first(c.capacity, 0xEE), second(c.capacity, 0xEE);
  CSeparatorPivexType separator;
  separator.Start(first.data(), first.size(), second.data(), second.size());
  separator.m_SrcImgInfo = RawRecord(c.sync, 4, c.sync, c.bps, 300);
  EXPECT_EQ(separator.Separate(raw.data(), raw.size()), c.result);
  EXPECT_EQ(separator.GetFirstLength(), c.written);
  EXPECT_EQ(separator.GetSecondLength(), c.written);
  // What the stage makes room for is what a block that goes in writes.
  if (c.result == kSeparatorOk) {
    EXPECT_EQ(CSeparatorPivexType::GetOutputBytesPerSide(separator.m_SrcImgInfo), c.written);
  }
  if (c.written == 0) {
    EXPECT_EQ(first, Bytes(c.capacity, 0xEE));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SeparatorPivexTypeRefusals,
    ::testing::Values(RefusalCase{"OddSyncAtEightBits", 5615, 8, 4 * 5615, 4 * 2808, kSeparatorOk, 0},
                      RefusalCase{"OddSyncAtOneBit", 5615, 1, 4 * 5615, 4 * 2808, kSeparatorOk, 0},
                      RefusalCase{"OneBitBlockShorterThanItsLines", 702, 1, 4 * 702 - 1, 4 * 351, kSeparatorShortBlock,
                                  0},
                      RefusalCase{"OneBitOutputsTooSmall", 702, 1, 4 * 702, 4 * 351 - 1, kSeparatorOutputFull, 0},
                      RefusalCase{"OneBitBlockThatFits", 702, 1, 4 * 702, 4 * 351, kSeparatorOk, 4 * 351},
                      RefusalCase{"BlockShorterThanItsLines", 5616, 8, 4 * 5616 - 1, 4 * 2808, kSeparatorShortBlock, 0},
                      RefusalCase{"OutputsTooSmall", 5616, 8, 4 * 5616, 4 * 2808 - 1, kSeparatorOutputFull, 0},
                      RefusalCase{"FitsExactly", 5616, 8, 4 * 5616, 4 * 2808, kSeparatorOk, 4 * 2808}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- line fill

// With a line fill the separator writes the fill into every place of a
// line the layout leaves: the outputs must equal outputs filled before the
// lines came and then written without it, whatever they held before (here
// 0xEE). Cases: whole sensor lines, where the layout writes the first
// places of each line; lines narrower than the layout reads (about half
// the groups), where it leaves places among those it writes; a resolution
// without ranges, which writes nothing; colour kept as plane lines, each
// plane its own fill.
struct LineFillCase {
  const char* name;
  int32_t sync;
  int32_t bps;
  int32_t dpi;
  uint32_t planes;
  bool mirrored;
};

class SeparatorLineFill : public ::testing::TestWithParam<LineFillCase> {};

TEST_P(SeparatorLineFill, EqualsOutputsFilledBeforeTheirLines) {
  const LineFillCase& c = GetParam();
  ScopedSensorVersion version(0);
  constexpr int32_t kLines = 6;
  Bytes raw(static_cast<size_t>(c.sync) * kLines);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 + i / 13);
  const size_t half = static_cast<size_t>(c.sync) / 2;
  // A binary page's fill is all bits set (white) or none.
  const CSeparatorPivexType::LineFill fills[2] = {
      {{c.bps == 1 ? uint8_t{0xFF} : uint8_t{0x11}, 0x22, 0x33}, c.planes},
      {{c.bps == 1 ? uint8_t{0x00} : uint8_t{0x44}, 0x55, 0x66}, c.planes}};
  const auto run = [&](bool withFill) {
    std::vector<Bytes> outputs(2, Bytes(half * kLines, 0xEE));
    if (!withFill) {
      for (size_t k = 0; k < 2; ++k)
        for (size_t line = 0; line < kLines; ++line)
          std::memset(outputs[k].data() + line * half, fills[k].value[line % c.planes], half);
    }
    std::unique_ptr<CSeparatorPivexType> separator =
        c.mirrored ? std::make_unique<CSeparatorStrandelType>() : std::make_unique<CSeparatorPivexType>();
    separator->Start(outputs[0].data(), outputs[0].size(), outputs[1].data(), outputs[1].size());
    if (withFill) {
      separator->SetLineFill(0, fills[0]);
      separator->SetLineFill(1, fills[1]);
    }
    separator->m_SrcImgInfo = RawRecord(c.sync * (c.bps == 1 ? 8 : 1), kLines, c.sync, c.bps, c.dpi);
    EXPECT_EQ(separator->Separate(raw.data(), raw.size()), kSeparatorOk);
    return outputs;
  };
  const std::vector<Bytes> expected = run(false);
  const std::vector<Bytes> filled = run(true);
  EXPECT_EQ(filled[0], expected[0]);
  EXPECT_EQ(filled[1], expected[1]);
  // The case writes lines, unless the resolution has no ranges.
  const size_t unlike = static_cast<size_t>(
      std::count_if(expected[0].begin(), expected[0].end(), [&](uint8_t b) { return b != fills[0].value[0]; }));
  EXPECT_EQ(unlike != 0, c.dpi == 300);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SeparatorLineFill,
    ::testing::Values(LineFillCase{"WholeGrayLines", 5616, 8, 300, 1, true},
                      LineFillCase{"WholeGrayLinesUnmirrored", 5616, 8, 300, 1, false},
                      LineFillCase{"WideGrayLines", 10720, 8, 300, 1, true},
                      LineFillCase{"WholePlaneLines", 5616, 8, 300, 3, true},
                      LineFillCase{"NarrowGrayLines", 3000, 8, 300, 1, true},
                      LineFillCase{"GrayLinesWithoutRanges", 5616, 8, 400, 1, true},
                      LineFillCase{"WholeBinaryLines", 702, 1, 300, 1, true},
                      LineFillCase{"WideBinaryLines", 1340, 1, 300, 1, false},
                      LineFillCase{"NarrowBinaryLines", 376, 1, 300, 1, true}),
    [](const ::testing::TestParamInfo<LineFillCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ArrayCollect

TEST(ArraycorrectPivexType, AnEightBitSimplexImageIsReorderedAndMirroredInPlace) {
  ScopedSensorVersion version(0);
  constexpr uint32_t kWidth = 2808, kPixels = 2552, kLines = 3;
  SideSegments ranges{};
  ASSERT_TRUE(FixedRanges8(0, 0, 300, kSimplexSideStreams, ranges));
  Bytes raw;
  for (uint32_t line = 0; line < kLines; ++line) {
    std::vector<uint16_t> samples(kWidth, 0), mirrored(kPixels);
    for (uint32_t x = 0; x < kPixels; ++x) mirrored[kPixels - 1 - x] = static_cast<uint16_t>((x + 11 * line) % 256);
    Interleave(ranges, kSimplexStreams, mirrored.data(), samples);
    for (uint16_t s : samples) raw.push_back(static_cast<uint8_t>(s));
  }
  CVyrImageRaster image;
  VYRIMAGEINFO record = RawRecord(kWidth, kLines, kWidth, 8, 300);
  ASSERT_TRUE(image.CreateImageEx(&record));
  std::copy(raw.begin(), raw.end(), image.GetPtr());
  CArraycorrectStrandelType corrector;
  ASSERT_TRUE(corrector.ArrayCollect(image));
  ASSERT_EQ(image.GetWidth(), kWidth);  // the record stays the raw one at 8 bits
  for (uint32_t line = 0; line < kLines; ++line) {
    for (uint32_t x = 0; x < kPixels; ++x) ASSERT_EQ(image.GetPtr()[line * kWidth + x], (x + 11 * line) % 256);
  }
}

// The 12-bit correction's image is as wide as what it writes: 2552 pixels
// of 16 bits at 300 dpi, lines of 5104 bytes.
TEST(ArraycorrectPivexType, ATwelveBitSimplexImageGetsTheGeometryItWrites) {
  ScopedSensorVersion version(0);
  constexpr uint32_t kWidth = 2808;
  SideSegments ranges{};
  ASSERT_TRUE(CArraycorrectPivexType::Simplex12Ranges(0, kWidth, 300, ranges));
  ASSERT_EQ(ranges.Pixels(), 2552);
  std::vector<uint16_t> samples(kWidth, 0), pixels(2552);
  for (size_t x = 0; x < pixels.size(); ++x) pixels[x] = static_cast<uint16_t>(x + 1000);
  Interleave(ranges, kSimplexStreams, pixels.data(), samples);
  const Bytes raw = Pack12(samples);
  CVyrImageRaster image;
  VYRIMAGEINFO record = RawRecord(kWidth, 1, static_cast<int32_t>(raw.size()), 12, 300);
  ASSERT_TRUE(image.CreateImageEx(&record));
  std::copy(raw.begin(), raw.end(), image.GetPtr());
  CArraycorrectStrandelType corrector;
  ASSERT_TRUE(corrector.ArrayCollect(image));
  EXPECT_EQ(image.GetWidth(), 2552u);
  EXPECT_EQ(image.GetSync(), 5104u);
  EXPECT_EQ(image.GetBps(), 16u);
  ASSERT_EQ(image.GetSize(), 5104u);
  for (size_t x = 0; x < pixels.size(); ++x) {
    ASSERT_EQ(image.GetPtr()[2 * x] | (image.GetPtr()[2 * x + 1] << 8), pixels[x]) << x;
  }
}

TEST(ArraycorrectPivexType, CompressedImagesAndOtherDepthsAreLeftAsTheyCame) {
  ScopedSensorVersion version(0);
  for (int32_t compType : {COMPTYPE_JPEG, COMPTYPE_NONE}) {
    VYRIMAGEINFO record = RawRecord(2808, 2, 2808, compType == COMPTYPE_JPEG ? 8 : 16, 300);
    record.lCompType = compType;
    CVyrImageRaster image;
    ASSERT_TRUE(image.CreateImageEx(&record));
    std::fill(image.GetPtr(), image.GetPtr() + image.GetSize(), 0x3C);
    CArraycorrectStrandelType corrector;
    EXPECT_FALSE(corrector.ArrayCollect(image));
    EXPECT_EQ(image.GetSync(), 2808u);
    EXPECT_TRUE(std::all_of(image.GetPtr(), image.GetPtr() + image.GetSize(), [](uint8_t b) { return b == 0x3C; }));
  }
}

}  // namespace
