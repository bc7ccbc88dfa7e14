// The reading behind a text-reader handle: the characters of an area of a
// 1-bit page in the system's font, as the two candidates hand them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/support/GlyphReader.h"

namespace textread {

struct PageBits {
  const uint8_t* data = nullptr;  // most significant bit first
  uint32_t width = 0;
  uint32_t height = 0;
  size_t stride = 0;
};

// Pixels [left, right) x [top, bottom) of the page; may be empty.
struct Area {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

struct Reading {
  uint16_t lines = 0;
  std::vector<vyrrt::ReadChar> chars;  // in page pixels
  std::string best;                    // candidate 0
  std::string second;                  // candidate 1
};

// The characters of the area: every line joined by a space, or the first
// line alone; `classes` limits the templates (0: all).
Reading ReadArea(const PageBits& page, const Area& area, bool firstLineOnly, uint32_t classes);

}  // namespace textread
