// The paper's level (see PaperLevel.h).
//
// Method: the square's largest is found separably, along each line and
// then down each column, each by van Herk and Gil-Werman: the values,
// padded at both ends with half zeros (no sample is below 0, so the padding
// never wins), are cut into blocks of the window's length; within each block
// the running largest is kept forwards and backwards. A window spans at most
// two blocks, and its largest is the larger of the backward value at its
// start and the forward value at its end. The columns go in strips a few
// dozen samples wide, a line of the strip at a time, so the pass down the
// page reads memory in order and stays in the cache.
// Cost: three comparisons per sample and pass, whatever the window; memory:
// the padded line or strip twice.
#include "runtime/vyrpix/PaperLevel.h"

#include <algorithm>
#include <deque>

namespace vyrpix {

namespace {

struct LineScratch {
  std::vector<uint8_t> line;  // the values, padded with half zeros each end
  std::vector<uint8_t> forward;
  std::vector<uint8_t> backward;
};

// The largest of values[i - half .. i + half] (clipped), `count` values
// `step` apart, written `step` apart to `out`.
void LineMax(const uint8_t* values, size_t count, size_t step, uint32_t half, uint8_t* out, LineScratch& scratch) {
  const size_t window = 2 * size_t{half} + 1;
  const size_t padded = count + 2 * size_t{half};
  std::vector<uint8_t>& line = scratch.line;
  line.assign(padded, 0);
  for (size_t i = 0; i < count; ++i) line[half + i] = values[i * step];
  scratch.forward.resize(padded);
  scratch.backward.resize(padded);
  uint8_t* forward = scratch.forward.data();
  uint8_t* backward = scratch.backward.data();
  for (size_t start = 0; start < padded; start += window) {
    const size_t end = std::min(start + window, padded);
    uint8_t run = 0;
    for (size_t p = start; p < end; ++p) forward[p] = run = std::max(run, line[p]);
    run = 0;
    for (size_t p = end; p-- > start;) backward[p] = run = std::max(run, line[p]);
  }
  for (size_t i = 0; i < count; ++i) out[i * step] = std::max(backward[i], forward[i + 2 * size_t{half}]);
}

constexpr size_t kStrip = 64;

// The same down the columns of a plane, a strip of kStrip columns at a
// time, each step a whole line of the strip.
void ColumnMax(const uint8_t* plane, size_t lineSamples, size_t lines, uint32_t half, uint8_t* out) {
  const size_t window = 2 * size_t{half} + 1;
  const size_t padded = lines + 2 * size_t{half};
  std::vector<uint8_t> forward(padded * kStrip), backward(padded * kStrip);
  const uint8_t zeros[kStrip] = {};
  for (size_t x0 = 0; x0 < lineSamples; x0 += kStrip) {
    const size_t width = std::min(kStrip, lineSamples - x0);
    const auto row = [&](size_t p) { return p >= half && p - half < lines ? plane + (p - half) * lineSamples + x0 : zeros; };
    for (size_t p = 0; p < padded; ++p) {
      const uint8_t* in = row(p);
      uint8_t* f = forward.data() + p * kStrip;
      if (p % window == 0) {
        std::copy_n(in, width, f);
      } else {
        const uint8_t* before = f - kStrip;
        for (size_t k = 0; k < width; ++k) f[k] = std::max(before[k], in[k]);
      }
    }
    for (size_t p = padded; p-- > 0;) {
      const uint8_t* in = row(p);
      uint8_t* b = backward.data() + p * kStrip;
      if (p % window == window - 1 || p == padded - 1) {
        std::copy_n(in, width, b);
      } else {
        const uint8_t* after = b + kStrip;
        for (size_t k = 0; k < width; ++k) b[k] = std::max(after[k], in[k]);
      }
    }
    for (size_t i = 0; i < lines; ++i) {
      const uint8_t* b = backward.data() + i * kStrip;
      const uint8_t* f = forward.data() + (i + 2 * size_t{half}) * kStrip;
      uint8_t* o = out + i * lineSamples + x0;
      for (size_t k = 0; k < width; ++k) o[k] = std::max(b[k], f[k]);
    }
  }
}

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

void PaperLevels(const vyrrt::RasterView& from, uint32_t half, std::vector<uint8_t>& level) {
  const uint32_t channels = from.channels;
  const size_t lineSamples = size_t{from.width} * channels;
  std::vector<uint8_t> along(lineSamples * from.height);
  level.resize(along.size());
  LineScratch scratch;
  for (uint32_t y = 0; y < from.height; ++y) {
    for (uint32_t c = 0; c < channels; ++c) {
      LineMax(from.Line(y) + c, from.width, channels, half, along.data() + y * lineSamples + c, scratch);
    }
  }
  ColumnMax(along.data(), lineSamples, from.height, half, level.data());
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
