// The four stages of the moire-reducing conversion (ReduceMoire.cpp), each
// the state one field of VYRPIXREDUCEMOIRE holds from init to release:
//
//   HorizontalFilter    the binomial low-pass across a line;
//   HorizontalResampler area averaging across a line, source to
//                       destination width;
//   VerticalFilter      the binomial low-pass down the page, streaming:
//                       it holds back the `radius` lines it still needs
//                       from below, and repeats the first and last line
//                       at the page's edges;
//   VerticalResampler   area averaging down the page, streaming: a
//                       destination line leaves once its last source line
//                       has come.
//
// Weights. A destination item k of D over S source items covers source
// positions [k S, (k + 1) S) in units of 1/D of a source item; source item
// i covers [i D, (i + 1) D). Its weight in 1/256 is the rounded running
// coverage at the overlap's end minus that at its start, so the weights of
// every destination item sum to exactly 256 and a flat line stays flat.
// The binomial row of radius R sums to 2^(2R) for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vyrpix::moire {

constexpr uint32_t kMaxRadius = 11;  // 23 taps; the row's sum, 2^22 x 255, stays in 32 bits
constexpr uint32_t kMaxDimension = 1u << 20;
constexpr uint32_t kWeightOne = 256;

// The filter radius of a reduction of S items to D: r - 1 for the nearest
// whole ratio r = S / D, at most kMaxRadius; 0 when D >= S.
uint32_t RadiusOf(uint32_t source, uint32_t destination);
// The binomial row of 2 radius + 1 taps.
std::vector<uint32_t> BinomialRow(uint32_t radius);
// The weight in 1/256 of source item i in destination item k.
uint32_t CoverageWeight(uint64_t k, uint64_t i, uint64_t source, uint64_t destination);
// The source items under destination item k: [first, end).
uint64_t FirstSourceOf(uint64_t k, uint64_t source, uint64_t destination);
uint64_t EndSourceOf(uint64_t k, uint64_t source, uint64_t destination);

// What every state begins with, so a field of the record can be checked
// before its state is used.
struct StateMark {
  uint32_t mark = 0;
  const void* owner = nullptr;
};

struct HorizontalFilter {
  static constexpr uint32_t kMark = 0x4D464848;  // "HHFM"
  StateMark head{kMark, nullptr};
  uint32_t radius = 0;
  std::vector<uint32_t> row;

  // `out` and `in` are `width` pixels of `channels` samples, not the same.
  void Apply(const uint8_t* in, uint8_t* out, uint32_t width, uint32_t channels) const;
};

struct HorizontalResampler {
  static constexpr uint32_t kMark = 0x52434848;  // "HHCR"
  StateMark head{kMark, nullptr};
  uint32_t sourceWidth = 0;
  uint32_t destinationWidth = 0;
  // Per destination pixel: its first source pixel and where its weights
  // start in `weights` (one more entry closes the last).
  std::vector<uint32_t> first;
  std::vector<uint32_t> weightStart;
  std::vector<uint16_t> weights;

  void Build(uint32_t source, uint32_t destination);
  void Apply(const uint8_t* in, uint8_t* out, uint32_t channels) const;
};

using LineSink = std::function<void(const uint8_t* line)>;

struct VerticalFilter {
  static constexpr uint32_t kMark = 0x4D465656;  // "VVFM"
  StateMark head{kMark, nullptr};
  uint32_t radius = 0;
  std::vector<uint32_t> row;
  // The stream of the current page: running from its first band to its
  // last.
  bool running = false;
  size_t lineBytes = 0;
  uint64_t received = 0;
  std::vector<uint8_t> ring;  // the last 2 radius + 1 lines
  std::vector<uint8_t> filtered;
  std::vector<uint32_t> sums;

  void Start(size_t bytes);
  // Lines held back: received but not yet filtered.
  uint64_t Held() const { return received < radius ? received : radius; }
  // Filtered lines once `more` further lines have come (and, when
  // `finish`, the page has ended).
  uint64_t FilteredAfter(uint64_t more, bool finish) const;
  void Add(const uint8_t* line, const LineSink& sink);
  // The page's last lines, against its repeated last line.
  void Finish(const LineSink& sink);

 private:
  const uint8_t* Stored(uint64_t index) const;
  void Emit(uint64_t index, uint64_t last, const LineSink& sink);
};

struct VerticalResampler {
  static constexpr uint32_t kMark = 0x52435656;  // "VVCR"
  StateMark head{kMark, nullptr};
  uint64_t sourceLines = 0;
  uint64_t destinationLines = 0;
  // The stream of the current page.
  size_t lineBytes = 0;
  uint64_t added = 0;    // source lines taken
  uint64_t emitted = 0;  // destination lines given
  uint64_t opened = 0;   // destination lines with an accumulator
  std::vector<std::vector<uint32_t>> open;  // accumulators of lines [emitted, opened), oldest first
  std::vector<std::vector<uint32_t>> spare;
  std::vector<uint8_t> out;

  void Start(size_t bytes);
  // Destination lines complete once `lines` source lines have been taken.
  uint64_t CompleteAfter(uint64_t lines) const;
  void Add(const uint8_t* line, const LineSink& sink);
};

}  // namespace vyrpix::moire
