// Turning an A4 300 dpi page (2480 x 3508 pixels) upright by 1.5 degrees
// with the image-processing library's RotateImage (bilinear, 16.16 fixed
// point), gray and 24-bit colour, against leptonica's area-mapping turns
// pixRotateAMGray and pixRotateAMColor (32 bpp, converted outside the
// timing) in the same run; natively only (leptonica has no mingw build).
// The aim is within 1.0x of leptonica.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "LibraryBeside.h"
#include "platform/Platform.h"
#include "runtime/vyrpix/VyrPixApi.h"
#include "tools/scansim/SampleSheets.h"

#ifdef VYR_BENCH_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

namespace plat = vyr::platform;

constexpr double kDegrees = 1.5;

// Both sheets are built on the first call, whichever colour is asked for, and live until the
// program ends. Callers fetch their sheet before timing starts, so that work stays out of the
// figures.
const scansim::SheetImage& Page(bool colour) {
  static const scansim::SheetImage gray = scansim::MakeA4Sheet(scansim::SheetKind::Text, 300, false, 1);
  static const scansim::SheetImage rgb = scansim::MakeA4Sheet(scansim::SheetKind::Photo, 300, true, 1);
  return colour ? rgb : gray;
}

// The record holds just the pointer, so the caller's buffer has to outlive it. Source and
// destination share one geometry: the turned page keeps the size of the original.
VYRPIXIMAGEINFO RecordOf(const scansim::SheetImage& sheet, uint8_t* data) {
  VYRPIXIMAGEINFO record;
  record.lpData = data;
  record.lWidth = static_cast<int32_t>(sheet.width);
  record.lHeight = static_cast<int32_t>(sheet.height);
  record.lSync = static_cast<int32_t>(sheet.BytesPerLine());
  record.ullDataSize = sheet.pixels.size();
  record.lBps = 8;
  record.lSpp = static_cast<int32_t>(sheet.samplesPerPixel);
  record.lXResolution = record.lYResolution = 300;
  return record;
}

// The whole page turned by kDegrees about its centre, as corners.
ROTATEIMAGEINFO TurnOf(const scansim::SheetImage& sheet) {
  const double a = kDegrees * std::numbers::pi / 180, cx = sheet.width / 2.0, cy = sheet.height / 2.0;
  // u and v are offsets from the page centre, with y growing downwards. For 2480 x 3508 the left
  // top (-1240, -1754) lands at (46.3, -31.9) and is rounded to (46, -32), so corners may lie
  // outside the page.
  auto corner = [&](double u, double v) {
    return VYRPIXPOINT{static_cast<int32_t>(std::lround(cx + u * std::cos(a) - v * std::sin(a))),
                       static_cast<int32_t>(std::lround(cy + u * std::sin(a) + v * std::cos(a)))};
  };
  ROTATEIMAGEINFO record;
  record.leftTop = corner(-cx, -cy);
  record.rightTop = corner(cx, -cy);
  record.leftBottom = corner(-cx, cy);
  record.rightBottom = corner(cx, cy);
  record.dwBitsPerPixel = 8 * sheet.samplesPerPixel;
  record.dwWidth = sheet.width;
  record.dwPaperWidth = sheet.width;
  record.dwPaperHeight = sheet.height;
  record.byPrecise = 1;
  return record;
}

void RotateImageOf(benchmark::State& state, bool colour) {
  const scansim::SheetImage& sheet = Page(colour);
  plat::ModuleHandle module = plat::LoadLibraryPath(benchsupport::LibraryBeside("vyrpix.dll").c_str());
  if (module == nullptr) {
    state.SkipWithError("vyrpix not found beside the benchmark");
    return;
  }
  auto rotate = reinterpret_cast<PFN_RotateImage>(plat::GetProcAddress(module, "RotateImage"));
  // The sheet is const and shared, while the record takes a writable pointer, hence the copy.
  std::vector<uint8_t> source = sheet.pixels, destination(sheet.pixels.size());
  VYRPIXIMAGEINFO from = RecordOf(sheet, source.data()), to = RecordOf(sheet, destination.data());
  for (auto _ : state) {
    ROTATEIMAGEINFO record = TurnOf(sheet);
    benchmark::DoNotOptimize(rotate(&from, &to, &record));
    benchmark::ClobberMemory();
  }
  // The rotate pointer leads into this module, so unloading has to wait until after the last call.
  plat::FreeLibrary(module);
}

void BM_RotateImageGray(benchmark::State& state) { RotateImageOf(state, false); }
void BM_RotateImageColour(benchmark::State& state) { RotateImageOf(state, true); }
BENCHMARK(BM_RotateImageGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateImageColour)->Unit(benchmark::kMillisecond);

#ifdef VYR_BENCH_HAVE_LEPTONICA
PIX* LeptonicaPage(bool colour) {
  const scansim::SheetImage& sheet = Page(colour);
  PIX* pix = pixCreate(static_cast<l_int32>(sheet.width), static_cast<l_int32>(sheet.height), colour ? 32 : 8);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      const uint8_t* p = sheet.Line(y) + uint64_t{x} * sheet.samplesPerPixel;
      // Leptonica keeps red in the top byte of a 32-bit pixel and leaves the lowest byte unused
      // here: samples 0x12, 0x34, 0x56 become 0x12345600.
      const l_uint32 value = colour ? (l_uint32{p[0]} << 24 | l_uint32{p[1]} << 16 | l_uint32{p[2]} << 8) : p[0];
      pixSetPixel(pix, static_cast<l_int32>(x), static_cast<l_int32>(y), value);
    }
  }
  return pix;
}

void BM_PixRotateAMGray(benchmark::State& state) {
  PIX* pix = LeptonicaPage(false);
  for (auto _ : state) {
    // Leptonica counts positive angles clockwise, so the minus sign turns counter-clockwise; 255
    // fills the uncovered edges with white. Each call returns a new PIX, so its allocation and
    // release are timed too.
    PIX* turned = pixRotateAMGray(pix, static_cast<l_float32>(-kDegrees * std::numbers::pi / 180), 255);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
  }
  pixDestroy(&pix);
}

void BM_PixRotateAMColor(benchmark::State& state) {
  PIX* pix = LeptonicaPage(true);
  for (auto _ : state) {
    PIX* turned = pixRotateAMColor(pix, static_cast<l_float32>(-kDegrees * std::numbers::pi / 180), 0xFFFFFF00);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_PixRotateAMGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixRotateAMColor)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
