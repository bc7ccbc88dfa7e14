// Checks on JPEG streams before a backend sees them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyrjcodec {

// True when the stream is whole: SOI, marker segments that fit, a frame
// header before the first scan, entropy-coded data and an EOI after the
// last scan. A stream cut short fails here, before anything is decoded.
bool IsCompleteStream(const uint8_t* stream, size_t length);

// The JPEG stream inside a JPEG image block: false when the block's header
// size or block size disagree with its length.
bool UnwrapImageBlock(const uint8_t* block, size_t length, const uint8_t*& stream, size_t& streamLength);
bool IsImageBlock(const uint8_t* data, size_t length);

// The density of the stream's JFIF segment in dots per inch; false when it
// has none in those units (or dots per centimetre, converted).
bool ReadJfifDensity(const uint8_t* stream, size_t length, int32_t& xDpi, int32_t& yDpi);

}  // namespace vyrjcodec
