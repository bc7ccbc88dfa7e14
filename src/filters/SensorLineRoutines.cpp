#include "filters/SensorLineRoutines.h"

#include <algorithm>
#include <cstring>

#include "imageops/sensor/SensorLines.h"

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
  // The preprocess stage's separators unpack the same packing.
  sensorlines::Unpack12({source, static_cast<uint32_t>(PackedBytes(n))}, n, destination);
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

// ------------------------------------------------------------ fast forms

namespace {

// Sample j of a packed line.
inline uint16_t SampleAt(const uint8_t* source, uint32_t j) {
  const uint8_t* b = source + 3 * (j >> 1);
  return (j & 1) == 0 ? static_cast<uint16_t>(b[0] | ((b[1] & 0x0F) << 8))
                      : static_cast<uint16_t>((b[1] >> 4) | (b[2] << 4));
}

// The samples first, first + 6, ... of a run, bounded as the reference
// bounds it: by the last source sample and by `room` positions.
int64_t RunLength(uint32_t n, int64_t first, int64_t count, int64_t room) {
  if (count <= 0 || room <= 0 || first < 0 || first >= n) return 0;
  count = std::min<int64_t>(count, (int64_t{n} - 1 - first) / 6 + 1);
  return std::min<int64_t>(count, room);
}

// Writes a run at positions `at`, `at + step`, ... (step +1 or -1).
void PutRun(uint16_t* line, int64_t at, int step, const uint8_t* source, int64_t first, int64_t count) {
  for (int64_t k = 0; k < count; ++k) line[at + step * k] = SampleAt(source, static_cast<uint32_t>(first + 6 * k));
}

// The six write positions of a two-sided line: the front's segments run
// upward (turned), the back's downward.
struct SegmentStreams {
  uint16_t* frontA;
  uint16_t* frontB;
  uint16_t* frontC;
  uint16_t* backA;
  uint16_t* backB;
  uint16_t* backC;
  int64_t a = 0;
  int64_t b = 0;
  int64_t c = 0;
};

// Decodes `count` groups of six samples (nine bytes) and places the
// segments the groups carry.
template <bool kA, bool kB, bool kC>
void PlaceGroups(SegmentStreams& s, const uint8_t*& group, uint32_t count) {
  uint16_t* __restrict frontA = s.frontA;
  uint16_t* __restrict frontB = s.frontB;
  uint16_t* __restrict frontC = s.frontC;
  uint16_t* __restrict backA = s.backA;
  uint16_t* __restrict backB = s.backB;
  uint16_t* __restrict backC = s.backC;
  const uint8_t* __restrict b = group;
  int64_t a = s.a, bb = s.b, c = s.c;
  for (uint32_t g = 0; g < count; ++g, b += 9) {
    // A group's nine bytes are a little-endian run of six 12-bit samples:
    // the first eight bytes hold five of them and the sixth's low nibble.
    uint64_t bits;
    std::memcpy(&bits, b, sizeof(bits));
    if (kA) {
      frontA[a] = static_cast<uint16_t>((bits >> 24) & 0x0FFF);
      backA[-a] = static_cast<uint16_t>((bits >> 36) & 0x0FFF);
      ++a;
    }
    if (kB) {
      frontB[bb] = static_cast<uint16_t>((bits >> 48) & 0x0FFF);
      backB[-bb] = static_cast<uint16_t>(bits & 0x0FFF);
      ++bb;
    }
    if (kC) {
      frontC[c] = static_cast<uint16_t>((bits >> 60) | (b[8] << 4));
      backC[-c] = static_cast<uint16_t>((bits >> 12) & 0x0FFF);
      ++c;
    }
  }
  s.a = a;
  s.b = bb;
  s.c = c;
  group = b;
}

}  // namespace

void SeparateSensorLineFast(uint16_t* first, uint16_t* second, const uint8_t* source, uint32_t n) {
  const uint32_t half = n / 2;
  for (uint32_t i = 0; i < half; ++i) {
    const uint8_t* b = source + 3 * i;
    first[half - 1 - i] = static_cast<uint16_t>(b[0] | ((b[1] & 0x0F) << 8));
    second[i] = static_cast<uint16_t>((b[1] >> 4) | (b[2] << 4));
  }
}

void SeparateSensorLineKind0Fast(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                                 uint32_t n, uint32_t left, uint32_t middle, uint32_t right) {
  const int64_t start = int64_t{n / 2} - left - middle - right - 1;
  if (start < 0 || start >= capacity) {
    std::fill(first, first + capacity, uint16_t{0});
    std::fill(second, second + capacity, uint16_t{0});
    return;
  }
  const int64_t t = (n / 2) / 3;
  const int64_t runs[3][3] = {// first sample of the front run, of the back run, count
                              {6 * int64_t{left} + 4, 6 * int64_t{left}, t - right},
                              {2, 3, t - middle},
                              {5, 1, t - left}};
  // The reference writes both lines downward from `start` and then turns
  // the front's first start + 1 samples: the front is written upward from 0.
  int64_t frontDone = 0;
  int64_t backPosition = start;
  for (const auto& run : runs) {
    const int64_t frontCount = RunLength(n, run[0], run[2], start + 1 - frontDone);
    PutRun(first, frontDone, +1, source, run[0], frontCount);
    frontDone += frontCount;
    const int64_t backCount = RunLength(n, run[1], run[2], backPosition + 1);
    PutRun(second, backPosition, -1, source, run[1], backCount);
    backPosition -= backCount;
  }
  std::fill(first + frontDone, first + capacity, uint16_t{0});
  std::fill(second, second + (backPosition + 1), uint16_t{0});
  std::fill(second + (start + 1), second + capacity, uint16_t{0});
}

bool SeparateSensorLineByResolutionFast(uint16_t* first, uint16_t* second, uint32_t capacity, const uint8_t* source,
                                        uint32_t n, uint32_t sensorKind, uint32_t xResolution, uint32_t turned) {
  SegmentLayout layout;
  if (!GetSegmentLayout(sensorKind, xResolution, layout)) {
    std::fill(first, first + capacity, uint16_t{0});
    std::fill(second, second + capacity, uint16_t{0});
    return true;
  }
  if (uint64_t{n} < 6ull * layout.Triples() || capacity < layout.Positions() || turned < layout.Positions() ||
      turned > capacity) {
    return false;
  }
  // Positions past the layout, and the turned front's low positions the
  // layout does not reach, stay 0 as on a created line.
  std::fill(first, first + (turned - layout.Positions()), uint16_t{0});
  std::fill(first + turned, first + capacity, uint16_t{0});
  std::fill(second + layout.Positions(), second + capacity, uint16_t{0});
  // Segment X's k-th sample sits at start - k; turned, at turned - 1 - start + k.
  const uint32_t shift = turned - 1;
  SegmentStreams streams;
  streams.frontA = first + (shift - layout.startA);
  streams.frontB = first + (shift - layout.startB);
  streams.frontC = first + (shift - layout.startC);
  streams.backA = second + layout.startA;
  streams.backB = second + layout.startB;
  streams.backC = second + layout.startC;
  // Head groups carry no B samples, tail groups no C samples: three loops
  // without a test per group.
  const uint8_t* group = source;
  PlaceGroups<true, false, true>(streams, group, layout.head);
  PlaceGroups<true, true, true>(streams, group, layout.body);
  PlaceGroups<true, true, false>(streams, group, layout.tail);
  return true;
}

}  // namespace sensorline
