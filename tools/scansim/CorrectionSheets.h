// Sample sheets for the sheet corrections, each known to the pixel:
//
//   shifted planes  gray bars across a colour sheet as a sensor reads them
//                   whose red, green and blue lines lie apart along the
//                   paper path.
//
// Every sheet is the same on every platform.
#pragma once

#include <cstdint>

#include "tools/scansim/DetectionSheets.h"

namespace scansim {

// ---------------------------------------------------------------- shifted planes

// Gray bars across a colour sheet, every `period` lines a bar of dark gray
// (30 at the left to 90 at the right) on light gray (220) `period` / 2
// lines high, the first a quarter period down (so the sheet begins and,
// when its height is a whole number of periods, ends on light gray), each
// edge a ramp of one line between two half lines. Plane c
// of line y holds the bars at y + lead64[c] / 64: the sensor line of that
// colour reads ahead of the line the image records. With leads of whole or
// half lines every sample falls on the ramps' straight parts, so a linear
// correction restores the bars exactly.
SheetImage MakeShiftedPlanesSheet(uint32_t width, uint32_t height, uint32_t resolution, const int32_t lead64[3],
                                  uint32_t period = 40);

}  // namespace scansim
