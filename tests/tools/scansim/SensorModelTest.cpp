// The simulator's sensor model: the dark level under the offset and gain,
// the light of the LEDs a reading takes, the sensor's seeded unevenness and
// the registers read from SET ADJUST DATA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/scansim/SensorResponse.h"

namespace {

using scansim::SensorModel;
using scansim::SensorReading;
using scansim::SensorRegisters;

// One gain and one offset go to the three colours alike, while the LED powers stay separate, so a
// test can light colours independently.
SensorRegisters Registers(uint32_t gain, uint32_t offset, uint32_t r, uint32_t g, uint32_t b) {
  SensorRegisters registers;
  for (uint32_t c = 0; c < 3; ++c) {
    registers.gain[c] = gain;
    registers.offset[c] = offset;
  }
  registers.power[0] = r, registers.power[1] = g, registers.power[2] = b;
  return registers;
}

TEST(SensorModel, TheDarkLevelFollowsOffsetAndGain) {
  const SensorModel model;
  const SensorReading gray;
  for (uint32_t x : {0u, 17u, 2000u}) {
    const double d = model.DarkOffsetAt(0, x);
    EXPECT_LE(std::abs(d), 4.0);
    // Each offset step takes kOffsetStepLevels off the base of 570, and d is this pixel's own
    // deviation from that base, at most 4 levels either way. The sum stays a double here because
    // the gain multiplies it before the floor.
    const double dark = 570 + d - SensorModel::kOffsetStepLevels * 30;
    EXPECT_EQ(model.Level(0, 0, x, Registers(0, 30, 0, 0, 0), gray, false), static_cast<uint16_t>(std::floor(dark)));
    // A gain of 96 amplifies by 288.3 / 192.3; the LED powers do not light a dark scan.
    EXPECT_EQ(model.Level(0, 0, x, Registers(96, 30, 500, 500, 500), gray, false),
              static_cast<uint16_t>(std::floor(dark * 288.3 / (288.3 - 96))));
  }
  // Offset 255 pushes the sum below zero, which an unsigned level could not hold without wrapping.
  EXPECT_EQ(model.Level(0, 0, 5, Registers(0, 255, 0, 0, 0), gray, false), 0) << "clipped at 0";
  EXPECT_EQ(model.Level(0, 0, 5, Registers(0, 0, 8191, 8191, 8191), gray, true), 4095) << "clipped at 4095";
}

TEST(SensorModel, AReadingTakesTheLedsItLeavesLit) {
  const SensorModel model;
  const SensorRegisters registers = Registers(0, 60, 100, 100, 100);
  const uint32_t x = 123;
  const uint16_t dark = model.Level(0, 0, x, registers, SensorReading{}, false);
  // The factor 100 repeats the LED power given to Registers above, so the two must change
  // together. The unevenness is a relative deviation, which is why it is added to 1.
  auto light = [&](uint32_t c) { return 100 * model.Settings().sensitivity[c] * (1 + model.UnevennessAt(0, c, x)); };
  struct Case {
    const char* name;
    SensorReading reading;
    uint32_t colour;
    double lit;
  };
  // A reading lists the colour flag, the drop-out, the emphasis and the resolution. Drop-out and
  // emphasis count colours from 1, with 0 for none, whereas light() and the colour argument count
  // from 0: drop-out 2 is light(1).
  const Case cases[] = {
      {"colour: green in its plane", SensorReading{true, 0, 0, 300}, 1, light(1)},
      {"gray: all three", SensorReading{false, 0, 0, 300}, 0, light(0) + light(1) + light(2)},
      {"gray, drop-out green: green alone", SensorReading{false, 2, 0, 300}, 0, light(1)},
      {"gray, emphasis red: the other two", SensorReading{false, 0, 1, 300}, 0, light(1) + light(2)},
      {"600 dpi: half the light", SensorReading{true, 0, 0, 600}, 2, light(2) / 2},
  };
  for (const Case& c : cases) {
    // Gain 0 makes the amplification 288.3 / 288.3 = 1, so dark level and light simply add up. The
    // floor comes after the addition, since flooring the parts separately could lose a level.
    const double expected = std::floor(570 + model.DarkOffsetAt(0, x) - SensorModel::kOffsetStepLevels * 60 + c.lit);
    EXPECT_EQ(model.Level(0, c.colour, x, registers, c.reading, true), static_cast<uint16_t>(expected)) << c.name;
    EXPECT_GT(model.Level(0, c.colour, x, registers, c.reading, true), dark) << c.name;
  }
}

TEST(SensorModel, EachSideHasItsOwnSeededSensorWithinItsSpread) {
  const SensorModel model;
  // A second model built the same way shows that the unevenness depends on the seed and not on the
  // instance.
  const SensorModel again;
  std::vector<double> front, back;
  for (uint32_t x = 0; x < 2000; ++x) {
    front.push_back(model.UnevennessAt(0, 0, x));
    back.push_back(model.UnevennessAt(1, 0, x));
    EXPECT_EQ(model.UnevennessAt(0, 0, x), again.UnevennessAt(0, 0, x)) << "the same seed, the same sensor";
  }
  EXPECT_NE(front, back);
  const auto [low, high] = std::minmax_element(front.begin(), front.end());
  EXPECT_GE(*low, -0.06);
  EXPECT_LE(*high, 0.06);
  // The bounds above would also hold for a sensor with no unevenness at all, so the extremes of
  // 2000 pixels must also pass 0.05.
  EXPECT_LT(*low, -0.05) << "the spread is used";
  EXPECT_GT(*high, 0.05);
}

TEST(SensorModel, RegistersComeFromASideOfSetAdjustData) {
  std::vector<uint8_t> side(20, 0);
  // Gains lie at bytes 0 to 2 and offsets at 4 to 6, with bytes 3 and 7 left zero. From byte 8 the
  // powers follow as two bytes each, high byte first: 0x02, 0x4F gives 0x24F.
  side[0] = 40, side[1] = 41, side[2] = 42, side[4] = 60, side[5] = 61, side[6] = 62;
  side[8] = 0x02, side[9] = 0x4F, side[10] = 0x1F, side[11] = 0xFF, side[12] = 0x00, side[13] = 0x05;
  const SensorRegisters registers = SensorRegisters::FromAdjustData(side);
  EXPECT_EQ(registers.gain[2], 42u);
  EXPECT_EQ(registers.offset[1], 61u);
  EXPECT_EQ(registers.power[0], 0x24Fu);
  EXPECT_EQ(registers.power[1], 8191u);
  EXPECT_EQ(registers.power[2], 5u);
  EXPECT_EQ(SensorRegisters::FromAdjustData({1, 2, 3}).gain[0], 0u) << "too short: zeros";
}

}  // namespace
