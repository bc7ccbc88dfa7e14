// Helpers of the byte-buffer tests: buffers with known bytes, and buffers
// that report their destruction or refuse an operation, so that ownership
// on every Append path can be checked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/buffers/VyrLargeBlockAllocator.h"
#include "foundation/buffers/VyrVectorBuffer.h"

namespace buftest {

// 0, 1, 2, ... (mod 251, so that long runs do not repeat on a power of two).
inline std::vector<uint8_t> Pattern(uint32_t n, uint32_t start = 0) {
  std::vector<uint8_t> bytes(n);
  for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((start + i) % 251);
  return bytes;
}

inline rst::CVyrVectorBuffer* NewVector(const std::vector<uint8_t>& bytes) {
  auto* p = new rst::CVyrVectorBuffer();
  if (!bytes.empty()) p->Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return p;
}

// Every byte from the start, read through the interface.
inline std::vector<uint8_t> Contents(rst::CVyrBufferBase& buffer) {
  std::vector<uint8_t> bytes(buffer.GetSize());
  if (bytes.empty()) return bytes;
  if (!buffer.Seek(0, SEEK_SET)) return {};
  bytes.resize(buffer.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// A vector buffer that counts its destruction and can be told to refuse
// Seek or to deliver fewer bytes than asked.
class ProbeBuffer : public rst::CVyrVectorBuffer {
 public:
  ProbeBuffer(const std::vector<uint8_t>& bytes, int* pDestroyed) : m_pDestroyed(pDestroyed) {
    if (!bytes.empty()) Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  ~ProbeBuffer() override {
    if (m_pDestroyed != nullptr) ++*m_pDestroyed;
  }
  bool Seek(int32_t offset, int32_t origin, uint32_t* pMoved = nullptr) override {
    return m_bRefuseSeek ? false : CVyrVectorBuffer::Seek(offset, origin, pMoved);
  }
  uint32_t Read(void* pDst, uint32_t n) override {
    if (m_bShortRead && n > 1) n /= 2;
    return CVyrVectorBuffer::Read(pDst, n);
  }

  bool m_bRefuseSeek = false;
  bool m_bShortRead = false;

 private:
  int* m_pDestroyed;
};

// Claims to hold almost 4 GiB, so that appending it must overflow a 32-bit
// size; none of its bytes may ever be read.
class HugeClaimBuffer : public rst::CVyrVectorBuffer {
 public:
  explicit HugeClaimBuffer(int* pDestroyed) : CVyrVectorBuffer(16), m_pDestroyed(pDestroyed) {}
  ~HugeClaimBuffer() override { ++*m_pDestroyed; }
  uint32_t GetSize() const override { return 0xFFFFFF00u; }

 private:
  int* m_pDestroyed;
};

// Makes every array allocation fail after nAllowed more, for its lifetime.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(int64_t nAllowed = 0) {
    rst::CVyrLargeBlockAllocator::FailAllocationsForTesting(nAllowed);
  }
  ~ScopedAllocationFailure() { rst::CVyrLargeBlockAllocator::FailAllocationsForTesting(-1); }
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace buftest
