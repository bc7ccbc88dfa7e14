// Large blocks kept for reuse while a batch runs.
//
// A batch takes and gives back blocks of a few sizes over and over: the
// READ blocks, the page of each side, its cut-out, the coded chunks. Fresh
// virtual memory costs the system a page fault (and a page of zeros) for
// every 4 KiB first touched, which for a colour page is most of the time
// the pipeline spends on it. While a batch is open the pool keeps the
// blocks given back and hands them out again.
//
// Method: a short list of cached blocks, searched for the smallest one
// that serves a request whole: at least the request's size and at most 8/7
// of it (the pages of a batch come back in the same few sizes). A block
// lent whole to a much smaller request would stay resident as long as that
// request is held: a sensor-width page's block lent to its cut-out, for
// one, is held while the page waits for the host, and a batch whose host
// fetches slowly holds dozens of them.
//
// Where the system moves pages between blocks (CanMoveVirtualPages), a
// request no cached block serves whole is gathered from the pages of cached
// blocks instead of memory mapped fresh: a new range of the request's size
// is mapped, and the pages of cached blocks (the smallest that covers the
// rest, else the largest one whole, and so on) are moved into it; the part
// of a block that was not needed stays cached as a block of its own. The
// memory keeps its pages, so a cut-out made while only sensor-width pages
// are cached, or a sensor-width page made while only cut-outs are, costs no
// page faults, and the footprint stays what it was. A block gathered from
// more than kMostPiecesPerBlock pieces is not made (the rest is left fresh),
// so the system's list of mappings stays short.
//
// Bounded by a high-water mark: the mark is
// the most the requests in use ever asked for at one time since the pool
// opened, which is what the process would have mapped at its peak without
// the pool. A fresh block that would carry the pool's footprint (every
// block it handed out plus every block it caches) past the mark first
// gives the oldest cached blocks back to the system, so the pool fills the
// valleys of a batch and does not raise its peak; only the unused ends of
// larger blocks lent to smaller requests (at most 1/8 of such a block) can
// stand above the mark while nothing is cached. When the last opener
// closes, every cached block goes back and
// the pool stops caching until it is opened again. Outside an open pool
// every block comes from and goes straight back to the system. A reused
// block is not zeroed here: Take says which blocks are fresh (and so zero),
// and the taker decides.
//
// One pool serves the process; its lock is held for list work only, never
// while the system maps, moves or unmaps memory (blocks being gathered are
// off the list meanwhile and counted as handed out). A Take or Give costs a
// search of the cached list (tens of entries); a gathered Take adds one
// system call per piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>
#include <vector>

namespace rst {

class CVyrLargeBlockPool {
 public:
  struct Statistics {
    uint64_t nSystemAllocations;  // blocks mapped fresh
    uint64_t nSystemReleases;     // blocks unmapped
    uint64_t nReuses;             // requests served from the cache
    uint64_t nRequestedBytes;     // what the requests in use asked for
    uint64_t nFootprintBytes;     // blocks handed out and cached
    uint64_t nCachedBytes;
    uint64_t nHighWaterBytes;     // the mark of the open pool (0 while closed)
    size_t nCachedBlocks;
    uint32_t nOpenCount;
    uint64_t nGathers;            // requests served by pages moved in from cached blocks
  };

  // Pieces (separate mappings) a gathered block may be made of.
  static constexpr uint32_t kMostPiecesPerBlock = 16;

  // A block handed out: where it is, its own size and what was asked.
  struct Block {
    void* pBase = nullptr;
    size_t nSize = 0;
    size_t nRequested = 0;
    // At most this many separate mappings (above kMostPiecesPerBlock: not
    // known, and the block goes back to the system when given back).
    uint32_t nPieces = 1;
  };

  // Opens the pool for one user (a batch) while it lives.
  class Scope {
   public:
    Scope() { Process().Open(); }
    ~Scope() { Process().Close(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  static CVyrLargeBlockPool& Process();

  // Openers count; the pool caches while the count is above 0.
  void Open();
  // The last close gives every cached block back to the system.
  void Close();
  // Whether a batch holds the pool open now (a snapshot, without the lock).
  bool IsOpen() const noexcept { return m_bOpen.load(std::memory_order_relaxed); }

  // A block of at least `bytes` bytes (pBase null when the system has none
  // left); `fresh` tells whether it was just mapped (and so reads as zeros).
  Block Take(size_t bytes, bool& fresh);
  // A block from Take.
  void Give(const Block& block) noexcept;

  Statistics GetStatistics() const;

 private:
  struct Cached {
    void* pBase;
    size_t nSize;
    uint32_t nPieces;
  };
  // A cached block taken off the list for a gathered block: its first
  // `nMoved` bytes move, the rest stays cached.
  struct Piece {
    Cached source;
    size_t nMoved;
  };

  CVyrLargeBlockPool() = default;
  // A cached block that serves `bytes` whole, if there is one.
  bool TakeWhole(size_t bytes, Block& block);
  // A block of `bytes` made of cached blocks' pages, if any are cached and
  // the system moves pages.
  bool TakeGathered(size_t bytes, Block& block);
  // Takes off the list the pieces that make up `span` bytes (at most the
  // capacity of `pieces`, and within kMostPiecesPerBlock).
  void ChoosePiecesLocked(size_t span, size_t page, std::vector<Piece>& pieces);
  // Keeps a block while the pool is open; false (the caller then releases
  // it) when the pool is closed or the list cannot grow.
  bool CacheLocked(const Cached& block) noexcept;
  // Moves the oldest cached blocks into `released` until the footprint is
  // within the mark (all of them when closed).
  void TrimLocked(std::vector<Cached>& released);
  static void ReleaseToSystem(const std::vector<Cached>& blocks) noexcept;

  mutable std::mutex m_mutex;
  std::vector<Cached> m_cached;  // oldest first
  uint32_t m_nOpenCount = 0;
  std::atomic<bool> m_bOpen{false};  // m_nOpenCount != 0, readable without the lock
  uint64_t m_nRequestedBytes = 0;
  uint64_t m_nHandedOutBytes = 0;
  uint64_t m_nCachedBytes = 0;
  uint64_t m_nHighWaterBytes = 0;
  uint64_t m_nSystemAllocations = 0;
  uint64_t m_nSystemReleases = 0;
  uint64_t m_nReuses = 0;
  uint64_t m_nGathers = 0;
};

}  // namespace rst
