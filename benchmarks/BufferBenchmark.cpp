// Moving a page through the byte buffers against a plain memcpy of the same
// bytes.
//
// The page is a 300 dpi A4 colour page (2480 x 3508 pixels, 3 bytes each,
// 26100480 bytes), gathered from and read back in bands of 1 MiB (the last
// band is shorter). The band buffers that an append takes over are made
// outside the timed part: in the system the scanner fills them anyway.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/buffers/VyrListBuffer.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t kPageBytes = 2480u * 3508u * 3u;
constexpr uint32_t kBandBytes = 1u << 20;

const std::vector<uint8_t>& SourcePage() {
  static const std::vector<uint8_t> page = [] {
    std::vector<uint8_t> bytes(kPageBytes);
    for (uint32_t i = 0; i < kPageBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 131u >> 3);
    return bytes;
  }();
  return page;
}

template <class F>
void ForEachBand(F&& f) {
  for (uint32_t nOffset = 0; nOffset < kPageBytes; nOffset += kBandBytes) {
    f(nOffset, std::min(kBandBytes, kPageBytes - nOffset));
  }
}

std::vector<rst::CVyrBufferBase*> MakeBands() {
  std::vector<rst::CVyrBufferBase*> bands;
  const uint8_t* pSource = SourcePage().data();
  ForEachBand([&](uint32_t nOffset, uint32_t n) {
    auto* pBand = new rst::CVyrVectorBuffer();
    pBand->Copy(pSource + nOffset, n);
    bands.push_back(pBand);
  });
  return bands;
}

void SetPageCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

// ------------------------------------------------------------------ gathering a page

// The floor: memcpy of every band into a page array that already exists.
void BM_Append_Memcpy(benchmark::State& state) {
  const uint8_t* pSource = SourcePage().data();
  std::vector<uint8_t> page(kPageBytes);
  for (auto _ : state) {
    ForEachBand([&](uint32_t nOffset, uint32_t n) { std::memcpy(page.data() + nOffset, pSource + nOffset, n); });
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
  SetPageCounters(state);
}
BENCHMARK(BM_Append_Memcpy)->Unit(benchmark::kMillisecond);

// The same, with a fresh page array per page (what a new buffer pays too:
// first touch of new memory).
void BM_Append_MemcpyFreshPage(benchmark::State& state) {
  const uint8_t* pSource = SourcePage().data();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> page(new uint8_t[kPageBytes]);
    ForEachBand([&](uint32_t nOffset, uint32_t n) { std::memcpy(page.get() + nOffset, pSource + nOffset, n); });
    benchmark::DoNotOptimize(page.get());
    benchmark::ClobberMemory();
  }
  SetPageCounters(state);
}
BENCHMARK(BM_Append_MemcpyFreshPage)->Unit(benchmark::kMillisecond);

// The floor for any buffer that takes its page from virtual memory: the
// system hands out fresh zeroed pages, and the first touch of each costs a
// fault (the heap above may recycle memory it already has).
void BM_Append_MemcpyFreshVirtualPage(benchmark::State& state) {
  const uint8_t* pSource = SourcePage().data();
  for (auto _ : state) {
    auto* page = static_cast<uint8_t*>(vyr::platform::VirtualAllocate(kPageBytes));
    if (page == nullptr) {
      state.SkipWithError("no memory");
      break;
    }
    ForEachBand([&](uint32_t nOffset, uint32_t n) { std::memcpy(page + nOffset, pSource + nOffset, n); });
    benchmark::DoNotOptimize(page);
    benchmark::ClobberMemory();
    vyr::platform::VirtualRelease(page, kPageBytes);
  }
  SetPageCounters(state);
}
BENCHMARK(BM_Append_MemcpyFreshVirtualPage)->Unit(benchmark::kMillisecond);

template <class Buffer>
void AppendPage(benchmark::State& state, bool bMerge) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<rst::CVyrBufferBase*> bands = MakeBands();
    state.ResumeTiming();
    {
      Buffer page;
      for (rst::CVyrBufferBase*& pBand : bands) {
        if (!page.Append(pBand)) state.SkipWithError("append failed");
      }
      if (bMerge) benchmark::DoNotOptimize(page.GetPtr());
      benchmark::DoNotOptimize(page.GetSize());
    }
    for (rst::CVyrBufferBase* pBand : bands) delete pBand;  // null after a successful append
  }
  SetPageCounters(state);
}

void BM_Append_VectorBuffer(benchmark::State& state) { AppendPage<rst::CVyrVectorBuffer>(state, false); }
BENCHMARK(BM_Append_VectorBuffer)->Unit(benchmark::kMillisecond);

void BM_Append_ListBuffer(benchmark::State& state) { AppendPage<rst::CVyrListBuffer>(state, false); }
BENCHMARK(BM_Append_ListBuffer)->Unit(benchmark::kMillisecond);

// Gathering plus one contiguous pointer: the merge copies the page once.
void BM_Append_ListBufferThenGetPtr(benchmark::State& state) { AppendPage<rst::CVyrListBuffer>(state, true); }
BENCHMARK(BM_Append_ListBufferThenGetPtr)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ reading a page out

void BM_Read_Memcpy(benchmark::State& state) {
  const uint8_t* pSource = SourcePage().data();
  std::vector<uint8_t> band(kBandBytes);
  for (auto _ : state) {
    ForEachBand([&](uint32_t nOffset, uint32_t n) {
      std::memcpy(band.data(), pSource + nOffset, n);
      benchmark::DoNotOptimize(band.data());
      benchmark::ClobberMemory();
    });
  }
  SetPageCounters(state);
}
BENCHMARK(BM_Read_Memcpy)->Unit(benchmark::kMillisecond);

template <class Buffer>
void ReadPage(benchmark::State& state) {
  Buffer page;
  for (rst::CVyrBufferBase* pBand : MakeBands()) {
    if (!page.Append(pBand)) delete pBand;
  }
  std::vector<uint8_t> band(kBandBytes);
  for (auto _ : state) {
    page.Seek(0, SEEK_SET);
    ForEachBand([&](uint32_t, uint32_t n) {
      if (page.Read(band.data(), n) != n) state.SkipWithError("short read");
      benchmark::DoNotOptimize(band.data());
      benchmark::ClobberMemory();
    });
  }
  SetPageCounters(state);
}

void BM_Read_VectorBuffer(benchmark::State& state) { ReadPage<rst::CVyrVectorBuffer>(state); }
BENCHMARK(BM_Read_VectorBuffer)->Unit(benchmark::kMillisecond);

void BM_Read_ListBuffer(benchmark::State& state) { ReadPage<rst::CVyrListBuffer>(state); }
BENCHMARK(BM_Read_ListBuffer)->Unit(benchmark::kMillisecond);

// Draining a gathered page band by band, as the output side does.
void BM_Read_ListBufferReadAndRelease(benchmark::State& state) {
  std::vector<uint8_t> band(kBandBytes);
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<rst::CVyrListBuffer>();
    for (rst::CVyrBufferBase* pBand : MakeBands()) {
      if (!page->Append(pBand)) delete pBand;
    }
    state.ResumeTiming();
    ForEachBand([&](uint32_t, uint32_t n) {
      if (page->ReadAndRelease(band.data(), n) != n) state.SkipWithError("short read");
      benchmark::DoNotOptimize(band.data());
      benchmark::ClobberMemory();
    });
    page.reset();
  }
  SetPageCounters(state);
}
BENCHMARK(BM_Read_ListBufferReadAndRelease)->Unit(benchmark::kMillisecond);

}  // namespace
