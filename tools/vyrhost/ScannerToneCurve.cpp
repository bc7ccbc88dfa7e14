// The scanner's tone curve at the middle contrast (see the header).
//
// Method: 256 entries, the toe a line through its end point (no rounding
// there), the rest pow(x, 1/2.2) x gain + offset + 0.5, in IEEE doubles in
// the order the scanner's tone model states (an order changed can move a
// level by one). Cost: one pow an entry outside the toe.
#include "tools/vyrhost/ScannerToneCurve.h"

#include <algorithm>
#include <cmath>

namespace vyrhost {

namespace {

// A curve of gray or colour at the middle contrast: its gain, its offset,
// where the toe ends (read level, value) and the toe's slope.
struct PowerCurve {
  double gain;
  double offset;
  double toeEnd;
  double toeValue;
  double toeSlope;
};

constexpr PowerCurve kGrayCurve = {422.0, -116, 33, 50, 1.515152};
constexpr PowerCurve kColourCurve = {391.0, -101, 24, 32, 1.333};
constexpr double kLineArtOffset = -8;

uint8_t Level(double v) {
  if (!(v >= 0.0)) return 0;
  return v >= 255.0 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(v));
}

ToneTable PowerTable(const PowerCurve& c, uint8_t brightness) {
  const double shift = ((brightness - 128.0) * 128.0) / 127.0;
  const double toeLimit = c.toeEnd - shift;
  const double toeIntercept = c.toeValue - (c.toeEnd * c.toeSlope);
  ToneTable table{};
  for (int32_t i = 0; i < 256; ++i) {
    const double read = i;
    if (toeLimit >= 0.0 && read <= toeLimit) {
      table[i] = Level(((read + shift) * c.toeSlope) + toeIntercept);
    } else {
      const double x = std::max(0.0, (read + shift) / 255.0);
      table[i] = Level(((std::pow(x, 1.0 / 2.2) * c.gain) + c.offset) + 0.5);
    }
  }
  return table;
}

ToneTable LineArtTable() {
  ToneTable table{};
  for (int32_t i = 0; i < 256; ++i) table[i] = Level(((i / 255.0) * 255.0 + kLineArtOffset) + 0.5);
  return table;
}

}  // namespace

ToneTable ScannerToneCurve(ToneKind kind, uint8_t brightness) {
  switch (kind) {
    case ToneKind::kLineArt:
      return LineArtTable();
    case ToneKind::kGray:
      return PowerTable(kGrayCurve, brightness);
    case ToneKind::kColour:
      break;
  }
  return PowerTable(kColourCurve, brightness);
}

void MapThroughTone(std::vector<uint8_t>& samples, const ToneTable& table) {
  for (uint8_t& sample : samples) sample = table[sample];
}

}  // namespace vyrhost
