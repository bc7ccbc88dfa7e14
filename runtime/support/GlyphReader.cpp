// Template reading over the bitmap font (method and cost in GlyphReader.h).
#include "runtime/support/GlyphReader.h"

#include <algorithm>
#include <cmath>

namespace vyrrt {

namespace {

// Turns a mask of ink into characters with scores. FindInkLines gives the bands, and ReadTextLine
// or ReadMicrLine reads one band: each has CutPieces find the ink, fixes a LineGrid that scales
// the templates, and passes ScoreAt's results through Candidates, which keeps the two leading
// codes. Text takes each piece as one character, whereas the MICR reader uses pieces to mark inked
// columns and walks a fixed pitch. CleanSpeckle changes the mask, so it belongs before the lines
// are found. No state outlives a call, but a line must lie within the mask it is read with.
constexpr uint32_t kRowsAboveBaseline = kBaselineRow;  // a capital's height in grid rows

// The columns and rows a glyph inks, inclusive; empty glyphs have none.
struct GlyphExtent {
  bool inked = false;
  uint32_t firstColumn = 0;
  uint32_t lastColumn = 0;
  uint32_t firstRow = 0;
  uint32_t lastRow = 0;
};

GlyphExtent ExtentOf(const Glyph& glyph) {
  GlyphExtent extent;
  for (uint32_t row = 0; row < kGlyphRows; ++row) {
    for (uint32_t column = 0; column < kGlyphColumns; ++column) {
      if (!glyph.Ink(column, row)) continue;
      if (!extent.inked) {
        extent = {true, column, column, row, row};
        continue;
      }
      extent.firstColumn = std::min(extent.firstColumn, column);
      extent.lastColumn = std::max(extent.lastColumn, column);
      extent.firstRow = std::min(extent.firstRow, row);
      extent.lastRow = std::max(extent.lastRow, row);
    }
  }
  return extent;
}

// Where a line's grid lies: the top of its first row and the unit.
struct LineGrid {
  double top = 0;
  double unit = 1;
};

// A glyph laid with grid column 0 at `origin`, scored against the ink of
// columns [clipLeft, clipRight] only (other pieces of the line are paper
// here), over the union of the glyph's cell and those columns.
uint8_t ScoreAt(const InkMask& mask, const InkLine& line, const LineGrid& grid, const Glyph& glyph, double origin,
                uint32_t clipLeft, uint32_t clipRight) {
  const double cellRight = origin + kGlyphColumns * grid.unit;
  const auto left = static_cast<int64_t>(std::min(std::floor(origin), static_cast<double>(clipLeft)));
  const auto right = static_cast<int64_t>(std::max(std::ceil(cellRight) - 1, static_cast<double>(clipRight)));
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t x1 = std::min<int64_t>(right, int64_t{mask.width} - 1);
  const double cellBottom = grid.top + kGlyphRows * grid.unit;
  const int64_t y0 = line.top;
  // Rows reach past the line's foot to the end of the cell, so a glyph's descender that finds no
  // ink there counts against it.
  const int64_t y1 = std::min<int64_t>(std::max<int64_t>(line.bottom, static_cast<int64_t>(cellBottom) - 1),
                                       int64_t{mask.height} - 1);
  double n = 0, inkSum = 0, templateSum = 0, both = 0;
  for (int64_t y = y0; y <= y1; ++y) {
    // The + 0.5 samples the pixel's centre: with top 10 and unit 2, pixel row 13 gives 3.5 / 2 =
    // 1.75, grid row 1.
    const double rowAt = (static_cast<double>(y) + 0.5 - grid.top) / grid.unit;
    const bool rowInside = rowAt >= 0 && rowAt < kGlyphRows;
    // Outside the cell row 0 stands in, as a negative value must not be converted to unsigned;
    // rowInside keeps `shape` false there.
    const auto row = static_cast<uint32_t>(rowInside ? rowAt : 0);
    for (int64_t x = x0; x <= x1; ++x) {
      const bool ink = x >= clipLeft && x <= clipRight && mask.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      const double columnAt = (static_cast<double>(x) + 0.5 - origin) / grid.unit;
      const bool shape = rowInside && columnAt >= 0 && columnAt < kGlyphColumns &&
                         glyph.Ink(static_cast<uint32_t>(columnAt), row);
      n += 1;
      inkSum += ink;
      templateSum += shape;
      both += ink && shape;
    }
  }
  // Sums of 0/1 values equal their sums of squares, so these are the usual variances scaled by n
  // squared, and the factor cancels. With n 100, ink 40, template 50 and both 35: 1500 / sqrt(2400
  // x 2500) = 0.61, score 61.
  const double covariance = n * both - inkSum * templateSum;
  const double inkVariance = n * inkSum - inkSum * inkSum;
  const double shapeVariance = n * templateSum - templateSum * templateSum;
  if (inkVariance <= 0 || shapeVariance <= 0 || covariance <= 0) return 0;
  const double correlation = covariance / std::sqrt(inkVariance * shapeVariance);
  return static_cast<uint8_t>(std::lround(std::min(1.0, correlation) * 100));
}

struct Candidates {
  char best = ' ';
  uint8_t bestScore = 0;
  char second = ' ';
  uint8_t secondScore = 0;

  // The same code comes in several times, once per shift, and must not fill both places. A 80, B
  // 70, B 90 ends with B 90 and A 80. On a tie the earlier code stays ahead.
  void Offer(char code, uint8_t score) {
    if (code == best) {
      bestScore = std::max(bestScore, score);
      return;
    }
    if (score > bestScore) {
      // A blank best with score 0 is the starting state, which must not move down to second place;
      // the readers offer no glyph without ink, so a blank is no real candidate.
      if (best != ' ' || bestScore > 0) {
        second = best;
        secondScore = bestScore;
      }
      best = code;
      bestScore = score;
    } else if (code != second && score > secondScore) {
      second = code;
      secondScore = score;
    } else if (code == second) {
      secondScore = std::max(secondScore, score);
    }
  }
};

// A piece of ink between two gaps of the column profile.
struct Piece {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
  uint64_t area = 0;
};

std::vector<Piece> CutPieces(const InkMask& mask, const InkLine& line) {
  std::vector<Piece> pieces;
  bool open = false;
  Piece piece;
  // The extra step past the last column counts as empty and closes a piece that touches the right
  // edge.
  for (uint32_t x = 0; x <= mask.width; ++x) {
    uint32_t top = UINT32_MAX, bottom = 0, area = 0;
    if (x < mask.width) {
      for (uint32_t y = line.top; y <= line.bottom; ++y) {
        if (!mask.At(x, y)) continue;
        top = std::min(top, y);
        bottom = y;
        ++area;
      }
    }
    const bool inked = top != UINT32_MAX;
    if (inked && !open) piece = Piece{x, x, top, bottom, 0};
    if (inked) {
      piece.right = x;
      piece.area += area;
      piece.top = std::min(piece.top, top);
      piece.bottom = std::max(piece.bottom, bottom);
    }
    if (!inked && open) pieces.push_back(piece);
    open = inked;
  }
  // Pieces of less ink than a grid cell holds are specks, not print.
  const double unit = std::max(1.0, static_cast<double>(line.bottom - line.top + 1) / kGlyphRows);
  const auto least = static_cast<uint64_t>(std::max(4.0, unit * unit));
  std::erase_if(pieces, [least](const Piece& p) { return p.area < least; });
  return pieces;
}

template <class T>
T Median(std::vector<T> values) {
  // An empty list gives 0, which becomes the usual gap of a line with one piece or none. An even
  // count takes the upper middle: 2 and 4 give 4.
  if (values.empty()) return T{};
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

LineGrid GridOf(const InkLine& line, const std::vector<Piece>& pieces) {
  std::vector<uint32_t> feet;
  for (const Piece& piece : pieces) feet.push_back(piece.bottom);
  LineGrid grid;
  grid.top = line.top;
  // The median lets a few descenders or raised marks pass without moving the baseline: feet 17, 17
  // and 23 under top 0 give 18 rows / 9, a unit of 2.
  const uint32_t baseline = pieces.empty() ? line.bottom : Median(feet);
  grid.unit = static_cast<double>(baseline - line.top + 1) / kRowsAboveBaseline;
  // Feet this near the top would shrink the templates below one pixel per cell; the full height
  // over all twelve rows is used instead, and never less than 1.
  if (grid.unit < 1) grid.unit = std::max(1.0, static_cast<double>(line.bottom - line.top + 1) / kGlyphRows);
  return grid;
}

// Whether a glyph's shape could be the piece: its inked width and its top
// and foot rows within one and a half grid units of the piece's.
bool Plausible(const GlyphExtent& extent, const Piece& piece, const LineGrid& grid) {
  const double tolerance = 1.5 * grid.unit;
  const double width = (extent.lastColumn - extent.firstColumn + 1) * grid.unit;
  const double top = grid.top + extent.firstRow * grid.unit;
  const double foot = grid.top + (extent.lastRow + 1) * grid.unit - 1;
  return std::abs(width - (piece.right - piece.left + 1)) <= tolerance &&
         std::abs(top - piece.top) <= tolerance && std::abs(foot - piece.bottom) <= tolerance;
}

ReadChar ReadPiece(const InkMask& mask, const InkLine& line, const LineGrid& grid, const Piece& piece,
                   uint32_t classes) {
  Candidates candidates;
  for (const Glyph& glyph : GlyphsOf(FontFace::Text)) {
    if (!GlyphInClasses(glyph.code, classes)) continue;
    const GlyphExtent extent = ExtentOf(glyph);
    if (!extent.inked || !Plausible(extent, piece, grid)) continue;
    // Grid column 0 lies left of the piece when the glyph's first columns are blank: left 20,
    // first column 1 and unit 2 give 18.
    const double origin = piece.left - extent.firstColumn * grid.unit;
    // Half-pixel shifts matter because ScoreAt samples pixel centres, so they can change which
    // grid column a pixel falls in.
    for (const double shift : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
      candidates.Offer(glyph.code, ScoreAt(mask, line, grid, glyph, origin + shift, piece.left, piece.right));
    }
  }
  if (candidates.bestScore == 0) {
    // No glyph of the classes has this shape: every one is weighed.
    for (const Glyph& glyph : GlyphsOf(FontFace::Text)) {
      const GlyphExtent extent = ExtentOf(glyph);
      if (!GlyphInClasses(glyph.code, classes) || !extent.inked) continue;
      const double origin = piece.left - extent.firstColumn * grid.unit;
      candidates.Offer(glyph.code, ScoreAt(mask, line, grid, glyph, origin, piece.left, piece.right));
    }
  }
  ReadChar read;
  read.code = candidates.bestScore > 0 ? candidates.best : '?';
  read.score = candidates.bestScore;
  // Without a runner-up the best code is repeated with score 0, so the second string keeps its
  // length.
  read.second = candidates.secondScore > 0 ? candidates.second : read.code;
  read.secondScore = candidates.secondScore;
  read.left = piece.left;
  read.right = piece.right;
  read.top = piece.top;
  read.bottom = piece.bottom;
  return read;
}

ReadChar SpaceBetween(uint32_t left, uint32_t right, const InkLine& line) {
  ReadChar space;
  space.score = space.secondScore = 100;
  space.left = left;
  space.right = right;
  space.top = line.top;
  space.bottom = line.bottom;
  return space;
}

}  // namespace

bool GlyphInClasses(char code, uint32_t classes) {
  if (classes == 0) return true;
  if (code >= '0' && code <= '9') return (classes & kGlyphDigits) != 0;
  if (code >= 'A' && code <= 'Z') return (classes & kGlyphCapitals) != 0;
  if (code >= 'a' && code <= 'z') return (classes & kGlyphSmall) != 0;
  return (classes & kGlyphPunctuation) != 0;
}

void CleanSpeckle(InkMask& mask) {
  if (mask.width < 3 || mask.height < 3) return;
  // Decisions read the untouched mask and write to the copy; in place, one cleared pixel would
  // alter its neighbours' counts. The outer border is left as it is, lacking a full ring of
  // neighbours.
  std::vector<uint8_t> cleaned = mask.ink;
  for (uint32_t y = 1; y + 1 < mask.height; ++y) {
    for (uint32_t x = 1; x + 1 < mask.width; ++x) {
      uint32_t neighbours = 0;
      for (uint32_t dy = 0; dy < 3; ++dy) {
        for (uint32_t dx = 0; dx < 3; ++dx) neighbours += mask.At(x + dx - 1, y + dy - 1);
      }
      const bool ink = mask.At(x, y);
      neighbours -= ink;
      // An inner pixel of a straight one-pixel stroke has two neighbours and goes; the corner of a
      // two-pixel stroke has three and stays.
      if (ink && neighbours < 3) cleaned[static_cast<size_t>(y) * mask.width + x] = 0;
      if (!ink && neighbours > 6) cleaned[static_cast<size_t>(y) * mask.width + x] = 1;
    }
  }
  mask.ink.swap(cleaned);
}

std::vector<InkLine> FindInkLines(const InkMask& mask) {
  // A row is print when it holds a twentieth of the busiest row's ink:
  // specks that survived the cleaning neither make lines of their own nor
  // stretch a line's band.
  std::vector<uint32_t> counts(mask.height, 0);
  for (uint32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.ink.data() + static_cast<size_t>(y) * mask.width;
    counts[y] = static_cast<uint32_t>(std::count_if(row, row + mask.width, [](uint8_t v) { return v != 0; }));
  }
  const uint32_t peak = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  const uint32_t floor = std::max<uint32_t>(1, peak / 20);
  std::vector<InkLine> runs;
  bool open = false;
  for (uint32_t y = 0; y <= mask.height; ++y) {
    const bool inked = y < mask.height && counts[y] >= floor;
    if (inked && !open) runs.push_back(InkLine{y, y});
    if (inked) runs.back().bottom = y;
    open = inked;
  }
  uint32_t tallest = 0;
  for (const InkLine& run : runs) tallest = std::max(tallest, run.bottom - run.top + 1);
  std::vector<InkLine> lines;
  for (const InkLine& run : runs) {
    // The height limit keeps neighbouring lines apart: with a tallest run of 20, a dot of 3 rows,
    // a gap of 3 and a body of 14 join to 20, while two runs of 20 with a gap of 4 would make 44,
    // over the limit of 30.
    if (!lines.empty() && run.top - lines.back().bottom - 1 <= tallest / 3 &&
        run.bottom - lines.back().top + 1 <= tallest * 3 / 2) {
      lines.back().bottom = run.bottom;
    } else {
      lines.push_back(run);
    }
  }
  // Bands of a few pixel rows, or under a quarter of the tallest, are dust.
  std::erase_if(lines, [tallest](const InkLine& line) {
    const uint32_t height = line.bottom - line.top + 1;
    return height < 3 || height * 4 < tallest;
  });
  return lines;
}

std::vector<ReadChar> ReadTextLine(const InkMask& mask, const InkLine& line, uint32_t classes) {
  const std::vector<Piece> pieces = CutPieces(mask, line);
  const LineGrid grid = GridOf(line, pieces);
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < pieces.size(); ++i) gaps.push_back(pieces[i].left - pieces[i - 1].right - 1);
  const double advance = kCellColumns * grid.unit;
  // The cap matters when most gaps are word spaces, as in spaced single letters; the median alone
  // would then make a space look usual.
  const double usualGap = std::min(static_cast<double>(Median(gaps)), 3 * grid.unit);
  std::vector<ReadChar> chars;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      const double gap = pieces[i].left - pieces[i - 1].right - 1;
      // With unit 2 the advance is 12; at a usual gap of 2, gaps of 7, 14 and 26 give 0, 1 and 2
      // spaces. A gap narrower than usual gives zero or less, and no space.
      const auto spaces = static_cast<int64_t>(std::floor((gap - usualGap) / advance + 0.5));
      for (int64_t s = 0; s < spaces; ++s) chars.push_back(SpaceBetween(pieces[i - 1].right + 1, pieces[i].left - 1, line));
    }
    chars.push_back(ReadPiece(mask, line, grid, pieces[i], classes));
  }
  return chars;
}

std::vector<ReadChar> ReadMicrLine(const InkMask& mask, const InkLine& line) {
  const std::vector<Piece> pieces = CutPieces(mask, line);
  if (pieces.empty()) return {};
  LineGrid grid;
  grid.top = line.top;
  grid.unit = std::max(1.0, static_cast<double>(line.bottom - line.top + 1) / kRowsAboveBaseline);
  const double pitch = kCellColumns * grid.unit;
  const uint32_t end = pieces.back().right;
  std::vector<uint8_t> inkedColumn(mask.width, 0);
  // Only pieces mark columns, so a speck dropped by CutPieces cannot start a cell.
  for (const Piece& piece : pieces) std::fill(inkedColumn.begin() + piece.left, inkedColumn.begin() + piece.right + 1, 1);
  std::vector<ReadChar> chars;
  double expected = pieces.front().left;
  while (expected <= end) {
    // The cell's glyph starts at its first inked column (every symbol of
    // the face inks its first column), found within half a unit of where
    // the pitch puts it.
    const auto from = static_cast<uint32_t>(std::max(0.0, expected - grid.unit / 2));
    const auto to = static_cast<uint32_t>(std::min<double>(expected + pitch - grid.unit, end));
    uint32_t start = from;
    while (start <= to && !inkedColumn[start]) ++start;
    if (start > to) {
      chars.push_back(SpaceBetween(from, static_cast<uint32_t>(expected + pitch) - 1, line));
      expected += pitch;
      continue;
    }
    const auto cellRight = static_cast<uint32_t>(std::min<double>(start + pitch - 1, mask.width - 1));
    Candidates candidates;
    for (const Glyph& glyph : GlyphsOf(FontFace::Micr)) {
      if (!ExtentOf(glyph).inked) continue;
      for (const double shift : {-1.0, 0.0, 1.0}) {
        candidates.Offer(glyph.code, ScoreAt(mask, line, grid, glyph, start + shift, start, cellRight));
      }
    }
    ReadChar read;
    read.code = candidates.bestScore > 0 ? candidates.best : '?';
    read.score = candidates.bestScore;
    read.second = candidates.secondScore > 0 ? candidates.second : read.code;
    read.secondScore = candidates.secondScore;
    read.left = start;
    // The box is the cell's, cut at the line's last ink, and takes the line's full height, unlike
    // the tight box from ReadPiece.
    read.right = std::min(cellRight, end);
    read.top = line.top;
    read.bottom = line.bottom;
    chars.push_back(read);
    // Stepping from the ink found, not from the expected place, stops pitch errors from adding up
    // along the line.
    expected = start + pitch;
  }
  return chars;
}

std::string CodesOf(const std::vector<ReadChar>& chars, bool second) {
  std::string text;
  // One code per entry, spaces included, so the best and second strings match position by
  // position.
  for (const ReadChar& c : chars) text += second ? c.second : c.code;
  return text;
}

}  // namespace vyrrt
