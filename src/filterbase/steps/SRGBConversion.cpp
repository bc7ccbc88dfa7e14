// The sRGB matrices. Method: per pixel three rows of three multiply-adds,
// a rounding shift and a clamp, written back in place; no buffer. The plain
// loop is the reference; where the processor has byte shuffles, sixteen
// pixels a step are split into their three colours, widened to 16 bits and
// multiplied pairwise (R G and B 1 against two coefficients each, summed
// into 32 bits, so the rounding 512 rides as the fourth coefficient), then
// shifted, clamped by the saturating packs and interleaved back with the
// pixel interleave's own masks; its registers are set up once an image.
// That kernel is exact for coefficients that fit 16 bits (every built-in
// matrix; a registry matrix beyond them takes the plain loop). Cost: 9 multiplications
// a pixel, one pass; the kernel about a quarter of the plain loop's time
// (ColorDropBenchmark).
#include "filterbase/steps/SRGBConversion.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "foundation/image/PixelTriples.h"
#include "foundation/log/LogFile.h"
#include "platform/ProcessorFeatures.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#define VYR_SRGB_SSSE3 1
#endif

const SRGBMatrix kSRGBMatrixSensor2 = {{1101, 0, -79}, {113, 1092, -182}, {259, -372, 1136}};
const SRGBMatrix kSRGBMatrixSensor3 = {{1097, 101, -175}, {121, 1272, -370}, {296, -559, 1286}};

namespace {

constexpr uint32_t kLastPictureFlag = 1;
constexpr uint32_t kLastFeedingType = 2;  // feeder 0, flatbed 1, business card 2

uint8_t Row(const int32_t* row, int32_t r, int32_t g, int32_t b) {
  const int32_t sum = row[0] * r + row[1] * g + row[2] * b + 512;
  return static_cast<uint8_t>(std::clamp(sum >> 10, 0, 255));
}

bool ConvertWithBuiltIn(const char* name, const SRGBMatrix& matrix, uint32_t picture, uint32_t feedingType,
                        uint8_t* data, uint32_t width, uint32_t bytesPerLine, uint32_t lines) {
  if (picture > kLastPictureFlag || feedingType > kLastFeedingType) {
    LogError("%s, invalid parameter (dwPicture=%d, feedingType=%d)", name, static_cast<int32_t>(picture),
             static_cast<int32_t>(feedingType));
    return false;
  }
  return SRGBConversionUseMatrix(data, width, bytesPerLine, lines, &matrix[0][0]);
}

}  // namespace

void SRGBConvertLinePlain(uint8_t* pixel, uint32_t width, const int32_t matrix[9]) {
  for (uint32_t x = 0; x < width; ++x, pixel += 3) {
    const int32_t r = pixel[0];
    const int32_t g = pixel[1];
    const int32_t b = pixel[2];
    pixel[0] = Row(matrix, r, g, b);
    pixel[1] = Row(matrix + 3, r, g, b);
    pixel[2] = Row(matrix + 6, r, g, b);
  }
}

#if defined(VYR_SRGB_SSSE3)
namespace {

// Shuffle masks that split 48 interleaved bytes (three registers) into
// three registers of 16 samples of one colour: split[c][r] takes colour
// c's bytes out of input register r; 0x80 clears a byte. The way back is
// the interleave's own masks.
struct SplitMasks {
  alignas(16) uint8_t split[3][3][16];
  SplitMasks() : split() {
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 16; ++j) {
          const int from = 3 * j + c;  // byte of sample j of colour c
          split[c][r][j] = from / 16 == r ? static_cast<uint8_t>(from % 16) : 0x80;
        }
      }
    }
  }
};

const SplitMasks& Masks() {
  static const SplitMasks masks;
  return masks;
}

bool FitsSixteenBits(const int32_t matrix[9]) {
  return std::all_of(matrix, matrix + 9, [](int32_t c) {
    return c >= std::numeric_limits<int16_t>::min() && c <= std::numeric_limits<int16_t>::max();
  });
}

// Two 16-bit coefficients in one 32-bit lane, `low` first in memory.
int32_t Pair(int32_t low, int32_t high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
}

// The kernel's registers for one matrix, loaded once for all its lines.
struct Kernel {
  __m128i split[3][3], merge[3][3];
  __m128i rgCoefficients[3], bCoefficients[3];
};

__attribute__((target("ssse3"))) void PrepareKernel(const int32_t matrix[9], Kernel& kernel) {
  const SplitMasks& masks = Masks();
  const pixeltriples::InterleaveShuffle& interleave = pixeltriples::InterleaveShuffleMasks();
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      kernel.split[a][b] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.split[a][b]));
      kernel.merge[a][b] = _mm_load_si128(reinterpret_cast<const __m128i*>(interleave[a][b]));
    }
  }
  for (int row = 0; row < 3; ++row) {
    kernel.rgCoefficients[row] = _mm_set1_epi32(Pair(matrix[3 * row], matrix[3 * row + 1]));
    kernel.bCoefficients[row] = _mm_set1_epi32(Pair(matrix[3 * row + 2], 512));
  }
}

// One output colour of 16 pixels from their (R, G) and (B, 1) word pairs.
__attribute__((target("ssse3"))) __m128i OutputRow(const __m128i rg[4], const __m128i b1[4], __m128i rgCoefficients,
                                                   __m128i bCoefficients) {
  __m128i sums[4];
  for (int q = 0; q < 4; ++q) {
    sums[q] =
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(rg[q], rgCoefficients), _mm_madd_epi16(b1[q], bCoefficients)), 10);
  }
  return _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
}

// Converts the line's pixels in steps of 16 and answers how many it did.
__attribute__((target("ssse3"))) uint32_t SRGBConvertLineSsse3(const Kernel& kernel, uint8_t* pixels,
                                                               uint32_t width) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  uint32_t done = 0;
  for (; done + 16 <= width; done += 16) {
    uint8_t* at = pixels + 3 * size_t{done};
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32))};
    __m128i colour[3];
    for (int c = 0; c < 3; ++c) {
      colour[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], kernel.split[c][0]),
                                            _mm_shuffle_epi8(in[1], kernel.split[c][1])),
                               _mm_shuffle_epi8(in[2], kernel.split[c][2]));
    }
    const __m128i words[3][2] = {{_mm_unpacklo_epi8(colour[0], zero), _mm_unpackhi_epi8(colour[0], zero)},
                                 {_mm_unpacklo_epi8(colour[1], zero), _mm_unpackhi_epi8(colour[1], zero)},
                                 {_mm_unpacklo_epi8(colour[2], zero), _mm_unpackhi_epi8(colour[2], zero)}};
    __m128i rg[4], b1[4];
    for (int half = 0; half < 2; ++half) {
      rg[2 * half] = _mm_unpacklo_epi16(words[0][half], words[1][half]);
      rg[2 * half + 1] = _mm_unpackhi_epi16(words[0][half], words[1][half]);
      b1[2 * half] = _mm_unpacklo_epi16(words[2][half], ones);
      b1[2 * half + 1] = _mm_unpackhi_epi16(words[2][half], ones);
    }
    __m128i out[3];
    for (int row = 0; row < 3; ++row) {
      out[row] = OutputRow(rg, b1, kernel.rgCoefficients[row], kernel.bCoefficients[row]);
    }
    for (int k = 0; k < 3; ++k) {
      const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(out[0], kernel.merge[k][0]),
                                                      _mm_shuffle_epi8(out[1], kernel.merge[k][1])),
                                         _mm_shuffle_epi8(out[2], kernel.merge[k][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16 * k), bytes);
    }
  }
  return done;
}

// The wide kernel's constants, each 16-byte mask twice (one per 128-bit
// half) and the coefficients as 32-bit lanes, read from memory where they
// are used, unaligned: the kernel then relies on no 32-byte alignment of the
// stack, which the Windows build cannot give.
struct WideConstants {
  uint8_t split[3][3][32];
  uint8_t merge[3][3][32];
  int32_t rg[3][8];
  int32_t b1[3][8];
  explicit WideConstants(const int32_t matrix[9]) : split(), merge(), rg(), b1() {
    const SplitMasks& masks = Masks();
    const pixeltriples::InterleaveShuffle& interleave = pixeltriples::InterleaveShuffleMasks();
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) {
        for (int half = 0; half < 2; ++half) {
          std::copy_n(masks.split[a][b], 16, split[a][b] + 16 * half);
          std::copy_n(interleave[a][b], 16, merge[a][b] + 16 * half);
        }
      }
    }
    for (int row = 0; row < 3; ++row) {
      std::fill_n(rg[row], 8, Pair(matrix[3 * row], matrix[3 * row + 1]));
      std::fill_n(b1[row], 8, Pair(matrix[3 * row + 2], 512));
    }
  }
};

__attribute__((target("avx2"))) __m256i Wide(const void* constant) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(constant));
}

// The narrow kernel's steps on 32 pixels: each 128-bit half of the
// registers holds the 16 pixels the narrow kernel would (the first 48 bytes
// in the low half, the next 48 in the high half), as every step keeps to
// its half. About half the narrow kernel's time a pixel (ColorDropBenchmark).
__attribute__((target("avx2"))) uint32_t SRGBConvertLineAvx2(const WideConstants& constants, uint8_t* pixels,
                                                              uint32_t width) {
  const WideConstants* c = &constants;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  uint32_t done = 0;
  for (; done + 32 <= width; done += 32) {
    // The constants are read afresh each step (see WideConstants).
    __asm__("" : "+r"(c));
    uint8_t* at = pixels + 3 * size_t{done};
    __m256i in[3];
    for (int k = 0; k < 3; ++k) {
      in[k] = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48 + 16 * k)), 1);
    }
    __m256i colour[3];
    for (int k = 0; k < 3; ++k) {
      colour[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in[0], Wide(c->split[k][0])),
                                                  _mm256_shuffle_epi8(in[1], Wide(c->split[k][1]))),
                                  _mm256_shuffle_epi8(in[2], Wide(c->split[k][2])));
    }
    __m256i rg[4], b1[4];
    for (int half = 0; half < 2; ++half) {
      const __m256i red = half == 0 ? _mm256_unpacklo_epi8(colour[0], zero) : _mm256_unpackhi_epi8(colour[0], zero);
      const __m256i green = half == 0 ? _mm256_unpacklo_epi8(colour[1], zero) : _mm256_unpackhi_epi8(colour[1], zero);
      const __m256i blue = half == 0 ? _mm256_unpacklo_epi8(colour[2], zero) : _mm256_unpackhi_epi8(colour[2], zero);
      rg[2 * half] = _mm256_unpacklo_epi16(red, green);
      rg[2 * half + 1] = _mm256_unpackhi_epi16(red, green);
      b1[2 * half] = _mm256_unpacklo_epi16(blue, ones);
      b1[2 * half + 1] = _mm256_unpackhi_epi16(blue, ones);
    }
    __m256i out[3];
    for (int row = 0; row < 3; ++row) {
      __m256i sums[4];
      for (int q = 0; q < 4; ++q) {
        sums[q] = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(rg[q], Wide(c->rg[row])), _mm256_madd_epi16(b1[q], Wide(c->b1[row]))),
            10);
      }
      out[row] = _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    }
    for (int k = 0; k < 3; ++k) {
      const __m256i bytes = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(out[0], Wide(c->merge[k][0])),
                                                            _mm256_shuffle_epi8(out[1], Wide(c->merge[k][1]))),
                                            _mm256_shuffle_epi8(out[2], Wide(c->merge[k][2])));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16 * k), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 48 + 16 * k), _mm256_extracti128_si256(bytes, 1));
    }
  }
  return done;
}

}  // namespace
#endif

namespace {

// `lines` lines through the kernel where it applies (prepared once), the
// pixels it leaves through the plain loop.
void ConvertLines(uint8_t* data, uint32_t width, uint64_t bytesPerLine, uint32_t lines, const int32_t matrix[9]) {
#if defined(VYR_SRGB_SSSE3)
  if (vyr::platform::ProcessorHasSsse3() && FitsSixteenBits(matrix)) {
    Kernel kernel;
    PrepareKernel(matrix, kernel);
    const bool wide = vyr::platform::ProcessorHasAvx2() && width >= 32;
    std::optional<WideConstants> wideConstants;
    if (wide) wideConstants.emplace(matrix);
    for (uint32_t y = 0; y < lines; ++y) {
      uint8_t* line = data + y * bytesPerLine;
      uint32_t done = wide ? SRGBConvertLineAvx2(*wideConstants, line, width) : 0;
      done += SRGBConvertLineSsse3(kernel, line + 3 * size_t{done}, width - done);
      SRGBConvertLinePlain(line + 3 * size_t{done}, width - done, matrix);
    }
    return;
  }
#endif
  for (uint32_t y = 0; y < lines; ++y) SRGBConvertLinePlain(data + y * bytesPerLine, width, matrix);
}

}  // namespace

void SRGBConvertLine(uint8_t* pixels, uint32_t width, const int32_t matrix[9]) {
  ConvertLines(pixels, width, 0, 1, matrix);
}

bool SRGBConversionUseMatrix(uint8_t* data, uint32_t width, uint32_t bytesPerLine, uint32_t lines,
                             const int32_t matrix[9]) {
  ConvertLines(data, width, bytesPerLine, lines, matrix);
  return true;
}

bool SRGBConversionWrapper(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                           uint32_t bytesPerLine, uint32_t lines) {
  return ConvertWithBuiltIn("SRGBConversionWrapper", kSRGBMatrixSensor2, picture, feedingType, data, width,
                            bytesPerLine, lines);
}

bool SRGBConversionWrapperSensorVer2(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                     uint32_t bytesPerLine, uint32_t lines) {
  return ConvertWithBuiltIn("SRGBConversionWrapperSensorVer2", kSRGBMatrixSensor2, picture, feedingType, data,
                            width, bytesPerLine, lines);
}

bool SRGBConversionWrapperSensorVer3(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                     uint32_t bytesPerLine, uint32_t lines) {
  return ConvertWithBuiltIn("SRGBConversionWrapperSensorVer3", kSRGBMatrixSensor3, picture, feedingType, data,
                            width, bytesPerLine, lines);
}
