// The image pane's scaler fitting a 300 dpi A4 colour page (2480 x 3508
// pixels, 3 bytes each) into a 500 x 700 pane, as the prescan dialog shows
// every page, against the floor of any scaler: one plain sum over the
// page's bytes. The plain reference loop is measured beside the kernel.
// Goal: the kernel within 3x of the sum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "ui/ImageViewScaler.h"
#include "ui/ImageViewState.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
constexpr int32_t kPaneWidth = 500;
constexpr int32_t kPaneHeight = 700;

struct A4Page {
  std::vector<uint8_t> bytes;
  VYRIMAGEINFO info{};
  A4Page() : bytes(static_cast<size_t>(kWidth) * kHeight * 3) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131u >> 3);
    info.lWidth = kWidth;
    info.lHeight = kHeight;
    info.lSync = kWidth * 3;
    info.lBps = 8;
    info.lSpp = 3;
    info.ullDataSize = bytes.size();
    info.lpData = bytes.data();
  }
};

const A4Page& Page() {
  static const A4Page page;
  return page;
}

// The part and size the fitted pane asks of the scaler.
struct FittedRequest {
  vyrui::SourcePart part;
  int32_t dw;
  int32_t dh;
};
FittedRequest Fitted() {
  const double z = CImageViewState::FitFactor(kPaneWidth, kPaneHeight, kWidth, kHeight);
  return {{0, 0, kWidth - 1, kHeight - 1}, static_cast<int32_t>((kWidth + 1) * z),
          static_cast<int32_t>((kHeight + 1) * z)};
}

void SetPageCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Page().bytes.size()));
}

void BM_PlainSumOverThePage(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Page().bytes;
  for (auto _ : state) {
    uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), uint64_t{0});
    benchmark::DoNotOptimize(sum);
  }
  SetPageCounters(state);
}
BENCHMARK(BM_PlainSumOverThePage)->Unit(benchmark::kMillisecond);

using Scaler = int32_t (*)(const VYRIMAGEINFO&, const vyrui::SourcePart&, int32_t, int32_t, vyrui::ViewBitmap&);

void FitA4Colour(benchmark::State& state, Scaler scale) {
  const FittedRequest request = Fitted();
  vyrui::ViewBitmap out;
  for (auto _ : state) {
    const int32_t code = scale(Page().info, request.part, request.dw, request.dh, out);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  SetPageCounters(state);
}

void BM_MakeViewBitmap_FitA4Colour(benchmark::State& state) { FitA4Colour(state, &vyrui::MakeViewBitmap); }
BENCHMARK(BM_MakeViewBitmap_FitA4Colour)->Unit(benchmark::kMillisecond);

void BM_MakeViewBitmapReference_FitA4Colour(benchmark::State& state) {
  FitA4Colour(state, &vyrui::MakeViewBitmapReference);
}
BENCHMARK(BM_MakeViewBitmapReference_FitA4Colour)->Unit(benchmark::kMillisecond);

}  // namespace
