// The colour and mid-tone counts of a line (see ColourScan.h).
//
// Method: a pixel is chromatic when its largest
// channel exceeds its smallest by more than the threshold, and a mid-tone
// when its brightness (77 : 150 : 29) lies strictly between the two levels
// and below the white point. For each of the two, every column counts its
// pixels in a row down to the current line (up to 3); a pixel counts when
// it and the two before it on the line have such runs of 3, that is when it
// closes a solid 3 x 3 block. A fringe or an edge one or two pixels wide
// never closes one, not even where two of them meet in a corner.
// The kernel works a line at a time in loops that carry nothing from pixel
// to pixel (flags, then column runs, then blocks), which the compiler turns
// into vector code; AddLineReference is the same in one plain loop.
// Cost: a few compares per pixel; two bytes per column of memory and two
// bytes per pixel of a line for the flags.
#include "runtime/vyrpix/ColourScan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint8_t kRunToCount = 3;

// Advances a column's run and the line's run of full columns; true when
// the pixel closes a solid block (the reference loop's step).
inline bool ClosesBlock(bool member, uint8_t& column, uint8_t& line) {
  column = member ? static_cast<uint8_t>(std::min<int>(column + 1, kRunToCount)) : 0;
  line = column == kRunToCount ? static_cast<uint8_t>(std::min<int>(line + 1, kRunToCount)) : 0;
  return line == kRunToCount;
}

// The same over a whole line: first every column's run, then the pixels
// whose column and the two before it have runs of 3. Neither loop carries
// anything from one pixel to the next, so both vectorise.
uint64_t CloseBlocks(const uint8_t* members, uint8_t* columns, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    columns[i] = static_cast<uint8_t>(members[i] * std::min<uint32_t>(columns[i] + 1u, kRunToCount));
  }
  uint64_t blocks = 0;
  for (uint32_t i = 2; i < count; ++i) {
    blocks += (columns[i] == kRunToCount) & (columns[i - 1] == kRunToCount) & (columns[i - 2] == kRunToCount);
  }
  return blocks;
}
#if defined(__SSE2__)
// Splits 16 pixels of three samples (48 bytes) into their three planes with
// SSE2 alone: four rounds of interleaving the low halves, each of which
// moves the samples one step nearer their plane.
inline void Deinterleave16(const uint8_t* pixels, __m128i& red, __m128i& green, __m128i& blue) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 32));
  for (int round = 0; round < 4; ++round) {
    const __m128i x = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
    const __m128i y = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
    const __m128i z = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
    a = x;
    b = y;
    c = z;
  }
  red = a;
  green = b;
  blue = c;
}

// Bytes of 1 where `value` > `limit`, unsigned, else 0.
inline __m128i Above(__m128i value, __m128i limit, __m128i zero, __m128i one) {
  return _mm_andnot_si128(_mm_cmpeq_epi8(_mm_subs_epu8(value, limit), zero), one);
}

// The brightness 77 : 150 : 29 of 16 pixels, in 16-bit arithmetic (the
// largest sum, 255 x 256, still fits).
inline __m128i Brightness(__m128i red, __m128i green, __m128i blue, __m128i zero) {
  const __m128i wr = _mm_set1_epi16(77);
  const __m128i wg = _mm_set1_epi16(150);
  const __m128i wb = _mm_set1_epi16(29);
  const auto half = [&](__m128i r, __m128i g, __m128i b) {
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, wr), _mm_mullo_epi16(g, wg)), _mm_mullo_epi16(b, wb));
    return _mm_srli_epi16(sum, 8);
  };
  const __m128i low = half(_mm_unpacklo_epi8(red, zero), _mm_unpacklo_epi8(green, zero), _mm_unpacklo_epi8(blue, zero));
  const __m128i high =
      half(_mm_unpackhi_epi8(red, zero), _mm_unpackhi_epi8(green, zero), _mm_unpackhi_epi8(blue, zero));
  return _mm_packus_epi16(low, high);
}

// The colour and mid-tone flags of the whole groups of 16 pixels; answers
// how many pixels it marked. A threshold table is looked up pixel by pixel,
// the rest stays in vectors.
uint32_t MarkColourBlocksSse2(const uint8_t* pixels, uint32_t count, const uint8_t* table, uint8_t fixed, uint8_t lower,
                              uint8_t upper, uint8_t* colour, uint8_t* tone) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(fixed));
  const __m128i lowerLevel = _mm_set1_epi8(static_cast<char>(lower));
  const __m128i upperLevel = _mm_set1_epi8(static_cast<char>(upper));
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i red, green, blue;
    Deinterleave16(pixels + 3 * size_t{i}, red, green, blue);
    const __m128i high = _mm_max_epu8(_mm_max_epu8(red, green), blue);
    const __m128i spread = _mm_subs_epu8(high, _mm_min_epu8(_mm_min_epu8(red, green), blue));
    if (table != nullptr) {
      alignas(16) uint8_t highs[16];
      alignas(16) uint8_t spreads[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
      _mm_store_si128(reinterpret_cast<__m128i*>(spreads), spread);
      for (int k = 0; k < 16; ++k) colour[i + k] = spreads[k] > table[highs[k]];
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i), Above(spread, threshold, zero, one));
    }
    const __m128i level = Brightness(red, green, blue, zero);
    const __m128i midTone = _mm_and_si128(Above(level, lowerLevel, zero, one), Above(upperLevel, level, zero, one));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tone + i), midTone);
  }
  return i;
}
#endif

constexpr uint32_t kDefaultSensitivity = 4;
constexpr uint32_t kLastSensitivity = 7;

}  // namespace

uint8_t ColourRule::ThresholdOfSensitivity(uint32_t sensitivity) {
  if (sensitivity == 0) sensitivity = kDefaultSensitivity;
  sensitivity = std::min(sensitivity, kLastSensitivity);
  return static_cast<uint8_t>(8 + 12 * sensitivity);
}

void ColourScan::AddLine(const uint8_t* line, uint32_t channels, uint32_t left, uint32_t right, ColourCounts& counts) {
  right = std::min(right, static_cast<uint32_t>(std::min(m_vertical.size(), m_toneVertical.size())));
  if (left >= right) return;
  const uint32_t count = right - left;
  counts.areaPixels += count;
  m_colourFlags.assign(count, 0);
  m_toneFlags.resize(count);
  if (channels == 3) {
    MarkColourLine(line + 3 * size_t{left}, count);
  } else {
    MarkGrayLine(line + left, count);
  }
  const uint64_t colour = CloseBlocks(m_colourFlags.data(), m_vertical.data() + left, count);
  counts.colourPixels += colour;
  counts.midTones += CloseBlocks(m_toneFlags.data(), m_toneVertical.data() + left, count);
  if (colour != 0) ++counts.colourLines;
}

void ColourScan::MarkColourLine(const uint8_t* pixels, uint32_t count) {
  const uint8_t lower = static_cast<uint8_t>(std::min<uint32_t>(m_tone.lower, 255));
  const uint8_t upper = static_cast<uint8_t>(std::min<uint32_t>(std::min(m_tone.upper, m_tone.whiteFrom), 255));
  uint32_t done = 0;
#if defined(__SSE2__)
  done = MarkColourBlocksSse2(pixels, count, m_colour.table, m_colour.fixed, lower, upper, m_colourFlags.data(),
                              m_toneFlags.data());
#endif
  for (uint32_t i = done; i < count; ++i) {
    const uint8_t* p = pixels + 3 * size_t{i};
    const uint8_t high = std::max(p[0], std::max(p[1], p[2]));
    const uint8_t low = std::min(p[0], std::min(p[1], p[2]));
    const uint8_t threshold = m_colour.table != nullptr ? m_colour.table[high] : m_colour.fixed;
    m_colourFlags[i] = high - low > threshold;
    const uint32_t level = (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
    m_toneFlags[i] = (level > lower) & (level < upper);
  }
}

void ColourScan::MarkGrayLine(const uint8_t* samples, uint32_t count) {
  const uint32_t lower = m_tone.lower;
  const uint32_t upper = std::min(m_tone.upper, m_tone.whiteFrom);
  uint8_t* tone = m_toneFlags.data();
  for (uint32_t i = 0; i < count; ++i) tone[i] = (samples[i] > lower) & (samples[i] < upper);
}

void ColourScan::AddLineReference(const uint8_t* line, uint32_t channels, uint32_t left, uint32_t right,
                                  ColourCounts& counts) {
  right = std::min(right, static_cast<uint32_t>(std::min(m_vertical.size(), m_toneVertical.size())));
  if (left >= right) return;
  counts.areaPixels += right - left;
  const uint32_t lower = m_tone.lower;
  const uint32_t upper = std::min(m_tone.upper, m_tone.whiteFrom);
  uint64_t colour = 0;
  uint8_t colourRun = 0;
  uint8_t toneRun = 0;
  for (uint32_t x = left; x < right; ++x) {
    const uint8_t* p = line + size_t{x} * channels;
    uint32_t level = p[0];
    if (channels == 3) {
      const uint8_t high = std::max(p[0], std::max(p[1], p[2]));
      const uint8_t low = std::min(p[0], std::min(p[1], p[2]));
      const uint8_t threshold = m_colour.table != nullptr ? m_colour.table[high] : m_colour.fixed;
      colour += ClosesBlock(high - low > threshold, m_vertical[x], colourRun);
      level = (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
    } else {
      ClosesBlock(false, m_vertical[x], colourRun);
    }
    counts.midTones += ClosesBlock((level > lower) & (level < upper), m_toneVertical[x], toneRun);
  }
  counts.colourPixels += colour;
  if (colour != 0) ++counts.colourLines;
}

bool ColourExceeds(const ColourCounts& counts, uint32_t perMille) {
  return counts.areaPixels != 0 && counts.colourPixels * 1000 > uint64_t{perMille} * counts.areaPixels;
}

bool MidTonesBelow(const ColourCounts& counts, uint32_t perMille) {
  return counts.midTones * 1000 < uint64_t{perMille} * counts.areaPixels || counts.areaPixels == 0;
}

}  // namespace vyrpix
