// Padding a short page: the second half of an A4 page at 600 dpi, duplex
// colour in the combined 8-bit stream, added by the scanner object as blank
// blocks while a consumer drains the scan queue, against memset of the same
// bytes in the same run: into one buffer that is reused, into fresh blocks
// of the scanner object's block size (the same allocations the padding
// makes), and into such blocks handed through the scan queue as the
// padding hands its own.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/blocks/VyrWindowData.h"
#include "foundation/buffers/VyrLargeBlockPool.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "korrix/VyrVSKorrix.h"

namespace {

constexpr uint32_t kUnit = 1200;
constexpr uint32_t kResolution = 600;
// A4 in units of 1/1200 inch: 210 x 297 mm.
constexpr uint32_t kWidthUnits = 9921;
constexpr uint32_t kLengthUnits = 14031;

uint32_t BigEndianField(uint8_t* bytes, size_t offset, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  return value;
}

// The padding sends no command: the callbacks only have to be there.
int32_t NoScannerData(const uint8_t*, uint8_t*, uint32_t, void*) { return 0; }
int32_t NoScannerCommand(const uint8_t*, uint32_t, void*) { return 0; }

// A scanner object holding the settings of a duplex colour A4 scan at 600
// dpi, as the translation and the sending leave them.
class PaddingKorrix : public CVyrVSKorrix {
 public:
  bool SetUp() {
    vyrapi::DRIVERINFORMATION host;
    std::memset(&host, 0, sizeof(host));
    host.cbSize = sizeof(host);
    host.lpfnExecWrite = &NoScannerData;
    host.lpfnExecRead = &NoScannerData;
    host.lpfnExecNone = &NoScannerCommand;
    host.lpContext = this;
    host.dwMaxTransferLength = 65536;
    if (!SetDriverInformation(&host)) return false;
    uint8_t window[52] = {};
    BigEndianField(window, 6, 44, 2);
    BigEndianField(window, 10, kResolution, 2);
    BigEndianField(window, 12, kResolution, 2);
    BigEndianField(window, 22, kWidthUnits, 4);
    BigEndianField(window, 26, kLengthUnits, 4);
    window[33] = CVyrWindowData::kCompositionRGB;
    window[34] = 8;
    uint8_t modeSelect[12] = {};
    BigEndianField(modeSelect, 8, kUnit, 2);
    const uint8_t ids[2] = {0, 1};
    if (!SetWindowCountAndCreateSettingClasses(FRONT, 1, 0) || !SetWindowCountAndCreateSettingClasses(BACK, 1, 0)) {
      return false;
    }
    for (uint32_t side = FRONT; side <= BACK; ++side) {
      CVyrWindowData* scanner = WindowDataAt(SCANNER, side, 0);
      if (scanner == nullptr || !scanner->Copy(window, sizeof(window)) ||
          !m_lastSetWindow[side].Copy(window, sizeof(window))) {
        return false;
      }
      m_BackGroundAverage[side] = {3200, static_cast<uint16_t>(3000 + 100 * side), 3100, 3300, 12};
    }
    return m_ModeSelect.Copy(modeSelect, sizeof(modeSelect)) &&
           m_ScanData[SCANNER].Copy(ids, sizeof(ids)) && m_qScanImage.Create(kScanQueueSlots);
  }
  uint64_t LineBytes() const { return uint64_t{kWidthUnits} * kResolution / kUnit * 3 * 2; }
  uint64_t Lines() const { return uint64_t{kLengthUnits} * kResolution / kUnit; }
  CVyrImageRasterAndInformation* MakeBlock() { return CreateImageRasterObject(); }
  uint64_t BlockBytes() {
    std::unique_ptr<CVyrImageRasterAndInformation> block(MakeBlock());
    return block != nullptr ? block->GetSize() : 0;
  }
  CVyrMsgQueue& Queue() { return m_qScanImage; }
};

// Pops and deletes what the padding queues until it has seen `bytes`.
void Drain(CVyrMsgQueue& queue, uint64_t bytes) {
  uint64_t seen = 0;
  while (seen < bytes) {
    CVyrMsg* message = nullptr;
    if (!queue.Pop(message, VYR_INFINITE)) return;
    if (auto* image = dynamic_cast<CVyrImgMsg*>(message); image != nullptr && image->Get() != nullptr) {
      seen += image->Get()->GetSize();
    }
    delete message;
  }
}

void BM_PadSecondHalf(benchmark::State& state) {
  PaddingKorrix korrix;
  if (!korrix.SetUp()) {
    state.SkipWithError("the scan settings cannot be made");
    return;
  }
  const uint64_t required = korrix.Lines() * korrix.LineBytes();
  const uint64_t completed = korrix.Lines() / 2 * korrix.LineBytes();
  for (auto _ : state) {
    std::thread consumer(Drain, std::ref(korrix.Queue()), required - completed);
    benchmark::DoNotOptimize(korrix.AddBlankSpace(static_cast<uint32_t>(completed)));
    consumer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (required - completed)));
}

// The padding as a batch runs it: its threads hold the large-block pool
// open, so the blocks the consumer gives back serve the next ones.
void BM_PadSecondHalfInBatch(benchmark::State& state) {
  rst::CVyrLargeBlockPool::Scope batch;
  BM_PadSecondHalf(state);
}

void BM_MemsetReusedBuffer(benchmark::State& state) {
  PaddingKorrix korrix;
  if (!korrix.SetUp()) {
    state.SkipWithError("the scan settings cannot be made");
    return;
  }
  const uint64_t bytes = (korrix.Lines() - korrix.Lines() / 2) * korrix.LineBytes();
  std::vector<uint8_t> buffer(bytes);
  for (auto _ : state) {
    std::memset(buffer.data(), 200, buffer.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemsetFreshBlocks(benchmark::State& state) {
  PaddingKorrix korrix;
  if (!korrix.SetUp()) {
    state.SkipWithError("the scan settings cannot be made");
    return;
  }
  const uint64_t bytes = (korrix.Lines() - korrix.Lines() / 2) * korrix.LineBytes();
  const uint64_t block = korrix.BlockBytes();
  if (block == 0) {
    state.SkipWithError("no block");
    return;
  }
  for (auto _ : state) {
    for (uint64_t done = 0; done < bytes; done += block) {
      const size_t size = static_cast<size_t>(std::min(block, bytes - done));
      std::unique_ptr<uint8_t[]> fresh(new uint8_t[size]);
      benchmark::DoNotOptimize(fresh.get());
      std::memset(fresh.get(), 200, size);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The same bytes set with memset in blocks of the scanner object's record,
// each queued as the padding queues its blocks: what the scan queue's
// hand-over costs beside the fill.
void BM_MemsetBlocksThroughQueue(benchmark::State& state) {
  PaddingKorrix korrix;
  if (!korrix.SetUp()) {
    state.SkipWithError("the scan settings cannot be made");
    return;
  }
  const uint64_t bytes = (korrix.Lines() - korrix.Lines() / 2) * korrix.LineBytes();
  std::unique_ptr<CVyrImageRasterAndInformation> first(korrix.MakeBlock());
  if (first == nullptr) {
    state.SkipWithError("no block");
    return;
  }
  const VYRIMAGEINFO record = *first->GetImageInfo();
  for (auto _ : state) {
    std::thread consumer(Drain, std::ref(korrix.Queue()), bytes);
    for (uint64_t done = 0; done < bytes;) {
      auto* block = new CVyrImageRasterAndInformation();
      block->CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten);
      if (bytes - done < block->GetSize()) block->ResizeHeight(static_cast<uint32_t>(bytes - done));
      std::memset(block->GetPtr(), 200, block->GetSize());
      done += block->GetSize();
      auto* message = new CVyrImgMsg(VYR_MSG_IMAGE);
      message->reset(block);
      korrix.Queue().Push(message, VYR_INFINITE);
    }
    consumer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_MemsetBlocksThroughQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PadSecondHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PadSecondHalfInBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemsetReusedBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemsetFreshBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
