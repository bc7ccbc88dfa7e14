// The per-page edits of an image raster on a 300 dpi A4 page (2480 x 3508
// pixels), against a plain memcpy of the same bytes as the yardstick.
//
// Inversion and fills should run near memory speed; a cut-out copies the
// kept lines into a new image and should stay within 2x of a memcpy of the
// same bytes, the bit-level one at an odd bit offset too, although it builds
// every output byte from two source bytes. Edits that replace the image
// (cut-outs) get a fresh page outside the timed part. The large-block pool
// is open, as it is while a batch's threads run: a cut-out's new image then
// takes a block the last page gave back instead of fresh memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/buffers/VyrLargeBlockPool.h"
#include "foundation/image/VyrImageRaster.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;

// Open for the whole program, as for a batch.
rst::CVyrLargeBlockPool::Scope g_pool;

void MakePage(CVyrImageRaster& image, int32_t bitsPerPixel) {
  image.CreateImage(kWidth, kHeight, bitsPerPixel);
  uint8_t* data = image.GetPtr();
  for (uint32_t i = 0; i < image.GetSize(); ++i) {
    data[i] = static_cast<uint8_t>(i * 131u >> 3);
  }
}

void BM_MemcpyBinaryPage(benchmark::State& state) {
  CVyrImageRaster page;
  MakePage(page, 1);
  std::vector<uint8_t> target(page.GetSize());
  for (auto _ : state) {
    std::memcpy(target.data(), page.GetPtr(), target.size());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.size()));
}
BENCHMARK(BM_MemcpyBinaryPage);

void BM_FlavourSwitchBinaryPage(benchmark::State& state) {
  CVyrImageRaster page;
  MakePage(page, 1);
  int32_t flavour = 0;
  for (auto _ : state) {
    flavour ^= 1;
    page.SetFlavorAndImage(flavour);
    benchmark::DoNotOptimize(page.GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.GetSize()));
}
BENCHMARK(BM_FlavourSwitchBinaryPage);

void BM_BitCutOutOddOffset(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CVyrImageRaster page;
    MakePage(page, 1);
    state.ResumeTiming();
    page.CutOut(3, 20, kWidth - 11, kHeight - 40);
    benchmark::DoNotOptimize(page.GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>((kWidth + 7) / 8) * kHeight);
}
BENCHMARK(BM_BitCutOutOddOffset)->Unit(benchmark::kMillisecond);

// The memcpy of a cut-out's bytes under the cut-out's own conditions: the
// page just made (so outside the timed part, as there), the copy into a
// new image taken from the pool, and that image given back. This is the
// floor of any cut-out; the memcpy above, between two buffers kept hot in
// the cache, is the floor of the copy alone.
void BM_MemcpyIntoNewBinaryImage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CVyrImageRaster page;
    MakePage(page, 1);
    state.ResumeTiming();
    CVyrImageRaster copy;
    VYRIMAGEINFO info = *page.GetImageInfo();
    info.lWidth = kWidth - 11;
    info.lHeight = kHeight - 40;
    info.lSync = (kWidth - 11 + 7) / 8;
    copy.CreateImageEx(&info, CVyrImageRaster::NewBytes::Overwritten);
    std::memcpy(copy.GetPtr(), page.GetPtr(), copy.GetSize());
    benchmark::DoNotOptimize(copy.GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>((kWidth + 7) / 8) * kHeight);
}
BENCHMARK(BM_MemcpyIntoNewBinaryImage)->Unit(benchmark::kMillisecond);

void BM_MemcpyColourPage(benchmark::State& state) {
  CVyrImageRaster page;
  MakePage(page, 24);
  std::vector<uint8_t> target(page.GetSize());
  for (auto _ : state) {
    std::memcpy(target.data(), page.GetPtr(), target.size());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.size()));
}
BENCHMARK(BM_MemcpyColourPage)->Unit(benchmark::kMillisecond);

void BM_FillColourPage(benchmark::State& state) {
  CVyrImageRaster page;
  MakePage(page, 24);
  for (auto _ : state) {
    page.FillLines(0x00336699, 0, kHeight);
    benchmark::DoNotOptimize(page.GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.GetSize()));
}
BENCHMARK(BM_FillColourPage)->Unit(benchmark::kMillisecond);

void BM_CutOutColourPage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CVyrImageRaster page;
    MakePage(page, 24);
    state.ResumeTiming();
    page.CutOut(100, 100, kWidth - 200, kHeight - 200);
    benchmark::DoNotOptimize(page.GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * 3 * kHeight);
}
BENCHMARK(BM_CutOutColourPage)->Unit(benchmark::kMillisecond);

}  // namespace
