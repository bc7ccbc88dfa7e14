/*
 * Hands out byte arrays from malloc or from the process-wide block pool, and finds the way back
 * for each by looking its address up in m_blocks. Allocate lists the pool blocks it takes; Release
 * gives a listed block to the pool and passes other addresses to free. A pool array must therefore
 * be released through the allocator that holds its entry, and moving an allocator moves the
 * entries along. The counters and the injected failures are shared by all instances.
 */
#include "foundation/buffers/VyrLargeBlockAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>


namespace rst {

namespace {

// Relaxed counters: they are statistics, read by tests after the work is done.
std::atomic<uint64_t> g_nVirtualAllocations{0};
std::atomic<uint64_t> g_nVirtualReleases{0};
std::atomic<uint64_t> g_nHeapAllocations{0};
std::atomic<uint64_t> g_nHeapReleases{0};
// Successful allocations left before injected failures start; negative: off.
std::atomic<int64_t> g_nAllowedBeforeFailure{-1};

// Spends one allowed allocation per call by compare-and-swap, so two threads cannot use up the
// same one. Set to 2, two calls return false and later ones return true, as the count stays at 0;
// at -1 the loop is skipped and the answer is false.
bool InjectedFailure() noexcept {
  int64_t nAllowed = g_nAllowedBeforeFailure.load(std::memory_order_relaxed);
  while (nAllowed > 0) {
    if (g_nAllowedBeforeFailure.compare_exchange_weak(nAllowed, nAllowed - 1, std::memory_order_relaxed)) {
      return false;
    }
  }
  return nAllowed == 0;
}

}  // namespace

CVyrLargeBlockAllocator::~CVyrLargeBlockAllocator() { ReleaseAll(); }

CVyrLargeBlockAllocator::CVyrLargeBlockAllocator(CVyrLargeBlockAllocator&& other) noexcept
    : m_blocks(std::move(other.m_blocks)) {
  other.m_blocks.clear();
}

CVyrLargeBlockAllocator& CVyrLargeBlockAllocator::operator=(CVyrLargeBlockAllocator&& other) noexcept {
  if (this != &other) {
    // Must come before the list is replaced, or this allocator's own blocks would lose their
    // entries and never reach the pool.
    ReleaseAll();
    m_blocks = std::move(other.m_blocks);
    other.m_blocks.clear();
  }
  return *this;
}

uint8_t* CVyrLargeBlockAllocator::Allocate(int64_t n, bool* pZeroed) {
  if (pZeroed != nullptr) *pZeroed = false;
  if (n <= 0) return nullptr;
  if (InjectedFailure()) throw CVyrBadAlloc();
  const auto nBytes = static_cast<uint64_t>(n);
  // With the pool closed, 102400 bytes still go to the heap and 102401 to the pool; with it open,
  // the pool serves 32768 and up.
  if (nBytes > kVirtualMemoryThreshold ||
      (nBytes >= kPooledWhileOpenThreshold && CVyrLargeBlockPool::Process().IsOpen())) {
    if (nBytes > SIZE_MAX) throw CVyrBadAlloc();
    // Make room in the list first: once the block is taken, nothing may fail.
    try {
      m_blocks.reserve(m_blocks.size() + 1);
    } catch (const std::bad_alloc&) {
      throw CVyrBadAlloc();
    }
    bool bFresh = false;
    const CVyrLargeBlockPool::Block block = CVyrLargeBlockPool::Process().Take(static_cast<size_t>(nBytes), bFresh);
    if (block.pBase == nullptr) throw CVyrBadAlloc();
    m_blocks.push_back(block);
    g_nVirtualAllocations.fetch_add(1, std::memory_order_relaxed);
    if (pZeroed != nullptr) *pZeroed = bFresh;
    return static_cast<uint8_t*>(block.pBase);
  }
  void* p = std::malloc(static_cast<size_t>(nBytes));
  if (p == nullptr) throw CVyrBadAlloc();
  g_nHeapAllocations.fetch_add(1, std::memory_order_relaxed);
  return static_cast<uint8_t*>(p);
}

void CVyrLargeBlockAllocator::Release(void* p) noexcept {
  if (p == nullptr) return;
  auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [p](const LargeBlock& b) { return b.pBase == p; });
  // The list decides, not the size or the pool's present state: a 40000-byte array taken while the
  // pool was open still goes back there after it closes.
  if (it != m_blocks.end()) {
    CVyrLargeBlockPool::Process().Give(*it);
    m_blocks.erase(it);
    g_nVirtualReleases.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::free(p);
  g_nHeapReleases.fetch_add(1, std::memory_order_relaxed);
}

bool CVyrLargeBlockAllocator::IsVirtualBlock(const void* p) const noexcept {
  return p != nullptr &&
         std::any_of(m_blocks.begin(), m_blocks.end(), [p](const LargeBlock& b) { return b.pBase == p; });
}

CVyrLargeBlockAllocator::Counters CVyrLargeBlockAllocator::GetCounters() noexcept {
  return Counters{g_nVirtualAllocations.load(std::memory_order_relaxed),
                  g_nVirtualReleases.load(std::memory_order_relaxed),
                  g_nHeapAllocations.load(std::memory_order_relaxed), g_nHeapReleases.load(std::memory_order_relaxed)};
}

void CVyrLargeBlockAllocator::FailAllocationsForTesting(int64_t nAllowed) noexcept {
  g_nAllowedBeforeFailure.store(nAllowed, std::memory_order_relaxed);
}

// Reaches pool blocks only; heap arrays are not listed, so their holder has to release them.
void CVyrLargeBlockAllocator::ReleaseAll() noexcept {
  for (const LargeBlock& b : m_blocks) {
    CVyrLargeBlockPool::Process().Give(b);
    g_nVirtualReleases.fetch_add(1, std::memory_order_relaxed);
  }
  m_blocks.clear();
}

}  // namespace rst
