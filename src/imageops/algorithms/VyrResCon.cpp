/*
 * Resizes 1-bit, 8-bit gray and 24-bit colour pages one source line at a time. SetImageFormat,
 * SetXRatio and SetYRatio come first: they turn each ratio into a table that says how many outputs
 * every source pixel or line completes, and the table across also into spans. The caller then
 * feeds lines to WriteStretchLine, which repeats or drops lines, or to WriteReductLine, which
 * averages blocks of lines and may need FlushReductLine at the end. Both write at the current
 * output position, which NextLine advances, and m_nSrcLine tracks the place in the table down the
 * page.
 */
#include "imageops/algorithms/VyrResCon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

constexpr uint32_t kFix2_3Low = 170;  // 256 x 2 / 3, either way of its rounding
constexpr uint32_t kFix2_3High = 171;

// Leaves the table zeroed at the new size, or empty with a false return when memory runs out, so
// no exception reaches the callers.
template <class T>
bool Resize(std::vector<T>& table, size_t entries) {
  try {
    table.assign(entries, T{});
    return true;
  } catch (const std::bad_alloc&) {
    table.clear();
    return false;
  }
}

bool BitAt(const uint8_t* line, uint32_t x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }
// Only ever turns bits on, so the line must be cleared beforehand. Pixel 10 is bit 5 of byte 1,
// counted from the bottom.
void SetBit(uint8_t* line, uint32_t x) { line[x >> 3] = static_cast<uint8_t>(line[x >> 3] | (0x80 >> (x & 7))); }

// floor(x / c) as (x * ceil(2^32 / c)) >> 32, exact while x < 2^32 / c:
// a block's sum is at most 255 x its count, so every count up to 4096.
constexpr uint32_t kReciprocalCounts = 4096;
// Built on the first call and shared afterwards; entry 0 stays 0 and stands for no valid count.
const std::vector<uint64_t>& Reciprocals() {
  static const std::vector<uint64_t> table = [] {
    std::vector<uint64_t> made(kReciprocalCounts + 1, 0);
    // Rounding up matters: for c = 3 and a sum of 765, the rounded-up 1431655766 gives 255, while
    // the truncated 1431655765 would give 254. At the largest count, 255 x 4096 x 4096 is
    // 4278190080, still below 2^32.
    for (uint64_t c = 1; c <= kReciprocalCounts; ++c) made[c] = ((uint64_t{1} << 32) + c - 1) / c;
    return made;
  }();
  return table;
}

// The `count` pixels from `pixel` added into `sums`; most spans are a
// pixel or two, and those go without a loop.
template <uint32_t Samples>
inline void AddSpan(uint64_t* sums, const uint8_t* pixel, uint32_t count) {
  if (count == 1) {
    for (uint32_t c = 0; c < Samples; ++c) sums[c] += pixel[c];
  } else if (count == 2) {
    for (uint32_t c = 0; c < Samples; ++c) sums[c] += uint32_t{pixel[c]} + pixel[Samples + c];
  } else {
    for (const uint8_t* end = pixel + size_t{count} * Samples; pixel < end; pixel += Samples) {
      for (uint32_t c = 0; c < Samples; ++c) sums[c] += pixel[c];
    }
  }
}

uint8_t MeanOf(uint64_t sum, uint32_t count, const uint64_t* reciprocals) {
  // An output that received no pixels becomes 0 instead of dividing by zero; counts beyond the
  // table take the slower true division.
  if (count == 0) return 0;
  if (count <= kReciprocalCounts) return static_cast<uint8_t>((sum * reciprocals[count]) >> 32);
  return static_cast<uint8_t>(sum / count);
}

}  // namespace

CVyrResCon::CVyrResCon() {
  // The key of the program key's own path, also before the start-up ran
  // (VSResize may come first): never a "Filter" key at the registry root.
  OpenFilterKey(m_hFilterKey);
}

CVyrResCon::~CVyrResCon() = default;

bool CVyrResCon::NextLine() {
  // A null position is the only failure; no end of the buffer is known here, so it must have room
  // for the lines CountOutputLines gives. The signed cast lets a stride run backwards.
  if (m_pLine == nullptr) return false;
  m_pLine += static_cast<intptr_t>(m_nStride);
  return true;
}

// ------------------------------------------------------------ set-up

bool CVyrResCon::SetImageFormat(uint32_t bitsPerSample, uint32_t samplesPerPixel) {
  uint32_t mode = 0;
  if (bitsPerSample == 8 && samplesPerPixel == 3) {
    mode = kModeRgb;
  } else if (bitsPerSample == 8 && samplesPerPixel == 1) {
    mode = kModeGray;
  } else if (bitsPerSample == 1 && samplesPerPixel == 1) {
    mode = kModeBinary;
  } else {
    return false;
  }
  const bool changed = mode != m_nMode;
  // Stored before SetXRatio runs, because ChooseRoutine picks by m_nMode. An unsupported format
  // has returned above and leaves the earlier mode in force.
  m_nMode = mode;
  // Ratios set before a new format are set again for it: the sums and the
  // routine depend on the samples of a pixel.
  if (changed && m_nDstWidth > 0) return SetXRatio(m_nDstWidth, m_nSrcWidth);
  return true;
}

// Spreads m outputs over n source entries with integers only: entry i is the number of outputs
// completed at source i, and the entries add up to m. `a` and `b` are running totals whose
// difference decides when to step.
void CVyrResCon::FillStepTable(uint32_t* table, int32_t m, int32_t n) {
  std::fill(table, table + n, 0u);
  if (m == n) {
    std::fill(table, table + n, 1u);
    return;
  }
  int64_t a = 0;
  int64_t b = 0;
  // Enlarging: every output is credited to the current source entry. 5 outputs from 3 sources give
  // 1, 2, 2.
  if (m > n) {
    int32_t j = 0;
    for (int32_t k = 0; k < m; ++k) {
      if (j < n) ++table[j];
      a += n - 1;
      if (a - b >= int64_t{m} - n) {
        b += m - 1;
        ++j;
      }
    }
    return;
  }
  // Reducing: an entry of 1 closes a group, and 0 leaves it open for the next source. 2 outputs
  // from 3 sources give 1, 0, 1.
  for (int32_t i = 0; i < n; ++i) {
    a += m - 1;
    if (a - b >= int64_t{n} - m) {
      ++table[i];
      b += n - 1;
    }
  }
  // At the last entry a - b has come to m - 1, which reaches n - m only while n < 2m. From there
  // on the last group has to be closed by hand: 2 from 5 gives 0, 0, 1, 0 and then this 1.
  if (n >= 2 * int64_t{m}) ++table[n - 1];
}

int64_t CVyrResCon::CountOutputLines(int32_t sourceLines) const {
  int64_t lines = 0;
  const int64_t first = std::max(m_nSrcLine, 0);
  const int64_t end = std::min<int64_t>(first + std::max(sourceLines, 0), static_cast<int64_t>(m_YTable.size()));
  for (int64_t i = first; i < end; ++i) lines += m_YTable[static_cast<size_t>(i)];
  return lines;
}

uint32_t CVyrResCon::SumEntries(const uint32_t* table, int32_t count) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += table[i];
  return sum;
}

bool CVyrResCon::SetXRatio(int32_t destinationWidth, int32_t sourceWidth) {
  CLogFile::Printf("CVyrResCon::SetXRatio(%d, %d)", destinationWidth, sourceWidth);
  if (destinationWidth < 1 || sourceWidth < 1) return false;
  m_nDstWidth = destinationWidth;
  m_nSrcWidth = sourceWidth;
  // Cleared first, so that after a failure further down WriteStretchLine refuses to work with
  // half-built tables.
  m_pfnStretch = nullptr;
  const size_t outputs = static_cast<size_t>(destinationWidth);
  if (!Resize(m_Sums, outputs * SamplesPerPixel()) || !Resize(m_Counts, outputs + 1) ||
      !Resize(m_XTable, static_cast<size_t>(sourceWidth))) {
    return false;
  }
  // Resize has just zeroed sums and counts, which is what this flag promises to WriteReductLine.
  m_bSumsClear = true;
  FillStepTable(m_XTable.data(), destinationWidth, sourceWidth);
  if (!BuildSpans()) return false;
  ChooseRoutine();
  // False when m_nMode matches no routine. The widths are already stored by then, so a later
  // SetImageFormat that changes the mode sets the ratio up again.
  return m_pfnStretch != nullptr;
}

// The source pixels of every output pixel, from the table across: a group
// runs up to the pixel whose entry closes it; a pixel whose entry is t > 0
// with no group open is t output pixels of its own.
bool CVyrResCon::BuildSpans() {
  try {
    m_Spans.clear();
    // Reserves room for all spans inside the try; the pushes below stop at `width` and therefore
    // never allocate.
    m_Spans.reserve(static_cast<size_t>(m_nDstWidth));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t width = static_cast<size_t>(m_nDstWidth);
  uint32_t first = 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < m_XTable.size() && m_Spans.size() < width; ++i) {
    const uint32_t t = m_XTable[i];
    // A closing entry ends the group with its own pixel included: the table 1, 0, 1 gives the
    // spans {0, 1} and {1, 2}.
    if (t == 0 || count > 0) {
      if (count++ == 0) first = i;
      if (t == 0) continue;
      m_Spans.push_back({first, count});
      count = 0;
      continue;
    }
    // When enlarging, a pixel is repeated as spans of one: 1, 2, 2 gives pixels 0, 1, 1, 2, 2.
    for (uint32_t r = 0; r < t && m_Spans.size() < width; ++r) m_Spans.push_back({i, 1});
  }
  return true;
}

bool CVyrResCon::SetYRatio(int32_t destinationLines, int32_t sourceLines) {
  CLogFile::Printf("CVyrResCon::SetYRatio(%d, %d)", destinationLines, sourceLines);
  if (destinationLines < 1 || sourceLines < 1) return false;
  if (!Resize(m_YTable, static_cast<size_t>(sourceLines))) return false;
  // The line counts change only once the table has its memory; FlushReductLine compares them to
  // see whether the page is being reduced. m_nSrcLine is not reset here.
  m_nDstLines = destinationLines;
  m_nSrcLines = sourceLines;
  FillStepTable(m_YTable.data(), destinationLines, sourceLines);
  return true;
}

bool CVyrResCon::IsCancelNewResCon() const {
  // A key that could not be opened counts as not cancelled. ChooseRoutine asks on every SetXRatio,
  // so a changed value takes effect with the next ratio.
  return m_hFilterKey.IsOpen() && m_hFilterKey.QueryDWORDValue("CancelNewResCon", 0) != 0;
}

void CVyrResCon::ChooseRoutine() {
  // Truncation makes this a band around 2/3: ratios from 170/256 up to just below 172/256 qualify,
  // so 670 from 1000 (171) does. 1-bit lines fall through to their own routine even then.
  const int64_t ratio = int64_t{256} * m_nDstWidth / m_nSrcWidth;
  if (!IsCancelNewResCon() && (ratio == kFix2_3Low || ratio == kFix2_3High)) {
    if (m_nMode == kModeGray) {
      m_pfnStretch = &CVyrResCon::StretchFix2_3Data;
      CLogFile::Printf("CVyrResCon::SetXRatio StretchFix2_3Data was selected.");
      return;
    }
    if (m_nMode == kModeRgb) {
      m_pfnStretch = &CVyrResCon::StretchFix2_3RGBData;
      CLogFile::Printf("CVyrResCon::SetXRatio StretchFix2_3RGBData was selected.");
      return;
    }
  }
  switch (m_nMode) {
    case kModeBinary:
      m_pfnStretch = &CVyrResCon::StretchBinData;
      CLogFile::Printf("CVyrResCon::SetXRatio StretchBinData was selected.");
      break;
    case kModeGray:
      m_pfnStretch = &CVyrResCon::StretchData;
      CLogFile::Printf("CVyrResCon::SetXRatio StretchData was selected.");
      break;
    case kModeRgb:
      m_pfnStretch = &CVyrResCon::StretchRGBData;
      CLogFile::Printf("CVyrResCon::SetXRatio StretchRGBData was selected.");
      break;
    default:
      break;
  }
}

uint32_t CVyrResCon::OutputLineBytes() const {
  const uint32_t width = static_cast<uint32_t>(m_nDstWidth);
  // The bytes that carry pixels, without any padding the stride may add.
  return m_nMode == kModeBinary ? (width + 7) / 8 : width * SamplesPerPixel();
}

// ------------------------------------------------------------ across the line

template <uint32_t Samples>
int32_t CVyrResCon::StretchSamples(uint8_t* out, const uint8_t* source) const {
  const uint64_t* reciprocals = Reciprocals().data();
  for (size_t o = 0; o < m_Spans.size(); ++o, out += Samples) {
    const Span span = m_Spans[o];
    uint64_t sums[Samples] = {};
    AddSpan<Samples>(sums, source + size_t{span.first} * Samples, span.count);
    // The mean is rounded down: 10, 20 and 31 give 20. For a span of one the reciprocal is exactly
    // 2^32, so an enlarged pixel passes through unchanged.
    if (span.count <= kReciprocalCounts) {
      const uint64_t reciprocal = reciprocals[span.count];
      for (uint32_t c = 0; c < Samples; ++c) out[c] = static_cast<uint8_t>((sums[c] * reciprocal) >> 32);
    } else {
      for (uint32_t c = 0; c < Samples; ++c) out[c] = static_cast<uint8_t>(sums[c] / span.count);
    }
  }
  return 0;
}

int32_t CVyrResCon::StretchData(uint8_t* out, const uint8_t* source) const { return StretchSamples<1>(out, source); }

int32_t CVyrResCon::StretchRGBData(uint8_t* out, const uint8_t* source) const {
  return StretchSamples<3>(out, source);
}

// A group of 1-bit pixels gives 1 only when every pixel of it is 1.
int32_t CVyrResCon::StretchBinData(uint8_t* out, const uint8_t* source) const {
  const uint32_t width = static_cast<uint32_t>(m_nDstWidth);
  // Needed because SetBit cannot clear a bit; what an earlier line left in the buffer would
  // otherwise show through.
  std::memset(out, 0, OutputLineBytes());
  bool allSet = true;
  uint32_t count = 0;
  uint32_t o = 0;
  for (int32_t i = 0; i < m_nSrcWidth; ++i) {
    const uint32_t t = m_XTable[static_cast<size_t>(i)];
    const bool bit = BitAt(source, static_cast<uint32_t>(i));
    // The same grouping as in BuildSpans, read straight from the table. With the table 1, 0, 1 and
    // source bits 1, 1, 0 the output is 1, 0.
    if (t == 0 || count > 0) {
      allSet = allSet && bit;
      ++count;
      if (t == 0) continue;
      if (allSet && o < width) SetBit(out, o);
      ++o;
      count = 0;
      allSet = true;
      continue;
    }
    for (uint32_t r = 0; r < t && o < width; ++r, ++o) {
      if (bit) SetBit(out, o);
    }
  }
  return 0;
}

// About 2:3: each group of three source pixels a, b, c gives (171a + 85b)
// >> 8 and (171c + 85b) >> 8; what is left of the line is interpolated
// linearly in 1/256 steps from what is left of the source.
int32_t CVyrResCon::StretchFix2_3(uint8_t* out, const uint8_t* source, uint32_t samples) const {
  const int64_t d = m_nDstWidth;
  const int64_t s = m_nSrcWidth;
  // One group fewer than would fit, so that the interpolated end always has pixels to work on: 100
  // from 150 gives k = 49 and leaves 2 outputs for 3 sources.
  const int64_t k = std::min(d / 2, s / 3) - 1;
  // Lines too short for one full group and a remainder are refused. Past this test r is at least 2
  // and q at least 3, so the division by r - 1 is defined.
  if (k < 1 || d - 2 * k < 2 || s - 3 * k < 3) return -1;
  for (int64_t g = 0; g < k; ++g) {
    const uint8_t* in = source + static_cast<size_t>(3 * g) * samples;
    uint8_t* to = out + static_cast<size_t>(2 * g) * samples;
    for (uint32_t c = 0; c < samples; ++c) {
      const uint32_t a = in[c];
      const uint32_t b = in[samples + c];
      const uint32_t e = in[2 * samples + c];
      // The weights add up to 256, so an even area keeps its value: 255 stays 255.
      to[c] = static_cast<uint8_t>((171 * a + 85 * b) >> 8);
      to[samples + c] = static_cast<uint8_t>((171 * e + 85 * b) >> 8);
    }
  }
  const int64_t r = d - 2 * k;
  const int64_t q = s - 3 * k;
  const uint8_t* rest = source + static_cast<size_t>(3 * k) * samples;
  uint8_t* to = out + static_cast<size_t>(2 * k) * samples;
  for (int64_t j = 0; j < r - 1; ++j) {
    // Position in the remaining source, in 1/256 pixels. For 101 from 151, r = 3 and q = 4: output
    // 1 lies at 384, halfway between remaining pixels 1 and 2.
    const int64_t position = j * 256 * (q - 1) / (r - 1);
    const int64_t f = position % 256;
    const size_t i = static_cast<size_t>(position / 256);
    for (uint32_t c = 0; c < samples; ++c) {
      const int64_t value = ((256 - f) * rest[i * samples + c] + f * rest[(i + 1) * samples + c] + 128) / 256;
      to[static_cast<size_t>(j) * samples + c] = static_cast<uint8_t>(value);
    }
  }
  // The last output falls exactly on the last source pixel. It is copied, because interpolating
  // there would read one pixel beyond the line.
  std::memcpy(to + static_cast<size_t>(r - 1) * samples, rest + static_cast<size_t>(q - 1) * samples, samples);
  return 0;
}

int32_t CVyrResCon::StretchFix2_3Data(uint8_t* out, const uint8_t* source) const {
  return StretchFix2_3(out, source, 1);
}

int32_t CVyrResCon::StretchFix2_3RGBData(uint8_t* out, const uint8_t* source) const {
  return StretchFix2_3(out, source, 3);
}

// ------------------------------------------------------------ down the page

int32_t CVyrResCon::WriteStretchLine(const uint8_t* source, int32_t width) {
  uint8_t* first = GetLine();
  if (first == nullptr || m_pfnStretch == nullptr) return -1;
  if (width != m_nSrcWidth) {
    LogError("CVyrResCon::WriteStretchLine, a line of %d pixels where %d were set", width, m_nSrcWidth);
    return -1;
  }
  uint32_t repeats = 0;
  if (m_nSrcLine >= 0 && static_cast<size_t>(m_nSrcLine) < m_YTable.size()) {
    // The table entry is the number of copies of this line; 0 drops it, which is how a reduction
    // works on this path. Source lines beyond the table write nothing and return 0.
    repeats = m_YTable[static_cast<size_t>(m_nSrcLine)];
    if (repeats != 0) {
      (this->*m_pfnStretch)(first, source);
      // The line is stretched once and copied for the repeats. NextLine runs once per line
      // written, so the position ends on the next free line.
      for (uint32_t r = 1; r < repeats; ++r) {
        if (!NextLine()) return -1;
        uint8_t* next = GetLine();
        if (next == nullptr) return -1;
        // With a stride of 0 both pointers are the same, and memcpy must not be given overlapping
        // memory.
        if (next != first) std::memcpy(next, first, OutputLineBytes());
      }
      if (!NextLine()) return -1;
    }
  }
  ++m_nSrcLine;
  return static_cast<int32_t>(repeats);
}

template <uint32_t Samples>
void CVyrResCon::AccumulateLine(const uint8_t* source) {
  // Tells WriteReductLine that the sums are in use and its shortcut must not be taken.
  m_bSumsClear = false;
  uint64_t* sums = m_Sums.data();
  for (size_t o = 0; o < m_Spans.size(); ++o, sums += Samples) {
    const Span span = m_Spans[o];
    AddSpan<Samples>(sums, source + size_t{span.first} * Samples, span.count);
    // Counts pixels, not lines: a span of 3 over 2 lines ends at 6, the divisor for each sample's
    // sum.
    m_Counts[o] += span.count;
  }
}

template <uint32_t Samples>
void CVyrResCon::WriteMeansOf(uint8_t* out) const {
  const uint64_t* reciprocals = Reciprocals().data();
  const size_t width = static_cast<size_t>(m_nDstWidth);
  const uint64_t* sums = m_Sums.data();
  // Runs over the output width, not the spans, so an output without a span is still written, as 0
  // by way of MeanOf.
  for (size_t o = 0; o < width; ++o, out += Samples, sums += Samples) {
    const uint32_t count = m_Counts[o];
    if (count == 0 || count > kReciprocalCounts) {
      for (uint32_t c = 0; c < Samples; ++c) out[c] = MeanOf(sums[c], count, reciprocals);
      continue;
    }
    const uint64_t reciprocal = reciprocals[count];
    for (uint32_t c = 0; c < Samples; ++c) out[c] = static_cast<uint8_t>((sums[c] * reciprocal) >> 32);
  }
}

// Every mode but colour is taken as one sample per pixel; both callers turn 1-bit pages away
// before they get here.
void CVyrResCon::WriteMeans(uint8_t* out) const {
  if (m_nMode == kModeRgb) {
    WriteMeansOf<3>(out);
  } else {
    WriteMeansOf<1>(out);
  }
}

void CVyrResCon::ClearSums() {
  std::fill(m_Sums.begin(), m_Sums.end(), uint64_t{0});
  std::fill(m_Counts.begin(), m_Counts.end(), 0u);
  m_bSumsClear = true;
}

int32_t CVyrResCon::WriteReductLine(const uint8_t* source, int32_t width) {
  // The result is 1 when an output line was written, 0 when the line was only added to an open
  // block, and -1 on failure. The table 0, 0, 1, 0, 1 returns just these values, line by line.
  uint8_t* line = GetLine();
  if (line == nullptr) return -1;
  if (m_XTable.empty() || width != m_nSrcWidth) {
    LogError("CVyrResCon::WriteReductLine, a line of %d pixels where %d were set", width, m_nSrcWidth);
    return -1;
  }
  // A line beyond the table is logged and ignored: the result is 0, and m_nSrcLine stays put.
  if (m_nSrcLine < 0 || static_cast<size_t>(m_nSrcLine) >= m_YTable.size()) {
    LogError("WriteReductLine detects overrun error.");
    return 0;
  }
  const bool closes = m_YTable[static_cast<size_t>(m_nSrcLine)] != 0;
  // A block of this line alone (nothing pending, no sums left over): its
  // means straight from the line, as the routine across writes them.
  if (closes && m_nPendingLines == 0 && m_bSumsClear && m_nMode != kModeBinary) {
    // StretchSamples is called directly and not through m_pfnStretch, which may be the 2:3
    // routine; a block of one line thus gets the same kind of mean as a taller one.
    if (m_nMode == kModeGray) {
      StretchSamples<1>(line, source);
    } else {
      StretchSamples<3>(line, source);
    }
    if (!NextLine()) return -1;
    ++m_nSrcLine;
    return 1;
  }
  ++m_nPendingLines;
  if (m_nMode == kModeGray) {
    AccumulateLine<1>(source);
  } else if (m_nMode == kModeRgb) {
    AccumulateLine<3>(source);
  }
  int32_t result = 0;
  if (closes) {
    if (m_nMode == kModeBinary) return -1;  // 1-bit lines are not averaged down the page
    // The closing line has already been added above, so the means cover the whole block; the sums
    // are cleared only after they have been written out.
    WriteMeans(line);
    m_nPendingLines = 0;
    if (!NextLine()) return -1;
    ClearSums();
    result = 1;
  }
  ++m_nSrcLine;
  return result;
}

int32_t CVyrResCon::FlushReductLine() {
  uint8_t* line = GetLine();
  if (line == nullptr) return -1;
  // A complete page leaves nothing pending, since the last table entry of a reduction closes its
  // block. A line is written only when the source ended early.
  if (m_nDstLines >= m_nSrcLines || m_nPendingLines == 0) return 0;
  if (m_nMode == kModeBinary || m_XTable.empty()) return -1;
  // Averages the lines that did arrive, using their own pixel counts, so a short block is not
  // darkened. The output position is not advanced.
  WriteMeans(line);
  m_nPendingLines = 0;
  return 1;
}
