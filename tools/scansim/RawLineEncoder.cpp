/*
 * Builds packed raw lines by working backwards from the finished line. The arranged part is first
 * reversed where the filter will turn it, then its samples are dealt from high positions to low
 * into every third raw slot, or every sixth when two sides share the line, and the result is
 * packed to 12 bits. The geometry picks the path: no dummies means a plain reversal, kinds 1 and 2
 * use fixed segment starts, and the rest use the dummy counts. Raw lines start out filled with the
 * fill value, so slots that get no sample keep it.
 */
#include "tools/scansim/RawLineEncoder.h"

#include <algorithm>
#include <cstddef>

namespace scansim {

namespace {

// Where the segments of kinds 1 and 2 start, and how many leading triples
// lack a middle sample (head) and how many trailing ones a last sample
// (tail), at 300 and 600 dpi.
struct Layout {
  // The three segments tile the arranged part without gap or overlap. For kind 1 at 300 dpi there
  // are 13 + 824 + 27 = 864 triples: A covers 1700 down to 837, B 2551 down to 1701 and C 836 down
  // to 0. That is 2552 samples, or 2592 less the 40 dummies, so a change to one number needs
  // matching changes in the others.
  int64_t startA, startB, startC;
  int64_t head, body, tail;
};

// Leaves layout unset and answers false at other resolutions, which sends the caller to the
// placement by dummy counts.
bool LayoutOf(const SensorGeometry& sensor, Layout& layout) {
  const bool kind2 = sensor.kind == 2;
  if (sensor.xResolution == 300) {
    layout = kind2 ? Layout{1687, 2551, 823, 0, 824, 40} : Layout{1700, 2551, 836, 13, 824, 27};
    return true;
  }
  if (sensor.xResolution == 600) {
    layout = kind2 ? Layout{3375, 5103, 1647, 0, 1648, 80} : Layout{3401, 5103, 1673, 26, 1648, 54};
    return true;
  }
  return false;
}

// The line as the segment placement leaves it, before the reversal the
// filter applies to the arranged part of a front (or single-side) line.
std::vector<uint16_t> Unreversed(const std::vector<uint16_t>& line, int64_t arranged) {
  std::vector<uint16_t> placed = line;
  // Reversal is its own inverse, so the filter's turn restores the line. The dummies at the end
  // stay where they are.
  if (arranged > 0) std::reverse(placed.begin(), placed.begin() + arranged);
  return placed;
}

// Takes `count` samples from `placed` at `position`, `position - 1`, ...
// into the raw samples `first`, `first + stride`, ...
void TakeDownward(std::vector<uint16_t>& raw, const std::vector<uint16_t>& placed, int64_t& position, int64_t first,
                  int64_t stride, int64_t count) {
  // The position is the caller's and is left at the next unread sample, so successive calls carry
  // on down the line where the last one stopped. Running out of samples or of raw slots ends the
  // run early.
  for (int64_t k = 0; k < count && position >= 0; ++k) {
    const int64_t index = first + k * stride;
    if (index >= static_cast<int64_t>(raw.size())) break;
    raw[static_cast<size_t>(index)] = placed[static_cast<size_t>(position--)];
  }
}

}  // namespace

uint32_t ArrangedSamples(const SensorGeometry& sensor, uint32_t samples) {
  if (sensor.Dummies() == 0) return samples;
  // The comparison keeps the unsigned subtraction from wrapping on a line shorter than its
  // dummies.
  return samples > sensor.Dummies() ? samples - sensor.Dummies() : 0;
}

std::vector<uint8_t> PackSamples12(const std::vector<uint16_t>& samples) {
  // Rounds up so that a last unpaired sample gets its two bytes: 2 samples take 3 bytes, 3 take 5.
  std::vector<uint8_t> bytes((samples.size() * 3 + 1) / 2, 0);
  for (size_t k = 0; k < samples.size(); ++k) {
    // Bits above the twelfth are dropped, or they would spill into the neighbouring sample's
    // nibble. The pair 0xABC, 0x123 packs to BC 3A 12.
    const uint16_t value = samples[k] & 0x0FFF;
    uint8_t* triple = bytes.data() + 3 * (k / 2);
    if ((k & 1) == 0) {
      triple[0] = static_cast<uint8_t>(value & 0xFF);
      triple[1] = static_cast<uint8_t>((triple[1] & 0xF0) | (value >> 8));
    } else {
      triple[1] = static_cast<uint8_t>((triple[1] & 0x0F) | ((value & 0x0F) << 4));
      triple[2] = static_cast<uint8_t>(value >> 4);
    }
  }
  return bytes;
}

std::vector<uint8_t> EncodeSensorLine(const SensorGeometry& sensor, const std::vector<uint16_t>& line,
                                      uint16_t fill) {
  const int64_t n = static_cast<int64_t>(line.size());
  std::vector<uint16_t> raw(line.size(), fill);
  if (sensor.Dummies() == 0) {
    // The filter unpacks such a line in reverse.
    for (int64_t j = 0; j < n; ++j) raw[static_cast<size_t>(j)] = line[static_cast<size_t>(n - 1 - j)];
    return PackSamples12(raw);
  }
  const int64_t arranged = n - sensor.Dummies();
  const std::vector<uint16_t> placed = Unreversed(line, arranged);
  Layout layout;
  if (sensor.kind != 0 && LayoutOf(sensor, layout)) {
    int64_t a = layout.startA, b = layout.startB, c = layout.startC;
    const int64_t triples = layout.head + layout.body + layout.tail;
    for (int64_t k = 0; k < triples && 3 * k + 2 < n; ++k) {
      raw[static_cast<size_t>(3 * k)] = placed[static_cast<size_t>(a--)];
      // Skipped slots keep the fill value, and b and c only move when a sample is taken. For kind
      // 1 at 300 dpi that leaves 13 middle and 27 last slots, the 40 dummies.
      if (k >= layout.head) raw[static_cast<size_t>(3 * k + 1)] = placed[static_cast<size_t>(b--)];
      if (k < layout.head + layout.body) raw[static_cast<size_t>(3 * k + 2)] = placed[static_cast<size_t>(c--)];
    }
    return PackSamples12(raw);
  }
  const int64_t t = n / 3;
  int64_t position = arranged - 1;
  // The order of these calls matters, as they share position. With 2592 samples at 300 dpi, t is
  // 864 and they take 853, 630 and 853 samples, together the 2336 arranged ones.
  TakeDownward(raw, placed, position, 3 * int64_t{sensor.left} + 1, 3, t - sensor.right);
  TakeDownward(raw, placed, position, 0, 3, t - sensor.middle);
  TakeDownward(raw, placed, position, 2, 3, t - sensor.left);
  return PackSamples12(raw);
}

std::vector<uint8_t> EncodePixelOrderLine(const SensorGeometry& sensor, const std::vector<uint16_t>& line,
                                          uint16_t fill) {
  if (sensor.Dummies() == 0) return EncodeSensorLine(sensor, line, fill);
  // The encoder turns the arranged part for the filter's turn; the filter
  // leaves a pixel-ordered line as placed, so it is turned here first.
  const int64_t arranged = static_cast<int64_t>(line.size()) - sensor.Dummies();
  return EncodeSensorLine(sensor, Unreversed(line, arranged), fill);
}

SensorGeometry SensorGeometryOf(uint32_t version, uint32_t xResolution) {
  SensorGeometry sensor;
  sensor.kind = version == 2 ? 1 : version == 3 ? 2 : 0;
  sensor.xResolution = xResolution;
  // With all counts left at 0, Dummies() is 0 and the encoders take their plain reversal path,
  // whatever the kind.
  if (xResolution != 300 && xResolution != 600) return sensor;
  const uint32_t scale = xResolution / 300;
  switch (sensor.kind) {
    case 0:
      sensor.left = 11 * scale;
      sensor.middle = 234 * scale;
      sensor.right = 11 * scale;
      break;
    case 1:
      sensor.left = 24 * scale;
      sensor.right = 16 * scale;
      break;
    default:
      sensor.right = 40 * scale;
      break;
  }
  return sensor;
}

std::vector<uint8_t> EncodeCombinedLine(const SensorGeometry& sensor, const std::vector<uint16_t>& front,
                                        const std::vector<uint16_t>& back, uint16_t fill) {
  const int64_t half = static_cast<int64_t>(std::min(front.size(), back.size()));
  std::vector<uint16_t> raw(static_cast<size_t>(2 * half), fill);
  if (sensor.Dummies() == 0) {
    for (int64_t i = 0; i < half; ++i) {
      // With three samples a side the raw order is f2 b0 f1 b1 f0 b2.
      raw[static_cast<size_t>(2 * i)] = front[static_cast<size_t>(half - 1 - i)];
      raw[static_cast<size_t>(2 * i + 1)] = back[static_cast<size_t>(i)];
    }
    return PackSamples12(raw);
  }
  // Only the front line is turned after the placement.
  const int64_t arranged = half - sensor.Dummies();
  const std::vector<uint16_t> placedFront = Unreversed(front, arranged);
  const std::vector<uint16_t>& placedBack = back;
  Layout layout;
  if (sensor.kind != 0 && LayoutOf(sensor, layout)) {
    int64_t a = layout.startA, b = layout.startB, c = layout.startC;
    const int64_t groups = layout.head + layout.body + layout.tail;
    for (int64_t g = 0; g < groups && 6 * g + 5 < 2 * half; ++g) {
      raw[static_cast<size_t>(6 * g + 2)] = placedFront[static_cast<size_t>(a)];
      // Both sides use the same segment positions, so each index steps down only after the back
      // sample has been taken.
      raw[static_cast<size_t>(6 * g + 3)] = placedBack[static_cast<size_t>(a--)];
      if (g >= layout.head) {
        raw[static_cast<size_t>(6 * g + 4)] = placedFront[static_cast<size_t>(b)];
        raw[static_cast<size_t>(6 * g)] = placedBack[static_cast<size_t>(b--)];
      }
      if (g < layout.head + layout.body) {
        raw[static_cast<size_t>(6 * g + 5)] = placedFront[static_cast<size_t>(c)];
        raw[static_cast<size_t>(6 * g + 1)] = placedBack[static_cast<size_t>(c--)];
      }
    }
    return PackSamples12(raw);
  }
  const int64_t t = half / 3;
  int64_t position = arranged - 1;
  TakeDownward(raw, placedFront, position, 6 * int64_t{sensor.left} + 4, 6, t - sensor.right);
  TakeDownward(raw, placedFront, position, 2, 6, t - sensor.middle);
  TakeDownward(raw, placedFront, position, 5, 6, t - sensor.left);
  // The front calls have run position down, so the back side starts again from the top. Its slots
  // 0, 3 and 1 pair with the front's 4, 2 and 5, as in the fixed layout above.
  position = arranged - 1;
  TakeDownward(raw, placedBack, position, 6 * int64_t{sensor.left}, 6, t - sensor.right);
  TakeDownward(raw, placedBack, position, 3, 6, t - sensor.middle);
  TakeDownward(raw, placedBack, position, 1, 6, t - sensor.left);
  return PackSamples12(raw);
}

std::vector<uint8_t> EncodeCombinedLine8(const std::vector<uint8_t>& front, const std::vector<uint8_t>& back) {
  // The longer side's surplus is left out; no dummy slots are set aside here.
  const size_t half = std::min(front.size(), back.size());
  std::vector<uint8_t> raw(2 * half);
  for (size_t i = 0; i < half; ++i) {
    raw[2 * i] = front[half - 1 - i];
    raw[2 * i + 1] = back[i];
  }
  return raw;
}

}  // namespace scansim
