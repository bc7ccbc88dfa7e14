// Local thresholds (see LocalThreshold.h).
//
// Method: the window of a pixel holds the lines max(0, y - h) to
// min(H, y + h + 1) and the columns likewise, h half the window. Run keeps
// per column the sums of gray and gray squared over the window's lines, and
// the window's lines themselves in a ring; moving down a line adds the line
// entering below and takes off the line leaving above. Along a line the
// running sums of the column sums give each window's sums as one
// difference. The sums are exact integers, the same the summed-area tables
// of the reference give, and the threshold comes from them by the same
// arithmetic, so both make the same bits.
#include "runtime/vyrpix/LocalThreshold.h"

#include <algorithm>
#include <cmath>

namespace vyrpix {

namespace {

void ClearLine(uint8_t* out, uint32_t width) { std::fill(out, out + (size_t{width} + 7) / 8, 0); }

void SetBitOf(uint8_t* out, uint32_t x) { out[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7)); }

}  // namespace

LocalThreshold::LocalThreshold(uint32_t width, uint32_t height, int32_t xResolution, const LocalRule& rule)
    : m_width(width), m_height(height), m_rule(rule) {
  const int32_t resolution = xResolution > 0 ? xResolution : 300;
  uint32_t window = static_cast<uint32_t>(resolution) / 12;
  if (window % 2 == 0) ++window;
  m_half = std::max<uint32_t>(window / 2, 1);
}

double LocalThreshold::Threshold(uint64_t sum, uint64_t squares, double count) const {
  const double mean = double(sum) / count;
  double threshold = 0;
  if (m_rule.contrast) {
    const double variance = std::max(0.0, double(squares) / count - mean * mean);
    const double k = 0.1 + m_rule.threshold2 / 512.0;
    threshold = mean * (1.0 + k * (std::sqrt(variance) / 128.0 - 1.0));
  } else {
    threshold = mean - 8.0 - m_rule.threshold2 / 8;
  }
  return threshold + (static_cast<int32_t>(m_rule.threshold1) - 127) / 2;
}

// Whether the gray lies below the window's threshold, as Threshold tells,
// but decided from a cheaper mean where that one already settles it. The
// mean here is a product with the count's inverse, within 1e-9 of the
// quotient Threshold takes; a gray further than that from the bounds below
// needs nothing more. The mean method's threshold is the mean less a
// constant. The contrast threshold grows with the deviation (every step of
// its arithmetic keeps the order, the mean being at least 0), and a
// deviation of 8-bit grays lies between 0 and 128: the thresholds at those
// two ends bound it.
bool LocalThreshold::Below(uint8_t gray, uint64_t sum, uint64_t squares, double count, double inverse) const {
  constexpr double kSlack = 1e-9;
  const double mean = double(sum) * inverse;
  const double offset = (static_cast<int32_t>(m_rule.threshold1) - 127) / 2;
  double lowest = 0;
  double highest = 0;
  if (m_rule.contrast) {
    const double k = 0.1 + m_rule.threshold2 / 512.0;
    lowest = mean * (1.0 - k) + offset;
    highest = mean + offset;
  } else {
    lowest = highest = mean - 8.0 - m_rule.threshold2 / 8 + offset;
  }
  if (gray + kSlack < lowest) return true;
  if (gray - kSlack >= highest) return false;
  return gray < Threshold(sum, squares, count);
}

void LocalThreshold::Run(const GrayLineSource& grays, const BitLineSink& bits) const {
  const uint64_t half = m_half;
  // The window's lines, line r in slot r % ringLines: never more lines than
  // the page has, however wide the window.
  const uint64_t ringLines = std::min<uint64_t>(2 * half + 2, uint64_t{m_height} + 1);
  std::vector<uint8_t> ring(ringLines * m_width);
  std::vector<uint64_t> columnSums(m_width, 0);
  std::vector<uint64_t> columnSquares(m_width, 0);
  std::vector<uint64_t> runningSums(size_t{m_width} + 1, 0);
  std::vector<uint64_t> runningSquares(size_t{m_width} + 1, 0);

  const auto ringLine = [&](uint64_t y) { return ring.data() + (y % ringLines) * m_width; };
  const auto enter = [&](uint64_t y) {
    uint8_t* kept = ringLine(y);
    std::copy_n(grays(static_cast<uint32_t>(y)), m_width, kept);
    for (uint32_t x = 0; x < m_width; ++x) {
      columnSums[x] += kept[x];
      columnSquares[x] += uint32_t{kept[x]} * kept[x];
    }
  };
  const auto leave = [&](uint64_t y) {
    const uint8_t* kept = ringLine(y);
    for (uint32_t x = 0; x < m_width; ++x) {
      columnSums[x] -= kept[x];
      columnSquares[x] -= uint32_t{kept[x]} * kept[x];
    }
  };

  for (uint64_t y = 0; y < std::min<uint64_t>(half + 1, m_height); ++y) enter(y);
  for (uint64_t y = 0; y < m_height; ++y) {
    const uint64_t y0 = y > half ? y - half : 0;
    const uint64_t y1 = std::min<uint64_t>(y + half + 1, m_height);
    for (uint32_t x = 0; x < m_width; ++x) {
      runningSums[x + 1] = runningSums[x] + columnSums[x];
      runningSquares[x + 1] = runningSquares[x] + columnSquares[x];
    }
    const uint8_t* line = ringLine(y);
    uint8_t* out = bits(static_cast<uint32_t>(y));
    ClearLine(out, m_width);
    const double lines = double(y1 - y0);
    const double wholeCount = double(2 * half + 1) * lines;
    const double wholeInverse = 1.0 / wholeCount;
    for (uint32_t x = 0; x < m_width; ++x) {
      const uint64_t x0 = x > half ? x - half : 0;
      const uint64_t x1 = std::min<uint64_t>(x + half + 1, m_width);
      const bool whole = x1 - x0 == 2 * half + 1;
      const double count = whole ? wholeCount : double(x1 - x0) * lines;
      const double inverse = whole ? wholeInverse : 1.0 / count;
      if (Below(line[x], runningSums[x1] - runningSums[x0], runningSquares[x1] - runningSquares[x0], count, inverse)) {
        SetBitOf(out, x);
      }
    }
    if (y >= half) leave(y - half);
    if (y + half + 1 < m_height) enter(y + half + 1);
  }
}

void LocalThreshold::RunReference(const GrayLineSource& grays, const BitLineSink& bits) const {
  const size_t stride = size_t{m_width} + 1;
  std::vector<uint64_t> sum(stride * (size_t{m_height} + 1), 0);
  std::vector<uint64_t> squares(stride * (size_t{m_height} + 1), 0);
  for (uint32_t y = 0; y < m_height; ++y) {
    const uint8_t* gray = grays(y);
    uint64_t rowSum = 0;
    uint64_t rowSquares = 0;
    for (uint32_t x = 0; x < m_width; ++x) {
      rowSum += gray[x];
      rowSquares += uint64_t{gray[x]} * gray[x];
      sum[stride * (y + 1) + x + 1] = sum[stride * y + x + 1] + rowSum;
      squares[stride * (y + 1) + x + 1] = squares[stride * y + x + 1] + rowSquares;
    }
  }
  const auto box = [&](const std::vector<uint64_t>& table, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    return table[stride * y1 + x1] - table[stride * y0 + x1] - table[stride * y1 + x0] + table[stride * y0 + x0];
  };
  for (uint32_t y = 0; y < m_height; ++y) {
    const uint8_t* gray = grays(y);
    uint8_t* out = bits(y);
    ClearLine(out, m_width);
    for (uint32_t x = 0; x < m_width; ++x) {
      const uint32_t x0 = x > m_half ? x - m_half : 0;
      const uint32_t y0 = y > m_half ? y - m_half : 0;
      const uint32_t x1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{x} + m_half + 1, m_width));
      const uint32_t y1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} + m_half + 1, m_height));
      const double count = double(x1 - x0) * double(y1 - y0);
      if (gray[x] < Threshold(box(sum, x0, y0, x1, y1), box(squares, x0, y0, x1, y1), count)) SetBitOf(out, x);
    }
  }
}

}  // namespace vyrpix
