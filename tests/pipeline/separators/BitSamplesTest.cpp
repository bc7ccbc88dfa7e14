// Spreading and packing of 1-bit lines: the vector steps against the plain
// loops and against a bit-by-bit reference, at lengths around the step
// sizes, with guard bytes behind each output.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pipeline/separators/BitSamples.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

Bytes ReferenceSpread(const Bytes& packed) {
  Bytes samples;
  for (uint8_t byte : packed)
    for (int bit = 7; bit >= 0; --bit) samples.push_back(static_cast<uint8_t>((byte >> bit) & 1));
  return samples;
}

bool GuardKept(const Bytes& buffer, size_t used) {
  for (size_t i = used; i < buffer.size(); ++i)
    if (buffer[i] != kGuard) return false;
  return true;
}

class BitSamplesAtLength : public ::testing::TestWithParam<uint32_t> {};

TEST_P(BitSamplesAtLength, SpreadGivesEachBitAsOneSample) {
  const uint32_t bytes = GetParam();
  const Bytes packed = RandomBytes(bytes, 7 + bytes);
  const Bytes expected = ReferenceSpread(packed);
  Bytes fast(8 * size_t{bytes} + kGuardBytes, kGuard), plain(fast);
  bitsamples::Spread(packed.data(), bytes, fast.data());
  bitsamples::SpreadPlain(packed.data(), bytes, plain.data());
  EXPECT_EQ(Bytes(fast.begin(), fast.begin() + expected.size()), expected);
  EXPECT_EQ(fast, plain);
  EXPECT_TRUE(GuardKept(fast, expected.size()));
}

TEST_P(BitSamplesAtLength, PackTakesTheLowBitOfEachSampleFirstSampleOnTop) {
  const uint32_t bytes = GetParam();
  const Bytes packed = RandomBytes(bytes, 11 + bytes);
  // Samples whose other bits are set too: only the lowest bit counts.
  Bytes samples = ReferenceSpread(packed);
  const Bytes noise = RandomBytes(samples.size(), 13 + bytes);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(samples[i] | (noise[i] & 0xFE));
  Bytes fast(size_t{bytes} + kGuardBytes, kGuard), plain(fast);
  bitsamples::Pack(samples.data(), bytes, fast.data());
  bitsamples::PackPlain(samples.data(), bytes, plain.data());
  EXPECT_EQ(Bytes(fast.begin(), fast.begin() + bytes), packed);
  EXPECT_EQ(fast, plain);
  EXPECT_TRUE(GuardKept(fast, bytes));
}

// 0 and 1 below the 16-sample step, 2..7 one to three steps (and a rest),
// 16/17 several, 670 a side of an A4 line at 300 dpi, 1341 an odd full line.
INSTANTIATE_TEST_SUITE_P(Lengths, BitSamplesAtLength,
                         ::testing::Values(0u, 1u, 2u, 3u, 4u, 6u, 7u, 16u, 17u, 670u, 1341u));

}  // namespace
