// The band stage's plane-order colour into pixel order on a sensor-width
// A4 300 dpi page (5360 x 3508 pixels, 56 MB), in place, against two
// yardsticks in the same run: a memcpy of the page's bytes, and the same
// interleave through a whole line buffer copied back (every plane line
// copied once more). Each run gets a fresh plane-order page outside the
// timed part, since the step replaces it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "filters/PlaneOrderImage.h"
#include "foundation/image/PixelTriples.h"

namespace {

constexpr int32_t kWidth = 5360;
constexpr int32_t kLines = 3508;
constexpr size_t kPageBytes = size_t{3} * kWidth * kLines;

const std::vector<uint8_t>& Planes() {
  static const std::vector<uint8_t> planes = [] {
    std::vector<uint8_t> bytes(kPageBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    return bytes;
  }();
  return planes;
}

bool MakePage(CVyrImageRasterAndInformation& image) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = kWidth;
  info.lHeight = kLines;
  info.lBps = 8;
  info.lSpp = 3;
  info.lRGBOrder = 1;
  info.lSync = kWidth;
  if (!image.CreateImageEx(&info, CVyrImageRaster::NewBytes::Overwritten) || image.GetSize() != kPageBytes) {
    return false;
  }
  std::memcpy(image.GetPtr(), Planes().data(), kPageBytes);
  return true;
}

void BM_MemcpyPage(benchmark::State& state) {
  std::vector<uint8_t> target(kPageBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), Planes().data(), kPageBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageBytes));
}

void BM_InterleaveThroughLineBuffer(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes);
  std::vector<uint8_t> line(size_t{3} * kWidth);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(page.data(), Planes().data(), kPageBytes);
    state.ResumeTiming();
    for (size_t y = 0; y < kLines; ++y) {
      const uint8_t* red = page.data() + y * line.size();
      pixeltriples::InterleavePlanes(red, red + kWidth, red + 2 * kWidth, line.data(), kWidth);
      std::memcpy(page.data() + y * line.size(), line.data(), line.size());
    }
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageBytes));
}

void BM_InterleaveInPlace(benchmark::State& state) {
  // One image for every run: a new page replaces the last one's outside
  // the timed part.
  CVyrImageRasterAndInformation image;
  for (auto _ : state) {
    state.PauseTiming();
    if (!MakePage(image)) {
      state.SkipWithError("the page cannot be made");
      return;
    }
    state.ResumeTiming();
    if (!planeorder::InterleaveInPlace(image)) {
      state.SkipWithError("the page was refused");
      return;
    }
    benchmark::DoNotOptimize(image.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageBytes));
}

BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterleaveThroughLineBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterleaveInPlace)->Unit(benchmark::kMillisecond);

}  // namespace
