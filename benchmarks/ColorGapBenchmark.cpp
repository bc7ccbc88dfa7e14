// The colour-gap correction of the image-processing library on an A4
// 300 dpi colour page (2480 x 3508 pixels, 26 MB) in bands of 100 lines,
// as the band filter hands it over (each band in place, the last one into
// an image that also takes the held lines), with the 300 dpi sensor block,
// against a memcpy of the page's bytes in the same run. The correction
// copies each line into its ring and blends two lines per output line; the
// aim is within eight copies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LibraryBeside.h"
#include "platform/Platform.h"
#include "runtime/vyrpix/VyrPixApi.h"
#include "tools/scansim/DetectionSheets.h"

namespace {

namespace plat = vyr::platform;

constexpr uint32_t kBandLines = 100;

const scansim::SheetImage& Page() {
  static const scansim::SheetImage page = scansim::MakeA4Sheet(scansim::SheetKind::Stamps, 300, true, 1);
  return page;
}

VYRPIXIMAGEINFO ColourRecord(uint8_t* data, uint32_t width, uint32_t lines) {
  VYRPIXIMAGEINFO record;
  record.lpData = data;
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(lines);
  record.lSync = static_cast<int32_t>(3 * width);
  record.ullDataSize = uint64_t{3} * width * lines;
  record.lBps = 8;
  record.lSpp = 3;
  record.lXResolution = record.lYResolution = 300;
  return record;
}

void BM_CopyPage(benchmark::State& state) {
  const scansim::SheetImage& page = Page();
  std::vector<uint8_t> copy(page.pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), page.pixels.data(), page.pixels.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.pixels.size()));
}

void BM_ColorGapCorrectInBands(benchmark::State& state) {
  scansim::SheetImage page = Page();
  plat::ModuleHandle module = plat::LoadLibraryPath(benchsupport::LibraryBeside("vyrpix.dll").c_str());
  auto correct = module != nullptr
                     ? reinterpret_cast<PFN_ColorGapCorrect>(plat::GetProcAddress(module, "ColorGapCorrect"))
                     : nullptr;
  if (correct == nullptr) {
    state.SkipWithError("vyrpix.dll is not beside the benchmark");
    return;
  }
  VYRPIXCOLORGAPPARAM parameter;  // the 300 dpi block: red half a line ahead
  parameter.dwRedPosition = 84;
  parameter.dwGreenPosition = 116;
  parameter.dwBluePosition = 116;
  const size_t lineBytes = page.BytesPerLine();
  std::vector<uint8_t> last(lineBytes * (kBandLines + 16));
  for (auto _ : state) {
    VYRPIXCOLORGAP record;
    record.pParameter = &parameter;
    for (uint32_t first = 0; first < page.height; first += kBandLines) {
      const uint32_t lines = std::min(kBandLines, page.height - first);
      VYRPIXIMAGEINFO band = ColourRecord(page.pixels.data() + first * lineBytes, page.width, lines);
      VYRPIXIMAGEINFO destination = band;
      record.byFinal = first + lines == page.height ? 1 : 0;
      if (record.byFinal == 1) destination = ColourRecord(last.data(), page.width, lines + record.dwHeldLines);
      if (correct(&destination, &band, &record) != VYRPIX_OK) {
        state.SkipWithError("ColorGapCorrect failed");
        break;
      }
    }
    benchmark::DoNotOptimize(last.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.pixels.size()));
  plat::FreeLibrary(module);
}

BENCHMARK(BM_CopyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorGapCorrectInBands)->Unit(benchmark::kMillisecond);

}  // namespace
