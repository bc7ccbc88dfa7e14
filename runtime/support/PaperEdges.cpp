// Edge points of a sheet and the fit of its four edges (see PaperEdges.h).
#include "runtime/support/PaperEdges.h"

#include <algorithm>
#include <cmath>

namespace vyrrt {

namespace {

// Measured along the fitted value, not along the line's normal; a point exactly this far off still
// counts.
constexpr double kOffPixels = 3.0;
// Asked of an edge three times: of all its points, of its middle part, and of those each refit
// keeps.
constexpr size_t kMinPoints = 8;
constexpr size_t kTheilSenPoints = 256;

// The first paper pixel of a column sets both ends, later ones only widen the span, so gaps
// between them leave no trace.
void NoteColumn(std::vector<int64_t>& first, std::vector<int64_t>& last, uint32_t x, int64_t line) {
  if (first[x] == PaperExtents::kNone || line < first[x]) first[x] = line;
  if (last[x] == PaperExtents::kNone || line > last[x]) last[x] = line;
}

// Reorders the caller's vector and needs at least one value. With an even count it takes the upper
// of the two middle values: of four, the third smallest.
double Median(std::vector<double>& values) {
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return values[middle];
}

// Theil-Sen on up to kTheilSenPoints points spread over the set.
FittedLine TheilSen(const std::vector<PointF>& points) {
  std::vector<PointF> sample;
  // The division rounds down, so the sample can exceed kTheilSenPoints but stays below twice that:
  // 600 points give step 2 and 300 samples, 511 give step 1 and are all used. The pair loop below
  // grows with the square of this number.
  const size_t step = std::max<size_t>(1, points.size() / kTheilSenPoints);
  for (size_t i = 0; i < points.size(); i += step) sample.push_back(points[i]);
  std::vector<double> slopes;
  slopes.reserve(sample.size() * sample.size() / 2);
  for (size_t i = 0; i < sample.size(); ++i) {
    for (size_t j = i + 1; j < sample.size(); ++j) {
      const double dt = sample[j].x - sample[i].x;
      // Two points at the same t have no slope between them. If no pair is left, the line returned
      // is v = 0.
      if (dt != 0) slopes.push_back((sample[j].y - sample[i].y) / dt);
    }
  }
  FittedLine line;
  if (slopes.empty()) return line;
  line.b = Median(slopes);
  std::vector<double> intercepts;
  intercepts.reserve(sample.size());
  for (const PointF& p : sample) intercepts.push_back(p.y - line.b * p.x);
  line.a = Median(intercepts);
  return line;
}

// Fits only the points close to `near`, which is what keeps corner points and marks out of the
// sums.
std::optional<FittedLine> LeastSquares(const std::vector<PointF>& points, const FittedLine& near) {
  double n = 0, st = 0, sv = 0, stt = 0, stv = 0;
  for (const PointF& p : points) {
    if (std::abs(p.y - (near.a + near.b * p.x)) > kOffPixels) continue;
    n += 1;
    st += p.x;
    sv += p.y;
    stt += p.x * p.x;
    stv += p.x * p.y;
  }
  // This is zero when all kept points share one t, where no slope exists; the test below must come
  // before the division.
  const double denominator = n * stt - st * st;
  if (n < kMinPoints || denominator <= 0) return std::nullopt;
  FittedLine line;
  line.b = (n * stv - st * sv) / denominator;
  line.a = (sv - line.b * st) / n;
  return line;
}

// Where x = left.a + left.b y meets y = top.a + top.b x.
PointF Meet(const FittedLine& upright, const FittedLine& lying) {
  // Putting the lying line's y into the upright line's equation gives x directly. The divisor
  // nears zero as the slopes' product nears 1, so FitPaperQuad refuses products from 0.5 up before
  // calling this.
  const double x = (upright.a + upright.b * lying.a) / (1 - upright.b * lying.b);
  return {x, lying.a + lying.b * x};
}

// An edge's line moved outward by `by` pixels along its normal; `sign` is
// the outward direction of the fitted value (-1 for left and top).
FittedLine Moved(FittedLine line, double by, double sign) {
  // A shift along the normal is longer when measured along the fitted value. With slope 0.75 the
  // root is 1.25, so moving out by 4 pixels changes `a` by 5.
  line.a += sign * by * std::sqrt(1 + line.b * line.b);
  return line;
}

// The lowest level at which the running count reaches the share: of 200 pixels at 0.98, the level
// of the 196th. A total of zero gives level 0.
uint32_t Quantile(const std::vector<uint32_t>& counts, uint64_t total, double share) {
  uint64_t seen = 0;
  for (uint32_t level = 0; level < 256; ++level) {
    seen += counts[level];
    if (static_cast<double>(seen) >= share * static_cast<double>(total)) return level;
  }
  return 255;
}

}  // namespace

// Has to come before a sheet's first band: the column vectors take their size here, and with none
// Width() is 0 and the adding methods record nothing.
void PaperExtents::Reset(uint32_t width) {
  m_rows.clear();
  m_columnFirst.assign(width, kNone);
  m_columnLast.assign(width, kNone);
}

// Rows are appended as they come, so bands must arrive from top to bottom; FitEdgeLine reads an
// edge's span off its first and last point.
void PaperExtents::AddBand(const RasterView& band, int64_t firstLine, uint32_t threshold) {
  const uint32_t width = std::min<uint32_t>(band.width, Width());
  for (uint32_t y = 0; y < band.height; ++y) {
    const uint8_t* line = band.Line(y);
    int32_t first = kNone, last = kNone;
    for (uint32_t x = 0; x < width; ++x) {
      if (LevelAt(line, x, band.channels) < threshold) continue;
      if (first == kNone) first = static_cast<int32_t>(x);
      last = static_cast<int32_t>(x);
      NoteColumn(m_columnFirst, m_columnLast, x, firstLine + y);
    }
    // A line without paper leaves no row, so a row's index is not its line number.
    if (first != kNone) m_rows.push_back({firstLine + y, first, last});
  }
}

void PaperExtents::AddInside(const RasterView& page, int64_t left, int64_t right, int64_t top, int64_t bottom,
                             uint8_t level, uint32_t difference) {
  // Clipping to the page and the recorded columns keeps the reads within bounds. An area wholly
  // outside ends with its bounds crossed, and the loops do not run.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, std::min<uint32_t>(page.width, Width()));
  bottom = std::min<int64_t>(bottom, page.height);
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* line = page.Line(static_cast<uint32_t>(y));
    int32_t first = kNone, last = kNone;
    for (int64_t x = left; x < right; ++x) {
      const int level_at = LevelAt(line, static_cast<uint32_t>(x), page.channels);
      // Either direction counts as paper, lighter or darker than `level`; a difference exactly at
      // the limit does not.
      if (static_cast<uint32_t>(std::abs(level_at - level)) <= difference) continue;
      if (first == kNone) first = static_cast<int32_t>(x);
      last = static_cast<int32_t>(x);
      NoteColumn(m_columnFirst, m_columnLast, static_cast<uint32_t>(x), y);
    }
    if (first != kNone) m_rows.push_back({y, first, last});
  }
}

uint8_t BackingLevel(const RasterView& band) {
  // An eighth of the width, held between 1 and 4: a band 16 wide gives 2 columns a side, one 32 or
  // wider gives 4.
  const uint32_t outer = std::max<uint32_t>(1, std::min<uint32_t>(4, band.width / 8));
  std::vector<uint32_t> backing(256, 0);
  uint64_t pixels = 0;
  for (uint32_t y = 0; y < band.height; ++y) {
    const uint8_t* line = band.Line(y);
    for (uint32_t i = 0; i < outer; ++i) {
      ++backing[LevelAt(line, i, band.channels)];
      ++backing[LevelAt(line, band.width - 1 - i, band.channels)];
      pixels += 2;
    }
  }
  return static_cast<uint8_t>(Quantile(backing, pixels, 0.5));
}

uint32_t AutomaticPaperThreshold(const RasterView& band) {
  std::vector<uint32_t> histogram(256, 0);
  for (uint32_t y = 0; y < band.height; ++y) {
    const uint8_t* line = band.Line(y);
    for (uint32_t x = 0; x < band.width; ++x) ++histogram[LevelAt(line, x, band.channels)];
  }
  const uint32_t backingLevel = BackingLevel(band);
  // Taking the 98th percentile and not the maximum keeps a few glaring pixels from setting the
  // paper level.
  const uint32_t paperLevel = Quantile(histogram, uint64_t{band.width} * band.height, 0.98);
  // Backing 20 and paper 220 give 120. With paper at only 30 the midpoint would be 25, so the
  // floor of backing + 24 applies and gives 44. The cap at 255 matters for a backing above 231.
  return std::min<uint32_t>(255, std::max(backingLevel + 24, (backingLevel + paperLevel + 1) / 2));
}

// The points must be sorted by x, since front and back are taken as the ends of the span.
std::optional<FittedLine> FitEdgeLine(const std::vector<PointF>& points) {
  if (points.size() < kMinPoints) return std::nullopt;
  // The middle 60% of the edge's span for the robust start.
  const double from = points.front().x, to = points.back().x, span = to - from;
  // For points at 0 to 999 the bounds are 199.8 and 799.2, which keeps 200 to 799.
  std::vector<PointF> middle;
  for (const PointF& p : points) {
    if (p.x >= from + 0.2 * span && p.x <= to - 0.2 * span) middle.push_back(p);
  }
  if (middle.size() < kMinPoints) return std::nullopt;
  std::optional<FittedLine> line = TheilSen(middle);
  // Each pass chooses again from the whole edge, by distance to the line before, so good points
  // outside the middle come back in. A pass that keeps too few ends the loop with no line.
  for (int pass = 0; pass < 3 && line; ++pass) line = LeastSquares(points, *line);
  return line;
}

std::optional<Quad> FitPaperQuad(const PaperExtents& extents, const EdgeMoves& moves) {
  std::vector<PointF> left, right, top, bottom;
  for (const PaperExtents::Row& row : extents.Rows()) {
    const double line = static_cast<double>(row.line);
    // Upright edges are fitted with the line number as the variable and the column as the value,
    // since an upright line has no finite slope the other way round.
    left.push_back({line, static_cast<double>(row.first)});
    // The sheet ends at the far side of its last pixel, hence the 1 here and for the bottom edge.
    right.push_back({line, static_cast<double>(row.last) + 1});
  }
  for (uint32_t x = 0; x < extents.Width(); ++x) {
    if (extents.ColumnFirst()[x] == PaperExtents::kNone) continue;
    top.push_back({static_cast<double>(x), static_cast<double>(extents.ColumnFirst()[x])});
    bottom.push_back({static_cast<double>(x), static_cast<double>(extents.ColumnLast()[x]) + 1});
  }
  const std::optional<FittedLine> leftLine = FitEdgeLine(left), rightLine = FitEdgeLine(right),
                                  topLine = FitEdgeLine(top), bottomLine = FitEdgeLine(bottom);
  // Four edges are needed for four corners, so one failed fit refuses the sheet.
  if (!leftLine || !rightLine || !topLine || !bottomLine) return std::nullopt;
  const FittedLine l = Moved(*leftLine, moves.left, -1), r = Moved(*rightLine, moves.right, 1),
                   t = Moved(*topLine, moves.top, -1), b = Moved(*bottomLine, moves.bottom, 1);
  // Opposite edges are not tested against each other; only the pairs passed to Meet below matter,
  // and the mixed pairs share the same four lines.
  if (std::abs(l.b * t.b) >= 0.5 || std::abs(r.b * b.b) >= 0.5) return std::nullopt;
  return Quad{Meet(l, t), Meet(r, t), Meet(l, b), Meet(r, b)};
}

}  // namespace vyrrt
