// Spreading and packing 1-bit lines.
//
// Plain form: a 256-entry table of eight samples per byte for spreading; one
// multiplication per eight samples for packing. Vector form (SSSE3, picked
// at run time): sixteen samples a step. Spreading copies each of two bytes
// into eight lanes, keeps one bit per lane and compares, so that each lane
// becomes 0 or 1; packing reverses each group of eight lanes, moves each
// lane's low bit to its top bit and gathers the sixteen top bits at once.
// Both are linear in the line, a handful of instructions per 16 samples.
#include "pipeline/separators/BitSamples.h"

#include <bit>
#include <cstring>

#include "platform/ProcessorFeatures.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define VYR_BIT_SAMPLES_VECTOR 1
#endif

namespace bitsamples {

namespace {

struct SpreadTable {
  uint8_t samples[256][8];
  SpreadTable() : samples() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      for (uint32_t bit = 0; bit < 8; ++bit) samples[byte][bit] = static_cast<uint8_t>((byte >> (7 - bit)) & 1);
    }
  }
};

const SpreadTable& Table() {
  static const SpreadTable table;
  return table;
}

// Eight samples (the first in the lowest byte of a little-endian word) as
// one byte, the first sample in its top bit: the multiplication moves sample
// i to bit 63 - i, each to a place of its own, so nothing carries.
uint8_t PackEight(const uint8_t* samples) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t word = 0;
    std::memcpy(&word, samples, sizeof(word));
    return static_cast<uint8_t>(((word & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
  } else {
    uint8_t byte = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) byte = static_cast<uint8_t>(byte | ((samples[bit] & 1) << (7 - bit)));
    return byte;
  }
}

#ifdef VYR_BIT_SAMPLES_VECTOR
// Two bytes a step; answers the bytes done.
__attribute__((target("ssse3"))) uint32_t SpreadVector(const uint8_t* packed, uint32_t bytes, uint8_t* samples) {
  const __m128i broadcast = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m128i bits = _mm_setr_epi8(char(0x80), 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, char(0x80), 0x40, 0x20,
                                     0x10, 0x08, 0x04, 0x02, 0x01);
  const __m128i one = _mm_set1_epi8(1);
  const uint32_t steps = bytes / 2;
  for (uint32_t step = 0; step < steps; ++step) {
    uint16_t pair = 0;
    std::memcpy(&pair, packed + 2 * step, sizeof(pair));
    const __m128i lanes = _mm_shuffle_epi8(_mm_cvtsi32_si128(pair), broadcast);
    const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(lanes, bits), bits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + 16 * step), _mm_and_si128(set, one));
  }
  return 2 * steps;
}

__attribute__((target("ssse3"))) uint32_t PackVector(const uint8_t* samples, uint32_t bytes, uint8_t* packed) {
  const __m128i reverse = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m128i one = _mm_set1_epi8(1);
  const uint32_t steps = bytes / 2;
  for (uint32_t step = 0; step < steps; ++step) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 16 * step));
    // Each lane holds 0 or 1 after the mask, so the 16-bit shift moves
    // every lane's bit to its own top bit without touching its neighbour.
    const __m128i tops = _mm_slli_epi16(_mm_and_si128(_mm_shuffle_epi8(lanes, reverse), one), 7);
    const uint16_t pair = static_cast<uint16_t>(_mm_movemask_epi8(tops));
    std::memcpy(packed + 2 * step, &pair, sizeof(pair));
  }
  return 2 * steps;
}
#endif

}  // namespace

void SpreadPlain(const uint8_t* packed, uint32_t bytes, uint8_t* samples) {
  const SpreadTable& table = Table();
  for (uint32_t i = 0; i < bytes; ++i) std::memcpy(samples + 8 * i, table.samples[packed[i]], 8);
}

void PackPlain(const uint8_t* samples, uint32_t bytes, uint8_t* packed) {
  for (uint32_t i = 0; i < bytes; ++i) packed[i] = PackEight(samples + 8 * i);
}

void Spread(const uint8_t* packed, uint32_t bytes, uint8_t* samples) {
  uint32_t done = 0;
#ifdef VYR_BIT_SAMPLES_VECTOR
  if (vyr::platform::ProcessorHasSsse3()) done = SpreadVector(packed, bytes, samples);
#endif
  SpreadPlain(packed + done, bytes - done, samples + 8 * size_t{done});
}

void Pack(const uint8_t* samples, uint32_t bytes, uint8_t* packed) {
  uint32_t done = 0;
#ifdef VYR_BIT_SAMPLES_VECTOR
  if (vyr::platform::ProcessorHasSsse3()) done = PackVector(samples, bytes, packed);
#endif
  PackPlain(samples + 8 * size_t{done}, bytes - done, packed + done);
}

}  // namespace bitsamples
