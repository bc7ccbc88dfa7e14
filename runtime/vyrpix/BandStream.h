// What the band-by-band neighbourhood operations of the library share
// (edge emphasis, the bin filter, the dot eraser): the lines a band must
// hold back, kept behind a handle of the caller's record.
//
// A Stream takes a page's lines band by band. An output line y needs the
// source lines y - reach .. y + reach, so after a band the stream can give
// every line up to the last one that has `reach` lines below it, and keeps
// the lines the next output still needs from above. The finish band gives
// the rest; lines beyond the page's top and bottom are its first and last
// line repeated. Every band is copied into the stream before a line is
// written, so a band may be its own destination.
//
// Cost: one copy of every source line, plus the lines kept (about
// 2 x reach) between bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/support/RasterView.h"
#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix::band {

// The start of every state a record's handle points to: the kind's mark
// and the record it belongs to, so a stale or foreign handle is refused.
struct StateMark {
  uint32_t mark = 0;
  const void* owner = nullptr;
};

template <class State>
State* Held(uint64_t handle, const void* owner) {
  auto* state = reinterpret_cast<State*>(static_cast<uintptr_t>(handle));
  if (state == nullptr || state->head.mark != State::kMark || state->head.owner != owner) return nullptr;
  return state;
}

template <class State>
uint64_t Hand(std::unique_ptr<State> state, const void* owner) {
  state->head = StateMark{State::kMark, owner};
  return reinterpret_cast<uintptr_t>(state.release());
}

// Frees the state the handle holds and zeroes it; a handle of 0 is no
// error, one that is not the record's is refused.
template <class State>
uint32_t Release(uint64_t& handle, const void* owner) {
  if (handle == 0) return VYRPIX_OK;
  State* state = Held<State>(handle, owner);
  if (state == nullptr) return VYRPIX_E_HANDLE;
  state->head.mark = 0;
  delete state;
  handle = 0;
  return VYRPIX_OK;
}

// A whole page, the first band, a later band, or the last band.
enum class Pass { Page, Start, Continue, Finish };

class Stream {
 public:
  static constexpr uint32_t kMark = 0x4D525453;  // "STRM"
  StateMark head;

  // A new page of this geometry; the kept lines are dropped.
  void Begin(const vyrrt::RasterView& geometry, uint32_t reach);
  bool IsBegun() const { return m_begun; }
  bool Fits(const vyrrt::RasterView& band) const;
  // The lines a band of `lines` lines gives.
  uint32_t LinesOut(uint32_t lines, bool finish) const;
  // Takes the band in and hands each line it gives to `produce` (output
  // index from 0, the page's line number), then lets go of what no later
  // line needs; after the finish band the stream is empty again.
  using Producer = std::function<void(uint32_t out, uint64_t y)>;
  void Feed(const vyrrt::RasterView& band, bool finish, const Producer& produce);

  // The page's line g (clamped to the page's lines seen so far).
  const uint8_t* Line(int64_t g) const;
  uint64_t Seen() const { return m_seen; }
  uint32_t Width() const { return m_width; }
  uint32_t Channels() const { return m_channels; }
  uint32_t Bits() const { return m_bits; }
  uint32_t Reach() const { return m_reach; }
  bool Finished() const { return m_finished; }

 private:
  bool m_begun = false;
  bool m_finished = false;
  uint32_t m_reach = 0;
  uint32_t m_width = 0;
  uint32_t m_channels = 0;
  uint32_t m_bits = 0;
  size_t m_lineBytes = 0;
  uint64_t m_seen = 0;
  uint64_t m_emitted = 0;
  uint64_t m_keptFrom = 0;
  std::vector<uint8_t> m_lines;  // lines [m_keptFrom, m_seen)
};

// One call of a banded operation: the record's stream for `pass` (made
// behind `handle` when absent, begun afresh by a start pass, a whole page
// in a stream of its own), the checks of the destination, and the feed.
// `destination` null: only *linesOut is answered (state unchanged).
// Refused calls write nothing and leave the stream as it was.
struct BandCall {
  Pass pass = Pass::Page;
  VYRPIXIMAGEINFO* destination = nullptr;
  const VYRPIXIMAGEINFO* source = nullptr;
  vyrrt::RasterFormats served;
  uint32_t reach = 0;
  uint64_t* handle = nullptr;  // the record's field
  const void* owner = nullptr;
  uint32_t* linesOut = nullptr;  // optional
};
// `line(stream, y, out)` writes the destination's bytes of page line y.
using LineKernel = std::function<void(const Stream& stream, uint64_t y, uint8_t* out)>;
uint32_t RunBanded(const BandCall& call, const LineKernel& line);

// The bit of pixel x of a 1-bit line (first pixel in the top bit).
inline uint32_t BitAt(const uint8_t* line, uint32_t x) { return (line[x >> 3] >> (7 - (x & 7))) & 1u; }
inline void SetBit(uint8_t* line, uint32_t x, uint32_t value) {
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
  line[x >> 3] = static_cast<uint8_t>(value != 0 ? line[x >> 3] | mask : line[x >> 3] & ~mask);
}

}  // namespace vyrpix::band
