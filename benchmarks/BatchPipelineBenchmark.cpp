// Sheets per second of a duplex 300 dpi colour batch coded as JPEG at
// quality 75, in one run:
//   - through the whole pipeline: the product loaded as a driver loads it,
//     the host double scanning a batch of the sample sheets from the
//     simulator's feeder (its four threads overlap their work);
//   - (a) the same JPEG encodes done serially in one thread: the page
//     thread does exactly these, so the pipeline cannot beat them; within
//     0.9x of them shows that every other stage's work is hidden behind
//     the page thread's;
//   - (b) all the stages' work done serially in one thread: the pipeline
//     must be faster.
// A batch is three A4 sheets (text, photo, blank), six pages. The log's
// levels are switched off in a private registry before the first line.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateRegistry.h"
#include "batch/SerialWork.h"
#include "platform/Platform.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

namespace plat = vyr::platform;

constexpr uint32_t kSheetsPerBatch = 3;

vyrhost::BatchSpec DuplexColourJpeg() {
  vyrhost::BatchSpec spec;
  spec.sheets = kSheetsPerBatch;
  spec.duplex = true;
  spec.bitsPerPixel = 24;
  spec.compression = vyrhost::kCompressionJpeg;
  spec.quality = 75;
  spec.resolution = 300;
  spec.widthMm = 210;
  spec.heightMm = 297;
  return spec;
}

void PrepareRegistry() {
  namespace plat = vyr::platform;
  static benchsupport::PrivateRegistry registry;
  registry.Open("batch");
  // VYRVS_BENCH_LOG=1 keeps every log level, to see why a run fails.
  vyrhost::SetProductLog(std::getenv("VYRVS_BENCH_LOG") != nullptr);
  // The serial run's scanner object lives in this program, whose key it
  // reads: no page limit, as no page is fetched before the last is made.
  plat::RegKey key = nullptr;
  if (plat::RegCreateKey(plat::HiveCurrentUser(), "Software\\Quorvel\\VyrVScan\\BatchPipelineBenchmark\\General",
                         &key) == plat::kErrorSuccess) {
    const uint32_t pages = 1000;
    plat::RegSetValue(key, "MaxNumOfScanPages", plat::kRegDword, &pages, sizeof(pages));
    plat::RegCloseKey(key);
  }
}
std::once_flag g_quietOnce;

void Quiet() { std::call_once(g_quietOnce, PrepareRegistry); }

// The sheets as the scanner sends them, made once for every run: making
// them is the simulator's work, not the library's. Each run's first batch
// makes them, in a warm-up batch that is not timed.
vyrhost::SheetCache g_sheets;

void SetSheetCounters(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSheetsPerBatch);
  state.counters["sheets_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSheetsPerBatch, benchmark::Counter::kIsRate);
}

// The pages of a batch as the page stage holds them before it codes them:
// 8-bit RGB pixels at 300 dpi.
std::vector<vyrhost::DeliveredPage> BatchPages(const vyrhost::BatchSpec& spec) {
  std::vector<vyrhost::DeliveredPage> pages;
  for (uint32_t sheet = 1; sheet <= spec.sheets; ++sheet) {
    for (uint32_t side = 0; side < (spec.duplex ? 2u : 1u); ++side)
      pages.push_back(vyrhost::ExpectedPage(spec, sheet, side));
  }
  return pages;
}

// (a) The batch's JPEG encodes, one after another on this thread.
void BM_Batch_JpegEncodesSerially(benchmark::State& state) {
  Quiet();
  const vyrhost::BatchSpec spec = DuplexColourJpeg();
  batchbench::SerialJpegEncodes encodes;
  if (!encodes.Prepare(BatchPages(spec), spec.quality)) {
    state.SkipWithError("setup failed (is the codec library beside the benchmark?)");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = encodes.EncodeAll();
    if (bytes < 0) {
      state.SkipWithError("a page failed to code");
      break;
    }
  }
  state.counters["code_bytes_per_batch"] = static_cast<double>(bytes);
  SetSheetCounters(state);
}

// The whole pipeline: a batch through the product per iteration; opening
// the scanner and laying the sheets in the feeder are not timed.
void BM_Batch_ThroughThePipeline(benchmark::State& state) {
  Quiet();
  const vyrhost::BatchSpec spec = DuplexColourJpeg();
  vyrhost::Host host;
  if (!host.IsReady()) {
    state.SkipWithError(host.Error().c_str());
    return;
  }
  // The warm-up batch: the sheets are made, the codec library is loaded.
  {
    scansim::ScannerSimulator scanner;
    vyrhost::HostBatch batch(host, scanner);
    std::string failure = batch.Prepare(spec);
    if (failure.empty()) failure = batch.Feed(spec, &g_sheets);
    if (failure.empty()) failure = batch.Run(spec, nullptr).failure;
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scansim::ScannerSimulator scanner;
    auto batch = std::make_unique<vyrhost::HostBatch>(host, scanner);
    std::string failure = batch->Prepare(spec);
    if (failure.empty()) failure = batch->Feed(spec, &g_sheets);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    state.ResumeTiming();
    const vyrhost::BatchOutcome outcome = batch->Run(spec, nullptr);
    state.PauseTiming();
    batch.reset();  // the scanner object goes with it, not timed
    state.ResumeTiming();
    if (!outcome.failure.empty() || outcome.pages != spec.sheets * 2) {
      state.SkipWithError(outcome.failure.empty() ? "pages missing" : outcome.failure.c_str());
      break;
    }
    bytes = outcome.bytes;
  }
  state.counters["code_bytes_per_batch"] = static_cast<double>(bytes);
  SetSheetCounters(state);
}

// (b) All the stages' work, serially on one thread; opening the scanner
// object is not timed.
void BM_Batch_AllStagesSerially(benchmark::State& state) {
  Quiet();
  const vyrhost::BatchSpec spec = DuplexColourJpeg();
  // The warm-up batch, as for the pipeline.
  {
    batchbench::SerialStages stages;
    std::string failure = stages.Prepare(spec);
    if (failure.empty() && stages.RunBatch(failure, &g_sheets) < 0 && failure.empty()) failure = "no pages";
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  int64_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stages = std::make_unique<batchbench::SerialStages>();
    const std::string failure = stages->Prepare(spec);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    state.ResumeTiming();
    std::string batchFailure;
    pages = stages->RunBatch(batchFailure, &g_sheets);
    if (pages != static_cast<int64_t>(spec.sheets) * 2) {
      state.SkipWithError(batchFailure.empty() ? "pages missing" : batchFailure.c_str());
      break;
    }
    state.PauseTiming();
    stages.reset();
    state.ResumeTiming();
  }
  SetSheetCounters(state);
}

BENCHMARK(BM_Batch_JpegEncodesSerially)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Batch_AllStagesSerially)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Batch_ThroughThePipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
