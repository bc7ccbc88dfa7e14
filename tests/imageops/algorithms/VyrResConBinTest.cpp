// CVyrResConBin: the majority of each block, the factors and resolutions
// it takes, and the last byte of a line whose bytes end inside a group.
#include <gtest/gtest.h>

#include <vector>

#include "common/LogCapture.h"
#include "imageops/algorithms/VyrResConBin.h"

namespace {

// A packed 1-bit image of `width` x `lines` at `resolution` (x and y).
struct BitImage {
  std::vector<uint8_t> bytes;
  VYRIMAGEINFO record = VyrEmptyImageInfo();

  BitImage(int32_t width, int32_t lines, int32_t xResolution, int32_t yResolution, uint8_t fill = 0) {
    const int32_t sync = (width + 7) / 8;
    bytes.assign(size_t(sync) * size_t(lines), fill);
    record.lpData = bytes.data();
    record.ullDataSize = bytes.size();
    record.lWidth = width;
    record.lHeight = lines;
    record.lSync = sync;
    record.lBps = 1;
    record.lSpp = 1;
    record.lXResolution = xResolution;
    record.lYResolution = yResolution;
    record.lExtra1 = width;
    record.lExtra2 = lines;
  }
};

// The reduced image, freed when it goes.
struct Reduced {
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  ~Reduced() { CVyrResConBin::FreeImage(record); }
  bool Bit(int32_t x, int32_t y) const { return (record.lpData[size_t(y) * size_t(record.lSync) + size_t(x / 8)] >> (7 - x % 8)) & 1; }
};

TEST(ResConBin, AnOutputPixelIsOneWhenMoreThanHalfOfItsBlockIs) {
  // Two lines of 16 pixels at r = 2: blocks of 0, 1, 2, 3 and 4 ones.
  BitImage image(16, 2, 600, 600);
  image.bytes[0] = 0b01'01'11'11;
  image.bytes[1] = 0b11'00'00'00;
  image.bytes[2] = 0b00'01'01'11;
  image.bytes[3] = 0b11'11'11'11;
  CVyrResConBin converter;
  Reduced out;
  ASSERT_TRUE(converter.Convert(out.record, image.record, 300, 300));
  // Ones in the blocks: 1, 2, 3, 4, then 4, 2, 2, 2.
  EXPECT_EQ(out.record.lpData[0], 0b0011'1000);
  EXPECT_EQ(out.record.lWidth, 8);
  EXPECT_EQ(out.record.lHeight, 1);
  EXPECT_EQ(out.record.lSync, 1);
  EXPECT_EQ(out.record.lXResolution, 300);
  EXPECT_EQ(out.record.lExtra1, 8);
  EXPECT_EQ(out.record.ullDataSize, 1u);

  // r = 4: 9 of 16 is a majority, 8 is not.
  BitImage four(8, 4, 800, 800);
  for (int y = 0; y < 4; ++y) four.bytes[size_t(y)] = y < 2 ? 0xFF : 0x00;  // 8 of 16 in both blocks
  four.bytes[2] = 0x80;                                                      // the first block 9
  Reduced quarter;
  ASSERT_TRUE(converter.Convert(quarter.record, four.record, 200, 200));
  EXPECT_EQ(quarter.record.lpData[0], 0x80);
}

TEST(ResConBin, TheFactorsAndResolutionsItTakes) {
  struct Case {
    int32_t srcX, srcY, dst;
    bool accepted;
    const char* log;
  };
  const Case cases[] = {
      {400, 400, 200, true, nullptr},
      {800, 800, 200, true, nullptr},
      {1200, 1200, 150, true, nullptr},
      {300, 300, 200, false, "CVyrResConBin::Convert, unsupported resolution(srcX=300, srcY=300, dstX=200, dstY=200)"},
      {600, 600, 200, false, "CVyrResConBin::Convert, unsuppited rate(3)"},
      {600, 600, 600, false, "CVyrResConBin::Convert, unsuppited rate(1)"},
      {600, 300, 150, false, "CVyrResConBin::Convert, unsupported resolution(srcX=600, srcY=300, dstX=150, dstY=150)"},
      {600, 600, 0, false, "CVyrResConBin::Convert, unsupported resolution(srcX=600, srcY=600, dstX=0, dstY=0)"},
  };
  for (const Case& c : cases) {
    BitImage image(64, 64, c.srcX, c.srcY, 0xFF);
    vyrtest::LogCapture log;
    CVyrResConBin converter;
    Reduced out;
    EXPECT_EQ(converter.Convert(out.record, image.record, c.dst, c.dst), c.accepted) << c.srcX << " to " << c.dst;
    if (c.log != nullptr) {
      EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.log)) << c.log;
    }
    if (c.accepted) {
      EXPECT_EQ(out.record.lWidth, 64 * c.dst / c.srcX);
    } else {
      EXPECT_EQ(out.record.lpData, nullptr);
    }
  }
  // Smaller than the factor: no pixel, refused.
  BitImage tiny(7, 20, 800, 800, 0xFF);
  vyrtest::LogCapture log;
  CVyrResConBin converter;
  Reduced out;
  EXPECT_FALSE(converter.Convert(out.record, tiny.record, 100, 100));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrResConBin::Convert, tImageSize is 0"));
}

// 1000 pixels are 125 bytes, 15 whole groups of 8 and 5 bytes over: the
// last output byte reads all five, so an all-black line stays black to
// its 125th pixel.
TEST(ResConBin, TheLastByteOfALineReadsEveryByteItHas) {
  BitImage image(1000, 16, 1200, 1200, 0xFF);
  CVyrResConBin converter;
  Reduced out;
  ASSERT_TRUE(converter.Convert(out.record, image.record, 150, 150));
  ASSERT_EQ(out.record.lWidth, 125);
  ASSERT_EQ(out.record.lSync, 16);
  ASSERT_EQ(out.record.lHeight, 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 125; ++x) ASSERT_TRUE(out.Bit(x, y)) << x;
    for (int32_t x = 125; x < 128; ++x) EXPECT_FALSE(out.Bit(x, y)) << "past the line, the group's absent bytes";
  }
  // A white source byte among the five gives its pixel 0, and only that.
  for (size_t y = 0; y < 8; ++y) image.bytes[y * 125 + 122] = 0;
  Reduced partial;
  ASSERT_TRUE(converter.Convert(partial.record, image.record, 150, 150));
  for (int32_t x = 120; x < 125; ++x) EXPECT_EQ(partial.Bit(x, 0), x != 122) << x;
  EXPECT_TRUE(partial.Bit(122, 1));
}

TEST(ResConBin, ARecordThatDoesNotDescribeItsBytesIsRefused) {
  BitImage image(64, 64, 600, 600);
  image.record.ullDataSize = 100;  // 512 bytes of lines
  CVyrResConBin converter;
  Reduced out;
  EXPECT_FALSE(converter.Convert(out.record, image.record, 300, 300));
  BitImage narrow(64, 64, 600, 600);
  narrow.record.lSync = 4;
  EXPECT_FALSE(converter.Convert(out.record, narrow.record, 300, 300));
  EXPECT_EQ(out.record.lpData, nullptr);
}

}  // namespace
