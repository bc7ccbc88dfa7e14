// Colour-gap correction: the red, green and blue lines of a colour sensor
// lie apart along the paper path, so each plane is resampled along the
// lines to where the green plane was read.
//
// Method: a page runs through a stream that keeps the last sensor lines it
// took in a ring (as bytes, or as sensor values when a tone curve or matrix
// has to be undone: ColorGapTone.h). Corrected line y of a plane offset by
// o lines is the plane at y + o, interpolated linearly between two lines
// (ColorGapLines.h); lines before the first and after the last one repeat
// the edge line. Every call gives back the lines whose neighbourhood it has
// seen and holds the rest (the reach + 1 lines); the final call gives back
// everything. Lines are taken into the ring before the destination line
// over them is written, so a band can be corrected in place.
// Cost: one copy of every line into the ring and one multiply-add per byte
// and source line (two at the usual offsets); memory: (2 x reach + 2) lines.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/support/HandleTable.h"
#include "runtime/vyrpix/ColorGapLines.h"
#include "runtime/vyrpix/ColorGapTone.h"
#include "runtime/vyrpix/CorrectionOperations.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

constexpr uint64_t kColorGapHandleBase = 0x4347;  // "CG"
constexpr uint32_t kGammaLength = 256;
const vyrrt::RasterFormats kColourOnly{false, true, false};

// The last `lines` lines taken, each `samples` long, by their number.
template <class Sample>
class LineRing {
 public:
  LineRing(uint32_t lines, size_t samples) : m_lines(lines), m_samples(samples), m_data(lines * samples) {}
  Sample* Slot(uint64_t line) { return m_data.data() + (line % m_lines) * m_samples; }

 private:
  uint64_t m_lines;
  size_t m_samples;
  std::vector<Sample> m_data;
};

class GapStream {
 public:
  GapStream(uint32_t width, const GapGeometry& geometry, const GapTone& tone)
      : m_width(width),
        m_geometry(geometry),
        m_tone(tone),
        m_toned(!tone.IsIdentity()),
        m_terms(BlendTerms(geometry, width)),
        m_bytes(m_toned ? 1 : RingLines(), m_toned ? 0 : LineBytes()),
        m_sensor(m_toned ? RingLines() : 1, m_toned ? LineBytes() : 0),
        m_scratch(m_toned ? 0 : LineBytes()),
        m_sources(m_terms.size()) {}

  uint32_t Width() const { return m_width; }
  uint64_t Held() const { return m_taken - m_given; }

  // The lines a call with `lines` more gives back.
  uint64_t Outputs(uint32_t lines, bool final) const {
    const uint64_t total = m_taken + lines;
    if (final) return total - m_given;
    return total > m_given + m_geometry.held ? total - m_given - m_geometry.held : 0;
  }

  // Takes the band's lines and writes Outputs(lines, final) lines.
  void Run(const vyrrt::RasterView* band, uint32_t lines, const vyrrt::RasterView* destination, bool final) {
    const uint64_t outputs = Outputs(lines, final);
    const uint64_t first = m_taken;  // the number of the band's first line
    uint32_t next = 0;
    for (uint64_t i = 0; i < outputs; ++i) {
      // What the line reads, and the band line it lies over when in place.
      const uint64_t needed = std::max(m_given + m_geometry.ahead, first + i);
      while (next < lines && first + next <= needed) Take(band->Line(next++));
      Give(m_given, destination->Line(static_cast<uint32_t>(i)));
      ++m_given;
    }
    while (next < lines) Take(band->Line(next++));
  }

 private:
  size_t LineBytes() const { return size_t{m_width} * 3; }
  uint32_t RingLines() const { return m_geometry.held + m_geometry.reach + 1; }

  void Take(const uint8_t* line) {
    if (m_toned) {
      float* slot = m_sensor.Slot(m_taken);
      for (uint32_t x = 0; x < m_width; ++x) m_tone.ToSensor(line + 3 * x, slot + 3 * x);
    } else {
      std::memcpy(m_bytes.Slot(m_taken), line, LineBytes());
    }
    ++m_taken;
  }

  // The line number `y + offset` within the lines taken.
  uint64_t Clamped(uint64_t y, int32_t offset) const {
    const int64_t line = static_cast<int64_t>(y) + offset;
    return static_cast<uint64_t>(std::clamp<int64_t>(line, 0, static_cast<int64_t>(m_taken) - 1));
  }

  void Give(uint64_t y, uint8_t* out) {
    if (!m_toned) {
      for (size_t t = 0; t < m_terms.size(); ++t) m_sources[t] = m_bytes.Slot(Clamped(y, m_terms[t].offset));
      BlendLine(m_terms, m_sources.data(), out, LineBytes(), m_scratch.data());
      return;
    }
    const float* lower[3];
    const float* upper[3];
    for (int c = 0; c < 3; ++c) {
      const GapShift& shift = m_geometry.planes[c];
      lower[c] = m_sensor.Slot(Clamped(y, shift.whole));
      upper[c] = m_sensor.Slot(Clamped(y, shift.whole + 1));
    }
    for (uint32_t x = 0; x < m_width; ++x) {
      float sensor[3];
      for (int c = 0; c < 3; ++c) {
        const auto fraction = static_cast<float>(m_geometry.planes[c].fraction) / kGapFractions;
        const size_t at = size_t{3} * x + c;
        sensor[c] = lower[c][at] + fraction * (upper[c][at] - lower[c][at]);
      }
      m_tone.FromSensor(sensor, out + 3 * x);
    }
  }

  uint32_t m_width;
  GapGeometry m_geometry;
  GapTone m_tone;
  bool m_toned;
  std::vector<BlendTerm> m_terms;
  LineRing<uint8_t> m_bytes;
  LineRing<float> m_sensor;
  std::vector<uint16_t> m_scratch;
  std::vector<const uint8_t*> m_sources;
  uint64_t m_taken = 0;
  uint64_t m_given = 0;
};

vyrrt::HandleTable<GapStream>& Streams() {
  static vyrrt::HandleTable<GapStream> streams(kColorGapHandleBase);
  return streams;
}

// A stream for a page of `width` pixels from the record's settings.
uint32_t MakeStream(const VYRPIXCOLORGAP& record, uint32_t width, std::shared_ptr<GapStream>& stream) {
  const VYRPIXCOLORGAPPARAM* parameter = record.pParameter;
  if (parameter == nullptr) return VYRPIX_E_NULL;
  if (parameter->cbSize != sizeof(VYRPIXCOLORGAPPARAM)) return VYRPIX_E_RECORD_SIZE;
  GapGeometry geometry;
  if (const uint32_t code = GapGeometry::Make(*parameter, record.dwUpsideDown == 1, geometry); code != VYRPIX_OK)
    return code;
  if (record.dwGammaLength != 0 && record.dwGammaLength != kGammaLength) return VYRPIX_E_PARAMETER;
  const uint8_t* curve = record.dwGammaLength == kGammaLength ? record.pGamma : nullptr;
  if (record.dwGammaLength == kGammaLength && curve == nullptr) return VYRPIX_E_NULL;
  GapTone tone;
  if (!tone.Make(curve, record.byMatrixOn == 1 ? record.lMatrix : nullptr)) return VYRPIX_E_PARAMETER;
  stream = std::make_shared<GapStream>(width, geometry, tone);
  return VYRPIX_OK;
}

// Destination and source are one memory, or apart.
bool SafelyPlaced(const vyrrt::RasterView& band, uint32_t lines, const vyrrt::RasterView& out, uint64_t outputs) {
  if (lines == 0) return true;
  const uint8_t* bandEnd = band.data + band.stride * lines;
  const uint8_t* outEnd = out.data + out.stride * outputs;
  const bool apart = outEnd <= band.data || bandEnd <= out.data;
  return apart || (out.data == band.data && out.stride == band.stride);
}

}  // namespace

uint32_t ColorGapCorrectOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                  VYRPIXCOLORGAP* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->byFinal > 1 || record->dwUpsideDown > 1 || record->byMatrixOn > 1) return VYRPIX_E_PARAMETER;
  if (source == nullptr || destination == nullptr) return VYRPIX_E_NULL;
  if (destination->cbSize != kVyrPixImageInfoSize) return VYRPIX_E_RECORD_SIZE;
  const bool final = record->byFinal == 1;
  std::shared_ptr<GapStream> stream;
  if (record->ullHandle != 0) {
    stream = Streams().Find(record->ullHandle);
    if (stream == nullptr) return VYRPIX_E_HANDLE;
  }

  // The band: a last call of a page may bring none.
  vyrrt::RasterView band;
  uint32_t lines = 0;
  const bool flushOnly = final && stream != nullptr && source->cbSize == kVyrPixImageInfoSize && source->lHeight == 0;
  if (flushOnly) {
    if (source->lWidth != static_cast<int32_t>(stream->Width())) return VYRPIX_E_GEOMETRY;
  } else {
    if (const uint32_t code = CodeOf(vyrrt::ReadRaster(source, kColourOnly, band)); code != VYRPIX_OK) return code;
    if (stream != nullptr && band.width != stream->Width()) return VYRPIX_E_GEOMETRY;
    lines = band.height;
  }
  std::shared_ptr<GapStream> made;
  if (stream == nullptr) {
    if (const uint32_t code = MakeStream(*record, band.width, made); code != VYRPIX_OK) return code;
  }
  GapStream& working = stream != nullptr ? *stream : *made;

  const uint64_t outputs = working.Outputs(lines, final);
  vyrrt::RasterView out;
  if (outputs > 0) {
    if (const uint32_t code = CodeOf(vyrrt::ReadRaster(destination, kColourOnly, out)); code != VYRPIX_OK)
      return code;
    if (out.width != working.Width() || out.height < outputs) return VYRPIX_E_GEOMETRY;
    if (!SafelyPlaced(band, lines, out, outputs)) return VYRPIX_E_PARAMETER;
  }

  uint64_t handle = record->ullHandle;
  if (made != nullptr && !final) handle = Streams().Add(made);
  working.Run(&band, lines, &out, final);
  if (final && stream != nullptr) {
    Streams().Remove(handle);
    handle = 0;
  }
  record->ullHandle = handle;
  record->dwHeldLines = final ? 0 : static_cast<uint32_t>(working.Held());
  destination->lHeight = static_cast<int32_t>(outputs);
  destination->ullDataSize = outputs * static_cast<uint64_t>(std::max(destination->lSync, 0));
  return VYRPIX_OK;
}

uint32_t ReleaseColorGapHandleOperation(VYRPIXCOLORGAP* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->ullHandle == 0 || !Streams().Remove(record->ullHandle)) return VYRPIX_E_HANDLE;
  record->ullHandle = 0;
  record->dwHeldLines = 0;
  return VYRPIX_OK;
}

size_t LiveColorGapStreams() { return Streams().Count(); }

}  // namespace vyrpix
