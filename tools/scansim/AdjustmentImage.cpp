// Each line is made side by side from the profiles, a noise number drawn
// per sample, and packed by the raw-line encoder: cost linear in the
// image's samples, one line of work memory.
#include "tools/scansim/AdjustmentImage.h"

#include <algorithm>

namespace scansim {

namespace {

// Reads `width` bytes with the most significant first, so bytes 0x01 0x2C give 300. Nothing checks
// the range here: the caller must know that the bytes are there, and more than four would shift
// the first ones out of the result.
uint32_t BE(const Bytes& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[offset + i];
  return value;
}

constexpr size_t kWindowBytes = 35;  // through the bits per sample at byte 34
constexpr uint32_t kColorComposition = 5;

// Samples of a side's line a layout of kinds 1 and 2 needs; a shorter line
// is read without dummy pixels, as the filter falls back to.
uint32_t LayoutSamples(const SensorGeometry& sensor) { return sensor.xResolution == 600 ? 5184 : 2592; }

// A side too short for the layout loses its three dummy counts but keeps its kind, so the encoders
// still see which sensor it is.
SensorGeometry SensorFor(const AdjustmentGeometry& geometry, uint32_t sideSamples) {
  SensorGeometry sensor = SensorGeometryOf(geometry.sensorVersion, geometry.xResolution);
  if (sensor.kind != 0 && sideSamples < LayoutSamples(sensor)) sensor.left = sensor.middle = sensor.right = 0;
  return sensor;
}

// The state moves on with every noisy sample, so the value a sample gets depends on how many were
// made before it. Changing the order of the calls changes the image for a given seed.
class Noise {
 public:
  Noise(uint64_t seed, uint16_t amplitude) : m_state(seed), m_amplitude(amplitude) {}
  uint16_t Apply(uint16_t level) {
    if (m_amplitude == 0) return level;
    // splitmix64: the same numbers on every platform.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // An amplitude of 3 takes z modulo 7, 0 to 6, and moves it to -3 to 3. The cast to a signed
    // type comes before the subtraction, which would otherwise wrap around.
    const int64_t shift = static_cast<int64_t>(z % (2u * m_amplitude + 1)) - m_amplitude;
    return static_cast<uint16_t>(std::clamp<int64_t>(level + shift, 0, 0x0FFF));
  }

 private:
  uint64_t m_state;
  int64_t m_amplitude;
};

// Brings the line to exactly `sync` bytes, with zeros at the end if it is short. An empty line, as
// EncodeLine returns for a depth other than 8 or 12, becomes a line of zeros.
void Append(Bytes& image, const Bytes& line, uint64_t sync) {
  Bytes padded = line;
  padded.resize(sync, 0);
  image.insert(image.end(), padded.begin(), padded.end());
}

// Drops the low four of the 12 bits: 0xC00 becomes 0xC0.
Bytes EightBits(const std::vector<uint16_t>& samples) {
  Bytes bytes(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) bytes[i] = static_cast<uint8_t>(samples[i] >> 4);
  return bytes;
}

// One line of a side: one colour's plane, or all three colours of each
// pixel side by side.
std::vector<uint16_t> SideLine(const AdjustmentGeometry& geometry, AdjustmentLight light,
                               const AdjustmentProfiles& profiles, uint32_t side, int colour, Noise& noise) {
  std::vector<uint16_t> line;
  // A negative colour asks for three samples per pixel, in the order red, green, blue.
  if (colour >= 0) {
    line.resize(geometry.width);
    for (uint32_t x = 0; x < geometry.width; ++x) line[x] = noise.Apply(profiles.Level(light, side, colour, x));
    return line;
  }
  line.resize(size_t{geometry.width} * 3);
  for (uint32_t x = 0; x < geometry.width; ++x) {
    for (uint32_t c = 0; c < 3; ++c) line[3 * x + c] = noise.Apply(profiles.Level(light, side, c, x));
  }
  return line;
}

Bytes EncodeLine(const AdjustmentGeometry& geometry, const std::vector<uint16_t>& front,
                 const std::vector<uint16_t>& back, uint16_t dummy) {
  if (geometry.bps == 8) return geometry.duplex ? EncodeCombinedLine8(EightBits(front), EightBits(back)) : EightBits(front);
  if (geometry.bps != 12) return {};
  const uint32_t sideSamples = static_cast<uint32_t>(front.size());
  const SensorGeometry sensor = SensorFor(geometry, sideSamples);
  if (geometry.duplex) return EncodeCombinedLine(sensor, front, back, dummy);
  return geometry.color && geometry.pixelOrder ? EncodePixelOrderLine(sensor, front, dummy)
                                               : EncodeSensorLine(sensor, front, dummy);
}

}  // namespace

uint64_t AdjustmentGeometry::Sync() const {
  const uint64_t samples = uint64_t{width} * (duplex ? 2 : 1) * (color && pixelOrder ? 3 : 1);
  // Rounds up to whole bytes: 5 samples of 12 bits are 60 bits and take 8 bytes.
  return (samples * bps + 7) / 8;
}

uint64_t AdjustmentGeometry::ImageBytes() const { return Sync() * lines * (color && !pixelOrder ? 3 : 1); }

bool GeometryOfWindow(const Bytes& window, uint32_t mud, AdjustmentGeometry& geometry) {
  // The length is checked before any read, since BE does not check it, and the unit is a divisor
  // below.
  if (window.size() < kWindowBytes || mud == 0) return false;
  const uint64_t xResolution = BE(window, 10, 2);
  const uint64_t yResolution = BE(window, 12, 2);
  // The 64-bit resolution widens the product before the division: 10200 units at 300 dpi and a
  // unit of 1200 give 2550 pixels. Fractions of a pixel are dropped.
  geometry.width = static_cast<uint32_t>(BE(window, 22, 4) * xResolution / mud);
  geometry.lines = static_cast<uint32_t>(BE(window, 26, 4) * yResolution / mud);
  // Pixel order, duplex and sensor version are not set here and keep what the caller put in them.
  geometry.color = window[33] == kColorComposition;
  geometry.bps = window[34];
  geometry.xResolution = static_cast<uint32_t>(xResolution);
  return true;
}

void AdjustmentProfiles::Set(AdjustmentLight light, uint32_t side, uint32_t colour, std::vector<uint16_t> levels) {
  // Level folds its indexes in the same way, so a colour above 2 is stored and found as blue. The
  // two must change together.
  m_levels[light == AdjustmentLight::kDark ? 1 : 0][side & 1][std::min<uint32_t>(colour, 2)] = std::move(levels);
}

void AdjustmentProfiles::SetNoise(uint64_t seed, uint16_t amplitude) {
  m_seed = seed;
  m_amplitude = amplitude;
}

uint16_t AdjustmentProfiles::Level(AdjustmentLight light, uint32_t side, uint32_t colour, uint32_t position) const {
  const bool dark = light == AdjustmentLight::kDark;
  const std::vector<uint16_t>& levels = m_levels[dark ? 1 : 0][side & 1][std::min<uint32_t>(colour, 2)];
  if (levels.empty()) return dark ? kDefaultDark : kDefaultLit;
  return levels[std::min<size_t>(position, levels.size() - 1)];
}

Bytes MakeAdjustmentImage(const AdjustmentGeometry& geometry, AdjustmentLight light,
                          const AdjustmentProfiles& profiles) {
  Bytes image;
  if (geometry.width == 0 || geometry.lines == 0) return image;
  image.reserve(static_cast<size_t>(geometry.ImageBytes()));
  // One generator serves the whole image and starts from the seed again on the next call, so equal
  // arguments give equal bytes.
  Noise noise(profiles.Seed(), profiles.Amplitude());
  const uint64_t sync = geometry.Sync();
  const bool planes = geometry.color && !geometry.pixelOrder;
  const int pixelColours = geometry.color && geometry.pixelOrder ? -1 : 0;
  for (uint32_t y = 0; y < geometry.lines; ++y) {
    for (int plane = 0; plane < (planes ? 3 : 1); ++plane) {
      const int colour = planes ? plane : pixelColours;
      // The front is made before the back because both draw from the same noise.
      const std::vector<uint16_t> front = SideLine(geometry, light, profiles, 0, colour, noise);
      const std::vector<uint16_t> back =
          geometry.duplex ? SideLine(geometry, light, profiles, 1, colour, noise) : std::vector<uint16_t>{};
      Append(image, EncodeLine(geometry, front, back, profiles.DummyLevel()), sync);
    }
  }
  return image;
}

}  // namespace scansim
