// The 285-byte stream handed to the codec's Run, against its description:
// the quantisation tables of ITU-T T.81 Annex K scaled to quality 75, one
// 8 x 8 baseline frame, and a scan any decoder reads.
#include <gtest/gtest.h>

#include "imageops/codecs/BuiltInJpeg.h"
#include "imageops/codecs/JpegReference.h"

namespace {

// Tables K.1 and K.2 in their natural (row by row) order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The zigzag walk over an 8 x 8 block, made by walking the diagonals.
std::vector<int> Zigzag() {
  // Even diagonals run upwards from the left edge and odd ones downwards from the top, giving 0,
  // 1, 8, 16, 9, 2 and so on. From sum 8 on, the bounds check drops the positions outside the
  // block, which leaves 64.
  std::vector<int> order;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = (sum % 2 == 0) ? sum - i : i;
      const int col = sum - row;
      if (row < 8 && col < 8) order.push_back(row * 8 + col);
    }
  }
  return order;
}

void Append(std::vector<uint8_t>& out, std::initializer_list<int> bytes) {
  for (int byte : bytes) out.push_back(uint8_t(byte));
}

// The length 0x43 is 67: its own 2 bytes, the id and 64 entries. Quality 75 means a scale of 50
// percent, rounded: 16 gives (800 + 50) / 100 = 8, and 11 gives 6.
void AppendTable(std::vector<uint8_t>& out, int id, const int (&table)[64]) {
  Append(out, {0xFF, 0xDB, 0x00, 0x43, id});
  for (int index : Zigzag()) out.push_back(uint8_t(std::max(1, (table[index] * 50 + 50) / 100)));
}

// `counts` holds the number of codes of each length from 1 to 16 bits, so short lists are padded
// with zeros. Two symbols give a length of 2 + 1 + 16 + 2 = 21; the marker itself is not counted.
void AppendHuffman(std::vector<uint8_t>& out, int classAndId, std::vector<int> counts, std::vector<int> symbols) {
  counts.resize(16, 0);
  const int length = 2 + 1 + 16 + int(symbols.size());
  Append(out, {0xFF, 0xC4, length >> 8, length & 0xFF, classAndId});
  for (int count : counts) out.push_back(uint8_t(count));
  for (int symbol : symbols) out.push_back(uint8_t(symbol));
}

std::vector<uint8_t> Described() {
  std::vector<uint8_t> out;
  Append(out, {0xFF, 0xD8});
  Append(out, {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x01, 0x00, 200, 0x00, 200, 0x00, 0x00});
  AppendTable(out, 0, kLuminance);
  AppendTable(out, 1, kChrominance);
  // Luminance is sampled 2 x 2 and uses table 0, the two chrominance components 1 x 1 with table
  // 1. One unit of the scan therefore covers 16 x 16 pixels in six blocks, and the 8 x 8 frame
  // needs just one.
  Append(out, {0xFF, 0xC0, 0x00, 0x11, 8, 0x00, 8, 0x00, 8, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  // Gives the codes 0 for category 0 and 10 for category 8; the other three tables hold the single
  // code 0.
  AppendHuffman(out, 0x00, {1, 1}, {0x00, 0x08});
  AppendHuffman(out, 0x10, {1}, {0x00});
  AppendHuffman(out, 0x01, {1}, {0x00});
  AppendHuffman(out, 0x11, {1}, {0x00});
  Append(out, {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
  // Code 10 announces 8 bits, 01111111, which stand for 127 - 255 = -128. One 0 ends that block,
  // ten more give the other five blocks a zero difference and an end of block, and three 1 bits
  // pad the last byte.
  Append(out, {0x9F, 0xC0, 0x07});
  Append(out, {0xFF, 0xD9});
  return out;
}

TEST(BuiltInJpegTest, MatchesItsDescriptionByteForByte) {
  const std::vector<uint8_t> expected = Described();
  ASSERT_EQ(expected.size(), kBuiltInJpegSize);
  EXPECT_EQ(std::vector<uint8_t>(BuiltInJpeg(), BuiltInJpeg() + kBuiltInJpegSize), expected);
}

TEST(BuiltInJpegTest, DecodesAsAnEightByEightImage) {
  codectest::Pixels pixels;
  ASSERT_TRUE(codectest::ReferenceDecode({BuiltInJpeg(), BuiltInJpeg() + kBuiltInJpegSize}, pixels))
      << codectest::ReferenceName();
  // The decoder must crop the 16 x 16 unit to the frame's size.
  EXPECT_EQ(pixels.width, 8);
  EXPECT_EQ(pixels.height, 8);
  EXPECT_EQ(pixels.components, 3);
}

}  // namespace
