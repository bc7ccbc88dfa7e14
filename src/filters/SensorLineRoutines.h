// Line routines of the contact sensor: unpacking 12-bit samples and
// putting the sensor's segments into scan order, for one side or for both
// sides of a combined line.
//
// Method. The sensor delivers each line as 12-bit samples packed two to
// three bytes: sample k lies in the triple at byte 3 x (k / 2), even k as
// b0 + (b1 & 0Fh) x 256, odd k as (b1 >> 4) + b2 x 16. Its three segments
// are interleaved sample by sample (triples of one side, groups of six when
// front and back share the line), each segment runs against the scan
// direction, and dummy pixels sit at the segment ends. A routine unpacks
// the line once into a work buffer and then copies each segment, from its
// start position downward, with plain indexed loops: O(samples) per line,
// no per-pixel calls.
//
// Sensor kinds 1 and 2 place their segments at fixed positions (up to 2551
// at 300 dpi, 5103 at 600 dpi). Those routines answer false, writing
// nothing, when the source line holds fewer samples than the layout reads
// or the destination fewer positions than it writes; the caller then
// unpacks the line plainly. The kind-0 routines bound every segment by
// what the source and destination hold, so a line narrower than its dummy
// pixels writes nothing.
#pragma once

#include <cstdint>

namespace sensorline {

// The segment layout of sensor kinds 1 and 2 at one resolution.
struct SegmentLayout {
  uint32_t startA;
  uint32_t startB;
  uint32_t startC;
  uint32_t head;  // triples (groups) with A and C samples only
  uint32_t body;  // triples with A, B and C
  uint32_t tail;  // triples with A and B only
  uint32_t Triples() const { return head + body + tail; }
  // One past the highest position written.
  uint32_t Positions() const { return startB + 1; }
};

// The layout of a sensor kind (2 uses its own columns, every other kind
// those of kind 1) at 300 or 600 dpi; false at any other resolution.
bool GetSegmentLayout(uint32_t sensorKind, uint32_t xResolution, SegmentLayout& layout);

// Bytes that hold n packed samples.
constexpr uint64_t PackedBytes(uint64_t samples) { return (samples * 3 + 1) / 2; }

void Unpack12BitLine(uint16_t* destination, const uint8_t* source, uint32_t n);
// Destination i gets sample n - 1 - i.
void Unpack12BitLineReversed(uint16_t* destination, const uint8_t* source, uint16_t* work, uint32_t n);
// One side, sensor kind 0: the three segments written downward from
// position n - left - middle - right - 1, at most `capacity` positions.
void ArrangeSensorLineKind0(uint16_t* destination, uint32_t capacity, const uint8_t* source, uint16_t* work, uint32_t n,
                            uint32_t left, uint32_t middle, uint32_t right);
// One side, sensor kinds 1 and 2; see the note above.
bool ArrangeSensorLineByResolution(uint16_t* destination, uint32_t capacity, const uint8_t* source, uint16_t* work,
                                   uint32_t n, uint32_t sensorKind, uint32_t xResolution);
// Both sides without dummy pixels: even samples to the first line in
// reverse, odd samples to the second in order; n / 2 each.
void SeparateSensorLine(uint16_t* first, uint16_t* second, const uint8_t* source, uint16_t* work, uint32_t n);
// Both sides, sensor kind 0, groups of six; each line written downward
// from n / 2 - left - middle - right - 1, at most `capacity` positions.
void SeparateSensorLineKind0(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                             uint16_t* work, uint32_t n, uint32_t left, uint32_t middle, uint32_t right);
// Both sides, sensor kinds 1 and 2, groups of six; see the note above.
bool SeparateSensorLineByResolution(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                                    uint16_t* work, uint32_t n, uint32_t sensorKind, uint32_t xResolution);
// Reverses the first `count` samples of a line in place.
void ReverseSamples(uint16_t* line, uint32_t count);

// ---- fast forms of the two-sided routines ----
//
// Side separation runs them on every line of a page. Each decodes the
// samples it places straight from the packed bytes (no work buffer), puts
// the front line's samples at their turned positions while placing them,
// and writes every position of both lines (`capacity` samples each), 0
// where the reference leaves a line as created. So a line is the reference
// routine's, followed on the front by ReverseSamples(first, turned), on
// lines that start out zero; the destination may hold anything before.
// `turned` is the arranged part of the line, the side's samples less the
// dummies.
void SeparateSensorLineFast(uint16_t* first, uint16_t* second, const uint8_t* source, uint32_t n);
// Kind 0 turns the whole arranged part, capacity less the dummies.
void SeparateSensorLineKind0Fast(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                                 uint32_t n, uint32_t left, uint32_t middle, uint32_t right);
bool SeparateSensorLineByResolutionFast(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                                        uint32_t n, uint32_t sensorKind, uint32_t xResolution, uint32_t turned);

}  // namespace sensorline
