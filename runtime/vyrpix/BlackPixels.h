// Which pixels of a page are black, for the operations that read a page
// as ink on paper: gray and colour below a slice (colour by its
// brightness), a 1-bit page by its bits; and the caller's rectangles
// clipped to the page.
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

struct BlackRule {
  uint32_t slice = 128;     // gray and colour: black below it
  bool setBitBlack = true;  // 1-bit: which bit value is black
};

inline bool IsBlack(const vyrrt::RasterView& view, uint32_t x, uint32_t y, const BlackRule& rule) {
  const uint8_t* line = view.Line(y);
  if (view.bits == 1) return (((line[x / 8] >> (7 - x % 8)) & 1) != 0) == rule.setBitBlack;
  return LevelOf(line + uint64_t{x} * view.channels, view.channels) < rule.slice;
}

// Pixels [left, right) x [top, bottom) of a page.
struct Span {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

inline uint32_t ClipTo(int32_t value, uint32_t limit) {
  return value < 0 ? 0u : std::min(static_cast<uint32_t>(value), limit);
}

// The rectangle within the page; an inverted one comes out empty.
inline Span ClipToPage(const VYRPIXRECT& rect, const vyrrt::RasterView& view) {
  return Span{ClipTo(rect.left, view.width), ClipTo(rect.top, view.height), ClipTo(rect.right, view.width),
              ClipTo(rect.bottom, view.height)};
}

}  // namespace vyrpix
