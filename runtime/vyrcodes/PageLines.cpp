#include "runtime/vyrcodes/PageLines.h"

#include <algorithm>
#include <cmath>

namespace vyrcodes {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds one sample of `black` at index `at` to the runs.
inline void Push(LineRuns& runs, bool black, uint32_t at, uint32_t count) {
  const bool lastBlack = (runs.widths.size() % 2) == 0;  // runs alternate white, black, ...
  if (lastBlack == black) {
    runs.widths.back() += count;
  } else {
    runs.widths.push_back(count);
    runs.starts.push_back(at);
  }
}

// std::lround for the page's coordinates (|v| < 2^52): the truncation
// toward zero, stepped away from zero when the exact fraction is half or
// more.
inline int64_t RoundHalfAway(double v) {
  int64_t whole = static_cast<int64_t>(v);
  const double fraction = v - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return whole;
}

void Start(LineRuns& runs) {
  runs.widths.assign(1, 0);  // the leading white run
  runs.starts.assign(1, 0);
}

}  // namespace

void ReadRow(const PageBits& page, const Area& area, uint32_t y, LineRuns& runs) {
  Start(runs);
  const uint8_t* line = page.data + page.stride * y;
  uint32_t x = area.left;
  if (!page.bilevel) {
    for (; x < area.right; ++x) Push(runs, line[x] < 128, x - area.left, 1);
    return;
  }
  while (x < area.right) {
    if ((x & 7) == 0 && x + 8 <= area.right && (line[x >> 3] == 0x00 || line[x >> 3] == 0xFF)) {
      Push(runs, line[x >> 3] == 0xFF, x - area.left, 8);
      x += 8;
      continue;
    }
    Push(runs, ((line[x >> 3] >> (7 - (x & 7))) & 1) != 0, x - area.left, 1);
    ++x;
  }
}

void ReadAlongReference(const PageBits& page, const Line& line, LineRuns& runs) {
  Start(runs);
  for (uint32_t t = 0; t < line.length; ++t) {
    const Point p = line.At(t);
    const auto x = static_cast<uint32_t>(std::lround(p.x));
    const auto y = static_cast<uint32_t>(std::lround(p.y));
    Push(runs, x < page.width && y < page.height && page.Black(x, y), t, 1);
  }
}

namespace {

// The runs of one line being read: the run under way kept apart, written
// out when the colour changes.
struct RunsUnderWay {
  LineRuns* runs = nullptr;
  bool black = false;  // the leading run is white
  uint32_t width = 0;

  void Begin(LineRuns& target) {
    runs = &target;
    Start(target);
    black = false;
    width = 0;
  }
  void Add(bool sample, uint32_t at) {
    if (sample == black) {
      ++width;
      return;
    }
    runs->widths.back() = width;
    runs->widths.push_back(0);
    runs->starts.push_back(at);
    black = sample;
    width = 1;
  }
  void End() { runs->widths.back() = width; }
};

// The sample at step t of a line: the nearest pixel rounded half away from
// zero as lround does (by truncation and the exact fraction, no library
// call); outside the page white.
inline bool SampleAt(const PageBits& page, const Line& line, uint32_t t) {
  const Point p = line.At(t);
  const int64_t x = RoundHalfAway(p.x);
  const int64_t y = RoundHalfAway(p.y);
  return x >= 0 && y >= 0 && x < int64_t{page.width} && y < int64_t{page.height} &&
         page.Black(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

}  // namespace

void ReadAlong(const PageBits& page, const Line& line, LineRuns& runs) { ReadAlongEach(page, &line, 1, &runs); }

void ReadAlongEach(const PageBits& page, const Line* lines, size_t count, LineRuns* runs) {
  RunsUnderWay underWay[kLinesSideBySide];
  for (size_t first = 0; first < count; first += kLinesSideBySide) {
    const size_t batch = std::min(count - first, kLinesSideBySide);
    uint32_t longest = 0;
    for (size_t k = 0; k < batch; ++k) {
      underWay[k].Begin(runs[first + k]);
      longest = std::max(longest, lines[first + k].length);
    }
    for (uint32_t t = 0; t < longest; ++t) {
      for (size_t k = 0; k < batch; ++k) {
        const Line& line = lines[first + k];
        if (t < line.length) underWay[k].Add(SampleAt(page, line, t), t);
      }
    }
    for (size_t k = 0; k < batch; ++k) underWay[k].End();
  }
}

std::vector<Line> LinesAcross(const Area& area, int angleDegrees, uint32_t spacing) {
  std::vector<Line> lines;
  if (area.Empty() || spacing == 0) return lines;
  const double angle = angleDegrees * kPi / 180.0;
  const Point d{std::cos(angle), std::sin(angle)};
  const Point n{-d.y, d.x};  // across the lines
  // The area's corners, as pixel centres.
  const double x0 = area.left, y0 = area.top, x1 = area.right - 1.0, y1 = area.bottom - 1.0;
  const Point corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  double lowest = 1e18, highest = -1e18;
  for (const Point& c : corners) {
    const double s = c.x * n.x + c.y * n.y;
    lowest = std::min(lowest, s);
    highest = std::max(highest, s);
  }
  for (double s = lowest + spacing / 2.0; s <= highest; s += spacing) {
    // Points p = s n + t d; clip t to the area's rectangle.
    const Point base{s * n.x, s * n.y};
    double tMin = -1e18, tMax = 1e18;
    const auto clip = [&](double b, double dir, double low, double high) {
      if (std::fabs(dir) < 1e-12) {
        if (b < low - 0.5 || b > high + 0.5) tMin = 1, tMax = 0;
        return;
      }
      double a = (low - b) / dir, c = (high - b) / dir;
      if (a > c) std::swap(a, c);
      tMin = std::max(tMin, a);
      tMax = std::min(tMax, c);
    };
    clip(base.x, d.x, x0, x1);
    clip(base.y, d.y, y0, y1);
    if (tMax < tMin) continue;
    Line line;
    line.origin = Point{base.x + tMin * d.x, base.y + tMin * d.y};
    line.direction = d;
    line.length = static_cast<uint32_t>(std::floor(tMax - tMin)) + 1;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vyrcodes
