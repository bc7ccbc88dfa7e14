// Sheets per second of duplex A4 300 dpi batches through the whole
// pipeline, each against the one-core floor of the same pages in the same
// run:
//   - colour coded as JPEG at quality 75, gray as JPEG, gray uncompressed,
//     and binary (binarised by the scanner) coded as G4;
//   - the floor: the pages the host receives, coded one after another on
//     one thread by libjpeg-turbo (G4: libtiff) called directly. The
//     pipeline's four threads overlap their work, so a pipeline whose page
//     thread codes as fast as the library alone reaches about 1x; the
//     counter x_floor is the pipeline's rate over the floor's mean rate of
//     this run; cpu_ms_per_sheet is the process's CPU time per sheet
//     while the pipeline ran (all its threads). A gray uncompressed batch
//     codes nothing; its floor is the JPEG coding of the same gray pages
//     (a scale, not a goal).
//   - the pipeline: the product loaded as a driver loads it, the host
//     double scanning a batch of 36 sheets (the three sample sheets, text,
//     photo and blank, twelve times) from the simulator's feeder: long
//     enough that the pipeline runs mostly full, as in a real batch (the
//     first sheets fill it, the last drain it, and its memory is taken
//     fresh at each batch's start). The sheets are made ahead on a helper
//     thread and lent to the simulator, which gives them back, and the
//     simulator logs image READs without their bytes, so the product's
//     scanner thread pays what a scanner's transfer costs and nothing of
//     the simulator's bookkeeping. Opening the scanner and laying the
//     sheets in the feeder are not timed; each run's first batch (which
//     makes the sheets) is a warm-up.
// Two serial yardsticks of the colour batch stay beside them: (a) the
// product's own JPEG coder on the pages as the page stage holds them
// (pixel order), and (b) all the stages' work done serially in one thread.
// The log's levels are switched off in a private registry before the first
// line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateRegistry.h"
#include "batch/PageFloors.h"
#include "batch/SerialWork.h"
#include "batch/SheetSupply.h"
#include "platform/Platform.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

namespace plat = vyr::platform;
using Clock = std::chrono::steady_clock;
using batchbench::SheetSupply;

constexpr uint32_t kPipelineSheets = 36;
constexpr uint32_t kSerialSheets = SheetSupply::kSampleSheets;

enum class Mode { ColourJpeg, GrayJpeg, GrayUncompressed, BinaryG4 };

vyrhost::BatchSpec SpecOf(Mode mode, uint32_t sheets) {
  vyrhost::BatchSpec spec;
  spec.sheets = sheets;
  spec.duplex = true;
  spec.quality = 75;
  spec.resolution = 300;
  spec.widthMm = 210;
  spec.heightMm = 297;
  switch (mode) {
    case Mode::ColourJpeg:
      spec.bitsPerPixel = 24;
      spec.compression = vyrhost::kCompressionJpeg;
      break;
    case Mode::GrayJpeg:
      spec.bitsPerPixel = 8;
      spec.compression = vyrhost::kCompressionJpeg;
      break;
    case Mode::GrayUncompressed:
      spec.bitsPerPixel = 8;
      spec.compression = vyrhost::kCompressionNone;
      break;
    case Mode::BinaryG4:
      spec.bitsPerPixel = 1;
      spec.compression = vyrhost::kCompressionG4;
      spec.binarisedInScanner = true;
      break;
  }
  return spec;
}

// The floor's yardstick of a mode: the coding of the same pages (the gray
// JPEG coding for uncompressed gray).
vyrhost::BatchSpec FloorSpecOf(Mode mode) {
  vyrhost::BatchSpec spec = SpecOf(mode, kSerialSheets);
  if (mode == Mode::GrayUncompressed) spec.compression = vyrhost::kCompressionJpeg;
  return spec;
}

void PrepareRegistry() {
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

// The sheets of the mode being measured; a new mode frees the last one's.
SheetSupply& SupplyOf(Mode mode) {
  static std::unique_ptr<SheetSupply> supply;
  static Mode supplied = Mode::ColourJpeg;
  if (supply == nullptr || supplied != mode) {
    supply.reset();
    supply = std::make_unique<SheetSupply>(SpecOf(mode, kSerialSheets));
    supplied = mode;
  }
  return *supply;
}

// The floor runs' sheets and seconds, by mode, for the pipeline's x_floor:
// the rate of all of them together, so that the short runs by which the
// library finds its iteration count weigh as little as they last.
struct FloorTotals {
  double sheets = 0;
  double seconds = 0;
};
std::map<Mode, FloorTotals> g_floors;

void SetSheetCounters(benchmark::State& state, uint32_t sheetsPerIteration) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * sheetsPerIteration);
  state.counters["sheets_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * sheetsPerIteration,
                                                      benchmark::Counter::kIsRate);
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// ------------------------------------------------------------------ the floors

void BM_Floor(benchmark::State& state, Mode mode) {
  Quiet();
  batchbench::PageFloor floor;
  if (!floor.Prepare(FloorSpecOf(mode), kSerialSheets)) {
    state.SkipWithError("the floor's pages cannot be made");
    return;
  }
  int64_t bytes = 0;
  Clock::duration timed{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bytes = floor.CodeAll();
    timed += Clock::now() - start;
    if (bytes < 0) {
      state.SkipWithError("a page failed to code");
      return;
    }
  }
  g_floors[mode].sheets += static_cast<double>(state.iterations()) * kSerialSheets;
  g_floors[mode].seconds += Seconds(timed);
  state.counters["code_bytes_per_sheet"] = static_cast<double>(bytes) / kSerialSheets;
  SetSheetCounters(state, kSerialSheets);
}

// ------------------------------------------------------------------ the pipeline

// One batch through the loaded product; "" or why it failed. Only Run is
// timed (into `timed`), when `timed` is given.
std::string RunBatch(benchmark::State* state, vyrhost::Host& host, const vyrhost::BatchSpec& spec, SheetSupply& sheets,
                     Clock::duration* timed, uint64_t& bytes, double* cpuSeconds = nullptr) {
  scansim::ScannerSimulator scanner;
  scanner.KeepImageDataInLog(false);
  auto batch = std::make_unique<vyrhost::HostBatch>(host, scanner);
  std::string failure = batch->Prepare(spec);
  if (failure.empty()) failure = sheets.Feed(scanner, spec.sheets);
  if (!failure.empty()) return failure;
  if (state != nullptr) state->ResumeTiming();
  const Clock::time_point start = Clock::now();
  const std::clock_t cpuStart = std::clock();
  const vyrhost::BatchOutcome outcome = batch->Run(spec, nullptr);
  if (timed != nullptr) *timed += Clock::now() - start;
  if (cpuSeconds != nullptr) *cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  if (state != nullptr) state->PauseTiming();
  batch.reset();  // the scanner object goes with it, not timed
  if (!outcome.failure.empty()) return outcome.failure;
  if (outcome.pages != spec.sheets * 2) return "pages missing";
  bytes = outcome.bytes;
  return "";
}

void BM_Pipeline(benchmark::State& state, Mode mode) {
  Quiet();
  const vyrhost::BatchSpec spec = SpecOf(mode, kPipelineSheets);
  vyrhost::Host host;
  if (!host.IsReady()) {
    state.SkipWithError(host.Error().c_str());
    return;
  }
  SheetSupply& sheets = SupplyOf(mode);
  uint64_t bytes = 0;
  // The warm-up batch: the sheets are made, the codec library is loaded.
  std::string failure = RunBatch(nullptr, host, SpecOf(mode, kSerialSheets), sheets, nullptr, bytes);
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  Clock::duration timed{};
  double cpuSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    failure = RunBatch(&state, host, spec, sheets, &timed, bytes, &cpuSeconds);
    state.ResumeTiming();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  state.counters["bytes_per_batch"] = static_cast<double>(bytes);
  // The process's CPU time per sheet while batches ran (all threads, the
  // simulator's included): the work done, which the machine's load moves
  // far less than the rate.
  state.counters["cpu_ms_per_sheet"] =
      1000.0 * cpuSeconds / (static_cast<double>(state.iterations()) * kPipelineSheets);
  SetSheetCounters(state, kPipelineSheets);
  const FloorTotals& floors = g_floors[mode];
  if (floors.seconds > 0 && timed.count() > 0) {
    const double floor = floors.sheets / floors.seconds;
    const double rate = static_cast<double>(state.iterations()) * kPipelineSheets / Seconds(timed);
    state.counters["floor_sheets_per_s"] = floor;
    state.counters["x_floor"] = rate / floor;
  }
}

// ------------------------------------------------------------------ the serial yardsticks

// (a) The colour batch's JPEG encodes by the product's coder, one after
// another on this thread, on the pages as the page stage holds them.
void BM_ColourJpeg_ProductCoderSerially(benchmark::State& state) {
  Quiet();
  const vyrhost::BatchSpec spec = SpecOf(Mode::ColourJpeg, kSerialSheets);
  std::vector<vyrhost::DeliveredPage> pages;
  for (uint32_t sheet = 1; sheet <= spec.sheets; ++sheet) {
    for (uint32_t side = 0; side < 2; ++side) pages.push_back(vyrhost::ExpectedPage(spec, sheet, side));
  }
  batchbench::SerialJpegEncodes encodes;
  if (!encodes.Prepare(pages, spec.quality)) {
    state.SkipWithError("setup failed (is the codec library beside the benchmark?)");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = encodes.EncodeAll();
    if (bytes < 0) {
      state.SkipWithError("a page failed to code");
      return;
    }
  }
  state.counters["code_bytes_per_sheet"] = static_cast<double>(bytes) / kSerialSheets;
  SetSheetCounters(state, kSerialSheets);
}

// (b) All the stages' work of a colour batch, serially on one thread;
// opening the scanner object is not timed.
void BM_ColourJpeg_AllStagesSerially(benchmark::State& state) {
  Quiet();
  const vyrhost::BatchSpec spec = SpecOf(Mode::ColourJpeg, kSerialSheets);
  SheetSupply& sheets = SupplyOf(Mode::ColourJpeg);
  // The warm-up batch, as for the pipeline.
  {
    batchbench::SerialStages stages;
    std::string failure = stages.Prepare(spec);
    if (failure.empty() && stages.RunBatch(failure, sheets) < 0 && failure.empty()) failure = "no pages";
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto stages = std::make_unique<batchbench::SerialStages>();
    const std::string failure = stages->Prepare(spec);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    state.ResumeTiming();
    std::string batchFailure;
    const int64_t pages = stages->RunBatch(batchFailure, sheets);
    if (pages != static_cast<int64_t>(spec.sheets) * 2) {
      state.SkipWithError(batchFailure.empty() ? "pages missing" : batchFailure.c_str());
      return;
    }
    state.PauseTiming();
    stages.reset();
    state.ResumeTiming();
  }
  SetSheetCounters(state, kSerialSheets);
}

// The floors first: each pipeline run divides by its mode's floor.
BENCHMARK_CAPTURE(BM_Floor, ColourJpeg, Mode::ColourJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Floor, GrayJpeg, Mode::GrayJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Floor, GrayUncompressed, Mode::GrayUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Floor, BinaryG4, Mode::BinaryG4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pipeline, ColourJpeg, Mode::ColourJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourJpeg_ProductCoderSerially)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourJpeg_AllStagesSerially)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pipeline, GrayJpeg, Mode::GrayJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pipeline, GrayUncompressed, Mode::GrayUncompressed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pipeline, BinaryG4, Mode::BinaryG4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
