// Array storage of the vector buffer.
//
// Arrays above 102400 bytes come from the system's virtual memory, so that
// whole pages (tens of MB) are taken and given back without fragmenting the
// heap; smaller arrays use the heap, except that while the block pool is
// open (a batch runs) arrays of 32 KiB and more go through the pool too.
// Large blocks pass through the process's block pool (VyrLargeBlockPool.h),
// which, while a batch runs, hands blocks given back out again instead of
// mapping fresh ones. The allocator
// remembers the large blocks it handed out, so Release knows where an
// address goes. Process-wide counters let tests prove which path an array
// took (the pool's own statistics tell a fresh block from a reused one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/buffers/VyrLargeBlockPool.h"

namespace rst {

// The out-of-memory error of the buffers, with the same text on every
// platform so that logged failures read alike.
class CVyrBadAlloc : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

class CVyrLargeBlockAllocator {
 public:
  static constexpr uint64_t kVirtualMemoryThreshold = 102400;
  // While a batch holds the block pool open, arrays from this size up also
  // come from the pool: the transfer blocks and the scan queue's image
  // blocks (whole lines within 64 KiB, so at least half of it for lines up
  // to 32 KiB) are made on one thread and given back on another hundreds
  // of times a page, which on the heap costs both threads the allocator's
  // lock and, each time the freed memory is trimmed, the pages faulted in
  // again; the pool hands the same blocks back out.
  static constexpr uint64_t kPooledWhileOpenThreshold = 32768;

  struct Counters {
    uint64_t nVirtualAllocations;
    uint64_t nVirtualReleases;
    uint64_t nHeapAllocations;
    uint64_t nHeapReleases;
  };

  CVyrLargeBlockAllocator() = default;
  // Gives back any large block still listed (a buffer normally releases its
  // array before; this keeps a forgotten one from leaking).
  ~CVyrLargeBlockAllocator();
  CVyrLargeBlockAllocator(const CVyrLargeBlockAllocator&) = delete;
  CVyrLargeBlockAllocator& operator=(const CVyrLargeBlockAllocator&) = delete;
  CVyrLargeBlockAllocator(CVyrLargeBlockAllocator&& other) noexcept;
  CVyrLargeBlockAllocator& operator=(CVyrLargeBlockAllocator&& other) noexcept;

  // n bytes (a negative request counts as 0, which gives null). Throws
  // CVyrBadAlloc when the memory cannot be had. pZeroed (optional) tells
  // whether the bytes are known to be zero already (fresh virtual memory;
  // a block the pool reuses holds what its last user left).
  uint8_t* Allocate(int64_t n, bool* pZeroed = nullptr);
  // Gives an address from Allocate back to where it came from; null is
  // ignored.
  void Release(void* p) noexcept;

  bool IsVirtualBlock(const void* p) const noexcept;
  size_t GetVirtualBlockCount() const noexcept { return m_blocks.size(); }

  // Totals of the whole process since start.
  static Counters GetCounters() noexcept;

  // Lets tests reach the out-of-memory paths: after nAllowed more successful
  // allocations every further one fails, until called with a negative value.
  static void FailAllocationsForTesting(int64_t nAllowed) noexcept;

 private:
  using LargeBlock = CVyrLargeBlockPool::Block;
  void ReleaseAll() noexcept;

  std::vector<LargeBlock> m_blocks;
};

}  // namespace rst
