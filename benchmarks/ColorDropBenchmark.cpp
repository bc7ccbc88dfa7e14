// The colour steps on an A4 300 dpi colour form (2480 x 3508 pixels), one
// run, each against its floor on the same bytes:
//  - SRGBConversionUseMatrix against a plain loop of three multiply-adds
//    per sample (aim: within 1.2 times of it), and the conversion's own
//    plain reference loop (SRGBConvertLinePlain), which its vector kernel
//    replaces;
//  - the image-processing library's FullColorDropFilterImage (red dropped
//    out), loaded as the product loads it, against the system's plain gray
//    conversion CVyrColorToGray (aim: within 3 times of it), and the drop's
//    plain reference loop (FullColorDropLinePlain) on the same rule.
// Each pass works on a fresh copy of the page, so every pass converts the
// sensor's colours and not the last pass's result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filterbase/steps/SRGBConversion.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrColorToGray.h"
#include "platform/Platform.h"
#include "runtime/vyrpix/ColorDropKernel.h"
#include "runtime/vyrpix/VyrPixApi.h"
#include "tools/scansim/DetectionSheets.h"

namespace {

namespace plat = vyr::platform;

constexpr uint32_t kWidth = 2480;
constexpr uint32_t kHeight = 3508;

const scansim::SheetImage& Page() {
  static const scansim::SheetImage page = scansim::MakeFormSheet(kWidth, kHeight, 300);
  return page;
}

int64_t PageBytes() { return static_cast<int64_t>(Page().pixels.size()); }

std::string LibraryPath() {
  char path[plat::kMaxPath];
  const uint32_t length = plat::GetModuleFileName(plat::ThisModule(), path, sizeof path);
  const std::string folder = length > 0 && length < sizeof path ? plat::FolderOf(std::string(path, length)) : "";
  return plat::JoinPath(folder, plat::NativeLibraryName("vyrpix.dll"));
}

void BM_PlainMatrixLoop(benchmark::State& state) {
  std::vector<uint8_t> pixels = Page().pixels;
  const int32_t* m = &kSRGBMatrixSensor2[0][0];
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(Page().pixels.begin(), Page().pixels.end(), pixels.begin());
    state.ResumeTiming();
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
      const int32_t r = pixels[i];
      const int32_t g = pixels[i + 1];
      const int32_t b = pixels[i + 2];
      for (int row = 0; row < 3; ++row) {
        const int32_t sum = m[3 * row] * r + m[3 * row + 1] * g + m[3 * row + 2] * b + 512;
        pixels[i + row] = static_cast<uint8_t>(std::clamp(sum >> 10, 0, 255));
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_PlainMatrixLoop)->Unit(benchmark::kMillisecond);

void BM_SRGBConversionUseMatrix(benchmark::State& state) {
  std::vector<uint8_t> pixels = Page().pixels;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(Page().pixels.begin(), Page().pixels.end(), pixels.begin());
    state.ResumeTiming();
    SRGBConversionUseMatrix(pixels.data(), kWidth, kWidth * 3, kHeight, &kSRGBMatrixSensor2[0][0]);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_SRGBConversionUseMatrix)->Unit(benchmark::kMillisecond);

// A fresh copy of the page converted a line at a time by `convertLine`.
template <typename ConvertLine>
void ConvertPageLineByLine(benchmark::State& state, ConvertLine convertLine) {
  std::vector<uint8_t> pixels = Page().pixels;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(Page().pixels.begin(), Page().pixels.end(), pixels.begin());
    state.ResumeTiming();
    for (uint32_t y = 0; y < kHeight; ++y)
      convertLine(pixels.data() + size_t{y} * kWidth * 3, kWidth, &kSRGBMatrixSensor2[0][0]);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}

void BM_SRGBConvertLinePlain(benchmark::State& state) { ConvertPageLineByLine(state, SRGBConvertLinePlain); }
BENCHMARK(BM_SRGBConvertLinePlain)->Unit(benchmark::kMillisecond);

// The kernel set up again for every line, as a line-at-a-time caller has
// it: beside BM_SRGBConversionUseMatrix, which sets it up once a page.
void BM_SRGBConvertLineByLine(benchmark::State& state) { ConvertPageLineByLine(state, SRGBConvertLine); }
BENCHMARK(BM_SRGBConvertLineByLine)->Unit(benchmark::kMillisecond);

void BM_ColorToGray(benchmark::State& state) {
  CVyrImageRasterAndInformation source;
  source.CreateImage(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), 24);
  std::memcpy(source.GetPtr(), Page().pixels.data(), Page().pixels.size());
  CVyrImageRasterAndInformation gray;
  for (auto _ : state) {
    if (!CVyrColorToGray::ColorToGray(source, gray)) state.SkipWithError("ColorToGray refused");
    benchmark::DoNotOptimize(gray.GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_ColorToGray)->Unit(benchmark::kMillisecond);

void BM_FullColorDropFilterImage(benchmark::State& state) {
  plat::ModuleHandle module = plat::LoadLibraryPath(LibraryPath().c_str());
  const auto bind = [&](const char* name) { return module != nullptr ? plat::GetProcAddress(module, name) : nullptr; };
  auto create = reinterpret_cast<PFN_CreateFullColorDropHandle>(bind("CreateFullColorDropHandle"));
  auto set = reinterpret_cast<PFN_FullColorDropRecord>(bind("SetFullColorDropInfo"));
  auto filter = reinterpret_cast<PFN_FullColorDropFilterImage>(bind("FullColorDropFilterImage"));
  auto release = reinterpret_cast<PFN_FullColorDropRecord>(bind("ReleaseFullColorDropHandle"));
  if (create == nullptr || set == nullptr || filter == nullptr || release == nullptr) {
    state.SkipWithError("the image-processing library is not built beside the benchmark");
    return;
  }
  const scansim::SheetImage& page = Page();
  std::vector<uint8_t> gray(size_t{kWidth} * kHeight);
  VYRPIXIMAGEINFO source;
  source.lpData = const_cast<uint8_t*>(page.pixels.data());
  source.lWidth = static_cast<int32_t>(kWidth);
  source.lHeight = static_cast<int32_t>(kHeight);
  source.lSync = static_cast<int32_t>(kWidth * 3);
  source.ullDataSize = page.pixels.size();
  source.lBps = 8;
  source.lSpp = 3;
  VYRPIXIMAGEINFO destination = source;
  destination.lpData = gray.data();
  destination.lSync = static_cast<int32_t>(kWidth);
  destination.ullDataSize = gray.size();
  destination.lSpp = 1;
  const uint32_t red = 0xFF;
  VYRPIXFULLCOLORDROP record;
  record.ullHandle = create();
  record.lpColors = &red;
  record.dwColorCount = 1;
  record.dwHueRange = 60;
  record.bDropOut = 1;
  record.bySaturation = 255;
  record.byValue = 255;
  if (set(&record) != VYRPIX_OK) state.SkipWithError("SetFullColorDropInfo refused");
  for (auto _ : state) {
    if (filter(&destination, &source, &record) != VYRPIX_OK) state.SkipWithError("FullColorDropFilterImage refused");
    benchmark::DoNotOptimize(gray.data());
  }
  release(&record);
  state.SetBytesProcessed(state.iterations() * PageBytes());
  plat::FreeLibrary(module);
}
BENCHMARK(BM_FullColorDropFilterImage)->Unit(benchmark::kMillisecond);

// The rule SetFullColorDropInfo makes of the record above: red (hue 0),
// range 60, saturation max(16, 255 / 2), value 255 / 2, drop-out.
vyrpix::FullColorDropRule RedDropRule() {
  vyrpix::FullColorDropRule rule;
  rule.leastSaturation = 127;
  rule.leastValue = 127;
  for (uint32_t hue = 0; hue < 360; ++hue) rule.hues.set(hue, hue <= 30 || hue >= 330);
  return rule;
}

template <void (*Line)(const uint8_t*, uint8_t*, uint32_t, const vyrpix::FullColorDropRule&)>
void BM_FullColorDropLines(benchmark::State& state) {
  const vyrpix::FullColorDropRule rule = RedDropRule();
  std::vector<uint8_t> gray(size_t{kWidth} * kHeight);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kHeight; ++y)
      Line(Page().pixels.data() + size_t{y} * kWidth * 3, gray.data() + size_t{y} * kWidth, kWidth, rule);
    benchmark::DoNotOptimize(gray.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_FullColorDropLines<vyrpix::FullColorDropLinePlain>)
    ->Name("BM_FullColorDropLinePlain")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullColorDropLines<vyrpix::FullColorDropLine>)
    ->Name("BM_FullColorDropLine")
    ->Unit(benchmark::kMillisecond);

}  // namespace
