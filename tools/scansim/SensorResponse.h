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

// ---- the sensor model of the calibration's scans ----
//
// What a side's sensor reads for colour c at position x, in 12-bit levels
// clipped to 0..4095, under the registers last sent with SET ADJUST DATA:
//   dark = A(g) x (D0 + d(x) - k x o)
//   lit  = dark + A(g) x s_c x (1 + u_c(x)) x P_c x reflectance
// with A(g) = 288.3 / (288.3 - g), k = 2.4 x 4096 / 1350 levels per offset
// step, P_c the LED power, s_c the light per power unit (half at 600 dpi).
// d and u are drawn per side from the side's seed; gray sums the LEDs the
// scan leaves lit (a drop-out colour alone, an emphasis colour's other
// two, else all three). The LED current changes nothing.
struct SensorModelSettings {
  double darkLevel = 570.0;                         // D0
  double darkSpread = 4.0;                          // d(x) within +-this
  double unevenness = 0.06;                         // u_c(x) within +-this
  double sensitivity[3] = {4.0, 3.25, 3.6};        // s_c at 300 dpi
  uint64_t seeds[2] = {0x5EED0001ull, 0x5EED0002ull};  // per side
  uint16_t noiseAmplitude = 3;                      // uniform -3..3: sigma 2
  // What the lit scans see along the line: the background strip (1.0 when
  // empty), a strip with a profile, or a page of one reflectance; positions
  // past the list take its last value.
  std::vector<double> reflectance;
};

// The registers of one side as the scanner holds them.
struct SensorRegisters {
  uint32_t gain[3] = {0, 0, 0};
  uint32_t offset[3] = {0, 0, 0};
  uint32_t power[3] = {0, 0, 0};
  // From the 20 bytes of a side of SET ADJUST DATA; zeros for fewer.
  static SensorRegisters FromAdjustData(const std::vector<uint8_t>& side);
};

// How a scan reads the side: colour in planes or one gray sum, its
// drop-out and emphasis colour codes (0 none, 1 red, 2 green, 3 blue) and
// its X resolution.
struct SensorReading {
  bool colour = false;
  uint32_t dropOut = 0;
  uint32_t emphasis = 0;
  uint32_t xResolution = 300;
};

class SensorModel {
 public:
  static constexpr double kOffsetStepLevels = 2.4 * 4096.0 / 1350.0;

  explicit SensorModel(const SensorModelSettings& settings = {});
  const SensorModelSettings& Settings() const { return m_settings; }
  static double Amplification(uint32_t gain) { return 288.3 / (288.3 - gain); }
  // The level of colour `colour` (gray: colour 0 of a gray reading) at x;
  // without light (the dark scan) the LED powers count as 0.
  uint16_t Level(uint32_t side, uint32_t colour, uint32_t x, const SensorRegisters& registers,
                 const SensorReading& reading, bool lit, double reflectance = 1.0) const;
  // A whole line of `width` positions.
  std::vector<uint16_t> Line(uint32_t side, uint32_t colour, uint32_t width, const SensorRegisters& registers,
                             const SensorReading& reading, bool lit, double reflectance = 1.0) const;
  double DarkOffsetAt(uint32_t side, uint32_t x) const;
  // The dark level without the spread along the line (red's registers).
  uint16_t DarkLevel(const SensorRegisters& registers) const;
  double UnevennessAt(uint32_t side, uint32_t colour, uint32_t x) const;

 private:
  SensorModelSettings m_settings;
};

}  // namespace scansim
