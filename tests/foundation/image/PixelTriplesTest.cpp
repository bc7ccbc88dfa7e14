// Three-sample pixels: the shuffled lines equal the plain loops for every
// length around the 16-pixel steps, and the loops place the samples as
// their names say.
#include "foundation/image/PixelTriples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Counting(size_t count, uint8_t start) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(start + i * 7);
  return bytes;
}

TEST(PixelTriples, ThePlainLoopsPlaceTheSamples) {
  const Bytes first = {1, 2}, second = {3, 4}, third = {5, 6};
  Bytes out(6);
  pixeltriples::InterleavePlanesPlain(first.data(), second.data(), third.data(), out.data(), 2);
  EXPECT_EQ(out, (Bytes{1, 3, 5, 2, 4, 6}));
  Bytes swapped(6);
  pixeltriples::SwapOuterSamplesPlain(out.data(), swapped.data(), 2);
  EXPECT_EQ(swapped, (Bytes{5, 3, 1, 6, 4, 2}));
}

// Lengths below, at and past whole 16- and 32-pixel steps; the bytes behind the
// pixels are not written.
TEST(PixelTriples, TheLinesEqualThePlainLoopsAtEveryLength) {
  for (size_t pixels : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{32}, size_t{33},
                        size_t{47}, size_t{48}, size_t{63}, size_t{64}, size_t{65}, size_t{100}, size_t{2480}}) {
    SCOPED_TRACE(pixels);
    const Bytes first = Counting(pixels, 1), second = Counting(pixels, 90), third = Counting(pixels, 200);
    Bytes plain(3 * pixels + 5, 0xEE), fast(3 * pixels + 5, 0xEE);
    pixeltriples::InterleavePlanesPlain(first.data(), second.data(), third.data(), plain.data(), pixels);
    pixeltriples::InterleavePlanes(first.data(), second.data(), third.data(), fast.data(), pixels);
    EXPECT_EQ(fast, plain);

    const Bytes pixelsIn = Counting(3 * pixels, 3);
    Bytes plainSwap(3 * pixels + 5, 0xEE), fastSwap(3 * pixels + 5, 0xEE);
    pixeltriples::SwapOuterSamplesPlain(pixelsIn.data(), plainSwap.data(), pixels);
    pixeltriples::SwapOuterSamples(pixelsIn.data(), fastSwap.data(), pixels);
    EXPECT_EQ(fastSwap, plainSwap);
  }
}

}  // namespace
