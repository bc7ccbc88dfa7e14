// Byte-level access to the host's records: the host's record may be shorter
// than the layout the library knows, and may sit at any alignment, so its
// fields are read and written by offset and copied, never through a cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace recordbytes {

// Pointers in the host's records are 64-bit.
constexpr size_t kPointerSize = 8;

// True when a record of `size` bytes holds the field at `offset`.
inline bool Covers(uint64_t size, size_t offset, size_t width) { return size >= offset + width; }

template <class T>
T ReadAt(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof(T));
  return value;
}

template <class T>
void WriteAt(void* base, size_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &value, sizeof(T));
}

}  // namespace recordbytes
