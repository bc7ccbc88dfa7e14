#include "foundation/buffers/VyrVectorBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "foundation/log/LogFile.h"

namespace rst {

CVyrVectorBuffer::CVyrVectorBuffer(uint32_t n) {
  if (n != 0) Resize(n);
}

CVyrVectorBuffer::CVyrVectorBuffer(const CVyrVectorBuffer& other) : CVyrBufferBase(other) {
  if (other.m_nSize != 0) Copy(other.m_pData, other.m_nSize);
}

CVyrVectorBuffer& CVyrVectorBuffer::operator=(const CVyrVectorBuffer& other) {
  if (this == &other) return *this;
  if (other.m_nSize == 0) {
    SetSize(0);
  } else {
    Copy(other.m_pData, other.m_nSize);
  }
  return *this;
}

CVyrVectorBuffer::CVyrVectorBuffer(CVyrVectorBuffer&& other) noexcept
    : CVyrBufferBase(other),
      m_allocator(std::move(other.m_allocator)),
      m_pData(std::exchange(other.m_pData, nullptr)),
      m_nSize(std::exchange(other.m_nSize, 0)),
      m_nCapacity(std::exchange(other.m_nCapacity, 0)),
      m_nPosition(std::exchange(other.m_nPosition, 0)),
      m_nZeroFrom(std::exchange(other.m_nZeroFrom, 0)) {}

CVyrVectorBuffer& CVyrVectorBuffer::operator=(CVyrVectorBuffer&& other) noexcept {
  if (this == &other) return *this;
  ReleaseStorage();
  // The array stays with the allocator that knows where it came from.
  m_allocator = std::move(other.m_allocator);
  m_pData = std::exchange(other.m_pData, nullptr);
  m_nSize = std::exchange(other.m_nSize, 0);
  m_nCapacity = std::exchange(other.m_nCapacity, 0);
  m_nPosition = std::exchange(other.m_nPosition, 0);
  m_nZeroFrom = std::exchange(other.m_nZeroFrom, 0);
  return *this;
}

CVyrVectorBuffer::~CVyrVectorBuffer() { ReleaseStorage(); }

void CVyrVectorBuffer::ReleaseStorage() noexcept {
  m_allocator.Release(m_pData);
  m_pData = nullptr;
  m_nSize = 0;
  m_nCapacity = 0;
  m_nPosition = 0;
  m_nZeroFrom = 0;
}

bool CVyrVectorBuffer::Reserve(uint32_t nCapacity, uint32_t nKeep) {
  bool bZeroed = false;
  uint8_t* pNew = m_allocator.Allocate(nCapacity, &bZeroed);
  if (nKeep != 0) std::memcpy(pNew, m_pData, nKeep);
  m_allocator.Release(m_pData);
  m_pData = pNew;
  m_nCapacity = nCapacity;
  // Fresh virtual memory is zero already; a reused or heap block is zeroed
  // only where the size grows into it, and only when the bytes must read
  // as zeros.
  m_nZeroFrom = bZeroed ? nKeep : nCapacity;
  return true;
}

bool CVyrVectorBuffer::Resize(uint32_t n) { return Resize(n, NewBytes::Zero); }

bool CVyrVectorBuffer::SetSizeForOverwrite(uint32_t n) {
  if (n == 0) {
    Clear();
    return true;
  }
  return Resize(n, NewBytes::Overwritten);
}

bool CVyrVectorBuffer::Resize(uint32_t n, NewBytes newBytes) {
  if (n > m_nCapacity) {
    // A buffer that already holds bytes is likely being appended to: double
    // the capacity so that appending band after band copies each byte about
    // twice in all (large arrays come fresh from the system, so every
    // reallocation also pays for touching new pages). The first sizing takes
    // exactly what is asked.
    uint32_t nGrown = n;
    if (m_nSize != 0) {
      const uint64_t nDoubled = static_cast<uint64_t>(m_nCapacity) * 2;
      nGrown = static_cast<uint32_t>(
          std::min<uint64_t>(std::max<uint64_t>(n, nDoubled), std::numeric_limits<uint32_t>::max()));
    }
    try {
      try {
        Reserve(nGrown, m_nSize);
      } catch (const std::bad_alloc&) {
        if (nGrown == n) throw;
        Reserve(n, m_nSize);
      }
    } catch (const std::bad_alloc& e) {
      LogError("error :[%s]size =[%d]", e.what(), static_cast<int>(n));
      return false;
    }
  }
  if (n > m_nSize && newBytes == NewBytes::Zero) {
    const uint32_t nDirtyEnd = std::min(n, std::max(m_nZeroFrom, m_nSize));
    if (nDirtyEnd > m_nSize) std::memset(m_pData + m_nSize, 0, nDirtyEnd - m_nSize);
  }
  m_nZeroFrom = std::max(m_nZeroFrom, n);
  m_nSize = n;
  m_nPosition = 0;
  return m_nSize != 0;
}

bool CVyrVectorBuffer::SetSize(uint32_t n) {
  if (n == 0) {
    Clear();
    return true;
  }
  return Resize(n);
}

void CVyrVectorBuffer::Clear() {
  m_nSize = 0;
  m_nPosition = 0;
}

uint32_t CVyrVectorBuffer::Read(void* pDst, uint32_t n) {
  if (pDst == nullptr || m_nSize == 0 || m_nPosition > m_nSize) return 0;
  const uint32_t nCount = std::min(n, m_nSize - m_nPosition);
  if (nCount != 0) std::memcpy(pDst, m_pData + m_nPosition, nCount);
  m_nPosition += nCount;
  return nCount;
}

uint32_t CVyrVectorBuffer::Write(const void* pSrc, uint32_t n) {
  if (pSrc == nullptr || m_nSize == 0 || m_nPosition > m_nSize) return 0;
  const uint32_t nCount = std::min(n, m_nSize - m_nPosition);
  if (nCount != 0) std::memmove(m_pData + m_nPosition, pSrc, nCount);
  m_nPosition += nCount;
  return nCount;
}

bool CVyrVectorBuffer::Seek(int32_t offset, int32_t origin, uint32_t* pMoved) {
  if (m_nSize == 0) return false;
  uint32_t nMoved = 0;
  if (!ResolveSeek(offset, origin, m_nPosition, m_nSize, m_nPosition, nMoved)) return false;
  if (pMoved != nullptr) *pMoved = nMoved;
  return true;
}

bool CVyrVectorBuffer::Append(CVyrBufferBase*& pBuffer) {
  // Appending a buffer to itself would delete it under its own feet.
  if (pBuffer == nullptr || pBuffer == this) return false;
  const uint32_t nAdd = pBuffer->GetSize();
  if (nAdd == 0) {
    delete pBuffer;
    pBuffer = nullptr;
    return m_nSize == 0;
  }
  const uint32_t nOld = m_nSize;
  const uint32_t nOldPosition = m_nPosition;
  if (static_cast<uint64_t>(nOld) + nAdd > std::numeric_limits<uint32_t>::max()) return false;
  if (!Resize(nOld + nAdd, NewBytes::Overwritten)) return false;
  if (!pBuffer->Seek(0, SEEK_SET) || pBuffer->Read(m_pData + nOld, nAdd) != nAdd) {
    // Back to the bytes and position we had; the caller keeps its buffer.
    m_nSize = nOld;
    m_nPosition = nOldPosition;
    return false;
  }
  delete pBuffer;
  pBuffer = nullptr;
  return true;
}

uint8_t& CVyrVectorBuffer::At(uint32_t index) {
  if (index >= m_nSize) throw std::out_of_range("invalid vector<T> subscript");
  return m_pData[index];
}

const uint8_t& CVyrVectorBuffer::At(uint32_t index) const {
  if (index >= m_nSize) throw std::out_of_range("invalid vector<T> subscript");
  return m_pData[index];
}

bool CVyrVectorBuffer::Copy(const void* pSrc, uint32_t n) {
  if (pSrc == nullptr || n == 0) return false;
  if (!Resize(n, NewBytes::Overwritten)) return false;
  // The source may be these very bytes (assignment from itself).
  std::memmove(m_pData, pSrc, n);
  return true;
}

CVyrVectorBuffer& CVyrVectorBuffer::Assign(CVyrBufferBase& other) {
  if (&other == this) return *this;
  Copy(other.GetPtr(), other.GetSize());
  return *this;
}

}  // namespace rst
