// Bit-range kernels of the 1-bit separation against bit-by-bit references:
// copies at every pair of bit offsets and lengths around the 56-bit step,
// reversal of lengths that end inside a byte, the stream split of lines
// whose last chunk is partial. Bits outside the written range must keep
// their values.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "pipeline/separators/BitLines.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

bool BitAt(const Bytes& bytes, uint64_t at) { return ((bytes[at / 8] >> (7 - at % 8)) & 1) != 0; }

void SetBit(Bytes& bytes, uint64_t at, bool value) {
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (at % 8));
  bytes[at / 8] = static_cast<uint8_t>(value ? bytes[at / 8] | bit : bytes[at / 8] & ~bit);
}

TEST(BitLines, CopyBitsWritesTheRangeAndKeepsEveryOtherBit) {
  const Bytes src = RandomBytes(40, 1);
  for (uint32_t srcBit = 0; srcBit < 9; ++srcBit) {
    for (uint32_t dstBit = 0; dstBit < 9; ++dstBit) {
      for (uint32_t count : {0u, 1u, 5u, 7u, 8u, 9u, 55u, 56u, 57u, 63u, 64u, 65u, 113u, 119u, 120u, 121u, 200u}) {
        Bytes dst = RandomBytes(40, 100 + count);
        Bytes expected = dst;
        for (uint32_t i = 0; i < count; ++i) SetBit(expected, dstBit + i, BitAt(src, srcBit + i));
        bitlines::CopyBits(src.data(), srcBit, dst.data(), dstBit, count);
        ASSERT_EQ(dst, expected) << "from " << srcBit << " to " << dstBit << ", " << count << " bits";
      }
    }
  }
}

TEST(BitLines, CopyBitsReadsOnlyTheBytesOfTheRange) {
  // The source is exactly the bytes of the range: a read past them would
  // be seen by the address checks of the test build.
  for (uint32_t count : {1u, 7u, 56u, 60u, 131u}) {
    for (uint32_t srcBit = 0; srcBit < 8; ++srcBit) {
      const Bytes all = RandomBytes(32, count);
      const size_t bytes = (srcBit + count + 7) / 8;
      const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes]);
      std::copy(all.begin(), all.begin() + static_cast<ptrdiff_t>(bytes), exact.get());
      Bytes dst(32, 0), expected(32, 0);
      for (uint32_t i = 0; i < count; ++i) SetBit(expected, 3 + i, BitAt(all, srcBit + i));
      bitlines::CopyBits(exact.get(), srcBit, dst.data(), 3, count);
      ASSERT_EQ(dst, expected) << count << " bits from " << srcBit;
    }
  }
}

TEST(BitLines, ReverseBitsIntoTurnsTheFirstBitsRoundAndKeepsTheRestOfTheLastByte) {
  const Bytes src = RandomBytes(300, 2);
  for (uint32_t count : {1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 935u, 2213u, 2400u}) {
    Bytes dst = RandomBytes(300, 200 + count);
    Bytes expected = dst;
    for (uint32_t i = 0; i < count; ++i) SetBit(expected, i, BitAt(src, count - 1 - i));
    bitlines::ReverseBitsInto(src.data(), count, dst.data());
    ASSERT_EQ(dst, expected) << count << " bits";
  }
}

TEST(BitLines, SplitStreamsTurnedGivesEachStreamItsEverySixthBitFromTheEnd) {
  for (uint32_t groups : {1u, 7u, 8u, 9u, 16u, 936u, 1872u}) {
    const uint32_t rawBytes = (bitlines::kStreams * groups + 7) / 8;  // no byte more than the groups need
    const Bytes raw = RandomBytes(rawBytes, 3 + groups);
    const uint32_t rowBytes = bitlines::TurnedRowBytes(groups);
    const uint32_t pad = bitlines::TurnedRowPad(groups);
    ASSERT_LT(pad, 8u);
    std::vector<Bytes> rows(bitlines::kStreams, Bytes(rowBytes, 0xA5));
    uint8_t* out[bitlines::kStreams];
    for (uint32_t s = 0; s < bitlines::kStreams; ++s) out[s] = rows[s].data();
    bitlines::SplitStreamsTurned(raw.data(), rawBytes, groups, out);
    for (uint32_t s = 0; s < bitlines::kStreams; ++s) {
      Bytes expected(rowBytes, 0);
      for (uint32_t r = 0; r < groups; ++r)
        SetBit(expected, pad + r, BitAt(raw, uint64_t{bitlines::kStreams} * (groups - 1 - r) + s));
      ASSERT_EQ(rows[s], expected) << groups << " groups, stream " << s;
    }
  }
}

}  // namespace
