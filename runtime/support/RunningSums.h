// Running sums of a line of 32-bit values, for window sums along a line as
// one difference each; and the column sums of a window of lines they are
// taken over, a line added as it enters and taken off as it leaves.
//
// Method: four at a time where the processor has 128-bit lanes (each four's
// own running sums by two shifted additions, then the total so far added to
// all four), the plain loop for the rest and elsewhere. Cost: about two
// operations per value.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyrrt {

// running[x] = the sum of values[0 .. x - 1], x from 0 to width; 32 bits
// wrapping, whose differences are exact while the true ones fit.
inline void RunningSums(const uint32_t* values, uint32_t width, uint32_t* running) {
  uint32_t total = 0;
  running[0] = 0;
  uint32_t x = 0;
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4) {
    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
    four = _mm_add_epi32(four, _mm_slli_si128(four, 4));
    four = _mm_add_epi32(four, _mm_slli_si128(four, 8));
    four = _mm_add_epi32(four, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(running + x + 1), four);
    carry = _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 3));
  }
  total = static_cast<uint32_t>(_mm_cvtsi128_si32(carry));
#endif
  for (; x < width; ++x) running[x + 1] = total += values[x];
}

// sums[x] += line[x] (AddLineToColumns) or -= (TakeLineFromColumns), x
// below width; 32 bits wrapping, exact while a window's true sums fit.
inline void AddLineToColumns(const uint8_t* line, uint32_t width, uint32_t* sums) {
  for (uint32_t x = 0; x < width; ++x) sums[x] += line[x];
}
inline void TakeLineFromColumns(const uint8_t* line, uint32_t width, uint32_t* sums) {
  for (uint32_t x = 0; x < width; ++x) sums[x] -= line[x];
}

}  // namespace vyrrt
