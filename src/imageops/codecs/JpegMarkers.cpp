/*
 * Scans a JPEG stream for an FF followed by a wanted byte, without following segment lengths, and
 * overwrites density or size fields at a given offset. The finders answer kNotFound on failure;
 * being the largest size_t, it fails the patchers' `at >= size` test, so a result can be passed
 * straight on and nothing is written.
 */
#include "imageops/codecs/JpegMarkers.h"

#include <algorithm>

namespace jpegmarkers {

namespace {

size_t FindBeforeEoi(const uint8_t* data, size_t size, uint8_t marker) {
  if (data == nullptr) return kNotFound;
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] != 0xFF) continue;
    if (data[i + 1] == marker) return i;
    if (data[i + 1] == 0xD9) return kNotFound;
  }
  return kNotFound;
}

void PutBigEndian16(uint8_t* data, size_t size, size_t at, uint32_t value) {
  // Too large a value is stored as 65535 instead of wrapping; 70000 would otherwise become 4464.
  const uint32_t clamped = std::min<uint32_t>(value, 0xFFFF);
  if (at < size) data[at] = static_cast<uint8_t>(clamped >> 8);
  if (at + 1 < size) data[at + 1] = static_cast<uint8_t>(clamped);
}

}  // namespace

size_t FindApp0BeforeEoi(const uint8_t* data, size_t size) { return FindBeforeEoi(data, size, 0xE0); }
size_t FindSof0BeforeEoi(const uint8_t* data, size_t size) { return FindBeforeEoi(data, size, 0xC0); }

size_t FindApp0(const uint8_t* data, size_t size) {
  if (data == nullptr) return kNotFound;
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] != 0xFF) continue;
    if (data[i + 1] == 0xE0) return i;
    ++i;  // the byte after an FF is not tested itself
  }
  return kNotFound;
}

void PatchJfifDensity(uint8_t* data, size_t size, size_t at, uint32_t xDpi, uint32_t yDpi) {
  if (data == nullptr || at >= size) return;
  // The subtraction cannot wrap, because `at` is known to be below `size` here.
  if (size - at > 11) data[at + 11] = 1;
  PutBigEndian16(data, size, at + 12, xDpi);
  PutBigEndian16(data, size, at + 14, yDpi);
}

void PatchFrameSize(uint8_t* data, size_t size, size_t at, int32_t lines, int32_t samples) {
  if (data == nullptr || at >= size) return;
  if (lines > 0) PutBigEndian16(data, size, at + 5, static_cast<uint32_t>(lines));
  if (samples > 0) PutBigEndian16(data, size, at + 7, static_cast<uint32_t>(samples));
}

}  // namespace jpegmarkers
