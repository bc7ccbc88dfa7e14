// The whole-page coders and the EOL writers.
#include <gtest/gtest.h>

#include <memory>

#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/CompG4.h"
#include "imageops/codecs/G4PageCoder.h"

namespace {

using codectest::BitPage;

// Gives the stream that CCompG4 puts on its queue, as the reference for the page coder.
std::vector<uint8_t> CodeWithCompG4(const BitPage& page) {
  CVyrMsgQueue queue;
  EXPECT_TRUE(queue.Create(100));
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page));
  CCompG4 coder;
  coder.SetQueue(&queue);
  EXPECT_EQ(coder.Compress(*image), 0);
  return codectest::DrainImages(queue);
}

TEST(G4PageCoderTest, AnEmptyPageIsEofbAlone) {
  // The nonzero filler shows that the zero bytes checked below are really written.
  uint8_t output[16] = {0xEE, 0xEE, 0xEE, 0xEE};
  // A null page is allowed here since there are no lines to read. Two EOLs of 12 bits make 24
  // bits, padded to two 16-bit words.
  EXPECT_EQ(g4::EncodePage(nullptr, 1728, 0, output, sizeof output), 2);
  EXPECT_EQ(std::vector<uint8_t>(output, output + 4), (std::vector<uint8_t>{0x00, 0x10, 0x01, 0x00}));
  // The doubling coder counts bytes where EncodePage counts words, so the same four bytes give 4
  // here.
  EXPECT_EQ(g4::EncodePageDoubled(nullptr, 1728, 0, output, sizeof output), 4);
}

// Equality covers the length and the padding after the last code, not just the decoded pixels. The
// width 777 is 97 * 8 + 1, so lines end one bit into a byte.
TEST(G4PageCoderTest, CodesAsCompG4Does) {
  const BitPage page = codectest::RandomPage(777, 90, 21, 6);
  const std::vector<uint8_t> expected = CodeWithCompG4(page);
  std::vector<uint8_t> output(page.bytes.size() * 2 + 64);
  const int32_t words = g4::EncodePage(page.bytes.data(), page.width, page.height, output.data(), output.size());
  ASSERT_GT(words, 0);
  output.resize(size_t(words) * 2);
  EXPECT_EQ(output, expected);
}

// A small page codes whenever its code fits the output, and fails only when
// it does not.
TEST(G4PageCoderTest, SmallPagesCodeIntoAnOutputTheyFit) {
  const BitPage page = codectest::RandomPage(64, 20, 5, 4);  // 160 raw bytes
  ASSERT_LT(page.bytes.size(), 8192u);
  std::vector<uint8_t> output(4096);
  const int32_t words = g4::EncodePage(page.bytes.data(), page.width, page.height, output.data(), output.size());
  ASSERT_GT(words, 0);
  BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4({output.begin(), output.begin() + words * 2}, 64, 20, decoded));
  EXPECT_EQ(decoded.bytes, page.bytes);

  // One word short must be refused and the exact size accepted: a code of 90 words fails with 178
  // bytes and fits in 180.
  std::vector<uint8_t> tooSmall(size_t(words) * 2 - 2);
  EXPECT_EQ(g4::EncodePage(page.bytes.data(), page.width, page.height, tooSmall.data(), tooSmall.size()), -1);
  std::vector<uint8_t> exact(size_t(words) * 2);
  EXPECT_EQ(g4::EncodePage(page.bytes.data(), page.width, page.height, exact.data(), exact.size()), words);
}

TEST(G4PageCoderTest, TheDoubledPageRepeatsEveryLine) {
  const BitPage page = codectest::RandomPage(150, 30, 8, 5);
  std::vector<uint8_t> output(page.bytes.size() * 4 + 64);
  const int32_t bytes = g4::EncodePageDoubled(page.bytes.data(), page.width, page.height, output.data(), output.size());
  ASSERT_GT(bytes, 0);
  BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4({output.begin(), output.begin() + bytes}, 150, 60, decoded));
  for (int32_t y = 0; y < 60; ++y) {
    EXPECT_TRUE(std::equal(decoded.Line(y), decoded.Line(y) + page.LineBytes(), page.Line(y / 2))) << "line " << y;
  }
}

// Height 0 is accepted for a width of 1728 in the empty-page test, so the refusal here comes from
// the width alone.
TEST(G4PageCoderTest, RefusesWidthsAboveTheG4Limit) {
  std::vector<uint8_t> output(64);
  EXPECT_EQ(g4::EncodePage(output.data(), 65536, 0, output.data(), output.size()), -1);
  EXPECT_EQ(g4::EncodePage(output.data(), -1, 0, output.data(), output.size()), -1);
}

TEST(G4PageCoderTest, PutEolKeepsThePendingBitsAndMovesOnWhenAWordFills) {
  // Word 0x00AB with 8 bits pending: the EOL's 12 bits (bit 11 set) go
  // above them, 16 bits fill the word and 4 spill into the next.
  uint8_t buffer[6] = {0xAB, 0xFF, 0x77, 0x77, 0x77, 0x77};
  uint8_t* position = buffer;
  int32_t pending = 8;
  g4::PutEOL(position, pending);
  EXPECT_EQ(position, buffer + 2);
  EXPECT_EQ(pending, 4);
  // The EOL's set bit lands at 8 + 11 = 19, bit 3 of the second word, hence 0x08. The old 0xFF
  // above the pending bits is replaced, not merged.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0xAB, 0x00, 0x08, 0x00}));

  uint8_t eofb[8] = {};
  position = eofb;
  pending = 0;
  g4::PutEOFB(position, pending);
  // 24 bits fill one word and leave 8 pending in the next.
  EXPECT_EQ(position, eofb + 2);
  EXPECT_EQ(pending, 8);
  // Codes are put in lowest bit first; reversing each byte turns 0x08 and 0x80 into the 0x10 and
  // 0x01 of the finished stream.
  g4::ReverseBits(eofb, 4);
  EXPECT_EQ(std::vector<uint8_t>(eofb, eofb + 4), (std::vector<uint8_t>{0x00, 0x10, 0x01, 0x00}));
}

}  // namespace
