// Sheets for a 1-bit page's noise filter: white paper with black blocks,
// and lone dots of the other colour on both (black specks on the paper,
// white pin holes in the blocks), at seeded places. Each dot lies three
// pixels or more from anything of its own colour, so its eight neighbours
// are all of the other colour and no pixel sees two dots: a filter that
// takes lone pixels away leaves the sheet without its dots, to the pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scansim/DetectionSheets.h"

namespace scansim {

struct DotSheet {
  SheetImage sheet;               // with its dots
  SheetImage clean;               // the same without them
  std::vector<SheetRect> blocks;  // the black blocks, whole pixels
  uint32_t dots = 0;              // the dots placed
};

// A sheet of `width` x `height` pixels at `resolution` dpi (gray, or
// colour with the same level in every sample): blocks of a fifth to half
// an inch on a grid of an inch, none within a tenth of an inch of the
// edges, and about one dot per square tenth of an inch (fewer where the
// places taken leave no room).
DotSheet MakeDotSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed);

}  // namespace scansim
