// The reading lines of a page: the runs of black and white met along a
// straight line through the search area.
//
// A row of a 1-bit page is cut into runs a byte at a time (a byte of all
// one colour lengthens the run by eight at once); columns and slanted
// lines take one pixel per unit step along the line (the nearest pixel,
// rounded without a library call), several neighbouring lines step by step
// together. Cost: one step per pixel crossed, an eighth of that on 1-bit
// rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyrcodes {

// The page as the lines read it: 1 bit per pixel with the set bit black,
// or 8-bit gray, black below 128.
struct PageBits {
  const uint8_t* data = nullptr;
  size_t stride = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool bilevel = true;

  bool Black(uint32_t x, uint32_t y) const {
    const uint8_t* line = data + stride * y;
    return bilevel ? ((line[x >> 3] >> (7 - (x & 7))) & 1) != 0 : line[x] < 128;
  }
};

// The part of the page searched: [left, right) x [top, bottom), inside it.
struct Area {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

struct Point {
  double x = 0;
  double y = 0;
};

// A line from `origin` in `direction` (a unit vector), `length` samples.
struct Line {
  Point origin;
  Point direction;
  uint32_t length = 0;
  Point At(double t) const { return Point{origin.x + t * direction.x, origin.y + t * direction.y}; }
};

// The runs along a line: widths alternately white and black, the first
// white (0 when the line starts on black); `starts` the sample index of
// each run.
struct LineRuns {
  std::vector<uint32_t> widths;
  std::vector<uint32_t> starts;
};

void ReadRow(const PageBits& page, const Area& area, uint32_t y, LineRuns& runs);
void ReadAlong(const PageBits& page, const Line& line, LineRuns& runs);
// The runs of `count` lines into runs[0..count), the same as ReadAlong of
// each, read kLinesSideBySide at a time step by step, so that neighbouring
// lines share the page's cache lines (a column alone touches one line of
// the page per pixel).
constexpr size_t kLinesSideBySide = 16;
void ReadAlongEach(const PageBits& page, const Line* lines, size_t count, LineRuns* runs);
// The plain loop ReadAlong is checked against: lround and a run pushed per
// sample.
void ReadAlongReference(const PageBits& page, const Line& line, LineRuns& runs);

// The lines at `angleDegrees` (0 along the rows, 90 down the columns)
// across the area, `spacing` pixels apart, each clipped to the area.
std::vector<Line> LinesAcross(const Area& area, int angleDegrees, uint32_t spacing);

}  // namespace vyrcodes
