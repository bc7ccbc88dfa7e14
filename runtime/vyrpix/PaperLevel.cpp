// The paper's level (see PaperLevel.h).
//
// Method: the square's largest is found separably, along each line and
// then down each column. Along a line, spans of doubling length: the largest
// of 2s samples from i is the larger of those of s samples from i and from
// i + s, so after log2(window) passes over the line, each a plain loop of
// maxima the compiler makes vector code of, the window's largest is the
// larger of the two spans that cover it from both ends. The line is padded
// at both ends with half zeros (no sample is below 0, so the padding never
// wins) and its channels stay interleaved (a channel's neighbour is
// `channels` samples on). Down the columns, van Herk and Gil-Werman: the
// values, padded likewise, are cut into blocks of the window's length;
// within each block the running largest is kept forwards and backwards. A
// window spans at most two blocks, and its largest is the larger of the
// backward value at its start and the forward value at its end. The page
// goes down once, a line at a time, keeping two blocks of lines, so memory
// is read in order; a window taller than the page goes in strips of columns
// 128 pixels wide instead (the blocks would outgrow the page).
// Every step is a vector of maxima.
// Cost: along the lines log2(window) + 1 maxima per sample, down the
// columns three; memory: two blocks of lines (or a strip's), the padded
// line twice.
#include "runtime/vyrpix/PaperLevel.h"

#include <algorithm>
#include <deque>

namespace vyrpix {

namespace {

struct LineScratch {
  std::vector<uint8_t> spans;  // the line's samples padded with half zeros each end, then its spans
  std::vector<uint8_t> next;
};

// The largest of each channel's samples i - half .. i + half (clipped)
// along one line of `samples` interleaved samples.
void LineMax(const uint8_t* values, size_t samples, uint32_t channels, uint32_t half, uint8_t* out,
             LineScratch& scratch) {
  const size_t window = 2 * size_t{half} + 1;
  const size_t pad = size_t{half} * channels;
  const size_t padded = samples + 2 * pad;
  scratch.spans.assign(padded, 0);
  scratch.next.resize(padded);
  std::copy_n(values, samples, scratch.spans.data() + pad);
  uint8_t* spans = scratch.spans.data();
  uint8_t* next = scratch.next.data();
  // spans[i], i < valid: the largest of `span` samples of its channel from i.
  size_t span = 1;
  size_t valid = padded;
  while (2 * span <= window) {
    const size_t step = span * channels;
    valid -= step;
    for (size_t i = 0; i < valid; ++i) next[i] = std::max(spans[i], spans[i + step]);
    std::swap(spans, next);
    span *= 2;
  }
  const size_t rest = (window - span) * channels;
  for (size_t i = 0; i < samples; ++i) out[i] = std::max(spans[i], spans[i + rest]);
}

// Pixels a strip of columns spans: its lines, the column pass's blocks and
// the strip's slice of the line pass stay within the cache together.
constexpr size_t kStripPixels = 128;

// The levels of one strip, samples [first, first + width) of every line:
// each line's slice from the line pass over the slice and the half window
// beside it (the page's edge, or the samples the slice's windows reach), the
// backward blocks down the strip, then each line of the strip as the larger
// of its backward value and the running forward value half a window below.
class StripLevels {
 public:
  StripLevels(const vyrrt::RasterView& from, uint32_t half)
      : m_from(from), m_half(half), m_window(2 * size_t{half} + 1), m_padded(from.height + 2 * size_t{half}) {}

  void Run(size_t first, size_t width, const LevelStripSink& sink) {
    m_width = width;
    FillLines(first);
    FillBackward();
    m_forward.resize(width);
    m_level.resize(width);
    for (size_t p = 0; p < m_padded; ++p) {
      const uint8_t* in = Row(p);
      uint8_t* forward = m_forward.data();
      if (p % m_window == 0) {
        std::copy_n(in, width, forward);
      } else {
        for (size_t k = 0; k < width; ++k) forward[k] = std::max(forward[k], in[k]);
      }
      if (p < 2 * size_t{m_half}) continue;
      const size_t y = p - 2 * size_t{m_half};
      const uint8_t* backward = m_backward.data() + y * width;
      uint8_t* level = m_level.data();
      for (size_t k = 0; k < width; ++k) level[k] = std::max(backward[k], forward[k]);
      sink(static_cast<uint32_t>(y), first, width, level);
    }
  }

 private:
  // Line p of the strip padded with half lines of zeros above and below.
  const uint8_t* Row(size_t p) const {
    if (p < m_half || p - m_half >= m_from.height) return m_zeros.data();
    return m_lines.data() + (p - m_half) * m_width;
  }

  void FillLines(size_t first) {
    const size_t lineSamples = size_t{m_from.width} * m_from.channels;
    const size_t reach = size_t{m_half} * m_from.channels;
    const size_t start = first > reach ? first - reach : 0;
    const size_t end = std::min(lineSamples, first + m_width + reach);
    m_lines.resize(m_width * m_from.height);
    m_zeros.assign(m_width, 0);
    m_along.resize(end - start);
    for (uint32_t y = 0; y < m_from.height; ++y) {
      LineMax(m_from.Line(y) + start, end - start, m_from.channels, m_half, m_along.data(), m_scratch);
      std::copy_n(m_along.data() + (first - start), m_width, m_lines.data() + y * m_width);
    }
  }

  void FillBackward() {
    m_backward.resize(m_padded * m_width);
    for (size_t p = m_padded; p-- > 0;) {
      const uint8_t* in = Row(p);
      uint8_t* backward = m_backward.data() + p * m_width;
      if (p % m_window == m_window - 1 || p == m_padded - 1) {
        std::copy_n(in, m_width, backward);
      } else {
        const uint8_t* after = backward + m_width;
        for (size_t k = 0; k < m_width; ++k) backward[k] = std::max(after[k], in[k]);
      }
    }
  }

  const vyrrt::RasterView& m_from;
  uint32_t m_half;
  size_t m_window;
  size_t m_padded;
  size_t m_width = 0;
  std::vector<uint8_t> m_lines;     // the strip's slice of each line after the line pass
  std::vector<uint8_t> m_backward;  // padded lines
  std::vector<uint8_t> m_forward;
  std::vector<uint8_t> m_level;
  std::vector<uint8_t> m_zeros;
  std::vector<uint8_t> m_along;
  LineScratch m_scratch;
};

// The levels a line at a time, down the page once: the page padded with
// half lines of zeros above and below is cut into blocks of a window's
// lines. The lines of a block, after the line pass, are kept; the forward
// value runs down them; each finished block turns into its backward values
// in place, which the next block's lines meet: line i's level is the larger
// of the backward value of line i (in the block before) and the forward
// value of line i + 2 x half (in this one). Memory: two blocks of lines.
class LineLevels {
 public:
  LineLevels(const vyrrt::RasterView& from, uint32_t half)
      : m_from(from),
        m_half(half),
        m_window(2 * size_t{half} + 1),
        m_samples(size_t{from.width} * from.channels),
        m_padded(from.height + 2 * size_t{half}) {}

  void Run(const LevelStripSink& sink) {
    std::vector<uint8_t> before(m_window * m_samples), current(m_window * m_samples);
    std::vector<uint8_t> forward(m_samples), level(m_samples);
    for (size_t start = 0; start < m_padded; start += m_window) {
      const size_t rows = std::min(m_window, m_padded - start);
      for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = current.data() + r * m_samples;
        FillRow(start + r, row);
        if (r == 0) {
          std::copy_n(row, m_samples, forward.data());
        } else {
          for (size_t k = 0; k < m_samples; ++k) forward[k] = std::max(forward[k], row[k]);
        }
        if (start + r < 2 * size_t{m_half}) continue;
        const size_t y = start + r - 2 * size_t{m_half};
        if (r == m_window - 1) {
          // Line y starts this block: its backward value is the block's largest, the forward value here.
          sink(static_cast<uint32_t>(y), 0, m_samples, forward.data());
          continue;
        }
        const uint8_t* backward = before.data() + (r + 1) * m_samples;
        for (size_t k = 0; k < m_samples; ++k) level[k] = std::max(backward[k], forward[k]);
        sink(static_cast<uint32_t>(y), 0, m_samples, level.data());
      }
      for (size_t r = rows - 1; r-- > 0;) {
        uint8_t* row = current.data() + r * m_samples;
        const uint8_t* after = row + m_samples;
        for (size_t k = 0; k < m_samples; ++k) row[k] = std::max(row[k], after[k]);
      }
      before.swap(current);
    }
  }

 private:
  // Padded line p after the line pass (zeros above and below the page).
  void FillRow(size_t p, uint8_t* row) {
    if (p < m_half || p - m_half >= m_from.height) {
      std::fill_n(row, m_samples, 0);
      return;
    }
    LineMax(m_from.Line(static_cast<uint32_t>(p - m_half)), m_samples, m_from.channels, m_half, row, m_scratch);
  }

  const vyrrt::RasterView& m_from;
  uint32_t m_half;
  size_t m_window;
  size_t m_samples;
  size_t m_padded;
  LineScratch m_scratch;
};

// The reference's window: the places of its candidates wait in a queue,
// their values falling.
void QueueMax(const uint8_t* values, size_t count, size_t step, uint32_t half, uint8_t* out, std::deque<size_t>& queue) {
  queue.clear();
  size_t next = 0;  // the next place to enter the window
  for (size_t i = 0; i < count; ++i) {
    for (const size_t last = std::min(count - 1, i + half); next <= last; ++next) {
      while (!queue.empty() && values[queue.back() * step] <= values[next * step]) queue.pop_back();
      queue.push_back(next);
    }
    while (queue.front() + half < i) queue.pop_front();
    out[i * step] = values[queue.front() * step];
  }
}

}  // namespace

bool PaperLevelGoesByLines(uint32_t height, uint32_t half) { return 2 * uint64_t{half} + 1 <= height; }

void PaperLevelStrips(const vyrrt::RasterView& from, uint32_t half, const LevelStripSink& sink) {
  const size_t lineSamples = size_t{from.width} * from.channels;
  // A window taller than the page would make the blocks of lines larger
  // than the page itself: strips of columns then.
  if (PaperLevelGoesByLines(from.height, half)) {
    LineLevels(from, half).Run(sink);
    return;
  }
  const size_t strip = kStripPixels * from.channels;
  StripLevels levels(from, half);
  for (size_t first = 0; first < lineSamples; first += strip) levels.Run(first, std::min(strip, lineSamples - first), sink);
}

void PaperLevels(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level) {
  const size_t lineSamples = size_t{from.width} * from.channels;
  level.resize(lineSamples * from.height);
  PaperLevelStrips(from, half, [&](uint32_t y, size_t first, size_t count, const uint8_t* levels) {
    std::copy_n(levels, count, level.data() + y * lineSamples + first);
  });
}

void PaperLevelsReference(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level) {
  const uint32_t channels = from.channels;
  const size_t lineSamples = size_t{from.width} * channels;
  std::vector<uint8_t> along(lineSamples * from.height);
  level.resize(along.size());
  std::deque<size_t> queue;
  for (uint32_t y = 0; y < from.height; ++y) {
    for (uint32_t c = 0; c < channels; ++c) {
      QueueMax(from.Line(y) + c, from.width, channels, half, along.data() + y * lineSamples + c, queue);
    }
  }
  for (size_t column = 0; column < lineSamples; ++column) {
    QueueMax(along.data() + column, from.height, lineSamples, half, level.data() + column, queue);
  }
}

}  // namespace vyrpix
