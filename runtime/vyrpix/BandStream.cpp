/*
 * Runs a neighbourhood operation over a page that arrives in bands. RunBanded finds or makes the
 * stream, checks source and destination, and only then changes state; Feed copies the band in, has
 * the kernel write every line that is ready, and drops lines no longer needed. The kernel reads
 * its neighbours through Line, which repeats the edge lines. A stream lives behind the caller's
 * handle from a start pass onward, while a whole page uses a local one.
 */
#include "runtime/vyrpix/BandStream.h"

#include <algorithm>
#include <cstring>

#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix::band {

namespace {

// Bytes of samples without stride padding; 1-bit lines round up, so 9 pixels take 2 bytes.
size_t LineBytesOf(const vyrrt::RasterView& view) {
  return view.bits == 1 ? (size_t{view.width} + 7) / 8 : size_t{view.width} * view.channels;
}

// The last band of a page may be empty: it only flushes what is held.
bool IsEmptyBand(const VYRPIXIMAGEINFO* source) {
  // A null record or one of the wrong size does not count as empty, so it goes on to ReadRaster
  // and its error code.
  return source != nullptr && source->cbSize == sizeof(VYRPIXIMAGEINFO) &&
         (source->lHeight == 0 || source->lpData == nullptr || source->ullDataSize == 0);
}

}  // namespace

void Stream::Begin(const vyrrt::RasterView& geometry, uint32_t reach) {
  m_begun = true;
  m_finished = false;
  m_reach = reach;
  m_width = geometry.width;
  m_channels = geometry.channels;
  m_bits = geometry.bits;
  m_lineBytes = LineBytesOf(geometry);
  m_seen = 0;
  m_emitted = 0;
  m_keptFrom = 0;
  m_lines.clear();
}

bool Stream::Fits(const vyrrt::RasterView& band) const {
  return m_begun && band.width == m_width && band.channels == m_channels && band.bits == m_bits;
}

// With reach 2, a first band of 10 lines gives 8, a second band of 10 gives 10, and an empty
// finish gives the last 2. While no more than `reach` lines are seen the answer is 0.
uint32_t Stream::LinesOut(uint32_t lines, bool finish) const {
  const uint64_t seen = m_seen + lines;
  uint64_t limit = finish ? seen : (seen > m_reach ? seen - m_reach : 0);
  limit = std::max(limit, m_emitted);
  return static_cast<uint32_t>(limit - m_emitted);
}

void Stream::Feed(const vyrrt::RasterView& band, bool finish, const Producer& produce) {
  const size_t before = m_lines.size();
  m_lines.resize(before + m_lineBytes * band.height);
  for (uint32_t y = 0; y < band.height; ++y) {
    std::memcpy(m_lines.data() + before + m_lineBytes * y, band.Line(y), m_lineBytes);
  }
  // Counted before m_seen grows, because LinesOut adds the band's lines itself. m_seen must then
  // grow before the kernel runs, since Line clamps to it.
  const uint32_t count = LinesOut(band.height, finish);
  m_seen += band.height;
  m_finished = finish;
  for (uint32_t out = 0; out < count; ++out) produce(out, m_emitted + out);
  m_emitted += count;
  if (finish) {
    m_begun = false;
    m_lines.clear();
    m_lines.shrink_to_fit();
    return;
  }
  const uint64_t keepFrom = m_emitted > m_reach ? m_emitted - m_reach : 0;
  if (keepFrom > m_keptFrom) {
    const size_t drop = static_cast<size_t>(keepFrom - m_keptFrom) * m_lineBytes;
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(drop));
    m_keptFrom = keepFrom;
  }
}

// The pointer is good only until the next Feed or Begin, which may move or drop the lines. The
// inner max keeps the clamp's bounds in order when no line has been seen.
const uint8_t* Stream::Line(int64_t g) const {
  const int64_t last = static_cast<int64_t>(m_seen) - 1;
  const int64_t first = static_cast<int64_t>(m_keptFrom);
  g = std::clamp<int64_t>(g, first, std::max(first, last));
  return m_lines.data() + static_cast<size_t>(g - first) * m_lineBytes;
}

namespace {

// The stream a call works on. A start pass, or a measuring call, that
// finds no stream works on `fresh`; `made` says the handle must take it.
uint32_t StreamOf(const BandCall& call, Stream& fresh, Stream*& stream) {
  if (call.pass == Pass::Page) {
    stream = &fresh;
    return VYRPIX_OK;
  }
  if (*call.handle == 0) {
    if (call.pass != Pass::Start) return VYRPIX_E_HANDLE;
    stream = &fresh;
    return VYRPIX_OK;
  }
  stream = Held<Stream>(*call.handle, call.owner);
  if (stream == nullptr) return VYRPIX_E_HANDLE;
  // After a finish pass the stream stays behind the handle but is not begun; only a start pass can
  // use it again.
  if (call.pass != Pass::Start && !stream->IsBegun()) return VYRPIX_E_HANDLE;
  return VYRPIX_OK;
}

uint32_t CheckDestination(VYRPIXIMAGEINFO* destination, const vyrrt::RasterView& source, uint32_t lines,
                          vyrrt::RasterFormats served, vyrrt::RasterView& view) {
  if (destination == nullptr) return VYRPIX_E_NULL;
  if (destination->cbSize != sizeof(VYRPIXIMAGEINFO)) return VYRPIX_E_RECORD_SIZE;
  // A band that gives no lines needs no pixel buffer, just a valid record; the view stays unfilled
  // and is not written through.
  if (lines == 0) return VYRPIX_OK;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(destination, served, view)); code != VYRPIX_OK) return code;
  if (view.width != source.width || view.channels != source.channels || view.bits != source.bits ||
      view.height < lines) {
    return VYRPIX_E_GEOMETRY;
  }
  return VYRPIX_OK;
}

}  // namespace

uint32_t RunBanded(const BandCall& call, const LineKernel& line) {
  vyrrt::RasterView source;
  Stream fresh;
  Stream* stream = nullptr;
  if (const uint32_t code = StreamOf(call, fresh, stream); code != VYRPIX_OK) return code;
  const bool finish = call.pass == Pass::Page || call.pass == Pass::Finish;
  // An empty last band has no geometry of its own, so it takes the stream's and passes Fits.
  if (call.pass == Pass::Finish && IsEmptyBand(call.source)) {
    source.width = stream->Width();
    source.channels = stream->Channels();
    source.bits = stream->Bits();
  } else if (const uint32_t code = CodeOf(vyrrt::ReadRaster(call.source, call.served, source)); code != VYRPIX_OK) {
    return code;
  }
  const bool begins = call.pass == Pass::Page || call.pass == Pass::Start;
  // Counts on a scratch stream, so a start pass that is only measured or is refused does not
  // disturb the page held behind the handle.
  Stream measure;
  const Stream* counting = stream;
  if (begins) {
    measure.Begin(source, call.reach);
    counting = &measure;
  } else if (!stream->Fits(source)) {
    return VYRPIX_E_GEOMETRY;
  }
  const uint32_t lines = counting->LinesOut(source.height, finish);
  if (call.linesOut != nullptr) *call.linesOut = lines;
  if (call.destination == nullptr && call.linesOut != nullptr) return VYRPIX_OK;

  vyrrt::RasterView target;
  if (const uint32_t code = CheckDestination(call.destination, source, lines, call.served, target);
      code != VYRPIX_OK) {
    return code;
  }
  if (begins) stream->Begin(source, call.reach);
  // The local stream ends with this call, so a start pass without a handle moves to a heap stream
  // that the record holds until Release.
  if (stream == &fresh && call.pass == Pass::Start) {
    *call.handle = Hand(std::make_unique<Stream>(), call.owner);
    stream = Held<Stream>(*call.handle, call.owner);
    stream->Begin(source, call.reach);
  }
  stream->Feed(source, finish, [&](uint32_t out, uint64_t y) { line(*stream, y, target.Line(out)); });
  // Tells the caller how many lines are valid. A record reused for the next band needs its full
  // height set again: after a first band that gave 8 lines, one giving 10 would be refused.
  call.destination->lHeight = static_cast<int32_t>(lines);
  return VYRPIX_OK;
}

}  // namespace vyrpix::band
