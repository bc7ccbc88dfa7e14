// The positioned byte stream every block of bytes in the system lives in.
//
// Three kinds share this interface: one contiguous array (CVyrVectorBuffer),
// a list of such arrays that is merged only when a contiguous pointer is
// asked for (CVyrListBuffer) and a temporary file (CVyrFileBuffer). Image
// code switches between the kinds by letting a new buffer absorb the old one
// through Append, so Append is where ownership moves: it takes an owning
// pointer by reference and sets it to null once it has taken the buffer over;
// when it refuses, the caller still owns its buffer.
#pragma once

#include <cstdint>
#include <cstdio>

namespace rst {

// Type ids of the buffer kinds.
constexpr uint32_t VECTORBUFFER = 1;
constexpr uint32_t LISTBUFFER = 2;
constexpr uint32_t FILEBUFFER = 3;

class CVyrBufferBase {
 public:
  CVyrBufferBase() = default;
  virtual ~CVyrBufferBase() = default;

  virtual uint32_t GetBufferTypeID() const = 0;
  // Copy up to n bytes from the position on and advance the position.
  virtual uint32_t Read(void* pDst, uint32_t n) = 0;
  // Overwrite up to n bytes from the position on; a buffer never grows by
  // writing.
  virtual uint32_t Write(const void* pSrc, uint32_t n) = 0;
  // A read that lets the buffer drop what it has handed out.
  virtual uint32_t ReadAndRelease(void* pDst, uint32_t n) = 0;
  virtual bool SetSize(uint32_t n) = 0;
  virtual uint32_t GetSize() const = 0;
  virtual void Clear() = 0;
  // The first byte of the contiguous bytes, or null when the kind has none.
  virtual uint8_t* GetPtr() = 0;
  // Takes pBuffer over; on success pBuffer is null afterwards. On failure
  // pBuffer is left to the caller untouched (the one exception: an empty
  // buffer is always deleted, see the kinds).
  virtual bool Append(CVyrBufferBase*& pBuffer) = 0;
  // The caller owns the block returned; null when the kind has no blocks.
  virtual CVyrBufferBase* DetachFirstBlock() = 0;
  virtual uint32_t GetRemainingSize() const = 0;
  // origin: SEEK_SET, SEEK_CUR or SEEK_END. pMoved (optional) receives the
  // distance actually travelled after clamping.
  virtual bool Seek(int32_t offset, int32_t origin, uint32_t* pMoved = nullptr) = 0;

 protected:
  // Copying is for the kinds that can copy their bytes (the vector buffer).
  CVyrBufferBase(const CVyrBufferBase&) = default;
  CVyrBufferBase& operator=(const CVyrBufferBase&) = default;
};

// Where a seek in a contiguous stream of nSize bytes lands: from 0, the
// position or the size (SEEK_SET, SEEK_CUR, SEEK_END), clamped to the bytes.
// nMoved is how far the position moved. False for any other origin.
bool ResolveSeek(int32_t offset, int32_t origin, uint32_t nPosition, uint32_t nSize, uint32_t& nNewPosition,
                 uint32_t& nMoved);

}  // namespace rst
