#include "filters/SensorLineRoutines.h"

#include <algorithm>

namespace sensorline {

namespace {

// Kinds 1 and 2: where each segment starts and which triples carry which
// samples, at 300 and 600 dpi.
constexpr SegmentLayout kKind1At300 = {1700, 2551, 836, 13, 824, 27};
constexpr SegmentLayout kKind2At300 = {1687, 2551, 823, 0, 824, 40};
constexpr SegmentLayout kKind1At600 = {3401, 5103, 1673, 26, 1648, 54};
constexpr SegmentLayout kKind2At600 = {3375, 5103, 1647, 0, 1648, 80};

// Copies `count` work samples, `first`, `first + stride`, ..., to the
// positions `position`, `position - 1`, ...; `position` moves past them.
// The run stops at the last source sample and at position 0.
void PlaceDownward(uint16_t* destination, int64_t& position, const uint16_t* work, uint32_t n, int64_t first,
                   uint32_t stride, int64_t count) {
  if (count <= 0 || position < 0 || first < 0 || first >= n) return;
  count = std::min<int64_t>(count, (int64_t{n} - 1 - first) / stride + 1);
  count = std::min<int64_t>(count, position + 1);
  const uint16_t* from = work + first;
  uint16_t* to = destination + position;
  for (int64_t k = 0; k < count; ++k) to[-k] = from[k * stride];
  position -= count;
}

}  // namespace

bool GetSegmentLayout(uint32_t sensorKind, uint32_t xResolution, SegmentLayout& layout) {
  const bool kind2 = sensorKind == 2;
  switch (xResolution) {
    case 300:
      layout = kind2 ? kKind2At300 : kKind1At300;
      return true;
    case 600:
      layout = kind2 ? kKind2At600 : kKind1At600;
      return true;
    default:
      return false;
  }
}

void Unpack12BitLine(uint16_t* destination, const uint8_t* source, uint32_t n) {
  const uint32_t pairs = n / 2;
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint8_t* b = source + 3 * i;
    destination[2 * i] = static_cast<uint16_t>(b[0] | ((b[1] & 0x0F) << 8));
    destination[2 * i + 1] = static_cast<uint16_t>((b[1] >> 4) | (b[2] << 4));
  }
  if ((n & 1) != 0) {
    const uint8_t* b = source + 3 * pairs;
    destination[n - 1] = static_cast<uint16_t>(b[0] | ((b[1] & 0x0F) << 8));
  }
}

void Unpack12BitLineReversed(uint16_t* destination, const uint8_t* source, uint16_t* work, uint32_t n) {
  Unpack12BitLine(work, source, n);
  for (uint32_t i = 0; i < n; ++i) destination[i] = work[n - 1 - i];
}

void ReverseSamples(uint16_t* line, uint32_t count) { std::reverse(line, line + count); }

void ArrangeSensorLineKind0(uint16_t* destination, uint32_t capacity, const uint8_t* source, uint16_t* work, uint32_t n,
                            uint32_t left, uint32_t middle, uint32_t right) {
  int64_t position = int64_t{n} - left - middle - right - 1;
  if (position < 0 || position >= capacity) return;
  Unpack12BitLine(work, source, n);
  const int64_t t = n / 3;
  PlaceDownward(destination, position, work, n, 3 * int64_t{left} + 1, 3, t - right);
  PlaceDownward(destination, position, work, n, 0, 3, t - middle);
  PlaceDownward(destination, position, work, n, 2, 3, t - left);
}

bool ArrangeSensorLineByResolution(uint16_t* destination, uint32_t capacity, const uint8_t* source, uint16_t* work,
                                   uint32_t n, uint32_t sensorKind, uint32_t xResolution) {
  SegmentLayout layout;
  if (!GetSegmentLayout(sensorKind, xResolution, layout)) return true;  // no layout: nothing to place
  if (uint64_t{n} < 3ull * layout.Triples() || capacity < layout.Positions()) return false;
  Unpack12BitLine(work, source, n);
  // Each segment ends exactly at position 0 or one past the previous
  // segment's start, so the positions stay inside the layout.
  uint32_t a = layout.startA;
  uint32_t b = layout.startB;
  uint32_t c = layout.startC;
  const uint32_t bFrom = layout.head;
  const uint32_t cUntil = layout.head + layout.body;
  for (uint32_t k = 0; k < layout.Triples(); ++k) {
    const uint16_t* triple = work + 3 * k;
    destination[a--] = triple[0];
    if (k >= bFrom) destination[b--] = triple[1];
    if (k < cUntil) destination[c--] = triple[2];
  }
  return true;
}

void SeparateSensorLine(uint16_t* first, uint16_t* second, const uint8_t* source, uint16_t* work, uint32_t n) {
  Unpack12BitLine(work, source, n);
  const uint32_t half = n / 2;
  for (uint32_t i = 0; i < half; ++i) {
    first[half - 1 - i] = work[2 * i];
    second[i] = work[2 * i + 1];
  }
}

void SeparateSensorLineKind0(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                             uint16_t* work, uint32_t n, uint32_t left, uint32_t middle, uint32_t right) {
  const int64_t start = int64_t{n / 2} - left - middle - right - 1;
  if (start < 0 || start >= capacity) return;
  Unpack12BitLine(work, source, n);
  const int64_t t = (n / 2) / 3;
  int64_t position = start;
  PlaceDownward(first, position, work, n, 6 * int64_t{left} + 4, 6, t - right);
  PlaceDownward(first, position, work, n, 2, 6, t - middle);
  PlaceDownward(first, position, work, n, 5, 6, t - left);
  position = start;
  PlaceDownward(second, position, work, n, 6 * int64_t{left}, 6, t - right);
  PlaceDownward(second, position, work, n, 3, 6, t - middle);
  PlaceDownward(second, position, work, n, 1, 6, t - left);
}

bool SeparateSensorLineByResolution(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                                    uint16_t* work, uint32_t n, uint32_t sensorKind, uint32_t xResolution) {
  SegmentLayout layout;
  if (!GetSegmentLayout(sensorKind, xResolution, layout)) return true;
  if (uint64_t{n} < 6ull * layout.Triples() || capacity < layout.Positions()) return false;
  Unpack12BitLine(work, source, n);
  uint32_t a = layout.startA;
  uint32_t b = layout.startB;
  uint32_t c = layout.startC;
  const uint32_t bFrom = layout.head;
  const uint32_t cUntil = layout.head + layout.body;
  for (uint32_t g = 0; g < layout.Triples(); ++g) {
    const uint16_t* group = work + 6 * g;
    first[a] = group[2];
    second[a--] = group[3];
    if (g >= bFrom) {
      first[b] = group[4];
      second[b--] = group[0];
    }
    if (g < cUntil) {
      first[c] = group[5];
      second[c--] = group[1];
    }
  }
  return true;
}

}  // namespace sensorline
