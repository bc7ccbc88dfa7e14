// An image record of the punch-hole library, checked, and the pixels it
// promises: which are dark (for detection) and how they are written (for
// deletion). Every product of two record fields is taken in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/punchfix/PunchfixApi.h"

namespace punchfix {

class PunchImage {
 public:
  // A code: 0 when the record describes an image the library serves.
  static int32_t Read(const PUNCHFIXIMAGE* record, PunchImage& image);

  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  uint32_t Resolution() const { return m_resolution; }
  uint32_t Bits() const { return m_bits; }
  uint32_t Planes() const { return m_bits == 24 ? 3 : 1; }

  // Marks columns [from, to) of line y: 1 where the pixel is dark.
  void MarkDark(uint32_t y, uint32_t from, uint32_t to, uint32_t level, uint8_t* mask) const;

  // 1-bit images: the bit of a pixel, and setting it.
  bool Bit(uint32_t x, uint32_t y) const { return (Line(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void SetBit(uint32_t x, uint32_t y, bool set) const;
  // 8- and 24-bit images: sample `plane` of a pixel.
  uint8_t* Sample(uint32_t x, uint32_t y, uint32_t plane) const {
    uint8_t* line = Line(y);
    if (m_bits == 8) return line + x;
    return m_planeOrder ? line + m_planeStride * plane + x : line + size_t{3} * x + plane;
  }

 private:
  uint8_t* Line(uint32_t y) const { return m_data + m_stride * y; }
  uint32_t LevelAt(const uint8_t* line, uint32_t x) const;

  uint8_t* m_data = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  size_t m_stride = 0;
  size_t m_planeStride = 0;
  uint32_t m_resolution = 0;
  uint32_t m_bits = 0;
  bool m_planeOrder = false;
};

}  // namespace punchfix
