// Where a sheet lies on a dark backing, from its edge points: per line the
// first and last paper pixel, per column the first and last paper line.
// The points are gathered band by band (PaperExtents::AddBand) and fitted
// once (FitPaperQuad): a least-squares line per edge, the corners where the
// lines meet.
//
// Method: a line is fitted to the middle 60% of each edge's points by
// Theil-Sen (the median of the pair slopes of up to 256 points), so marks
// on the edge cannot drag it; then refitted by least squares, twice, on
// every point of the edge within 3 pixels of the line before. The points
// near a corner that lie on the neighbouring edge are more than 3 pixels
// off and drop out. Cost: one pass over the pixels for the points, then
// O(lines + columns) per fit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/support/RasterView.h"

namespace vyrrt {

struct PointF {
  double x = 0;
  double y = 0;
};

// The corners of a sheet, in continuous pixel coordinates (a pixel's left
// edge at x, its right at x + 1).
struct Quad {
  PointF leftTop;
  PointF rightTop;
  PointF leftBottom;
  PointF rightBottom;
};

// Moves each edge outward by its amount in pixels (negative: inward).
struct EdgeMoves {
  double top = 0;
  double left = 0;
  double right = 0;
  double bottom = 0;
};

class PaperExtents {
 public:
  static constexpr int32_t kNone = -1;

  void Reset(uint32_t width);
  uint32_t Width() const { return static_cast<uint32_t>(m_columnFirst.size()); }
  // Adds a band whose first line is page line `firstLine` (which may be
  // negative for lines cut off above the page): a pixel is paper when its
  // level (the mean of its samples) is at least `threshold`.
  void AddBand(const RasterView& band, int64_t firstLine, uint32_t threshold);
  // As AddBand, only inside the columns [left, right) and lines
  // [top, bottom) of the page, a pixel paper when its level lies more than
  // `difference` from `level` (the carrier's own).
  void AddInside(const RasterView& page, int64_t left, int64_t right, int64_t top, int64_t bottom, uint8_t level,
                 uint32_t difference);
  bool Empty() const { return m_rows.empty(); }

  struct Row {
    int64_t line;
    int32_t first;
    int32_t last;
  };
  const std::vector<Row>& Rows() const { return m_rows; }
  const std::vector<int64_t>& ColumnFirst() const { return m_columnFirst; }
  const std::vector<int64_t>& ColumnLast() const { return m_columnLast; }

 private:
  std::vector<Row> m_rows;  // lines with paper, in line order
  std::vector<int64_t> m_columnFirst;
  std::vector<int64_t> m_columnLast;
};

// The level a band's pixel is paper from when no threshold is given:
// halfway between the backing (the median level of the outer columns) and
// the paper (the 98th percentile of the band's levels), at least the
// backing + 24.
uint32_t AutomaticPaperThreshold(const RasterView& band);

// The backing's level: the median level of the band's outer columns (the
// four at each side, fewer on a narrow band).
uint8_t BackingLevel(const RasterView& band);

// The mean of a pixel's samples.
inline uint8_t LevelAt(const uint8_t* line, uint32_t x, uint32_t channels) {
  if (channels == 1) return line[x];
  const uint8_t* p = line + uint64_t{x} * channels;
  return static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
}

// The sheet, or nothing when the extents hold too few points for an edge.
std::optional<Quad> FitPaperQuad(const PaperExtents& extents, const EdgeMoves& moves = {});

// A line v = a + b t through points (t, v), robust as described above; no
// line under 8 points.
struct FittedLine {
  double a = 0;
  double b = 0;
};
std::optional<FittedLine> FitEdgeLine(const std::vector<PointF>& points);

}  // namespace vyrrt
