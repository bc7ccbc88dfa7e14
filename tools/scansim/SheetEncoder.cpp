/*
 * Builds the raw data a scanner would deliver from the finished pixels of one or two sides. Sensor
 * version, resolution and bit depth select a layout of three segments, and each segment is written
 * backwards into one of the interleaved streams of a raw line that was first filled with `fill`,
 * so positions no segment covers keep that value. 12-bit lines are packed only after the samples
 * are placed, and pages are encoded lines appended in order. A separate part merges the JPEG
 * streams of two sides by alternating their restart intervals. Failure is reported as an empty
 * result or a count of 0.
 */
#include "tools/scansim/SheetEncoder.h"

#include <algorithm>
#include <cstddef>

#include "tools/scansim/RawLineEncoder.h"

namespace scansim {

namespace {

// One output segment of a side: groups `high` down to `low` of `stream`.
struct Segment {
  uint32_t stream;
  // Both ends are inclusive, so a segment holds high - low + 1 samples.
  uint32_t high;
  uint32_t low;
};
// The segments' lengths must add up to the side's pixels, because PlaceSide takes one pixel for
// each group it visits and does not check the line's length.
struct SideLayout {
  uint32_t groups = 0;  // samples per stream of the raw line
  Segment segment[3] = {};
};

constexpr uint32_t kDuplexStreams = 6;
constexpr uint32_t kSimplexStreams = 3;
// Entry i is the stream of output segment i. The two duplex tables together use each of the
// streams 0 to 5 once, which lets both sides share a raw line without overwriting each other.
constexpr uint32_t kFirstSideStreams[3] = {5, 2, 4};
constexpr uint32_t kSecondSideStreams[3] = {1, 3, 0};
constexpr uint32_t kSimplexStreamsOrder[3] = {2, 0, 1};

// Version 2 is layout 1 and version 3 is layout 2; other versions fall back to layout 0.
uint32_t LayoutOf(uint32_t version) { return version == 2 ? 1 : version == 3 ? 2 : 0; }

bool IsKnownResolution(uint32_t dpi) { return dpi == 300 || dpi == 600; }

SideLayout WithStreams(uint32_t groups, const uint32_t (&high)[3], const uint32_t (&low)[3],
                       const uint32_t (&streams)[3]) {
  SideLayout layout;
  layout.groups = groups;
  for (int i = 0; i < 3; ++i) layout.segment[i] = {streams[i], high[i], low[i]};
  return layout;
}

// The segments read from the dummy counts: segment 1 loses the right
// dummies, segment 2 the middle ones, segment 3 starts after the left ones.
SideLayout CountedLayout(const SheetSensor& sensor, const uint32_t (&streams)[3]) {
  const SensorGeometry dummies = SensorGeometryOf(sensor.version, sensor.dpi);
  // A raw line carries the dummies besides the pixels, spread evenly over the three streams of the
  // side.
  const uint32_t groups = (SidePixels(sensor) + dummies.Dummies()) / 3;
  const uint32_t high[3] = {groups - dummies.right - 1, groups - dummies.middle - 1, groups - 1};
  const uint32_t low[3] = {0, 0, dummies.left};
  return WithStreams(groups, high, low, streams);
}

// The same counted from a raw line's own groups.
SideLayout CountedLayoutOf(const SheetSensor& sensor, uint32_t groups, const uint32_t (&streams)[3]) {
  const SensorGeometry dummies = SensorGeometryOf(sensor.version, sensor.dpi);
  // `groups` must exceed each dummy count or these unsigned differences wrap; CountedSimplexPixels
  // refuses such lines beforehand.
  const uint32_t high[3] = {groups - dummies.right - 1, groups - dummies.middle - 1, groups - 1};
  const uint32_t low[3] = {0, 0, dummies.left};
  return WithStreams(groups, high, low, streams);
}

// The fixed 8-bit ranges of the sensor layouts.
SideLayout FixedLayout8(const SheetSensor& sensor, const uint32_t (&streams)[3]) {
  const bool fine = sensor.dpi == 600;
  const uint32_t layout = LayoutOf(sensor.version);
  if (layout == 0) {
    // At 300 dpi the segments take 925 + 702 + 925 = 2552 pixels out of 936 x 3 = 2808 samples;
    // the other 256 keep the fill. Changing one bound means rebalancing the others to keep the
    // sum.
    const uint32_t high[3] = {fine ? 1849u : 924u, fine ? 1403u : 701u, fine ? 1871u : 935u};
    const uint32_t low[3] = {0, 0, fine ? 22u : 11u};
    return WithStreams(fine ? 1872 : 936, high, low, streams);
  }
  if (sensor.version == 3) {
    // Here the first segment alone is shorter: 824 + 864 + 864 = 2552, or 1648 + 1728 + 1728 =
    // 5104 at 600 dpi.
    const uint32_t high[3] = {fine ? 1647u : 823u, fine ? 1727u : 863u, fine ? 1727u : 863u};
    const uint32_t low[3] = {0, 0, 0};
    return WithStreams(fine ? 1728 : 864, high, low, streams);
  }
  // Version 2 is what remains: 837 + 864 + 851 = 2552 at 300 dpi.
  const uint32_t high[3] = {fine ? 1673u : 836u, fine ? 1727u : 863u, fine ? 1727u : 863u};
  const uint32_t low[3] = {0, 0, fine ? 26u : 13u};
  return WithStreams(fine ? 1728 : 864, high, low, streams);
}

// The one-side 12-bit ranges of layouts 1 and 2, whatever the version.
SideLayout FixedSimplexLayout12(const SheetSensor& sensor) {
  const bool fine = sensor.dpi == 600;
  // Groups below 62 are skipped in all three streams. The segments hold 844 + 864 + 844 = 2552
  // pixels at 300 dpi and 1688 + 1728 + 1688 = 5104 at 600.
  const uint32_t high[3] = {fine ? 1749u : 905u, fine ? 1789u : 925u, fine ? 1789u : 925u};
  const uint32_t low[3] = {62, 62, fine ? 102u : 82u};
  return WithStreams(fine ? 1790 : 926, high, low, kSimplexStreamsOrder);
}

SideLayout SimplexLayout(const SheetSensor& sensor, uint32_t bits) {
  if (bits == 8) return FixedLayout8(sensor, kSimplexStreamsOrder);
  // Only layout 0 counts its one-side 12-bit segments from the dummies.
  return LayoutOf(sensor.version) == 0 ? CountedLayout(sensor, kSimplexStreamsOrder) : FixedSimplexLayout12(sensor);
}

SideLayout DuplexLayout(const SheetSensor& sensor, uint32_t bits, bool first) {
  const uint32_t(&streams)[3] = first ? kFirstSideStreams : kSecondSideStreams;
  // Unlike the one-side case, 12-bit duplex lines are counted from the dummies for every version.
  return bits == 8 ? FixedLayout8(sensor, streams) : CountedLayout(sensor, streams);
}

// Places a side's line into the raw samples: output position p, counted
// over the segments in order, comes from group high, high - 1, ... of the
// segment's stream.
template <class Sample>
void PlaceSide(const SideLayout& layout, uint32_t streams, const std::vector<Sample>& line, bool turned,
               std::vector<Sample>& raw) {
  std::vector<Sample> placed = line;
  // Turning works on the copy, so output position 0 then takes the line's last pixel.
  if (turned) std::reverse(placed.begin(), placed.end());
  size_t position = 0;
  for (const Segment& segment : layout.segment) {
    // The counter is signed because `low` may be 0: an unsigned one would wrap after group 0 and
    // the loop would not end.
    for (int64_t group = segment.high; group >= static_cast<int64_t>(segment.low); --group) {
      // For a one-side 8-bit line of layout 0 at 300 dpi, position 0 goes to group 924 of stream
      // 2, raw[2774], and position 925 opens the second segment at group 701 of stream 0,
      // raw[2103].
      raw[static_cast<size_t>(group) * streams + segment.stream] = placed[position++];
    }
  }
}

// One line that fails to encode discards the whole page. A page without lines is empty too, so a
// caller cannot tell the two apart by the result.
template <class Page, class Encode>
Bytes EncodePage(const std::vector<Page>& lines, Encode encode) {
  Bytes page;
  for (const Page& line : lines) {
    const Bytes raw = encode(line);
    if (raw.empty()) return {};
    page.insert(page.end(), raw.begin(), raw.end());
  }
  return page;
}

}  // namespace

// The 0 for an unknown resolution is how the functions below recognise a sensor they cannot
// encode.
uint32_t SidePixels(const SheetSensor& sensor) {
  if (!IsKnownResolution(sensor.dpi)) return 0;
  return sensor.dpi == 600 ? 5104 : 2552;
}

uint32_t SimplexLineSamples(const SheetSensor& sensor, uint32_t bits) {
  if (SidePixels(sensor) == 0 || (bits != 8 && bits != 12)) return 0;
  return kSimplexStreams * SimplexLayout(sensor, bits).groups;
}

uint32_t DuplexLineSamples(const SheetSensor& sensor, uint32_t bits) {
  if (SidePixels(sensor) == 0 || (bits != 8 && bits != 12)) return 0;
  // Both sides of a line have the same number of groups, so asking for the first is enough. Layout
  // 0 at 300 dpi and 8 bits gives 6 x 936 = 5616.
  return kDuplexStreams * DuplexLayout(sensor, bits, true).groups;
}

Bytes EncodeSimplexLine8(const SheetSensor& sensor, const Bytes& line, uint8_t fill) {
  if (SidePixels(sensor) == 0 || line.size() != SidePixels(sensor)) return {};
  Bytes raw(SimplexLineSamples(sensor, 8), fill);
  // 8-bit one-side lines are laid in turned, 12-bit ones are not.
  PlaceSide(SimplexLayout(sensor, 8), kSimplexStreams, line, true, raw);
  return raw;
}

Bytes EncodeSimplexLine12(const SheetSensor& sensor, const Samples& line, uint16_t fill) {
  if (SidePixels(sensor) == 0 || line.size() != SidePixels(sensor)) return {};
  Samples raw(SimplexLineSamples(sensor, 12), fill);
  PlaceSide(SimplexLayout(sensor, 12), kSimplexStreams, line, false, raw);
  // PlaceSide addresses whole samples, so packing has to come last.
  return PackSamples12(raw);
}

// Gives the line length EncodeWideSimplexLine12 demands for a raw line of this size. Only layout 0
// is served, and each stream must be longer than each dummy count, which keeps the segment bounds
// from wrapping.
uint32_t CountedSimplexPixels(const SheetSensor& sensor, uint32_t rawSamples) {
  const SensorGeometry dummies = SensorGeometryOf(sensor.version, sensor.dpi);
  const uint32_t groups = rawSamples / kSimplexStreams;
  if (LayoutOf(sensor.version) != 0 || SidePixels(sensor) == 0 || groups <= dummies.right || groups <= dummies.middle ||
      groups <= dummies.left)
    return 0;
  return kSimplexStreams * groups - dummies.Dummies();
}

Bytes EncodeWideSimplexLine12(const SheetSensor& sensor, const Samples& line, uint32_t rawSamples, uint16_t fill) {
  const uint32_t pixels = CountedSimplexPixels(sensor, rawSamples);
  if (pixels == 0 || line.size() != pixels) return {};
  // Sized by the caller's count, not by whole groups: of 2810 samples, 936 groups use 2808 and the
  // last two keep the fill.
  Samples raw(rawSamples, fill);
  PlaceSide(CountedLayoutOf(sensor, rawSamples / kSimplexStreams, kSimplexStreamsOrder), kSimplexStreams, line, false,
            raw);
  return PackSamples12(raw);
}

Bytes EncodeDuplexLine8(const SheetSensor& sensor, const Bytes& first, const Bytes& second, uint8_t fill) {
  const uint32_t pixels = SidePixels(sensor);
  if (pixels == 0 || first.size() != pixels || second.size() != pixels) return {};
  Bytes raw(DuplexLineSamples(sensor, 8), fill);
  // In 8 bits the first side is turned and the second is not; the 12-bit encoder turns neither.
  // The sides use separate streams, so the order of the two calls does not matter.
  PlaceSide(DuplexLayout(sensor, 8, true), kDuplexStreams, first, true, raw);
  PlaceSide(DuplexLayout(sensor, 8, false), kDuplexStreams, second, false, raw);
  return raw;
}

Bytes EncodeDuplexLine12(const SheetSensor& sensor, const Samples& first, const Samples& second, uint16_t fill) {
  const uint32_t pixels = SidePixels(sensor);
  if (pixels == 0 || first.size() != pixels || second.size() != pixels) return {};
  Samples raw(DuplexLineSamples(sensor, 12), fill);
  PlaceSide(DuplexLayout(sensor, 12, true), kDuplexStreams, first, false, raw);
  PlaceSide(DuplexLayout(sensor, 12, false), kDuplexStreams, second, false, raw);
  return PackSamples12(raw);
}

Bytes EncodeSimplexPage8(const SheetSensor& sensor, const std::vector<Bytes>& lines, uint8_t fill) {
  return EncodePage(lines, [&](const Bytes& line) { return EncodeSimplexLine8(sensor, line, fill); });
}

Bytes EncodeSimplexPage12(const SheetSensor& sensor, const std::vector<Samples>& lines, uint16_t fill) {
  return EncodePage(lines, [&](const Samples& line) { return EncodeSimplexLine12(sensor, line, fill); });
}

Bytes EncodeDuplexPage8(const SheetSensor& sensor, const std::vector<Bytes>& first, const std::vector<Bytes>& second,
                        uint8_t fill) {
  // Lines are paired by index, so sides of different height are refused rather than padded.
  if (first.size() != second.size()) return {};
  Bytes page;
  for (size_t i = 0; i < first.size(); ++i) {
    const Bytes raw = EncodeDuplexLine8(sensor, first[i], second[i], fill);
    if (raw.empty()) return {};
    page.insert(page.end(), raw.begin(), raw.end());
  }
  return page;
}

Bytes EncodeDuplexPage12(const SheetSensor& sensor, const std::vector<Samples>& first,
                         const std::vector<Samples>& second, uint16_t fill) {
  if (first.size() != second.size()) return {};
  Bytes page;
  for (size_t i = 0; i < first.size(); ++i) {
    const Bytes raw = EncodeDuplexLine12(sensor, first[i], second[i], fill);
    if (raw.empty()) return {};
    page.insert(page.end(), raw.begin(), raw.end());
  }
  return page;
}

// ---------------------------------------------------------------- JPEG

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;

// Markers followed by a segment with a 16-bit length.
bool StartsSegment(uint8_t code) {
  // Codes outside these ranges, such as the restart markers and the image start and end in D0 to
  // D9, carry no length and are stepped over as two bytes.
  return (code >= 0xC0 && code <= 0xC7) || (code >= 0xC9 && code <= 0xCF) || (code >= 0xDA && code <= 0xDF) ||
         (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

// A stream cut into its header (SOI to the end of the scan header) and its
// restart intervals; false when it has no scan header or no EOI.
struct JpegParts {
  Bytes header;
  // The coded data between restart markers, without the markers themselves.
  std::vector<Bytes> intervals;
};

// `parts` may be partly filled when this returns false, so it is to be used only on true.
bool SplitJpeg(const Bytes& stream, JpegParts& parts) {
  if (stream.size() < 4 || stream[0] != kMarker || stream[1] != kStartOfImage) return false;
  size_t at = 2;
  bool scan = false;
  while (!scan) {
    if (at + 1 >= stream.size() || stream[at] != kMarker) return false;
    const uint8_t code = stream[at + 1];
    if (!StartsSegment(code)) {
      at += 2;
      continue;
    }
    if (at + 3 >= stream.size()) return false;
    const size_t length = size_t{stream[at + 2]} << 8 | stream[at + 3];
    // The length counts its own two bytes but not the marker: 00 11 is 17, and the position moves
    // on by 19.
    at += 2 + length;
    // Checked before the header is copied, since a segment length may point past the end of the
    // stream.
    if (at > stream.size()) return false;
    scan = code == kStartOfScan;
  }
  parts.header.assign(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(at));
  // Starting with one interval gives a stream without restart markers a single interval.
  parts.intervals.assign(1, Bytes());
  for (; at < stream.size(); ++at) {
    const uint8_t byte = stream[at];
    // In coded data an FF byte is followed by a stuffed 00, which matches neither test, so both
    // bytes are copied as data.
    if (byte == kMarker && at + 1 < stream.size()) {
      const uint8_t code = stream[at + 1];
      if (code == kEndOfImage) return true;
      if (code >= kFirstRestart && code <= kLastRestart) {
        parts.intervals.emplace_back();
        ++at;
        continue;
      }
    }
    parts.intervals.back().push_back(byte);
  }
  return false;
}

}  // namespace

Bytes CombineJpegSides(const Bytes& first, const Bytes& second) {
  JpegParts a, b;
  if (!SplitJpeg(first, a) || !SplitJpeg(second, b)) return {};
  // One header has to serve both sides, so the headers must match byte for byte, and each interval
  // needs its partner.
  if (a.header != b.header || a.intervals.size() != b.intervals.size()) return {};
  Bytes combined = a.header;
  uint32_t restart = 0;
  const auto putRestart = [&combined, &restart] {
    combined.push_back(kMarker);
    // The sides' own restart numbers were dropped in the split, and JPEG wants them to run from 0
    // to 7 in a circle, so the merged stream is numbered afresh: the ninth marker is D0 again.
    combined.push_back(static_cast<uint8_t>(kFirstRestart + restart++ % 8));
  };
  // Two intervals a side come out as a0 RST0 b0 RST1 a1 RST2 b1, with no restart marker before the
  // first or after the last.
  for (size_t i = 0; i < a.intervals.size(); ++i) {
    if (i > 0) putRestart();
    combined.insert(combined.end(), a.intervals[i].begin(), a.intervals[i].end());
    putRestart();
    combined.insert(combined.end(), b.intervals[i].begin(), b.intervals[i].end());
  }
  combined.push_back(kMarker);
  combined.push_back(kEndOfImage);
  return combined;
}

}  // namespace scansim
