// The average level of a shaded white background line, one record per side:
// the calibration keeps it on the scanner object, every filter the scanner
// object creates gets a copy, and the shading-data message carries it.
#pragma once

#include <cstddef>
#include <cstdint>

struct VYRBACKGROUNDAVERAGE {
  uint16_t wGray;
  uint16_t wRed;
  uint16_t wGreen;
  uint16_t wBlue;
  uint16_t wBitCount;  // bits of the measured line
};
static_assert(sizeof(VYRBACKGROUNDAVERAGE) == 10, "five unsigned 16-bit values");
static_assert(offsetof(VYRBACKGROUNDAVERAGE, wBitCount) == 8);
