// The dummy pixels of the contact sensor, by position.
//
// The sensor line carries pixels without image at its left end, in its
// middle and at its right end; how many depends on the sensor type (the
// sensor kind 0, 1 or 2) and the resolution. The table itself is the
// settings model's (settings/VyrSensorDummyPixels.h); the calibration and
// the scanner object ask it one position at a time.
#pragma once

#include <cstdint>

enum EVyrDummyPixelPosition : uint32_t { kDummyPixelLeft = 0, kDummyPixelMiddle = 1, kDummyPixelRight = 2 };

// The dummy pixels at a position of the line of a sensor type at a
// resolution; 0 for a type, resolution or position without an entry.
int32_t GetSensorDummyPixel(uint32_t resolution, uint32_t sensorType, uint32_t position);
