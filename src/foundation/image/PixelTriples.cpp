#include "foundation/image/PixelTriples.h"

#include <cstring>

#include "platform/ProcessorFeatures.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#define VYR_PIXELTRIPLES_SSSE3 1
#endif

namespace pixeltriples {

void InterleavePlanesPlain(const uint8_t* first, const uint8_t* second, const uint8_t* third, uint8_t* out,
                           size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    out[3 * i] = first[i];
    out[3 * i + 1] = second[i];
    out[3 * i + 2] = third[i];
  }
}

void SwapOuterSamplesPlain(const uint8_t* in, uint8_t* out, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    out[3 * i] = in[3 * i + 2];
    out[3 * i + 1] = in[3 * i + 1];
    out[3 * i + 2] = in[3 * i];
  }
}

namespace {

// Output register k (bytes 16k to 16k + 15 of 48) takes byte j from input
// register r where the byte's source lies; 0x80 where it does not.
struct ShuffleMasks {
  alignas(16) uint8_t mask[3][3][16];  // [output register][input register][byte]
  template <typename Source>
  explicit ShuffleMasks(Source source) : mask() {
    for (int k = 0; k < 3; ++k) {
      for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 16; ++j) {
          int input = 0, at = 0;
          source(16 * k + j, input, at);
          mask[k][r][j] = input == r ? static_cast<uint8_t>(at) : 0x80;
        }
      }
    }
  }
};

// Byte b of 16 interleaved pixels comes from plane b % 3, sample b / 3.
const ShuffleMasks& InterleaveMasks() {
  static const ShuffleMasks masks([](int b, int& input, int& at) {
    input = b % 3;
    at = b / 3;
  });
  return masks;
}

}  // namespace

const InterleaveShuffle& InterleaveShuffleMasks() { return InterleaveMasks().mask; }

#if defined(VYR_PIXELTRIPLES_SSSE3)
namespace {

// Byte b of 16 swapped pixels comes from byte 3 (b / 3) + 2 - b % 3.
const ShuffleMasks& SwapMasks() {
  static const ShuffleMasks masks([](int b, int& input, int& at) {
    const int source = 3 * (b / 3) + 2 - b % 3;
    input = source / 16;
    at = source % 16;
  });
  return masks;
}

__attribute__((target("ssse3"))) size_t Shuffle48(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out,
                                                  size_t pixels, const ShuffleMasks& masks, size_t stride) {
  __m128i shuffle[3][3];
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 3; ++r) shuffle[k][r] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[k][r]));
  }
  size_t done = 0;
  for (; done + 16 <= pixels; done += 16) {
    const size_t at = done * stride;
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + at))};
    for (int k = 0; k < 3; ++k) {
      const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], shuffle[k][0]),
                                                      _mm_shuffle_epi8(in[1], shuffle[k][1])),
                                         _mm_shuffle_epi8(in[2], shuffle[k][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * done + 16 * k), bytes);
    }
  }
  return done;
}

// The interleave 32 pixels a step: each 128-bit half of the registers
// builds its own 16 pixels with the narrow masks (held twice, read from
// memory at each use, unaligned, so that no 32-byte value is kept on the
// stack, whose alignment the Windows build cannot rely on).
struct WideInterleaveMasks {
  uint8_t mask[3][3][32];
  WideInterleaveMasks() : mask() {
    const ShuffleMasks& narrow = InterleaveMasks();
    for (int k = 0; k < 3; ++k) {
      for (int r = 0; r < 3; ++r) {
        std::memcpy(mask[k][r], narrow.mask[k][r], 16);
        std::memcpy(mask[k][r] + 16, narrow.mask[k][r], 16);
      }
    }
  }
};

__attribute__((target("avx2"))) size_t InterleaveWide(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                                                      uint8_t* out, size_t pixels) {
  static const WideInterleaveMasks masks;
  const WideInterleaveMasks* m = &masks;
  size_t done = 0;
  for (; done + 32 <= pixels; done += 32) {
    __asm__("" : "+r"(m));  // the masks are read afresh each step (see above)
    const __m256i in[3] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + done)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + done)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(third + done))};
    for (int k = 0; k < 3; ++k) {
      __m256i bytes = _mm256_setzero_si256();
      for (int r = 0; r < 3; ++r) {
        bytes = _mm256_or_si256(
            bytes, _mm256_shuffle_epi8(in[r], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m->mask[k][r]))));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * done + 16 * k), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * done + 48 + 16 * k), _mm256_extracti128_si256(bytes, 1));
    }
  }
  return done;
}


}  // namespace
#endif

void InterleavePlanes(const uint8_t* first, const uint8_t* second, const uint8_t* third, uint8_t* out, size_t pixels) {
  size_t done = 0;
#if defined(VYR_PIXELTRIPLES_SSSE3)
  // The three planes advance 32 bytes a step, then 16.
  if (vyr::platform::ProcessorHasAvx2()) done = InterleaveWide(first, second, third, out, pixels);
  if (vyr::platform::ProcessorHasSsse3()) {
    done += Shuffle48(first + done, second + done, third + done, out + 3 * done, pixels - done, InterleaveMasks(), 1);
  }
#endif
  InterleavePlanesPlain(first + done, second + done, third + done, out + 3 * done, pixels - done);
}

void SwapOuterSamples(const uint8_t* in, uint8_t* out, size_t pixels) {
  size_t done = 0;
#if defined(VYR_PIXELTRIPLES_SSSE3)
  // The three registers are the consecutive thirds of 48 bytes.
  if (vyr::platform::ProcessorHasSsse3()) done = Shuffle48(in, in + 16, in + 32, out, pixels, SwapMasks(), 3);
#endif
  SwapOuterSamplesPlain(in + 3 * done, out + 3 * done, pixels - done);
}

}  // namespace pixeltriples
