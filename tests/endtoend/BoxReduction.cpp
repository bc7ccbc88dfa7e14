// Method: one pass over the destination pixels, each summing its block of
// source samples in 64 bits; cost the source's samples once.
#include "endtoend/BoxReduction.h"

#include <utility>
#include <vector>

#include "imageops/algorithms/VyrResCon.h"

namespace endtoend {

namespace {

// The source items of each destination item along one direction: {first,
// count}, each block ending at the item whose table entry closes it.
std::vector<std::pair<uint32_t, uint32_t>> Blocks(uint32_t source, uint32_t destination) {
  std::vector<uint32_t> table(source);
  CVyrResCon::FillStepTable(table.data(), static_cast<int32_t>(destination), static_cast<int32_t>(source));
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  uint32_t first = 0;
  for (uint32_t i = 0; i < source; ++i) {
    if (table[i] == 0) continue;
    blocks.emplace_back(first, i + 1 - first);
    first = i + 1;
  }
  return blocks;
}

}  // namespace

vyrhost::DeliveredPage BoxReduced(const vyrhost::DeliveredPage& page, uint32_t width, uint32_t height,
                                  uint32_t resolution) {
  const uint32_t samples = page.bitsPerPixel / 8;
  const auto across = Blocks(page.width, width);
  const auto down = Blocks(page.height, height);
  vyrhost::DeliveredPage reduced = page;
  reduced.width = static_cast<uint32_t>(across.size());
  reduced.height = static_cast<uint32_t>(down.size());
  reduced.bytesPerLine = reduced.width * samples;
  reduced.xResolution = reduced.yResolution = resolution;
  reduced.data.assign(uint64_t{reduced.bytesPerLine} * reduced.height, 0);
  for (uint32_t y = 0; y < reduced.height; ++y) {
    for (uint32_t x = 0; x < reduced.width; ++x) {
      for (uint32_t s = 0; s < samples; ++s) {
        uint64_t sum = 0;
        for (uint32_t sy = down[y].first; sy < down[y].first + down[y].second; ++sy)
          for (uint32_t sx = across[x].first; sx < across[x].first + across[x].second; ++sx)
            sum += page.data[uint64_t{sy} * page.bytesPerLine + uint64_t{sx} * samples + s];
        reduced.data[uint64_t{y} * reduced.bytesPerLine + uint64_t{x} * samples + s] =
            static_cast<uint8_t>(sum / (uint64_t{down[y].second} * across[x].second));
      }
    }
  }
  return reduced;
}

}  // namespace endtoend
