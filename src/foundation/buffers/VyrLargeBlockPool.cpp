#include "foundation/buffers/VyrLargeBlockPool.h"

#include <algorithm>

#include "platform/Platform.h"

namespace rst {

namespace {

// A cached block serves a request of at least 7 / 8 of its size.
constexpr uint64_t kServedNumerator = 8;
constexpr uint64_t kServedDenominator = 7;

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
}

void CVyrLargeBlockPool::Close() {
  std::vector<Cached> released;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_nOpenCount == 0) return;
    if (--m_nOpenCount == 0) {
      m_nHighWaterBytes = 0;
      TrimLocked(released);
    }
  }
  ReleaseToSystem(released);
}

CVyrLargeBlockPool::Block CVyrLargeBlockPool::Take(size_t bytes, bool& fresh) {
  Block block;
  block.nRequested = bytes;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    const uint64_t most = uint64_t{bytes} * kServedNumerator / kServedDenominator;
    auto best = m_cached.end();
    for (auto it = m_cached.begin(); it != m_cached.end(); ++it) {
      if (it->nSize >= bytes && it->nSize <= most && (best == m_cached.end() || it->nSize < best->nSize)) best = it;
    }
    if (best != m_cached.end()) {
      block.pBase = best->pBase;
      block.nSize = best->nSize;
      m_cached.erase(best);
      m_nCachedBytes -= block.nSize;
      m_nHandedOutBytes += block.nSize;
      m_nRequestedBytes += bytes;
      m_nHighWaterBytes = std::max(m_nHighWaterBytes, m_nRequestedBytes);
      ++m_nReuses;
      fresh = false;
      return block;
    }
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

void CVyrLargeBlockPool::Give(const Block& block) noexcept {
  if (block.pBase == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_nHandedOutBytes -= std::min<uint64_t>(m_nHandedOutBytes, block.nSize);
    m_nRequestedBytes -= std::min<uint64_t>(m_nRequestedBytes, block.nRequested);
    if (m_nOpenCount != 0) {
      // The footprint stays what it was, so within the mark.
      try {
        m_cached.push_back(Cached{block.pBase, block.nSize});
        m_nCachedBytes += block.nSize;
        return;
      } catch (...) {
        // No room in the list: the block goes back to the system.
      }
    }
    ++m_nSystemReleases;
  }
  vyr::platform::VirtualRelease(block.pBase, block.nSize);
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
                    m_nOpenCount};
}

}  // namespace rst
