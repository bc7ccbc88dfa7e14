// How straight a corrected page is: the shift of each paper column against
// the same page drawn flat.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/scansim/CorrectionSheets.h"

namespace warptest {

// The shift of column x of `page` (gray) against the same column of
// `flat`, in [-reach, reach], the one of least difference (the smallest
// shift among equals).
inline int ColumnShift(const std::vector<uint8_t>& page, const scansim::SheetImage& flat, uint32_t x, int reach) {
  int best = 0;
  uint64_t bestDifference = UINT64_MAX;
  for (int magnitude = 0; magnitude <= reach; ++magnitude) {
    for (const int shift : {magnitude, -magnitude}) {
      uint64_t difference = 0;
      for (uint32_t y = static_cast<uint32_t>(reach); y + reach < flat.height; ++y) {
        const uint8_t a = page[uint64_t{y} * flat.width + x];
        const uint8_t b = flat.Line(static_cast<uint32_t>(static_cast<int>(y) + shift))[x];
        difference += static_cast<uint64_t>(std::abs(a - b));
      }
      if (difference < bestDifference) {
        bestDifference = difference;
        best = shift;
      }
    }
  }
  return best;
}

// The largest shift of the paper columns of `page` against `flat`.
inline int WorstShift(const std::vector<uint8_t>& page, const scansim::SheetImage& flat,
                      const scansim::BowedPage& shape) {
  int worst = 0;
  for (uint32_t x = shape.paperLeft + 2; x + 2 < shape.paperRight; x += 3)
    worst = std::max(worst, std::abs(ColumnShift(page, flat, x, 30)));
  return worst;
}

}  // namespace warptest
