// Pages through the scanner object's four queues and worker threads,
// against a plain memcpy of the same bytes in the same run.
//
// The page is a 300 dpi A4 colour page (2480 x 3508 pixels, 3 bytes each,
// 26100480 bytes). The object's own StartThread runs a scanner thread that
// wraps each page in a new image message and pushes it into the scanner
// queue, and three pass-through stages (CVyrProcess) on the preprocess,
// band and page threads; the benchmark thread is the host: it pops every
// page from the output queue and hands its image back to the scanner
// thread, so a few pages circulate for the whole run. No stage copies a
// page, so the figure is the cost of the hand-overs: five queues, the
// message allocations and the thread wake-ups per page. The log is bound
// with its levels switched off, as in a production run without logging.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateRegistry.h"
#include "foundation/diagnostics/DiagnosticsSetup.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrProcess.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"
#include "scanner/VyrVS.h"

namespace {

namespace plat = vyr::platform;

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
constexpr uint32_t kPageBytes = 2480u * 3508u * 3u;
// Pages in circulation: enough that no stage waits for the host.
constexpr int kPagesInFlight = 4;

// A private registry with the log's levels off, made before the first line
// (the log library reads its level mask when it binds).
void PrepareQuietRun() {
  static benchsupport::PrivateRegistry registry;
  registry.Open("pipeline");
  benchsupport::SwitchLogOff();
  InitRegistryKeyFormat();
  ConnectDiagnostics();
}
std::once_flag g_quietOnce;

// The scanner object of the run: its thread bodies are the scanner loop
// and three pass-through stages.
class PipelineScanner : public CVyrVS {
 public:
  // Carriers of free pages, from the host back to the scanner thread; a
  // batch-done there ends the scan.
  CVyrMsgQueue m_qFreePages;

  PipelineScanner() { m_qFreePages.DisableTrace(); }
  CVyrMsgQueue& OutputQueue() { return m_qEditPageImage; }

  void ScanImageThread() override {
    for (;;) {
      CVyrMsg* carrier = nullptr;
      if (!m_qFreePages.Pop(carrier, VYR_INFINITE) || carrier == nullptr) return;
      if (carrier->GetType() == VYR_MSG_BATCH_DONE) {
        Push(carrier);
        return;
      }
      // A new message per page, as the scanner thread makes one per block.
      auto* page = new CVyrImgMsg(VYR_MSG_IMAGE);
      page->reset(static_cast<CVyrImgMsg*>(carrier)->Detach());
      delete carrier;
      Push(page);
    }
  }
  void PreprocImageThread() override { PassThrough(m_qScanImage, m_qPreprocImage); }
  void EditImageThread() override { PassThrough(m_qPreprocImage, m_qEditImage); }
  void EditPageImageThread() override { PassThrough(m_qEditImage, m_qEditPageImage); }

 private:
  void Push(CVyrMsg* message) {
    if (!m_qScanImage.Push(message, VYR_INFINITE)) delete message;
  }
  void PassThrough(CVyrMsgQueue& in, CVyrMsgQueue& out) {
    CVyrProcess stage(&in, &out);
    stage.SetErrorThreadIdPointer(&m_ErrorThreadId);
    stage.ExecuteProcess();
  }

  std::atomic<uint32_t> m_ErrorThreadId{0};
};

CVyrImgMsg* NewPageCarrier() {
  auto* image = new CVyrImageRasterAndInformation;
  if (!image->CreateImage(kWidth, kHeight, 24) || image->GetSize() != kPageBytes) {
    delete image;
    return nullptr;
  }
  std::memset(image->GetPtr(), 0x5A, kPageBytes);  // no page faults in the timed part
  auto* carrier = new CVyrImgMsg(VYR_MSG_IMAGE);
  carrier->reset(image);
  return carrier;
}

void SetPageCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
  state.SetItemsProcessed(state.iterations());
}

// The floor: one memcpy of a page per iteration.
void BM_Page_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> source(kPageBytes, 0x5A);
  std::vector<uint8_t> target(kPageBytes, 0);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kPageBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  SetPageCounters(state);
}

// One page per iteration out of the output queue, after its way through
// the four threads.
void BM_Page_ThroughTheScannerQueues(benchmark::State& state) {
  std::call_once(g_quietOnce, PrepareQuietRun);
  PipelineScanner object;
  if (!object.Initialize() || !object.m_qFreePages.Create(kPagesInFlight + 1)) {
    state.SkipWithError("the queues cannot be made");
    return;
  }
  for (int i = 0; i < kPagesInFlight; ++i) {
    CVyrImgMsg* carrier = NewPageCarrier();
    if (carrier == nullptr || !object.m_qFreePages.Push(carrier, 0)) {
      delete carrier;
      state.SkipWithError("the pages cannot be made");
      return;
    }
  }
  if (!object.StartThread()) {
    state.SkipWithError("StartThread failed");
    object.WaitVSThreads();
    return;
  }
  bool carried = true;
  for (auto _ : state) {
    CVyrMsg* page = nullptr;
    carried = object.OutputQueue().Pop(page, VYR_INFINITE) && page != nullptr && page->GetType() == VYR_MSG_IMAGE &&
              object.m_qFreePages.Push(page, VYR_INFINITE);
    if (!carried) {
      delete page;
      break;
    }
  }
  // End the batch and let every page arrive; the queues delete the rest.
  object.m_qFreePages.Push(new CVyrMsg(VYR_MSG_BATCH_DONE), VYR_INFINITE);
  for (;;) {
    CVyrAutoPtr<CVyrMsg> message;
    if (!object.OutputQueue().Pop(message) || message->GetType() == VYR_MSG_BATCH_DONE) break;
  }
  object.WaitVSThreads();
  if (!carried) state.SkipWithError("a page was lost on its way");
  SetPageCounters(state);
}

BENCHMARK(BM_Page_Memcpy)->UseRealTime();
BENCHMARK(BM_Page_ThroughTheScannerQueues)->UseRealTime();

}  // namespace
