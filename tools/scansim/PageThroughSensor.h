// A page stream read through the calibration's sensor model (SensorModel in
// SensorResponse.h): the paper's 8-bit level is its reflectance (255 the
// background strip's), the sensor reads it under the side's registers last
// sent, and an 8-bit transfer carries the 12-bit level over 16. Without
// the product's shading such a page shows the sensor's dark level, its
// LEDs' light and its unevenness; after the product's adjustment and band
// filter it comes out flat. Pages carry no noise, so that what a test sees
// across a page is the shading's work alone. Cost: one model level a
// sample.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scansim/SensorResponse.h"

namespace scansim {

struct PageSensor {
  SensorModel model;
  SensorRegisters registers[2];
};

// One side's 8-bit line of colour `colour` (0 for a gray line) at the
// paper's levels, as the sensor reads it in `reading`.
std::vector<uint8_t> ReadLineThroughSensor(const PageSensor& sensor, uint32_t side, uint32_t colour,
                                           const SensorReading& reading, const std::vector<uint8_t>& paper);

// The same line as a 12-bit transfer carries it: the sensor's levels
// themselves.
std::vector<uint16_t> ReadLineThroughSensor12(const PageSensor& sensor, uint32_t side, uint32_t colour,
                                              const SensorReading& reading, const std::vector<uint8_t>& paper);

}  // namespace scansim
