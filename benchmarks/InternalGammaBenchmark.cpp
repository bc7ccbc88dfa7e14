// The Korrix band filter's internal gamma on an A4 300 dpi colour page
// (2480 x 3508 pixels, 26 MB) as a complete image, table built for the
// page as the step builds it, against a plain loop that looks every sample
// up in the table of its colour (three tables of 256 entries), in place on
// the same bytes, in the same run. The step hands the page to the
// image-processing library's lookup; the aim is within 1.3x of the loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "filters/VyrKorrixFilter.h"
#include "platform/Platform.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kLines = 3508;
constexpr uint32_t kResolution = 300;

// A model whose host window asks brightness 150 at the middle contrast,
// on a registry store of its own.
class Model {
 public:
  Model() {
#ifndef _WIN32
    const std::string folder = vyr::platform::TempFolder() + "/vyrvs-internal-gamma-benchmark";
    ::setenv("VYRVS_REGISTRY_DIR", folder.c_str(), 1);
#endif
    m_setting = std::make_unique<CVyrSetting>();
    m_setting->SetWindowCountAndCreateSettingClasses(0, 1, 0);
    CVyrWindowData* window = m_setting->WindowDataAt(CVyrSetting::DRIVER, 0, 0);
    std::vector<uint8_t> bytes(64, 0);
    window->Copy(bytes.data(), 64);
    window->SetValue(CVyrWindowData::XResolution, kResolution);
    window->SetValue(CVyrWindowData::YResolution, kResolution);
    window->SetValue(CVyrWindowData::Brightness, 150);
    window->SetValue(CVyrWindowData::Contrast, 128);
  }
  CVyrSetting* Get() { return m_setting.get(); }

 private:
  std::unique_ptr<CVyrSetting> m_setting;
};

Model& SharedModel() {
  static Model model;
  return model;
}

void MakeColourPage(CVyrImageRasterAndInformation& page) {
  page.CreateImage(kWidth, kLines, 24);
  page.SetXResolution(kResolution);
  page.SetYResolution(kResolution);
  uint8_t* data = page.GetPtr();
  for (uint64_t i = 0; i < page.GetSize(); ++i) data[i] = static_cast<uint8_t>(i * 131u >> 3);
  ADDITIONALIMAGEINFORMATION info;
  info.nSide = 0;
  info.nWindowID = 0;
  info.nfeedingType = 0;
  page.SetAdditionalImageInformation(&info);
}

void BM_ThreeTableLookup(benchmark::State& state) {
  CVyrImageRasterAndInformation page;
  MakeColourPage(page);
  uint8_t tables[3][256];
  for (auto& table : tables) std::iota(table, table + 256, uint8_t{0});
  tables[0][10] = 11;  // tables that are not all the same
  tables[2][20] = 19;
  const uint64_t pixels = uint64_t{kWidth} * kLines;
  for (auto _ : state) {
    uint8_t* data = page.GetPtr();
    for (uint64_t p = 0; p < pixels; ++p) {
      data[3 * p] = tables[0][data[3 * p]];
      data[3 * p + 1] = tables[1][data[3 * p + 1]];
      data[3 * p + 2] = tables[2][data[3 * p + 2]];
    }
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.GetSize()));
}

void BM_KorrixInternalGamma(benchmark::State& state) {
  CVyrKorrixFilter filter(SharedModel().Get());
  CVyrImageRasterAndInformation page;
  MakeColourPage(page);
  for (auto _ : state) {
    if (!filter.InternalGamma(page, COMPLETE_IMAGE, 1, CVyrSetting::DRIVER, COLOR_GAMMA_PROCESSED)) {
      state.SkipWithError("the internal gamma failed (is vyrpix beside the benchmark?)");
      return;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.GetSize()));
}

}  // namespace

BENCHMARK(BM_ThreeTableLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KorrixInternalGamma)->Unit(benchmark::kMillisecond);
