// Background flattening: every sample divided by the paper's level around
// it.
//
// Method: the paper's level is the largest sample of the channel within a
// square of side s = line x block centred on the pixel (clipped to the
// page), found separably: the largest along each line over s columns, then
// the largest of those down each column over s lines, each a sliding
// window whose candidates wait in a queue of falling values (every sample
// enters and leaves the queue once). The output is sample x 255 / level,
// rounded, 255 where the level is 0.
// Cost: a few comparisons per sample and channel for each of the two
// passes; memory: one plane of levels and one line of queue.
#include <algorithm>
#include <deque>
#include <vector>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

// The largest of values[i - half .. i + half] (clipped) for every i, of
// `count` values `step` apart, written `step` apart to `out`. The queue
// holds the places of the window's candidates, their values falling.
void SlidingMax(const uint8_t* values, size_t count, size_t step, uint32_t half, uint8_t* out,
                std::deque<size_t>& queue) {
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

uint32_t AbcFilterOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXABCFILTER* record) {
  vyrrt::RasterView from, to;
  if (const uint32_t code = CheckCopyCall(record, source, destination, from, to); code != VYRPIX_OK) return code;
  const int64_t side = int64_t{record->lLine} * record->lBlock;
  if (record->lLine < 1 || record->lBlock < 1 || side > kVyrPixAbcLargestSide) return VYRPIX_E_PARAMETER;
  const auto half = static_cast<uint32_t>(side / 2);
  const uint32_t channels = from.channels;
  const size_t lineSamples = size_t{from.width} * channels;
  // The levels, one plane of the source's layout without padding.
  std::vector<uint8_t> along(lineSamples * from.height), level(along.size());
  std::deque<size_t> queue;
  for (uint32_t y = 0; y < from.height; ++y) {
    for (uint32_t c = 0; c < channels; ++c) {
      SlidingMax(from.Line(y) + c, from.width, channels, half, along.data() + y * lineSamples + c, queue);
    }
  }
  for (size_t column = 0; column < lineSamples; ++column) {
    SlidingMax(along.data() + column, from.height, lineSamples, half, level.data() + column, queue);
  }
  for (uint32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.Line(y);
    const uint8_t* paper = level.data() + y * lineSamples;
    uint8_t* out = to.Line(y);
    for (size_t i = 0; i < lineSamples; ++i) {
      out[i] = paper[i] == 0 ? 255 : static_cast<uint8_t>((in[i] * 255u + paper[i] / 2) / paper[i]);
    }
  }
  return VYRPIX_OK;
}

}  // namespace vyrpix
