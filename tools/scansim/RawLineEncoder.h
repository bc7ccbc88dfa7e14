// Raw sensor lines as the scanner sends them, for the simulator's image
// streams and for tests of the band filter.
//
// The encoder is the inverse of the band filter's line arrangement: given
// the line a side should end up with, it builds the packed 12-bit line (or
// the combined front/back line) from which the filter's unpacking,
// segment placement and reversal give exactly that line. The sensor model
// is the scanner's own: three segments whose samples are interleaved in
// triples (groups of six when both sides share a line), running against
// the scan direction, with dummy pixels at their ends. Sensor kind 0
// places its segments after left, middle and right dummy counts; kinds 1
// and 2 at fixed positions at 300 and 600 dpi. Samples the filter drops
// (dummies, and positions it does not write) are encoded as `fill`.
//
// Gray lines and the plane lines of line-order colour are encoded, and a
// pixel-ordered colour line as the filter reads it: one line of all its
// samples, not turned.
#pragma once

#include <cstdint>
#include <vector>

namespace scansim {

struct SensorGeometry {
  uint32_t kind = 0;          // 0, 1 or 2
  uint32_t xResolution = 0;   // dpi
  uint32_t left = 0;          // dummy pixels
  uint32_t middle = 0;
  uint32_t right = 0;
  uint32_t Dummies() const { return left + middle + right; }
};

// Two 12-bit samples to three bytes: b0 = low byte of the even sample,
// b1 = its high nibble with the odd sample's low nibble above it, b2 = the
// odd sample's high byte. An odd count ends with two bytes.
std::vector<uint8_t> PackSamples12(const std::vector<uint16_t>& samples);

// The packed line of one side (as many samples as `line`).
std::vector<uint8_t> EncodeSensorLine(const SensorGeometry& sensor, const std::vector<uint16_t>& line,
                                      uint16_t fill = 0);

// The packed line of a pixel-ordered colour side (three samples a pixel,
// as many samples as `line`): the filter arranges its samples as one line
// and does not turn it.
std::vector<uint8_t> EncodePixelOrderLine(const SensorGeometry& sensor, const std::vector<uint16_t>& line,
                                          uint16_t fill = 0);

// The dummy pixels of a sensor version (version 2 gives kind 1, 3 kind 2,
// any other kind 0) at a resolution; none at resolutions without an entry.
SensorGeometry SensorGeometryOf(uint32_t version, uint32_t xResolution);

// The packed combined line of a sheet: front and back interleaved, twice
// the samples of one side. Both sides must be equally long.
std::vector<uint8_t> EncodeCombinedLine(const SensorGeometry& sensor, const std::vector<uint16_t>& front,
                                        const std::vector<uint16_t>& back, uint16_t fill = 0);

// The 8-bit combined line: front samples in reverse at the even bytes,
// back samples in order at the odd bytes.
std::vector<uint8_t> EncodeCombinedLine8(const std::vector<uint8_t>& front, const std::vector<uint8_t>& back);

// The positions of a side's line that the filter writes from a raw line:
// the whole line without dummies, else the line less the dummy pixels.
uint32_t ArrangedSamples(const SensorGeometry& sensor, uint32_t samples);

}  // namespace scansim
