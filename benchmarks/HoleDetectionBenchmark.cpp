// Punch-hole detection of the punch-hole library on an A4 300 dpi bilevel
// text page with the three holes of a filing punch (2480 x 3508 pixels,
// 1.1 MB), against leptonica's pixConnComp labelling the same page
// (8-connected, boxes only) in the same run. The library labels the 25 mm
// edge bands alone and measures each component; the aim is no slower than
// the whole-page labelling.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdint>
#include <vector>

#include "LibraryBeside.h"
#include "platform/Platform.h"
#include "runtime/punchfix/PunchfixApi.h"
#include "tools/scansim/CorrectionSheets.h"

namespace {

namespace plat = vyr::platform;

struct BitPage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bits;  // black 1, most significant bit first
};

const BitPage& Page() {
  static const BitPage page = [] {
    scansim::SheetImage sheet = scansim::MakeA4Sheet(scansim::SheetKind::Text, 300, false, 1);
    scansim::DrawPunchMarks(sheet, scansim::FilingHoles(sheet));
    return BitPage{sheet.width, sheet.height, scansim::BinarizeSheet(sheet, 128)};
  }();
  return page;
}

void BM_PixConnComp(benchmark::State& state) {
  const BitPage& page = Page();
  PIX* pix = pixCreate(static_cast<l_int32>(page.width), static_cast<l_int32>(page.height), 1);
  // Leptonica keeps 32-bit words whose most significant bit is the first pixel.
  const uint32_t bytesPerLine = (page.width + 7) / 8;
  l_uint32* data = pixGetData(pix);
  const l_int32 wordsPerLine = pixGetWpl(pix);
  for (uint32_t y = 0; y < page.height; ++y) {
    for (uint32_t i = 0; i < bytesPerLine; ++i) {
      l_uint32* line = data + static_cast<size_t>(y) * static_cast<size_t>(wordsPerLine);
      SET_DATA_BYTE(line, static_cast<l_int32>(i), page.bits[size_t{y} * bytesPerLine + i]);
    }
  }
  for (auto _ : state) {
    BOXA* boxes = pixConnComp(pix, nullptr, 8);
    benchmark::DoNotOptimize(boxaGetCount(boxes));
    boxaDestroy(&boxes);
  }
  pixDestroy(&pix);
}

void BM_DetectHoles(benchmark::State& state) {
  BitPage page = Page();
  plat::ModuleHandle module = plat::LoadLibraryPath(benchsupport::LibraryBeside("punchfix.dll").c_str());
  auto detect = module != nullptr ? reinterpret_cast<PFN_ImgDeleteHole1_detect>(
                                        plat::GetProcAddress(module, "ImgDeleteHole1_detect"))
                                  : nullptr;
  auto close = module != nullptr ? reinterpret_cast<PFN_ImgDeleteHole1_close>(
                                       plat::GetProcAddress(module, "ImgDeleteHole1_close"))
                                 : nullptr;
  if (detect == nullptr || close == nullptr) {
    state.SkipWithError("punchfix.dll is not beside the benchmark");
    return;
  }
  PUNCHFIXIMAGE image;
  image.lpData = page.bits.data();
  image.dwWidth = page.width;
  image.dwHeight = page.height;
  image.dwBytesPerLine = (page.width + 7) / 8;
  image.dwDataSize = static_cast<uint32_t>(page.bits.size());
  image.dwResolution = 300;
  image.byBitsPerPixel = 1;
  const PUNCHFIXSIMPLEX parameters;
  for (auto _ : state) {
    uint64_t handle = 0;
    if (detect(&image, nullptr, &parameters, &handle) != 3) {
      state.SkipWithError("the three holes were not found");
      break;
    }
    close(handle);
  }
  plat::FreeLibrary(module);
}

BENCHMARK(BM_PixConnComp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectHoles)->Unit(benchmark::kMillisecond);

}  // namespace
