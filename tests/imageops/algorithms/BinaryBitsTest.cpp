// VyrBits: bit runs copied, set and cleared at every offset and length
// against a bit-by-bit reference, with the bits around the run kept.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imageops/algorithms/BinaryBits.h"

namespace {

int BitAt(const std::vector<uint8_t>& line, uint32_t i) { return (line[i / 8] >> (7 - i % 8)) & 1; }

TEST(BinaryBits, ARunLandsAtEveryOffsetAndTheBitsAroundItStay) {
  std::minstd_rand random(5);
  for (uint32_t offset = 0; offset <= 17; ++offset) {
    for (uint32_t count = 0; count <= 41; ++count) {
      std::vector<uint8_t> source((count + 7) / 8 + 1);
      for (uint8_t& b : source) b = static_cast<uint8_t>(random() >> 5);
      std::vector<uint8_t> fast(8);
      for (uint8_t& b : fast) b = static_cast<uint8_t>(random() >> 5);
      const std::vector<uint8_t> before = fast;
      std::vector<uint8_t> plain = fast;
      // The source holds only the bytes the run needs: nothing past them is read.
      std::vector<uint8_t> exact(source.begin(), source.begin() + (count + 7) / 8);
      VyrBits::Copy(fast.data(), offset, exact.data(), count);
      VyrBits::CopyByBit(plain.data(), offset, exact.data(), count);
      for (uint32_t i = 0; i < 64; ++i) {
        const bool inRun = i >= offset && i < offset + count;
        const int expected = inRun ? BitAt(source, i - offset) : BitAt(before, i);
        ASSERT_EQ(BitAt(fast, i), expected) << "offset " << offset << " count " << count << " bit " << i;
        ASSERT_EQ(BitAt(plain, i), expected) << "offset " << offset << " count " << count << " bit " << i;
      }
      std::vector<uint8_t> set = before;
      std::vector<uint8_t> cleared = before;
      VyrBits::Set(set.data(), offset, count);
      VyrBits::Clear(cleared.data(), offset, count);
      for (uint32_t i = 0; i < 64; ++i) {
        const bool inRun = i >= offset && i < offset + count;
        ASSERT_EQ(BitAt(set, i), inRun ? 1 : BitAt(before, i));
        ASSERT_EQ(BitAt(cleared, i), inRun ? 0 : BitAt(before, i));
      }
    }
  }
}

}  // namespace
