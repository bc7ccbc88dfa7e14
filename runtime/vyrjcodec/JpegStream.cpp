/*
 * Examines JPEG bytes without decoding them. It walks the marker segments to tell a whole stream
 * from one cut short, takes the stream out of an image block with a header in front, and reads the
 * dots per inch from a JFIF header. The functions keep no state and copy nothing: an unwrapped
 * stream is a pointer into the caller's block, valid only as long as that block.
 */
#include "runtime/vyrjcodec/JpegStream.h"

#include <cstring>

#include "runtime/vyrjcodec/VyrJcodecApi.h"

namespace vyrjcodec {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp0 = 0xE0;

uint32_t BigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Markers without a length field: TEM (01) and the restart markers (D0 to D7).
bool IsStandalone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// C4, C8 and CC lie in the frame header range but mean Huffman tables, a reserved code and
// arithmetic coding conditions.
bool IsFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Skips entropy-coded data from `at`: answers the position of the next
// marker's FF (stuffed zeros and restart markers belong to the data), or
// `length` when none follows.
size_t SkipEntropyData(const uint8_t* stream, size_t length, size_t at) {
  while (at + 1 < length) {
    if (stream[at] != kMarker) {
      ++at;
      continue;
    }
    const uint8_t next = stream[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else if (next == kMarker) {
      // Steps one byte only, so the second FF can start the marker: for FF FF D9 the answer is the
      // position of the second FF.
      ++at;  // fill byte before a marker
    } else {
      return at;
    }
  }
  return length;
}

}  // namespace

bool IsCompleteStream(const uint8_t* stream, size_t length) {
  if (stream == nullptr || length < 4 || stream[0] != kMarker || stream[1] != kSoi) return false;
  bool sawFrame = false;
  bool sawScan = false;
  size_t at = 2;
  while (at < length) {
    if (stream[at] != kMarker) return false;
    while (at < length && stream[at] == kMarker) ++at;
    if (at >= length) return false;
    const uint8_t marker = stream[at++];
    // The end marker counts only after a scan; bytes behind it are not looked at.
    if (marker == kEoi) return sawScan;
    if (IsStandalone(marker)) continue;
    if (at + 2 > length) return false;
    // The segment length includes its own two bytes, so a value under 2 is invalid and adding it
    // to `at` lands just past the segment.
    const uint32_t segment = BigEndian16(stream + at);
    if (segment < 2 || at + segment > length) return false;
    if (IsFrameHeader(marker)) sawFrame = true;
    at += segment;
    if (marker == kSos) {
      if (!sawFrame) return false;
      sawScan = true;
      // Back to the loop for the next marker, as a stream may hold several scans. If none follows,
      // `at` becomes `length` and the answer is false.
      at = SkipEntropyData(stream, length, at);
    }
  }
  return false;
}

bool IsImageBlock(const uint8_t* data, size_t length) {
  // A JPEG stream starts FF D8, so a second FF tells a block from a bare stream.
  return data != nullptr && length >= 2 && data[0] == kMarker && data[1] == kMarker;
}

bool UnwrapImageBlock(const uint8_t* block, size_t length, const uint8_t*& stream, size_t& streamLength) {
  if (!IsImageBlock(block, length) || length < kJpegBlockHeaderSize) return false;
  if (LittleEndian32(block + kJpegBlockHeaderSizeOffset) != kJpegBlockHeaderSize) return false;
  if (LittleEndian32(block + kJpegBlockSizeOffset) != length) return false;
  stream = block + kJpegBlockHeaderSize;
  streamLength = length - kJpegBlockHeaderSize;
  return true;
}

bool ReadJfifDensity(const uint8_t* stream, size_t length, int32_t& xDpi, int32_t& yDpi) {
  // SOI, then APP0: FF E0, length, "JFIF\0", version, units, x, y.
  if (stream == nullptr || length < 20 || stream[0] != kMarker || stream[1] != kSoi || stream[2] != kMarker ||
      stream[3] != kApp0 || std::memcmp(stream + 6, "JFIF", 5) != 0) {
    return false;
  }
  const uint8_t units = stream[13];
  const int32_t x = static_cast<int32_t>(BigEndian16(stream + 14));
  const int32_t y = static_cast<int32_t>(BigEndian16(stream + 16));
  if (units == 1) {
    xDpi = x;
    yDpi = y;
  } else if (units == 2) {
    // Dots per centimetre times 2.54, rounded in integers: 118 gives (29972 + 50) / 100 = 300.
    xDpi = (x * 254 + 50) / 100;
    yDpi = (y * 254 + 50) / 100;
  } else {
    return false;
  }
  return xDpi > 0 && yDpi > 0;
}

}  // namespace vyrjcodec
