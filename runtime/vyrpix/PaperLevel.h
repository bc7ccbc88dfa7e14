// The paper's level about each sample, for the background flattening: the
// largest sample of its channel within a square of 2 x half + 1 samples a
// side centred on it, clipped to the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/support/RasterView.h"

namespace vyrpix {

// The levels of samples [first, first + count) of line y, valid during the
// call.
using LevelStripSink = std::function<void(uint32_t y, size_t first, size_t count, const uint8_t* levels)>;

// The levels of every sample once, without a plane of the page's size: a
// whole line at a time from the top (a strip of columns at a time where the
// window is taller than the page). A line's source is read before its levels
// are handed on, and no line above it is read after.
void PaperLevelStrips(const vyrrt::RasterView& from, uint32_t half, const LevelStripSink& sink);
// Whether PaperLevelStrips goes a whole line at a time over a page of
// `height` lines (else in strips of columns, which read the samples beside
// each strip after its levels are handed on).
bool PaperLevelGoesByLines(uint32_t height, uint32_t half);
// Fills `level` with one plane of the source's layout without padding
// (width x channels samples a line).
void PaperLevels(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level);
// The same through a queue of falling values per line and per column, one
// sample at a time: the reference PaperLevels is checked against.
void PaperLevelsReference(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level);

}  // namespace vyrpix
