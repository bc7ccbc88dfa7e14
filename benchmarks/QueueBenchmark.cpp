// Messages per second through one pipeline queue between two threads.
//
// A producer thread pushes messages as fast as the queue takes them; the
// benchmark thread pops and deletes one per iteration, so the figure is the
// rate of the whole hand-over (both semaphores, the lock, allocation and
// deletion of the message). The log's levels are switched off in a private
// registry before the first line, as in a production run without logging,
// so the trace lines cost what they cost when nobody records them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "PrivateRegistry.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "platform/Platform.h"

namespace {

namespace plat = vyr::platform;

// The log library reads its level mask when it binds, on the first line, so
// this runs before the first queue operation (not at static initialisation,
// where the registry store may not exist yet).
benchsupport::PrivateRegistry g_registry;
std::once_flag g_quietOnce;

void TransferThroughQueue(benchmark::State& state, bool traced) {
  std::call_once(g_quietOnce, [] {
    g_registry.Open("queue");
    benchsupport::SwitchLogOff();
  });
  CVyrMsgQueue queue;
  if (!traced) queue.DisableTrace();
  if (!queue.Create(static_cast<uint32_t>(state.range(0)))) {
    state.SkipWithError("Create failed");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      CVyrMsg* msg = new CVyrMsg(VYR_MSG_IMAGE);
      if (!queue.Push(msg, VYR_INFINITE)) delete msg;
    }
  });
  for (auto _ : state) {
    CVyrMsg* msg = nullptr;
    queue.Pop(msg, VYR_INFINITE);
    delete msg;
  }
  stop = true;
  // The producer may be waiting for a slot: keep popping until it has left.
  std::atomic<bool> done{false};
  std::thread joiner([&] {
    producer.join();
    done = true;
  });
  while (!done.load()) {
    CVyrMsg* msg = nullptr;
    if (queue.Pop(msg, 1)) delete msg;
  }
  joiner.join();
  state.SetItemsProcessed(state.iterations());
}

void BM_MsgQueueTraced(benchmark::State& state) { TransferThroughQueue(state, true); }
void BM_MsgQueueUntraced(benchmark::State& state) { TransferThroughQueue(state, false); }

// 40 and 100 slots: the sizes of the pipeline's queues.
BENCHMARK(BM_MsgQueueTraced)->Arg(40)->Arg(100)->UseRealTime();
BENCHMARK(BM_MsgQueueUntraced)->Arg(40)->Arg(100)->UseRealTime();

}  // namespace
