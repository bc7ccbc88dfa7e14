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
//
// The narrow kernel (windows whose sums fit 31 bits) keeps the sums in 32
// bits and settles the pixels of whole windows in loops the compiler turns
// into vector code, without the threshold's division and root: the mean
// method exactly in integers, the contrast method from the square of the
// root's side of the comparison in floats, with a margin far wider than their
// rounding; the few pixels inside the margin, and those whose windows the
// page's edges clip, are decided by the threshold itself as before.
// Cost: some ten operations a pixel, most of them in vector lanes.
#include "runtime/vyrpix/LocalThreshold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/support/RunningSums.h"
#include "runtime/vyrpix/BandStream.h"

namespace vyrpix {

namespace {

void ClearLine(uint8_t* out, uint32_t width) { std::fill(out, out + (size_t{width} + 7) / 8, 0); }

// The most pixels a window may have for its sums of grays squared to fit 31
// bits (a side of 181).
constexpr uint64_t kNarrowPixels = 0x7FFFFFFF / (255 * 255);

constexpr uint8_t kWhite = 0;
constexpr uint8_t kBlack = 1;
constexpr uint8_t kUndecided = 2;

// Margins of the contrast method's quick decision, taken in floats (four
// to a vector). A window's sum is exact in them (at most 2^23.1), its sum of
// squares within 1.2e-7 of its own size; the squared comparison's error
// then stays below 0.2 and that of a below 1e-4, and the reference's
// threshold lies within some 1e-5 of the exact one (the root of a variance
// near 0 magnifies its rounding). A pixel decided here is thus at least
// 3e-3 gray from both thresholds.
constexpr float kSquaredMargin = 4.0f;
constexpr float kLinearMargin = 1e-2f;

// Eight verdicts (0 or 1) a byte, the line's bits in order.
void PackLine(const uint8_t* verdict, uint32_t width, uint8_t* out) {
  uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    uint32_t byte = 0;
    for (uint32_t k = 0; k < 8; ++k) byte = byte << 1 | verdict[x + k];
    out[x / 8] = static_cast<uint8_t>(byte);
  }
  if (x < width) {
    uint32_t byte = 0;
    for (uint32_t k = 0; k < 8; ++k) byte = byte << 1 | (x + k < width ? verdict[x + k] : 0u);
    out[x / 8] = static_cast<uint8_t>(byte);
  }
}

void AddLine(const uint8_t* line, uint32_t width, uint32_t* sums, uint32_t* squares) {
  vyrrt::AddLineToColumns(line, width, sums);
  if (squares == nullptr) return;
  for (uint32_t x = 0; x < width; ++x) squares[x] += uint32_t{line[x]} * line[x];
}

void TakeLine(const uint8_t* line, uint32_t width, uint32_t* sums, uint32_t* squares) {
  vyrrt::TakeLineFromColumns(line, width, sums);
  if (squares == nullptr) return;
  for (uint32_t x = 0; x < width; ++x) squares[x] -= uint32_t{line[x]} * line[x];
}

}  // namespace

bool LocalThreshold::FitsNarrow() const {
  const uint64_t side = 2 * uint64_t{m_half} + 1;
  return side * side <= kNarrowPixels;
}

void LocalThreshold::Run(const GrayLineSource& grays, const BitLineSink& bits) const {
  FitsNarrow() ? RunNarrow(grays, bits) : RunWide(grays, bits);
}

// The mean method: gray < sum / count - c, c = 8 + t2 / 8 - offset an
// integer, is (gray + c) x count < sum exactly; the doubles of Threshold
// agree, as a sum / count that is a whole number is exact in them and any
// other lies at least 1 / count from one. The contrast method: with
// a = gray - offset - mean (1 - k) and b = mean k / 128 (at least 0), the
// gray is below when a < b x deviation, so below where a < 0 or
// a^2 < b^2 x variance, and not below where a^2 > b^2 x variance with a > 0.
void LocalThreshold::SortWhole(const uint8_t* grays, const uint32_t* running, const uint32_t* runningSquares,
                               size_t pixels, uint32_t count, uint8_t* verdict) const {
  const uint32_t side = 2 * m_half + 1;
  const int32_t offset = (static_cast<int32_t>(m_rule.threshold1) - 127) / 2;
  if (!m_rule.contrast) {
    const int32_t c = 8 + static_cast<int32_t>(m_rule.threshold2 / 8) - offset;
    const auto n = static_cast<int32_t>(count);
    for (size_t i = 0; i < pixels; ++i) {
      const auto sum = static_cast<int32_t>(running[i + side] - running[i]);
      verdict[i] = (grays[i] + c) * n < sum ? kBlack : kWhite;
    }
    return;
  }
  const float k = static_cast<float>(0.1 + m_rule.threshold2 / 512.0);
  const float keep = 1.0f - k;
  const float weight = k / 128.0f;
  const float inverse = 1.0f / static_cast<float>(count);
  const auto shift = static_cast<float>(offset);
  for (size_t i = 0; i < pixels; ++i) {
    const auto sum = static_cast<float>(static_cast<int32_t>(running[i + side] - running[i]));
    const auto squares = static_cast<float>(static_cast<int32_t>(runningSquares[i + side] - runningSquares[i]));
    const float mean = sum * inverse;
    const float variance = squares * inverse - mean * mean;
    const float a = static_cast<float>(grays[i]) - shift - mean * keep;
    const float b = mean * weight;
    const float gap = a * a - b * b * variance;
    // Flags combined without branches, so that the loop runs in vector lanes.
    const int black = int(a < -kLinearMargin) | int(gap < -kSquaredMargin);
    const int white = int(gap > kSquaredMargin);
    verdict[i] = static_cast<uint8_t>(black | ((1 - black) & (1 - white)) << 1);
  }
}

void LocalThreshold::RunNarrow(const GrayLineSource& grays, const BitLineSink& bits) const {
  const uint32_t half = m_half;
  const uint32_t side = 2 * half + 1;
  const bool contrast = m_rule.contrast;
  // The window's lines, line r in slot r % ringLines (as RunWide).
  const uint64_t ringLines = std::min<uint64_t>(2 * uint64_t{half} + 2, uint64_t{m_height} + 1);
  std::vector<uint8_t> ring(ringLines * m_width);
  std::vector<uint32_t> columnSums(m_width, 0);
  std::vector<uint32_t> columnSquares(contrast ? m_width : 0, 0);
  std::vector<uint32_t> running(size_t{m_width} + 1, 0);
  std::vector<uint32_t> runningSquares(contrast ? size_t{m_width} + 1 : 0, 0);
  std::vector<uint8_t> verdict(m_width);
  uint32_t* squares = contrast ? columnSquares.data() : nullptr;

  const auto ringLine = [&](uint64_t y) { return ring.data() + (y % ringLines) * m_width; };
  const auto enter = [&](uint64_t y) {
    uint8_t* kept = ringLine(y);
    std::copy_n(grays(static_cast<uint32_t>(y)), m_width, kept);
    AddLine(kept, m_width, columnSums.data(), squares);
  };
  const auto leave = [&](uint64_t y) { TakeLine(ringLine(y), m_width, columnSums.data(), squares); };
  // Whole windows: x from half to width - half - 1.
  const size_t wholePixels = m_width >= side ? m_width - side + 1 : 0;

  for (uint64_t y = 0; y < std::min<uint64_t>(half + 1, m_height); ++y) enter(y);
  for (uint64_t y = 0; y < m_height; ++y) {
    const uint64_t y0 = y > half ? y - half : 0;
    const uint64_t y1 = std::min<uint64_t>(y + half + 1, m_height);
    const auto lines = static_cast<uint32_t>(y1 - y0);
    vyrrt::RunningSums(columnSums.data(), m_width, running.data());
    if (contrast) vyrrt::RunningSums(columnSquares.data(), m_width, runningSquares.data());
    const uint8_t* line = ringLine(y);
    if (wholePixels > 0) {
      SortWhole(line + half, running.data(), contrast ? runningSquares.data() : nullptr, wholePixels, side * lines,
                verdict.data() + half);
    }
    const auto decide = [&](uint32_t x) {
      const uint32_t x0 = x > half ? x - half : 0;
      const auto x1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{x} + half + 1, m_width));
      const uint64_t sum = running[x1] - running[x0];
      const uint64_t sumSquares = contrast ? runningSquares[x1] - runningSquares[x0] : 0;
      const double count = double(x1 - x0) * lines;
      verdict[x] = Below(line[x], sum, sumSquares, count, 1.0 / count) ? kBlack : kWhite;
    };
    // The clipped windows at both ends, then the few undecided between.
    const auto firstWhole = static_cast<uint32_t>(wholePixels > 0 ? half : m_width);
    const auto endWhole = static_cast<uint32_t>(firstWhole + wholePixels);
    for (uint32_t x = 0; x < firstWhole; ++x) decide(x);
    for (uint32_t x = endWhole; x < m_width; ++x) decide(x);
    const uint8_t* const end = verdict.data() + endWhole;
    for (const uint8_t* at = verdict.data() + firstWhole;
         (at = static_cast<const uint8_t*>(std::memchr(at, kUndecided, size_t(end - at)))) != nullptr; ++at) {
      decide(static_cast<uint32_t>(at - verdict.data()));
    }
    PackLine(verdict.data(), m_width, bits(static_cast<uint32_t>(y)));
    if (y >= half) leave(y - half);
    if (y + half + 1 < m_height) enter(y + half + 1);
  }
}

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

void LocalThreshold::RunWide(const GrayLineSource& grays, const BitLineSink& bits) const {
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
        band::SetBit(out, x, 1);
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
      if (gray[x] < Threshold(box(sum, x0, y0, x1, y1), box(squares, x0, y0, x1, y1), count)) band::SetBit(out, x, 1);
    }
  }
}

}  // namespace vyrpix
