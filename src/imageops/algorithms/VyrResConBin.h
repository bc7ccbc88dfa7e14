// CVyrResConBin: reduces a packed 1-bit image (most significant bit
// first) in memory by a whole factor r of 2, 4 or 8 in both directions at
// once, for the reduced copies the detections work on.
//
// Method. Each output pixel stands for an r x r block of source pixels and
// is 1 when more than half of the block is 1 (3 of 4, 9 of 16, 33 of 64).
// One output byte comes from r consecutive source bytes at the same place
// in r lines; the bits are counted straight from the packed bytes with a
// mask per output bit, the block test unrolled for each factor. A line
// whose bytes end inside a group counts the bytes it has and 0 for the
// rest. Cost: r x r / 8 byte reads and popcounts per output byte.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageInfo.h"

class CVyrResConBin {
 public:
  CVyrResConBin() = default;
  virtual ~CVyrResConBin() = default;

  // `destination` becomes a copy of `source` with the reduced geometry and
  // a buffer that this call allocated (free it with FreeImage). False, with
  // a log line and `destination` untouched, for resolutions that are not
  // equal in x and y on both sides, a factor other than 2, 4 or 8, a result
  // of no pixel, or a source record that does not describe its bytes.
  bool Convert(VYRIMAGEINFO& destination, const VYRIMAGEINFO& source, int32_t xResolution, int32_t yResolution);
  // Frees the buffer Convert allocated and clears the data pointer.
  static void FreeImage(VYRIMAGEINFO& image);
};
