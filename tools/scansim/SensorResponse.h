// The sensor's own unevenness, for tests of the shading: every pixel has a
// dark level (the same for its three colours) and every sample a gain, so
// a sheet of one level comes out of the scanner as a band that is neither
// flat nor black where the paper is black. The response is applied to the
// levels a sheet should have before the encoders pack them, and the
// simulator writes the shading lines that undo it in the files the
// scanner object loads under "ShadingFromFile": the black file holds the
// dark levels as the shading dump writes them (12-bit), the white file
// the gains the filter applies (4096 is 1.0).
//
// Dark levels and gains are drawn from a seeded generator, so a test can
// build the same sensor twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scansim {

struct SensorResponse {
  uint32_t pixels = 0;
  uint32_t colours = 1;         // 1 gray, 3 colour
  std::vector<uint16_t> dark;   // per pixel, 12-bit, a multiple of 16
  std::vector<double> gain;     // per sample (pixel x colours + colour)
  // The light that reaches the sensor: below 1 so that white paper under
  // the brightest gain stays below the top level.
  double exposure = 0.75;
  double Response(uint64_t sample) const { return gain[sample] * exposure; }
};

struct SensorRange {
  uint16_t darkLow = 80;  // 12-bit
  uint16_t darkHigh = 400;
  double gainLow = 0.75;
  double gainHigh = 1.25;
};

SensorResponse MakeSensorResponse(uint32_t pixels, uint32_t colours, uint32_t seed, const SensorRange& range = {});

// One colour's line of 12-bit levels (pixels samples) as the sensor reads
// it: dark + level x gain x exposure, at most 4095.
std::vector<uint16_t> ApplySensor12(const SensorResponse& sensor, const std::vector<uint16_t>& levels,
                                    uint32_t colour = 0);
// The same at 8 bits: dark / 16 + level x gain x exposure, at most 255.
std::vector<uint8_t> ApplySensor8(const SensorResponse& sensor, const std::vector<uint8_t>& levels,
                                  uint32_t colour = 0);

// The shading files of the sensor, in the layout of a scan in plane order
// (three planes of `pixels` samples) or gray: the sample count, then one
// sample a line, CR LF.
std::string ShadingBlackFile(const SensorResponse& sensor);
std::string ShadingGainFile(const SensorResponse& sensor);

}  // namespace scansim
