// Finding and patching the JFIF and frame-header fields of JPEG streams.
// Every patch writes only the bytes that lie inside the data it is given,
// so a marker near the end of a chunk is never patched past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jpegmarkers {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// The first FF E0 (APP0) before any FF D9 (EOI), as a byte offset.
size_t FindApp0BeforeEoi(const uint8_t* data, size_t size);
// The first FF C0 (SOF0) before any FF D9.
size_t FindSof0BeforeEoi(const uint8_t* data, size_t size);
// The APP0 of a stream being wrapped into an image block: at every FF the
// next byte is looked at (and skipped when it is not E0).
size_t FindApp0(const uint8_t* data, size_t size);

// APP0 at `at`: units (byte 11 after the FF) = 1 (dots per inch), bytes
// 12-13 and 14-15 the x and y density, big-endian.
void PatchJfifDensity(uint8_t* data, size_t size, size_t at, uint32_t xDpi, uint32_t yDpi);
// SOF0 at `at`: bytes 5-6 the lines and 7-8 the samples per line,
// big-endian, each only when above 0.
void PatchFrameSize(uint8_t* data, size_t size, size_t at, int32_t lines, int32_t samples);

}  // namespace jpegmarkers
