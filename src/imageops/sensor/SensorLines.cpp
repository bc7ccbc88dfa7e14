#include "imageops/sensor/SensorLines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/ProcessorFeatures.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace sensorlines {

namespace {

// One row of the fixed 8-bit table: groups per stream and the three
// segments' (high, low) groups at a resolution.
struct FixedRow {
  uint32_t dpi;
  int32_t high[3];
  int32_t low[3];
};

constexpr FixedRow kLayout0[] = {
    {300, {924, 701, 935}, {0, 0, 11}},
    {600, {1849, 1403, 1871}, {0, 0, 22}},
};
constexpr FixedRow kLayout12[] = {
    {300, {836, 863, 863}, {0, 0, 13}},
    {600, {1673, 1727, 1727}, {0, 0, 26}},
};
constexpr FixedRow kLayout12Version3[] = {
    {300, {823, 863, 863}, {0, 0, 0}},
    {600, {1647, 1727, 1727}, {0, 0, 0}},
};
constexpr FixedRow kSimplex12[] = {
    {300, {905, 925, 925}, {62, 62, 82}},
    {600, {1749, 1789, 1789}, {62, 62, 102}},
};

template <size_t N>
bool FromTable(const FixedRow (&table)[N], uint32_t dpi, const uint32_t (&streams)[3], SideSegments& ranges) {
  for (const FixedRow& row : table) {
    if (row.dpi != dpi) continue;
    for (int i = 0; i < 3; ++i) ranges.segment[i] = {streams[i], row.high[i], row.low[i]};
    return true;
  }
  return false;
}

}  // namespace

bool FixedRanges8(uint32_t layout, uint32_t sensorVersion, uint32_t dpi, const uint32_t (&streams)[3],
                  SideSegments& ranges) {
  if (layout == 0) return FromTable(kLayout0, dpi, streams, ranges);
  if (sensorVersion == 3) return FromTable(kLayout12Version3, dpi, streams, ranges);
  return FromTable(kLayout12, dpi, streams, ranges);
}

SideSegments CountedRanges(int32_t groups, const VYRDUMMYPIXELS& dummy, const uint32_t (&streams)[3]) {
  const auto count = [](uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX / 2)); };
  return {{{streams[0], groups - count(dummy.right) - 1, 0},
           {streams[1], groups - count(dummy.middle) - 1, 0},
           {streams[2], groups - 1, count(dummy.left)}}};
}

bool FixedSimplexRanges12(uint32_t dpi, SideSegments& ranges) {
  return FromTable(kSimplex12, dpi, kSimplexSideStreams, ranges);
}

namespace {

// The groups of a segment that lie inside a raw line of `samples` samples:
// [low, high] clipped to it, and to `room` output places. Answers the
// groups to copy from `high` down; `skipped` is the count of groups above
// the line whose output places are kept but not written.
struct ClippedSegment {
  int64_t high = 0;
  int64_t count = 0;
  int64_t skipped = 0;
};

ClippedSegment Clip(const Segment& segment, uint32_t streamCount, uint64_t samples, int64_t room) {
  ClippedSegment clipped;
  const int64_t wanted = std::min<int64_t>(segment.Pixels(), room);
  if (wanted <= 0) return clipped;
  // The highest group whose sample the line holds.
  const int64_t inLine =
      samples > segment.stream ? static_cast<int64_t>((samples - 1 - segment.stream) / streamCount) : -1;
  clipped.skipped = std::min<int64_t>(wanted, std::max<int64_t>(0, segment.high - inLine));
  clipped.high = segment.high - clipped.skipped;
  clipped.count = std::max<int64_t>(0, std::min<int64_t>(wanted - clipped.skipped, clipped.high - segment.low + 1));
  return clipped;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VYR_SENSORLINES_SSSE3 1

// Sixteen samples read backwards `stride` bytes apart come from the
// registers of a window of 16 x kWindowVectors(stride) bytes that ends at
// the first sample: the k-th register's byte shuffle puts its share of the
// samples into their output lanes (the other lanes zero), and the shares
// are or-ed together.
constexpr uint32_t kMaxWindowVectors = 6;

struct GatherMasks {
  uint32_t vectors = 0;
  alignas(16) uint8_t mask[kMaxWindowVectors][16] = {};
};

GatherMasks MakeGatherMasks(uint32_t stride) {
  GatherMasks masks;
  masks.vectors = (15 * stride + 1 + 15) / 16;
  const uint32_t last = 16 * masks.vectors - 1;
  for (uint32_t k = 0; k < masks.vectors; ++k) {
    for (uint32_t j = 0; j < 16; ++j) {
      const uint32_t at = last - stride * j;
      masks.mask[k][j] = at / 16 == k ? static_cast<uint8_t>(at % 16) : 0x80;
    }
  }
  return masks;
}

// Gathers blocks of 16 while their window stays at or above `lowest`;
// answers the samples done. kVectors is the window's registers for the
// stride the masks were made for.
template <uint32_t kVectors>
__attribute__((target("ssse3"))) int64_t GatherBackwardBlocks(const uint8_t* read, uint32_t stride, uint8_t* write,
                                                             int64_t count, const uint8_t* lowest,
                                                             const GatherMasks& masks) {
  __m128i shuffle[kVectors];
  for (uint32_t k = 0; k < kVectors; ++k)
    shuffle[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[k]));
  constexpr ptrdiff_t kWindow = 16 * static_cast<ptrdiff_t>(kVectors) - 1;
  const ptrdiff_t step = 16 * static_cast<ptrdiff_t>(stride);
  // The blocks whose window starts at or above `lowest`.
  const ptrdiff_t reach = (read - kWindow) - lowest;
  const int64_t blocks = std::min<int64_t>(count / 16, reach < 0 ? 0 : reach / step + 1);
  const uint8_t* from = read - kWindow;
  for (int64_t block = 0; block < blocks; ++block, from -= step, write += 16) {
    __m128i out = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), shuffle[0]);
    for (uint32_t k = 1; k < kVectors; ++k) {
      const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
      out = _mm_or_si128(out, _mm_shuffle_epi8(part, shuffle[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(write), out);
  }
  return 16 * blocks;
}


// All streams of a line at once, each read backwards: out[s][G - 1 - g] =
// raw[g x kStreams + s] for the first `groups` groups. Sixteen groups (one
// window of kStreams registers) give sixteen samples to every stream; the
// masks also reverse them. Answers the groups done (from group 0 up, whole
// blocks only).
template <uint32_t kStreams>
struct StreamMasks {
  alignas(16) uint8_t mask[kStreams][kStreams][16];  // [stream][register][lane]
  StreamMasks() : mask() {
    for (uint32_t stream = 0; stream < kStreams; ++stream) {
      for (uint32_t k = 0; k < kStreams; ++k) {
        for (uint32_t lane = 0; lane < 16; ++lane) {
          const uint32_t at = (15 - lane) * kStreams + stream;
          mask[stream][k][lane] = at / 16 == k ? static_cast<uint8_t>(at % 16) : 0x80;
        }
      }
    }
  }
};

template <uint32_t kStreams>
__attribute__((target("ssse3"))) uint32_t DeinterleaveBlocks(const uint8_t* raw, uint32_t groups, uint8_t* const* out,
                                                             uint32_t firstBlock) {
  static const StreamMasks<kStreams> masks;
  const uint32_t blocks = groups / 16;
  for (uint32_t block = firstBlock; block < blocks; ++block) {
    const uint8_t* from = raw + size_t{block} * 16 * kStreams;
    __m128i window[kStreams];
    for (uint32_t k = 0; k < kStreams; ++k)
      window[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
    for (uint32_t stream = 0; stream < kStreams; ++stream) {
      __m128i samples =
          _mm_shuffle_epi8(window[0], _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[stream][0])));
      for (uint32_t k = 1; k < kStreams; ++k) {
        samples = _mm_or_si128(samples, _mm_shuffle_epi8(window[k], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                                        masks.mask[stream][k]))));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[stream] + groups - 16 - 16 * block), samples);
    }
  }
  return 16 * blocks;
}

// The stream masks twice, once per 128-bit half of a 32-byte register.
template <uint32_t kStreams>
struct WideStreamMasks {
  uint8_t mask[kStreams][kStreams][32];
  WideStreamMasks() : mask() {
    const StreamMasks<kStreams> narrow;
    for (uint32_t stream = 0; stream < kStreams; ++stream) {
      for (uint32_t k = 0; k < kStreams; ++k) {
        std::memcpy(mask[stream][k], narrow.mask[stream][k], 16);
        std::memcpy(mask[stream][k] + 16, narrow.mask[stream][k], 16);
      }
    }
  }
};

// Two blocks a step on 32-byte registers: block 2i in the low half, block
// 2i + 1 in the high half, the same masks in both. The halves are swapped
// before the store, as the later block's samples lie below the earlier
// one's in the reversed stream. The masks are read from memory at each use
// (unaligned), so that no 32-byte value is kept on the stack, whose
// alignment the Windows build cannot rely on. Answers the blocks done.
template <uint32_t kStreams>
__attribute__((target("avx2"))) uint32_t DeinterleaveBlockPairs(const uint8_t* raw, uint32_t groups,
                                                                uint8_t* const* out) {
  static const WideStreamMasks<kStreams> masks;
  const WideStreamMasks<kStreams>* m = &masks;
  const uint32_t pairs = groups / 32;
  constexpr size_t kBlockBytes = size_t{16} * kStreams;
  for (uint32_t pair = 0; pair < pairs; ++pair) {
    __asm__("" : "+r"(m));  // the masks are read afresh each step (see above)
    const uint8_t* from = raw + pair * 2 * kBlockBytes;
    __m256i window[kStreams];
    for (uint32_t k = 0; k < kStreams; ++k) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + kBlockBytes + 16 * k));
      window[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    for (uint32_t stream = 0; stream < kStreams; ++stream) {
      const uint8_t(&mask)[kStreams][32] = m->mask[stream];
      __m256i samples = _mm256_shuffle_epi8(window[0], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask[0])));
      for (uint32_t k = 1; k < kStreams; ++k) {
        samples = _mm256_or_si256(
            samples, _mm256_shuffle_epi8(window[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask[k]))));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[stream] + groups - 32 - 32 * pair),
                          _mm256_permute4x64_epi64(samples, 0x4E));
    }
  }
  return 2 * pairs;
}

// Every whole block of 16 groups: pairs where the processor has 32-byte
// shuffles, the last odd block (or all, without them) 16 bytes a step.
// Answers the groups done.
template <uint32_t kStreams>
uint32_t DeinterleaveWholeBlocks(const uint8_t* raw, uint32_t groups, uint8_t* const* out) {
  const uint32_t paired = vyr::platform::ProcessorHasAvx2() ? DeinterleaveBlockPairs<kStreams>(raw, groups, out) : 0;
  return DeinterleaveBlocks<kStreams>(raw, groups, out, paired);
}

// The block gather for the line strides of the sensor (3 and 6 streams);
// 0 done for any other, or without the instructions.
int64_t GatherBackwardFast(const uint8_t* read, uint32_t stride, uint8_t* write, int64_t count,
                           const uint8_t* lowest) {
  static const GatherMasks simplex = MakeGatherMasks(kSimplexStreams);
  static const GatherMasks duplex = MakeGatherMasks(kDuplexStreams);
  if (count < 16 || !vyr::platform::ProcessorHasSsse3()) return 0;
  if (stride == kSimplexStreams) return GatherBackwardBlocks<3>(read, stride, write, count, lowest, simplex);
  if (stride == kDuplexStreams) return GatherBackwardBlocks<6>(read, stride, write, count, lowest, duplex);
  return 0;
}
#endif

// Copies `count` samples read backwards `stride` bytes apart, none below
// `lowest`. Eight at a time are gathered into one word and stored at once,
// which halves the cost of the byte loop (a store per sample); where the
// processor has byte shuffles, sixteen at a time come from a few register
// loads (SeparatorBenchmark: the split of a colour sheet).
void GatherBackward(const uint8_t* read, uint32_t stride, uint8_t* write, int64_t count, const uint8_t* lowest) {
  int64_t i = 0;
#if defined(VYR_SENSORLINES_SSSE3)
  i = GatherBackwardFast(read, stride, write, count, lowest);
  read -= i * static_cast<ptrdiff_t>(stride);
  write += i;
#else
  (void)lowest;
#endif
  for (; i + 8 <= count; i += 8) {
    uint8_t word[8];
    for (int k = 0; k < 8; ++k) word[k] = read[-static_cast<ptrdiff_t>(k) * stride];
    std::memcpy(write, word, sizeof(word));
    write += 8;
    read -= static_cast<ptrdiff_t>(8) * stride;
  }
  for (; i < count; ++i, read -= stride) *write++ = *read;
}

}  // namespace

bool ReadsInsideLine(const SideSegments& ranges, uint32_t streamCount, uint64_t samples, uint32_t room) {
  int64_t left = room;
  for (const Segment& segment : ranges.segment) {
    const int64_t wanted = std::min<int64_t>(segment.Pixels(), left);
    if (wanted <= 0) continue;
    if (uint64_t{static_cast<uint32_t>(segment.high)} * streamCount + segment.stream >= samples) return false;
    left -= wanted;
  }
  return true;
}

uint32_t PlacesInLine(const SideSegments& ranges, uint32_t room) {
  return static_cast<uint32_t>(std::min<int64_t>(ranges.Pixels(), room));
}

namespace {

// The most groups a stream of a sensor line has (600 dpi: 1872).
constexpr uint32_t kMaxStreamGroups = 2048;

// The groups a line's segments reach: one above the highest.
uint32_t GroupsReached(const SideSegments& ranges) {
  int32_t top = -1;
  for (const Segment& segment : ranges.segment) {
    if (segment.Pixels() > 0) top = std::max(top, segment.high);
  }
  return static_cast<uint32_t>(top + 1);
}

// Every stream of the line read backwards into `streams` (kStreams rows of
// kMaxStreamGroups), then each segment one copy from its stream's row.
// Only for lines whose segments read inside the line.
template <uint32_t kStreams>
bool CopyFromStreams(RawLine raw, uint32_t groups, const SideSegments* const* sides, const OutputLine* outs,
                     uint32_t count, uint32_t* written) {
#if defined(VYR_SENSORLINES_SSSE3)
  if (groups == 0 || groups > kMaxStreamGroups || uint64_t{groups} * kStreams > raw.bytes || !vyr::platform::ProcessorHasSsse3()) return false;
  uint8_t rows[kStreams][kMaxStreamGroups];
  uint8_t* out[kStreams];
  for (uint32_t stream = 0; stream < kStreams; ++stream) out[stream] = rows[stream];
  const uint32_t done = DeinterleaveWholeBlocks<kStreams>(raw.data, groups, out);
  for (uint32_t group = done; group < groups; ++group) {
    for (uint32_t stream = 0; stream < kStreams; ++stream)
      rows[stream][groups - 1 - group] = raw.data[size_t{group} * kStreams + stream];
  }
  for (uint32_t side = 0; side < count; ++side) {
    uint8_t* write = outs[side].data;
    int64_t room = outs[side].bytes;
    for (const Segment& segment : sides[side]->segment) {
      const int64_t wanted = std::min<int64_t>(segment.Pixels(), room);
      if (wanted <= 0) continue;
      std::memcpy(write, rows[segment.stream] + (groups - 1 - static_cast<uint32_t>(segment.high)),
                  static_cast<size_t>(wanted));
      write += wanted;
      room -= wanted;
    }
    written[side] = static_cast<uint32_t>(write - outs[side].data);
  }
  return true;
#else
  (void)raw, (void)groups, (void)sides, (void)outs, (void)count, (void)written;
  return false;
#endif
}

}  // namespace

uint32_t CopyBothSides8(RawLine raw, const SideSegments& first, OutputLine firstOut, const SideSegments& second,
                        OutputLine secondOut) {
  if (ReadsInsideLine(first, kDuplexStreams, raw.bytes, firstOut.bytes) &&
      ReadsInsideLine(second, kDuplexStreams, raw.bytes, secondOut.bytes)) {
    const SideSegments* sides[2] = {&first, &second};
    const OutputLine outs[2] = {firstOut, secondOut};
    uint32_t written[2] = {0, 0};
    const uint32_t groups = std::max(GroupsReached(first), GroupsReached(second));
    if (CopyFromStreams<kDuplexStreams>(raw, groups, sides, outs, 2, written)) return written[0];
  }
  CopySegments8(raw, kDuplexStreams, second, secondOut);
  return CopySegments8(raw, kDuplexStreams, first, firstOut);
}

uint32_t CopySegments8(RawLine raw, uint32_t streamCount, const SideSegments& ranges, OutputLine out) {
  if (streamCount == kSimplexStreams && ReadsInsideLine(ranges, streamCount, raw.bytes, out.bytes)) {
    const SideSegments* sides[1] = {&ranges};
    uint32_t written = 0;
    if (CopyFromStreams<kSimplexStreams>(raw, GroupsReached(ranges), sides, &out, 1, &written)) return written;
  }
  return CopySegmentsByGather(raw, streamCount, ranges, out);
}

uint32_t CopySegmentsByGather(RawLine raw, uint32_t streamCount, const SideSegments& ranges, OutputLine out) {
  uint8_t* write = out.data;
  int64_t room = out.bytes;
  for (const Segment& segment : ranges.segment) {
    const int64_t wanted = std::min<int64_t>(segment.Pixels(), room);
    if (wanted <= 0) continue;
    const ClippedSegment clipped = Clip(segment, streamCount, raw.bytes, room);
    // Groups beyond the raw line keep their output places but read nothing.
    write += clipped.skipped;
    GatherBackward(raw.data + clipped.high * streamCount + segment.stream, streamCount, write, clipped.count, raw.data);
    write += wanted - clipped.skipped;
    room -= wanted;
  }
  return static_cast<uint32_t>(write - out.data);
}

uint32_t CopySegments16(const uint16_t* samples, uint32_t count, uint32_t streamCount, const SideSegments& ranges,
                        OutputLine out) {
  uint8_t* write = out.data;
  int64_t room = out.bytes / 2;
  for (const Segment& segment : ranges.segment) {
    const int64_t wanted = std::min<int64_t>(segment.Pixels(), room);
    if (wanted <= 0) continue;
    const ClippedSegment clipped = Clip(segment, streamCount, count, room);
    // Samples the line does not hold are written as 0.
    const auto putZeros = [&write](int64_t n) {
      std::memset(write, 0, static_cast<size_t>(2 * n));
      write += 2 * n;
    };
    putZeros(clipped.skipped);
    const uint16_t* read = samples + clipped.high * streamCount + segment.stream;
    for (int64_t i = 0; i < clipped.count; ++i, read -= streamCount) {
      std::memcpy(write, read, sizeof(uint16_t));
      write += sizeof(uint16_t);
    }
    putZeros(wanted - clipped.skipped - clipped.count);
    room -= wanted;
  }
  return static_cast<uint32_t>(write - out.data);
}

void Unpack12(RawLine raw, uint32_t count, uint16_t* samples) {
  std::fill(samples, samples + count, uint16_t{0});
  const auto byteAt = [&raw](uint64_t index) -> uint32_t { return index < raw.bytes ? raw.data[index] : 0; };
  for (uint32_t pair = 0; 2 * pair < count; ++pair) {
    const uint64_t at = 3 * uint64_t{pair};
    if (at >= raw.bytes) break;
    const uint32_t b0 = byteAt(at), b1 = byteAt(at + 1), b2 = byteAt(at + 2);
    samples[2 * pair] = static_cast<uint16_t>(b0 + 256 * (b1 & 0x0F));
    if (2 * pair + 1 < count) samples[2 * pair + 1] = static_cast<uint16_t>((b1 >> 4) + 16 * b2);
  }
}

namespace {

#if defined(VYR_SENSORLINES_SSSE3)
// Thirty-two bytes from each end a step, reversed in their register (the
// bytes of each lane, then the lanes) and stored at the other end, while
// the two ends' steps do not meet. Answers the bytes done at each end.
__attribute__((target("avx2"))) size_t MirrorEnds32(uint8_t* low, uint8_t* high) {
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10,
                                           9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  size_t done = 0;
  for (; high - low >= 64; low += 32, high -= 32, done += 32) {
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
    const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(low),
                        _mm256_permute4x64_epi64(_mm256_shuffle_epi8(back, reverse), 0x4E));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(high - 32),
                        _mm256_permute4x64_epi64(_mm256_shuffle_epi8(front, reverse), 0x4E));
  }
  return done;
}
#endif

}  // namespace

void MirrorBytes(OutputLine line, int64_t count) {
  if (count < 1) return;
  const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, line.bytes));
  // Where the processor has 32-byte shuffles, the ends first go 32 bytes a
  // step (the mirror runs on every front line of a page); then eight bytes
  // from each end at a time, byte-swapped into place; the middle that is
  // left goes byte by byte.
  uint8_t* low = line.data;
  uint8_t* high = line.data + n;
#if defined(VYR_SENSORLINES_SSSE3)
  if (vyr::platform::ProcessorHasAvx2()) {
    const size_t done = MirrorEnds32(low, high);
    low += done;
    high -= done;
  }
#endif
  while (high - low >= 16) {
    uint64_t front = 0, back = 0;
    std::memcpy(&front, low, 8);
    std::memcpy(&back, high - 8, 8);
    front = __builtin_bswap64(front);
    back = __builtin_bswap64(back);
    std::memcpy(low, &back, 8);
    std::memcpy(high - 8, &front, 8);
    low += 8;
    high -= 8;
  }
  std::reverse(low, high);
}

}  // namespace sensorlines
