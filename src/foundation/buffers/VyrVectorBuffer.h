// A byte buffer kept in one contiguous array.
//
// The array grows with spare capacity and keeps its storage when the bytes
// are dropped (SetSize(0), Clear), so a buffer that is refilled does not go
// back to the allocator. Command and data blocks derive from this class.
//
// New bytes read as zeros (SetSize), unless the caller is about to write
// every one of them (SetSizeForOverwrite), in which case zeroing them
// would only cost a pass over memory. The buffer remembers where its
// array is known to be zero already (fresh virtual memory), so it never
// zeroes those bytes twice.
#pragma once

#include <cstdint>

#include "foundation/buffers/VyrBufferBase.h"
#include "foundation/buffers/VyrLargeBlockAllocator.h"

namespace rst {

class CVyrVectorBuffer : public CVyrBufferBase {
 public:
  CVyrVectorBuffer() = default;
  // A buffer of n zero bytes; an allocation failure leaves it empty.
  explicit CVyrVectorBuffer(uint32_t n);
  // Deep copies with their own storage; a failed copy leaves the bytes of
  // the target as they were (the constructor: empty).
  CVyrVectorBuffer(const CVyrVectorBuffer& other);
  CVyrVectorBuffer& operator=(const CVyrVectorBuffer& other);
  CVyrVectorBuffer(CVyrVectorBuffer&& other) noexcept;
  CVyrVectorBuffer& operator=(CVyrVectorBuffer&& other) noexcept;
  ~CVyrVectorBuffer() override;

  uint32_t GetBufferTypeID() const override { return VECTORBUFFER; }
  uint32_t Read(void* pDst, uint32_t n) override;
  uint32_t Write(const void* pSrc, uint32_t n) override;
  uint32_t ReadAndRelease(void* pDst, uint32_t n) override { return Read(pDst, n); }
  bool SetSize(uint32_t n) override;
  // SetSize whose new bytes hold whatever the array held: for a caller
  // that writes every new byte before anything reads it.
  bool SetSizeForOverwrite(uint32_t n);
  uint32_t GetSize() const override { return m_nSize; }
  void Clear() override;
  uint8_t* GetPtr() override { return m_nSize != 0 ? m_pData : nullptr; }
  bool Append(CVyrBufferBase*& pBuffer) override;
  CVyrBufferBase* DetachFirstBlock() override { return nullptr; }
  uint32_t GetRemainingSize() const override { return m_nSize - m_nPosition; }
  bool Seek(int32_t offset, int32_t origin, uint32_t* pMoved = nullptr) override;

  // Byte `index`; std::out_of_range at or beyond the size.
  virtual uint8_t& At(uint32_t index);
  // The bytes become a copy of src[0..n); false for null src, n = 0 or a
  // failed resize (the bytes are then kept).
  virtual bool Copy(const void* pSrc, uint32_t n);
  // Copy(other.GetPtr(), other.GetSize()); the result of the copy is not
  // reported.
  virtual CVyrVectorBuffer& Assign(CVyrBufferBase& other);

  const uint8_t& At(uint32_t index) const;
  const uint8_t* GetData() const { return m_nSize != 0 ? m_pData : nullptr; }
  uint32_t GetPosition() const { return m_nPosition; }
  uint32_t GetCapacity() const { return m_nCapacity; }
  const CVyrLargeBlockAllocator& GetAllocator() const { return m_allocator; }

 protected:
  // n bytes, the old ones kept and new ones 0, position to the start.
  // Out of memory is logged and gives false with the bytes kept; an empty
  // result gives false as well.
  bool Resize(uint32_t n);

 private:
  enum class NewBytes { Zero, Overwritten };
  bool Resize(uint32_t n, NewBytes newBytes);
  bool Reserve(uint32_t nCapacity, uint32_t nKeep);
  void ReleaseStorage() noexcept;

  CVyrLargeBlockAllocator m_allocator;
  uint8_t* m_pData = nullptr;
  uint32_t m_nSize = 0;
  uint32_t m_nCapacity = 0;
  uint32_t m_nPosition = 0;
  // Bytes from here to the capacity are known to be zero.
  uint32_t m_nZeroFrom = 0;
};

}  // namespace rst
