// The sensor's unevenness and its shading files. Cost: one pass per line.
#include "tools/scansim/SensorResponse.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace scansim {

SensorResponse MakeSensorResponse(uint32_t pixels, uint32_t colours, uint32_t seed, const SensorRange& range) {
  SensorResponse sensor;
  sensor.pixels = pixels;
  sensor.colours = colours == 3 ? 3 : 1;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> darkSteps(range.darkLow / 16, range.darkHigh / 16);
  std::uniform_real_distribution<double> gains(range.gainLow, range.gainHigh);
  sensor.dark.resize(pixels);
  for (uint16_t& d : sensor.dark) d = static_cast<uint16_t>(16 * darkSteps(random));
  sensor.gain.resize(uint64_t{pixels} * sensor.colours);
  for (double& g : sensor.gain) g = gains(random);
  return sensor;
}

std::vector<uint16_t> ApplySensor12(const SensorResponse& sensor, const std::vector<uint16_t>& levels,
                                    uint32_t colour) {
  std::vector<uint16_t> raw(levels.size());
  for (size_t x = 0; x < levels.size() && x < sensor.pixels; ++x) {
    const double lit = levels[x] * sensor.Response(x * sensor.colours + colour);
    raw[x] = static_cast<uint16_t>(std::min(4095.0, sensor.dark[x] + std::floor(lit)));
  }
  return raw;
}

std::vector<uint8_t> ApplySensor8(const SensorResponse& sensor, const std::vector<uint8_t>& levels, uint32_t colour) {
  std::vector<uint8_t> raw(levels.size());
  for (size_t x = 0; x < levels.size() && x < sensor.pixels; ++x) {
    const double lit = levels[x] * sensor.Response(x * sensor.colours + colour);
    raw[x] = static_cast<uint8_t>(std::min(255.0, sensor.dark[x] / 16 + std::floor(lit)));
  }
  return raw;
}

namespace {

std::string SampleFile(const std::vector<uint32_t>& samples) {
  std::string text = std::to_string(samples.size()) + "\r\n";
  for (uint32_t s : samples) text += std::to_string(s) + "\r\n";
  return text;
}

}  // namespace

std::string ShadingBlackFile(const SensorResponse& sensor) {
  std::vector<uint32_t> samples;
  for (uint32_t c = 0; c < sensor.colours; ++c) samples.insert(samples.end(), sensor.dark.begin(), sensor.dark.end());
  return SampleFile(samples);
}

std::string ShadingGainFile(const SensorResponse& sensor) {
  std::vector<uint32_t> samples;
  for (uint32_t c = 0; c < sensor.colours; ++c) {
    for (uint32_t x = 0; x < sensor.pixels; ++x) {
      const double gain = sensor.Response(uint64_t{x} * sensor.colours + c);
      samples.push_back(static_cast<uint32_t>(std::lround(std::min(65535.0, 4096.0 / gain))));
    }
  }
  return SampleFile(samples);
}

}  // namespace scansim
