// The text-enhancement step's conversions of an A4 300 dpi gray page of
// text over a shaded ground (2480 x 3508 pixels), through the binariser it
// uses, against the plain binarisation step's method 0 on the same page in
// the same run (aim: each within 5 times of it):
//  - KOV1: the table-binarisation library at the middle level;
//  - KOV2: method 8 at the slice of the middle brightness;
//  - FTF: method 9 at the same slice;
//  - ABC: the background flattening with the step's record for 300 dpi,
//    then the fixed threshold of the middle brightness.
// Every iteration converts a fresh copy of the page, the copy counted in
// the baseline as well.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "filterbase/VyrFilter.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/ABCFilter.h"
#include "imageops/libraries/VyrBinalize.h"
#include "imageops/libraries/VyrTableOut.h"
#include "tools/scansim/DetectionSheets.h"

namespace {

constexpr uint32_t kResolution = 300;
constexpr uint32_t kMiddleSlice = 112;  // 255 - the KOV2 table at brightness 128 (143)
constexpr uint32_t kFixedThreshold = 147;
constexpr uint32_t kMiddleLevel = 128;
constexpr uint32_t kAbcThreshold = 97;  // the ABC brightness of the middle level
constexpr int32_t kAbcLinesAt300Dpi = 6;

CVyrImageRasterAndInformation& Page() {
  static CVyrImageRasterAndInformation page;
  if (page.GetSize() == 0) {
    const scansim::SheetImage sheet = scansim::MakeShadedTextSheet(2480, 3508, kResolution, 240, 120, 40, 1).sheet;
    page.CreateImage(static_cast<int32_t>(sheet.width), static_cast<int32_t>(sheet.height), 8);
    page.SetXResolution(kResolution);
    page.SetYResolution(kResolution);
    for (uint32_t y = 0; y < sheet.height; ++y) {
      std::copy(sheet.Line(y), sheet.Line(y) + sheet.width, page.GetPtr() + uint64_t{y} * page.GetSync());
    }
  }
  return page;
}

void Binarise(benchmark::State& state, uint32_t method, uint32_t first, uint32_t second) {
  CVyrBinalize binalize;
  if (!binalize.Init()) {
    state.SkipWithError("the image-processing library did not load");
    return;
  }
  for (auto _ : state) {
    CVyrImageRasterAndInformation copy;
    copy.Copy(Page());
    binalize.SetParameter(first, second, method);
    if (!binalize.Binalize(copy)) {
      state.SkipWithError("binarisation failed");
      return;
    }
    benchmark::DoNotOptimize(copy.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Page().GetSize());
}

void BM_GrayToBinaryMethod0(benchmark::State& state) {
  Binarise(state, kVyrPixBinalizeThreshold, kFixedThreshold, kFixedThreshold);
}
BENCHMARK(BM_GrayToBinaryMethod0)->Unit(benchmark::kMillisecond);

void BM_TextEnhancementKov2(benchmark::State& state) {
  Binarise(state, kVyrPixBinalizeLocalContrast, kMiddleSlice, 0);
}
BENCHMARK(BM_TextEnhancementKov2)->Unit(benchmark::kMillisecond);

void BM_TextEnhancementFtf(benchmark::State& state) { Binarise(state, kVyrPixBinalizeLocalMean, kMiddleSlice, 0); }
BENCHMARK(BM_TextEnhancementFtf)->Unit(benchmark::kMillisecond);

void BM_TextEnhancementKov1(benchmark::State& state) {
  CVyrTableOut table;
  if (!table.Init()) {
    state.SkipWithError("the table-binarisation library did not load");
    return;
  }
  table.SetLevel(kMiddleLevel);
  for (auto _ : state) {
    CVyrImageRasterAndInformation copy;
    copy.Copy(Page());
    if (!table.IpFunc(copy)) {
      state.SkipWithError("table binarisation failed");
      return;
    }
    benchmark::DoNotOptimize(copy.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Page().GetSize());
}
BENCHMARK(BM_TextEnhancementKov1)->Unit(benchmark::kMillisecond);

void BM_TextEnhancementAbc(benchmark::State& state) {
  const VYRPIXABCFILTER record = CVyrFilter::ABCParameter(Page().GetWidth(), CVyrFilter::ABCResolutionClass(kResolution),
                                                          kAbcLinesAt300Dpi, 1, 1);
  CABCFilter flattening;
  CVyrBinalize binalize;
  if (!flattening.Init(&record) || !binalize.Init()) {
    state.SkipWithError("the image-processing library did not load");
    return;
  }
  for (auto _ : state) {
    CVyrImageRasterAndInformation copy;
    copy.Copy(Page());
    binalize.SetParameter(kAbcThreshold, kAbcThreshold, kVyrPixBinalizeThreshold);
    if (!flattening.Page(copy) || !binalize.Binalize(copy)) {
      state.SkipWithError("the ABC conversion failed");
      return;
    }
    benchmark::DoNotOptimize(copy.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Page().GetSize());
}
BENCHMARK(BM_TextEnhancementAbc)->Unit(benchmark::kMillisecond);

}  // namespace
