// Quarter turns of an A4 page at 300 dpi (2480 x 3508), 1-bit and 8-bit:
// CRotation::Rotate against leptonica's pixRotate90 on the same pixels and
// against a plain per-pixel loop, all in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/algorithms/Rotation.h"

#ifdef VYR_BENCH_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

// Three ways of making the same quarter turn are timed on pages filled with repeatable noise.
// OurRotate and the per-pixel loop write into a destination made once before the timing, while
// leptonica returns a new image on each pass. The 1-bit case runs through all three, the 8-bit
// case through the two libraries.
constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;

VYRIMAGEINFO RecordOf(int32_t width, int32_t height, int32_t bits) {
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = width;
  record.lHeight = height;
  record.lBps = bits;
  record.lSpp = 1;
  // Rounds up to whole bytes: 2480 one-bit pixels take 310 bytes, 3508 take 439 with four padding
  // bits at the end.
  record.lSync = (width * bits + 7) / 8;
  record.lXResolution = 300;
  record.lYResolution = 300;
  return record;
}

void Fill(uint8_t* data, size_t size) {
  // The fixed seed gives the same bytes on every run, so timings stay comparable.
  std::minstd_rand random(3);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(random() >> 9);
}

void OurRotate(benchmark::State& state, int32_t bits) {
  CVyrImageRaster source, destination;
  const VYRIMAGEINFO from = RecordOf(kWidth, kHeight, bits);
  // Width and height change places, as a quarter turn needs.
  const VYRIMAGEINFO to = RecordOf(kHeight, kWidth, bits);
  source.CreateImageEx(&from);
  destination.CreateImageEx(&to);
  Fill(source.GetPtr(), source.GetSize());
  CRotation rotation;
  for (auto _ : state) {
    if (!rotation.Rotate(destination, source, 90)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(destination.GetPtr());
  }
}

// Destination pixel (x, y) = source pixel (y, H - 1 - x), one bit at a time.
void PerPixelBits(benchmark::State& state) {
  const size_t sourceSync = (kWidth + 7) / 8;
  const size_t destinationSync = (kHeight + 7) / 8;
  std::vector<uint8_t> source(sourceSync * kHeight);
  std::vector<uint8_t> destination(destinationSync * kWidth);
  Fill(source.data(), source.size());
  for (auto _ : state) {
    // The loop below only sets bits and never clears one, so the page has to start at zero; the
    // clearing counts as part of the cost.
    std::memset(destination.data(), 0, destination.size());
    for (int32_t y = 0; y < kWidth; ++y) {
      uint8_t* out = destination.data() + y * destinationSync;
      for (int32_t x = 0; x < kHeight; ++x) {
        // Each step in x moves one source line, 310 bytes, upwards, so neighbouring output bits
        // come from distant memory.
        const uint8_t* in = source.data() + (kHeight - 1 - x) * sourceSync;
        // The leftmost pixel is the highest bit: source column 10 is byte 1, shifted right by 5,
        // and output column 10 is mask 0x20 in byte 1.
        if ((in[y / 8] >> (7 - y % 8)) & 1) out[x / 8] = static_cast<uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
      }
    }
    benchmark::DoNotOptimize(destination.data());
  }
}

void BM_Rotate90_1Bit(benchmark::State& state) { OurRotate(state, 1); }
void BM_Rotate90_8Bit(benchmark::State& state) { OurRotate(state, 8); }
void BM_PerPixelLoop90_1Bit(benchmark::State& state) { PerPixelBits(state); }

BENCHMARK(BM_Rotate90_1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90_8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerPixelLoop90_1Bit)->Unit(benchmark::kMillisecond);

#ifdef VYR_BENCH_HAVE_LEPTONICA
void LeptonicaRotate(benchmark::State& state, int32_t bits) {
  PIX* pix = pixCreate(kWidth, kHeight, bits);
  // Leptonica pads lines to 32-bit words, so the size comes from its own word count: 78 words, or
  // 312 bytes, for 2480 one-bit pixels.
  Fill(reinterpret_cast<uint8_t*>(pixGetData(pix)), size_t(pixGetWpl(pix)) * 4 * kHeight);
  for (auto _ : state) {
    // Direction 1 is clockwise, the turn PerPixelBits makes.
    PIX* turned = pixRotate90(pix, 1);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
  }
  pixDestroy(&pix);
}
void BM_LeptonicaRotate90_1Bit(benchmark::State& state) { LeptonicaRotate(state, 1); }
void BM_LeptonicaRotate90_8Bit(benchmark::State& state) { LeptonicaRotate(state, 8); }
BENCHMARK(BM_LeptonicaRotate90_1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaRotate90_8Bit)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
