// The offset colour lines of the sensor (see OffsetColourSensor.h).
#include "tools/scansim/OffsetColourSensor.h"

#include <algorithm>
#include <vector>

namespace scansim {

namespace {

struct LinePositions {
  uint32_t resolutions[2];
  int32_t red;
  int32_t green;
  int32_t blue;
};

// 0 ends a list of resolutions.
constexpr LinePositions kLinePositions[] = {
    {{100, 150}, 104, 144, 152},
    {{200, 0}, 96, 136, 144},
    {{240, 300}, 84, 116, 116},
};

// A position in whole lines (rounded down) and the 1/64 beyond it.
struct LineAndFraction {
  int64_t line;
  int32_t fraction;
};

LineAndFraction Split(int64_t y, int32_t offset) {
  // Rounds down for negative positions too; plain division would round towards zero and leave a
  // negative fraction. For y 0 and offset -8, at is -8, line is -(71 / 64) = -1 and fraction is -8
  // + 64 = 56.
  const int64_t at = y * kSensorLineFractions + offset;
  const int64_t line = at >= 0 ? at / kSensorLineFractions : -((-at + kSensorLineFractions - 1) / kSensorLineFractions);
  return LineAndFraction{line, static_cast<int32_t>(at - line * kSensorLineFractions)};
}

// Each colour of every line taken at `offsets[c]` / 64 lines from it,
// between the two lines it falls on; `sample(line, index)` answers a
// sample of any line, also one beyond the sheet.
template <class Sample>
SheetImage Resample(const SheetImage& sheet, const int32_t (&offsets)[3], Sample sample) {
  // The copy already holds the colours whose offset is 0, and sample reads the source sheet, so
  // samples written here never feed a later blend.
  SheetImage out = sheet;
  const uint32_t bytes = sheet.BytesPerLine();
  for (uint32_t y = 0; y < sheet.height; ++y) {
    uint8_t* line = out.pixels.data() + uint64_t{y} * bytes;
    for (uint32_t c = 0; c < 3; ++c) {
      if (offsets[c] == 0) continue;
      const LineAndFraction at = Split(y, offsets[c]);
      for (uint32_t x = 0; x < sheet.width; ++x) {
        const uint32_t index = x * 3 + c;
        // The weights add up to 64, so the sum is at most 64 * 255 + 32 and the result fits a
        // byte. At fraction 0 the next line is still asked for, with weight 0, so sample must
        // answer one line past the end.
        const int32_t sum = (kSensorLineFractions - at.fraction) * sample(at.line, index) +
                            at.fraction * sample(at.line + 1, index) + kSensorLineFractions / 2;
        line[index] = static_cast<uint8_t>(sum / kSensorLineFractions);
      }
    }
  }
  return out;
}

}  // namespace

ColourLineLead ColourLineLeadAt(uint32_t yResolution) {
  for (const LinePositions& entry : kLinePositions) {
    // A resolution of 0 is turned away first, or it would match the 0 that fills the 200 dpi
    // entry.
    if (yResolution == 0 || std::find(std::begin(entry.resolutions), std::end(entry.resolutions), yResolution) ==
                                std::end(entry.resolutions)) {
      continue;
    }
    return ColourLineLead{entry.green - entry.red, 0, entry.green - entry.blue};
  }
  return ColourLineLead{};
}

SheetImage ReadThroughOffsetLines(const SheetImage& sheet, uint32_t yResolution, uint8_t backing) {
  const ColourLineLead lead = ColourLineLeadAt(yResolution);
  if (sheet.samplesPerPixel != 3 || lead.IsAligned()) return sheet;
  const int32_t offsets[3] = {lead.red, lead.green, lead.blue};
  const uint32_t bytes = sheet.BytesPerLine();
  return Resample(sheet, offsets, [&](int64_t line, uint32_t index) -> int32_t {
    if (line < 0 || line >= sheet.height) return backing;
    return sheet.pixels[uint64_t(line) * bytes + index];
  });
}

SheetImage RealignOffsetLines(const SheetImage& raw, uint32_t yResolution) {
  const ColourLineLead lead = ColourLineLeadAt(yResolution);
  // An empty sheet returns here because last would be -1, below the clamp's lower bound of 0.
  if (raw.samplesPerPixel != 3 || lead.IsAligned() || raw.height == 0) return raw;
  const int32_t offsets[3] = {-lead.red, -lead.green, -lead.blue};
  const uint32_t bytes = raw.BytesPerLine();
  const int64_t last = int64_t{raw.height} - 1;
  return Resample(raw, offsets, [&](int64_t line, uint32_t index) -> int32_t {
    return raw.pixels[uint64_t(std::clamp<int64_t>(line, 0, last)) * bytes + index];
  });
}

}  // namespace scansim
