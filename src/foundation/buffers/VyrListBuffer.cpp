/*
 * Implements a byte stream over a list of owned blocks, whose state is the current block, that
 * block's own position, the total of live bytes and the count of bytes consumed at the front.
 * Reads, writes and seeks start at the current block and rewind each later block as they enter it.
 * Growing links in another block, while draining and detaching take blocks off the front and lower
 * the total. The current iterator equals the list's end exactly while the list is empty, so
 * methods test for an empty list before they follow it.
 */
#include "foundation/buffers/VyrListBuffer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

#include "foundation/buffers/VyrVectorBuffer.h"

namespace rst {

CVyrListBuffer::CVyrListBuffer() : m_itCurrent(m_blocks.end()) {}

CVyrListBuffer::~CVyrListBuffer() = default;

uint32_t CVyrListBuffer::LiveStart(BlockIter it) const { return it == m_blocks.begin() ? m_nConsumed : 0; }

// Derived from size and remaining bytes: a block of 100 bytes with 60 remaining stands at 40.
// Consumed bytes count here, so callers subtract LiveStart when they need the live offset.
uint32_t CVyrListBuffer::BlockPosition(const CVyrBufferBase& block) {
  return block.GetSize() - block.GetRemainingSize();
}

// No block in the list is empty: Append deletes empty buffers, and Resize adds or leaves at least
// one byte. That matters because a vector buffer of size 0 refuses every Seek.
bool CVyrListBuffer::EnterAtStart(BlockIter it) { return (*it)->Seek(static_cast<int32_t>(LiveStart(it)), SEEK_SET); }

void CVyrListBuffer::DeleteAllBlocks() {
  m_blocks.clear();
  m_itCurrent = m_blocks.end();
  m_nTotalSize = 0;
  m_nConsumed = 0;
}

void CVyrListBuffer::Clear() { DeleteAllBlocks(); }

const CVyrBufferBase* CVyrListBuffer::GetBlock(uint32_t index) const {
  if (index >= m_blocks.size()) return nullptr;
  auto it = m_blocks.begin();
  std::advance(it, index);
  return it->get();
}

// Returns fewer than n bytes when the list ends or a block falls short. A read that ends exactly
// at a block's end stays there; the next call gets 0 bytes from that block and moves on.
uint32_t CVyrListBuffer::Read(void* pDst, uint32_t n) {
  if (pDst == nullptr || m_blocks.empty()) return 0;
  auto* pOut = static_cast<uint8_t*>(pDst);
  uint32_t nDone = 0;
  for (;;) {
    CVyrBufferBase& block = **m_itCurrent;
    nDone += block.Read(pOut + nDone, n - nDone);
    // Done, or a block that failed to deliver what it had: stop here.
    if (nDone == n || block.GetRemainingSize() != 0) return nDone;
    auto itNext = std::next(m_itCurrent);
    if (itNext == m_blocks.end()) return nDone;
    if (!EnterAtStart(itNext)) return nDone;
    m_itCurrent = itNext;
  }
}

// Overwrites existing bytes only and stops at the end of the last block; growing takes SetSize or
// Append.
uint32_t CVyrListBuffer::Write(const void* pSrc, uint32_t n) {
  if (pSrc == nullptr || m_blocks.empty()) return 0;
  const auto* pIn = static_cast<const uint8_t*>(pSrc);
  uint32_t nDone = 0;
  for (;;) {
    CVyrBufferBase& block = **m_itCurrent;
    nDone += block.Write(pIn + nDone, n - nDone);
    if (nDone == n || block.GetRemainingSize() != 0) return nDone;
    auto itNext = std::next(m_itCurrent);
    if (itNext == m_blocks.end()) return nDone;
    if (!EnterAtStart(itNext)) return nDone;
    m_itCurrent = itNext;
  }
}

// Works only while the first block is the current one, since blocks are dropped from the front.
// Bytes that a Seek skipped inside the first block are dropped along with those read.
uint32_t CVyrListBuffer::ReadAndRelease(void* pDst, uint32_t n) {
  if (pDst == nullptr || m_blocks.empty() || m_itCurrent != m_blocks.begin()) return 0;
  auto* pOut = static_cast<uint8_t*>(pDst);
  uint32_t nDone = 0;
  while (!m_blocks.empty()) {
    CVyrBufferBase& first = *m_blocks.front();
    nDone += first.Read(pOut + nDone, n - nDone);
    const uint32_t nPosition = BlockPosition(first);
    if (first.GetRemainingSize() != 0) {
      // Partly read: everything in front of the position is gone.
      m_nTotalSize -= nPosition - m_nConsumed;
      m_nConsumed = nPosition;
      return nDone;
    }
    // Emptied: the block goes, and the read goes on in the next one.
    m_nTotalSize -= first.GetSize() - m_nConsumed;
    m_nConsumed = 0;
    m_blocks.pop_front();
    m_itCurrent = m_blocks.begin();
    if (m_blocks.empty() || nDone == n) break;
    if (!EnterAtStart(m_itCurrent)) break;
  }
  return nDone;
}

bool CVyrListBuffer::SetSize(uint32_t n) { return Resize(n, false); }

bool CVyrListBuffer::SetSizeForOverwrite(uint32_t n) { return Resize(n, true); }

// Every success puts the position at the first live byte, even when the size does not change. The
// total is set only after the blocks have changed, so a failed growth leaves the buffer as it was.
bool CVyrListBuffer::Resize(uint32_t n, bool bOverwritten) {
  if (n == 0) {
    DeleteAllBlocks();
    return true;
  }
  if (n > m_nTotalSize) {
    auto* pBlock = new (std::nothrow) CVyrVectorBuffer();
    if (pBlock == nullptr) return false;
    std::unique_ptr<CVyrBufferBase> block(pBlock);
    // Only the difference is allocated, as one new block at the end; existing blocks are neither
    // moved nor copied.
    const uint32_t nAdded = n - m_nTotalSize;
    if (!(bOverwritten ? pBlock->SetSizeForOverwrite(nAdded) : pBlock->SetSize(nAdded))) return false;
    try {
      m_blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return false;
    }
  } else if (n < m_nTotalSize) {
    // With blocks of 100 and 50 bytes and 30 consumed, n = 90 passes the 70 live bytes of the
    // first block and cuts the second to 20. The loop always breaks at a block, because n is below
    // the sum of live bytes.
    uint32_t nNeeded = n;
    auto it = m_blocks.begin();
    for (; it != m_blocks.end(); ++it) {
      const uint32_t nStart = LiveStart(it);
      const uint32_t nLive = (*it)->GetSize() - nStart;
      if (nNeeded <= nLive) break;
      nNeeded -= nLive;
    }
    // The n-th byte ends in *it; cut it there and drop every later block.
    if ((*it)->GetSize() - LiveStart(it) != nNeeded && !(*it)->SetSize(LiveStart(it) + nNeeded)) return false;
    m_blocks.erase(std::next(it), m_blocks.end());
  }
  m_nTotalSize = n;
  m_itCurrent = m_blocks.begin();
  EnterAtStart(m_itCurrent);
  return true;
}

// An offset past either end is clipped and still succeeds; pMoved receives the distance really
// covered from the origin.
bool CVyrListBuffer::Seek(int32_t offset, int32_t origin, uint32_t* pMoved) {
  if (m_blocks.empty()) return false;
  switch (origin) {
    case SEEK_SET:
      m_itCurrent = m_blocks.begin();
      if (!EnterAtStart(m_itCurrent)) return false;
      break;
    case SEEK_CUR:
      break;
    case SEEK_END:
      m_itCurrent = std::prev(m_blocks.end());
      if (!(*m_itCurrent)->Seek(0, SEEK_END)) return false;
      break;
    default:
      return false;
  }
  uint64_t nMoved = 0;
  if (offset > 0) {
    // In blocks of 100 and 50 bytes, SEEK_SET with 120 covers 100 in the first block and 20 in the
    // second.
    uint64_t nToGo = static_cast<uint64_t>(offset);
    for (;;) {
      CVyrBufferBase& block = **m_itCurrent;
      const uint64_t nStep = std::min<uint64_t>(block.GetRemainingSize(), nToGo);
      if (nStep != 0 && !block.Seek(static_cast<int32_t>(nStep), SEEK_CUR)) return false;
      nToGo -= nStep;
      nMoved += nStep;
      if (nToGo == 0) break;
      auto itNext = std::next(m_itCurrent);
      if (itNext == m_blocks.end()) break;
      if (!EnterAtStart(itNext)) return false;
      m_itCurrent = itNext;
    }
  } else if (offset < 0) {
    // Widened before the negation, because the lowest int32_t has no positive counterpart in 32
    // bits.
    uint64_t nToGo = static_cast<uint64_t>(-static_cast<int64_t>(offset));
    for (;;) {
      CVyrBufferBase& block = **m_itCurrent;
      const uint64_t nBack = std::min<uint64_t>(BlockPosition(block) - LiveStart(m_itCurrent), nToGo);
      if (nBack != 0 && !block.Seek(-static_cast<int32_t>(nBack), SEEK_CUR)) return false;
      nToGo -= nBack;
      nMoved += nBack;
      if (nToGo == 0 || m_itCurrent == m_blocks.begin()) break;
      auto itPrev = std::prev(m_itCurrent);
      // The end of the earlier block is the same place as the start of this one.
      if (!(*itPrev)->Seek(0, SEEK_END)) return false;
      m_itCurrent = itPrev;
    }
  }
  if (pMoved != nullptr) *pMoved = static_cast<uint32_t>(nMoved);
  return true;
}

uint32_t CVyrListBuffer::GetRemainingSize() const {
  if (m_blocks.empty()) return 0;
  uint64_t nRemaining = (*m_itCurrent)->GetRemainingSize();
  // Later blocks count in full whatever their own positions are, since a walk rewinds them on
  // entry.
  for (auto it = std::next(BlockList::const_iterator(m_itCurrent)); it != m_blocks.end(); ++it) {
    nRemaining += (*it)->GetSize();
  }
  return static_cast<uint32_t>(nRemaining);
}

// On true the list owns the buffer, or has deleted an empty one, and the caller's pointer is null.
// On false the caller keeps it.
bool CVyrListBuffer::Append(CVyrBufferBase*& pBuffer) {
  // Linking the list into itself would make it own itself.
  if (pBuffer == nullptr || pBuffer == this) return false;
  const uint32_t nAdd = pBuffer->GetSize();
  if (nAdd == 0) {
    delete pBuffer;
    pBuffer = nullptr;
    return true;
  }
  if (static_cast<uint64_t>(m_nTotalSize) + nAdd > std::numeric_limits<uint32_t>::max()) return false;
  // A first block becomes current without passing through EnterAtStart, so it must already stand
  // at 0.
  if (!pBuffer->Seek(0, SEEK_SET)) return false;
  const bool bWasEmpty = m_blocks.empty();
  try {
    m_blocks.emplace_back(pBuffer);
  } catch (const std::bad_alloc&) {
    // The node was not made, so the caller still owns its buffer.
    return false;
  }
  pBuffer = nullptr;
  if (bWasEmpty) m_itCurrent = m_blocks.begin();
  m_nTotalSize += nAdd;
  return true;
}

uint8_t* CVyrListBuffer::GetPtr() {
  if (m_blocks.empty()) return nullptr;
  // A single vector block can lend its own pointer, but not once bytes are consumed, as that
  // pointer would start at bytes no longer in the buffer.
  if (m_blocks.size() == 1 && m_nConsumed == 0 && m_blocks.front()->GetBufferTypeID() == VECTORBUFFER) {
    return m_blocks.front()->GetPtr();
  }
  // Needed only if a read below fails; a successful merge leaves the position at 0. Until the old
  // blocks are erased, both copies of the data are in memory.
  const uint32_t nOldPosition = GetPosition();
  auto* pMerged = new (std::nothrow) CVyrVectorBuffer();
  if (pMerged == nullptr) return nullptr;
  std::unique_ptr<CVyrBufferBase> merged(pMerged);
  // Every byte of the merged block is read from a block below.
  if (!pMerged->SetSizeForOverwrite(m_nTotalSize)) return nullptr;
  uint8_t* pOut = pMerged->GetPtr();
  uint32_t nOffset = 0;
  for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
    const uint32_t nLive = (*it)->GetSize() - LiveStart(it);
    if (!EnterAtStart(it) || (*it)->Read(pOut + nOffset, nLive) != nLive) {
      // The blocks stay as they were; only their positions moved.
      Seek(static_cast<int32_t>(nOldPosition), SEEK_SET);
      return nullptr;
    }
    nOffset += nLive;
  }
  // Reuse the first node for the merged block: nothing can fail from here.
  m_blocks.erase(std::next(m_blocks.begin()), m_blocks.end());
  m_blocks.front() = std::move(merged);
  m_nConsumed = 0;
  m_itCurrent = m_blocks.begin();
  // The raw pointer stays valid after the move, because the first node now owns the same object.
  pMerged->Seek(0, SEEK_SET);
  return pMerged->GetPtr();
}

CVyrBufferBase* CVyrListBuffer::CopyLiveBytesOfFirstBlock() {
  CVyrBufferBase& first = *m_blocks.front();
  const uint32_t nLive = first.GetSize() - m_nConsumed;
  auto* pCopy = new (std::nothrow) CVyrVectorBuffer();
  if (pCopy == nullptr) return nullptr;
  if (!pCopy->SetSizeForOverwrite(nLive) || !first.Seek(static_cast<int32_t>(m_nConsumed), SEEK_SET) ||
      first.Read(pCopy->GetPtr(), nLive) != nLive) {
    delete pCopy;
    return nullptr;
  }
  pCopy->Seek(0, SEEK_SET);
  return pCopy;
}

// The caller owns the returned block, which stands at its start. The list position moves to the
// start of the next block.
CVyrBufferBase* CVyrListBuffer::DetachFirstBlock() {
  if (m_blocks.empty()) return nullptr;
  CVyrBufferBase* pBlock = nullptr;
  if (m_nConsumed != 0) {
    // Hand out only the bytes that are still in the buffer.
    const uint32_t nFirstPosition = BlockPosition(*m_blocks.front());
    pBlock = CopyLiveBytesOfFirstBlock();
    if (pBlock == nullptr) {
      // The copy attempt may have moved the first block's position, so it is put back before
      // failing.
      m_blocks.front()->Seek(static_cast<int32_t>(nFirstPosition), SEEK_SET);
      return nullptr;
    }
    m_blocks.front().reset();
  } else {
    pBlock = m_blocks.front().release();
    pBlock->Seek(0, SEEK_SET);
  }
  // Either way the block's size equals its live bytes: with 30 of 100 consumed, the copy holds 70
  // and the total falls by 70.
  m_nTotalSize -= pBlock->GetSize();
  m_nConsumed = 0;
  m_blocks.pop_front();
  m_itCurrent = m_blocks.begin();
  if (!m_blocks.empty()) EnterAtStart(m_itCurrent);
  return pBlock;
}

}  // namespace rst
