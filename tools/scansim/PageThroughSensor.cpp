/*
 * Asks the sensor model for a 12-bit level at each pixel of a paper line, and derives the 8-bit
 * line from that same reading, so the two forms cannot drift apart.
 */
#include "tools/scansim/PageThroughSensor.h"

#include <algorithm>

namespace scansim {

std::vector<uint16_t> ReadLineThroughSensor12(const PageSensor& sensor, uint32_t side, uint32_t colour,
                                              const SensorReading& reading, const std::vector<uint8_t>& paper) {
  std::vector<uint16_t> read(paper.size());
  // The mask keeps the index within the two register sets; the model still gets side as passed.
  const SensorRegisters& registers = sensor.registers[side & 1];
  for (size_t x = 0; x < paper.size(); ++x) {
    const double reflectance = paper[x] / 255.0;
    read[x] = sensor.model.Level(side, colour, static_cast<uint32_t>(x), registers, reading, true, reflectance);
  }
  return read;
}

std::vector<uint8_t> ReadLineThroughSensor(const PageSensor& sensor, uint32_t side, uint32_t colour,
                                           const SensorReading& reading, const std::vector<uint8_t>& paper) {
  const std::vector<uint16_t> levels = ReadLineThroughSensor12(sensor, side, colour, reading, paper);
  std::vector<uint8_t> read(levels.size());
  // 4095 / 16 is 255, so the cap only matters for levels of 4096 and up.
  for (size_t x = 0; x < levels.size(); ++x) read[x] = static_cast<uint8_t>(std::min<uint32_t>(levels[x] / 16u, 255u));
  return read;
}

}  // namespace scansim
