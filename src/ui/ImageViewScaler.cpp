/*
 * Scales a rectangular part of an uncompressed image to a given size, in lines laid out as a
 * Windows bitmap needs them. Scale checks the source and the part, sizes the result with Prepare,
 * then picks a routine by depth and direction. Byte samples become block means, bilevel parts
 * become grey when shrunk both ways and stay bilevel otherwise. BlockOf defines the source pixels
 * behind each result pixel for all routines, so the fast kernel and the plain reference loop
 * average the same pixels and truncate alike. No state is kept between calls except a constant
 * bit-count table.
 */
#include "ui/ImageViewScaler.h"

#include <algorithm>
#include <new>

namespace vyrui {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kNotEnoughMemory = 8;
constexpr int32_t kInvalidParameter = 87;
constexpr uint64_t kLargestReciprocalArea = 1u << 16;
// The tallest block a 32-bit column sum can hold: 16843009 rows of 255 add up to exactly
// 0xFFFFFFFF.
constexpr uint64_t kLargestColumnSumRows = 0xFFFFFFFFu / 255;

bool IsPlaneOrdered(const VYRIMAGEINFO& image) { return image.lSpp == 3 && image.lRGBOrder == LINE_ORDER; }

// Bytes of one source line (three plane lines for plane order).
uint64_t SourceLineBytes(const VYRIMAGEINFO& image) {
  // Widened before multiplying, so that line offsets are computed in 64 bits.
  return static_cast<uint64_t>(image.lSync) * (IsPlaneOrdered(image) ? 3u : 1u);
}

const uint8_t* SourceLine(const VYRIMAGEINFO& image, int32_t y) {
  return image.lpData + static_cast<uint64_t>(y) * SourceLineBytes(image);
}

// The block of destination index k among `count` over `length` source
// pixels from `first`: [from, to], both inclusive.
struct Block {
  int32_t from;
  int32_t to;
};
// `to` is the first pixel of the next block, so neighbours share a pixel and no block is empty,
// even when enlarging. With 10 pixels and count 4 the blocks are 0..2, 2..5, 5..7 and 7..9, the
// last cut from 10 by the clamp. The products are 64 bits wide because k * length can pass 32
// bits.
Block BlockOf(int32_t k, int32_t count, int32_t first, int32_t length) {
  const int32_t last = first + length - 1;
  const int32_t from = first + static_cast<int32_t>(static_cast<int64_t>(k) * length / count);
  const int32_t to = first + static_cast<int32_t>(static_cast<int64_t>(k + 1) * length / count);
  return {from, std::min(to, last)};
}

// The leftmost pixel is the highest bit of its byte.
bool IsBit(const uint8_t* line, int32_t x) { return (line[x >> 3] & (0x80u >> (x & 7))) != 0; }

int BitCount(uint8_t byte) {
  static const auto table = [] {
    struct Table {
      uint8_t counts[256];
    } t{};
    // Each entry builds on a smaller one that is already filled: counts[5] = 1 + counts[2] = 2.
    // Entry 0 relies on the zeroed table.
    for (int i = 0; i < 256; ++i) t.counts[i] = static_cast<uint8_t>((i & 1) + t.counts[i >> 1]);
    return t;
  }();
  return table.counts[byte];
}

// Set bits of columns from..to (inclusive) of one bilevel line.
int64_t SetBitsInRow(const uint8_t* line, int32_t from, int32_t to) {
  const int32_t firstByte = from >> 3;
  const int32_t lastByte = to >> 3;
  // The masks cut off the pixels outside the range. For columns 3..9 the head mask is 0x1F
  // (columns 3 to 7) and the tail mask 0xC0 (columns 8 and 9).
  const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (from & 7));
  const uint8_t tailMask = static_cast<uint8_t>(0xFFu << (7 - (to & 7)));
  // With both ends in one byte both masks must apply together, or pixels would be counted twice.
  if (firstByte == lastByte) return BitCount(static_cast<uint8_t>(line[firstByte] & headMask & tailMask));
  int64_t count = BitCount(static_cast<uint8_t>(line[firstByte] & headMask));
  for (int32_t b = firstByte + 1; b < lastByte; ++b) count += BitCount(line[b]);
  return count + BitCount(static_cast<uint8_t>(line[lastByte] & tailMask));
}

bool Prepare(ViewBitmap& out, int32_t dw, int32_t dh, int32_t bps, int32_t spp) {
  out.width = dw;
  out.height = dh;
  out.bps = bps;
  out.spp = spp;
  out.sync = ViewBitmapSync(dw, bps * spp);
  try {
    // The zero fill matters: PickBilevel only sets bits, and the padding at the line ends is never
    // written.
    out.bytes.assign(static_cast<size_t>(out.sync) * static_cast<size_t>(dh), 0);
  } catch (const std::bad_alloc&) {
    out.bytes.clear();
    return false;
  }
  return true;
}

// Must pass before any routine runs: they divide by dw and dh and read the source without bounds
// checks of their own.
int32_t CheckPart(const VYRIMAGEINFO& image, const SourcePart& part, int32_t dw, int32_t dh) {
  if (const int32_t code = CheckViewSource(image); code != kOk) return code;
  if (dw < 1 || dh < 1 || part.columns < 1 || part.rows < 1 || part.left < 0 || part.top < 0) {
    return kInvalidParameter;
  }
  // The sums are 64 bits wide, so a large offset plus a large size cannot wrap round and slip
  // under the limit.
  if (static_cast<int64_t>(part.left) + part.columns > image.lWidth ||
      static_cast<int64_t>(part.top) + part.rows > image.lHeight) {
    return kInvalidParameter;
  }
  return kOk;
}

// A bilevel part made smaller both ways: grey by the share of set bits.
void ScaleBilevelToGrey(const VYRIMAGEINFO& image, const SourcePart& part, ViewBitmap& out) {
  for (int32_t j = 0; j < out.height; ++j) {
    const Block rows = BlockOf(j, out.height, part.top, part.rows);
    uint8_t* target = out.bytes.data() + static_cast<size_t>(j) * out.sync;
    for (int32_t i = 0; i < out.width; ++i) {
      const Block columns = BlockOf(i, out.width, part.left, part.columns);
      int64_t set = 0;
      for (int32_t y = rows.from; y <= rows.to; ++y) {
        set += SetBitsInRow(SourceLine(image, y), columns.from, columns.to);
      }
      const int64_t area = static_cast<int64_t>(columns.to - columns.from + 1) * (rows.to - rows.from + 1);
      // Set bits are dark: no set bit gives 255, all set give 0. With 4 of 9 set, 255 * 4 / 9 is
      // 113 and the level is 142.
      target[i] = static_cast<uint8_t>(255 - 255 * set / area);
    }
  }
}

// A bilevel part otherwise: each pixel the bit at its block's corner.
void PickBilevel(const VYRIMAGEINFO& image, const SourcePart& part, ViewBitmap& out) {
  for (int32_t j = 0; j < out.height; ++j) {
    const uint8_t* line = SourceLine(image, BlockOf(j, out.height, part.top, part.rows).from);
    uint8_t* target = out.bytes.data() + static_cast<size_t>(j) * out.sync;
    for (int32_t i = 0; i < out.width; ++i) {
      // A set source bit stays a set result bit, so black and white keep their meaning.
      if (IsBit(line, BlockOf(i, out.width, part.left, part.columns).from)) {
        target[i >> 3] = static_cast<uint8_t>(target[i >> 3] | (0x80u >> (i & 7)));
      }
    }
  }
}

// Where sample `channel` of pixel x lies in a source line.
int32_t SampleOffset(const VYRIMAGEINFO& image, int32_t x, int32_t channel) {
  if (image.lSpp == 1) return x;
  // With lSync 100, sample 2 of pixel 5 lies at 205 in plane order and at 17 when interleaved.
  return IsPlaneOrdered(image) ? channel * image.lSync + x : 3 * x + channel;
}

// The result byte of `channel`: plane order is written plane 2, 1, 0.
int32_t SourceChannel(const VYRIMAGEINFO& image, int32_t resultChannel) {
  // A 24-bit Windows bitmap stores blue first, so plane 2 supplies the first byte. Interleaved
  // samples keep their source order.
  return IsPlaneOrdered(image) ? 2 - resultChannel : resultChannel;
}

// The plain form of the mean: each channel of each block is summed from the source and divided
// with truncation. It needs no extra memory and its 64-bit sum suits blocks of any height, which
// is why Scale falls back on it.
void MeanReference(const VYRIMAGEINFO& image, const SourcePart& part, ViewBitmap& out) {
  const int32_t channels = image.lSpp;
  for (int32_t j = 0; j < out.height; ++j) {
    const Block rows = BlockOf(j, out.height, part.top, part.rows);
    uint8_t* target = out.bytes.data() + static_cast<size_t>(j) * out.sync;
    for (int32_t i = 0; i < out.width; ++i) {
      const Block columns = BlockOf(i, out.width, part.left, part.columns);
      const int64_t area = static_cast<int64_t>(columns.to - columns.from + 1) * (rows.to - rows.from + 1);
      for (int32_t c = 0; c < channels; ++c) {
        const int32_t channel = SourceChannel(image, c);
        uint64_t sum = 0;
        for (int32_t y = rows.from; y <= rows.to; ++y) {
          const uint8_t* line = SourceLine(image, y);
          for (int32_t x = columns.from; x <= columns.to; ++x) sum += line[SampleOffset(image, x, channel)];
        }
        target[i * channels + c] = static_cast<uint8_t>(sum / static_cast<uint64_t>(area));
      }
    }
  }
}

// The kernel: per result line, the block's rows summed into one column sum
// per source sample (plane by plane for plane order), then each block's
// columns summed from them.
bool MeanByColumnSums(const VYRIMAGEINFO& image, const SourcePart& part, ViewBitmap& out) {
  const bool planes = IsPlaneOrdered(image);
  const int32_t spp = image.lSpp;
  // Column sums of the part: interleaved samples side by side, or the
  // planes one after another.
  const size_t samples = static_cast<size_t>(part.columns) * spp;
  std::vector<uint32_t> sums;
  try {
    sums.resize(samples);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A block's mean by its reciprocal: (sum + 0.5) × (1 / height) ×
  // (1 / width) is at most 256 and off by a few units of the last place
  // (below 1e-12), while its fraction lies at least 0.5 / area from the next
  // integer, so its integer part is the integer quotient. Blocks past 2^16
  // pixels divide as integers all the same.
  const uint64_t largestArea = (static_cast<uint64_t>(part.columns) / out.width + 2) *
                               (static_cast<uint64_t>(part.rows) / out.height + 2);
  // Decided once for the whole picture from an upper bound: a block spans at most the truncated
  // quotient plus 2 pixels each way. For 1000 columns onto 300 that is 3 + 2 = 5.
  const bool byReciprocal = largestArea <= kLargestReciprocalArea;
  // The column blocks are the same on every line.
  struct ColumnBlock {
    int32_t first;  // from the part's left edge
    int32_t width;
    double inverseWidth;
  };
  std::vector<ColumnBlock> blocks;
  try {
    blocks.reserve(static_cast<size_t>(out.width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < out.width; ++i) {
    const Block columns = BlockOf(i, out.width, part.left, part.columns);
    const int32_t width = columns.to - columns.from + 1;
    // Stored relative to the part's left edge, because the column sums start there and not at the
    // image's edge.
    blocks.push_back({columns.from - part.left, width, 1.0 / width});
  }
  for (int32_t j = 0; j < out.height; ++j) {
    const Block rows = BlockOf(j, out.height, part.top, part.rows);
    // Needed for every result line, as the sums accumulate. Neighbouring row blocks share a source
    // row, so the old sums cannot simply be carried on.
    std::fill(sums.begin(), sums.end(), 0u);
    for (int32_t y = rows.from; y <= rows.to; ++y) {
      const uint8_t* line = SourceLine(image, y);
      if (planes) {
        for (int32_t p = 0; p < 3; ++p) {
          const uint8_t* from = line + static_cast<size_t>(p) * image.lSync + part.left;
          uint32_t* into = sums.data() + static_cast<size_t>(p) * part.columns;
          for (int32_t x = 0; x < part.columns; ++x) into[x] += from[x];
        }
      } else {
        const uint8_t* from = line + static_cast<size_t>(part.left) * spp;
        for (size_t x = 0; x < samples; ++x) sums[x] += from[x];
      }
    }
    const uint64_t height = static_cast<uint64_t>(rows.to - rows.from + 1);
    const double inverseHeight = 1.0 / static_cast<double>(height);
    uint8_t* target = out.bytes.data() + static_cast<size_t>(j) * out.sync;
    for (int32_t i = 0; i < out.width; ++i) {
      const int32_t first = blocks[static_cast<size_t>(i)].first;
      const int32_t width = blocks[static_cast<size_t>(i)].width;
      const uint64_t area = height * static_cast<uint64_t>(width);
      const double inverse = inverseHeight * blocks[static_cast<size_t>(i)].inverseWidth;
      // A block adds up several column sums, each of which may nearly fill 32 bits, so these
      // totals need 64.
      uint64_t sum[3] = {0, 0, 0};
      if (planes) {
        for (int32_t p = 0; p < 3; ++p) {
          const uint32_t* plane = sums.data() + static_cast<size_t>(p) * part.columns + first;
          for (int32_t x = 0; x < width; ++x) sum[p] += plane[x];
        }
      } else {
        const uint32_t* from = sums.data() + static_cast<size_t>(first) * spp;
        for (int32_t x = 0; x < width; ++x) {
          for (int32_t c = 0; c < spp; ++c) sum[c] += from[x * spp + c];
        }
      }
      for (int32_t c = 0; c < spp; ++c) {
        const uint64_t total = sum[SourceChannel(image, c)];
        // The half protects exact quotients: 999 over area 9 gives about 111.06 and truncates to
        // 111, where a product slightly below 111 would have become 110. 1000 over 9 also gives
        // 111, as in integer division.
        target[i * spp + c] = byReciprocal ? static_cast<uint8_t>((static_cast<double>(total) + 0.5) * inverse)
                                           : static_cast<uint8_t>(total / area);
      }
    }
  }
  return true;
}

// Both choices give the same bytes; they differ in speed and memory use. The choice has no effect
// on bilevel sources.
enum class Kernel { Reference, ColumnSums };

int32_t Scale(const VYRIMAGEINFO& image, const SourcePart& part, int32_t dw, int32_t dh, ViewBitmap& out,
              Kernel kernel) {
  if (const int32_t code = CheckPart(image, part, dw, dh); code != kOk) return code;
  if (image.lBps == 1) {
    // Both directions must shrink. A part of 100 by 100 scaled to 50 by 100 still gets a one-bit
    // result.
    const bool grey = dw < part.columns && dh < part.rows;
    if (!Prepare(out, dw, dh, grey ? 8 : 1, 1)) return kNotEnoughMemory;
    if (grey) {
      ScaleBilevelToGrey(image, part, out);
    } else {
      PickBilevel(image, part, out);
    }
    return kOk;
  }
  if (!Prepare(out, dw, dh, 8, image.lSpp)) return kNotEnoughMemory;
  // The kernel's column sums are 32 bits: blocks taller than they can hold
  // take the plain loop.
  if (static_cast<uint64_t>(part.rows) / dh + 2 > kLargestColumnSumRows) kernel = Kernel::Reference;
  if (kernel == Kernel::Reference) {
    MeanReference(image, part, out);
  } else if (!MeanByColumnSums(image, part, out)) {
    // Drops the zeroed buffer so that it is not taken for a picture. The size fields stay filled
    // in, so callers must go by the returned code.
    out.bytes.clear();
    return kNotEnoughMemory;
  }
  return kOk;
}

}  // namespace

// Windows bitmap lines are padded to a multiple of 4 bytes: 33 one-bit pixels take 8 bytes, and 5
// pixels of 24 bits take 15, padded to 16.
int32_t ViewBitmapSync(int32_t dw, int32_t bitsPerPixel) {
  if (bitsPerPixel == 1) return (dw + 31) / 32 * 4;
  return (dw * (bitsPerPixel / 8) + 3) / 4 * 4;
}

// Accepts one-bit single-channel images and 8-bit images of one or three channels. The tests are
// ordered: lSync is known to be at least 1 before SourceLineBytes serves as a divisor.
int32_t CheckViewSource(const VYRIMAGEINFO& image) {
  if (image.lpData == nullptr || image.lCompType != COMPTYPE_NONE) return kInvalidParameter;
  const bool bilevel = image.lBps == 1 && image.lSpp == 1;
  const bool bytes = image.lBps == 8 && (image.lSpp == 1 || image.lSpp == 3);
  if (!bilevel && !bytes) return kInvalidParameter;
  if (image.lWidth < 1 || image.lHeight < 1 || image.lSync < 1) return kInvalidParameter;
  // In plane order a line of lSync bytes holds one channel only, so it needs lWidth bytes and not
  // three times that.
  const int64_t widthBytes =
      bilevel ? (static_cast<int64_t>(image.lWidth) + 7) / 8
              : static_cast<int64_t>(image.lWidth) * (IsPlaneOrdered(image) ? 1 : image.lSpp);
  if (image.lSync < widthBytes) return kInvalidParameter;
  // Dividing the size avoids a product that could overflow. With 300 bytes a line, 2999 bytes hold
  // 9 whole lines, so an image of 10 is refused.
  if (image.ullDataSize / SourceLineBytes(image) < static_cast<uint64_t>(image.lHeight)) return kInvalidParameter;
  return kOk;
}

// Returns 0, 87 for an unusable source, part or size, or 8 when memory runs out. `out` is left
// untouched by a refusal with 87.
int32_t MakeViewBitmap(const VYRIMAGEINFO& image, const SourcePart& part, int32_t dw, int32_t dh, ViewBitmap& out) {
  return Scale(image, part, dw, dh, out, Kernel::ColumnSums);
}

// Same checks, codes and result as MakeViewBitmap, with byte images going through the plain loop,
// so the two can be compared byte for byte.
int32_t MakeViewBitmapReference(const VYRIMAGEINFO& image, const SourcePart& part, int32_t dw, int32_t dh,
                                ViewBitmap& out) {
  return Scale(image, part, dw, dh, out, Kernel::Reference);
}

}  // namespace vyrui
