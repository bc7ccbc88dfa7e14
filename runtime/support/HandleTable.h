// The handles a run-time library hands its callers: 64-bit numbers that
// stand for objects the library keeps, never addresses. A number the
// library did not hand out, or one already closed, finds nothing, so a
// caller's stale or made-up handle is refused before anything is read
// through it.
//
// Method: a map from number to shared object under one lock. Numbers start
// at a base of each table's own (so a handle of one kind is no handle of
// another) and are never given twice. A lookup hands out a share of the
// object, so a close on another thread cannot free it under a running call.
// Cost: a map lookup under the lock per call; one map node per live handle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vyrrt {

template <class Object>
class HandleTable {
 public:
  // `base` sets the numbers' high bits; the low 40 count the handles given.
  explicit HandleTable(uint64_t base) : m_next(base << 40 | 1) {}
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  uint64_t Add(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t handle = m_next++;
    m_objects.emplace(handle, std::move(object));
    return handle;
  }

  // The object of a live handle, or null.
  std::shared_ptr<Object> Find(uint64_t handle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second;
  }

  // False when the handle is not live.
  bool Remove(uint64_t handle) {
    std::shared_ptr<Object> object;  // freed after the lock is let go
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return false;
    object = std::move(it->second);
    m_objects.erase(it);
    return true;
  }

  size_t Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_objects.size();
  }

 private:
  mutable std::mutex m_mutex;
  uint64_t m_next;
  std::map<uint64_t, std::shared_ptr<Object>> m_objects;
};

}  // namespace vyrrt
