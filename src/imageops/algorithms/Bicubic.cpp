/*
 * Turns a source image into a taller and wider one by pulling: WriteBuffer loops, and each pass
 * either loads one widened source line into the window or emits one output line. The loaded-line
 * count, the window count, the phase and the top flag together say where the page stands, and
 * ReadLine advances the same state. The ratios and the source must be set before Initialize, which
 * checks them against each other and sets up the window through Init. Changing them midway would
 * leave buffers and phase that no longer match.
 */
#include "imageops/algorithms/Bicubic.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imageops/codecs/JpegResult.h"

// The same parameter as m_nA: the general kernel and the vertical cubic take it from this table,
// the fixed-ratio kernels from m_nA, so the two values have to change together.
CBicubic::CBicubic() : m_Weights(-8) {}

CBicubic::~CBicubic() = default;

void CBicubic::SetXRatio(uint32_t destinationWidth, uint32_t sourceWidth) {
  m_nDstWidth = destinationWidth;
  m_nSrcWidth = sourceWidth;
  // Widened to 64 bits so that the products below cannot wrap for large widths.
  const uint64_t d = destinationWidth;
  const uint64_t s = sourceWidth;
  if (d == 2 * s) {
    m_nMode = kModeDouble;
  } else if (d == 4 * s) {
    m_nMode = kModeQuadruple;
  } else if (2 * d == 3 * s) {
    // Equality here implies an even source width, which OneAndHalfLine insists on: 100 to 150
    // matches, while 101 to 151 falls to the general kernel.
    m_nMode = kModeOneAndHalf;
  } else {
    m_nMode = kModeGeneral;
  }
}

void CBicubic::SetYRatio(int32_t destinationLines, int32_t sourceLines) {
  m_nDstLines = destinationLines;
  m_nSrcLines = sourceLines;
}

uint32_t CBicubic::Samples() const { return m_pSrcInfo != nullptr && m_pSrcInfo->lSpp == 3 ? 3 : 1; }

int32_t CBicubic::Initialize() {
  const VYRIMAGEINFO* source = m_pSrcInfo;
  if (m_nDstWidth == 0 || m_nDstLines <= 0 || source == nullptr || source->lHeight != m_nSrcLines ||
      source->lWidth < 0 || static_cast<uint32_t>(source->lWidth) != m_nSrcWidth) {
    return VYR_E_FAIL;
  }
  // What the kernels and the window need: 8-bit samples in pixel order,
  // whole lines in memory, at least four pixels and three lines, and a
  // destination at least as large.
  const bool format = source->lBps == 8 && (source->lSpp == 1 || source->lSpp == 3) && source->lRGBOrder == PIXEL_ORDER;
  // The sample count is used only once the format is accepted; otherwise the factor 1 is a
  // placeholder, as the next test refuses the image anyway.
  const uint64_t lineBytes = uint64_t{m_nSrcWidth} * (format ? static_cast<uint32_t>(source->lSpp) : 1);
  // A data size of 0 counts as unknown and skips the size check; a nonzero one must cover every
  // source line at full stride.
  if (!format || source->lpData == nullptr || source->lSync < 0 || static_cast<uint64_t>(source->lSync) < lineBytes ||
      m_nSrcWidth < static_cast<uint32_t>(bicubic::kLeastSamples) || m_nSrcLines < kLeastLines ||
      m_nDstWidth < m_nSrcWidth || m_nDstLines < m_nSrcLines ||
      (source->ullDataSize != 0 && source->ullDataSize < uint64_t(source->lSync) * uint64_t(m_nSrcLines))) {
    return VYR_E_FAIL;
  }
  const uint64_t outputBytes = uint64_t{m_nDstWidth} * Samples();
  // Keeps four line buffers together within 31 bits, so the cast to int32_t below cannot lose
  // anything.
  if (outputBytes > INT32_MAX / 4) return VYR_E_OUTOFMEMORY;
  Reset();
  return Init(static_cast<int32_t>(outputBytes)) ? VYR_S_OK : VYR_E_OUTOFMEMORY;
}

bool CBicubic::Init(int32_t lineBytes) {
  Reset();
  if (lineBytes <= 0) return false;
  try {
    m_Window.assign(4 * static_cast<size_t>(lineBytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The four buffers are slices of one allocation; later only these pointers change places, so the
  // vector must not be resized while they are in use.
  for (size_t i = 0; i < 4; ++i) m_pLine[i] = m_Window.data() + i * static_cast<size_t>(lineBytes);
  m_nLineBytes = lineBytes;
  return true;
}

// Clears the progress and the buffers but keeps sizes, mode and source, so Init can follow without
// setting them again.
void CBicubic::Reset() {
  m_Window.clear();
  m_Window.shrink_to_fit();
  std::fill(std::begin(m_pLine), std::end(m_pLine), nullptr);
  m_nLoadedLines = 0;
  m_nPhase = 0;
  m_nWindowLines = 0;
  m_nLineBytes = 0;
  m_nProduced = 0;
  m_bTop = true;
}

// ------------------------------------------------------------ across the line

const uint8_t* CBicubic::SourceLine(int32_t line) const {
  return m_pSrcInfo->lpData + static_cast<size_t>(m_pSrcInfo->lSync) * static_cast<size_t>(line);
}

// Fills the first free slot of the window. The caller must have made sure that fewer than four are
// taken, and raises the count itself after success.
bool CBicubic::LoadLine(const uint8_t* source) {
  uint8_t* out = m_pLine[m_nWindowLines];
  const uint32_t samples = Samples();
  // Equal widths need a plain copy because GeneralLine refuses a destination that is not wider
  // than the source.
  if (m_nDstWidth == m_nSrcWidth) {
    std::memcpy(out, source, static_cast<size_t>(m_nLineBytes));
    return true;
  }
  // Channels are enlarged separately: each starts at its own byte offset and steps over the
  // others.
  for (uint32_t c = 0; c < samples; ++c) {
    bool done = false;
    switch (m_nMode) {
      case kModeDouble:
        done = bicubic::DoubleLine(out + c, source + c, m_nSrcWidth, samples, m_nA);
        break;
      case kModeQuadruple:
        done = bicubic::QuadrupleLine(out + c, source + c, m_nSrcWidth, samples, m_nA);
        break;
      case kModeOneAndHalf:
        done = bicubic::OneAndHalfLine(out + c, source + c, m_nSrcWidth, samples, m_nA);
        break;
      default:
        done = bicubic::GeneralLine(out + c, m_nDstWidth, source + c, m_nSrcWidth, samples, m_Weights) == VYR_S_OK;
        break;
    }
    if (!done) return false;
  }
  return true;
}

// ------------------------------------------------------------ down the page

int32_t CBicubic::Fraction() const {
  // The product needs 64 bits. With 200 output lines a phase of 50 gives 16; in the bottom rule
  // the phase passes m_nDstLines, so the result can reach 127.
  return static_cast<int32_t>(int64_t{m_nPhase} * 64 / m_nDstLines);
}

// ((64 - f) upper + f lower) / 64, clamped: between the two lines for f
// below 64, beyond the lower one above it.
void CBicubic::MixLines(uint8_t* out, const uint8_t* upper, const uint8_t* lower, int32_t f) const {
  if (f == 0) {
    std::memcpy(out, upper, static_cast<size_t>(m_nLineBytes));
    return;
  }
  for (int32_t b = 0; b < m_nLineBytes; ++b) {
    // Above 64 the upper weight turns negative: upper 100, lower 120 and f = 96 give (-3200 +
    // 11520) / 64 = 130. The clamp catches results outside a byte.
    out[b] = static_cast<uint8_t>(std::clamp(((64 - f) * upper[b] + f * lower[b]) / 64, 0, 255));
  }
}

void CBicubic::CubicLines(uint8_t* out, int32_t f) const {
  const uint8_t* above = m_pLine[0];
  const uint8_t* upper = m_pLine[1];
  const uint8_t* lower = m_pLine[2];
  const uint8_t* below = m_pLine[3];
  // At f = 0 the weights are 262144 for the upper line and 0 for the others, so the copy equals
  // the computed result.
  if (f == 0) {
    std::memcpy(out, upper, static_cast<size_t>(m_nLineBytes));
    return;
  }
  for (int32_t b = 0; b < m_nLineBytes; ++b) out[b] = m_Weights.At(f, above[b], upper[b], lower[b], below[b]);
}

void CBicubic::Rotate() {
  // The oldest buffer moves to the end, where the next LoadLine writes once the window count has
  // dropped to three.
  uint8_t* freed = m_pLine[0];
  m_pLine[0] = m_pLine[1];
  m_pLine[1] = m_pLine[2];
  m_pLine[2] = m_pLine[3];
  m_pLine[3] = freed;
}

void CBicubic::ProduceWindowLine(uint8_t* out) {
  const int32_t f = Fraction();
  if (m_bTop) {
    MixLines(out, m_pLine[0], m_pLine[1], f);
  } else {
    CubicLines(out, f);
  }
  // The source is never taller than the output, so one step crosses at most one interval and a
  // single subtraction is enough. From 3 to 6 lines the phase runs 0, 3, then wraps to 0.
  m_nPhase += m_nSrcLines;
  if (m_nPhase < m_nDstLines) return;
  m_nPhase -= m_nDstLines;
  if (m_bTop) {
    // Slots 0 and 1 held the first interval; the next one lies between slots 1 and 2 with slot 0
    // as its upper neighbour, so nothing may be rotated out yet.
    m_bTop = false;  // the window stays: its first interval is done
  } else {
    Rotate();
    --m_nWindowLines;
  }
}

bool CBicubic::ProduceBottomLine(uint8_t* out) {
  // The phase is not wrapped here, as it covers two intervals: the last real one and one past the
  // final line. For 3 to 6 lines it runs 0, 3, 6, 9, which gives f = 0, 32, 64, 96.
  if (m_nWindowLines < 3 || m_nPhase >= 2 * m_nDstLines) return false;
  MixLines(out, m_pLine[1], m_pLine[2], Fraction());
  m_nPhase += m_nSrcLines;
  return true;
}

bool CBicubic::ChunkFits(const VYRIMAGEINFO* chunk) const {
  return chunk != nullptr && chunk->lpData != nullptr && chunk->lWidth >= 0 &&
         static_cast<uint32_t>(chunk->lWidth) == m_nDstWidth && chunk->lSync >= m_nLineBytes;
}

int32_t CBicubic::WriteBuffer(VYRIMAGEINFO* chunk) {
  if (m_Window.empty() || m_nDstLines <= 0 || m_pSrcInfo == nullptr || !ChunkFits(chunk) || chunk->lHeight <= 0)
    return 0;
  int64_t wanted = chunk->lHeight;
  if (chunk->ullDataSize != 0) {
    // Only whole lines inside the chunk's data.
    const uint64_t size = chunk->ullDataSize;
    const uint64_t fit = size < uint64_t(m_nLineBytes) ? 0 : 1 + (size - uint64_t(m_nLineBytes)) / uint64_t(chunk->lSync);
    wanted = std::min<int64_t>(wanted, static_cast<int64_t>(std::min<uint64_t>(fit, INT32_MAX)));
  }
  int32_t written = 0;
  while (written < wanted && m_nProduced < m_nDstLines) {
    uint8_t* out = chunk->lpData + static_cast<size_t>(chunk->lSync) * static_cast<size_t>(written);
    // Loading comes first and produces nothing, so the pass restarts without counting a line. The
    // window is thus as full as the source allows before any line is made.
    if (m_nLoadedLines < m_nSrcLines && m_nWindowLines < 4) {
      if (!LoadLine(SourceLine(m_nLoadedLines))) break;
      ++m_nLoadedLines;
      ++m_nWindowLines;
      continue;
    }
    if (m_nWindowLines >= (m_bTop ? 2 : 4)) {
      ProduceWindowLine(out);
    } else if (m_nLoadedLines < m_nSrcLines || !ProduceBottomLine(out)) {
      break;
    }
    ++written;
    ++m_nProduced;
  }
  return written;
}

bool CBicubic::ReadLine(VYRIMAGEINFO* chunk) {
  if (m_Window.empty() || m_nDstLines <= 0 || !ChunkFits(chunk)) return false;
  // Nothing is loaded here, so lines come only while earlier loads last. Those taken also move the
  // phase and the count that WriteBuffer goes on from.
  if (m_nWindowLines < (m_bTop ? 2 : 4)) return false;
  ProduceWindowLine(chunk->lpData);
  ++m_nProduced;
  return true;
}
