#include "foundation/buffers/VyrLargeBlockPool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/Platform.h"

namespace rst {

namespace {

// A cached block serves a request of at least 7 / 8 of its size.
constexpr uint64_t kServedNumerator = 8;
constexpr uint64_t kServedDenominator = 7;

// The bytes a block of `bytes` spans: whole pages.
size_t SpanOf(size_t bytes, size_t page) { return (bytes + page - 1) / page * page; }

}  // namespace

CVyrLargeBlockPool& CVyrLargeBlockPool::Process() {
  // Never destroyed: buffers of static objects may give blocks back while
  // the process ends.
  static CVyrLargeBlockPool* const pool = new CVyrLargeBlockPool();
  return *pool;
}

void CVyrLargeBlockPool::Open() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_nOpenCount++ == 0) m_nHighWaterBytes = std::max(m_nRequestedBytes, m_nHandedOutBytes);
  m_bOpen.store(true, std::memory_order_relaxed);
}

void CVyrLargeBlockPool::Close() {
  std::vector<Cached> released;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_nOpenCount == 0) return;
    if (--m_nOpenCount == 0) {
      m_bOpen.store(false, std::memory_order_relaxed);
      m_nHighWaterBytes = 0;
      TrimLocked(released);
    }
  }
  ReleaseToSystem(released);
}

CVyrLargeBlockPool::Block CVyrLargeBlockPool::Take(size_t bytes, bool& fresh) {
  Block block;
  block.nRequested = bytes;
  if (TakeWhole(bytes, block) || TakeGathered(bytes, block)) {
    fresh = false;
    return block;
  }
  block.pBase = vyr::platform::VirtualAllocate(bytes);
  if (block.pBase == nullptr) return block;
  block.nSize = bytes;
  std::vector<Cached> released;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_nSystemAllocations;
    m_nHandedOutBytes += bytes;
    m_nRequestedBytes += bytes;
    if (m_nOpenCount != 0) {
      m_nHighWaterBytes = std::max(m_nHighWaterBytes, m_nRequestedBytes);
      TrimLocked(released);
    }
  }
  ReleaseToSystem(released);
  fresh = true;
  return block;
}

bool CVyrLargeBlockPool::TakeWhole(size_t bytes, Block& block) {
  std::lock_guard<std::mutex> hold(m_mutex);
  const uint64_t most = uint64_t{bytes} * kServedNumerator / kServedDenominator;
  auto best = m_cached.end();
  for (auto it = m_cached.begin(); it != m_cached.end(); ++it) {
    if (it->nSize >= bytes && it->nSize <= most && (best == m_cached.end() || it->nSize < best->nSize)) best = it;
  }
  if (best == m_cached.end()) return false;
  block.pBase = best->pBase;
  block.nSize = best->nSize;
  block.nPieces = best->nPieces;
  m_cached.erase(best);
  m_nCachedBytes -= block.nSize;
  m_nHandedOutBytes += block.nSize;
  m_nRequestedBytes += bytes;
  m_nHighWaterBytes = std::max(m_nHighWaterBytes, m_nRequestedBytes);
  ++m_nReuses;
  return true;
}

bool CVyrLargeBlockPool::TakeGathered(size_t bytes, Block& block) {
  namespace plat = vyr::platform;
  if (!plat::CanMoveVirtualPages()) return false;
  const size_t page = plat::VirtualPageSize();
  if (bytes > SIZE_MAX - page) return false;
  const size_t span = SpanOf(bytes, page);
  std::vector<Piece> pieces;
  std::vector<Cached> back;  // what stays cached: a piece's unused end, pieces not moved
  try {
    pieces.reserve(kMostPiecesPerBlock);
    back.reserve(kMostPiecesPerBlock);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint64_t taken = 0;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_nOpenCount == 0) return false;
    ChoosePiecesLocked(span, page, pieces);
    for (const Piece& piece : pieces) taken += piece.source.nSize;
  }
  if (pieces.empty()) return false;

  uint8_t* const base = static_cast<uint8_t*>(plat::VirtualAllocate(span));
  size_t filled = 0;
  uint32_t nPieces = 0;
  uint64_t nFailed = 0;
  for (const Piece& piece : pieces) {
    uint8_t* const from = static_cast<uint8_t*>(piece.source.pBase);
    if (base == nullptr || nFailed != 0) {
      back.push_back(piece.source);
      continue;
    }
    if (plat::VirtualMove(from, piece.nMoved, base + filled)) {
      nPieces += piece.source.nPieces;
    } else {
      // Some of its pages may have moved: what is left of that part goes.
      plat::VirtualRelease(from, piece.nMoved);
      ++nFailed;
    }
    filled += piece.nMoved;
    const size_t sourceSpan = SpanOf(piece.source.nSize, page);
    if (piece.nMoved < sourceSpan) {
      back.push_back(Cached{from + piece.nMoved, sourceSpan - piece.nMoved, piece.source.nPieces});
    }
  }

  std::vector<Cached> released;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_nHandedOutBytes -= std::min<uint64_t>(m_nHandedOutBytes, taken);
    m_nSystemReleases += nFailed;
    // The pool may have closed meanwhile: what it no longer keeps goes.
    size_t unkept = 0;
    for (const Cached& rest : back) {
      if (!CacheLocked(rest)) back[unkept++] = rest;
    }
    back.resize(unkept);
    if (base != nullptr) {
      m_nHandedOutBytes += bytes;
      m_nRequestedBytes += bytes;
      ++m_nReuses;
      ++m_nGathers;
      if (m_nOpenCount != 0) {
        m_nHighWaterBytes = std::max(m_nHighWaterBytes, m_nRequestedBytes);
        // Pages left fresh (too little cached) add to the footprint.
        if (filled < span) TrimLocked(released);
      }
    }
  }
  ReleaseToSystem(back);
  ReleaseToSystem(released);
  if (base == nullptr) return false;
  block.pBase = base;
  block.nSize = bytes;
  // The fresh rest is one more mapping; after a refused move the pieces
  // are not known.
  block.nPieces = nFailed != 0 ? kMostPiecesPerBlock + 1 : nPieces + (filled < span ? 1 : 0);
  return true;
}

void CVyrLargeBlockPool::ChoosePiecesLocked(size_t span, size_t page, std::vector<Piece>& pieces) {
  size_t remaining = span;
  uint32_t nPieces = 0;
  while (remaining > 0 && !m_cached.empty() && pieces.size() < pieces.capacity()) {
    auto covering = m_cached.end();
    auto largest = m_cached.end();
    for (auto it = m_cached.begin(); it != m_cached.end(); ++it) {
      const size_t size = SpanOf(it->nSize, page);
      if (size >= remaining && (covering == m_cached.end() || size < SpanOf(covering->nSize, page))) covering = it;
      if (largest == m_cached.end() || size > SpanOf(largest->nSize, page)) largest = it;
    }
    const auto chosen = covering != m_cached.end() ? covering : largest;
    // Its own pieces, and one more for the fresh rest while it does not cover it.
    if (nPieces + chosen->nPieces + (chosen == covering ? 0 : 1) > kMostPiecesPerBlock) break;
    const size_t moved = std::min(SpanOf(chosen->nSize, page), remaining);
    pieces.push_back(Piece{*chosen, moved});
    nPieces += chosen->nPieces;
    remaining -= moved;
    m_nCachedBytes -= chosen->nSize;
    m_nHandedOutBytes += chosen->nSize;  // until the move is done
    m_cached.erase(chosen);
  }
}

void CVyrLargeBlockPool::Give(const Block& block) noexcept {
  if (block.pBase == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_nHandedOutBytes -= std::min<uint64_t>(m_nHandedOutBytes, block.nSize);
    m_nRequestedBytes -= std::min<uint64_t>(m_nRequestedBytes, block.nRequested);
    // The footprint stays what it was, so within the mark. A block of
    // unknown pieces is not kept.
    if (block.nPieces <= kMostPiecesPerBlock && CacheLocked(Cached{block.pBase, block.nSize, block.nPieces})) return;
    if (block.nPieces > kMostPiecesPerBlock) ++m_nSystemReleases;
  }
  vyr::platform::VirtualRelease(block.pBase, block.nSize);
}

bool CVyrLargeBlockPool::CacheLocked(const Cached& block) noexcept {
  if (m_nOpenCount != 0) {
    try {
      m_cached.push_back(block);
      m_nCachedBytes += block.nSize;
      return true;
    } catch (...) {
      // No room in the list: the block goes back to the system.
    }
  }
  ++m_nSystemReleases;
  return false;
}

void CVyrLargeBlockPool::TrimLocked(std::vector<Cached>& released) {
  size_t count = 0;
  uint64_t cached = m_nCachedBytes;
  while (count < m_cached.size() && (m_nOpenCount == 0 || m_nHandedOutBytes + cached > m_nHighWaterBytes)) {
    cached -= m_cached[count].nSize;
    ++count;
  }
  if (count == 0) return;
  try {
    released.assign(m_cached.begin(), m_cached.begin() + static_cast<std::ptrdiff_t>(count));
  } catch (...) {
    // Without room to carry them out of the lock they are unmapped here.
    for (size_t i = 0; i < count; ++i) vyr::platform::VirtualRelease(m_cached[i].pBase, m_cached[i].nSize);
  }
  m_cached.erase(m_cached.begin(), m_cached.begin() + static_cast<std::ptrdiff_t>(count));
  m_nCachedBytes = cached;
  m_nSystemReleases += count;
}

void CVyrLargeBlockPool::ReleaseToSystem(const std::vector<Cached>& blocks) noexcept {
  for (const Cached& block : blocks) vyr::platform::VirtualRelease(block.pBase, block.nSize);
}

CVyrLargeBlockPool::Statistics CVyrLargeBlockPool::GetStatistics() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return Statistics{m_nSystemAllocations,
                    m_nSystemReleases,
                    m_nReuses,
                    m_nRequestedBytes,
                    m_nHandedOutBytes + m_nCachedBytes,
                    m_nCachedBytes,
                    m_nHighWaterBytes,
                    m_cached.size(),
                    m_nOpenCount,
                    m_nGathers};
}

}  // namespace rst
