// The gray of a 24-bit pixel as every colour-to-gray step of the run-time
// libraries weighs it: (307 R + 604 G + 113 B) >> 10, the weights summing
// to 1024 so that white stays 255. Cost: three products a pixel.
#pragma once

#include <cstdint>

namespace vyrrt {

inline uint8_t WeightedGray(const uint8_t* pixel) {
  return static_cast<uint8_t>((307u * pixel[0] + 604u * pixel[1] + 113u * pixel[2]) >> 10);
}

}  // namespace vyrrt
