// The feeder's ways of handing a sheet to the sensor: the pixels copied in
// reversed order, one pass; the extent from the four corners.
#include "tools/scansim/FedSheets.h"

#include <algorithm>
#include <cmath>

namespace scansim {

namespace {

// Negative values are written as 0, since the field is unsigned; above 32 bits only the low 32
// remain. The caller provides the four bytes at `offset`.
void PutBE32(std::vector<uint8_t>& bytes, size_t offset, int64_t value) {
  const uint32_t word = static_cast<uint32_t>(std::max<int64_t>(value, 0));
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

std::vector<uint8_t> Record(int64_t a, int64_t b, int64_t c, int64_t d) {
  std::vector<uint8_t> record(16, 0);
  PutBE32(record, 0, a);
  PutBE32(record, 4, b);
  PutBE32(record, 8, c);
  PutBE32(record, 12, d);
  return record;
}

}  // namespace

SheetImage AsFed(const SheetImage& sheet, SheetFeed feed) {
  if (feed == SheetFeed::Normal) return sheet;
  // The copy brings the size, resolution and sample layout along; its pixels are then overwritten
  // from `sheet`, which stays untouched, so no line is read after being replaced.
  SheetImage fed = sheet;
  const uint32_t bytes = sheet.BytesPerLine();
  const uint32_t samples = sheet.samplesPerPixel;
  for (uint32_t y = 0; y < sheet.height; ++y) {
    const uint8_t* from = sheet.Line(sheet.height - 1 - y);
    uint8_t* to = fed.pixels.data() + uint64_t{y} * bytes;
    if (feed == SheetFeed::Backward) {
      std::copy_n(from, bytes, to);
      continue;
    }
    // Turned: the line's pixels right to left, each pixel's samples kept.
    for (uint32_t x = 0; x < sheet.width; ++x)
      std::copy_n(from + uint64_t{sheet.width - 1 - x} * samples, samples, to + uint64_t{x} * samples);
  }
  return fed;
}

// Points are continuous, so the mirror is width - x without the -1 that pixel indices need in the
// image overload: the pixel in column 0 covers 0 to 1 and lands on width - 1 to width, which is
// column width - 1.
SheetPoint AsFed(SheetPoint point, uint32_t width, uint32_t height, SheetFeed feed) {
  switch (feed) {
    case SheetFeed::Normal:
      return point;
    case SheetFeed::Backward:
      return {point.x, height - point.y};
    case SheetFeed::Turned180:
      return {width - point.x, height - point.y};
  }
  return point;
}

SheetExtentResults ExtentResultsOf(const SlantedSheet& sheet, uint32_t unitsPerInch) {
  const SheetPoint corners[] = {sheet.leftTop, sheet.rightTop, sheet.leftBottom, sheet.rightBottom};
  double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const SheetPoint& corner : corners) {
    left = std::min(left, corner.x);
    right = std::max(right, corner.x);
    top = std::min(top, corner.y);
    bottom = std::max(bottom, corner.y);
  }
  // A resolution of 0 counts as 1, which keeps the division below defined.
  const double resolution = sheet.image.resolution != 0 ? sheet.image.resolution : 1;
  // Pixels become units by way of inches: 150 pixels at 300 dpi with 1200 units per inch give 600.
  // Each value is rounded on its own, so left plus width can differ by one unit from the rounded
  // right edge.
  const auto units = [&](double pixels) { return std::llround(pixels * unitsPerInch / resolution); };
  SheetExtentResults results;
  results.paperSize = Record(units(left), units(top), units(right - left), units(bottom - top));
  results.autoSize = results.paperSize;
  // A corner beyond the image makes its margin negative, which PutBE32 turns into 0.
  results.margins = Record(units(left), units(top), units(sheet.image.width - right), units(sheet.image.height - bottom));
  return results;
}

}  // namespace scansim
