// The paper's level about each sample, for the background flattening: the
// largest sample of its channel within a square of 2 x half + 1 samples a
// side centred on it, clipped to the page.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/support/RasterView.h"

namespace vyrpix {

// Fills `level` with one plane of the source's layout without padding
// (width x channels samples a line).
void PaperLevels(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level);
// The same through a queue of falling values per line and per column, one
// sample at a time: the reference PaperLevels is checked against.
void PaperLevelsReference(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level);

}  // namespace vyrpix
