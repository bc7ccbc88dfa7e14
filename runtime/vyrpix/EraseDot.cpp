// The isolated-dot eraser of 1-bit images (EraseDotStart, EraseDotCont,
// EraseDotEnd, EraseDot) and its handle.
//
// Method: for every pixel of the dot colour, its 8-connected group is
// grown from it inside a square of 2 s + 1 pixels about it, s the dot size
// (max(1, resolution / 75)); the growth stops as soon as the group's
// bounding box is wider or taller than s or the group touches the image's
// edge. A group that stayed within s x s is a dot and the pixel takes the
// other colour. The bands stream through a band::Stream holding back
// s + 1 lines. Cost: at most (s + 1)^2 pixels visited per pixel of the
// dot colour (a stroke stops the growth once it is wider than s).
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/vyrpix/BandStream.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

using band::BitAt;
using band::SetBit;

constexpr int32_t kDotsPerInchPerPixel = 75;

uint32_t DotSizeOf(const VYRPIXIMAGEINFO* source) {
  const int32_t resolution = source != nullptr ? source->lXResolution : 0;
  return static_cast<uint32_t>(std::max(1, resolution / kDotsPerInchPerPixel));
}

class DotFinder {
 public:
  DotFinder(const band::Stream& stream, uint32_t size, uint32_t colour)
      : m_stream(stream), m_size(size), m_colour(colour), m_side(2 * int64_t{size} + 1), m_seen(static_cast<size_t>(m_side * m_side)) {}

  bool IsDot(uint64_t y, uint32_t x) {
    std::fill(m_seen.begin(), m_seen.end(), 0);
    m_todo.clear();
    m_y = static_cast<int64_t>(y);
    m_x = x;
    m_top = m_bottom = m_y;
    m_left = m_right = x;
    Visit(m_y, x);
    while (!m_todo.empty()) {
      const auto [py, px] = m_todo.back();
      m_todo.pop_back();
      if (TouchesEdge(py, px)) return false;
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
          if (!Grow(py + dy, static_cast<int64_t>(px) + dx)) return false;
        }
      }
    }
    return true;
  }

 private:
  bool TouchesEdge(int64_t y, uint32_t x) const {
    const int64_t last = m_stream.Finished() ? static_cast<int64_t>(m_stream.Seen()) - 1 : INT64_MAX;
    return y == 0 || y == last || x == 0 || x + 1 == m_stream.Width();
  }

  // False once the group can no longer be a dot.
  bool Grow(int64_t y, int64_t x) {
    if (x < 0 || x >= static_cast<int64_t>(m_stream.Width()) || y < 0) return true;
    if (m_stream.Finished() && y >= static_cast<int64_t>(m_stream.Seen())) return true;
    const int64_t gy = y - m_y + m_size;
    const int64_t gx = x - static_cast<int64_t>(m_x) + m_size;
    if (gy < 0 || gx < 0 || gy >= m_side || gx >= m_side) return BitAt(m_stream.Line(y), uint32_t(x)) != m_colour;
    uint8_t& seen = m_seen[static_cast<size_t>(gy * m_side + gx)];
    if (seen != 0) return true;
    seen = 1;
    if (BitAt(m_stream.Line(y), static_cast<uint32_t>(x)) != m_colour) return true;
    m_top = std::min(m_top, y);
    m_bottom = std::max(m_bottom, y);
    m_left = std::min<int64_t>(m_left, x);
    m_right = std::max<int64_t>(m_right, x);
    if (m_bottom - m_top + 1 > m_size || m_right - m_left + 1 > m_size) return false;
    m_todo.emplace_back(y, static_cast<uint32_t>(x));
    return true;
  }

  void Visit(int64_t y, uint32_t x) {
    m_seen[static_cast<size_t>(m_size * m_side + m_size)] = 1;
    m_todo.emplace_back(y, x);
  }

  const band::Stream& m_stream;
  int64_t m_size;
  uint32_t m_colour;
  int64_t m_side;
  std::vector<uint8_t> m_seen;
  std::vector<std::pair<int64_t, uint32_t>> m_todo;
  int64_t m_y = 0;
  uint32_t m_x = 0;
  int64_t m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
};

void EraseLine(const band::Stream& stream, uint64_t y, uint8_t* out, uint32_t size, uint32_t colour) {
  const uint8_t* line = stream.Line(static_cast<int64_t>(y));
  const size_t bytes = (size_t{stream.Width()} + 7) / 8;
  std::memcpy(out, line, bytes);
  DotFinder finder(stream, size, colour);
  for (uint32_t x = 0; x < stream.Width(); ++x) {
    if (BitAt(line, x) == colour && finder.IsDot(y, x)) SetBit(out, x, 1 - colour);
  }
}

}  // namespace

uint32_t EraseDotOperation(band::Pass pass, VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                           VYRPIXERASEDOT* record, int32_t* lines) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->bIsWhite > 1) return VYRPIX_E_PARAMETER;
  if (lines == nullptr && pass != band::Pass::Page) return VYRPIX_E_NULL;
  if (source == nullptr) return VYRPIX_E_NULL;
  const uint32_t size = DotSizeOf(source);
  const uint32_t colour = source->lPixelFlavor == 1 ? record->bIsWhite : 1 - record->bIsWhite;
  uint32_t produced = 0;
  band::BandCall call;
  call.pass = pass;
  call.destination = destination;
  call.source = source;
  call.served = vyrrt::RasterFormats{false, false, true};
  call.reach = size + 1;
  call.handle = &record->ullHandle;
  call.owner = record;
  call.linesOut = &produced;
  if (destination == nullptr && lines == nullptr) return VYRPIX_E_NULL;
  const uint32_t code = band::RunBanded(call, [size, colour](const band::Stream& stream, uint64_t y, uint8_t* out) {
    EraseLine(stream, y, out, size, colour);
  });
  if (code == VYRPIX_OK && lines != nullptr) *lines = static_cast<int32_t>(produced);
  return code;
}

uint32_t ReleaseEraseDotHandleOperation(VYRPIXERASEDOT* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  return band::Release<band::Stream>(record->ullHandle, record);
}

}  // namespace vyrpix
