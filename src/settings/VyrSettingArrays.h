// Per-window arrays of the settings model.
//
// Every per-window setting is kept in one array per source and side, with
// one element per window. An array is only ever replaced as a whole, never
// emptied: from construction on it holds at least one element, and the
// window count that indexes it is never larger than its length.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

template <class T>
class CVyrWindowArray {
 public:
  CVyrWindowArray() = default;
  // `length` freshly constructed elements; std::bad_alloc on failure.
  explicit CVyrWindowArray(uint32_t length) : m_items(new T[length]), m_length(length) {}
  CVyrWindowArray(CVyrWindowArray&& other) noexcept { Swap(other); }
  CVyrWindowArray& operator=(CVyrWindowArray&& other) noexcept {
    CVyrWindowArray taken(std::move(other));
    Swap(taken);
    return *this;
  }

  uint32_t GetLength() const { return m_length; }
  bool IsEmpty() const { return m_length == 0; }
  // The element, or null when the index lies beyond the array.
  T* At(uint32_t index) { return index < m_length ? &m_items[index] : nullptr; }
  const T* At(uint32_t index) const { return index < m_length ? &m_items[index] : nullptr; }

  void Swap(CVyrWindowArray& other) noexcept {
    std::swap(m_items, other.m_items);
    std::swap(m_length, other.m_length);
  }
  void Release() noexcept {
    m_items.reset();
    m_length = 0;
  }

 private:
  std::unique_ptr<T[]> m_items;
  uint32_t m_length = 0;
};
