// The [side][window] tables of per-window processing objects that a filter
// keeps from band to band and page to page (binarisers, detectors,
// converters, cut records).
//
// A table has two rows, front and back, of one element per window. Each
// element owns its object or nothing; storing a new object deletes the old
// one, and the table deletes what it owns when it is destroyed. The filter
// sizes all its tables together: at the first sizing of a scan every row
// gets one element per window of the larger side; a later sizing for more
// windows grows the rows (never shrinks them), so an index that was valid
// stays valid. Indices come from the image's additional information, that
// is from the host, and are checked: outside the rows there is no element.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CVyrWindowTableBase {
 public:
  static constexpr uint32_t kSideCount = 2;

  CVyrWindowTableBase() = default;
  CVyrWindowTableBase(const CVyrWindowTableBase&) = delete;
  CVyrWindowTableBase& operator=(const CVyrWindowTableBase&) = delete;
  virtual ~CVyrWindowTableBase() = default;

  // Grows both rows to `windows` elements; rows already that long keep
  // their length and their objects.
  virtual void GrowRowsTo(uint32_t windows) = 0;
  // Deletes every object; the rows keep their length.
  virtual void EmptyElements() = 0;
  virtual uint32_t GetRowLength() const = 0;
  bool HasRows() const { return GetRowLength() != 0; }
  bool Contains(uint32_t side, uint32_t window) const { return side < kSideCount && window < GetRowLength(); }
};

template <class T>
class CVyrWindowTable final : public CVyrWindowTableBase {
 public:
  void GrowRowsTo(uint32_t windows) override {
    for (auto& row : m_rows) {
      if (row.size() < windows) row.resize(windows);
    }
  }
  void EmptyElements() override {
    for (auto& row : m_rows) {
      for (auto& element : row) element.reset();
    }
  }
  uint32_t GetRowLength() const override { return static_cast<uint32_t>(m_rows[0].size()); }

  // The element's object, or null when it holds none or lies outside.
  T* Get(uint32_t side, uint32_t window) const { return Contains(side, window) ? m_rows[side][window].get() : nullptr; }
  // Stores `object` in the element, deleting the one it held. Outside the
  // rows the object is deleted and the answer is false.
  bool Reset(uint32_t side, uint32_t window, std::unique_ptr<T> object) {
    if (!Contains(side, window)) return false;
    m_rows[side][window] = std::move(object);
    return true;
  }
  // The element's object, made by `make` when the element is empty; null
  // outside the rows or when `make` gives nothing.
  template <class Make>
  T* GetOrCreate(uint32_t side, uint32_t window, Make make) {
    if (!Contains(side, window)) return nullptr;
    std::unique_ptr<T>& element = m_rows[side][window];
    if (!element) element = make();
    return element.get();
  }

 private:
  std::vector<std::unique_ptr<T>> m_rows[kSideCount];
};
