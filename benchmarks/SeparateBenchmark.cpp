// Side separation of a 600 dpi A4 duplex page read with 12-bit samples
// (7016 lines of 2 x 5184 sensor samples, the layout of sensor kind 1),
// against a plain memcpy of the bytes the separation writes (two 16-bit
// pages, 145 MB) as the yardstick.
//
// The separation decodes every combined line once and places the front and
// back segments with indexed copies: the front over the combined data, the
// back into a freshly made image. It should stay within a small multiple
// (5x) of the memcpy into memory already touched; the copy into fresh
// memory shows what the back image's first touch costs. Each run gets a fresh
// combined page outside the timed part, since the separation replaces it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/VyrKorrixFilter.h"
#include "platform/Platform.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int32_t kLines = 7016;
constexpr int32_t kSideSamples = 5184;
constexpr uint32_t kResolution = 600;
constexpr uint32_t kMud = 1200;
constexpr uint32_t kArranged = 5104;  // 5184 less the 80 dummy pixels of kind 1

// A model whose scanner windows read both sides at 600 dpi, on a registry
// store of its own.
class Model {
 public:
  Model() {
#ifndef _WIN32
    const std::string folder = vyr::platform::TempFolder() + "/vyrvs-separate-benchmark";
    ::setenv("VYRVS_REGISTRY_DIR", folder.c_str(), 1);
#endif
    m_setting = std::make_unique<CVyrSetting>();
    std::vector<uint8_t> modeSelect(12, 0);
    modeSelect[8] = kMud >> 8;
    modeSelect[9] = kMud & 0xFF;
    m_setting->m_ModeSelect.Copy(modeSelect.data(), static_cast<uint32_t>(modeSelect.size()));
    for (uint32_t side : {0u, 1u}) {
      m_setting->SetWindowCountAndCreateSettingClasses(side, 1, 0);
      CVyrWindowData* window = m_setting->WindowDataAt(CVyrSetting::SCANNER, side, 0);
      std::vector<uint8_t> bytes(64, 0);
      window->Copy(bytes.data(), 64);
      window->SetValue(CVyrWindowData::XResolution, kResolution);
      window->SetValue(CVyrWindowData::YResolution, kResolution);
      window->SetValue(CVyrWindowData::Width, kArranged * kMud / kResolution);
      window->SetValue(CVyrWindowData::Length, kLines * kMud / kResolution);
    }
  }
  CVyrSetting* Get() { return m_setting.get(); }

 private:
  std::unique_ptr<CVyrSetting> m_setting;
};

void MakeCombinedPage(CVyrImageRasterAndInformation& page) {
  page.CreateImage(2 * kSideSamples, kLines, 12);
  page.SetXResolution(kResolution);
  page.SetYResolution(kResolution);
  uint8_t* data = page.GetPtr();
  for (uint32_t i = 0; i < page.GetSize(); ++i) data[i] = static_cast<uint8_t>(i * 131u >> 3);
}

uint64_t OutputBytes() { return 2ull * kLines * kSideSamples * sizeof(uint16_t); }

void BM_MemcpySeparatedPages(benchmark::State& state) {
  std::vector<uint8_t> source(OutputBytes(), 0x5A);
  std::vector<uint8_t> target(OutputBytes());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), target.size());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.size()));
}
BENCHMARK(BM_MemcpySeparatedPages)->Unit(benchmark::kMillisecond);

// The same copy into memory fresh from the system, as the separation's back
// image is: the first touch of every page is part of the cost.
void BM_MemcpySeparatedPagesIntoFreshMemory(benchmark::State& state) {
  std::vector<uint8_t> source(OutputBytes(), 0x5A);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> target(new uint8_t[OutputBytes()]);
    std::memcpy(target.get(), source.data(), OutputBytes());
    benchmark::DoNotOptimize(target.get());
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(OutputBytes()));
}
BENCHMARK(BM_MemcpySeparatedPagesIntoFreshMemory)->Unit(benchmark::kMillisecond);

void BM_SeparateDuplexTwelveBitPage(benchmark::State& state) {
  const uint32_t previous = vyr::ExchangeSensorVersion(2);  // sensor kind 1
  Model model;
  CVyrKorrixFilter filter(model.Get());
  CVyrImageRasterAndInformation master;
  MakeCombinedPage(master);
  std::unique_ptr<CVyrImageRasterAndInformation> combined;
  std::unique_ptr<CVyrImageRasterAndInformation> back;
  for (auto _ : state) {
    state.PauseTiming();
    combined = std::make_unique<CVyrImageRasterAndInformation>();
    back = std::make_unique<CVyrImageRasterAndInformation>();
    static_cast<CVyrImageRaster&>(*combined).Copy(master);
    state.ResumeTiming();
    if (!filter.Separate(*combined, *back)) state.SkipWithError("Separate failed");
    benchmark::DoNotOptimize(back->GetPtr());
    state.PauseTiming();
    combined.reset();  // freeing the pages is not the separation's work
    back.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(OutputBytes()));
  vyr::ExchangeSensorVersion(previous);
}
BENCHMARK(BM_SeparateDuplexTwelveBitPage)->Unit(benchmark::kMillisecond);

}  // namespace
