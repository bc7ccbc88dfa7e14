// Edge emphasis (EdgeFuncStartEx, EdgeFuncContEx, EdgeFuncFinishEx,
// EdgeFuncEx) and its handle.
//
// Method: unsharp masking, out = p + (level / 2) (p - blur), rounded and
// clamped to 0..255, every channel on its own. The blur is the mean of the
// 3 x 3 pixels about p for levels 1 and 2 and the 5 x 5 binomial (1 4 6 4 1
// each way) for levels 3 to 5; pixels beyond the image repeat its edge.
// The bands stream through a band::Stream, which holds back the blur's
// reach. Cost: 9 or 25 products a sample, plus one copy of each line.
#include <memory>
#include <vector>

#include "runtime/vyrpix/BandStream.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

struct Blur {
  uint32_t reach;
  std::vector<int32_t> taps;  // 2 reach + 1, the same both ways
  int32_t weight;             // the sum of the 2-D kernel
};

Blur BlurOf(uint32_t level) {
  if (level <= 2) return {1, {1, 1, 1}, 9};
  return {2, {1, 4, 6, 4, 1}, 256};
}

uint32_t LevelOf(const VYRPIXEDGE& record) {
  return record.dwLevel & ~kVyrPixEdgeColor;
}

uint32_t CheckEdgeRecord(const VYRPIXEDGE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  const uint32_t level = LevelOf(*record);
  if (level < kVyrPixEdgeLevelLeast || level > kVyrPixEdgeLevelMost) return VYRPIX_E_PARAMETER;
  return VYRPIX_OK;
}

void EmphasiseLine(const band::Stream& stream, uint64_t y, uint8_t* out, uint32_t level) {
  const Blur blur = BlurOf(level);
  const uint32_t channels = stream.Channels();
  const uint32_t width = stream.Width();
  const size_t samples = size_t{width} * channels;
  // The vertical pass for every sample of the line, then the horizontal.
  std::vector<int32_t> column(samples, 0);
  const int64_t reach = blur.reach;
  for (int64_t k = -reach; k <= reach; ++k) {
    const uint8_t* line = stream.Line(static_cast<int64_t>(y) + k);
    const int32_t tap = blur.taps[static_cast<size_t>(k + reach)];
    for (size_t i = 0; i < samples; ++i) column[i] += tap * line[i];
  }
  const uint8_t* centre = stream.Line(static_cast<int64_t>(y));
  const int64_t last = static_cast<int64_t>(width) - 1;
  for (uint32_t x = 0; x < width; ++x) {
    for (uint32_t c = 0; c < channels; ++c) {
      int64_t sum = 0;
      for (int64_t k = -reach; k <= reach; ++k) {
        const int64_t at = std::clamp<int64_t>(int64_t{x} + k, 0, last);
        sum += blur.taps[static_cast<size_t>(k + reach)] * column[static_cast<size_t>(at) * channels + c];
      }
      const int64_t p = centre[size_t{x} * channels + c];
      // p + level (p W - sum) / (2 W), rounded half away from zero.
      const int64_t numerator = int64_t{level} * (p * blur.weight - sum);
      const int64_t denominator = 2 * int64_t{blur.weight};
      const int64_t step = numerator >= 0 ? (numerator + denominator / 2) / denominator
                                          : -((-numerator + denominator / 2) / denominator);
      out[size_t{x} * channels + c] = static_cast<uint8_t>(std::clamp<int64_t>(p + step, 0, 255));
    }
  }
}

}  // namespace

uint32_t EdgeOperation(band::Pass pass, VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                       VYRPIXEDGE* record) {
  if (const uint32_t code = CheckEdgeRecord(record); code != VYRPIX_OK) return code;
  const uint32_t level = LevelOf(*record);
  band::BandCall call;
  call.pass = pass;
  call.destination = destination;
  call.source = source;
  call.reach = BlurOf(level).reach;
  call.handle = &record->ullHandle;
  call.owner = record;
  const uint32_t code = band::RunBanded(
      call, [level](const band::Stream& stream, uint64_t y, uint8_t* out) { EmphasiseLine(stream, y, out, level); });
  if (code == VYRPIX_OK && pass == band::Pass::Start) record->dwStarted = 1;
  return code;
}

uint32_t CreateEdgeHandleOperation(VYRPIXEDGE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  record->ullHandle = band::Hand(std::make_unique<band::Stream>(), record);
  return VYRPIX_OK;
}

uint32_t ReleaseEdgeHandleOperation(VYRPIXEDGE* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  return band::Release<band::Stream>(record->ullHandle, record);
}

}  // namespace vyrpix
