// The line decoders and end-code readers on hand-written streams, and on
// streams that are truncated, malformed or run past their lists.
#include <gtest/gtest.h>

#include <random>

#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/G4Decoder.h"
#include "imageops/codecs/G4EolReaders.h"

namespace {

// A stream in the decoders' bit order, held in a buffer of exactly its
// size so that any read past it is a sanitizer error.
struct Stream {
  explicit Stream(const std::string& bits) : bytes(codectest::BitsToBytes(bits, true)) {
    position = {bytes.data(), 0, bytes.data() + bytes.size()};
  }
  size_t ConsumedBits() const { return size_t(position.pByte - bytes.data()) * 8 + size_t(position.nBit); }

  std::vector<uint8_t> bytes;
  g4::StreamPosition position;
};

// Codes written one after another.
std::string Bits(std::initializer_list<const char*> codes) {
  std::string bits;
  for (const char* code : codes) bits += code;
  return bits;
}

std::vector<int32_t> AllWhite(int32_t width) { return {0, width, width, width, width}; }

std::vector<int32_t> Decode2D(Stream& stream, const std::vector<int32_t>& reference, int32_t width, int32_t& result,
                              size_t capacity = 0) {
  std::vector<int32_t> list(capacity != 0 ? capacity : size_t(width) + 6, -7);
  result = g4::DecodeLine2D(stream.position, {list.data(), list.size()}, {reference.data(), reference.size()}, width);
  return list;
}

std::vector<int32_t> Head(const std::vector<int32_t>& list, size_t n) { return {list.begin(), list.begin() + n}; }

TEST(G4DecoderTest, V0AgainstAnAllWhiteReferenceIsAWhiteLine) {
  Stream stream("1");
  int32_t result = -9;
  const auto list = Decode2D(stream, AllWhite(10), 10, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Head(list, 6), (std::vector<int32_t>{0, 10, 10, 10, 10, 10}));
  EXPECT_EQ(stream.ConsumedBits(), 1u);
}

TEST(G4DecoderTest, OneDimensionalRuns) {
  Stream stream(Bits({"1000", "00011"}));  // white 3, black 7
  std::vector<int32_t> list(16, -7);
  ASSERT_EQ(g4::DecodeLine1D(stream.position, {list.data(), list.size()}, 10), 0);
  EXPECT_EQ(Head(list, 7), (std::vector<int32_t>{0, 3, 10, 10, 10, 10, 10}));
  EXPECT_EQ(stream.ConsumedBits(), 9u);
}

TEST(G4DecoderTest, RunsLongerThanTheLongestMakeUpAreSummed) {
  // White 6000 as the coder writes it, then black 8.
  Stream stream(Bits({"000000011111", "000000011111", "011010010", "00001011", "000101"}));
  std::vector<int32_t> list(16, -7);
  ASSERT_EQ(g4::DecodeLine1D(stream.position, {list.data(), list.size()}, 6008), 0);
  EXPECT_EQ(Head(list, 3), (std::vector<int32_t>{0, 6000, 6008}));
}

TEST(G4DecoderTest, BadRunsFail) {
  std::vector<int32_t> list(32, -7);
  Stream makeUpThenEol(Bits({"11011", "000000000001"}));  // white 64, then EOL
  EXPECT_EQ(g4::DecodeLine1D(makeUpThenEol.position, {list.data(), list.size()}, 100), -1);
  Stream tooLong(Bits({"001000", "0000110111"}));  // white 12 in a line of 10
  EXPECT_EQ(g4::DecodeLine1D(tooLong.position, {list.data(), list.size()}, 10), -1);
  Stream eol("000000000001");
  EXPECT_EQ(g4::DecodeLine1D(eol.position, {list.data(), list.size()}, 10), -1);
  Stream sevenZeros(Bits({"0000000", "1"}));
  int32_t result = 0;
  Decode2D(sevenZeros, AllWhite(10), 10, result);
  EXPECT_EQ(result, -1);
}

// Reference: black 5..7. VL2 puts a1 at 3; r goes back to entry 0 and on to
// entry 2 (8, where white begins), so the next V0 lands on 8, not on 5.
TEST(G4DecoderTest, VL2AtTheLineStartLooksBackToEntryZero) {
  Stream stream(Bits({"000010", "1", "1"}));
  int32_t result = -9;
  const auto list = Decode2D(stream, {0, 5, 8, 16, 16, 16, 16}, 16, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Head(list, 8), (std::vector<int32_t>{0, 3, 8, 16, 16, 16, 16, 16}));
}

TEST(G4DecoderTest, PassAndHorizontalModes) {
  // Reference black 2..3; coding line black 6..8: pass over 2..4, then H
  // with white 2 (from a0 = 4) and black 3, then V0 to the end.
  Stream stream(Bits({"0001", "001", "0111", "10", "1"}));
  int32_t result = -9;
  const auto list = Decode2D(stream, {0, 2, 4, 12, 12, 12, 12}, 12, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Head(list, 4), (std::vector<int32_t>{0, 6, 9, 12}));
}

TEST(G4DecoderTest, UncompressedModeMustEndExactlyAtTheWidth) {
  // Entry, three black pixels, exit with no white pixels, tag bit.
  const std::string bits = std::string("0000001111") + "1" + "1" + "1" + "0000001" + "0";
  Stream fits(bits);
  int32_t result = -9;
  const auto list = Decode2D(fits, AllWhite(3), 3, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Head(list, 7), (std::vector<int32_t>{0, 0, 3, 3, 3, 3, 3}));
  EXPECT_EQ(fits.ConsumedBits(), bits.size());

  Stream wider(bits);
  Decode2D(wider, AllWhite(4), 4, result);
  EXPECT_EQ(result, g4::kUncompressedFailed);
}

TEST(G4DecoderTest, OneDimensionalLinesEnterUncompressedModeToo) {
  // The 12-bit extension code, white 1 and black 1 ("01"), black 1, then the
  // exit with one white pixel ("00000001") and its tag bit.
  Stream stream(Bits({"000000001111", "01", "1", "00000001", "1"}));
  std::vector<int32_t> list(16, -7);
  ASSERT_EQ(g4::DecodeLine1D(stream.position, {list.data(), list.size()}, 4), 0);
  // Four copies of the width follow the last element (white from 3).
  EXPECT_EQ(Head(list, 8), (std::vector<int32_t>{0, 1, 3, 4, 4, 4, 4, -7}));
}

TEST(G4DecoderTest, UncompressedModeStopsOnceItPassesTheWidth) {
  Stream stream(std::string("0000001111") + std::string(4000, '1'));
  int32_t result = -9;
  const auto list = Decode2D(stream, AllWhite(8), 8, result, 14);
  EXPECT_EQ(result, g4::kUncompressedFailed);
}

TEST(G4DecoderTest, CountLeadingZeros) {
  EXPECT_EQ(g4::CountLeadingZeros(0x1, 0), 0);
  EXPECT_EQ(g4::CountLeadingZeros(0x400, 0), 10);
  EXPECT_EQ(g4::CountLeadingZeros(0x800, 0), 100);
  EXPECT_EQ(g4::CountLeadingZeros(0x80, 3), 4);
  EXPECT_EQ(g4::CountLeadingZeros(0, 5), 100);
}

TEST(G4DecoderTest, EofbTakesFillBeforeButNotBetweenItsEols) {
  const std::string eol = "000000000001";
  Stream filled("0000000" + eol + eol);
  EXPECT_EQ(g4::ReadEOFB(filled.position), 0);
  EXPECT_EQ(filled.ConsumedBits(), 31u);
  Stream gap(eol + "0" + eol);
  EXPECT_EQ(g4::ReadEOFB(gap.position), -1);
  Stream none("1" + eol);
  EXPECT_EQ(g4::SkipToEOL(none.position), -1);
  Stream zeros(std::string(200, '0'));  // fill up to the end and no EOL
  EXPECT_EQ(g4::SkipToEOL(zeros.position), -1);
}

TEST(G4DecoderTest, ReturnToControlCodes) {
  const std::string eol = "000000000001";
  std::string rtc1d;
  for (int i = 0; i < 6; ++i) rtc1d += eol;
  Stream one("000" + rtc1d);
  EXPECT_EQ(g4::ReadRTC1D(one.position), 0);
  Stream five(rtc1d.substr(12));
  EXPECT_EQ(g4::ReadRTC1D(five.position), -1);

  std::string rtc2d;
  for (int i = 0; i < 6; ++i) rtc2d += eol + "1";
  Stream two(rtc2d);
  EXPECT_EQ(g4::ReadRTC2D(two.position), 0);
  EXPECT_EQ(two.ConsumedBits(), 78u);
  Stream filled2d("0" + rtc2d);
  EXPECT_EQ(g4::ReadRTC2D(filled2d.position), -1);

  Stream tags("10");
  EXPECT_EQ(g4::ReadTagBit(tags.position), 0);
  EXPECT_EQ(g4::ReadTagBit(tags.position), -1);
}

TEST(G4DecoderTest, ALineThatNeedsBitsPastTheEndFails) {
  // H, white 3 and black 3 ("10") end a line of 6, but the stream stops
  // after the first bit of the black code: the 0 that would finish it is
  // not in the stream.
  Stream stream(Bits({"001", "1000", "1"}));
  ASSERT_EQ(stream.bytes.size(), 1u);
  int32_t result = -9;
  Decode2D(stream, AllWhite(6), 6, result);
  EXPECT_EQ(result, -1);

  Stream whole(Bits({"001", "1000", "10"}));
  Decode2D(whole, AllWhite(6), 6, result);
  EXPECT_EQ(result, 0);
}

TEST(G4DecoderTest, ZeroRunsCannotWritePastTheList) {
  std::string bits;
  for (int i = 0; i < 100; ++i) bits += std::string("001") + "00110101" + "0000110111";  // H, white 0, black 0
  Stream stream(bits);
  int32_t result = -9;
  Decode2D(stream, AllWhite(50), 50, result, 16);
  EXPECT_EQ(result, -1);
}

// Random bytes through every decoder: any result is allowed, but nothing is
// read past the stream or written past the list (the sanitizers watch).
TEST(G4DecoderTest, RandomStreamsStayInsideTheirBuffers) {
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(size_t(random() % 24));
    for (uint8_t& byte : bytes) byte = uint8_t(random() % 4 == 0 ? 0xFF : random());
    const int32_t width = int32_t(random() % 40);
    std::vector<int32_t> list(size_t(random() % 8) + 1);
    const std::vector<int32_t> reference = {0, width / 2, width, width, width, width};
    const int32_t bit = int32_t(random() % 8);
    g4::StreamPosition position{bytes.data(), bit, bytes.data() + bytes.size()};
    const int32_t result1d = g4::DecodeLine1D(position, {list.data(), list.size()}, width);
    EXPECT_TRUE(result1d == 0 || result1d == -1 || result1d == 1);
    position = {bytes.data(), bit, bytes.data() + bytes.size()};
    const int32_t result2d =
        g4::DecodeLine2D(position, {list.data(), list.size()}, {reference.data(), reference.size()}, width);
    EXPECT_TRUE(result2d == 0 || result2d == -1 || result2d == 1);
    if (result2d == 0) {
      EXPECT_LE(position.pByte, bytes.data() + bytes.size());
    }
    position = {bytes.data(), bit, bytes.data() + bytes.size()};
    g4::ReadEOFB(position);
    position = {bytes.data(), bit, bytes.data() + bytes.size()};
    g4::ReadRTC2D(position);
  }
}

}  // namespace
