// A host's record in a block of exactly its size, as a host allocates it:
// a read or write past its end is an AddressSanitizer error. The test reads
// and writes fields through checked offsets, never past the block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vyrtest {

template <class T>
class HostRecord {
 public:
  // `allocated` zero bytes; the first 8 hold `cbSize`.
  HostRecord(size_t allocated, uint64_t cbSize) : m_bytes(new uint8_t[allocated]()), m_size(allocated) {
    if (allocated >= sizeof(uint64_t)) Set<uint64_t>(0, cbSize);
  }
  // The first min(allocated, sizeof(T)) bytes of `full`; cbSize as given.
  HostRecord(const T& full, size_t allocated, uint64_t cbSize) : HostRecord(allocated, cbSize) {
    std::memcpy(m_bytes.get(), &full, std::min(allocated, sizeof(T)));
    if (allocated >= sizeof(uint64_t)) Set<uint64_t>(0, cbSize);
  }
  // A record whose cbSize is its size.
  explicit HostRecord(size_t allocated) : HostRecord(allocated, allocated) {}

  T* get() { return reinterpret_cast<T*>(m_bytes.get()); }
  const uint8_t* Bytes() const { return m_bytes.get(); }
  size_t Size() const { return m_size; }

  template <class F>
  F Get(size_t offset) const {
    F value{};
    EXPECT_LE(offset + sizeof(F), m_size) << "the test reads past the record";
    if (offset + sizeof(F) <= m_size) std::memcpy(&value, m_bytes.get() + offset, sizeof(F));
    return value;
  }
  template <class F>
  void Set(size_t offset, F value) {
    EXPECT_LE(offset + sizeof(F), m_size) << "the test writes past the record";
    if (offset + sizeof(F) <= m_size) std::memcpy(m_bytes.get() + offset, &value, sizeof(F));
  }

 private:
  std::unique_ptr<uint8_t[]> m_bytes;
  size_t m_size;
};

}  // namespace vyrtest
