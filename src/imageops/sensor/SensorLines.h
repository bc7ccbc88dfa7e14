// Reordering of contact-image-sensor lines into image order.
//
// The sensor reads a line in three segments per side, in parallel, so a raw
// line holds the segments' samples interleaved sample by sample: a two-side
// line is 6 streams (stream k = samples k, k + 6, k + 12, ...), a one-side
// line 3 streams. Each segment delivers its pixels backwards, and some
// segment ends carry dummy pixels. An output line is three segments, each
// one stream read from a high group down to a low group.
//
// Method: a straight per-line copy over precomputed group ranges; one pass
// per line, O(pixels), no allocation. The plain form gathers each segment
// from its stream; where the processor has byte shuffles and the segments
// read inside the line, the line is first split into its streams (16
// groups a step, 32 with 32-byte shuffles, each stream's samples already
// reversed) and each segment
// is one copy from its stream (SeparatorBenchmark). Every read is bounded
// by the raw line and every write by the output line, so a window narrower
// than the sensor, or a record that claims more than its bytes, reads and
// writes nothing outside them.
#pragma once

#include <cstdint>

#include "settings/VyrSensorDummyPixels.h"

namespace sensorlines {

// A line in memory and the bytes it holds.
struct RawLine {
  const uint8_t* data;
  uint32_t bytes;
};
struct OutputLine {
  uint8_t* data;
  uint32_t bytes;
};

// One output segment: groups `high` down to `low` of `stream`. A segment
// with high < low is empty.
struct Segment {
  uint32_t stream;
  int32_t high;
  int32_t low;
  int32_t Pixels() const { return high >= low ? high - low + 1 : 0; }
};
struct SideSegments {
  Segment segment[3];
  int32_t Pixels() const { return segment[0].Pixels() + segment[1].Pixels() + segment[2].Pixels(); }
};

// Streams of the three segments of each output.
constexpr uint32_t kDuplexStreams = 6;
constexpr uint32_t kSimplexStreams = 3;
constexpr uint32_t kFirstSideStreams[3] = {5, 2, 4};
constexpr uint32_t kSecondSideStreams[3] = {1, 3, 0};
constexpr uint32_t kSimplexSideStreams[3] = {2, 0, 1};

// The fixed 8-bit group ranges of a sensor layout at 300 or 600 dpi, for
// the given output streams; false at other resolutions (nothing is written
// then). Layouts 1 and 2 read other ranges for sensor version 3.
bool FixedRanges8(uint32_t layout, uint32_t sensorVersion, uint32_t dpi, const uint32_t (&streams)[3],
                  SideSegments& ranges);

// Ranges from the dummy counts: segment 1 groups G - right - 1 .. 0,
// segment 2 G - middle - 1 .. 0, segment 3 G - 1 .. left.
SideSegments CountedRanges(int32_t groups, const VYRDUMMYPIXELS& dummy, const uint32_t (&streams)[3]);

// The one-side 12-bit ranges of layouts 1 and 2, fixed whatever the
// version; false at other resolutions.
bool FixedSimplexRanges12(uint32_t dpi, SideSegments& ranges);

// True when every group of every segment (as far as `room` output places
// reach) lies inside a raw line of `samples` samples: the copy then writes
// each of its places, from position 0 up to the count it answers.
bool ReadsInsideLine(const SideSegments& ranges, uint32_t streamCount, uint64_t samples, uint32_t room);
// The output places the segments fill in a line of `room` places.
uint32_t PlacesInLine(const SideSegments& ranges, uint32_t room);

// Writes the segments of 8-bit samples to `out` from position 0; answers
// the bytes written. Groups outside the raw line are skipped, writing stops
// at the output's end. A one-side line whose segments read inside it is
// first split into its streams (each read backwards, in one pass over the
// line), and each segment is then one copy; any other line is gathered
// segment by segment (CopySegmentsByGather).
uint32_t CopySegments8(RawLine raw, uint32_t streamCount, const SideSegments& ranges, OutputLine out);
uint32_t CopySegmentsByGather(RawLine raw, uint32_t streamCount, const SideSegments& ranges, OutputLine out);
// Both sides of a two-side line: the second side's segments to
// `secondOut`, the first's to `firstOut`, as two CopySegments8 calls would,
// with one pass over the line into its six streams when both read inside
// it. Answers the bytes written to the first.
uint32_t CopyBothSides8(RawLine raw, const SideSegments& first, OutputLine firstOut, const SideSegments& second,
                        OutputLine secondOut);
// The same for 16-bit samples taken from `samples` (count of them).
uint32_t CopySegments16(const uint16_t* samples, uint32_t count, uint32_t streamCount, const SideSegments& ranges,
                        OutputLine out);

// Unpacks `count` packed 12-bit samples (two in three bytes: b0 + 256 x
// (b1 & 0Fh), then (b1 >> 4) + 16 x b2) into 16-bit words, unscaled. A
// final odd sample uses b0 and b1 only; samples beyond the raw bytes are 0.
void Unpack12(RawLine raw, uint32_t count, uint16_t* samples);

// Reverses the first `count` bytes of the line (none for a count below 1,
// at most the line's bytes).
void MirrorBytes(OutputLine line, int64_t count);

}  // namespace sensorlines
