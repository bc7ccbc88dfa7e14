// The images of the calibration's adjustment scans, as the scanner sends
// them after SCAN with window id 255 (dark, without light) or 254 (lit):
// the geometry of the window last set, the levels of a profile set per
// light, side, colour and position, and seeded noise on every sample.
//
// The bytes are laid out as the band filter reads a scan: 12-bit samples
// packed and in the sensor's order (RawLineEncoder.h), colour in line order
// through the feeder and in pixel order on the platen, both sides of a
// duplex scan side by side in one line; 8-bit samples as the top eight bits
// of the level, a duplex line in the combined 8-bit order.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scansim/RawLineEncoder.h"

namespace scansim {

using Bytes = std::vector<uint8_t>;

enum class AdjustmentLight : uint8_t { kLit = 254, kDark = 255 };

struct AdjustmentGeometry {
  uint32_t width = 0;  // pixels of one side
  uint32_t lines = 0;
  uint32_t bps = 12;
  bool color = false;
  bool pixelOrder = false;  // colour read on the platen
  bool duplex = false;
  uint32_t sensorVersion = 0;
  uint32_t xResolution = 0;

  // Bytes of one line of the image (of one plane for line-order colour).
  uint64_t Sync() const;
  uint64_t ImageBytes() const;
};

// The geometry of SET WINDOW data at a measurement unit: width and length
// times the window's resolutions over the unit, the window's composition
// and bits. False for data too short to hold them or a unit of 0.
bool GeometryOfWindow(const Bytes& window, uint32_t mud, AdjustmentGeometry& geometry);

class AdjustmentProfiles {
 public:
  static constexpr uint16_t kDefaultDark = 0x100;
  static constexpr uint16_t kDefaultLit = 0xC00;

  // The 12-bit levels along a side's line for a colour (0 red, 1 green,
  // 2 blue; one-sample images read colour 0). Positions past the profile
  // take its last level; without a profile the default of the light.
  void Set(AdjustmentLight light, uint32_t side, uint32_t colour, std::vector<uint16_t> levels);
  // Every sample moves by a number from -amplitude to amplitude, drawn
  // from a generator started with the seed for every image.
  void SetNoise(uint64_t seed, uint16_t amplitude);
  uint16_t Level(AdjustmentLight light, uint32_t side, uint32_t colour, uint32_t position) const;
  // The level the sensor's dummy pixels read (0 unless set).
  void SetDummyLevel(uint16_t level) { m_dummyLevel = level; }
  uint16_t DummyLevel() const { return m_dummyLevel; }
  uint64_t Seed() const { return m_seed; }
  uint16_t Amplitude() const { return m_amplitude; }

 private:
  std::vector<uint16_t> m_levels[2][2][3];
  uint64_t m_seed = 0;
  uint16_t m_amplitude = 0;
  uint16_t m_dummyLevel = 0;
};

Bytes MakeAdjustmentImage(const AdjustmentGeometry& geometry, AdjustmentLight light,
                          const AdjustmentProfiles& profiles);

}  // namespace scansim
