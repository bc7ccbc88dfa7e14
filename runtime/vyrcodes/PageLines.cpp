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

void ReadAlong(const PageBits& page, const Line& line, LineRuns& runs) {
  Start(runs);
  for (uint32_t t = 0; t < line.length; ++t) {
    const Point p = line.At(t);
    const auto x = static_cast<uint32_t>(std::lround(p.x));
    const auto y = static_cast<uint32_t>(std::lround(p.y));
    Push(runs, x < page.width && y < page.height && page.Black(x, y), t, 1);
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
