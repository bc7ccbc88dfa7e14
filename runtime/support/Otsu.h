// Otsu's threshold: the level that splits a histogram into the two classes
// of the largest between-class variance. One pass over the 256 bins.
#pragma once

#include <cstdint>

namespace vyrrt {

struct OtsuSplit {
  uint32_t threshold = 0;  // the dark class is every level up to and including it
  double darkMean = 0;
  double lightMean = 0;
  bool split = false;  // false: the histogram holds one level or none
};

OtsuSplit OtsuThreshold(const uint64_t histogram[256]);

}  // namespace vyrrt
