// Sheets as the feeder hands them to the sensor: lying turned by 180
// degrees (the sensor sees the page upside down) or going in with their
// bottom edge first (the sensor reads their lines last first), and the
// extent results a scanner measures of a sheet that lies at a slant on
// its backing (paper size, margins, auto size).
//
// Turning or reversing costs one pass over the pixels; the extent is the
// corners' bounding box.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scansim/SampleSheets.h"
#include "tools/scansim/SlantSheets.h"

namespace scansim {

enum class SheetFeed { Normal, Turned180, Backward };

// The sheet as the sensor reads it when fed so.
SheetImage AsFed(const SheetImage& sheet, SheetFeed feed);
// A corner of a `width` x `height` image, where the sensor sees it when
// fed so (continuous pixel coordinates).
SheetPoint AsFed(SheetPoint point, uint32_t width, uint32_t height, SheetFeed feed);

// The scanner's answers for a sheet whose paper lies within these corners
// of its image, in 1/`unitsPerInch` inch: the paper size and the auto size
// (x, y, width, length of the corners' bounding box; 16 bytes,
// big-endian) and the margins (left, top, right, bottom: the backing the
// image holds beyond that box).
struct SheetExtentResults {
  std::vector<uint8_t> paperSize;
  std::vector<uint8_t> autoSize;
  std::vector<uint8_t> margins;
};
SheetExtentResults ExtentResultsOf(const SlantedSheet& sheet, uint32_t unitsPerInch);

}  // namespace scansim
