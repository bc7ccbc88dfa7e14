// Binarisation of an A4 300 dpi gray page (2480 x 3508 pixels) through the
// image-processing library's BinalizeRectEx, loaded as the product loads
// it, against, in the same run:
//  - a plain threshold loop, one bit a pixel into whole bytes (the floor of
//    the fixed threshold: method 0 should stay within 1.2 times of it);
//  - natively, leptonica (libleptonica-dev) on the same page:
//    pixThresholdToBinary for method 0, pixDitherToBinary for the error
//    diffusion of method 1 and pixSauvolaBinarize for the local contrast
//    of method 8, which the library should stay within 1.5 times of.
// The page is made once; each method writes into a destination it reuses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/Platform.h"
#include "runtime/vyrpix/VyrPixApi.h"
#include "tools/scansim/DetectionSheets.h"

#ifdef VYR_BENCH_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

namespace plat = vyr::platform;

constexpr uint32_t kResolution = 300;
constexpr uint32_t kThreshold = 147;  // the old sensor's at the middle brightness

const scansim::SheetImage& Page() {
  static const scansim::SheetImage page =
      scansim::MakeShadedTextSheet(2480, 3508, kResolution, 240, 120, 40, 1).sheet;
  return page;
}

int64_t PageBytes() { return static_cast<int64_t>(Page().pixels.size()); }

std::string LibraryPath() {
  char path[plat::kMaxPath];
  const uint32_t length = plat::GetModuleFileName(plat::ThisModule(), path, sizeof path);
  const std::string folder = length > 0 && length < sizeof path ? plat::FolderOf(std::string(path, length)) : "";
  return plat::JoinPath(folder, plat::NativeLibraryName("vyrpix.dll"));
}

VYRPIXIMAGEINFO RecordOf(const scansim::SheetImage& page) {
  VYRPIXIMAGEINFO record;
  record.lpData = const_cast<uint8_t*>(page.pixels.data());
  record.lWidth = static_cast<int32_t>(page.width);
  record.lHeight = static_cast<int32_t>(page.height);
  record.lSync = static_cast<int32_t>(page.width);
  record.ullDataSize = page.pixels.size();
  record.lBps = 8;
  record.lSpp = 1;
  record.lXResolution = record.lYResolution = kResolution;
  return record;
}

void BM_PlainThresholdLoop(benchmark::State& state) {
  const scansim::SheetImage& page = Page();
  const uint32_t stride = (page.width + 7) / 8;
  std::vector<uint8_t> bits(size_t{stride} * page.height);
  for (auto _ : state) {
    for (uint32_t y = 0; y < page.height; ++y) {
      const uint8_t* in = page.Line(y);
      uint8_t* out = bits.data() + size_t{y} * stride;
      for (uint32_t x = 0; x < page.width; x += 8) {
        uint32_t byte = 0;
        for (uint32_t k = 0; k < 8; ++k) byte = byte << 1 | (x + k < page.width && in[x + k] < kThreshold ? 1u : 0u);
        out[x / 8] = static_cast<uint8_t>(byte);
      }
    }
    benchmark::DoNotOptimize(bits.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_PlainThresholdLoop)->Unit(benchmark::kMillisecond);

void BM_BinalizeRectEx(benchmark::State& state) {
  const scansim::SheetImage& page = Page();
  plat::ModuleHandle module = plat::LoadLibraryPath(LibraryPath().c_str());
  auto binalize =
      module != nullptr ? reinterpret_cast<PFN_BinalizeRectEx>(plat::GetProcAddress(module, "BinalizeRectEx")) : nullptr;
  auto release = module != nullptr
                     ? reinterpret_cast<PFN_BinalizeHandle>(plat::GetProcAddress(module, "ReleaseBinalizeHandle"))
                     : nullptr;
  if (binalize == nullptr || release == nullptr) {
    state.SkipWithError("the image-processing library is not built beside the benchmark");
    return;
  }
  const uint32_t stride = (page.width + 7) / 8;
  std::vector<uint8_t> bits(size_t{stride} * page.height);
  VYRPIXIMAGEINFO source = RecordOf(page);
  VYRPIXIMAGEINFO destination = source;
  destination.lpData = bits.data();
  destination.lSync = static_cast<int32_t>(stride);
  destination.ullDataSize = bits.size();
  destination.lBps = 1;
  for (auto _ : state) {
    VYRPIXBINALIZE record;
    record.dwMethod = static_cast<uint32_t>(state.range(0));
    record.dwThreshold1 = record.dwMethod == kVyrPixBinalizeLocalContrast ? 127 : kThreshold;
    record.dwThreshold2 = 0;
    if (binalize(&destination, &source, &record) != VYRPIX_OK) state.SkipWithError("BinalizeRectEx refused");
    release(&record);
    benchmark::DoNotOptimize(bits.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
  plat::FreeLibrary(module);
}
BENCHMARK(BM_BinalizeRectEx)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

#ifdef VYR_BENCH_HAVE_LEPTONICA
// The page as a leptonica 8-bit image, made once.
PIX* LeptonicaPage() {
  static PIX* pix = [] {
    const scansim::SheetImage& page = Page();
    PIX* made = pixCreate(static_cast<l_int32>(page.width), static_cast<l_int32>(page.height), 8);
    for (uint32_t y = 0; y < page.height; ++y) {
      const uint8_t* in = page.Line(y);
      for (uint32_t x = 0; x < page.width; ++x) pixSetPixel(made, static_cast<l_int32>(x), static_cast<l_int32>(y), in[x]);
    }
    return made;
  }();
  return pix;
}

void BM_LeptonicaThresholdToBinary(benchmark::State& state) {
  PIX* page = LeptonicaPage();
  for (auto _ : state) {
    PIX* bits = pixThresholdToBinary(page, kThreshold);
    benchmark::DoNotOptimize(bits);
    pixDestroy(&bits);
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_LeptonicaThresholdToBinary)->Unit(benchmark::kMillisecond);

void BM_LeptonicaDitherToBinary(benchmark::State& state) {
  PIX* page = LeptonicaPage();
  for (auto _ : state) {
    PIX* bits = pixDitherToBinary(page);
    benchmark::DoNotOptimize(bits);
    pixDestroy(&bits);
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_LeptonicaDitherToBinary)->Unit(benchmark::kMillisecond);

void BM_LeptonicaSauvolaBinarize(benchmark::State& state) {
  PIX* page = LeptonicaPage();
  const l_int32 half = static_cast<l_int32>(kResolution / 12 / 2);
  for (auto _ : state) {
    PIX* bits = nullptr;
    pixSauvolaBinarize(page, half, 0.1f, 0, nullptr, nullptr, nullptr, &bits);
    benchmark::DoNotOptimize(bits);
    pixDestroy(&bits);
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_LeptonicaSauvolaBinarize)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
