// Dummy pixels that a contact image sensor adds to every line.
//
// The scanner family reports widths without these pixels: the line the
// sensor delivers is the window width plus left, middle and right dummy
// pixels that depend on the sensor type and the resolution. The overrides
// of the model's two width slots subtract them through this table.
#pragma once

#include <cstdint>

struct VYRDUMMYPIXELS {
  uint32_t left;
  uint32_t middle;
  uint32_t right;
  uint32_t Total() const { return left + middle + right; }
};

// Sensor type of a sensor version: 1 for version 2, 2 for version 3, else 0.
uint32_t VyrSensorTypeOfVersion(uint32_t sensorVersion);
// The dummy pixels of a sensor type at a resolution; all 0 without a row.
VYRDUMMYPIXELS VyrLookupDummyPixels(uint32_t sensorType, uint32_t resolution);
// `width` less the dummy pixels, never below 0: a window narrower than the
// dummy pixels has no image pixels, it does not wrap to a huge width.
uint32_t VyrWidthLessDummyPixels(uint32_t width, uint32_t sensorVersion, uint32_t resolution);
