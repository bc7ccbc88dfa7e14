// Sheets as the scanner sends them, built from page images.
//
// The scanner reads a line with a contact sensor of three segments per
// side. The segments are read in parallel, so a raw line holds their
// samples interleaved: three streams for one side, six when both sides of
// a sheet share the line (stream k is samples k, k + n, k + 2n, ... of n
// streams). Each segment runs against the image: its pixels come from a
// high group of its stream down to a low one, and the groups outside that
// range are dummy pixels (sent as `fill`). Which stream serves which
// segment, and the group ranges, depend on the sensor layout (version 2
// gives layout 1, version 3 layout 2, anything else layout 0) and on the
// resolution; a side carries 2552 pixels at 300 dpi and 5104 at 600.
//
// 8-bit sheets have one side turned left to right (the first side of a
// duplex line, the only side of a simplex one); 12-bit samples are packed
// two in three bytes (low byte of the first, its high nibble with the low
// nibble of the second, the second's high byte) and not turned. This is an
// independent description of the sensor, the inverse of the preprocess
// stage's reorder, so a test of one against the other is meaningful.
//
// JPEG: a duplex sheet is one stream holding both sides' streams (which
// share their header and restart interval): the header once, then the
// restart intervals of the first and the second side alternating, one EOI.
#pragma once

#include <cstdint>
#include <vector>

namespace scansim {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<uint16_t>;

struct SheetSensor {
  uint32_t version = 0;  // the sensor version of the service data
  uint32_t dpi = 300;    // 300 or 600
};

// Pixels of a side in image order: 2552 at 300 dpi, 5104 at 600, else 0
// (no sheet is made at other resolutions).
uint32_t SidePixels(const SheetSensor& sensor);
// Samples of a raw line: one side (simplex) or both (duplex), 8 or 12 bits.
uint32_t SimplexLineSamples(const SheetSensor& sensor, uint32_t bits);
uint32_t DuplexLineSamples(const SheetSensor& sensor, uint32_t bits);

// One raw line from the side lines in image order (SidePixels samples
// each); empty for an unknown resolution or a line of another length.
Bytes EncodeSimplexLine8(const SheetSensor& sensor, const Bytes& line, uint8_t fill = 0);
Bytes EncodeSimplexLine12(const SheetSensor& sensor, const Samples& line, uint16_t fill = 0);
// A one-side 12-bit raw line of a window wider than the side, of
// `rawSamples` samples: the segments of layout 0 are counted from the
// line's own groups (rawSamples / 3), as the preprocess stage counts them,
// and `line` holds the positions they write (CountedSimplexPixels). Empty
// for another layout or a line of another length.
uint32_t CountedSimplexPixels(const SheetSensor& sensor, uint32_t rawSamples);
Bytes EncodeWideSimplexLine12(const SheetSensor& sensor, const Samples& line, uint32_t rawSamples, uint16_t fill = 0);
Bytes EncodeDuplexLine8(const SheetSensor& sensor, const Bytes& first, const Bytes& second, uint8_t fill = 0);
Bytes EncodeDuplexLine12(const SheetSensor& sensor, const Samples& first, const Samples& second, uint16_t fill = 0);

// Whole pages: each line (for line-order colour the three plane lines of
// an image line one after the other) encoded and appended; empty when a
// line cannot be encoded or the sides differ in their line count.
Bytes EncodeSimplexPage8(const SheetSensor& sensor, const std::vector<Bytes>& lines, uint8_t fill = 0);
Bytes EncodeSimplexPage12(const SheetSensor& sensor, const std::vector<Samples>& lines, uint16_t fill = 0);
Bytes EncodeDuplexPage8(const SheetSensor& sensor, const std::vector<Bytes>& first, const std::vector<Bytes>& second,
                        uint8_t fill = 0);
Bytes EncodeDuplexPage12(const SheetSensor& sensor, const std::vector<Samples>& first,
                         const std::vector<Samples>& second, uint16_t fill = 0);

// The combined stream of two side streams; empty when their headers (SOI
// to the end of the scan header) differ, one lacks a scan header or an
// EOI, or their restart-interval counts differ.
Bytes CombineJpegSides(const Bytes& first, const Bytes& second);

}  // namespace scansim
