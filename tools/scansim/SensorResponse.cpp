// The sensor's unevenness and its shading files. Cost: one pass per line.
#include "tools/scansim/SensorResponse.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace scansim {

// One generator serves the dark levels first and the gains after them, so changing the order of
// the draws changes the sensor a seed stands for. The standard fixes the engine's numbers but not
// the distributions' results, which may differ between standard libraries.
SensorResponse MakeSensorResponse(uint32_t pixels, uint32_t colours, uint32_t seed, const SensorRange& range) {
  SensorResponse sensor;
  sensor.pixels = pixels;
  sensor.colours = colours == 3 ? 3 : 1;
  std::mt19937 random(seed);
  // Drawn in steps of 16, so that ApplySensor8 can divide a dark level by 16 without a remainder:
  // the default 80 to 400 becomes 5 to 25 steps.
  std::uniform_int_distribution<int> darkSteps(range.darkLow / 16, range.darkHigh / 16);
  std::uniform_real_distribution<double> gains(range.gainLow, range.gainHigh);
  sensor.dark.resize(pixels);
  for (uint16_t& d : sensor.dark) d = static_cast<uint16_t>(16 * darkSteps(random));
  sensor.gain.resize(uint64_t{pixels} * sensor.colours);
  for (double& g : sensor.gain) g = gains(random);
  return sensor;
}

// `colour` must be below sensor.colours, or the index lands on a later pixel's gain. Positions
// past the sensor's pixels stay 0. Level 2000 at gain 1.0, exposure 0.75 and dark 160 reads 1500 +
// 160 = 1660.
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
  // A pixel's dark level is shared by its colours, so the same plane is repeated for each.
  for (uint32_t c = 0; c < sensor.colours; ++c) samples.insert(samples.end(), sensor.dark.begin(), sensor.dark.end());
  return SampleFile(samples);
}

std::string ShadingGainFile(const SensorResponse& sensor) {
  std::vector<uint32_t> samples;
  // Gains are stored interleaved by pixel but the file is in planes, hence colour in the outer
  // loop.
  for (uint32_t c = 0; c < sensor.colours; ++c) {
    for (uint32_t x = 0; x < sensor.pixels; ++x) {
      const double gain = sensor.Response(uint64_t{x} * sensor.colours + c);
      // The reciprocal undoes the response: 0.75 gives 4096 / 0.75, rounded to 5461. The cap takes
      // effect for responses of about 1/16 and less.
      samples.push_back(static_cast<uint32_t>(std::lround(std::min(65535.0, 4096.0 / gain))));
    }
  }
  return SampleFile(samples);
}

namespace {

// splitmix64 of a seed and a position: the same number on every platform,
// with no state between positions.
double UnitAt(uint64_t seed, uint64_t index) {
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * (index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits are what a double holds exactly; divided by 2^53 they stay below 1.
  return static_cast<double>(z >> 11) / 9007199254740992.0;  // [0, 1)
}

uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t{b[at]} << 8) | b[at + 1]; }

}  // namespace

SensorRegisters SensorRegisters::FromAdjustData(const std::vector<uint8_t>& side) {
  SensorRegisters registers;
  // The fields sit at bytes 0 to 2 (gain), 4 to 6 (offset) and 8 to 13 (power, high byte first);
  // the bytes between and after them are not read. Power bytes 01 2C give 300.
  if (side.size() < 20) return registers;
  for (uint32_t c = 0; c < 3; ++c) {
    registers.gain[c] = side[c];
    registers.offset[c] = side[4 + c];
    registers.power[c] = Be16(side, 8 + 2 * c);
  }
  return registers;
}

SensorModel::SensorModel(const SensorModelSettings& settings) : m_settings(settings) {}

double SensorModel::DarkOffsetAt(uint32_t side, uint32_t x) const {
  // Each position owns four draws: 4x for the dark offset, 4x + 1 to 4x + 3 for the three colours'
  // unevenness, so no two share a number. The doubling and the -1 turn [0, 1) into [-1, 1).
  return m_settings.darkSpread * (2.0 * UnitAt(m_settings.seeds[side & 1], 4ull * x) - 1.0);
}

double SensorModel::UnevennessAt(uint32_t side, uint32_t colour, uint32_t x) const {
  return m_settings.unevenness * (2.0 * UnitAt(m_settings.seeds[side & 1], 4ull * x + 1 + (colour % 3)) - 1.0);
}

uint16_t SensorModel::DarkLevel(const SensorRegisters& registers) const {
  const double level =
      Amplification(registers.gain[0]) * (m_settings.darkLevel - kOffsetStepLevels * registers.offset[0]);
  return static_cast<uint16_t>(std::clamp(std::floor(level), 0.0, 4095.0));
}

uint16_t SensorModel::Level(uint32_t side, uint32_t colour, uint32_t x, const SensorRegisters& registers,
                            const SensorReading& reading, bool lit, double reflectance) const {
  const uint32_t c = colour % 3;
  const double amplification = Amplification(registers.gain[c]);
  // Offset and amplification come from the requested colour's registers, even where a gray reading
  // sums several LEDs below.
  double level = amplification * (m_settings.darkLevel + DarkOffsetAt(side, x) -
                                  kOffsetStepLevels * registers.offset[c]);
  if (lit) {
    // Colour reads its own LED in its plane; gray every LED left lit.
    bool read[3] = {c == 0, c == 1, c == 2};
    // A drop-out colour wins over an emphasis colour: dropOut 2 reads green alone, emphasis 1
    // reads green and blue.
    if (!reading.colour) {
      for (uint32_t i = 0; i < 3; ++i) {
        if (reading.dropOut >= 1 && reading.dropOut <= 3) {
          read[i] = i == reading.dropOut - 1;
        } else if (reading.emphasis >= 1 && reading.emphasis <= 3) {
          read[i] = i != reading.emphasis - 1;
        } else {
          read[i] = true;
        }
      }
    }
    const double perUnit = reading.xResolution >= 600 ? 0.5 : 1.0;
    const std::vector<double>& along = m_settings.reflectance;
    if (!along.empty()) reflectance *= along[std::min<size_t>(x, along.size() - 1)];
    for (uint32_t i = 0; i < 3; ++i) {
      if (!read[i]) continue;
      // The power is that of LED i, the amplification that of colour c. At gain 0, red power 100
      // on even white adds 4.0 x 100 = 400 levels at 300 dpi.
      level += amplification * m_settings.sensitivity[i] * perUnit * (1.0 + UnevennessAt(side, i, x)) *
               registers.power[i] * reflectance;
    }
  }
  // The clamp must precede the cast, since converting a negative or too large double to uint16_t
  // is undefined.
  return static_cast<uint16_t>(std::clamp(std::floor(level), 0.0, 4095.0));
}

std::vector<uint16_t> SensorModel::Line(uint32_t side, uint32_t colour, uint32_t width,
                                        const SensorRegisters& registers, const SensorReading& reading, bool lit,
                                        double reflectance) const {
  std::vector<uint16_t> line(width);
  for (uint32_t x = 0; x < width; ++x) line[x] = Level(side, colour, x, registers, reading, lit, reflectance);
  return line;
}

}  // namespace scansim
