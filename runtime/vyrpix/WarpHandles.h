// What the warp handles stand for: the warp gamma of a side (the backing's
// level per column) and the contour of a page (where its paper lies per
// column), each kept in a handle table of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/support/HandleTable.h"

namespace vyrpix {

struct WarpGamma {
  std::vector<uint8_t> levels;  // one per reference column
};

struct WarpContour {
  uint32_t width = 0;   // the image's, in pixels
  uint32_t height = 0;  // lines
  uint32_t first = 0;   // paper columns, first to last inclusive
  uint32_t last = 0;
  std::vector<float> top;  // per column of the image; meaningful from first to last
  std::vector<float> bottom;
  uint32_t highestTop = 0;
  uint32_t medianLength = 0;  // bottom - top + 1
};

vyrrt::HandleTable<WarpGamma>& WarpGammas();
vyrrt::HandleTable<WarpContour>& WarpContours();

}  // namespace vyrpix
