// Background flattening: every sample divided by the paper's level around
// it.
//
// Method: the paper's level is the largest sample of the channel within a
// square of side s = line x block centred on the pixel (clipped to the
// page; PaperLevel.h). The output is sample x 255 / level, rounded, 255
// where the level is 0, read from a table of every sample and level.
// Cost: a few comparisons per sample and channel for each of the two
// passes and a look-up; memory: a strip of columns' levels (PaperLevel.h)
// and the 64 KiB table.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/vyrpix/PaperLevel.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

// sample x 255 / level, rounded, for every level (row) and sample: the
// division of the plain formula, made once a call.
std::vector<uint8_t> QuotientTable() {
  std::vector<uint8_t> table(256 * 256, 255);
  for (uint32_t level = 1; level < 256; ++level) {
    for (uint32_t sample = 0; sample < 256; ++sample) {
      table[level * 256 + sample] = static_cast<uint8_t>((sample * 255u + level / 2) / level);
    }
  }
  return table;
}

// Whether the two images share bytes (a flattening in place).
bool Overlap(const vyrrt::RasterView& a, const vyrrt::RasterView& b) {
  const auto begin = [](const vyrrt::RasterView& v) { return reinterpret_cast<uintptr_t>(v.data); };
  const auto end = [&](const vyrrt::RasterView& v) { return begin(v) + v.stride * v.height; };
  return begin(a) < end(b) && begin(b) < end(a);
}

}  // namespace

uint32_t AbcFilterOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXABCFILTER* record) {
  vyrrt::RasterView from, to;
  if (const uint32_t code = CheckCopyCall(record, source, destination, from, to); code != VYRPIX_OK) return code;
  const int64_t side = int64_t{record->lLine} * record->lBlock;
  if (record->lLine < 1 || record->lBlock < 1 || side > kVyrPixAbcLargestSide) return VYRPIX_E_PARAMETER;
  const auto half = static_cast<uint32_t>(side / 2);
  // The same for every call: made once.
  static const std::vector<uint8_t> quotient = QuotientTable();
  // The strips read the samples beside them, which a flattening in place
  // has already written: then it works from a copy of the page (a line at a
  // time, each line is read before it is written).
  std::vector<uint8_t> kept;
  if (!PaperLevelGoesByLines(from.height, half) && Overlap(from, to)) {
    const size_t lineSamples = size_t{from.width} * from.channels;
    kept.resize(lineSamples * from.height);
    for (uint32_t y = 0; y < from.height; ++y) std::copy_n(from.Line(y), lineSamples, kept.data() + y * lineSamples);
    from.data = kept.data();
    from.stride = lineSamples;
  }
  PaperLevelStrips(from, half, [&](uint32_t y, size_t first, size_t count, const uint8_t* paper) {
    // The table's address in a local: the bytes written could alias any
    // other, which would have it reloaded for every sample.
    const uint8_t* const table = quotient.data();
    const uint8_t* in = from.Line(y) + first;
    uint8_t* out = to.Line(y) + first;
    for (size_t i = 0; i < count; ++i) out[i] = table[size_t{paper[i]} * 256 + in[i]];
  });
  return VYRPIX_OK;
}

}  // namespace vyrpix
