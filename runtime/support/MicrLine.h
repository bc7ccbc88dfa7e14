// The MICR code line of a cheque image, read optically against the E-13B
// style symbols of the font ('T' transit, 'U' on-us, 'A' amount, '-'
// dash): the band along the foot of the cheque, its ink (1-bit: the
// minority value; gray and colour: darker than Otsu's split of the band's
// brightness), the code line (the band's tallest line of print) read at
// the face's fixed pitch. Shared by the MICR readers of both interfaces.
// Cost: one pass over the band to mask it, then the reader's (GlyphReader.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/support/GlyphReader.h"
#include "runtime/support/RasterView.h"

namespace vyrrt {

// Pixels [left, right) x [top, bottom) of the view.
struct PixelArea {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

struct MicrReading {
  std::string best;    // field 0: each character's best symbol, spaces between the groups
  std::string second;  // field 1: each character's second best
  std::vector<uint8_t> bestScores;
  std::vector<uint8_t> secondScores;
};

// The bottom `bandHeight` lines of `area` (the area's own height when it
// is shorter). An area without a code line reads as empty.
MicrReading ReadMicrBand(const RasterView& view, const PixelArea& area, uint32_t bandHeight);

// Five eighths of an inch, the band the code line is printed in.
inline uint32_t MicrBandLines(int32_t yResolution) {
  return yResolution <= 0 ? 0 : static_cast<uint32_t>(uint64_t{static_cast<uint32_t>(yResolution)} * 5 / 8);
}

}  // namespace vyrrt
