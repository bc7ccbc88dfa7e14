// The full-colour drop's line kernel (see the header for the method).
#include "runtime/vyrpix/ColorDropKernel.h"
#include "platform/ProcessorFeatures.h"
#include "runtime/support/WeightedGray.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
// Only GNU-style x86 builds get the vector path, since it relies on the target attribute and on
// __builtin_ctz. Everywhere else FullColorDropLine runs the plain loop alone.
#define VYRPIX_COLORDROP_SSSE3 1
#endif

namespace vyrpix {

namespace {

// trunc(base + 60 x numerator / d) for |numerator| <= d, as a whole number
// (numerator may be negative).
uint32_t SectorHue(uint32_t base, int32_t numerator, uint32_t d) {
  // Unsigned division rounds down, which is right going up from the base. Going down, a remainder
  // costs one degree more: base 360, numerator -1 and d 7 give 60 / 7 = 8 remainder 4, so 351 for
  // 351.43. A negative numerator therefore always ends below its base, and a red-sector hue never
  // reaches 360.
  if (numerator >= 0) return base + 60u * static_cast<uint32_t>(numerator) / d;
  const uint32_t scaled = 60u * static_cast<uint32_t>(-numerator);
  const uint32_t whole = scaled / d;
  return scaled % d == 0 ? base - whole : base - whole - 1;
}

bool Selects(const FullColorDropRule& rule, const uint8_t* pixel) {
  const uint32_t r = pixel[0];
  const uint32_t g = pixel[1];
  const uint32_t b = pixel[2];
  const uint32_t high = std::max({r, g, b});
  const uint32_t d = high - std::min({r, g, b});
  // Gray pixels must stop here even when leastSaturation is 0, because HueOf answers 0 for them,
  // the same as for pure red, and they would be picked whenever hue 0 is selected.
  if (high < rule.leastValue || d == 0) return false;
  // trunc(d x 255 / high) >= least  <=>  d x 255 >= least x high
  if (d * 255u < rule.leastSaturation * high) return false;
  // The bitset's index operator checks no range; HueOf keeps its answer within 0 to 359.
  return rule.hues[HueOf(r, g, b)];
}

uint8_t Selected(const FullColorDropRule& rule, const uint8_t* pixel) {
  return rule.dropOut ? std::max({pixel[0], pixel[1], pixel[2]}) : std::min({pixel[0], pixel[1], pixel[2]});
}

#if defined(VYRPIX_COLORDROP_SSSE3)

// split[c][r]: the bytes of colour c out of input register r of 48
// interleaved bytes (0x80 clears).
struct SplitMasks {
  // The alignment is required by _mm_load_si128, which faults on an address that is not a multiple
  // of 16.
  alignas(16) uint8_t mask[3][3][16];
  SplitMasks() : mask() {
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 16; ++j) {
          // Byte j of colour c sits at 3j + c of the 48. For c = 1 and j = 5 that is 16, so
          // register 1 supplies its byte 0 and the other two registers supply zero. Each output
          // byte thus comes from one register, and ORing the three shuffles joins them.
          const int from = 3 * j + c;
          mask[c][r][j] = from / 16 == r ? static_cast<uint8_t>(from % 16) : 0x80;
        }
      }
    }
  }
};

const SplitMasks& Masks() {
  // Built once, on the first call; the language makes this initialisation safe between threads.
  static const SplitMasks masks;
  return masks;
}

// (307 R + 604 G + 113 B) >> 10 of eight pixels' 16-bit samples.
__attribute__((target("ssse3"))) __m128i Grays8(__m128i r, __m128i g, __m128i b) {
  // madd multiplies neighbouring 16-bit lanes and adds each pair. The unpack puts r in the lower
  // lane and g in the upper one, so 307 must be the low half of the constant and 604 the high
  // half.
  const __m128i rgWeights = _mm_set1_epi32(604 << 16 | 307);
  const __m128i bWeights = _mm_set1_epi32(113);
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r, g), rgWeights),
                                                   _mm_madd_epi16(_mm_unpacklo_epi16(b, zero), bWeights)),
                                     10);
  const __m128i high = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r, g), rgWeights),
                                                    _mm_madd_epi16(_mm_unpackhi_epi16(b, zero), bWeights)),
                                      10);
  // The weights add up to 1024, so no sum exceeds 255 x 1024 and no gray exceeds 255. Neither this
  // pack nor the later one to bytes saturates.
  return _mm_packs_epi32(low, high);
}

// True in the 16-bit lanes where a <= b (unsigned).
__attribute__((target("ssse3"))) __m128i AtMost16(__m128i a, __m128i b) {
  // SSE has no unsigned 16-bit comparison at this level; a saturating subtraction leaves zero
  // exactly when a <= b.
  return _mm_cmpeq_epi16(_mm_subs_epu16(a, b), _mm_setzero_si128());
}

// The pixels of the line done in steps of 16, their count answered.
__attribute__((target("ssse3"))) uint32_t FullColorDropLineSsse3(const uint8_t* in, uint8_t* out, uint32_t width,
                                                                 const FullColorDropRule& rule) {
  const SplitMasks& masks = Masks();
  __m128i split[3][3];
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) split[c][r] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[c][r]));
  }
  const __m128i zero = _mm_setzero_si128();
  // A threshold above 255 does not fit a byte lane. Clamped alone, 300 would become 255 and let a
  // maximum of 255 pass, so the separate mask fails every pixel, as the plain comparison does.
  // Saturation is handled the same way below.
  const __m128i leastValue = _mm_set1_epi8(static_cast<char>(std::min<uint32_t>(rule.leastValue, 255)));
  const __m128i valueAlwaysFails = rule.leastValue > 255 ? _mm_set1_epi8(-1) : zero;
  const __m128i leastSaturation = _mm_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(rule.leastSaturation, 255)));
  const __m128i saturationAlwaysFails = rule.leastSaturation > 255 ? _mm_set1_epi8(-1) : zero;
  const __m128i times255 = _mm_set1_epi16(255);
  uint32_t done = 0;
  // Only whole groups of 16 are taken, so the three loads never read past the line's 3 x width
  // bytes.
  for (; done + 16 <= width; done += 16) {
    const uint8_t* at = in + 3 * size_t{done};
    const __m128i bytes[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32))};
    __m128i colour[3];
    for (int c = 0; c < 3; ++c) {
      colour[c] =
          _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(bytes[0], split[c][0]), _mm_shuffle_epi8(bytes[1], split[c][1])),
                       _mm_shuffle_epi8(bytes[2], split[c][2]));
    }
    const __m128i grays =
        _mm_packus_epi16(Grays8(_mm_unpacklo_epi8(colour[0], zero), _mm_unpacklo_epi8(colour[1], zero),
                                _mm_unpacklo_epi8(colour[2], zero)),
                         Grays8(_mm_unpackhi_epi8(colour[0], zero), _mm_unpackhi_epi8(colour[1], zero),
                                _mm_unpackhi_epi8(colour[2], zero)));
    // Every lane gets its gray first, and the selected ones are overwritten below. Those pixels
    // are read again from `in` after this store, so `out` has to lie apart from `in`.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), grays);
    // The candidates: max >= least value, max > min, and
    // 255 (max - min) >= least saturation x max.
    const __m128i high = _mm_max_epu8(_mm_max_epu8(colour[0], colour[1]), colour[2]);
    const __m128i low = _mm_min_epu8(_mm_min_epu8(colour[0], colour[1]), colour[2]);
    const __m128i spread = _mm_sub_epi8(high, low);
    // There is no unsigned byte comparison either: max(high, least) equals high exactly when high
    // >= least. The andnot with all ones turns that pass mask into a fail mask.
    const __m128i valueFails = _mm_or_si128(
        _mm_andnot_si128(_mm_cmpeq_epi8(_mm_max_epu8(high, leastValue), high), _mm_set1_epi8(-1)), valueAlwaysFails);
    const __m128i gray = _mm_cmpeq_epi8(spread, zero);
    __m128i saturated[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i h = half == 0 ? _mm_unpacklo_epi8(high, zero) : _mm_unpackhi_epi8(high, zero);
      const __m128i s = half == 0 ? _mm_unpacklo_epi8(spread, zero) : _mm_unpackhi_epi8(spread, zero);
      // Both products are at most 255 x 255 = 65025, so the low 16 bits hold them whole, but they
      // can exceed 32767 and need the unsigned comparison. With least saturation 64 and maximum
      // 200, a spread of 50 fails (12800 > 12750) and 51 passes (13005).
      saturated[half] = AtMost16(_mm_mullo_epi16(leastSaturation, h), _mm_mullo_epi16(s, times255));
    }
    const __m128i saturationFails = _mm_or_si128(
        _mm_andnot_si128(_mm_packs_epi16(saturated[0], saturated[1]), _mm_set1_epi8(-1)), saturationAlwaysFails);
    const __m128i fails = _mm_or_si128(_mm_or_si128(valueFails, gray), saturationFails);
    // The inversion also sets the 16 bits above the lanes; without the mask the loop would visit
    // lanes that do not exist.
    uint32_t candidates = ~static_cast<uint32_t>(_mm_movemask_epi8(fails)) & 0xFFFF;
    while (candidates != 0) {
      const uint32_t lane = static_cast<uint32_t>(__builtin_ctz(candidates));
      // Clears the lowest set bit, so each candidate is visited once and the loop ends after the
      // last one.
      candidates &= candidates - 1;
      const uint8_t* pixel = at + 3 * lane;
      if (rule.hues[HueOf(pixel[0], pixel[1], pixel[2])]) out[done + lane] = Selected(rule, pixel);
    }
  }
  return done;
}

#endif

}  // namespace

uint32_t HueOf(uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t high = std::max({r, g, b});
  const uint32_t d = high - std::min({r, g, b});
  if (d == 0) return 0;
  // The channels are unsigned, so the subtraction is done on signed values to keep a negative
  // difference from wrapping.
  const auto diff = [](uint32_t a, uint32_t c) { return static_cast<int32_t>(a) - static_cast<int32_t>(c); };
  // A negative red-sector hue goes round to the top of the circle.
  if (high == r) return g >= b ? SectorHue(0, diff(g, b), d) : SectorHue(360, diff(g, b), d);
  // Ties may take the earlier sector because neighbouring formulas meet: r = g = 200, b = 0 gives
  // 60 from red's side, and 120 - 60 from green's.
  if (high == g) return SectorHue(120, diff(b, r), d);
  return SectorHue(240, diff(r, g), d);
}

void FullColorDropLinePlain(const uint8_t* in, uint8_t* out, uint32_t width, const FullColorDropRule& rule) {
  for (uint32_t x = 0; x < width; ++x, in += 3) {
    out[x] = Selects(rule, in) ? Selected(rule, in) : vyrrt::WeightedGray(in);
  }
}

void FullColorDropLine(const uint8_t* in, uint8_t* out, uint32_t width, const FullColorDropRule& rule) {
  uint32_t done = 0;
#if defined(VYRPIX_COLORDROP_SSSE3)
  // The vector function is compiled for SSSE3 whatever the build targets, so the processor must be
  // asked before it is entered.
  if (vyr::platform::ProcessorHasSsse3()) done = FullColorDropLineSsse3(in, out, width, rule);
#endif
  // The plain loop finishes the tail: of 100 pixels the vector code does 96 and this does 4. With
  // no vector path, done is 0 and it does the whole line. Both paths must choose alike, or the
  // tail would differ from the rest.
  FullColorDropLinePlain(in + 3 * size_t{done}, out + done, width - done, rule);
}

}  // namespace vyrpix
