// The checks of an image record and the access to its pixels (see
// PunchImage.h).
#include "runtime/punchfix/PunchImage.h"

namespace punchfix {

// Checks a caller's image record and turns it into a view whose pixel methods work directly on the
// caller's memory; nothing is copied. Read assigns its output only after the last check, so a
// refusal leaves the view as it was. Marking and bit setting check no coordinates and rely on
// callers to stay inside the width and height.
int32_t PunchImage::Read(const PUNCHFIXIMAGE* record, PunchImage& image) {
  if (record == nullptr || record->lpData == nullptr) return PUNCHFIX_E_NULL;
  const uint32_t bits = record->byBitsPerPixel;
  if (bits != 1 && bits != 8 && bits != 24) return PUNCHFIX_E_DEPTH;
  if (record->dwRGBOrder > 1 || (record->dwRGBOrder == 1 && bits != 24)) return PUNCHFIX_E_DEPTH;
  if (record->dwResolution == 0) return PUNCHFIX_E_RESOLUTION;
  if (record->dwWidth == 0 || record->dwHeight == 0) return PUNCHFIX_E_IMAGE;
  const bool planeOrder = record->dwRGBOrder == 1;
  const uint64_t width = record->dwWidth;
  const uint64_t stride = record->dwBytesPerLine;
  const uint64_t pixelBytes = bits == 1 ? (width + 7) / 8 : width * (bits / 8);
  if (planeOrder && stride % 3 != 0) return PUNCHFIX_E_IMAGE;
  if (stride < pixelBytes) return PUNCHFIX_E_IMAGE;
  // Both sides compare in 64 bits, so a product past 32 bits is refused instead of wrapping into a
  // match.
  if (uint64_t{record->dwHeight} * stride != record->dwDataSize) return PUNCHFIX_E_IMAGE;
  image.m_data = record->lpData;
  image.m_width = record->dwWidth;
  image.m_height = record->dwHeight;
  image.m_stride = static_cast<size_t>(stride);
  // Padding is shared out per plane: 312 bytes for 100 pixels give planes 104 bytes apart.
  image.m_planeStride = planeOrder ? static_cast<size_t>(stride / 3) : 0;
  image.m_resolution = record->dwResolution;
  image.m_bits = bits;
  image.m_planeOrder = planeOrder;
  return 0;
}

uint32_t PunchImage::LevelAt(const uint8_t* line, uint32_t x) const {
  if (m_bits == 8) return line[x];
  const uint8_t* r = m_planeOrder ? line + x : line + size_t{3} * x;
  const size_t step = m_planeOrder ? m_planeStride : 1;
  // The weights sum to 256, so white stays 255 after the shift; pure red gives 19635 >> 8 = 76.
  return (77u * r[0] + 150u * r[step] + 29u * r[2 * step]) >> 8;
}

void PunchImage::MarkDark(uint32_t y, uint32_t from, uint32_t to, uint32_t level, uint8_t* mask) const {
  const uint8_t* line = Line(y);
  if (m_bits == 1) {
    for (uint32_t x = from; x < to; ++x) mask[x - from] = (line[x >> 3] >> (7 - (x & 7))) & 1;
    return;
  }
  // The comparison is strict: at level 128 a pixel of 127 is dark and one of 128 is not.
  for (uint32_t x = from; x < to; ++x) mask[x - from] = LevelAt(line, x) < level;
}

void PunchImage::SetBit(uint32_t x, uint32_t y, bool set) const {
  uint8_t& byte = Line(y)[x >> 3];
  const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = set ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

}  // namespace punchfix
