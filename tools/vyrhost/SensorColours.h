// What the product makes of the sensor's colours: every colour page goes
// through the 3 x 3 sRGB matrix of the scanner's sensor generation (scale
// 1024). The host double keeps its own copy of the two matrices, so that
// its expectation does not borrow the arithmetic it checks.
#pragma once

#include <cstdint>
#include <vector>

namespace vyrhost {

// The sensor version the simulator reports unless a test sets another.
constexpr uint8_t kSimulatorSensorVersion = 0;

// Pixels (R, G, B, `width` a line, lines `bytesPerLine` apart) through the
// matrix of `sensorVersion`: the second generation's for 3, the first's
// for any other. out = clamp((row . (R, G, B) + 512) >> 10, 0, 255).
void ToSRGBOfSensor(std::vector<uint8_t>& pixels, uint32_t width, uint32_t bytesPerLine, uint8_t sensorVersion);

}  // namespace vyrhost
