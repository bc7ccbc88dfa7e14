// rst::CVyrRaster: the holder of one byte buffer of a chosen kind.
//
// It forwards the buffer operations, makes the buffer on first use, converts
// it between the vector, list and file kinds (the new buffer absorbs the old
// one, so the bytes survive) and moves buffers between holders. Buffers only
// ever move by detaching: the giver's pointer becomes null, so each buffer has
// exactly one owner. The image raster derives from this holder.
#pragma once

#include <cstdint>

#include "foundation/buffers/VyrBufferBase.h"

namespace rst {

class CVyrRaster {
 public:
  CVyrRaster() = default;
  // Copying a holder is not offered; the image types copy their content
  // explicitly.
  CVyrRaster(const CVyrRaster&) = delete;
  CVyrRaster& operator=(const CVyrRaster&) = delete;

  // Virtual slots, in this order.
  virtual ~CVyrRaster();                                   // 0
  virtual bool SetType(uint32_t typeId);                   // 1
  virtual uint32_t GetBufferTypeID() const;                // 2: 0 without buffer
  virtual void SetBuffer(CVyrBufferBase* buffer);          // 3: takes ownership; null empties
  virtual void TakeBuffer(CVyrRaster& other);              // 4
  virtual CVyrBufferBase* DetachBuffer();                  // 5: caller owns the result
  virtual bool Seek(int32_t offset, int32_t origin);       // 6
  virtual uint32_t GetRemainingSize() const;               // 7
  virtual uint32_t Read(void* dst, uint32_t n);            // 8
  virtual uint32_t Write(const void* src, uint32_t n);     // 9
  virtual uint32_t ReadAndConsume(void* dst, uint32_t n);  // 10
  virtual bool SetSize(uint32_t n);                        // 11
  virtual uint32_t GetSize() const;                        // 12
  virtual bool AppendBuffer(CVyrBufferBase*& buffer);      // 13: nulls the pointer on success
  virtual bool AppendRaster(CVyrRaster*& raster);          // 14: deletes and nulls on success
  virtual bool AppendContent(CVyrRaster& other);           // 15
  virtual bool MoveFirstBlock(CVyrRaster& dst);            // 16
  virtual CVyrBufferBase*& GetBufferRef();                 // 17
  virtual uint8_t* GetPtr();                               // 18

  // The buffer factory: 0 or 1 vector, 2 list, 3 file. A holder without
  // buffer keeps the new one; otherwise the new buffer absorbs the current
  // one and replaces it (the current one stays when that fails).
  bool CreateBuffer(uint32_t typeId);

 protected:
  // Makes the buffer of the current kind (a vector buffer) when there is none.
  bool EnsureBuffer();

  CVyrBufferBase* m_pBuffer = nullptr;
};

}  // namespace rst
