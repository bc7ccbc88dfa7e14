// Box reduction of an A4 300 dpi colour page (2480 x 3508 pixels, 26 MB)
// to 200 dpi (1653 x 2338) through the filter's NormalResolutionReduction,
// against, in the same run:
//  - a plain loop over the same step tables, each output pixel the mean of
//    its block of source pixels (the yardstick the converter must beat:
//    it walks the source once, line by line, where the loop gathers every
//    block), into a buffer it reuses and into a fresh page each time as
//    the reduction makes one;
//  - natively, leptonica's area-mapping scale by 2/3 (pixScaleAreaMap),
//    an independent library's answer to the same job, which the
//    reduction should stay within 1.5 times of.
// Each run gets a fresh copy of the page outside the timed part, since the
// reduction replaces it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PrivateRegistry.h"
#include "filters/VyrKorrixFilter.h"
#include "imageops/algorithms/VyrResCon.h"
#include "settings/VyrSetting.h"
#include "tools/scansim/SampleSheets.h"

#ifdef VYR_BENCH_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr uint32_t kSource = 300;
constexpr uint32_t kTarget = 200;
constexpr uint32_t kMud = 1200;

const scansim::SheetImage& Page() {
  static const scansim::SheetImage page = scansim::MakeA4Sheet(scansim::SheetKind::Photo, kSource, true, 1);
  return page;
}

uint32_t Scaled(uint32_t size) { return static_cast<uint32_t>(uint64_t{size} * kTarget / kSource); }

int64_t SourceBytes() { return static_cast<int64_t>(Page().pixels.size()); }

// A settings model with one window per side, on a registry of its own.
class Model {
 public:
  Model() {
    m_registry.Open("resolution");
    benchsupport::SwitchLogOff();
    m_setting = std::make_unique<CVyrSetting>();
    std::vector<uint8_t> modeSelect(12, 0);
    modeSelect[8] = kMud >> 8;
    modeSelect[9] = kMud & 0xFF;
    m_setting->m_ModeSelect.Copy(modeSelect.data(), static_cast<uint32_t>(modeSelect.size()));
    for (uint32_t side : {0u, 1u}) m_setting->SetWindowCountAndCreateSettingClasses(side, 1, 0);
  }
  CVyrSetting* Get() { return m_setting.get(); }

 private:
  benchsupport::PrivateRegistry m_registry;
  std::unique_ptr<CVyrSetting> m_setting;
};

void LoadPage(CVyrImageRasterAndInformation& image) {
  const scansim::SheetImage& page = Page();
  image.CreateImage(static_cast<int32_t>(page.width), static_cast<int32_t>(page.height), 24);
  image.SetXResolution(kSource);
  image.SetYResolution(kSource);
  for (uint32_t y = 0; y < page.height; ++y) {
    std::memcpy(image.GetPtr() + uint64_t{y} * image.GetSync(), page.Line(y), page.BytesPerLine());
  }
}

void BM_NormalResolutionReduction(benchmark::State& state) {
  Model model;
  CVyrKorrixFilter filter(model.Get());
  filter.SetWindowCount(1, 0);
  CVyrImageRasterAndInformation master;
  LoadPage(master);
  std::unique_ptr<CVyrImageRasterAndInformation> image;
  for (auto _ : state) {
    state.PauseTiming();
    image = std::make_unique<CVyrImageRasterAndInformation>();
    static_cast<CVyrImageRaster&>(*image).Copy(master);
    state.ResumeTiming();
    if (!filter.NormalResolutionReduction(*image, kTarget, kTarget) || image->GetWidth() != Scaled(master.GetWidth())) {
      state.SkipWithError("NormalResolutionReduction failed");
      break;
    }
    benchmark::DoNotOptimize(image->GetPtr());
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}
BENCHMARK(BM_NormalResolutionReduction)->Unit(benchmark::kMillisecond);

// The converter alone, line by line into a buffer it reuses: the step's
// kernel without the new page the step makes (compare with the plain loop
// into its reused buffer).
void BM_ResConLinesIntoReusedBuffer(benchmark::State& state) {
  const scansim::SheetImage& page = Page();
  const uint32_t width = Scaled(page.width);
  const uint32_t lines = Scaled(page.height);
  std::vector<uint8_t> out(size_t{width} * lines * 3);
  CVyrResCon converter;
  if (!converter.SetImageFormat(8, 3) || !converter.SetXRatio(int32_t(width), int32_t(page.width)) ||
      !converter.SetYRatio(int32_t(lines), int32_t(page.height))) {
    state.SkipWithError("the converter cannot be set up");
    return;
  }
  for (auto _ : state) {
    converter.Reset();
    converter.SetLine(out.data());
    converter.SetLineStride(int32_t(width * 3));
    for (uint32_t y = 0; y < page.height; ++y) converter.WriteReductLine(page.Line(y), int32_t(page.width));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}
BENCHMARK(BM_ResConLinesIntoReusedBuffer)->Unit(benchmark::kMillisecond);

// Each output pixel the mean of its block: the blocks are the runs of
// source items that the step tables close.
std::vector<uint32_t> BlockStarts(int32_t destination, int32_t source) {
  std::vector<uint32_t> table(static_cast<size_t>(source));
  CVyrResCon::FillStepTable(table.data(), destination, source);
  std::vector<uint32_t> starts{0};
  for (uint32_t i = 0; i < table.size(); ++i) {
    if (table[i] != 0) starts.push_back(i + 1);
  }
  return starts;  // destination + 1 entries
}

struct Blocks {
  std::vector<uint32_t> columns;
  std::vector<uint32_t> rows;
};

Blocks PageBlocks() {
  const scansim::SheetImage& page = Page();
  return {BlockStarts(int32_t(Scaled(page.width)), int32_t(page.width)),
          BlockStarts(int32_t(Scaled(page.height)), int32_t(page.height))};
}

void PlainBlockMeans(const Blocks& blocks, uint8_t* out) {
  const scansim::SheetImage& page = Page();
  const uint32_t width = Scaled(page.width);
  const uint32_t lines = Scaled(page.height);
  const std::vector<uint32_t>& columns = blocks.columns;
  const std::vector<uint32_t>& rows = blocks.rows;
  for (uint32_t oy = 0; oy < lines; ++oy) {
    for (uint32_t ox = 0; ox < width; ++ox) {
      uint32_t sums[3] = {};
      uint32_t count = 0;
      for (uint32_t y = rows[oy]; y < rows[oy + 1]; ++y) {
        const uint8_t* line = page.Line(y);
        for (uint32_t x = columns[ox]; x < columns[ox + 1]; ++x) {
          for (uint32_t c = 0; c < 3; ++c) sums[c] += line[3 * x + c];
          ++count;
        }
      }
      uint8_t* pixel = out + (size_t{oy} * width + ox) * 3;
      for (uint32_t c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(sums[c] / count);
    }
  }
}

size_t OutputBytes() { return size_t{Scaled(Page().width)} * Scaled(Page().height) * 3; }

// Into one buffer, touched once: the loop's own cost.
void BM_PlainBlockMeanLoop(benchmark::State& state) {
  const Blocks blocks = PageBlocks();
  std::vector<uint8_t> out(OutputBytes());
  for (auto _ : state) {
    PlainBlockMeans(blocks, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}
BENCHMARK(BM_PlainBlockMeanLoop)->Unit(benchmark::kMillisecond);

// Into a fresh page each time, as the reduction makes one: what the first
// touch of 11.6 MB adds.
void BM_PlainBlockMeanLoopIntoFreshPage(benchmark::State& state) {
  const Blocks blocks = PageBlocks();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[OutputBytes()]);
    PlainBlockMeans(blocks, out.get());
    benchmark::DoNotOptimize(out.get());
    state.PauseTiming();
    out.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}
BENCHMARK(BM_PlainBlockMeanLoopIntoFreshPage)->Unit(benchmark::kMillisecond);

#ifdef VYR_BENCH_HAVE_LEPTONICA
void BM_LeptonicaScaleAreaMap(benchmark::State& state) {
  const scansim::SheetImage& page = Page();
  PIX* pix = pixCreate(static_cast<l_int32>(page.width), static_cast<l_int32>(page.height), 32);
  l_uint32* data = pixGetData(pix);
  const l_int32 words = pixGetWpl(pix);
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = page.Line(y);
    for (uint32_t x = 0; x < page.width; ++x) {
      l_uint32 pixel = 0;
      composeRGBPixel(line[3 * x], line[3 * x + 1], line[3 * x + 2], &pixel);
      data[size_t(y) * size_t(words) + x] = pixel;
    }
  }
  const float ratio = static_cast<float>(kTarget) / static_cast<float>(kSource);
  for (auto _ : state) {
    PIX* scaled = pixScaleAreaMap(pix, ratio, ratio);
    if (scaled == nullptr) {
      state.SkipWithError("pixScaleAreaMap failed");
      break;
    }
    benchmark::DoNotOptimize(pixGetData(scaled));
    state.PauseTiming();
    pixDestroy(&scaled);
    state.ResumeTiming();
  }
  pixDestroy(&pix);
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}
BENCHMARK(BM_LeptonicaScaleAreaMap)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
