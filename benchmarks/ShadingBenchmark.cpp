// Shading of an A4 page at 600 dpi read in colour with 12-bit samples
// (4960 x 7016 pixels, three planes of 16-bit samples as the extension
// leaves them, 209 MB in, 104 MB of pixel-order 8-bit out), against a
// plain loop that only brings the same samples to 8 bits in pixel order
// (level / 16, planes interleaved) as the yardstick: the same reads and
// writes without the black level and the gain. The shading should stay
// within 2x of it. Each run gets a fresh 16-bit page outside the timed
// part, since the shading replaces it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/VyrKorrixFilter.h"
#include "platform/Platform.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int32_t kWidth = 4960;
constexpr int32_t kLines = 7016;

std::unique_ptr<CVyrSetting> MakeModel() {
#ifndef _WIN32
  const std::string folder = vyr::platform::TempFolder() + "/vyrvs-shading-benchmark";
  ::setenv("VYRVS_REGISTRY_DIR", folder.c_str(), 1);
#endif
  return std::make_unique<CVyrSetting>();
}

VYRIMAGEINFO PlaneRecord(int32_t lines, int32_t bps) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = kWidth;
  info.lHeight = lines;
  info.lBps = bps;
  info.lSpp = 3;
  info.lRGBOrder = 1;
  info.lSync = kWidth * bps / 8;
  info.lXResolution = 600;
  info.lYResolution = 600;
  return info;
}

// A page of 12-bit levels that vary along the line.
void MakePage(CVyrImageRasterAndInformation& page) {
  const VYRIMAGEINFO info = PlaneRecord(kLines, 16);
  page.CreateImageEx(&info);
  uint8_t* data = page.GetPtr();
  const uint64_t samples = page.GetSize() / 2;
  for (uint64_t i = 0; i < samples; ++i) {
    const uint16_t level = static_cast<uint16_t>(400 + (i * 37) % 3000);
    std::memcpy(data + 2 * i, &level, 2);
  }
}

void SetLines(CVyrKorrixFilter& filter) {
  const VYRIMAGEINFO info = PlaneRecord(1, 16);
  CVyrImageRasterAndInformation line;
  line.CreateImageEx(&info);
  std::vector<uint16_t> black(3 * kWidth), gains(3 * kWidth);
  for (int32_t i = 0; i < 3 * kWidth; ++i) {
    black[i] = static_cast<uint16_t>(5 + i % 20);
    gains[i] = static_cast<uint16_t>(4096 + (i * 13) % 3000);
  }
  std::memcpy(line.GetPtr(), black.data(), line.GetSize());
  filter.SetShadingRawData(line, 0, false);
  std::memcpy(line.GetPtr(), gains.data(), line.GetSize());
  filter.SetShadingRawData(line, 0, true);
}

void BM_ShadingLineOrderColor12(benchmark::State& state) {
  std::unique_ptr<CVyrSetting> model = MakeModel();
  CVyrKorrixFilter filter(model.get());
  SetLines(filter);
  CVyrImageRasterAndInformation source;
  MakePage(source);
  for (auto _ : state) {
    state.PauseTiming();
    CVyrImageRasterAndInformation page;
    page.Copy(source);
    state.ResumeTiming();
    if (!filter.RunStep(ProcessList_Shading, page, 0)) state.SkipWithError("the shading failed");
    benchmark::DoNotOptimize(page.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.GetSize());
}
BENCHMARK(BM_ShadingLineOrderColor12)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same page into a fresh 8-bit pixel-order image,
// every sample only shifted.
void BM_ShiftLineOrderColorTo8Bits(benchmark::State& state) {
  CVyrImageRasterAndInformation source;
  MakePage(source);
  for (auto _ : state) {
    CVyrImageRaster out;
    out.CreateImage(kWidth, kLines, 24);
    const uint8_t* in = source.GetPtr();
    uint8_t* target = out.GetPtr();
    const uint64_t sync = source.GetSync();
    for (uint64_t y = 0; y < static_cast<uint64_t>(kLines); ++y) {
      const uint8_t* line = in + y * 3 * sync;
      uint8_t* pixels = target + y * out.GetSync();
      for (uint64_t p = 0; p < 3; ++p) {
        const uint8_t* plane = line + p * sync;
        for (uint64_t x = 0; x < static_cast<uint64_t>(kWidth); ++x) {
          uint16_t level = 0;
          std::memcpy(&level, plane + 2 * x, 2);
          pixels[3 * x + p] = static_cast<uint8_t>(level >> 4);
        }
      }
    }
    benchmark::DoNotOptimize(out.GetPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.GetSize());
}
BENCHMARK(BM_ShiftLineOrderColorTo8Bits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
