/*
 * Holds at most one buffer and forwards reads, writes, seeks and sizing to it. Kind changes go
 * through CreateBuffer, which makes the new buffer first and lets it absorb the old one, so a
 * failure leaves the holder as it was. Transfers between holders are built on DetachBuffer and
 * SetBuffer, and the append methods hand the pointer on by reference so that the receiver can null
 * it. Without a buffer the forwarding calls answer false or 0, while SetSize and AppendBuffer
 * create one.
 */
#include "foundation/image/VyrRaster.h"

#include "foundation/buffers/VyrBufferFactory.h"
#include "foundation/log/LogFile.h"

namespace rst {

CVyrRaster::~CVyrRaster() { delete m_pBuffer; }

bool CVyrRaster::CreateBuffer(uint32_t typeId) {
  CVyrBufferBase* created = CreateBufferOfType(typeId);
  if (created == nullptr) {
    return false;
  }
  if (m_pBuffer == nullptr) {
    m_pBuffer = created;
    return true;
  }
  // The new kind absorbs the current buffer, so a conversion keeps the bytes.
  if (!created->Append(m_pBuffer)) {
    delete created;
    return false;
  }
  m_pBuffer = created;  // the old buffer now belongs to the new one
  return true;
}

// CreateBuffer is called directly because SetType refuses 0, the type an empty holder reports; the
// factory turns that 0 into a vector buffer.
bool CVyrRaster::EnsureBuffer() { return m_pBuffer != nullptr || CreateBuffer(GetBufferTypeID()); }

bool CVyrRaster::SetType(uint32_t typeId) {
  if (typeId == 0) {
    return false;
  }
  if (GetBufferTypeID() == typeId) {
    return true;
  }
  return CreateBuffer(typeId);
}

uint32_t CVyrRaster::GetBufferTypeID() const { return m_pBuffer != nullptr ? m_pBuffer->GetBufferTypeID() : 0; }

void CVyrRaster::SetBuffer(CVyrBufferBase* buffer) {
  // Storing the held buffer again must not delete it and keep a dangling pointer.
  if (buffer == m_pBuffer) {
    return;
  }
  delete m_pBuffer;
  m_pBuffer = buffer;
}

void CVyrRaster::TakeBuffer(CVyrRaster& other) {
  if (&other != this) {
    // An empty giver passes null here, which deletes this holder's buffer and leaves both empty.
    SetBuffer(other.DetachBuffer());
  }
}

CVyrBufferBase* CVyrRaster::DetachBuffer() {
  CVyrBufferBase* buffer = m_pBuffer;
  m_pBuffer = nullptr;
  return buffer;
}

bool CVyrRaster::Seek(int32_t offset, int32_t origin) {
  return m_pBuffer != nullptr && m_pBuffer->Seek(offset, origin, nullptr);
}

uint32_t CVyrRaster::GetRemainingSize() const { return m_pBuffer != nullptr ? m_pBuffer->GetRemainingSize() : 0; }

uint32_t CVyrRaster::Read(void* dst, uint32_t n) { return m_pBuffer != nullptr ? m_pBuffer->Read(dst, n) : 0; }

uint32_t CVyrRaster::Write(const void* src, uint32_t n) { return m_pBuffer != nullptr ? m_pBuffer->Write(src, n) : 0; }

uint32_t CVyrRaster::ReadAndConsume(void* dst, uint32_t n) {
  return m_pBuffer != nullptr ? m_pBuffer->ReadAndRelease(dst, n) : 0;
}

bool CVyrRaster::SetSize(uint32_t n) {
  if (!EnsureBuffer()) {
    return false;
  }
  if (!m_pBuffer->SetSize(n)) {
    LogError("SetSize error size=%d", static_cast<int32_t>(n));
    return false;
  }
  return true;
}

uint32_t CVyrRaster::GetSize() const { return m_pBuffer != nullptr ? m_pBuffer->GetSize() : 0; }

bool CVyrRaster::AppendBuffer(CVyrBufferBase*& buffer) {
  if (buffer == nullptr) {
    return false;
  }
  // Appended data starts a list buffer, unlike SetSize, which starts a vector buffer. A buffer
  // already held keeps its kind.
  if (m_pBuffer == nullptr && !SetType(LISTBUFFER)) {
    return false;
  }
  return m_pBuffer->Append(buffer);
}

bool CVyrRaster::AppendRaster(CVyrRaster*& raster) {
  if (raster == nullptr || raster->m_pBuffer == nullptr || raster == this) {
    return false;
  }
  if (m_pBuffer == nullptr) {
    // The empty holder adopts the whole buffer and its kind. Either way the giver's pointer is
    // null before the delete below, so the bytes outlive it.
    TakeBuffer(*raster);
  } else if (!m_pBuffer->Append(raster->GetBufferRef())) {
    return false;
  }
  delete raster;
  raster = nullptr;
  return true;
}

bool CVyrRaster::AppendContent(CVyrRaster& other) {
  if (&other == this) {
    return false;
  }
  CVyrBufferBase* buffer = other.DetachBuffer();
  if (buffer == nullptr) {
    return false;
  }
  if (!AppendBuffer(buffer)) {
    other.SetBuffer(buffer);  // a refused buffer goes back to its holder
    return false;
  }
  return true;
}

bool CVyrRaster::MoveFirstBlock(CVyrRaster& dst) {
  if (dst.GetSize() != 0 || m_pBuffer == nullptr || &dst == this) {
    return false;
  }
  CVyrBufferBase* block = m_pBuffer->DetachFirstBlock();
  if (block == nullptr) {
    return false;
  }
  if (!dst.AppendBuffer(block)) {
    delete block;  // dst is empty, so this only happens when a list buffer cannot be made
    return false;
  }
  return true;
}

CVyrBufferBase*& CVyrRaster::GetBufferRef() { return m_pBuffer; }

uint8_t* CVyrRaster::GetPtr() {
  if (m_pBuffer == nullptr) {
    return nullptr;
  }
  // A file buffer has no addressable bytes: bring them into memory first.
  if (m_pBuffer->GetBufferTypeID() == FILEBUFFER && !SetType(VECTORBUFFER)) {
    return nullptr;
  }
  return m_pBuffer->GetPtr();
}

}  // namespace rst
