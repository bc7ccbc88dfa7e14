// MakeJpegImageBlock: the header, the patched or inserted JFIF segment, and
// streams too short to patch.
#include <gtest/gtest.h>

#include <cstring>

#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/JpegResult.h"
#include "imageops/codecs/MakeJpegImageBlock.h"
#include "runtime/vyrjcodec/VyrJcodecApi.h"

namespace {

// Holds a 16 by 8 gray page and the coded stream, which MakeJpegImageBlock turns into the block in
// place. The two resolutions differ, so a swap of x and y would show.
struct Fixture {
  explicit Fixture(const std::vector<uint8_t>& bytes) {
    page.reset(codectest::MakeImage(16, 8, 8, 1, std::vector<uint8_t>(128, 0x40)));
    page->SetXResolution(400);
    page->SetYResolution(300);
    stream.SetSize(uint32_t(bytes.size()));
    // An empty vector may give a null data pointer, which memcpy must not get.
    if (!bytes.empty()) std::memcpy(stream.GetPtr(), bytes.data(), bytes.size());
  }
  std::vector<uint8_t> Block() { return {stream.GetPtr(), stream.GetPtr() + stream.GetSize()}; }

  std::unique_ptr<CVyrImageRasterAndInformation> page;
  CVyrImageRaster stream;
};

uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
  // The casts come before the shifts because a byte promotes to int, and 0x80 or more shifted by
  // 24 would not fit in it.
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

void ExpectHeader(const std::vector<uint8_t>& block, Fixture& fixture) {
  // Guards the reads below, but a failure leaves only this helper, not the test that called it.
  ASSERT_GE(block.size(), kJpegBlockHeaderSize);
  EXPECT_EQ(block[0], 0xFF);
  EXPECT_EQ(block[1], 0xFF);
  EXPECT_EQ(Little32(block, kJpegBlockHeaderSizeOffset), kJpegBlockHeaderSize);
  EXPECT_EQ(Little32(block, kJpegBlockSizeOffset), block.size());
  VYRIMAGEINFO record;
  std::memcpy(&record, block.data() + kJpegBlockInfoOffset, sizeof record);
  // The record in the block must carry no address, whatever the page's own lpData is.
  EXPECT_EQ(record.lpData, nullptr);
  EXPECT_EQ(record.lWidth, 16);
  EXPECT_EQ(record.lXResolution, 400);
  EXPECT_EQ(record.ullDataSize, fixture.page->GetImageInfo()->ullDataSize);
}

TEST(MakeJpegImageBlockTest, AStreamWithoutApp0GetsOneAfterItsSoi) {
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
  Fixture fixture(jpeg);
  ASSERT_EQ(MakeJpegImageBlock(*fixture.page, fixture.stream), VYR_S_OK);
  const std::vector<uint8_t> block = fixture.Block();
  // 18 bytes are the inserted APP0 (2 of marker, 16 of segment) and 138 the block header: 8 + 18 +
  // 138 = 164.
  ASSERT_EQ(block.size(), jpeg.size() + 18 + 138);
  ExpectHeader(block, fixture);
  const std::vector<uint8_t> expected = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00, 0x01, 0x01,
                                         0x01, 0x01, 0x90, 0x01, 0x2C, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 138, block.end()), expected);
}

TEST(MakeJpegImageBlockTest, AnApp0IsGivenUnitsAndThePagesResolution) {
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                               0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9};
  Fixture fixture(jpeg);
  ASSERT_EQ(MakeJpegImageBlock(*fixture.page, fixture.stream), VYR_S_OK);
  const std::vector<uint8_t> block = fixture.Block();
  ASSERT_EQ(block.size(), jpeg.size() + 138);
  ExpectHeader(block, fixture);
  // Only the units byte and the two big-endian densities may change, to 0x0190 for 400 and 0x012C
  // for 300; the version bytes before them stay.
  jpeg[13] = 1;
  jpeg[14] = 0x01;
  jpeg[15] = 0x90;
  jpeg[16] = 0x01;
  jpeg[17] = 0x2C;
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 138, block.end()), jpeg);
}

// The byte after an FF is never itself taken for the start of a marker.
TEST(MakeJpegImageBlockTest, AnFfAfterAnFfIsNotAMarkerStart) {
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0x00, 0xFF, 0xFF, 0xE0, 0x00};
  Fixture fixture(jpeg);
  ASSERT_EQ(MakeJpegImageBlock(*fixture.page, fixture.stream), VYR_S_OK);
  // That is 163 bytes. Had the last FF and E0 been taken for an APP0, nothing would be inserted
  // and the block would have 145.
  EXPECT_EQ(fixture.Block().size(), jpeg.size() + 18 + 138);
}

TEST(MakeJpegImageBlockTest, AnApp0CutShortIsPatchedOnlyInsideTheStream) {
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02, 0x00};
  Fixture fixture(jpeg);
  ASSERT_EQ(MakeJpegImageBlock(*fixture.page, fixture.stream), VYR_S_OK);
  const std::vector<uint8_t> block = fixture.Block();
  // The stream ends at offset 13, so offset 151 of the block is both the units byte and the last
  // byte.
  ASSERT_EQ(block.size(), jpeg.size() + 138);
  EXPECT_EQ(block[138 + 13], 1);  // the units byte is inside; the density is not
  EXPECT_EQ(block.back(), 1);
}

TEST(MakeJpegImageBlockTest, AStreamOfLessThanTwoBytesIsRefused) {
  Fixture fixture({0xFF});
  EXPECT_EQ(MakeJpegImageBlock(*fixture.page, fixture.stream), VYR_E_FAIL);
  // A refusal must leave the stream at its old size.
  EXPECT_EQ(fixture.stream.GetSize(), 1u);
}

}  // namespace
