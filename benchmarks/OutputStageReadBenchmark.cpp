// A page served to the host in 64 KiB READs by the output stage, against a
// plain memcpy of the same bytes in 64 KiB pieces in the same run.
//
// The page is a 300 dpi A4 colour page (2480 x 3508 pixels, 3 bytes each,
// 26100480 bytes), arriving as the page stage sends it: the seven messages
// of one side with the whole image in one image message. Its bytes are
// written before the timing starts, so neither side pays for first touching
// them. A timed iteration pumps the page into the stage and drains it with
// READs of 65536 bytes into the host's buffer until the short READ at its
// end; the stage frees the page as it goes. The baseline copies the same
// freshly written page into the same host buffer in the same pieces and
// frees it; a copy out of a buffer kept warm for the whole run shows what
// the fresh page and its release cost either side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "pipeline/VyrDriverProcess.h"
#include "platform/Platform.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
constexpr uint32_t kPageBytes = 2480u * 3508u * 3u;
constexpr uint32_t kReadBytes = 65536;

// The registry of the run in a folder of its own (the stage opens its key).
struct PrivateRegistry {
  PrivateRegistry() {
    folder = std::filesystem::temp_directory_path() /
             ("vyrvs-output-bench-" + std::to_string(vyr::platform::CurrentProcessId()));
    std::filesystem::create_directories(folder);
    vyr::platform::SetEnvironment("VYRVS_REGISTRY_DIR", folder.string().c_str());
  }
  ~PrivateRegistry() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

CVyrImageRasterAndInformation* MakePage() {
  auto* image = new CVyrImageRasterAndInformation();
  if (!image->CreateImage(kWidth, kHeight, 24)) std::abort();
  std::memset(image->GetPtr(), 0x5A, image->GetSize());
  return image;
}

void PushPage(CVyrMsgQueue& queue, CVyrImageRasterAndInformation* image) {
  auto message = [](uint32_t type, CVyrImageRasterAndInformation* payload) {
    auto* msg = new CVyrImgMsg(type);
    msg->reset(payload);
    return msg;
  };
  queue.Push(message(VYR_MSG_PRE_IMAGE_INFORMATION, nullptr), VYR_INFINITE);
  queue.Push(message(VYR_MSG_IMAGE_START, nullptr), VYR_INFINITE);
  queue.Push(new CVyrTagLongMsg(VYR_SCANSIDE, 0), VYR_INFINITE);
  queue.Push(message(VYR_MSG_IMAGE, image), VYR_INFINITE);
  queue.Push(new CVyrMsg(VYR_MSG_IMAGE_DONE), VYR_INFINITE);
  queue.Push(new CVyrMsg(VYR_MSG_IMAGEINFO_START), VYR_INFINITE);
  queue.Push(new CVyrImageInfoEndMsg(), VYR_INFINITE);
}

void BM_OutputStageRead64K(benchmark::State& state) {
  PrivateRegistry registry;
  CVyrSetting setting;
  CVyrRequestSenseData sense;
  CVyrMsgQueue queue;
  if (!queue.Create(40)) std::abort();
  queue.DisableTrace();
  CVyrDriverProcess stage(&queue, &setting, &sense, nullptr);
  stage.Reset();
  std::vector<uint8_t> host(kReadBytes);
  uint64_t served = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PushPage(queue, MakePage());
    state.ResumeTiming();
    int32_t code = 0;
    while ((code = stage.raw_ReadImage(host.data(), kReadBytes)) == 0) served += kReadBytes;
    benchmark::DoNotOptimize(host.data());
    // The short READ at the page's end brought its last bytes and left the
    // stage ready for the next page.
    if (code != -4999) state.SkipWithError("the page did not end in a short READ");
    served += kPageBytes % kReadBytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(served));
}

// The baseline of the same work: the same freshly written page copied out
// in 64 KiB pieces and then freed, as the stage frees the pages it served.
void BM_MemcpyPage64K(benchmark::State& state) {
  std::vector<uint8_t> host(kReadBytes);
  for (auto _ : state) {
    state.PauseTiming();
    CVyrImageRasterAndInformation* image = MakePage();
    state.ResumeTiming();
    const uint8_t* page = image->GetPtr();
    for (uint32_t offset = 0; offset < kPageBytes; offset += kReadBytes) {
      const uint32_t n = kPageBytes - offset < kReadBytes ? kPageBytes - offset : kReadBytes;
      std::memcpy(host.data(), page + offset, n);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(host.data());
    delete image;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

// For scale: the copy alone, from a page-sized buffer kept for the run
// (warm in the cache, never freed).
void BM_Memcpy64K(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes, 0x5A);
  std::vector<uint8_t> host(kReadBytes);
  for (auto _ : state) {
    for (uint32_t offset = 0; offset < kPageBytes; offset += kReadBytes) {
      const uint32_t n = kPageBytes - offset < kReadBytes ? kPageBytes - offset : kReadBytes;
      std::memcpy(host.data(), page.data() + offset, n);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(host.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

}  // namespace

BENCHMARK(BM_OutputStageRead64K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyPage64K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy64K)->Unit(benchmark::kMillisecond)->UseRealTime();
