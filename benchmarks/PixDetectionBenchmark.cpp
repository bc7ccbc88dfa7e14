// The colour decision of the image-processing library on an A4 300 dpi
// colour page with a red stamp (2480 x 3508 pixels, 26 MB), against a plain
// pass over the same bytes that only counts pixels whose channels spread
// wider than the colour threshold, in the same run. The decision also
// finds solid colour patches and mid-tones, so it may cost a little more;
// the aim is within twice the plain pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "LibraryBeside.h"
#include "platform/Platform.h"
#include "runtime/vyrpix/VyrPixApi.h"
#include "tools/scansim/DetectionSheets.h"

namespace {

namespace plat = vyr::platform;

constexpr uint8_t kThreshold = 56;  // the library's threshold of the default sensitivity

const scansim::SheetImage& Page() {
  static const scansim::SheetImage page = scansim::MakeA4Sheet(scansim::SheetKind::Stamps, 300, true, 1);
  return page;
}

void BM_PlainSpreadPass(benchmark::State& state) {
  const scansim::SheetImage& page = Page();
  for (auto _ : state) {
    uint64_t spread = 0;
    const uint8_t* pixel = page.pixels.data();
    const uint8_t* end = pixel + page.pixels.size();
    for (; pixel < end; pixel += 3) {
      const uint8_t high = std::max(pixel[0], std::max(pixel[1], pixel[2]));
      const uint8_t low = std::min(pixel[0], std::min(pixel[1], pixel[2]));
      spread += high - low > kThreshold;
    }
    benchmark::DoNotOptimize(spread);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().pixels.size()));
}

void BM_DetectColorMode(benchmark::State& state) {
  scansim::SheetImage page = Page();
  plat::ModuleHandle module = plat::LoadLibraryPath(benchsupport::LibraryBeside("vyrpix.dll").c_str());
  auto detect = module != nullptr
                    ? reinterpret_cast<PFN_DetectColorMode>(plat::GetProcAddress(module, "DetectColorMode"))
                    : nullptr;
  if (detect == nullptr) {
    state.SkipWithError("vyrpix.dll is not beside the benchmark");
    return;
  }
  VYRPIXIMAGEINFO image;
  image.lpData = page.pixels.data();
  image.lWidth = static_cast<int32_t>(page.width);
  image.lHeight = static_cast<int32_t>(page.height);
  image.lSync = static_cast<int32_t>(page.BytesPerLine());
  image.ullDataSize = page.pixels.size();
  image.lBps = 8;
  image.lSpp = 3;
  image.lXResolution = image.lYResolution = 300;
  VYRPIXCOLORMODEPARAM color;
  color.dwMode = kVyrPixColorModePage;
  color.dwThresholdKind = kVyrPixThresholdExplicit;
  VYRPIXBINARYPARAM binary;
  binary.byLower = 99;
  binary.byUpper = 176;
  VYRPIXCOLORMODE record;
  record.dwSetting = kVyrPixModeColor | kVyrPixModeGray | kVyrPixModeBinary;
  record.pColor = &color;
  record.pBinary = &binary;
  for (auto _ : state) {
    if (detect(&image, &record) != VYRPIX_OK || record.dwResult != kVyrPixModeColor) {
      state.SkipWithError("the page was not found colour");
      break;
    }
    benchmark::DoNotOptimize(record.dwResult);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.pixels.size()));
  plat::FreeLibrary(module);
}

}  // namespace

BENCHMARK(BM_PlainSpreadPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectColorMode)->Unit(benchmark::kMillisecond);
