// A byte buffer kept as a list of blocks.
//
// Image pages are gathered band by band: appending links the band in as one
// more block and never copies what is already there. Reading, writing and
// seeking walk the blocks; a contiguous pointer is made only on demand, by
// merging every block into one vector buffer (one copy of all bytes).
//
// The position is the current block plus that block's own position. A block
// that the position enters from the front is rewound first, so what a block
// was left at by an earlier walk never skips bytes.
//
// ReadAndRelease drains the list from the front: emptied blocks are deleted,
// and the bytes taken from a first block that is still partly unread are
// gone from the buffer too (the block keeps them until it is emptied, but
// size, seek, merge and detach no longer see them).
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "foundation/buffers/VyrBufferBase.h"

namespace rst {

class CVyrListBuffer : public CVyrBufferBase {
 public:
  CVyrListBuffer();
  ~CVyrListBuffer() override;
  CVyrListBuffer(const CVyrListBuffer&) = delete;
  CVyrListBuffer& operator=(const CVyrListBuffer&) = delete;

  uint32_t GetBufferTypeID() const override { return LISTBUFFER; }
  uint32_t Read(void* pDst, uint32_t n) override;
  uint32_t Write(const void* pSrc, uint32_t n) override;
  uint32_t ReadAndRelease(void* pDst, uint32_t n) override;
  bool SetSize(uint32_t n) override;
  // SetSize whose added block is not zeroed: for a caller that writes
  // every added byte before anything reads it.
  bool SetSizeForOverwrite(uint32_t n);
  uint32_t GetSize() const override { return m_nTotalSize; }
  void Clear() override;
  uint8_t* GetPtr() override;
  bool Append(CVyrBufferBase*& pBuffer) override;
  CVyrBufferBase* DetachFirstBlock() override;
  uint32_t GetRemainingSize() const override;
  bool Seek(int32_t offset, int32_t origin, uint32_t* pMoved = nullptr) override;

  uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_blocks.size()); }
  // Block `index` (null past the end), for inspection only.
  const CVyrBufferBase* GetBlock(uint32_t index) const;
  // The list position counted from the first live byte.
  uint32_t GetPosition() const { return m_nTotalSize - GetRemainingSize(); }

 private:
  using BlockList = std::list<std::unique_ptr<CVyrBufferBase>>;
  using BlockIter = BlockList::iterator;

  // Where the live bytes of a block start: past the consumed bytes for the
  // first block, 0 for every other.
  uint32_t LiveStart(BlockIter it) const;
  static uint32_t BlockPosition(const CVyrBufferBase& block);
  bool EnterAtStart(BlockIter it);
  void DeleteAllBlocks();
  bool Resize(uint32_t n, bool bOverwritten);
  // The first block without its consumed bytes (a copy of the live ones);
  // null on failure.
  CVyrBufferBase* CopyLiveBytesOfFirstBlock();

  BlockList m_blocks;
  BlockIter m_itCurrent;
  uint32_t m_nTotalSize = 0;
  // Bytes at the front of the first block that ReadAndRelease has taken.
  uint32_t m_nConsumed = 0;
};

}  // namespace rst
