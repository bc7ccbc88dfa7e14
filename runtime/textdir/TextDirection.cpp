// Which way the text of a 1-bit page runs (method and cost in
// TextDirection.h).
#include "runtime/textdir/TextDirection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace textdir {

namespace {

// The pieces of a page the method works on: its strips' profiles and the
// stroke width.
struct Profiles {
  uint32_t stripPixels = 0;          // the side of a strip, a multiple of 8
  uint32_t uprightStrips = 0;        // strips across the width, each a row profile
  uint32_t lyingStrips = 0;          // strips down the height, each a column profile
  std::vector<uint32_t> rows;        // uprightStrips x height
  std::vector<uint32_t> columns;     // lyingStrips x width
  std::vector<uint64_t> runLengths;  // count of black runs along rows, by length
};

// One line of the page, its bits past the width cleared, with a zero byte
// before and after it (so the neighbour shifts need no edge cases).
void LoadLine(const Bilevel& page, uint32_t y, std::vector<uint8_t>& line) {
  const uint32_t packed = (page.width + 7) / 8;
  line.assign(packed + 2, 0);
  if (y >= page.height) return;
  std::memcpy(line.data() + 1, page.data + uint64_t{y} * page.stride, packed);
  const uint32_t tailBits = page.width % 8;
  if (tailBits != 0) line[packed] &= static_cast<uint8_t>(0xFF << (8 - tailBits));
}

// The page without its isolated black pixels (no black among the eight
// neighbours), packed to (width + 7) / 8 bytes a line.
std::vector<uint8_t> WithoutSpeckle(const Bilevel& page) {
  const uint32_t packed = (page.width + 7) / 8;
  std::vector<uint8_t> clean(uint64_t{packed} * page.height, 0);
  std::vector<uint8_t> above(packed + 2, 0), current, below;
  LoadLine(page, 0, current);
  for (uint32_t y = 0; y < page.height; ++y) {
    LoadLine(page, y + 1, below);
    uint8_t* out = clean.data() + uint64_t{y} * packed;
    for (uint32_t i = 1; i <= packed; ++i) {
      const uint8_t pixels = current[i];
      if (pixels == 0) continue;
      const auto any = [&](uint32_t j) { return static_cast<uint8_t>(above[j] | current[j] | below[j]); };
      const uint8_t vertical = above[i] | below[i];
      // Bit of pixel x - 1 moved to x, and of x + 1 moved to x.
      const uint8_t left = static_cast<uint8_t>((any(i) >> 1) | (any(i - 1) << 7));
      const uint8_t right = static_cast<uint8_t>((any(i) << 1) | (any(i + 1) >> 7));
      out[i - 1] = pixels & (vertical | left | right);
    }
    above.swap(current);
    current.swap(below);
  }
  return clean;
}

Profiles ProfilesOf(const std::vector<uint8_t>& clean, const Bilevel& page) {
  Profiles p;
  const uint32_t packed = (page.width + 7) / 8;
  const uint32_t stripBytes = std::max<uint32_t>(1, (page.resolution + 8) / 16);
  p.stripPixels = stripBytes * 8;
  p.uprightStrips = (packed + stripBytes - 1) / stripBytes;
  p.lyingStrips = (page.height + p.stripPixels - 1) / p.stripPixels;
  p.rows.assign(uint64_t{p.uprightStrips} * page.height, 0);
  p.columns.assign(uint64_t{p.lyingStrips} * page.width, 0);
  // Runs up to an eighth of an inch are strokes; none is longer than a line.
  p.runLengths.assign(std::min(std::max<uint32_t>(2, page.resolution / 8), page.width) + 1, 0);
  const uint64_t longest = p.runLengths.size() - 1;
  const auto endRun = [&](uint64_t& run) {
    if (run > 0 && run <= longest) ++p.runLengths[run];
    run = 0;
  };
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* line = clean.data() + uint64_t{y} * packed;
    uint32_t* columns = p.columns.data() + uint64_t{y / p.stripPixels} * page.width;
    uint64_t run = 0;
    for (uint32_t i = 0; i < packed; ++i) {
      const uint8_t pixels = line[i];
      if (pixels == 0) {
        endRun(run);
        continue;
      }
      p.rows[uint64_t{i / stripBytes} * page.height + y] += static_cast<uint32_t>(std::popcount(pixels));
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((pixels >> (7 - bit)) & 1) {
          ++columns[i * 8 + bit];
          ++run;
        } else {
          endRun(run);
        }
      }
    }
    endRun(run);
  }
  return p;
}

// The most common length of a black run: the width of a stroke; 0 when
// the page has no runs.
uint32_t StrokeWidth(const Profiles& p) {
  uint32_t best = 0;
  for (uint32_t length = 1; length < p.runLengths.size(); ++length) {
    if (p.runLengths[length] > p.runLengths[best]) best = length;
  }
  return p.runLengths[best] == 0 ? 0 : best;
}

// The mean of `values` over a window `width` wide centred on each place
// (clipped at the ends), as sums of a window of that width.
std::vector<double> Smoothed(const uint32_t* values, uint32_t count, uint32_t width) {
  std::vector<double> prefix(count + 1, 0.0);
  for (uint32_t i = 0; i < count; ++i) prefix[i + 1] = prefix[i] + values[i];
  const uint32_t half = width / 2;
  std::vector<double> out(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t from = i >= half ? i - half : 0;
    const uint32_t to = std::min(count, i + half + 1);
    out[i] = (prefix[to] - prefix[from]) / (to - from) * width;
  }
  return out;
}

struct Swing {
  double weighted = 0;  // sum of the strips' squared coefficients of variation, each by its ink
  double ink = 0;
};

// How much one profile swings between its first and last ink, with a
// smoothing width of empty profile added on both sides (so a lone line of
// text still stands out from the paper around it), once smoothed over
// `width` places.
void AddSwing(const uint32_t* profile, uint32_t count, uint32_t width, Swing& swing) {
  uint32_t first = 0, last = count;
  while (first < count && profile[first] == 0) ++first;
  while (last > first && profile[last - 1] == 0) --last;
  if (last == first) return;
  std::vector<uint32_t> padded(last - first + 2 * width, 0);
  std::copy(profile + first, profile + last, padded.begin() + width);
  const std::vector<double> smooth = Smoothed(padded.data(), static_cast<uint32_t>(padded.size()), width);
  double sum = 0, squares = 0;
  for (double v : smooth) sum += v, squares += v * v;
  const double n = static_cast<double>(smooth.size());
  const double mean = sum / n;
  if (mean <= 0) return;
  const double variance = squares / n - mean * mean;
  double ink = 0;
  for (uint32_t i = first; i < last; ++i) ink += profile[i];
  swing.weighted += variance / (mean * mean) * ink;
  swing.ink += ink;
}

double SwingOf(const std::vector<uint32_t>& profiles, uint32_t strips, uint32_t length, uint32_t width) {
  Swing swing;
  for (uint32_t k = 0; k < strips; ++k) AddSwing(profiles.data() + uint64_t{k} * length, length, width, swing);
  return swing.ink > 0 ? swing.weighted / swing.ink : 0.0;
}

struct Sides {
  double before = 0;  // ink on the lower-index side of the lines' cores
  double after = 0;   // ink on the higher-index side
  uint32_t mostLines = 0;
};

// Lines of one strip's profile across them: runs above a floor, a few
// strokes to a few dozen long, gaps under two strokes closed; each line's
// ink before and after its core.
void AddLines(const uint32_t* profile, uint32_t count, uint32_t stroke, uint32_t leastLine, Sides& sides) {
  const std::vector<double> smooth = Smoothed(profile, count, stroke | 1);
  const double peak = *std::max_element(smooth.begin(), smooth.end());
  if (peak <= 0) return;
  const double floor = peak * 0.05;
  uint32_t lines = 0;
  uint32_t i = 0;
  while (i < count) {
    while (i < count && smooth[i] <= floor) ++i;
    if (i == count) break;
    const uint32_t start = i;
    uint32_t end = i;
    while (i < count) {
      while (i < count && smooth[i] > floor) ++i;
      end = i;
      uint32_t gap = i;
      while (gap < count && smooth[gap] <= floor) ++gap;
      if (gap < count && gap - end < 2 * stroke) {
        i = gap;
        continue;
      }
      break;
    }
    const uint32_t length = end - start;
    if (length < std::max(3 * stroke, leastLine) || length > 40 * stroke) continue;
    double linePeak = 0;
    for (uint32_t j = start; j < end; ++j) linePeak = std::max(linePeak, smooth[j]);
    uint32_t coreFirst = start, coreLast = end - 1;
    while (smooth[coreFirst] < linePeak / 3) ++coreFirst;
    while (smooth[coreLast] < linePeak / 3) --coreLast;
    for (uint32_t j = start; j < coreFirst; ++j) sides.before += profile[j];
    for (uint32_t j = coreLast + 1; j < end; ++j) sides.after += profile[j];
    ++lines;
  }
  sides.mostLines = std::max(sides.mostLines, lines);
}

Sides SidesOf(const std::vector<uint32_t>& profiles, uint32_t strips, uint32_t length, uint32_t stroke,
              uint32_t leastLine) {
  Sides sides;
  for (uint32_t k = 0; k < strips; ++k) {
    AddLines(profiles.data() + uint64_t{k} * length, length, stroke, leastLine, sides);
  }
  return sides;
}

constexpr uint32_t kLeastLines = 3;
constexpr uint32_t kLeastLinePerInch = 25;  // a line of text is at least 1/25 inch high (about 3 points)
constexpr double kLeastMargin = 0.05;       // of the ink beside the cores, for one side to win

}  // namespace

Direction RecognizeDirection(const Bilevel& page) {
  const std::vector<uint8_t> clean = WithoutSpeckle(page);
  const Profiles p = ProfilesOf(clean, page);
  const uint32_t stroke = StrokeWidth(p);
  Direction direction;
  if (stroke == 0) return direction;
  const uint32_t characterWidth = 6 * stroke;
  const double acrossRows = SwingOf(p.rows, p.uprightStrips, page.height, characterWidth);
  const double acrossColumns = SwingOf(p.columns, p.lyingStrips, page.width, characterWidth);
  const bool linesAlongRows = acrossRows >= acrossColumns;
  const uint32_t leastLine = std::max<uint32_t>(1, page.resolution / kLeastLinePerInch);
  const Sides sides = linesAlongRows ? SidesOf(p.rows, p.uprightStrips, page.height, stroke, leastLine)
                                     : SidesOf(p.columns, p.lyingStrips, page.width, stroke, leastLine);
  direction.lines = sides.mostLines;
  const double beside = sides.before + sides.after;
  const double leastBeside = 4.0 * leastLine * leastLine;  // speckle that escaped the cleaning is not text
  if (sides.mostLines < kLeastLines || beside < leastBeside) return direction;
  if (std::abs(sides.before - sides.after) <= kLeastMargin * beside) return direction;
  // Letters' tops on the lower-index side: upright rows, or lines running
  // down the page with their tops to the left (a quarter turn back).
  const bool topsFirst = sides.before > sides.after;
  direction.found = true;
  direction.degrees = linesAlongRows ? (topsFirst ? 0 : 180) : (topsFirst ? 270 : 90);
  return direction;
}

}  // namespace textdir
